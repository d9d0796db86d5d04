// UrlHost, UrlPath and UrlPort of arbitrary texts, and of URLs built from arbitrary parts.
// Input: the URL; after a zero byte, optionally a host, a port field and a path (zero bytes
// between them) from which "http://host:port/path" is built.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "platform/runtime/text.h"
#include "web_request/url_parts.h"

namespace {

using runtime::Text;

void CheckAnyUrl(const Text& url) {
  const std::string host = web_request::UrlHost(url).bytes();
  const std::string path = web_request::UrlPath(url).bytes();
  (void)web_request::UrlPort(url);
  // The host is what stands before the first "/" and ":" once the schemes are gone: neither
  // begins a character of it.
  for (const size_t at : fuzz::CharacterStarts(host))
    FUZZ_CHECK(host[at] != '/' && host[at] != ':');
  FUZZ_CHECK(host.size() <= url.bytes().size());
  // The path begins with "/" and is "/" or the end of the URL, unchanged.
  FUZZ_CHECK(path.starts_with('/'));
  FUZZ_CHECK(path == "/" || url.bytes().ends_with(path));
  // Without a colon behind the scheme there is no port but the default.
  const std::string& bytes = url.bytes();
  if (bytes.find(':', fuzz::FoldedAscii(bytes).starts_with("http://") ? 7 : 0) ==
      std::string::npos) {
    FUZZ_CHECK(web_request::UrlPort(url) == 80);
  }
}

// "http://" + host + ":" + port + "/" + path, where the host holds neither "/" nor ":" and only
// ASCII bytes: the host comes back lower-cased and the port as written.
void CheckBuiltUrl(std::string host, uint32_t port_bits, const std::string& path) {
  for (char& c : host) {
    if (c == '/' || c == ':' || static_cast<unsigned char>(c) >= 0x80) c = 'x';
  }
  const int32_t port = static_cast<int32_t>(port_bits & 0x7FFFFFFF);
  const Text url(std::string("http://") + host + ":" + std::to_string(port) + "/" + path);
  FUZZ_CHECK(web_request::UrlPort(url) == port);
  FUZZ_CHECK(web_request::UrlHost(url).bytes() == fuzz::FoldedAscii(host));
  const std::string found_path = web_request::UrlPath(url).bytes();
  FUZZ_CHECK(found_path.starts_with('/') && url.bytes().ends_with(found_path));
  CheckAnyUrl(url);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto fields = fuzz::Fields(std::string_view(reinterpret_cast<const char*>(data), size), 4);
  CheckAnyUrl(Text(fields[0]));
  uint32_t port_bits = 0;
  for (const char c : fields[2]) port_bits = port_bits * 31 + static_cast<unsigned char>(c);
  CheckBuiltUrl(fields[1], port_bits, fields[3]);
  return 0;
}
