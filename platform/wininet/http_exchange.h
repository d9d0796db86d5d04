// One HTTP exchange on libcurl, driven on the calling thread: the request goes out with the
// caller's header lines as given, the send returns once the final reply headers are in, and
// the body is handed out as it arrives through a small bounded buffer. Once the calling
// thread's cancel mark is raised (platform/runtime/cancel_mark.h) the transfer ends within a
// second and every later send or read fails.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wininet {

// A connect (name resolution included) that takes longer than this fails.
inline constexpr std::chrono::seconds kConnectTimeout{60};
// A transfer that moves no byte for this long while the caller waits on it fails.
inline constexpr std::chrono::seconds kReceiveTimeout{60};
// Redirects followed in one exchange before it fails; ends redirect loops.
inline constexpr long kMaxRedirects = 30;

// Replaces the receive time-out for every later wait of the process (tests only; any thread).
// Zero restores kReceiveTimeout.
void SetReceiveTimeoutForTesting(std::chrono::milliseconds timeout);

// What one exchange sends and how.
struct ExchangeRequest {
  std::string url;         // absolute http:// or https:// URL
  std::string verb;        // any token: "GET", "POST", "HEAD", ...
  bool http_1_0 = false;   // HTTP/1.0 in place of HTTP/1.1
  std::string user_agent;  // sent unless the header lines hold a User-Agent (empty: none)
  std::string proxy;       // proxy URL; empty for a direct request
  std::string no_proxy;    // hosts reached directly despite the proxy (libcurl syntax)
  std::vector<std::string> header_lines;  // the caller's lines, in order, without line ends
  std::string body;                       // sent with a Content-Length unless a line gives one
  bool use_cookie_store = true;           // the store's cookies go out and the reply's come back
  bool follow_redirects = true;
  bool allow_redirect_to_https = false;  // for an http request: may a redirect switch to https
};

// One exchange. Thread: the thread that owns its request handle; one call at a time.
class HttpExchange {
 public:
  HttpExchange();
  ~HttpExchange();
  HttpExchange(const HttpExchange&) = delete;
  HttpExchange& operator=(const HttpExchange&) = delete;

  // Sends the request (ending any earlier exchange of this object) and waits for the final
  // reply headers, after redirects. False when no reply came (refused, time-out, bad URL,
  // redirect loop, ...).
  bool Send(const ExchangeRequest& request);

  // Copies up to `capacity` body bytes into `buffer`, waiting for the next bytes to arrive;
  // *count is 0 at the end of the body. False before a successful send and when the transfer
  // broke (closed mid-body, stalled past the receive time-out).
  bool Read(char* buffer, size_t capacity, size_t* count);

  // The body length that the final reply announced (Content-Length); -1 when it announced
  // none or before a successful send.
  int64_t AnnouncedBodyLength() const;

  // The final reply's status line and header lines, each ended by "\r\n", then an empty line
  // ("\r\n"); nullopt until a send has received them.
  std::optional<std::string> RawHeaders() const;

  // The URL of the last request the send made (after followed redirects, the last hop's),
  // without user information and fragment; nullopt before a send.
  std::optional<std::string> ReplyUrl() const;

 private:
  struct Transfer;
  std::unique_ptr<Transfer> transfer_;
};

}  // namespace wininet
