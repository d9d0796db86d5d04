// The operations against real local servers: nginx, tinyproxy and a scripted server.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/wininet/http_exchange.h"
#include "platform/wininet/wininet.h"
#include "tests/platform/wininet/wininet_test_util.h"
#include "tests/support/local_servers.h"
#include "tests/support/private_cookie_file.h"

namespace wininet {
namespace {

using test_util::Exchange;
using test_util::HeadLines;
using test_util::Reply;
using test_util::RunExchange;
using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// At 2100 characters this one header alone overflows the 2048-byte buffer in
// HeadersLongerThanTheBufferLeaveItUntouched.
const std::string kLongValue(2100, 'L');

// The servers and the cookie file are made once per suite and shared by every test, so cookies
// stored by one test stay visible to the tests after it.
class WinInetNetTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The cookie file is made before the servers and deleted after them in TearDownTestSuite.
    cookie_file_ = new test_support::PrivateCookieFile;
    // The web server serves three files, a two-hop redirect chain ending at final.txt, a
    // self-redirect, two Set-Cookie lines and one long header; kLongValue is spliced into the raw
    // string.
    servers_ = new test_support::LocalServers(R"({"servers": [
      {"name": "web", "kind": "nginx",
       "files": {"small.txt": "hello world", "empty.txt": "", "final.txt": "end of chain"},
       "server": "location = /hop1 { return 302 /hop2; }
                  location = /hop2 { return 302 /final.txt; }
                  location = /loop { return 302 /loop; }
                  location = /set-cookies {
                    add_header Set-Cookie \"nga=1; Path=/; Max-Age=3600\";
                    add_header Set-Cookie \"ngb=2; Path=/; HttpOnly\";
                    return 200 \"cookies\"; }
                  location = /long-headers { add_header X-Long \")" +
                                              kLongValue + R"(\"; return 200 \"long\"; }"},
      {"name": "proxy", "kind": "tinyproxy"},
      {"name": "py", "kind": "scripted"}]})");
  }
  static void TearDownTestSuite() {
    delete servers_;
    servers_ = nullptr;
    delete cookie_file_;
    cookie_file_ = nullptr;
  }
  // A server that failed to start stops each test here, before any request.
  void SetUp() override { ASSERT_TRUE(servers_->ok()); }
  // BrokenTransfersFailInsteadOfHanging shortens the receive timeout; setting it back to zero
  // after every test keeps that from reaching later tests.
  void TearDown() override { SetReceiveTimeoutForTesting(std::chrono::milliseconds(0)); }

  // Only port and path are set; every other field keeps the Exchange default.
  static Exchange To(const std::string& server, const std::string& path) {
    Exchange exchange;
    exchange.port = servers_->Port(server);
    exchange.path = path;
    return exchange;
  }

  static test_support::LocalServers* servers_;
  static test_support::PrivateCookieFile* cookie_file_;
};

test_support::LocalServers* WinInetNetTest::servers_ = nullptr;
test_support::PrivateCookieFile* WinInetNetTest::cookie_file_ = nullptr;

// Splits CRLF-ended lines and stops at the first empty line or at a piece with no CRLF, so
// "A\r\nB\r\n\r\nbody" gives {"A", "B"}.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t start = 0; start < text.size();) {
    const size_t end = text.find("\r\n", start);
    if (end == std::string::npos || end == start) break;
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

TEST_F(WinInetNetTest, StaticBodiesArriveWhole) {
  struct Case {
    const char* path;
    DWORD read_size;
    const char* body;
  } cases[] = {{"/small.txt", 2048, "hello world"},
               {"/small.txt", 3, "hello world"},
               {"/empty.txt", 2048, ""}};
  // A read size of 3 takes the 11-byte body in four reads: 3, 3, 3 and 2.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " read " + std::to_string(c.read_size));
    Exchange exchange = To("web", c.path);
    exchange.read_size = c.read_size;
    const Reply reply = RunExchange(exchange);
    EXPECT_TRUE(reply.sent);
    EXPECT_TRUE(reply.read_ok);
    EXPECT_EQ(reply.body, c.body);
    EXPECT_THAT(reply.headers, StartsWith("HTTP/1.1 200 OK\r\n"));
  }
}

// After following hop1 to hop2 to final.txt, the raw headers hold only the last reply: no 302
// line, Content-Length 12 for "end of chain", and one blank line.
TEST_F(WinInetNetTest, RawHeadersAreTheFinalReplyEndedByAnEmptyLine) {
  const Reply followed = RunExchange(To("web", "/hop1"));
  EXPECT_TRUE(followed.sent);
  EXPECT_EQ(followed.body, "end of chain");
  EXPECT_THAT(followed.headers, StartsWith("HTTP/1.1 200 OK\r\n"));
  EXPECT_THAT(followed.headers, Not(HasSubstr("302")));
  EXPECT_THAT(followed.headers, HasSubstr("\r\nContent-Length: 12\r\n"));
  EXPECT_EQ(followed.headers.substr(followed.headers.size() - 4), "\r\n\r\n");
  // The first double CRLF being the last four characters proves the block holds no earlier blank
  // line.
  EXPECT_EQ(followed.headers.find("\r\n\r\n"), followed.headers.size() - 4);

  Exchange not_followed = To("web", "/hop1");
  not_followed.flags = INTERNET_FLAG_NO_AUTO_REDIRECT;
  const Reply redirect = RunExchange(not_followed);
  EXPECT_TRUE(redirect.sent);
  EXPECT_THAT(redirect.headers, StartsWith("HTTP/1.1 302"));
  EXPECT_THAT(redirect.headers, HasSubstr("/hop2\r\n"));
}

// INTERNET_OPTION_URL gives the URL of the reply that was kept, so it differs between followed and
// unfollowed redirects.
TEST_F(WinInetNetTest, UrlOptionNamesTheRequestThenTheReplyAfterRedirects) {
  const std::string origin = "http://127.0.0.1:" + std::to_string(servers_->Port("web"));
  EXPECT_EQ(RunExchange(To("web", "/hop1")).url, origin + "/final.txt");
  Exchange not_followed = To("web", "/hop1");
  not_followed.flags = INTERNET_FLAG_NO_AUTO_REDIRECT;
  EXPECT_EQ(RunExchange(not_followed).url, origin + "/hop1");
  const std::string py = "127.0.0.1:" + std::to_string(servers_->Port("py"));
  // The Location carries user info and an encoded '#' fragment; the reported URL drops both.
  const std::string with_user =
      "/reply?status=302&h=Location:%20http://a.test:x@" + py + "/echo%23part";
  EXPECT_EQ(RunExchange(To("py", with_user)).url, "http://" + py + "/echo")
      << "no user name, no fragment";

  // Before any send the URL is built from the open arguments: the secure flag gives https, the
  // host keeps its case and port 8443 is written out.
  HINTERNET internet = InternetOpenA("t", INTERNET_OPEN_TYPE_DIRECT, "", "", 0);
  HINTERNET connection =
      InternetConnectA(internet, "Host.test", 8443, "", "", INTERNET_SERVICE_HTTP, 0, 0);
  HINTERNET request =
      HttpOpenRequestA(connection, "GET", "/a?b", "HTTP/1.1", "", nullptr, INTERNET_FLAG_SECURE, 0);
  ASSERT_NE(request, nullptr);
  const std::string before_send = "https://Host.test:8443/a?b";
  char buffer[64];
  std::memset(buffer, 'x', sizeof buffer);
  // The before-send URL has 26 characters, so a length of 26 leaves no room for the zero; the call
  // fails and asks for 27.
  DWORD length = static_cast<DWORD>(before_send.size());
  EXPECT_FALSE(InternetQueryOptionA(request, INTERNET_OPTION_URL, buffer, &length));
  EXPECT_EQ(length, before_send.size() + 1) << "the zero counts in the size needed";
  EXPECT_EQ(buffer[0], 'x') << "a buffer too small stays as it was";
  EXPECT_TRUE(InternetQueryOptionA(request, INTERNET_OPTION_URL, buffer, &length));
  // On success the length drops back to 26, not counting the zero.
  EXPECT_EQ(length, before_send.size());
  EXPECT_STREQ(buffer, before_send.c_str());
  // Only INTERNET_OPTION_URL on a request handle is answered; a connection handle fails.
  EXPECT_FALSE(InternetQueryOptionA(request, 35, buffer, &length)) << "another option";
  EXPECT_FALSE(InternetQueryOptionA(connection, INTERNET_OPTION_URL, buffer, &length));
  InternetCloseHandle(request);
  InternetCloseHandle(connection);
  InternetCloseHandle(internet);
}

// The path redirects to itself, so the request opens but the send fails instead of looping.
TEST_F(WinInetNetTest, RedirectLoopEndsInFailure) {
  const Reply reply = RunExchange(To("web", "/loop"));
  EXPECT_TRUE(reply.opened);
  EXPECT_FALSE(reply.sent);
  EXPECT_FALSE(reply.read_ok);
}

TEST_F(WinInetNetTest, RedirectToHttpsIsRefusedWithoutItsFlag) {
  // The redirect points to https on port 1; followed, it fails, while without following the 302
  // itself is returned.
  const std::string location = "/reply?status=302&h=Location:%20https://127.0.0.1:1/";
  Exchange exchange = To("py", location);
  EXPECT_FALSE(RunExchange(exchange).sent) << "without the flag the switch to https fails";
  exchange.flags = INTERNET_FLAG_NO_AUTO_REDIRECT;
  const Reply redirect = RunExchange(exchange);
  EXPECT_TRUE(redirect.sent);
  EXPECT_THAT(redirect.headers, StartsWith("HTTP/1.1 302"));
}

// The buffer is filled with spaces to show that a failed query writes nothing into it, only the
// size needed.
TEST_F(WinInetNetTest, HeadersLongerThanTheBufferLeaveItUntouched) {
  HINTERNET internet = InternetOpenA("a", INTERNET_OPEN_TYPE_DIRECT, "", "", 0);
  HINTERNET connection = InternetConnectA(internet, "127.0.0.1", servers_->Port("web"), "", "",
                                          INTERNET_SERVICE_HTTP, 0, 0);
  HINTERNET request =
      HttpOpenRequestA(connection, "GET", "/long-headers", "HTTP/1.1", "", nullptr, 0, 0);
  ASSERT_TRUE(HttpSendRequestA(request, "", 0, nullptr, 0));

  std::string buffer(2048, ' ');
  DWORD length = 2048;
  EXPECT_FALSE(
      HttpQueryInfoA(request, HTTP_QUERY_RAW_HEADERS_CRLF, buffer.data(), &length, nullptr));
  EXPECT_EQ(buffer, std::string(2048, ' '));
  EXPECT_GT(length, 2048u);

  // The retry uses the reported size, which counts the zero, so the length that comes back is one
  // less.
  std::string large(length, '\0');
  DWORD large_length = length;
  ASSERT_TRUE(
      HttpQueryInfoA(request, HTTP_QUERY_RAW_HEADERS_CRLF, large.data(), &large_length, nullptr));
  EXPECT_EQ(large_length + 1, length);
  EXPECT_EQ(large[large_length], '\0');
  EXPECT_THAT(large, HasSubstr("X-Long: " + kLongValue + "\r\n"));
  // Any query level but HTTP_QUERY_RAW_HEADERS_CRLF fails.
  EXPECT_FALSE(HttpQueryInfoA(request, 19, large.data(), &large_length, nullptr))
      << "only the raw CRLF headers are answered";
  for (HINTERNET handle : {request, connection, internet}) InternetCloseHandle(handle);
}

// The scripted server echoes the request, so the header lines it reports are the ones sent. The
// first block has an empty line in the middle and no CRLF at its end; the empty line is dropped
// and the last line is still sent. A caller's User-Agent or Content-Length replaces the layer's
// own, and a 7-byte body "a=1&b=2" gives Content-Length: 7.
TEST_F(WinInetNetTest, ServerSeesExactlyTheBlockLinesAndTheLayersOwn) {
  const std::string host = "Host: 127.0.0.1:" + std::to_string(servers_->Port("py"));
  struct Case {
    const char* name;
    const char* verb;
    std::string block;
    std::string body;
    std::vector<std::string> expected;  // after the request line
  } cases[] = {
      {"get",
       "GET",
       "X-One: 1\r\n\r\nAccept-Language: zh-cn\r\nX-Two: two",
       "",
       {host, "User-Agent: TestAgent/1.0", "X-One: 1", "Accept-Language: zh-cn", "X-Two: two"}},
      {"post with body",
       "POST",
       "Referer: http://x/\r\n",
       "a=1&b=2",
       {host, "User-Agent: TestAgent/1.0", "Referer: http://x/", "Content-Length: 7"}},
      {"caller's agent, type and length",
       "POST",
       "User-Agent: Mine\r\nContent-Type: text/plain\r\nContent-Length: 2\r\n",
       "ab",
       {host, "User-Agent: Mine", "Content-Type: text/plain", "Content-Length: 2"}},
      {"caller's cookie line",
       "GET",
       "Cookie: mine=1\r\n",
       "",
       {host, "User-Agent: TestAgent/1.0", "Cookie: mine=1"}},
      {"custom verb",
       "PROPFIND",
       "Depth: 0\r\n",
       "",
       {host, "User-Agent: TestAgent/1.0", "Depth: 0"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Exchange exchange = To("py", "/echo");
    exchange.verb = c.verb;
    exchange.headers = c.block;
    exchange.body = c.body;
    // Without cookies, no stored cookie adds a Cookie line to the expected set.
    exchange.flags = INTERNET_FLAG_NO_COOKIES | INTERNET_FLAG_RELOAD | INTERNET_FLAG_NEED_FILE;
    const Reply reply = RunExchange(exchange);
    ASSERT_TRUE(reply.sent);
    std::vector<std::string> lines = Lines(HeadLines(reply.body));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), std::string(c.verb) + " /echo HTTP/1.1");
    lines.erase(lines.begin());
    // The layer's own lines may come in libcurl's order; the block's keep theirs.
    std::sort(lines.begin(), lines.end());
    std::vector<std::string> expected = c.expected;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(lines, expected);
    // The echoed body after the blank line must be the bytes sent.
    EXPECT_EQ(reply.body.substr(reply.body.find("\r\n\r\n") + 4), c.body);
  }
}

TEST_F(WinInetNetTest, BlockLengthBoundsTheLines) {
  HINTERNET internet = InternetOpenA("a", INTERNET_OPEN_TYPE_DIRECT, "", "", 0);
  HINTERNET connection = InternetConnectA(internet, "127.0.0.1", servers_->Port("py"), "", "",
                                          INTERNET_SERVICE_HTTP, 0, 0);
  HINTERNET request = HttpOpenRequestA(connection, "GET", "/echo", "HTTP/1.1", "", nullptr,
                                       INTERNET_FLAG_NO_COOKIES, 0);
  const std::string block = "X-In: 1\r\nX-Out: 2\r\n";
  // A length of 9 covers just "X-In: 1\r\n" (7 characters plus CR LF), so X-Out is cut off.
  ASSERT_TRUE(HttpSendRequestA(request, block.c_str(), 9, nullptr, 0));
  std::string body(4096, '\0');
  DWORD count = 0;
  ASSERT_TRUE(InternetReadFile(request, body.data(), 4096, &count));
  body.resize(count);
  EXPECT_THAT(body, AllOf(HasSubstr("\r\nX-In: 1\r\n"), Not(HasSubstr("X-Out"))));

  // A length of -1 sends the whole zero-ended block.
  ASSERT_TRUE(HttpSendRequestA(request, block.c_str(), static_cast<DWORD>(-1), nullptr, 0))
      << "a second send on the same handle starts a new exchange";
  body.assign(4096, '\0');
  ASSERT_TRUE(InternetReadFile(request, body.data(), 4096, &count));
  EXPECT_THAT(body.substr(0, count), HasSubstr("\r\nX-Out: 2\r\n"));
  for (HINTERNET handle : {request, connection, internet}) InternetCloseHandle(handle);
}

// Each list form must send http through the proxy: an http entry, a bare entry, one after a
// semicolon, or a bare entry beside an ftp entry; the echo shows the proxy's name only when the
// request went through it.
TEST_F(WinInetNetTest, ProxyListCarriesHttpRequestsThroughTinyproxy) {
  const std::string proxy = "127.0.0.1:" + std::to_string(servers_->Port("proxy"));
  for (const std::string& list :
       {"http=" + proxy, proxy, "https=127.0.0.1:1; http=" + proxy, "ftp=127.0.0.1:1 " + proxy}) {
    SCOPED_TRACE(list);
    Exchange exchange = To("py", "/echo");
    exchange.access = INTERNET_OPEN_TYPE_PROXY;
    exchange.proxy = list;
    const Reply reply = RunExchange(exchange);
    EXPECT_TRUE(reply.sent);
    EXPECT_THAT(reply.body, HasSubstr("tinyproxy"));
  }
  // A list with only an https entry leaves http without a proxy, so the request goes direct.
  Exchange https_only = To("py", "/echo");
  https_only.access = INTERNET_OPEN_TYPE_PROXY;
  https_only.proxy = "https=127.0.0.1:1";
  const Reply direct = RunExchange(https_only);
  EXPECT_TRUE(direct.sent) << "no entry for http: the request goes direct";
  EXPECT_THAT(direct.body, Not(HasSubstr("tinyproxy")));
}

TEST_F(WinInetNetTest, DirectIgnoresTheEnvironmentsProxy) {
  // Every variable points at the closed port 1, so the request succeeds only if direct access
  // ignores them; they are unset before the checks.
  setenv("http_proxy", "http://127.0.0.1:1", 1);
  setenv("HTTP_PROXY", "http://127.0.0.1:1", 1);
  setenv("ALL_PROXY", "http://127.0.0.1:1", 1);
  const Reply reply = RunExchange(To("web", "/small.txt"));
  unsetenv("http_proxy");
  unsetenv("HTTP_PROXY");
  unsetenv("ALL_PROXY");
  EXPECT_TRUE(reply.sent);
  EXPECT_EQ(reply.body, "hello world");
}

TEST_F(WinInetNetTest, BrokenTransfersFailInsteadOfHanging) {
  // At 1500 ms the stalled transfer fails well within 20 s, the 500 ms delay passes and the 4000
  // ms delay does not.
  SetReceiveTimeoutForTesting(std::chrono::milliseconds(1500));
  const Reply closed = RunExchange(To("py", "/close?bytes=5000"));
  EXPECT_TRUE(closed.sent);
  EXPECT_FALSE(closed.read_ok);
  // Bytes that came before the connection broke are still handed over, though the read reports
  // failure.
  EXPECT_EQ(closed.body, std::string(5000, 'x'));

  const auto start = std::chrono::steady_clock::now();
  const Reply stalled = RunExchange(To("py", "/stall?bytes=3000"));
  EXPECT_TRUE(stalled.sent);
  EXPECT_FALSE(stalled.read_ok);
  EXPECT_EQ(stalled.body, std::string(3000, 'x'));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));

  const Reply slow = RunExchange(To("py", "/slow?delay_ms=500"));
  EXPECT_TRUE(slow.sent);
  EXPECT_EQ(slow.body, "slow");

  const Reply headers_too_late = RunExchange(To("py", "/slow?delay_ms=4000"));
  EXPECT_FALSE(headers_too_late.sent);

  // Port 1 refuses the connection, so the send fails.
  Exchange refused = To("web", "/small.txt");
  refused.port = 1;
  EXPECT_FALSE(RunExchange(refused).sent);
}

// Cookies set by the web server reach the scripted server on the same host at another port, the
// HttpOnly one included, joined in a single Cookie line.
TEST_F(WinInetNetTest, CookiesOfOneExchangeGoWithTheNext) {
  ASSERT_TRUE(RunExchange(To("web", "/set-cookies")).sent);
  const Reply echo = RunExchange(To("py", "/echo"));
  const std::string head = HeadLines(echo.body);
  EXPECT_THAT(head, AllOf(HasSubstr("nga=1"), HasSubstr("ngb=2")));
  EXPECT_EQ(head.find("Cookie:"), head.rfind("Cookie:")) << "one Cookie line";

  Exchange without = To("py", "/echo");
  without.flags = INTERNET_FLAG_NO_COOKIES;
  EXPECT_THAT(RunExchange(without).body, Not(HasSubstr("Cookie:")));

  Exchange own_line = To("py", "/echo");
  own_line.headers = "Cookie: mine=1\r\n";
  const std::string own_head = HeadLines(RunExchange(own_line).body);
  // A caller's Cookie line replaces the stored cookies rather than being merged with them.
  EXPECT_THAT(own_head, HasSubstr("\r\nCookie: mine=1\r\n")) << "the caller's line wins";
  EXPECT_THAT(own_head, Not(HasSubstr("nga=1")));
}

// INTERNET_FLAG_NO_COOKIES also stops cookies from a reply being stored.
TEST_F(WinInetNetTest, NoCookiesFlagStoresNothing) {
  Exchange set = To("py", "/reply?h=Set-Cookie:%20unstored=1;%20Path=/");
  set.flags = INTERNET_FLAG_NO_COOKIES;
  ASSERT_TRUE(RunExchange(set).sent);
  EXPECT_THAT(RunExchange(To("py", "/echo")).body, Not(HasSubstr("unstored")));
}

TEST_F(WinInetNetTest, ServerCanDeleteAStoredCookie) {
  ASSERT_TRUE(RunExchange(To("py", "/reply?h=Set-Cookie:%20gone=1;%20Path=/")).sent);
  EXPECT_THAT(RunExchange(To("py", "/echo")).body, HasSubstr("gone=1"));
  // Max-Age=0 deletes the stored cookie, so later requests do not carry it.
  ASSERT_TRUE(RunExchange(To("py", "/reply?h=Set-Cookie:%20gone=;%20Path=/;%20Max-Age=0")).sent);
  EXPECT_THAT(RunExchange(To("py", "/echo")).body, Not(HasSubstr("gone=")));
}

TEST_F(WinInetNetTest, ManySetCookieLinesAreKeptUpToTheEnginesCap) {
  // libcurl takes at most 50 cookies from one reply, a guard against cookie floods.
  ASSERT_TRUE(RunExchange(To("py", "/cookies?count=60")).sent);
  const std::string head = HeadLines(RunExchange(To("py", "/echo")).body);
  EXPECT_THAT(head, AllOf(HasSubstr("c0=v0"), HasSubstr("c49=v49"), Not(HasSubstr("c50=v50"))));
}

// A name with attributes, an empty name with the whole cookie in the data, and a null name with a
// far expiry all store cookies; the default path taken from /x is /, so "whole" matches /echo.
TEST_F(WinInetNetTest, SetCookieCookiesAreSent) {
  EXPECT_TRUE(InternetSetCookieA("http://127.0.0.1", "byname", "1; path=/"));
  EXPECT_TRUE(InternetSetCookieA("http://127.0.0.1/x", "", "whole=2"));
  EXPECT_TRUE(InternetSetCookieA("http://127.0.0.1", nullptr,
                                 "kept=3; expires=Fri, 01 Jan 2100 "
                                 "00:00:00 GMT"));
  EXPECT_FALSE(InternetSetCookieA("http://127.0.0.1", "foreign", "1; domain=example.com"));
  EXPECT_FALSE(InternetSetCookieA("not a url", "x", "1"));
  const std::string head = HeadLines(RunExchange(To("py", "/echo")).body);
  EXPECT_THAT(head, AllOf(HasSubstr("byname=1"), HasSubstr("whole=2"), HasSubstr("kept=3"),
                          Not(HasSubstr("foreign"))));
}

// Each case sets a cookie for its domain twice, by a reply and by InternetSetCookieA, then asks
// from another host under that domain. Only the registrable domain keeps them: a.example.com with
// example.com reaches b.example.com, while public suffixes such as com or co.uk are refused.
TEST_F(WinInetNetTest, NoCookieIsScopedToAPublicSuffix) {
  // The scripted server, named as the proxy, answers for any host name.
  const std::string proxy = "http=127.0.0.1:" + std::to_string(servers_->Port("py"));
  const auto via_proxy = [&](const std::string& host, const std::string& path) {
    Exchange exchange;
    exchange.host = host;
    exchange.port = 80;
    exchange.path = path;
    exchange.access = INTERNET_OPEN_TYPE_PROXY;
    exchange.proxy = proxy;
    return RunExchange(exchange);
  };
  struct Case {
    const char* name;
    const char* host;
    const char* domain;
    const char* other_host;  // under the domain, outside the host
    bool stored;
  } cases[] = {
      {"icann", "a.example.com", "com", "b.other.com", false},
      {"two labels", "a.example.co.uk", "co.uk", "b.other.co.uk", false},
      {"private list", "a.example.github.io", "github.io", "b.github.io", false},
      {"registrable", "a.example.com", "example.com", "b.example.com", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Case names start with different letters, so each case gets its own cookie name, such as
    // suffix_i.
    const std::string name = std::string("suffix_") + c.name[0];
    ASSERT_TRUE(via_proxy(c.host, "/reply?h=Set-Cookie:%20" + name +
                                      "=reply;%20Path=/;%20Domain=" + c.domain)
                    .sent);
    // The set call must succeed only for the registrable domain.
    EXPECT_EQ(InternetSetCookieA((std::string("http://") + c.host).c_str(), (name + "d").c_str(),
                                 (std::string("1; domain=") + c.domain).c_str()),
              c.stored ? win32::TRUE : win32::FALSE);
    const Reply echo = via_proxy(c.other_host, "/echo");
    ASSERT_TRUE(echo.sent);
    const std::string head = HeadLines(echo.body);
    EXPECT_EQ(head.find(name + "=reply") != std::string::npos, c.stored) << head;
    EXPECT_EQ(head.find(name + "d=1") != std::string::npos, c.stored) << head;
  }
}

}  // namespace
}  // namespace wininet
