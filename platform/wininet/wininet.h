// The HTTP client operations the request worker talks to, with Windows names and contracts,
// and the process-wide cookie store behind them.
//
// Every handle belongs to one thread at a time; any number of exchanges may run on
// different threads at once. Calls block; an exchange never hangs forever (connect, receive
// and name-resolution time-outs), and it ends early once the calling thread's cancel mark is
// raised (platform/runtime/cancel_mark.h): its sends and reads then fail.
#pragma once

#include <cstdint>

#include "platform/win32/types.h"

namespace wininet {

using win32::BOOL;
using win32::DWORD;
using HINTERNET = void*;
using INTERNET_PORT = uint16_t;
using DWORD_PTR = uintptr_t;

inline constexpr DWORD INTERNET_OPEN_TYPE_DIRECT = 1;
inline constexpr DWORD INTERNET_OPEN_TYPE_PROXY = 3;
inline constexpr DWORD INTERNET_SERVICE_HTTP = 3;
inline constexpr INTERNET_PORT INTERNET_DEFAULT_HTTP_PORT = 80;
inline constexpr INTERNET_PORT INTERNET_DEFAULT_HTTPS_PORT = 443;

inline constexpr DWORD INTERNET_FLAG_RELOAD = 0x80000000;
inline constexpr DWORD INTERNET_FLAG_SECURE = 0x00800000;
inline constexpr DWORD INTERNET_FLAG_NO_AUTO_REDIRECT = 0x00200000;
inline constexpr DWORD INTERNET_FLAG_NO_COOKIES = 0x00080000;
inline constexpr DWORD INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTPS = 0x00004000;
inline constexpr DWORD INTERNET_FLAG_NEED_FILE = 0x00000010;

inline constexpr DWORD HTTP_QUERY_RAW_HEADERS_CRLF = 22;
inline constexpr DWORD INTERNET_OPTION_URL = 34;

HINTERNET InternetOpenA(const char* agent, DWORD access_type, const char* proxy,
                        const char* proxy_bypass, DWORD flags);
HINTERNET InternetConnectA(HINTERNET internet, const char* server_name, INTERNET_PORT port,
                           const char* user_name, const char* password, DWORD service,
                           DWORD flags, DWORD_PTR context);
HINTERNET HttpOpenRequestA(HINTERNET connection, const char* verb, const char* object_name,
                           const char* version, const char* referrer,
                           const char** accept_types, DWORD flags, DWORD_PTR context);
BOOL HttpSendRequestA(HINTERNET request, const char* headers, DWORD headers_length,
                      void* optional, DWORD optional_length);
BOOL InternetReadFile(HINTERNET request, void* buffer, DWORD bytes_to_read, DWORD* bytes_read);
BOOL HttpQueryInfoA(HINTERNET request, DWORD info_level, void* buffer, DWORD* buffer_length,
                    DWORD* index);
BOOL InternetCloseHandle(HINTERNET handle);
BOOL InternetSetCookieA(const char* url, const char* cookie_name, const char* cookie_data);

// INTERNET_OPTION_URL of a request handle: its URL, and once a send has run, the URL of the
// reply it ended with (the last hop of followed redirects; without user name, password and
// fragment, so the host follows the scheme). On success the buffer holds the
// URL and its terminating zero and *buffer_length its length without the zero. A buffer too
// small (or nullptr) is left as it was: FALSE, with *buffer_length set to the bytes needed,
// the zero included. FALSE for another option or handle.
BOOL InternetQueryOptionA(HINTERNET handle, DWORD option, void* buffer, DWORD* buffer_length);

// The body length that the reply to a sent request announced (its Content-Length); -1 when
// it announced none or request is not a request handle whose send got a reply. Not one of the
// library's exports: a reader sizes its buffer with it.
int64_t AnnouncedBodyLength(HINTERNET request);

// The library's exports by name, as a loader finds them: nullptr for an unknown name. The
// entry points have the types of the declarations above.
void* WinInetProcAddress(const char* name);

// One export: a name and its entry point.
struct WinInetExport {
  const char* name;
  void* entry;
};

// Replaces the export table that WinInetProcAddress answers from (count entries, kept by
// reference; nullptr restores the real one). For tests that record the worker's calls;
// call before the first exchange.
void ReplaceWinInetExports(const WinInetExport* exports, int count);

}  // namespace wininet
