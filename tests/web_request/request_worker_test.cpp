// The worker's exact WinINet calls and the block it writes back, against a recording table.
#include "web_request/request_worker.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <latch>
#include <string>

#include "platform/runtime/memory_file.h"
#include "platform/win32/gbk_literal.h"
#include "tests/web_request/recording_wininet.h"
#include "web_request/request_block.h"

namespace web_request {
namespace {

using runtime::ByteSet;
using ::testing::ElementsAre;
using web_request::testing::CallsOf;
using web_request::testing::RecordedCalls;
using web_request::testing::Script;
using web_request::testing::StartRecording;

// The agent the worker opens with unless the caller's headers carry a User-Agent line.
constexpr const char* kAgent =
    "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1; .NET CLR 2.0.50727; .NET CLR "
    "3.0.04506.648; .NET CLR 3.5.21022)";
// Left out when a caller's header line is named Accept or Accept-Language, matched without regard
// to case.
constexpr const char* kAccept =
    "Accept: image/gif, image/bmp, image/x-xbitmap, image/jpeg, image/pjpeg, "
    "application/x-shockwave-flash, application/vnd.ms-excel, application/vnd.ms-powerpoint, "
    "application/msword, */*\r\n";
// Left out only when the caller sends an Accept-Language line of its own.
constexpr const char* kAcceptLanguage = "Accept-Language: zh-cn\r\n";
constexpr const char* kContentType = "Content-Type: application/x-www-form-urlencoded\r\n";

// Flag values the tests expect in HttpOpenRequestA's flags argument, which is recorded as decimal
// text.
constexpr uint32_t kReload = 0x80000000;
constexpr uint32_t kNeedFile = 0x10;
constexpr uint32_t kNoCookies = 0x80000;
constexpr uint32_t kNoAutoRedirect = 0x200000;
constexpr uint32_t kSecure = 0x800000;
constexpr uint32_t kIgnoreRedirectToHttps = 0x4000;
// Every plain-http open carries these three flags. For https, kSecure takes the place of
// kIgnoreRedirectToHttps.
constexpr uint32_t kHttpFlags = kReload | kNeedFile | kIgnoreRedirectToHttps;
constexpr uint32_t kHttpsFlags = kReload | kNeedFile | kSecure;

// kTrue and kFalse as GBK bytes. Only a redirect item that is exactly kTrue keeps automatic
// redirects on.
const std::string kTrue = win32::GbkText("真").bytes();
const std::string kFalse = win32::GbkText("假").bytes();

ByteSet Bytes(std::string_view bytes) { return ByteSet(bytes); }

struct Request {
  std::string url = "http://a.test/p";
  std::string method = "GET";
  std::string proxy;
  std::string headers;
  std::string body;
  std::string cookies;
  std::string redirect = kTrue;
};

// The seven items go in this order: URL, method, proxy, headers, body, cookies, redirect. The
// worker writes its results back into the same block, where BlockItem reads them.
WebRequestBlock BlockOf(const Request& request) {
  return {ByteSet(request.url),     ByteSet(request.method), ByteSet(request.proxy),
          ByteSet(request.headers), ByteSet(request.body),   ByteSet(request.cookies),
          ByteSet(request.redirect)};
}

// Writes the block into a new file, runs the worker on it and reads back what it left.
WebRequestBlock RunWorker(const WebRequestBlock& sent) {
  // The worker reads the block from this file and writes its reply over it, so the same file
  // number is loaded again afterwards.
  const runtime::FileNumber file = runtime::OpenMemoryFile();
  EXPECT_TRUE(runtime::WriteTypedData(file, sent));
  WebRequestWorker(file);
  WebRequestBlock back;
  EXPECT_TRUE(LoadWebRequestBlock(file, back));
  runtime::CloseFile(file);
  return back;
}

// StartRecording must come first. It resets both the recorded calls and the script the replacement
// WinINet answers from.
WebRequestBlock Exchange(const Request& request, Script script = {}) {
  StartRecording(std::move(script));
  return RunWorker(BlockOf(request));
}

std::string Item(const WebRequestBlock& block, int32_t item) {
  return BlockItem(block, item).bytes();
}

// The header text of the single HttpSendRequestA. If there were none, or more than one, a marker
// text is returned instead, so any comparison fails.
std::string SentHeaders() {
  const auto sends = CallsOf("HttpSendRequestA");
  return sends.size() == 1 ? sends[0][2] : "<not sent once>";
}

// Text 7 of the call is the flags argument. Text 0 is the name, then come the connection, verb,
// object, version, referrer and accept types.
uint32_t OpenFlags() { return std::stoul(CallsOf("HttpOpenRequestA").at(0).at(7)); }

TEST(RequestWorker, GetMakesTheseCallsInThisOrder) {
  Script script;
  // One chunk, then an empty read that ends the body, which is why InternetReadFile appears twice.
  script.reads = {"hello"};
  script.raw_headers = "HTTP/1.1 200 OK\r\nServer: t\r\n\r\n";
  // This URL is 18 bytes long. The first option query asks with length 0 and a null buffer, and
  // the second retries with 19.
  script.reply_url = "http://a.test:80/p";
  const WebRequestBlock back = Exchange({}, script);
  // The referrer defaults to the request URL itself.
  const std::string headers =
      std::string(kAccept) + "Referer: http://a.test/p\r\n" + kAcceptLanguage;
  using C = testing::Call;
  EXPECT_THAT(
      RecordedCalls(),
      ElementsAre(
          C{"InternetOpenA", kAgent, "1", "", "", "0"},
          C{"InternetConnectA", "internet", "a.test", "80", "", "", "3", "0", "0"},
          C{"HttpOpenRequestA", "connection", "GET", "/p", "HTTP/1.1", "", "<null>",
            std::to_string(kHttpFlags), "0"},
          C{"HttpSendRequestA", "request", headers, std::to_string(headers.size()), "<null>", "0"},
          C{"InternetReadFile", "request", "2048"}, C{"InternetReadFile", "request", "2048"},
          C{"HttpQueryInfoA", "request", "22", "2048", "<null>"},
          C{"InternetQueryOptionA", "request", "34", "0", "<null>"},
          C{"InternetQueryOptionA", "request", "34", "19", "<buffer>"},
          C{"InternetCloseHandle", "request"}, C{"InternetCloseHandle", "connection"},
          C{"InternetCloseHandle", "internet"}));
  // The block comes back with seven items.
  ASSERT_EQ(back.size(), 7u);
  EXPECT_EQ(Item(back, ResponseBody), "hello");
  EXPECT_EQ(Item(back, ResponseCookies), "");
  // Headers come back exactly as the query returned them, with no trailing zero.
  EXPECT_EQ(Item(back, ResponseHeaders), script.raw_headers);
  EXPECT_EQ(Item(back, RequestRedirect), kTrue);
}

struct ConnectionCase {
  const char* name;
  Request request;
  const char* host;  // nullptr: not checked
  const char* port;
  const char* path;  // nullptr: not checked
  uint32_t flags;
};

class WorkerConnection : public ::testing::TestWithParam<ConnectionCase> {};

TEST_P(WorkerConnection, OpensWithThisHostPortPathAndFlags) {
  const ConnectionCase& c = GetParam();
  Exchange(c.request);
  const auto connect = CallsOf("InternetConnectA").at(0);
  const auto open = CallsOf("HttpOpenRequestA").at(0);
  if (c.host != nullptr) {
    EXPECT_EQ(connect[2], c.host);
  }
  EXPECT_EQ(connect[3], c.port);
  if (c.path != nullptr) {
    EXPECT_EQ(open[3], c.path);
  }
  EXPECT_EQ(OpenFlags(), c.flags);
}

Request WithUrl(std::string url) {
  Request r;
  r.url = std::move(url);
  return r;
}
Request With(std::string cookies, std::string redirect, std::string url = "http://a.test/p") {
  Request r;
  r.url = std::move(url);
  r.cookies = std::move(cookies);
  r.redirect = std::move(redirect);
  return r;
}

// The port is 80 for http and 443 for https unless the URL gives one. "https" counts without
// regard to case, but only at the start, so https inside a query stays plain http. Cookies that
// are not blank add kNoCookies. Any redirect text other than exactly kTrue adds kNoAutoRedirect.
INSTANTIATE_TEST_SUITE_P(
    Cases, WorkerConnection,
    ::testing::Values(ConnectionCase{"PlainHttp", WithUrl("http://a.test/x?y=1"), "a.test", "80",
                                     "/x?y=1", kHttpFlags},
                      ConnectionCase{"HttpWithPort", WithUrl("http://a.test:8080/q"), "a.test",
                                     "8080", "/q", kHttpFlags},
                      ConnectionCase{"HttpsWithItsPort", WithUrl("https://a.test:8443/q"), "a.test",
                                     "8443", "/q", kHttpsFlags},
                      ConnectionCase{"HttpsWithoutPort", WithUrl("https://a.test/q"), "a.test",
                                     "443", "/q", kHttpsFlags},
                      ConnectionCase{"HttpsInTheQueryIsHttp",
                                     WithUrl("http://a.test/go?to=https://b.test/"), "a.test", "80",
                                     "/go?to=https://b.test/", kHttpFlags},
                      ConnectionCase{"UpperCaseHttps", WithUrl("HTTPS://A.test/"), nullptr, "443",
                                     nullptr, kHttpsFlags},
                      ConnectionCase{"CookiesAddNoCookies", With("a=1", kTrue), "a.test", "80",
                                     "/p", kHttpFlags | kNoCookies},
                      ConnectionCase{"CookiesOfSpacesAddNothing", With("   ", kTrue), "a.test",
                                     "80", "/p", kHttpFlags},
                      ConnectionCase{"FalseRedirect", With("", kFalse), "a.test", "80", "/p",
                                     kHttpFlags | kNoAutoRedirect},
                      ConnectionCase{"EmptyRedirect", With("", ""), "a.test", "80", "/p",
                                     kHttpFlags | kNoAutoRedirect},
                      ConnectionCase{"RedirectTextWithMore", With("", kTrue + "x"), "a.test", "80",
                                     "/p", kHttpFlags | kNoAutoRedirect},
                      ConnectionCase{"HttpsKeepsCookieAndRedirectFlags",
                                     With("a=1", kFalse, "https://a.test/p"), "a.test", "443", "/p",
                                     kHttpsFlags | kNoCookies | kNoAutoRedirect}),
    [](const auto& info) { return std::string(info.param.name); });

struct HeaderCase {
  const char* name;
  std::string caller_headers;
  std::string cookies;
  std::string sent;
};

class WorkerHeaders : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(WorkerHeaders, SendsThisHeaderBlock) {
  Request request;
  request.headers = GetParam().caller_headers;
  request.cookies = GetParam().cookies;
  const WebRequestBlock back = Exchange(request);
  EXPECT_EQ(SentHeaders(), GetParam().sent);
  // The caller's header item comes back unchanged, even though the header text actually sent
  // differs.
  EXPECT_EQ(Item(back, RequestHeaders), GetParam().caller_headers);
}

// The default Referer line, built from the default request URL.
const std::string kReferer = "Referer: http://a.test/p\r\n";

// Default lines follow the caller's lines in the order Accept, Referer, Accept-Language. Caller
// lines are matched by name only, without regard to case. The first exact-case "RefererNo" is cut
// out and drops the Referer line. A last line without CRLF runs straight into the first added
// line. Any non-empty cookies, spaces included, add a Cookie line plus the blank line that ends
// the block.
INSTANTIATE_TEST_SUITE_P(
    Cases, WorkerHeaders,
    ::testing::Values(
        HeaderCase{"DefaultsOnly", "", "", kAccept + kReferer + kAcceptLanguage},
        HeaderCase{"AcceptLanguageSuppressesBothAcceptLines", "Accept-Language: en\r\n", "",
                   "Accept-Language: en\r\n" + kReferer},
        HeaderCase{"CallerAcceptAndReferer", "accept: */*\r\nREFERER: http://r/\r\n", "",
                   "accept: */*\r\nREFERER: http://r/\r\n" + std::string(kAcceptLanguage)},
        HeaderCase{"NameInsideAValue", "X-Note: my referer\r\n", "",
                   "X-Note: my referer\r\n" + std::string(kAccept) + kAcceptLanguage},
        HeaderCase{"LastLineWithoutCrLfIsJoined", "X-A: 1", "",
                   "X-A: 1" + std::string(kAccept) + kReferer + kAcceptLanguage},
        HeaderCase{"RefererNoInExactCaseIsRemoved", "X-A: RefererNo\r\n", "",
                   "X-A: \r\n" + std::string(kAccept) + kAcceptLanguage},
        HeaderCase{"RefererNoInOtherCaseStays", "X-A: referERNO\r\n", "",
                   "X-A: referERNO\r\n" + std::string(kAccept) + kAcceptLanguage},
        HeaderCase{"OnlyTheFirstRefererNoGoes", "RefererNo RefererNo\r\n", "",
                   " RefererNo\r\n" + std::string(kAccept) + kAcceptLanguage},
        HeaderCase{"CookieLineEndsTheBlock", "", "a=1; b=2",
                   kAccept + kReferer + kAcceptLanguage + "Cookie: a=1; b=2\r\n\r\n"},
        HeaderCase{"CookiesOfSpacesAreSent", "", "  ",
                   kAccept + kReferer + kAcceptLanguage + "Cookie:   \r\n\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

struct AgentCase {
  const char* name;
  std::string caller_headers;
  std::string agent;
};

class WorkerAgent : public ::testing::TestWithParam<AgentCase> {};

TEST_P(WorkerAgent, OpensWithThisAgentAndKeepsTheLine) {
  Request request;
  request.headers = GetParam().caller_headers;
  Exchange(request);
  EXPECT_EQ(CallsOf("InternetOpenA").at(0).at(1), GetParam().agent);
  EXPECT_THAT(SentHeaders(), ::testing::StartsWith(GetParam().caller_headers));
}

// A caller's User-Agent line, in any case, gives the agent with its spaces trimmed. Without a line
// end after it, the agent is empty. The line itself still goes out with the headers.
INSTANTIATE_TEST_SUITE_P(Cases, WorkerAgent,
                         ::testing::Values(AgentCase{"Default", "X-A: 1\r\n", kAgent},
                                           AgentCase{"TrimmedFromTheCallersLine",
                                                     "user-agent:  Bot/1.0 \r\n", "Bot/1.0"},
                                           AgentCase{"NoLineEndGivesEmpty", "User-Agent: Bot", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RequestWorker, ProxyGoesAsHttpEntry) {
  Request request;
  request.proxy = "127.0.0.1:3128";
  Exchange(request);
  // A proxy changes the access type from 1 to 3 and is passed as "http=" followed by the caller's
  // text.
  EXPECT_EQ(CallsOf("InternetOpenA").at(0),
            (testing::Call{"InternetOpenA", kAgent, "3", "http=127.0.0.1:3128", "", "0"}));
}

struct PostCase {
  const char* name;
  std::string caller_headers;
  std::string body;
  std::string cookies;
  std::string added;  // what follows the default lines
};

class WorkerPost : public ::testing::TestWithParam<PostCase> {};

TEST_P(WorkerPost, SendsTheBodyWithTheseLines) {
  const PostCase& c = GetParam();
  Request request;
  request.method = "POST";
  request.headers = c.caller_headers;
  request.body = c.body;
  request.cookies = c.cookies;
  const WebRequestBlock back = Exchange(request);
  const auto send = CallsOf("HttpSendRequestA").at(0);
  // Lines for a body follow all the defaults, in this order. Content-Type comes first unless the
  // caller has one, then Content-Length unless the caller has one, then any Cookie line last.
  EXPECT_EQ(send[2], c.caller_headers + kAccept + kReferer + kAcceptLanguage + c.added);
  // An empty body goes as a null pointer with length 0. Any other body, zero bytes included, goes
  // as its exact bytes.
  EXPECT_EQ(send[4], c.body.empty() ? "<null>" : "<data>");
  EXPECT_EQ(send[5], std::to_string(c.body.size()));
  EXPECT_EQ(testing::SentData(), c.body);
  EXPECT_EQ(Item(back, RequestBody), c.body);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WorkerPost,
    ::testing::Values(
        PostCase{"EmptyBodyAddsNothing", "", "", "", ""},
        PostCase{"BodyAddsTypeAndLength", "", "k=v", "",
                 kContentType + std::string("Content-Length: 3\r\n")},
        PostCase{"ZeroBytesTravelRaw", "", std::string("a\0b\0", 4), "",
                 kContentType + std::string("Content-Length: 4\r\n")},
        PostCase{"CallersTypeKept", "content-type: text/plain\r\n", "k=v", "",
                 "Content-Length: 3\r\n"},
        PostCase{"CallersLengthKept", "Content-Length: 3\r\n", "k=v", "", kContentType},
        PostCase{"CookieLineLast", "", "k=v", "c=1",
                 kContentType + std::string("Content-Length: 3\r\nCookie: c=1\r\n\r\n")}),
    [](const auto& info) { return std::string(info.param.name); });

// Any verb other than exactly GET or POST, lower-case "get" included, is opened but never sent.
// The worker still reads once and closes all three handles.
TEST(RequestWorker, OtherVerbIsOpenedButNotSent) {
  for (const char* verb : {"get", "PUT", ""}) {
    Request request;
    request.method = verb;
    Script script;
    script.query_writes_nothing = true;
    const WebRequestBlock back = Exchange(request, script);
    EXPECT_EQ(CallsOf("HttpOpenRequestA").at(0).at(2), verb);
    EXPECT_TRUE(CallsOf("HttpSendRequestA").empty()) << verb;
    EXPECT_EQ(CallsOf("InternetReadFile").size(), 1u);
    EXPECT_EQ(CallsOf("InternetCloseHandle").size(), 3u);
    // With the header query failing, the headers item comes back as 2048 spaces.
    EXPECT_EQ(Item(back, ResponseHeaders), std::string(2048, ' ')) << verb;
  }
}

TEST(RequestWorker, ReadsAreJoinedUntilAnEmptyOrFailedRead) {
  const std::string full(2048, 'x');
  Script script;
  // Neither a full 2048-byte chunk nor a zero byte inside a chunk ends the loop; only an empty
  // read does. Three chunks plus the final empty read make four calls.
  script.reads = {"ab", full, std::string("\0z", 2)};
  EXPECT_EQ(Item(Exchange({}, script), ResponseBody), "ab" + full + std::string("\0z", 2));
  EXPECT_EQ(CallsOf("InternetReadFile").size(), 4u);

  // A failed read after the chunks keeps everything read before it.
  script.read_fails_after_chunks = true;
  EXPECT_EQ(Item(Exchange({}, script), ResponseBody), "ab" + full + std::string("\0z", 2));
}

struct FailureCase {
  const char* name;
  Script script;
  std::vector<testing::Call> closes;
};

class WorkerFailure : public ::testing::TestWithParam<FailureCase> {};

// When a handle fails to open, only the handles already open are closed, newest first, and nothing
// is sent or read.
TEST_P(WorkerFailure, ClosesWhatIsOpenAndEmptiesTheResults) {
  Request request;
  request.proxy = "p:1";
  request.headers = "X-A: 1\r\n";
  request.body = "b";
  request.cookies = "c=1";
  const WebRequestBlock back = Exchange(request, GetParam().script);
  EXPECT_EQ(CallsOf("InternetCloseHandle"), GetParam().closes);
  EXPECT_TRUE(CallsOf("HttpSendRequestA").empty());
  EXPECT_TRUE(CallsOf("InternetReadFile").empty());
  // Positions 0, 1 and 5, sent as URL, method and cookies, come back empty. Proxy, headers, body
  // and redirect come back as sent.
  EXPECT_EQ(back, (WebRequestBlock{ByteSet(), ByteSet(), Bytes("p:1"), Bytes("X-A: 1\r\n"),
                                   Bytes("b"), ByteSet(), ByteSet(kTrue)}));
}

INSTANTIATE_TEST_SUITE_P(Cases, WorkerFailure,
                         ::testing::Values(FailureCase{"OpenFails", Script{.open_fails = true}, {}},
                                           FailureCase{"ConnectFails",
                                                       Script{.connect_fails = true},
                                                       {{"InternetCloseHandle", "internet"}}},
                                           FailureCase{"OpenRequestFails",
                                                       Script{.open_request_fails = true},
                                                       {{"InternetCloseHandle", "connection"},
                                                        {"InternetCloseHandle", "internet"}}}),
                         [](const auto& info) { return std::string(info.param.name); });

struct CookieCase {
  const char* name;
  std::string url;
  std::string raw_headers;
  std::string listed;
  std::vector<testing::Call> stored;
  std::string reply_url;  // empty: the request cannot tell
};

class WorkerCookies : public ::testing::TestWithParam<CookieCase> {};

TEST_P(WorkerCookies, ListsAndStoresTheCookiesSet) {
  const CookieCase& c = GetParam();
  Script script;
  script.raw_headers = c.raw_headers;
  script.reply_url = c.reply_url;
  const WebRequestBlock back = Exchange(WithUrl(c.url), script);
  EXPECT_EQ(Item(back, ResponseCookies), c.listed);
  EXPECT_EQ(CallsOf("InternetSetCookieA"), c.stored);
  // Cookies are handed over after all handles are closed.
  if (!c.stored.empty()) {
    EXPECT_EQ(RecordedCalls().back().front(), "InternetSetCookieA");
  }
}

const std::string kStatus = "HTTP/1.1 200 OK\r\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, WorkerCookies,
    ::testing::Values(
        CookieCase{"None", "http://a.test/", kStatus + "\r\n", "", {}},
        CookieCase{"TwoWithAttributes",
                   "http://a.test/",
                   kStatus + "Set-Cookie: a=1; path=/\r\nX: y\r\nSet-Cookie: b=2; HttpOnly\r\n\r\n",
                   "a=1;b=2;",
                   {{"InternetSetCookieA", "http://a.test", "a", "1; path=/"},
                    {"InternetSetCookieA", "http://a.test", "b", "2; HttpOnly"}}},
        CookieCase{"HttpsStoredUnderHttp",
                   "https://s.test:8443/x",
                   kStatus + "Set-Cookie: a=1; Secure\r\n\r\n",
                   "a=1;",
                   {{"InternetSetCookieA", "http://s.test", "a", "1; Secure"}}},
        CookieCase{"StoredUnderTheHostTheReplyCameFrom",
                   "http://a.test/login",
                   kStatus + "Set-Cookie: sid=OTHER; path=/\r\n\r\n",
                   "sid=OTHER;",
                   {{"InternetSetCookieA", "http://b.test", "sid", "OTHER; path=/"}},
                   "http://B.test:8080/welcome"},
        CookieCase{"HttpsReplyStoredUnderHttpOfItsHost",
                   "http://a.test/login",
                   kStatus + "Set-Cookie: sid=S\r\n\r\n",
                   ";",
                   {{"InternetSetCookieA", "http://s.test", "sid", "S"}},
                   "https://s.test:8443/"},
        CookieCase{"LineWithoutSemicolon",
                   "http://a.test/",
                   kStatus + "Set-Cookie: c=3\r\n\r\n",
                   ";",
                   {{"InternetSetCookieA", "http://a.test", "c", "3"}}},
        CookieCase{"LineWithoutEquals",
                   "http://a.test/",
                   kStatus + "Set-Cookie: flag; x\r\n\r\n",
                   "flag;",
                   {{"InternetSetCookieA", "http://a.test", "", "flag; x"}}},
        CookieCase{"NameInOtherCase",
                   "http://a.test/",
                   kStatus + "set-cookie: d=4;\r\n\r\n",
                   "d=4;",
                   {{"InternetSetCookieA", "http://a.test", "d", "4;"}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RequestWorker, RawHeadersMustFitTheBufferWithTheirZero) {
  const std::string cookie_line = "Set-Cookie: a=1\r\n";
  // 2047 bytes leave room for the zero in the 2048-byte buffer, so the query succeeds and the one
  // cookie is stored. At 2048 bytes or more the query fails, and nothing is listed or stored.
  std::string fits = cookie_line + std::string(2047 - cookie_line.size(), 'h');
  Script script;
  script.raw_headers = fits;
  EXPECT_EQ(Item(Exchange({}, script), ResponseHeaders), fits);
  EXPECT_EQ(CallsOf("InternetSetCookieA").size(), 1u);

  for (size_t size : {2048, 5000}) {
    script.raw_headers = cookie_line + std::string(size - cookie_line.size(), 'h');
    const WebRequestBlock back = Exchange({}, script);
    EXPECT_EQ(Item(back, ResponseHeaders), std::string(2048, ' ')) << size;
    EXPECT_EQ(Item(back, ResponseCookies), "") << size;
    EXPECT_TRUE(CallsOf("InternetSetCookieA").empty()) << size;
  }
}

// Items past the seventh are dropped. A three-item block is filled out to seven, and the missing
// redirect item is not kTrue, so kNoAutoRedirect is set.
TEST(RequestWorker, BlockIsBroughtToSevenItems) {
  WebRequestBlock longer = BlockOf({});
  longer.push_back(Bytes("eighth"));
  longer.push_back(Bytes("ninth"));
  StartRecording({});
  EXPECT_EQ(RunWorker(longer).size(), 7u);

  // Three items: no cookies, no redirects, no body.
  StartRecording({});
  const WebRequestBlock back = RunWorker({Bytes("http://a.test/p"), Bytes("GET"), ByteSet()});
  EXPECT_EQ(back.size(), 7u);
  EXPECT_EQ(OpenFlags(), kHttpFlags | kNoAutoRedirect);
  EXPECT_EQ(SentHeaders(), kAccept + kReferer + kAcceptLanguage);
}

// A file that holds no block makes the worker return before any WinINet call and leaves the file's
// text as it was.
TEST(RequestWorker, UnreadableBlockIsLeftAsItWas) {
  StartRecording({});
  const runtime::FileNumber file = runtime::OpenMemoryFile();
  runtime::WriteFileText(file, "not a block");
  WebRequestWorker(file);
  EXPECT_TRUE(RecordedCalls().empty());
  runtime::RewindFile(file);
  EXPECT_EQ(runtime::ReadTextLine(file), "not a block");
  runtime::CloseFile(file);
}

}  // namespace
}  // namespace web_request

namespace web_request {
namespace {

// Thread body that blocks until the latch is counted down.
win32::DWORD WaitForRelease(void* parameter) {
  static_cast<std::latch*>(parameter)->wait();
  return 0;
}

TEST(KillThread, ReleasesTheWaitOnARunningThreadOnly) {
  static std::latch release(1);  // static: the thread runs on after the kill
  win32::HANDLE thread = LaunchThread(WaitForRelease, &release);
  ASSERT_NE(thread, nullptr);
  // Killing the running thread succeeds, and the wait on its handle then ends.
  EXPECT_TRUE(KillThread(thread));
  EXPECT_EQ(win32::MsgWaitForMultipleObjects(1, &thread, win32::FALSE, win32::INFINITE, 0),
            win32::WAIT_OBJECT_0);
  // A second kill of the same, now ended thread returns false, and so does a kill of null.
  EXPECT_FALSE(KillThread(thread));
  EXPECT_FALSE(KillThread(nullptr));
  // Releases the latch in case the thread is still blocked on it.
  release.count_down();
  win32::CloseHandle(thread);
}

}  // namespace
}  // namespace web_request
