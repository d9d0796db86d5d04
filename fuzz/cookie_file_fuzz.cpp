// The cookie store on an arbitrary cookie file: it is either left byte for byte as it was or
// written again with every line the store does not understand kept as it was, and the store
// always holds the cookie set after reading it.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "platform/wininet/cookie_store.h"
#include "platform/wininet/public_suffix.h"

namespace {

using wininet::Cookie;

const std::string& FilePath() {
  static const std::string path = [] {
    static char folder[] = "/tmp/cookie-file-fuzz-XXXXXX";
    mkdtemp(folder);
    std::atexit([] { std::filesystem::remove_all(folder); });
    return std::string(folder) + "/cookies.txt";
  }();
  return path;
}

// A line the store keeps as it is: neither blank, nor a comment, nor a cookie it may use.
bool IsForeign(std::string_view line) {
  if (line.ends_with('\r')) line.remove_suffix(1);
  if (line.empty() || (line.starts_with('#') && !line.starts_with("#HttpOnly_"))) return false;
  const auto cookie = Cookie::FromNetscapeLine(line);
  return !cookie || (cookie->include_subdomains && wininet::IsPublicSuffix(cookie->domain));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::ofstream(FilePath(), std::ios::binary | std::ios::trunc) << input;

  wininet::CookieStore store(FilePath());
  Cookie fresh;
  fresh.domain = "fuzz.test";
  fresh.path = "/";
  fresh.name = "fresh";
  fresh.value = "1";
  fresh.expires = 4102444800;
  store.Put(fresh);
  bool held = false;
  for (const auto& cookie : store.Snapshot()) held |= cookie == fresh;
  FUZZ_CHECK(held);

  std::ifstream file(FilePath(), std::ios::binary);
  const std::string output{std::istreambuf_iterator<char>(file), {}};
  if (output == input) return 0;
  for (size_t at = 0; at < input.size();) {
    const size_t end = std::min(input.find('\n', at), input.size());
    const std::string line = input.substr(at, end - at);
    FUZZ_CHECK(!IsForeign(line) || output.find("\n" + line + "\n") != std::string::npos);
    at = end + 1;
  }
  bool saved = false;
  for (const auto& cookie : wininet::CookieStore(FilePath()).Snapshot()) saved |= cookie == fresh;
  FUZZ_CHECK(saved);
  return 0;
}
