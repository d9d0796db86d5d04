// The driver hands the request to a worker thread and waits for it while the caller's events
// are handled.
//
// After a time-out the driver raises the file's cancel mark: the worker's exchange ends within
// a read and the worker runs its remaining steps to its end. The request's file has two
// holders, the driver and the worker (WebRequestThreadProc drops its hold when the worker
// returns), so whichever finishes last releases it, and its number is not handed out again
// before then. The block moves in and out of the file: the reply body is never copied.
#include "web_request/request_driver.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>

#include "platform/runtime/clock.h"
#include "platform/runtime/events.h"
#include "platform/runtime/memory_file.h"
#include "platform/win32/gbk_literal.h"
#include "platform/win32/threads.h"
#include "web_request/code_pages.h"
#include "web_request/request_block.h"
#include "web_request/request_worker.h"

namespace web_request {

namespace {

using runtime::ByteSet;
using runtime::Text;

constexpr int32_t kPostMethod = 1;
constexpr int32_t kDefaultTimeOutSeconds = 60;
constexpr double kElapsedTolerance = 0.0000001;

Text TimeOutMessage() {
  return win32::GbkText(
      "超时返回，指定网站不能访问，或者你的网络出现问题，你可以把参数中的＂超时返回＂的值设置长"
      "一些。");
}

bool HasScheme(const Text& url) {
  return runtime::TextLeft(url, 7) == "http://" || runtime::TextLeft(url, 8) == "https://";
}

// 1000 × seconds as a signed 32-bit count; beyond that range it saturates, which keeps the
// sign (a negative time-out ends at the first wake-up) and lets a long wait still end.
int32_t TimeOutMilliseconds(std::optional<int32_t> seconds) {
  const int64_t milliseconds = 1000LL * seconds.value_or(kDefaultTimeOutSeconds);
  return static_cast<int32_t>(std::clamp<int64_t>(milliseconds, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

WebRequestBlock RequestBlock(const Text& url, int32_t method, const Text& proxy_address,
                             const Text& extra_headers, const ByteSet& post_data,
                             const Text& send_cookies, bool allow_redirect) {
  WebRequestBlock block = NewWebRequestBlock();
  BlockItem(block, RequestUrl) = runtime::ValueToBytes(url);
  BlockItem(block, RequestMethod) = runtime::ValueToBytes(method == kPostMethod ? "POST" : "GET");
  BlockItem(block, RequestProxy) = runtime::ValueToBytes(proxy_address);
  BlockItem(block, RequestHeaders) = runtime::ValueToBytes(extra_headers);
  BlockItem(block, RequestBody) = post_data;
  BlockItem(block, RequestCookies) = runtime::ValueToBytes(send_cookies);
  BlockItem(block, RequestRedirect) = runtime::ValueToBytes(runtime::ValueToText(allow_redirect));
  return block;
}

// Waits for the worker, handling events after every wake-up, until it has ended
// (WAIT_OBJECT_0) or the time is up (WAIT_TIMEOUT).
win32::DWORD WaitForWorker(win32::HANDLE worker, int32_t time_out_milliseconds) {
  const uint32_t start = runtime::UptimeMilliseconds();
  for (;;) {
    win32::DWORD result = win32::MsgWaitForMultipleObjects(
        1, &worker, win32::FALSE, static_cast<win32::DWORD>(time_out_milliseconds),
        win32::QS_ALLEVENTS);
    // Unsigned difference first, so a wrap of the millisecond count still gives the time.
    const uint32_t elapsed = runtime::UptimeMilliseconds() - start;
    if (static_cast<double>(elapsed) - static_cast<double>(time_out_milliseconds) >=
        -kElapsedTolerance) {
      result = win32::WAIT_TIMEOUT;
    }
    runtime::ProcessEvents();
    if (result == win32::WAIT_OBJECT_0 || result == win32::WAIT_TIMEOUT) return result;
  }
}

ByteSet ConvertedBody(ByteSet body, int32_t result_conversion) {
  switch (result_conversion) {
    case Utf8Result:
      return runtime::ValueToBytes(Utf8ToGbk(runtime::ValueToText(body)));
    case Big5Result:
      return runtime::ValueToBytes(Big5ToSimplifiedGbk(runtime::ValueToText(body)));
    default:
      return body;
  }
}

}  // namespace

runtime::ByteSet WebRequest(runtime::Text& url, int32_t method, const runtime::Text& proxy_address,
                            const runtime::Text& extra_headers, const runtime::ByteSet& post_data,
                            const runtime::Text& send_cookies, std::optional<int32_t> 超时返回,
                            runtime::Text* reply_headers, int32_t result_conversion,
                            runtime::Text* reply_cookies, std::optional<bool> allow_redirect) {
  if (runtime::TrimSpaces(url).empty()) return ByteSet();
  if (!HasScheme(url)) url = Text("http://") + url;

  WebRequestBlock block = RequestBlock(url, method, proxy_address, extra_headers, post_data,
                                       send_cookies, allow_redirect.value_or(true));
  const runtime::FileNumber file = runtime::OpenMemoryFile();
  if (file == runtime::kNoFile) return ByteSet();
  if (!runtime::WriteTypedData(file, std::move(block))) {
    runtime::CloseFile(file);
    return ByteSet();
  }
  block = NewWebRequestBlock();

  // The worker's own hold on the file, dropped by WebRequestThreadProc.
  runtime::ShareMemoryFile(file);
  win32::HANDLE worker =
      LaunchThread(WebRequestThreadProc, reinterpret_cast<void*>(static_cast<intptr_t>(file)));
  if (worker == nullptr) runtime::CloseFile(file);

  const win32::DWORD result = WaitForWorker(worker, TimeOutMilliseconds(超时返回));
  win32::CloseHandle(worker);

  if (result == win32::WAIT_TIMEOUT) {
    runtime::CancelMemoryFile(file);
    runtime::CloseFile(file);
    return runtime::ValueToBytes(TimeOutMessage());
  }

  const bool read_back = LoadWebRequestBlock(file, block);
  runtime::CloseFile(file);
  if (!read_back || block.empty()) return ByteSet();
  if (static_cast<int32_t>(block.size()) != kWebRequestBlockItems) {
    return std::move(BlockItem(block, ResponseBody));
  }
  if (reply_headers != nullptr)
    *reply_headers = runtime::ValueToText(BlockItem(block, ResponseHeaders));
  if (reply_cookies != nullptr)
    *reply_cookies = runtime::ValueToText(BlockItem(block, ResponseCookies));
  return ConvertedBody(std::move(BlockItem(block, ResponseBody)), result_conversion);
}

}  // namespace web_request
