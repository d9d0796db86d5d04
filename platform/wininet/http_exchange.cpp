#include "platform/wininet/http_exchange.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/runtime/cancel_mark.h"
#include "platform/wininet/ascii_text.h"
#include "platform/wininet/cookie_engine.h"
#include "platform/wininet/cookie_store.h"
#include "platform/wininet/curl_global.h"
#include "platform/wininet/header_lines.h"

namespace wininet {
namespace {

using Clock = std::chrono::steady_clock;

// Body bytes held for the reader before the transfer is paused.
constexpr size_t kBodyBufferLimit = 256 * 1024;
// Longest single wait on the sockets, so the time-out is checked regularly.
constexpr std::chrono::milliseconds kPollSlice{1000};

std::atomic<int64_t> receive_timeout_override_ms{0};

std::chrono::milliseconds ReceiveTimeout() {
  const int64_t ms = receive_timeout_override_ms.load();
  return ms > 0 ? std::chrono::milliseconds(ms) : kReceiveTimeout;
}

// Fields libcurl adds on its own when the caller's lines lack them; an empty "Name:" line
// turns each off, so only what the caller wrote goes out.
constexpr std::string_view kSuppressedDefaults[] = {"Accept", "Expect", "Content-Type",
                                                    "Proxy-Connection"};

}  // namespace

void SetReceiveTimeoutForTesting(std::chrono::milliseconds timeout) {
  receive_timeout_override_ms.store(timeout.count());
}

struct HttpExchange::Transfer {
  CURL* easy = nullptr;
  CURLM* multi = nullptr;
  curl_slist* header_list = nullptr;
  std::string body;  // libcurl reads the POST data from here

  bool follow_redirects = true;
  // The header block being received; it starts afresh at every status line.
  std::vector<std::string> block;
  long status = 0;
  bool has_location = false;
  std::optional<std::string> final_headers;

  std::string pending;  // body bytes not yet read, from read_pos on
  size_t read_pos = 0;
  bool paused = false;
  bool done = false;
  CURLcode result = CURLE_OK;
  Clock::time_point last_activity = Clock::now();
  curl_off_t uploaded = 0;

  ~Transfer() {
    if (multi && easy) curl_multi_remove_handle(multi, easy);
    if (easy) curl_easy_cleanup(easy);
    if (multi) curl_multi_cleanup(multi);
    curl_slist_free_all(header_list);
  }

  size_t Available() const { return pending.size() - read_pos; }

  std::string JoinBlock() const {
    std::string text;
    for (const auto& line : block) text.append(line).append("\r\n");
    return text.append("\r\n");
  }

  void EndOfBlock() {
    const bool interim = status >= 100 && status < 200;
    // libcurl follows a 3xx that names a Location (304 never has one worth following).
    const bool followed =
        follow_redirects && status >= 300 && status < 400 && status != 304 && has_location;
    if (!interim && !followed) final_headers = JoinBlock();
  }

  static size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto* self = static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    if (runtime::ThreadCancelled()) return 0;  // fails the transfer
    self->last_activity = Clock::now();
    // Lines after the final block are trailers: not part of the reply headers.
    if (self->final_headers) return bytes;
    std::string_view line(data, bytes);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    if (line.starts_with("HTTP/")) {
      self->block.clear();
      self->has_location = false;
      const size_t space = line.find(' ');
      self->status = space == std::string_view::npos ? 0 : std::atol(line.data() + space + 1);
    }
    if (line.empty()) {
      self->EndOfBlock();
    } else {
      self->has_location |= HasHeaderName(line, "Location");
      self->block.emplace_back(line);
    }
    return bytes;
  }

  static size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* self = static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    if (runtime::ThreadCancelled()) return 0;  // fails the transfer
    self->last_activity = Clock::now();
    // Bodies of followed redirects never get here, so body bytes mean the final reply.
    if (!self->final_headers) self->final_headers = self->JoinBlock();
    if (self->Available() >= kBodyBufferLimit) {
      self->paused = true;
      return CURL_WRITEFUNC_PAUSE;
    }
    if (self->read_pos == self->pending.size()) {
      self->pending.clear();
      self->read_pos = 0;
    }
    self->pending.append(data, bytes);
    return bytes;
  }

  static int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t uploaded) {
    auto* self = static_cast<Transfer*>(user);
    // Called while connecting too, so a cancelled connect ends here.
    if (runtime::ThreadCancelled()) return 1;
    if (uploaded != self->uploaded) {
      self->uploaded = uploaded;
      self->last_activity = Clock::now();
    }
    return 0;
  }

  void Finish(CURLcode code) {
    done = true;
    result = code;
    if (code == CURLE_OK && !final_headers && !block.empty()) final_headers = JoinBlock();
  }

  void CollectResults() {
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
      if (message->msg == CURLMSG_DONE) Finish(message->data.result);
    }
  }

  // Drives the transfer on this thread until `ready` holds, the transfer ends, no byte has
  // moved for the receive time-out (while connecting, the connect time-out rules instead), or
  // the thread's cancel mark is raised (seen within a poll slice).
  template <typename Ready>
  void Pump(Ready ready) {
    last_activity = Clock::now();
    const auto timeout = ReceiveTimeout();
    while (!ready() && !done) {
      if (runtime::ThreadCancelled()) return Finish(CURLE_ABORTED_BY_CALLBACK);
      int running = 0;
      if (curl_multi_perform(multi, &running) != CURLM_OK) return Finish(CURLE_RECV_ERROR);
      CollectResults();
      if (ready() || done) return;
      curl_off_t connect_time = 0;
      curl_easy_getinfo(easy, CURLINFO_CONNECT_TIME_T, &connect_time);
      const auto now = Clock::now();
      if (connect_time == 0) last_activity = now;
      const auto idle = now - last_activity;
      if (idle >= timeout) return Finish(CURLE_OPERATION_TIMEDOUT);
      const auto slice = std::min<Clock::duration>(kPollSlice, timeout - idle);
      const auto wait_ms = std::chrono::ceil<std::chrono::milliseconds>(slice).count();
      curl_multi_poll(multi, nullptr, 0, static_cast<int>(wait_ms), nullptr);
    }
  }
};

HttpExchange::HttpExchange() = default;
HttpExchange::~HttpExchange() = default;

bool HttpExchange::Send(const ExchangeRequest& request) {
  transfer_.reset();
  EnsureCurlGlobalInit();
  auto transfer = std::make_unique<Transfer>();
  Transfer& t = *transfer;
  t.easy = curl_easy_init();
  t.multi = curl_multi_init();
  if (!t.easy || !t.multi) return false;
  CURL* easy = t.easy;
  t.follow_redirects = request.follow_redirects;

  // At most one Cookie header goes out: the caller's lines are joined into libcurl's own.
  std::string caller_cookies;
  for (const auto& line : request.header_lines) {
    if (HasHeaderName(line, "Cookie")) {
      const std::string_view value = TrimBlanks(std::string_view(line).substr(line.find(':') + 1));
      if (value.empty()) continue;
      if (!caller_cookies.empty()) caller_cookies += "; ";
      caller_cookies += value;
    } else {
      t.header_list = curl_slist_append(t.header_list, line.c_str());
    }
  }
  for (const auto name : kSuppressedDefaults) {
    if (!AnyHasHeaderName(request.header_lines, name)) {
      t.header_list = curl_slist_append(t.header_list, (std::string(name) + ":").c_str());
    }
  }
  if (!caller_cookies.empty()) curl_easy_setopt(easy, CURLOPT_COOKIE, caller_cookies.c_str());

  // The caller's Cookie line wins over the store's cookies; the reply's still go to the store.
  std::vector<Cookie> snapshot;
  if (request.use_cookie_store) {
    if (caller_cookies.empty()) snapshot = ProcessCookieStore().Snapshot();
    LoadCookies(easy, snapshot);
  }

  curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  const bool secure = request.url.starts_with("https:");
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR,
                   secure                            ? "https"
                   : request.allow_redirect_to_https ? "http,https"
                                                     : "http");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, request.follow_redirects ? 1L : 0L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(easy, CURLOPT_HTTP_VERSION,
                   request.http_1_0 ? CURL_HTTP_VERSION_1_0 : CURL_HTTP_VERSION_1_1);
  // An empty proxy turns off the environment's proxy variables too.
  curl_easy_setopt(easy, CURLOPT_PROXY, request.proxy.c_str());
  curl_easy_setopt(easy, CURLOPT_NOPROXY, request.no_proxy.c_str());
  curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                   static_cast<long>(std::chrono::milliseconds(kConnectTimeout).count()));
  if (!request.user_agent.empty()) {
    curl_easy_setopt(easy, CURLOPT_USERAGENT, request.user_agent.c_str());
  }
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, t.header_list);

  t.body = request.body;
  if (request.verb == "HEAD" && t.body.empty()) {
    curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
  } else if (request.verb == "POST" || !t.body.empty()) {
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.body.size()));
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, t.body.data());
    if (request.verb != "POST") curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.verb.c_str());
  } else if (request.verb != "GET") {
    curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.verb.c_str());
  }

  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::OnBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Transfer::OnProgress);
  curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &t);
  curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);

  if (curl_multi_add_handle(t.multi, easy) != CURLM_OK) return false;
  t.Pump([&t] { return t.final_headers.has_value(); });
  if (request.use_cookie_store) ProcessCookieStore().Merge(snapshot, ReadCookies(easy));
  transfer_ = std::move(transfer);
  return transfer_->final_headers.has_value();
}

bool HttpExchange::Read(char* buffer, size_t capacity, size_t* count) {
  *count = 0;
  Transfer* t = transfer_.get();
  if (!t || !t->final_headers || runtime::ThreadCancelled()) return false;
  if (t->Available() == 0 && !t->done) {
    if (t->paused) {
      t->paused = false;
      curl_easy_pause(t->easy, CURLPAUSE_CONT);
    }
    t->Pump([t] { return t->Available() > 0; });
  }
  if (t->Available() > 0) {
    *count = std::min(capacity, t->Available());
    std::memcpy(buffer, t->pending.data() + t->read_pos, *count);
    t->read_pos += *count;
    return true;
  }
  return t->done && t->result == CURLE_OK;
}

int64_t HttpExchange::AnnouncedBodyLength() const {
  curl_off_t length = -1;
  if (!transfer_ || !transfer_->final_headers ||
      curl_easy_getinfo(transfer_->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK) {
    return -1;
  }
  return length;
}

std::optional<std::string> HttpExchange::RawHeaders() const {
  if (!transfer_) return std::nullopt;
  return transfer_->final_headers;
}

std::optional<std::string> HttpExchange::ReplyUrl() const {
  if (!transfer_) return std::nullopt;
  const char* effective = nullptr;
  if (curl_easy_getinfo(transfer_->easy, CURLINFO_EFFECTIVE_URL, &effective) != CURLE_OK ||
      !effective) {
    return std::nullopt;
  }
  // A Location may carry a user name that looks like a host ("http://a.test:x@b.test/"):
  // without it, the host is what follows the scheme.
  const std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), &curl_url_cleanup);
  char* text = nullptr;
  if (!url || curl_url_set(url.get(), CURLUPART_URL, effective, 0) != CURLUE_OK ||
      curl_url_set(url.get(), CURLUPART_USER, nullptr, 0) != CURLUE_OK ||
      curl_url_set(url.get(), CURLUPART_PASSWORD, nullptr, 0) != CURLUE_OK ||
      curl_url_set(url.get(), CURLUPART_OPTIONS, nullptr, 0) != CURLUE_OK ||
      curl_url_set(url.get(), CURLUPART_FRAGMENT, nullptr, 0) != CURLUE_OK ||
      curl_url_get(url.get(), CURLUPART_URL, &text, 0) != CURLUE_OK) {
    return std::nullopt;
  }
  std::string result(text);
  curl_free(text);
  return result;
}

}  // namespace wininet
