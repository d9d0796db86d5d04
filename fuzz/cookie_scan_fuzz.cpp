// The worker's scan of the raw reply headers for cookies, on arbitrary header bytes handed out
// by a stand-in HttpQueryInfoA.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "platform/runtime/memory_file.h"
#include "platform/runtime/text.h"
#include "tests/web_request/recording_wininet.h"
#include "web_request/request_block.h"
#include "web_request/request_worker.h"

namespace {

using runtime::ByteSet;
using runtime::Text;
using web_request::BlockItem;

constexpr size_t kHeaderBuffer = 2048;

// The text the worker sees: the bytes up to the first zero byte when they fit the 2048-byte
// buffer with their terminating zero, else the buffer's 2048 spaces.
std::string SeenHeaders(const std::string& raw) {
  if (raw.size() + 1 > kHeaderBuffer) return std::string(kHeaderBuffer, ' ');
  return Text(std::string_view(raw)).bytes();
}

// The lines of the text as the worker reads them: ended by LF, a CR before it dropped.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (line.ends_with('\r')) line.pop_back();
    lines.push_back(line);
    at = end + 1;
  }
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  web_request::testing::Script script;
  script.raw_headers.assign(reinterpret_cast<const char*>(data), size);
  web_request::testing::StartRecording(script);

  const web_request::WebRequestBlock sent = {ByteSet(std::string_view("http://a.test/p")),
                                             ByteSet(std::string_view("GET")),
                                             ByteSet(),
                                             ByteSet(),
                                             ByteSet(),
                                             ByteSet(),
                                             ByteSet(std::string_view("\xD5\xE6"))};
  const runtime::FileNumber file = runtime::OpenMemoryFile();
  FUZZ_CHECK(runtime::WriteTypedData(file, sent));
  web_request::WebRequestWorker(file);
  web_request::WebRequestBlock back;
  FUZZ_CHECK(web_request::LoadWebRequestBlock(file, back));
  runtime::CloseFile(file);
  FUZZ_CHECK(back.size() == 7);

  const std::string seen = SeenHeaders(script.raw_headers);
  FUZZ_CHECK(BlockItem(back, web_request::ResponseHeaders).bytes() == seen);

  // One ";"-ended entry per line that holds "Set-Cookie: " in any case, one stored cookie each.
  size_t cookie_lines = 0;
  for (const std::string& line : Lines(seen)) {
    if (runtime::FindText(Text(line), "Set-Cookie: ", 1, true) >= 1) ++cookie_lines;
  }
  const std::string& list = BlockItem(back, web_request::ResponseCookies).bytes();
  const auto semicolons = static_cast<size_t>(std::count(list.begin(), list.end(), ';'));
  // In double-byte text a ";" may also be the second byte of a character inside an entry.
  FUZZ_CHECK(fuzz::IsAscii(seen) ? semicolons == cookie_lines : semicolons >= cookie_lines);
  FUZZ_CHECK(list.empty() || list.ends_with(';'));
  FUZZ_CHECK(web_request::testing::CallsOf("InternetSetCookieA").size() == cookie_lines);
  for (const auto& call : web_request::testing::CallsOf("InternetSetCookieA")) {
    FUZZ_CHECK(call[1] == "http://a.test");
  }
  return 0;
}
