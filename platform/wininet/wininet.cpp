/*
 * Implements the exported HINTERNET calls on the handle registry and HttpExchange. The open,
 * connect and open-request calls each check their text, build an object holding a shared pointer
 * to its parent object, and register it. The send call turns the request object and the caller's
 * header block into an ExchangeRequest and runs it on that object's own exchange, which the read
 * and query calls then consult. Callers find entry points by name in a table that can be swapped
 * under a mutex.
 */
#include "platform/wininet/wininet.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "platform/wininet/cookie_engine.h"
#include "platform/wininet/cookie_store.h"
#include "platform/wininet/curl_global.h"
#include "platform/wininet/handle_registry.h"
#include "platform/wininet/header_lines.h"
#include "platform/wininet/proxy_list.h"

namespace wininet {
namespace {

using win32::FALSE;
using win32::TRUE;

constexpr DWORD kLengthUntilZero = static_cast<DWORD>(-1);

std::string TextOrEmpty(const char* text) { return text ? text : ""; }

// A token of the request line: no blanks, no controls, no separators.
bool IsToken(std::string_view text) {
  // Controls, the blank, bytes from 0x7f up and the empty text are rejected too, so "GET" passes
  // while "GET X" or "M(" fail.
  constexpr std::string_view kSeparators = "()<>@,;:\\\"/[]?={} \t";
  return !text.empty() && std::all_of(text.begin(), text.end(), [&](unsigned char c) {
    return c > 0x20 && c < 0x7f && kSeparators.find(static_cast<char>(c)) == std::string::npos;
  });
}

// A host name or address literal that cannot smuggle a path, user or port into the URL.
bool IsHostName(std::string_view host) {
  // Rejecting '/', '?', '#', '@' and '\\' keeps the name from ending the URL's host part early;
  // ':' stays allowed because RequestUrl brackets such hosts as IPv6.
  return !host.empty() && std::all_of(host.begin(), host.end(), [](unsigned char c) {
    return c > 0x20 && c < 0x7f &&
           std::string_view("/?#@\\[]%").find(static_cast<char>(c)) == std::string_view::npos;
  });
}

// The path and query of a request: printable, no blanks.
bool IsObjectName(std::string_view object) {
  return std::all_of(object.begin(), object.end(),
                     [](unsigned char c) { return c > 0x20 && c != 0x7f; });
}

std::string RequestUrl(const ConnectionObject& connection, const RequestObject& request,
                       bool secure) {
  std::string url = secure ? "https://" : "http://";
  // A colon in the host makes it an IPv6 address.
  const bool ipv6 = connection.host.find(':') != std::string::npos;
  url += ipv6 ? "[" + connection.host + "]" : connection.host;
  url += ":" + std::to_string(connection.port);
  if (!request.object_name.starts_with('/')) url += '/';
  return url + request.object_name;
}

ExchangeRequest BuildExchange(const RequestObject& request, std::string_view header_block,
                              std::string body) {
  const ConnectionObject& connection = *request.connection;
  const InternetObject& internet = *connection.internet;
  const bool secure = (request.flags & INTERNET_FLAG_SECURE) != 0;
  ExchangeRequest exchange;
  exchange.url = RequestUrl(connection, request, secure);
  exchange.verb = request.verb;
  exchange.http_1_0 = request.http_1_0;
  exchange.user_agent = internet.agent;
  // ProxyForScheme can still give empty for this scheme alone (a list holding only "https=..."
  // used over http), which HttpExchange sends directly.
  if (!internet.proxy_list.empty()) {
    exchange.proxy = ProxyForScheme(internet.proxy_list, secure ? "https" : "http");
    exchange.no_proxy = NoProxyHosts(internet.bypass_list);
  }
  // Splitting strips every CR and LF, and the Referer and Accept lines below are appended after
  // the caller's own lines.
  exchange.header_lines = SplitHeaderBlock(header_block);
  // What the open call was given goes out only where the caller's block has no line of its own.
  if (!request.referrer.empty() && !AnyHasHeaderName(exchange.header_lines, "Referer")) {
    exchange.header_lines.push_back("Referer: " + request.referrer);
  }
  if (!request.accept_types.empty() && !AnyHasHeaderName(exchange.header_lines, "Accept")) {
    exchange.header_lines.push_back("Accept: " + request.accept_types);
  }
  exchange.body = std::move(body);
  exchange.use_cookie_store = (request.flags & INTERNET_FLAG_NO_COOKIES) == 0;
  exchange.follow_redirects = (request.flags & INTERNET_FLAG_NO_AUTO_REDIRECT) == 0;
  exchange.allow_redirect_to_https = (request.flags & INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTPS) != 0;
  return exchange;
}

// Gives the URL's host, or empty when it does not parse. libcurl is initialised first because
// InternetSetCookieA can run before any open call.
std::string HostOfUrl(const char* url) {
  EnsureCurlGlobalInit();
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> parsed(curl_url(), &curl_url_cleanup);
  char* host = nullptr;
  if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url, 0) != CURLUE_OK ||
      curl_url_get(parsed.get(), CURLUPART_HOST, &host, 0) != CURLUE_OK) {
    return {};
  }
  std::string result(host);
  curl_free(host);
  // An IPv6 host comes back in brackets; cookies name it without them.
  if (result.size() > 2 && result.front() == '[') result = result.substr(1, result.size() - 2);
  return result;
}

const WinInetExport kExports[] = {
    {"InternetOpenA", reinterpret_cast<void*>(&InternetOpenA)},
    {"InternetConnectA", reinterpret_cast<void*>(&InternetConnectA)},
    {"HttpOpenRequestA", reinterpret_cast<void*>(&HttpOpenRequestA)},
    {"HttpSendRequestA", reinterpret_cast<void*>(&HttpSendRequestA)},
    {"InternetReadFile", reinterpret_cast<void*>(&InternetReadFile)},
    {"HttpQueryInfoA", reinterpret_cast<void*>(&HttpQueryInfoA)},
    {"InternetCloseHandle", reinterpret_cast<void*>(&InternetCloseHandle)},
    {"InternetSetCookieA", reinterpret_cast<void*>(&InternetSetCookieA)},
    {"InternetQueryOptionA", reinterpret_cast<void*>(&InternetQueryOptionA)},
};

// Lookups and replacements take the mutex, so a scan never sees a half-swapped pointer and count.
struct ExportTable {
  std::mutex mutex;
  const WinInetExport* exports = kExports;
  int count = static_cast<int>(std::size(kExports));
};

ExportTable& TheExportTable() {
  static ExportTable table;
  return table;
}

}  // namespace

HINTERNET InternetOpenA(const char* agent, DWORD access_type, const char* proxy,
                        const char* proxy_bypass, DWORD flags) {
  auto internet = std::make_shared<InternetObject>();
  internet->agent = TextOrEmpty(agent);
  if (access_type == INTERNET_OPEN_TYPE_PROXY) {
    internet->proxy_list = TextOrEmpty(proxy);
    internet->bypass_list = TextOrEmpty(proxy_bypass);
    // A list naming a proxy for neither scheme, such as "ftp=p:21", fails the open.
    if (ProxyForScheme(internet->proxy_list, "http").empty() &&
        ProxyForScheme(internet->proxy_list, "https").empty()) {
      return nullptr;
    }
  } else if (access_type != INTERNET_OPEN_TYPE_DIRECT) {
    return nullptr;
  }
  EnsureCurlGlobalInit();
  return RegisterHandle(std::move(internet));
}

HINTERNET InternetConnectA(HINTERNET internet, const char* server_name, INTERNET_PORT port,
                           const char* user_name, const char* password, DWORD service, DWORD flags,
                           DWORD_PTR context) {
  auto parent = Find<InternetObject>(internet, HandleKind::kInternet);
  // A stale, closed or wrong-kind handle makes Find return null, so the call fails without
  // dereferencing it.
  if (!parent || service != INTERNET_SERVICE_HTTP || !server_name || !IsHostName(server_name)) {
    return nullptr;
  }
  auto connection = std::make_shared<ConnectionObject>();
  // Holding the parent object keeps its agent and proxy settings usable after the internet handle
  // is closed.
  connection->internet = std::move(parent);
  connection->host = server_name;
  // Port 0 asks for the service's default port.
  connection->port = port == 0 ? INTERNET_DEFAULT_HTTP_PORT : port;
  return RegisterHandle(std::move(connection));
}

HINTERNET HttpOpenRequestA(HINTERNET connection, const char* verb, const char* object_name,
                           const char* version, const char* referrer, const char** accept_types,
                           DWORD flags, DWORD_PTR context) {
  auto parent = Find<ConnectionObject>(connection, HandleKind::kConnection);
  // A null or empty verb or object becomes "GET" or "/". A version other than empty, "HTTP/1.1" or
  // "HTTP/1.0" fails the call.
  const std::string verb_text = verb && *verb ? verb : "GET";
  const std::string object = object_name && *object_name ? object_name : "/";
  const std::string version_text = TextOrEmpty(version);
  if (!parent || !IsToken(verb_text) || !IsObjectName(object) ||
      (!version_text.empty() && version_text != "HTTP/1.1" && version_text != "HTTP/1.0")) {
    return nullptr;
  }
  auto request = std::make_shared<RequestObject>();
  request->connection = std::move(parent);
  request->verb = verb_text;
  request->object_name = object;
  request->http_1_0 = version_text == "HTTP/1.0";
  request->referrer = TextOrEmpty(referrer);
  for (const char** type = accept_types; type && *type; ++type) {
    if (!request->accept_types.empty()) request->accept_types += ", ";
    request->accept_types += *type;
  }
  request->flags = flags;
  return RegisterHandle(std::move(request));
}

BOOL HttpSendRequestA(HINTERNET request, const char* headers, DWORD headers_length, void* optional,
                      DWORD optional_length) {
  auto object = Find<RequestObject>(request, HandleKind::kRequest);
  if (!object || (optional_length > 0 && !optional)) return FALSE;
  std::string_view block;
  if (headers) {
    // With an explicit length the block ends at the first zero byte or after headers_length bytes,
    // whichever comes first.
    block = headers_length == kLengthUntilZero
                ? std::string_view(headers)
                : std::string_view(headers, strnlen(headers, headers_length));
  }
  std::string body(static_cast<const char*>(optional), optional ? optional_length : 0);
  // HttpExchange::Send drops any earlier transfer of this object, so sending the same handle again
  // starts afresh.
  return object->exchange.Send(BuildExchange(*object, block, std::move(body))) ? TRUE : FALSE;
}

BOOL InternetReadFile(HINTERNET request, void* buffer, DWORD bytes_to_read, DWORD* bytes_read) {
  auto object = Find<RequestObject>(request, HandleKind::kRequest);
  // A null buffer is allowed only for a zero-byte read. Read always sets count, so *bytes_read is
  // 0 at the end of the body or on failure.
  if (!object || !bytes_read || (!buffer && bytes_to_read > 0)) return FALSE;
  size_t count = 0;
  const bool ok = object->exchange.Read(static_cast<char*>(buffer), bytes_to_read, &count);
  *bytes_read = static_cast<DWORD>(count);
  return ok ? TRUE : FALSE;
}

int64_t AnnouncedBodyLength(HINTERNET request) {
  auto object = Find<RequestObject>(request, HandleKind::kRequest);
  return object ? object->exchange.AnnouncedBodyLength() : -1;
}

BOOL HttpQueryInfoA(HINTERNET request, DWORD info_level, void* buffer, DWORD* buffer_length,
                    DWORD* index) {
  auto object = Find<RequestObject>(request, HandleKind::kRequest);
  if (!object || !buffer_length || info_level != HTTP_QUERY_RAW_HEADERS_CRLF) return FALSE;
  const auto raw = object->exchange.RawHeaders();
  if (!raw) return FALSE;
  // needed counts the terminating zero. A 40-byte header text needs a buffer of 41 bytes, and on
  // success *buffer_length becomes 40.
  const DWORD needed = static_cast<DWORD>(raw->size() + 1);
  // Too small: report the size needed and leave the caller's buffer as it was.
  if (!buffer || *buffer_length < needed) {
    *buffer_length = needed;
    return FALSE;
  }
  std::memcpy(buffer, raw->c_str(), needed);
  *buffer_length = needed - 1;
  return TRUE;
}

// The object outlives its handle while a child object or a running call still holds it, so closing
// a parent leaves its children usable.
BOOL InternetCloseHandle(HINTERNET handle) { return UnregisterHandle(handle) ? TRUE : FALSE; }

// The cookie is scoped by the URL's host alone and goes straight into the process store that later
// exchanges read. A name is joined as "name=data"; without one, data is taken as the whole cookie
// text.
BOOL InternetSetCookieA(const char* url, const char* cookie_name, const char* cookie_data) {
  if (!url || !cookie_data) return FALSE;
  const std::string host = HostOfUrl(url);
  if (host.empty()) return FALSE;
  const std::string name = TextOrEmpty(cookie_name);
  const std::string text = name.empty() ? cookie_data : name + "=" + cookie_data;
  const auto cookie = ParseSetCookie(host, text);
  if (!cookie) return FALSE;
  ProcessCookieStore().Put(*cookie);
  return TRUE;
}

BOOL InternetQueryOptionA(HINTERNET handle, DWORD option, void* buffer, DWORD* buffer_length) {
  auto object = Find<RequestObject>(handle, HandleKind::kRequest);
  if (!object || !buffer_length || option != INTERNET_OPTION_URL) return FALSE;
  // Before any send the URL is rebuilt from the handle as given. After a send it is the last hop's
  // URL.
  const std::string url = object->exchange.ReplyUrl().value_or(
      RequestUrl(*object->connection, *object, (object->flags & INTERNET_FLAG_SECURE) != 0));
  const DWORD needed = static_cast<DWORD>(url.size() + 1);
  // The size rule is the same as in HttpQueryInfoA: too small reports the size including the zero,
  // and success reports the length without it.
  if (!buffer || *buffer_length < needed) {
    *buffer_length = needed;
    return FALSE;
  }
  std::memcpy(buffer, url.c_str(), needed);
  *buffer_length = needed - 1;
  return TRUE;
}

void* WinInetProcAddress(const char* name) {
  if (!name) return nullptr;
  ExportTable& table = TheExportTable();
  std::lock_guard lock(table.mutex);
  for (int i = 0; i < table.count; ++i) {
    if (std::strcmp(table.exports[i].name, name) == 0) return table.exports[i].entry;
  }
  return nullptr;
}

// The caller's array is kept by pointer, not copied, so it must outlive every lookup. A null array
// restores the built-in table and its count.
void ReplaceWinInetExports(const WinInetExport* exports, int count) {
  ExportTable& table = TheExportTable();
  std::lock_guard lock(table.mutex);
  table.exports = exports ? exports : kExports;
  table.count = exports ? count : static_cast<int>(std::size(kExports));
}

}  // namespace wininet
