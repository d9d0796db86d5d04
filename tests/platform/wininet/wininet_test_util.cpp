/*
 * Drives one blocking WinINet HTTP exchange from an Exchange description and packs what came back
 * into a Reply. Handles open in a chain (session, then connection, then request), each only when
 * the one before it succeeded, and they close in the reverse order. HeadLines then cuts the
 * request head out of an echo server's body.
 */
#include "tests/platform/wininet/wininet_test_util.h"

#include <stdlib.h>

#include <vector>

namespace wininet::test_util {

Reply RunExchange(const Exchange& exchange) {
  Reply reply;
  HINTERNET internet =
      InternetOpenA(exchange.agent.c_str(), exchange.access, exchange.proxy.c_str(), "", 0);
  HINTERNET connection = internet ? InternetConnectA(internet, exchange.host.c_str(),
                                                     static_cast<INTERNET_PORT>(exchange.port), "",
                                                     "", INTERNET_SERVICE_HTTP, 0, 0)
                                  : nullptr;
  HINTERNET request =
      connection ? HttpOpenRequestA(connection, exchange.verb.c_str(), exchange.path.c_str(),
                                    "HTTP/1.1", "", nullptr, exchange.flags, 0)
                 : nullptr;
  // A null handle anywhere in the chain leaves every later one null, so opened is true only when
  // all three opened.
  reply.opened = request != nullptr;
  if (request) {
    // The local copy gives a non-const buffer for the optional-data argument; an empty body passes
    // no data pointer at all.
    std::string body = exchange.body;
    reply.sent = HttpSendRequestA(
                     request, exchange.headers.c_str(), static_cast<DWORD>(exchange.headers.size()),
                     body.empty() ? nullptr : body.data(), static_cast<DWORD>(body.size())) != 0;
    std::vector<char> buffer(exchange.read_size);
    // Reads until a call fails or returns zero bytes, which is the end of the reply; read_ok keeps
    // the last call's result.
    for (;;) {
      DWORD count = 0;
      reply.read_ok = InternetReadFile(request, buffer.data(), exchange.read_size, &count) != 0;
      if (!reply.read_ok || count == 0) break;
      reply.body.append(buffer.data(), count);
    }
    std::vector<char> headers(1 << 20);
    // The length goes in as the buffer size and comes back as the bytes written, so it is reset
    // before the second query reuses the buffer.
    DWORD length = static_cast<DWORD>(headers.size());
    if (HttpQueryInfoA(request, HTTP_QUERY_RAW_HEADERS_CRLF, headers.data(), &length, nullptr)) {
      reply.headers.assign(headers.data(), length);
    }
    length = static_cast<DWORD>(headers.size());
    if (InternetQueryOptionA(request, INTERNET_OPTION_URL, headers.data(), &length)) {
      reply.url.assign(headers.data(), length);
    }
    InternetCloseHandle(request);
  }
  if (connection) InternetCloseHandle(connection);
  if (internet) InternetCloseHandle(internet);
  return reply;
}

std::string HeadLines(const std::string& echo_body) {
  // The +2 keeps the CRLF of the last head line and drops the blank line: for "GET /
  // HTTP/1.1\r\nA: b\r\n\r\nx" the result ends with "A: b\r\n".
  return echo_body.substr(0, echo_body.find("\r\n\r\n") + 2);
}

}  // namespace wininet::test_util
