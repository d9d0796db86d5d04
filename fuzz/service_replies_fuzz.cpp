// The service client's reading of the three replies, on arbitrary reply bodies handed out by a
// stand-in InternetReadFile behind the real WebRequest.
// Input: a selector byte (0 availability, 1 upload start, 2 download start, modulo 3), then
// the body.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "platform/runtime/text.h"
#include "speed_up_client/service_client.h"
#include "tests/web_request/recording_wininet.h"

namespace {

using runtime::Text;

constexpr size_t kReadSize = 2048;
constexpr int32_t kUntouched = -7;
const Text kUntouchedText = "untouched";

// The value between the first left marker and the first right marker behind it, letters of
// both matched in either case; for ASCII replies, where every byte is a character of its own.
std::string Between(const std::string& text, const std::string& left, const std::string& right) {
  const size_t at = fuzz::FoldedAscii(text).find(fuzz::FoldedAscii(left));
  if (at == std::string::npos) return "";
  const std::string rest = text.substr(at + left.size());
  const size_t end = fuzz::FoldedAscii(rest).find(fuzz::FoldedAscii(right));
  return end == std::string::npos ? "" : rest.substr(0, end);
}

// A speed as the client reads it: white space, a sign, then digits; checked when short enough
// not to wrap.
bool ShortNumber(const std::string& text, int32_t* value) {
  size_t digits = 0;
  for (const char c : text) digits += c >= '0' && c <= '9';
  if (digits > 9) return false;
  *value = static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 10));
  return true;
}

void CheckAvailability(const std::string& reply) {
  int32_t upload = kUntouched;
  int32_t download = kUntouched;
  Text message = kUntouchedText;
  const bool ok = speed_up_client::QuerySpeedUpAvailability(&upload, &download, &message);
  FUZZ_CHECK(upload == 0 || upload == 1);
  FUZZ_CHECK(download == (ok ? 1 : 0));
  FUZZ_CHECK(ok == (message == kUntouchedText));
  if (!fuzz::IsAscii(reply)) return;
  FUZZ_CHECK(upload == (Between(reply, "\"up\":{\"error\":", ",") == "0" ? 1 : 0));
  FUZZ_CHECK(ok == (Between(reply, "\"down\":{\"error\":", ",") == "0"));
  const std::string data = Between(reply, "data\":\"", "\"");
  if (!ok && data.find('u') == std::string::npos) FUZZ_CHECK(message.bytes() == data);
}

void CheckStart(const std::string& reply, bool upload) {
  int32_t before = kUntouched;
  int32_t after = kUntouched;
  Text end_time = kUntouchedText;
  Text message = kUntouchedText;
  const bool ok = upload
                      ? speed_up_client::StartUploadSpeedUp(&before, &after, &end_time, &message)
                      : speed_up_client::StartDownloadSpeedUp(&before, &after, &end_time, &message);
  // Success writes the speeds and the end time, failure the message alone.
  FUZZ_CHECK(ok == (message == kUntouchedText));
  if (!ok) FUZZ_CHECK(before == kUntouched && after == kUntouched && end_time == kUntouchedText);
  if (!fuzz::IsAscii(reply)) return;
  FUZZ_CHECK(ok == (Between(reply, "\"error\":", ",\"") == "0"));
  if (!ok) return;
  const std::string left = upload ? "[" : ",";
  const std::string right = upload ? "," : "]";
  int32_t expected = 0;
  if (ShortNumber(Between(Between(reply, "before\":", ",\""), left, right), &expected)) {
    FUZZ_CHECK(before == expected);
  }
  if (ShortNumber(Between(Between(reply, "after\":", ",\""), left, right), &expected)) {
    FUZZ_CHECK(after == expected);
  }
  FUZZ_CHECK(end_time.bytes() == Between(reply, "endtime\":\"", "\""));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::string body(reinterpret_cast<const char*>(data) + 1, size - 1);
  web_request::testing::Script script;
  for (size_t at = 0; at < body.size(); at += kReadSize) {
    script.reads.push_back(body.substr(at, kReadSize));
  }
  web_request::testing::StartRecording(script);

  // The client reads the body up to its first zero byte.
  const std::string reply = Text(std::string_view(body)).bytes();
  switch (data[0] % 3) {
    case 0:
      CheckAvailability(reply);
      break;
    case 1:
      CheckStart(reply, true);
      break;
    default:
      CheckStart(reply, false);
      break;
  }
  FUZZ_CHECK(web_request::testing::CallsOf("HttpOpenRequestA").size() == 1);
  return 0;
}
