/*
 * Runs one HTTP exchange through WinINet operations that are looked up by name at first use, on
 * the worker thread that WebRequestThreadProc runs. WebRequestWorker loads the request block from
 * the file and builds the agent, flags and header lines from the caller's items. It then sends,
 * reads the whole body, takes the raw headers and the final URL, and closes the handles. Last, it
 * registers the reply's cookies and writes the block back. A failed opening step, or a body that
 * cannot be held, goes through FailExchange instead, which writes back a block with empty result
 * items. The table of operations, filled once under std::call_once, is the only state kept across
 * calls.
 */
#include "web_request/request_worker.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <new>
#include <optional>
#include <string>

#include "platform/runtime/text.h"
#include "platform/wininet/wininet.h"
#include "web_request/request_block.h"
#include "web_request/text_slicing.h"
#include "web_request/url_parts.h"

namespace web_request {

namespace {

using runtime::ByteSet;
using runtime::Text;
using wininet::DWORD;
using wininet::HINTERNET;

// Bytes asked for per read; each read gets a fresh zero-filled buffer of this size.
constexpr int32_t kReadBufferBytes = 2048;
constexpr int32_t kHeaderBufferBytes = 2048;

constexpr const char* kDefaultAgent =
    "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1; .NET CLR 2.0.50727; .NET CLR "
    "3.0.04506.648; .NET CLR 3.5.21022)";
constexpr const char* kDefaultAcceptLine =
    "Accept: image/gif, image/bmp, image/x-xbitmap, image/jpeg, image/pjpeg, "
    "application/x-shockwave-flash, application/vnd.ms-excel, application/vnd.ms-powerpoint, "
    "application/msword, */*\r\n";
constexpr const char* kDefaultAcceptLanguageLine = "Accept-Language: zh-cn\r\n";
constexpr const char* kDefaultContentTypeLine =
    "Content-Type: application/x-www-form-urlencoded\r\n";
constexpr const char* kLineEnd = "\r\n";
constexpr const char* kHttpVersion = "HTTP/1.1";
// Prefixed to the caller's proxy address, which WinINet then reads as the proxy for the http
// scheme.
constexpr const char* kProxyPrefix = "http=";
constexpr const char* kCookieUrlPrefix = "http://";
constexpr const char* kSetCookieName = "Set-Cookie: ";
// The byte length of kSetCookieName; StoreReplyCookies cuts this many bytes off the front of each
// Set-Cookie line.
constexpr int32_t kSetCookieNameBytes = 12;

// The operations, found by name at first use.
struct WinInetOperations {
  // One pointer per export, each either the WinINet export or the matching Missing function.
  decltype(&wininet::InternetOpenA) InternetOpenA;
  decltype(&wininet::InternetConnectA) InternetConnectA;
  decltype(&wininet::HttpOpenRequestA) HttpOpenRequestA;
  decltype(&wininet::HttpSendRequestA) HttpSendRequestA;
  decltype(&wininet::InternetReadFile) InternetReadFile;
  decltype(&wininet::HttpQueryInfoA) HttpQueryInfoA;
  decltype(&wininet::InternetCloseHandle) InternetCloseHandle;
  decltype(&wininet::InternetSetCookieA) InternetSetCookieA;
  decltype(&wininet::InternetQueryOptionA) InternetQueryOptionA;
};

// The export named name, or failing when it is not found, so every field of the table is callable.
template <typename Function>
Function Find(const char* name, Function failing) {
  void* entry = wininet::WinInetProcAddress(name);
  return entry != nullptr ? reinterpret_cast<Function>(entry) : failing;
}

// A missing export behaves as a call that fails, so the exchange takes its failure path.
HINTERNET MissingOpen(const char*, DWORD, const char*, const char*, DWORD) { return nullptr; }
HINTERNET MissingConnect(HINTERNET, const char*, wininet::INTERNET_PORT, const char*, const char*,
                         DWORD, DWORD, wininet::DWORD_PTR) {
  return nullptr;
}
HINTERNET MissingOpenRequest(HINTERNET, const char*, const char*, const char*, const char*,
                             const char**, DWORD, wininet::DWORD_PTR) {
  return nullptr;
}
wininet::BOOL MissingSend(HINTERNET, const char*, DWORD, void*, DWORD) { return 0; }
wininet::BOOL MissingRead(HINTERNET, void*, DWORD, DWORD*) { return 0; }
wininet::BOOL MissingQuery(HINTERNET, DWORD, void*, DWORD*, DWORD*) { return 0; }
wininet::BOOL MissingClose(HINTERNET) { return 0; }
wininet::BOOL MissingSetCookie(const char*, const char*, const char*) { return 0; }
wininet::BOOL MissingQueryOption(HINTERNET, DWORD, void*, DWORD*) { return 0; }

// Resolves all nine operations once, on first use from any thread; std::call_once makes concurrent
// first callers wait for the one that fills the table.
const WinInetOperations& WinInet() {
  // Plain function pointers: nothing to destroy at exit while a worker may still run.
  static WinInetOperations operations;
  static std::once_flag resolved;
  std::call_once(resolved, [] {
    operations = {
        Find("InternetOpenA", &MissingOpen),
        Find("InternetConnectA", &MissingConnect),
        Find("HttpOpenRequestA", &MissingOpenRequest),
        Find("HttpSendRequestA", &MissingSend),
        Find("InternetReadFile", &MissingRead),
        Find("HttpQueryInfoA", &MissingQuery),
        Find("InternetCloseHandle", &MissingClose),
        Find("InternetSetCookieA", &MissingSetCookie),
        Find("InternetQueryOptionA", &MissingQueryOption),
    };
  });
  return operations;
}

// True when name occurs anywhere in text, ignoring case; FindText positions start at 1, so a
// result below 1 means absent.
bool Contains(const Text& text, const Text& name) {
  return runtime::FindText(text, name, 1, /*ignore_case=*/true) >= 1;
}

// Closes what is open (connection first), empties the three result items and writes back.
void FailExchange(runtime::FileNumber file, WebRequestBlock& block, HINTERNET connection,
                  HINTERNET internet) {
  const WinInetOperations& api = WinInet();
  if (connection != nullptr) api.InternetCloseHandle(connection);
  if (internet != nullptr) api.InternetCloseHandle(internet);
  // Response items 1, 2 and 6 share slots with the request's URL, method and cookies; if they were
  // left as loaded, the driver would read the URL back as the reply body.
  BlockItem(block, ResponseBody) = ByteSet();
  BlockItem(block, ResponseCookies) = ByteSet();
  BlockItem(block, ResponseHeaders) = ByteSet();
  StoreWebRequestBlock(file, std::move(block));
}

// The caller's own User-Agent value, trimmed: "User-Agent: Bot\r\n" gives "Bot"; with no line end
// after it, TextBetween finds no right marker and the agent is empty.
Text AgentFor(const Text& caller_headers) {
  if (!Contains(caller_headers, "User-Agent:")) return kDefaultAgent;
  Text left_marker = "User-Agent:";
  Text right_marker = kLineEnd;
  return runtime::TrimSpaces(TextBetween(caller_headers, left_marker, right_marker));
}

// The caller's cookie and redirect choices hold for https as for http.
DWORD RequestFlags(bool https, const Text& cookies, bool allow_redirect) {
  DWORD flags = runtime::BitOr(wininet::INTERNET_FLAG_RELOAD, wininet::INTERNET_FLAG_NEED_FILE);
  // Caller cookies turn off WinINet's own cookie handling, so the Cookie line that Send appends is
  // the only one sent.
  if (!runtime::TrimSpaces(cookies).empty()) {
    flags = runtime::BitOr(flags, wininet::INTERNET_FLAG_NO_COOKIES);
  }
  if (!allow_redirect) flags = runtime::BitOr(flags, wininet::INTERNET_FLAG_NO_AUTO_REDIRECT);
  return runtime::BitOr(flags, https ? wininet::INTERNET_FLAG_SECURE
                                     : wininet::INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTPS);
}

// The caller's lines followed by the default lines whose names they lack.
Text WithDefaultLines(Text header_block, const Text& url) {
  // Tested before the Accept-Language default is appended, because Contains would also match that
  // line; for the same reason, a caller's Accept-Language line alone suppresses this default.
  if (!Contains(header_block, "Accept")) header_block = header_block + kDefaultAcceptLine;
  // RefererNo is tested before Referer because it contains that name; when present, the marker is
  // removed and no Referer line is added, and otherwise the request's own URL becomes the referer.
  if (Contains(header_block, "RefererNo")) {
    header_block = runtime::ReplaceOccurrences(header_block, "RefererNo", "", 1, 1,
                                               /*case_sensitive=*/true);
  } else if (!Contains(header_block, "Referer")) {
    header_block = header_block + "Referer: " + url + kLineEnd;
  }
  if (!Contains(header_block, "Accept-Language")) {
    header_block = header_block + kDefaultAcceptLanguageLine;
  }
  return header_block;
}

// The cookie line ends with an empty line: cookies "a=1" append "Cookie: a=1\r\n\r\n".
Text WithCookieLine(const Text& header_block, const Text& cookies) {
  if (cookies.empty()) return header_block;
  return header_block + "Cookie: " + cookies + kLineEnd + kLineEnd;
}

void Send(HINTERNET request, const Text& verb, Text header_block, ByteSet& body,
          const Text& cookies) {
  const WinInetOperations& api = WinInet();
  // Only GET and POST are sent; for any other verb no request goes out.
  if (verb == "GET") {
    header_block = WithCookieLine(header_block, cookies);
    api.HttpSendRequestA(request, header_block.c_str(),
                         static_cast<DWORD>(runtime::TextByteLength(header_block)), nullptr, 0);
  } else if (verb == "POST") {
    const int32_t body_bytes = runtime::ByteSetLength(body);
    // The Content defaults are added only when there is a body; a 5-byte body adds
    // "Content-Length: 5\r\n" unless the caller gave that line.
    if (body_bytes > 0) {
      if (!Contains(header_block, "Content-Type")) {
        header_block = header_block + kDefaultContentTypeLine;
      }
      if (!Contains(header_block, "Content-Length")) {
        header_block =
            header_block + "Content-Length: " + runtime::ValueToText(body_bytes) + kLineEnd;
      }
    }
    header_block = WithCookieLine(header_block, cookies);
    api.HttpSendRequestA(request, header_block.c_str(),
                         static_cast<DWORD>(runtime::TextByteLength(header_block)),
                         body_bytes > 0 ? body.data() : nullptr, static_cast<DWORD>(body_bytes));
  }
}

// All reads joined, in one buffer sized from the announced length where there is one (a
// buffer that grows by doubling would hold the body up to three times while it moves).
// nullopt when the body is longer than a byte set holds or its memory cannot be had.
std::optional<ByteSet> ReadBody(HINTERNET request) {
  const WinInetOperations& api = WinInet();
  ByteSet body;
  // Only a positive announced length reserves space; any other value leaves the buffer to grow
  // with the reads.
  const int64_t announced = wininet::AnnouncedBodyLength(request);
  // An announced length beyond what a byte set holds fails at once, before any read.
  if (announced > runtime::kMaxByteSetBytes) return std::nullopt;
  if (announced > 0) {
    try {
      body.bytes().reserve(static_cast<size_t>(announced));
    } catch (const std::bad_alloc&) {
      // The announced length may be wrong: the reads decide.
    }
  }
  DWORD bytes_read = 0;
  try {
    for (;;) {
      ByteSet buffer = runtime::ZeroFilledBytes(kReadBufferBytes);
      // The loop ends on a failed read or a read of 0 bytes; either way, the bytes joined so far
      // are returned as the body, not nullopt.
      if (!api.InternetReadFile(request, buffer.data(), kReadBufferBytes, &bytes_read) ||
          bytes_read == 0) {
        break;
      }
      const auto filled = static_cast<int32_t>(std::min<DWORD>(bytes_read, kReadBufferBytes));
      // Checked in 64 bits before appending, so a body already at the limit fails on its next
      // non-empty read.
      if (static_cast<int64_t>(body.bytes().size()) + filled > runtime::kMaxByteSetBytes) {
        return std::nullopt;
      }
      body.Append(std::string_view(buffer.data(), filled));
    }
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  return body;
}

Text RawHeaders(HINTERNET request) {
  // The spaces, plus the terminating zero the query may write behind 2047 header bytes.
  std::string buffer = runtime::SpaceFilledText(kHeaderBufferBytes).bytes();
  buffer.push_back('\0');
  DWORD buffer_length = kHeaderBufferBytes;
  WinInet().HttpQueryInfoA(request, wininet::HTTP_QUERY_RAW_HEADERS_CRLF, buffer.data(),
                           &buffer_length, nullptr);
  // Always exactly kHeaderBufferBytes bytes, whatever buffer_length reports: bytes the query did
  // not write stay spaces, and after a failed query the text is all spaces.
  return Text(std::string_view(buffer.data(), kHeaderBufferBytes));
}

// The URL the reply came from, after redirects; `url` when the request cannot tell.
Text ReplyUrl(HINTERNET request, const Text& url) {
  const WinInetOperations& api = WinInet();
  DWORD length = 0;
  // This first query passes no buffer, only to learn the length needed; 0 means no URL is known.
  api.InternetQueryOptionA(request, wininet::INTERNET_OPTION_URL, nullptr, &length);
  if (length == 0) return url;
  std::string buffer(length, '\0');
  if (!api.InternetQueryOptionA(request, wininet::INTERNET_OPTION_URL, buffer.data(), &length)) {
    return url;
  }
  const Text reply_url(buffer.c_str());
  return reply_url.empty() ? url : reply_url;
}

// Lists the cookies the reply sets and hands each to the cookie store under the host that
// sent them.
Text StoreReplyCookies(const Text& raw_headers, const Text& host) {
  Text cookie_list;
  if (!Contains(raw_headers, kSetCookieName)) return cookie_list;
  const Text cookie_url = Text(kCookieUrlPrefix) + host;
  const runtime::FileNumber lines = runtime::OpenMemoryFile();
  runtime::WriteFileText(lines, raw_headers);
  runtime::RewindFile(lines);
  while (!runtime::AtFileEnd(lines)) {
    Text line = runtime::ReadTextLine(lines);
    if (!Contains(line, kSetCookieName)) continue;
    // For "Set-Cookie: sid=abc; path=/", the cut leaves "sid=abc; path=/"; the list gains
    // "sid=abc;", equals is 4, name is "sid" and data is "abc; path=/", attributes included.
    line = runtime::SpliceText(line, 1, kSetCookieNameBytes);
    cookie_list = cookie_list + TextBefore(line, ";") + ";";
    const int32_t equals = runtime::FindText(line, "=");
    const Text name = equals >= 1 ? runtime::TextLeft(line, equals - 1) : Text();
    const Text data =
        equals >= 1 ? runtime::TextRight(line, runtime::TextByteLength(line) - equals) : line;
    WinInet().InternetSetCookieA(cookie_url.c_str(), name.c_str(), data.c_str());
  }
  runtime::CloseFile(lines);
  return cookie_list;
}

}  // namespace

void WebRequestWorker(runtime::FileNumber file_number) {
  WebRequestBlock block = NewWebRequestBlock();
  if (!LoadWebRequestBlock(file_number, block)) return;
  // Trims or pads the block to seven items, so every BlockItem below is in range even for a block
  // of the wrong size.
  FitWebRequestBlock(block);

  // URL, method and cookies become texts now because the results overwrite items 1, 2 and 6; proxy
  // and body stay references, since items 3 and 5 are never overwritten.
  const Text url = runtime::ValueToText(BlockItem(block, RequestUrl));
  const Text verb = runtime::ValueToText(BlockItem(block, RequestMethod));
  const ByteSet& proxy = BlockItem(block, RequestProxy);
  const Text caller_headers = runtime::ValueToText(BlockItem(block, RequestHeaders));
  ByteSet& body = BlockItem(block, RequestBody);
  const Text cookies = runtime::ValueToText(BlockItem(block, RequestCookies));
  const bool allow_redirect =
      runtime::ValueToText(BlockItem(block, RequestRedirect)) == runtime::ValueToText(true);

  const bool https = UrlIsHttps(url);
  const Text host = UrlHost(url);
  const Text path = UrlPath(url);
  const Text agent = AgentFor(caller_headers);

  const WinInetOperations& api = WinInet();
  // Without a proxy the session connects directly; with one, WinINet is given "http=" followed by
  // the caller's address.
  HINTERNET internet =
      runtime::ByteSetLength(proxy) == 0
          ? api.InternetOpenA(agent.c_str(), wininet::INTERNET_OPEN_TYPE_DIRECT, "", "", 0)
          : api.InternetOpenA(agent.c_str(), wininet::INTERNET_OPEN_TYPE_PROXY,
                              (Text(kProxyPrefix) + runtime::ValueToText(proxy)).c_str(), "", 0);
  if (internet == nullptr) return FailExchange(file_number, block, nullptr, nullptr);

  // The port travels as a 16-bit number, as the operation takes it.
  const auto port = static_cast<wininet::INTERNET_PORT>(UrlPort(url));
  HINTERNET connection = api.InternetConnectA(internet, host.c_str(), port, "", "",
                                              wininet::INTERNET_SERVICE_HTTP, 0, 0);
  if (connection == nullptr) return FailExchange(file_number, block, nullptr, internet);

  HINTERNET request =
      api.HttpOpenRequestA(connection, verb.c_str(), path.c_str(), kHttpVersion, "", nullptr,
                           RequestFlags(https, cookies, allow_redirect), 0);
  if (request == nullptr) return FailExchange(file_number, block, connection, internet);

  Send(request, verb, WithDefaultLines(caller_headers, url), body, cookies);
  std::optional<ByteSet> response_body = ReadBody(request);
  // A body that cannot be held ends the exchange as one that could not be made.
  if (!response_body) {
    // FailExchange closes only the connection and the session, so the request handle is closed
    // here first.
    api.InternetCloseHandle(request);
    return FailExchange(file_number, block, connection, internet);
  }
  // Headers and the final URL are read before the request handle closes; ReplyUrl gives the host
  // after any redirect, so cookies are stored under the host that set them.
  const Text raw_headers = RawHeaders(request);
  const Text reply_host = UrlHost(ReplyUrl(request, url));
  api.InternetCloseHandle(request);
  api.InternetCloseHandle(connection);
  api.InternetCloseHandle(internet);
  const Text cookie_list = StoreReplyCookies(raw_headers, reply_host);

  // The body is moved into the block and then into the file, never copied.
  BlockItem(block, ResponseBody) = std::move(*response_body);
  BlockItem(block, ResponseCookies) = runtime::ValueToBytes(cookie_list);
  BlockItem(block, ResponseHeaders) = runtime::ValueToBytes(raw_headers);
  // Written back once, at the file's start, where the driver loads it.
  StoreWebRequestBlock(file_number, std::move(block));
}

DWORD WebRequestThreadProc(void* parameter) {
  const auto file_number = static_cast<runtime::FileNumber>(reinterpret_cast<intptr_t>(parameter));
  {
    // The driver raises the file's mark when it stops waiting: the exchange then ends early.
    const runtime::ThreadCancelScope cancel(runtime::MemoryFileCancelMark(file_number));
    WebRequestWorker(file_number);
  }
  // The braces end the cancel scope before this line drops the worker's hold on the file.
  runtime::CloseFile(file_number);
  return 0;
}

win32::HANDLE LaunchThread(win32::ThreadStartRoutine start, void* parameter) {
  return win32::CreateThread(nullptr, 0, start, parameter, 0, nullptr);
}

bool KillThread(win32::HANDLE thread) { return win32::TerminateThread(thread, 0) != 0; }

}  // namespace web_request
