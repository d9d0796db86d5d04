// WebRequest through the real HTTP layer against local servers, under QCoreApplication.
#include "web_request/request_driver.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QTimer>
#include <chrono>
#include <string>

#include "tests/web_request/request_test_util.h"

namespace web_request {
namespace {

using runtime::ByteSet;
using runtime::Text;
using ::testing::HasSubstr;
using ::testing::Not;
using testing::RequestTestEnvironment;
using ::testing::StartsWith;
using testing::TimeOutBytes;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Registered during static initialisation, so gtest runs its SetUp before any test here. That
// SetUp makes the cookie file and the QCoreApplication.
[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new RequestTestEnvironment);

ByteSet Bytes(std::string_view bytes) { return ByteSet(bytes); }

class WebRequestTest : public ::testing::Test {
 protected:
  // Fails the whole suite at once if the local servers did not start, instead of each test failing
  // on its own.
  static void SetUpTestSuite() { ASSERT_TRUE(RequestTestEnvironment::Servers().ok()); }

  static Text UrlOf(const std::string& server, const std::string& path) {
    return Text(RequestTestEnvironment::Url(server, path).c_str());
  }
  // Calls WebRequest with only the URL and returns the body bytes as they came back.
  static std::string Get(const std::string& server, const std::string& path) {
    Text url = UrlOf(server, path);
    return WebRequest(url).bytes();
  }
};

TEST_F(WebRequestTest, GetHandsBackBodyHeadersAndCookies) {
  Text url = UrlOf("script", "/echo");
  Text headers = "old";
  Text cookies = "old";
  // Arguments in the order used here: URL, method, proxy, extra headers, body, cookies to send,
  // time-out in seconds, header output, conversion and cookie output. The /echo server answers
  // with the request it received, so the body shows exactly which header lines went out.
  const ByteSet body =
      WebRequest(url, 0, {}, "X-Test: 1\r\n", {}, {}, 10, &headers, RawResult, &cookies);
  EXPECT_THAT(body.bytes(), StartsWith("GET /echo HTTP/1.1\r\n"));
  EXPECT_THAT(body.bytes(), HasSubstr("X-Test: 1\r\n"));
  EXPECT_THAT(body.bytes(), HasSubstr("Accept-Language: zh-cn\r\n"));
  EXPECT_THAT(body.bytes(), HasSubstr("Referer: " + url.bytes() + "\r\n"));
  EXPECT_THAT(headers.bytes(), StartsWith("HTTP/1.1 200"));
  // The echo reply sets no cookie, so the cookie output is overwritten with empty text rather than
  // left as "old".
  EXPECT_EQ(cookies, "");
}

TEST_F(WebRequestTest, MethodOneIsPostAndEveryOtherValueGet) {
  Text url = UrlOf("script", "/echo");
  const std::string posted = WebRequest(url, 1, {}, {}, Bytes("k=v")).bytes();
  EXPECT_THAT(posted, StartsWith("POST /echo HTTP/1.1\r\n"));
  EXPECT_THAT(posted, HasSubstr("Content-Length: 3\r\n"));
  EXPECT_THAT(posted, HasSubstr("Content-Type: application/x-www-form-urlencoded\r\n"));
  EXPECT_THAT(posted, ::testing::EndsWith("\r\n\r\nk=v"));
  // Only 1 means POST. The values 0, 2 and -1 all give a GET, even with a body given.
  for (int32_t method : {0, 2, -1}) {
    EXPECT_THAT(WebRequest(url, method, {}, {}, Bytes("k=v")).bytes(), StartsWith("GET /echo"))
        << method;
  }
}

TEST_F(WebRequestTest, ProxyCarriesTheRequest) {
  Text url = UrlOf("script", "/echo");
  // The proxy is given as host:port text. Finding "tinyproxy" in the echoed request is the test's
  // evidence that the proxy carried it.
  const Text proxy =
      ("127.0.0.1:" + std::to_string(RequestTestEnvironment::Servers().Port("proxy"))).c_str();
  const std::string body = WebRequest(url, 0, proxy).bytes();
  EXPECT_THAT(body, StartsWith("GET /echo HTTP/1.1\r\n"));
  EXPECT_THAT(body, HasSubstr("tinyproxy"));
}

TEST_F(WebRequestTest, CookiesSetAreListedAndSentBack) {
  Text url = UrlOf("script", "/cookies?count=2");
  Text cookies;
  EXPECT_EQ(WebRequest(url, 0, {}, {}, {}, {}, {}, nullptr, RawResult, &cookies).bytes(),
            "cookies");
  // Each cookie is listed as name=value followed by a semicolon, with no space between entries.
  EXPECT_EQ(cookies, "c0=v0;c1=v1;");

  const std::string echoed = Get("script", "/echo");
  EXPECT_THAT(echoed, HasSubstr("c0=v0"));
  EXPECT_THAT(echoed, HasSubstr("c1=v1"));

  // Cookies of the caller's own replace the store's.
  Text echo = UrlOf("script", "/echo");
  // Cookies given by the caller go out alone, so the stored c0 and c1 are not added.
  const std::string own = WebRequest(echo, 0, {}, {}, {}, "mine=1").bytes();
  EXPECT_THAT(own, HasSubstr("Cookie: mine=1\r\n"));
  EXPECT_THAT(own, Not(HasSubstr("c0=v0")));
}

TEST_F(WebRequestTest, RedirectIsFollowedUnlessRefused) {
  // The scripted /reply answers 302 with a Location of /echo. When the redirect is followed, the
  // body is the echoed GET of /echo.
  Text url = UrlOf("script", "/reply?status=302&h=Location:%20/echo&body=moved");
  EXPECT_THAT(WebRequest(url).bytes(), StartsWith("GET /echo HTTP/1.1"));
  Text headers;
  const ByteSet refused =
      WebRequest(url, 0, {}, {}, {}, {}, {}, &headers, RawResult, nullptr, false);
  EXPECT_EQ(refused.bytes(), "moved");
  EXPECT_THAT(headers.bytes(), StartsWith("HTTP/1.1 302"));
}

// One row: the file on the web server, the conversion value, and the exact bytes expected back.
struct ConversionCase {
  const char* name;
  const char* path;
  int32_t conversion;
  std::string result;
};

class WebRequestConversion : public WebRequestTest,
                             public ::testing::WithParamInterface<ConversionCase> {};

TEST_P(WebRequestConversion, ConvertsTheBodyAsAsked) {
  Text url = UrlOf("web", GetParam().path);
  EXPECT_EQ(WebRequest(url, 0, {}, {}, {}, {}, {}, nullptr, GetParam().conversion).bytes(),
            GetParam().result);
}

// Only Utf8Result and Big5Result convert, and a converted body stops at its first zero byte.
// RawResult and any other value, such as 3 or -1, keep every byte.
INSTANTIATE_TEST_SUITE_P(
    Cases, WebRequestConversion,
    ::testing::Values(
        ConversionCase{"Utf8", "/utf8.txt", Utf8Result, "\xD6\xD0\xCE\xC4"},
        ConversionCase{"Big5Simplified", "/big5.txt", Big5Result, "\xB9\xFA\xD3\xEF"},
        ConversionCase{"RawUtf8", "/utf8.txt", RawResult, "\xE4\xB8\xAD\xE6\x96\x87"},
        ConversionCase{"ZeroBytesKeptRaw", "/zero.bin", RawResult, std::string("a\0b", 3)},
        ConversionCase{"ZeroBytesKeptForOtherValues", "/zero.bin", 3, std::string("a\0b", 3)},
        ConversionCase{"ZeroBytesKeptForNegative", "/zero.bin", -1, std::string("a\0b", 3)},
        ConversionCase{"ConvertedBodyCutAtZero", "/zero.bin", Utf8Result, "a"},
        ConversionCase{"Big5CutAtZero", "/zero.bin", Big5Result, "a"}),
    [](const auto& info) { return std::string(info.param.name); });

// Pins the size and both ends of the time-out message that the other tests compare against.
TEST_F(WebRequestTest, TimeOutMessageIsNinetyFourGbkBytes) {
  ASSERT_EQ(TimeOutBytes().size(), 94u);
  EXPECT_THAT(TimeOutBytes(), StartsWith("\xB3\xAC\xCA\xB1"));   // 超时
  EXPECT_THAT(TimeOutBytes(), ::testing::EndsWith("\xA1\xA3"));  // 。
}

// A time-out of 0 or below ends at the first wake-up, even with a server that answers at once.
TEST_F(WebRequestTest, TimeOutOfZeroOrBelowGivesTheMessageAndLeavesTheOutputs) {
  // Zero and negative values of any size all give the message. Headers and cookies keep their old
  // text because no reply was handed back.
  for (int32_t seconds : {0, -5, -3000000}) {
    Text url = UrlOf("web", "/small.txt");
    Text headers = "keep";
    Text cookies = "keep";
    const ByteSet result =
        WebRequest(url, 0, {}, {}, {}, {}, seconds, &headers, Utf8Result, &cookies);
    EXPECT_EQ(result.bytes(), TimeOutBytes()) << seconds;
    EXPECT_EQ(headers, "keep");
    EXPECT_EQ(cookies, "keep");
  }
}

TEST_F(WebRequestTest, SlowServerTimesOut) {
  // The server waits 3000 ms while the time-out is 1 second, so the message comes back before the
  // reply.
  Text url = UrlOf("script", "/slow?delay_ms=3000");
  Text headers = "keep";
  Text cookies = "keep";
  const auto start = Clock::now();
  const ByteSet result = WebRequest(url, 0, {}, {}, {}, {}, 1, &headers, RawResult, &cookies);
  const auto waited = Clock::now() - start;
  EXPECT_EQ(result.bytes(), TimeOutBytes());
  EXPECT_EQ(headers, "keep");
  EXPECT_EQ(cookies, "keep");
  // The lower bound shows the wait ran its full second instead of ending at once.
  EXPECT_GE(waited, 1s);
}

TEST_F(WebRequestTest, BlankUrlDoesNothing) {
  // None of these three texts starts a request. The result is empty, and the URL, headers and
  // cookies keep their values.
  for (const char* blank : {"", "   ", "\xA1\xA1 \xA1\xA1"}) {
    Text url = blank;
    Text headers = "keep";
    Text cookies = "keep";
    EXPECT_TRUE(WebRequest(url, 0, {}, {}, {}, {}, 0, &headers, RawResult, &cookies).empty());
    EXPECT_EQ(url, blank);
    EXPECT_EQ(headers, "keep");
    EXPECT_EQ(cookies, "keep");
  }
}

TEST_F(WebRequestTest, UrlWithoutSchemeIsCompletedInTheCallersVariable) {
  const std::string server = RequestTestEnvironment::Url("script", "/echo");
  Text url = server.substr(7).c_str();
  EXPECT_THAT(WebRequest(url).bytes(), StartsWith("GET /echo HTTP/1.1"));
  EXPECT_EQ(url.bytes(), server);

  struct Case {
    const char* given;
    std::string completed;
  };
  for (const Case& c :
       {Case{"http://h.test/", "http://h.test/"}, Case{"https://h.test/", "https://h.test/"},
        Case{"HTTP://h.test/", "http://HTTP://h.test/"},
        Case{" http://h.test/", "http:// http://h.test/"}, Case{"http:/", "http://http:/"}}) {
    Text completed = c.given;
    WebRequest(completed, 0, {}, {}, {}, {}, 0);
    EXPECT_EQ(completed.bytes(), c.completed) << c.given;
  }
}

// During one request a timer's handler issues a nested one; both come back right, and a
// periodic timer goes on ticking.
TEST_F(WebRequestTest, HandlersRunAndMayRequestAgainDuringAWait) {
  int ticks = 0;
  // A 10 ms ticker and a 50 ms single shot run on the event loop during the 600 ms request, so the
  // wait must keep dispatching events.
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
  ticker.start(10);
  std::string nested;
  QTimer::singleShot(50, [&nested] { nested = Get("script", "/echo"); });
  EXPECT_EQ(Get("script", "/slow?delay_ms=600"), "slow");
  EXPECT_THAT(nested, StartsWith("GET /echo HTTP/1.1"));
  // About 60 ticks fit in 600 ms. The check asks only for 5.
  EXPECT_GE(ticks, 5);
}

// Workers left behind by time-outs run on by themselves while new requests come and go.
TEST_F(WebRequestTest, AbandonedWorkersDoNotDisturbLaterRequests) {
  // Each round uses a time-out of 0 to leave three workers behind: one on a stalling server, one
  // on a slow one and one on a cookie-setting one. The plain requests that follow must still get
  // their normal replies.
  for (int i = 0; i < 4; ++i) {
    Text stalled = UrlOf("script", "/stall?bytes=10");
    EXPECT_EQ(WebRequest(stalled, 0, {}, {}, {}, {}, 0).bytes(), TimeOutBytes());
    Text slow = UrlOf("script", "/slow?delay_ms=200");
    EXPECT_EQ(WebRequest(slow, 0, {}, {}, {}, {}, 0).bytes(), TimeOutBytes());
    Text cookies = UrlOf("script", "/cookies?count=1");
    EXPECT_EQ(WebRequest(cookies, 0, {}, {}, {}, {}, 0).bytes(), TimeOutBytes());
    EXPECT_THAT(Get("script", "/echo"), StartsWith("GET /echo HTTP/1.1"));
    EXPECT_EQ(Get("web", "/small.txt"), "small");
  }
}

}  // namespace
}  // namespace web_request
