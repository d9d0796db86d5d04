// One HTTP request on a worker thread of its own, while the calling thread keeps handling
// its window events.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/runtime/text.h"
#include "platform/win32/types.h"

namespace web_request {

// How the reply body is handed back.
enum ResultConversionKind : int32_t {
  RawResult = 0,   // byte for byte
  Utf8Result = 1,  // UTF-8 to GBK
  Big5Result = 2,  // Big5 to GBK, traditional characters simplified
};

// Performs the request and returns the reply body (raw or converted), the bytes of the
// time-out message when the wait ran out, or the empty byte set. Url is completed with
// "http://" in the caller's variable when it has no scheme. Method 1 sends POST, any other
// value GET. 超时返回 is the whole wait in seconds (60 when not given). reply_headers and
// reply_cookies, when given, receive the raw reply headers and the cookies the reply set.
// allow_redirect defaults to true. Call on the UI thread; pending window events are handled
// while it waits, so handlers may run (and call WebRequest again) before it returns.
runtime::ByteSet WebRequest(runtime::Text& url, int32_t method = 0,
                            const runtime::Text& proxy_address = runtime::Text(),
                            const runtime::Text& extra_headers = runtime::Text(),
                            const runtime::ByteSet& post_data = runtime::ByteSet(),
                            const runtime::Text& send_cookies = runtime::Text(),
                            std::optional<int32_t> 超时返回 = std::nullopt,
                            runtime::Text* reply_headers = nullptr,
                            int32_t result_conversion = RawResult,
                            runtime::Text* reply_cookies = nullptr,
                            std::optional<bool> allow_redirect = std::nullopt);

}  // namespace web_request
