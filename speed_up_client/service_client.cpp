/*
 * Sends the service's three requests as plain HTTP GETs to the host fixed at build time, and reads
 * each reply by cutting out the text between fixed markers. StartSpeedUp serves both start calls.
 * They differ only in their path and in which element of the before and after lists they take.
 * Every call fetches anew and takes all its outputs from that one reply text. Outputs go through
 * optional pointers, each checked for null before it is written.
 */
#include "speed_up_client/service_client.h"

#include "platform/http_support/decode_unicode_escapes.h"
#include "web_request/request_driver.h"
#include "web_request/text_slicing.h"

#ifndef SERVICE_HOST
#error "SERVICE_HOST (the service's host name) must be defined by the build"
#endif

namespace speed_up_client {
namespace {

// Set by the build; compilation stops above when the macro is missing.
constexpr char kServiceHost[] = SERVICE_HOST;

constexpr char kAvailabilityPath[] = "/member/ebit_speed/ajax_query/1";
constexpr char kUploadStartPath[] = "/member/ebit_speed/speed_up_start/1";
constexpr char kDownloadStartPath[] = "/member/ebit_speed/speed_up_start/2";

// A value of a reply lies between a left and a right marker.
struct Markers {
  const char* left;
  const char* right;
};

constexpr Markers kUploadError{"\"up\":{\"error\":", ","};
constexpr Markers kDownloadError{"\"down\":{\"error\":", ","};
constexpr Markers kStartError{"\"error\":", ",\""};
constexpr Markers kMessage{"data\":\"", "\""};
constexpr Markers kBeforeText{"before\":", ",\""};
constexpr Markers kAfterText{"after\":", ",\""};
constexpr Markers kUploadElement{"[", ","};
constexpr Markers kDownloadElement{",", "]"};
constexpr Markers kEndTime{"endtime\":\"", "\""};

constexpr char kSuccessValue[] = "0";

runtime::Text Read(const runtime::Text& source, const Markers& markers) {
  runtime::Text left(markers.left);
  runtime::Text right(markers.right);
  return web_request::TextBetween(source, left, right);
}

// The reply body up to its first zero byte, taken as GBK text without conversion.
runtime::Text FetchReplyText(const char* path) {
  runtime::Text url = runtime::Text("http://") + runtime::Text(kServiceHost) + runtime::Text(path);
  return runtime::ValueToText(web_request::WebRequest(url));
}

// Success is the one-character text "0" exactly: no trimming, no quotes.
bool IsSuccess(const runtime::Text& error_value) { return error_value == kSuccessValue; }

runtime::Text DecodedMessage(const runtime::Text& reply_text) {
  return http_support::DecodeUnicodeEscapes(Read(reply_text, kMessage));
}

bool StartSpeedUp(const char* path, const Markers& element, int32_t* speed_before,
                  int32_t* speed_after, runtime::Text* end_time, runtime::Text* service_message) {
  const runtime::Text reply_text = FetchReplyText(path);
  // In a start reply the error value ends at the next key (,"), not at the first comma as in the
  // availability reply.
  if (!IsSuccess(Read(reply_text, kStartError))) {
    runtime::Text message = DecodedMessage(reply_text);
    if (service_message != nullptr) *service_message = std::move(message);
    return false;
  }
  // Two cuts: for a reply holding before":[100,200]," the first gives [100,200], then
  // kUploadElement gives 100 and kDownloadElement gives 200, which ToInteger turns into the speed.
  const int32_t before = runtime::ToInteger(Read(Read(reply_text, kBeforeText), element));
  if (speed_before != nullptr) *speed_before = before;
  const int32_t after = runtime::ToInteger(Read(Read(reply_text, kAfterText), element));
  if (speed_after != nullptr) *speed_after = after;
  // Passed on as sent, without the escape decoding that the failure message gets.
  runtime::Text ends = Read(reply_text, kEndTime);
  if (end_time != nullptr) *end_time = std::move(ends);
  return true;
}

}  // namespace

bool QuerySpeedUpAvailability(int32_t* upload_usable, int32_t* download_usable,
                              runtime::Text* service_message) {
  const runtime::Text reply_text = FetchReplyText(kAvailabilityPath);
  // With "up":{"error":0, in the reply the cut is 0, so upload is 1; any other value, or none,
  // gives 0.
  const int32_t upload = IsSuccess(Read(reply_text, kUploadError)) ? 1 : 0;
  if (upload_usable != nullptr) *upload_usable = upload;
  const bool download_ok = IsSuccess(Read(reply_text, kDownloadError));
  if (download_usable != nullptr) *download_usable = download_ok ? 1 : 0;
  if (download_ok) return true;
  runtime::Text message = DecodedMessage(reply_text);
  if (service_message != nullptr) *service_message = std::move(message);
  return false;
}

bool StartUploadSpeedUp(int32_t* speed_before, int32_t* speed_after, runtime::Text* end_time,
                        runtime::Text* service_message) {
  // Upload speeds are the first element of each list.
  return StartSpeedUp(kUploadStartPath, kUploadElement, speed_before, speed_after, end_time,
                      service_message);
}

bool StartDownloadSpeedUp(int32_t* speed_before, int32_t* speed_after, runtime::Text* end_time,
                          runtime::Text* service_message) {
  // Download speeds are the element after the comma, up to the closing ].
  return StartSpeedUp(kDownloadStartPath, kDownloadElement, speed_before, speed_after, end_time,
                      service_message);
}

}  // namespace speed_up_client
