// Faults from the network through WebRequest against real local servers: each gives its
// defined result, the calling thread keeps handling its events during the wait, and threads,
// descriptors and memory are back where they were within moments of the return, also when the
// call gave up on a peer that goes on sending or never answers.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/runtime/text.h"
#include "platform/win32/gbk_literal.h"
#include "platform/wininet/http_exchange.h"
#include "tests/hardening/process_figures.h"
#include "tests/support/local_servers.h"
#include "tests/support/private_cookie_file.h"
#include "web_request/request_driver.h"

namespace {

using runtime::Text;
using ::testing::HasSubstr;
using ::testing::Matcher;
using ::testing::StartsWith;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// Sanitizers keep freed memory in quarantine and add shadow memory: figures say nothing there.
constexpr bool kMemoryFiguresMeanSomething = false;
#else
constexpr bool kMemoryFiguresMeanSomething = true;
#endif

constexpr int64_t kLargeBody = 64LL << 20;
constexpr int64_t kHugeBody = 256LL << 20;
// How long an exchange may move no byte before the HTTP layer gives up, shortened here so that
// abandoned workers end soon.
constexpr auto kReceiveTimeout = 3s;

// Raw bytes travel through the JSON config as \u00XX escapes (the harness writes latin-1).
constexpr const char* kServers = R"({"servers": [
  {"name": "web", "kind": "nginx",
   "files": {
     "bad_utf8.txt": "a\u00ffb\u00e4\u00b8\u00e4\u00b8\u00ad",
     "bad_big5.txt": "\u00a4\u00a4\u00ff\u00ff\u00b0\u00ea\u0080",
     "bad_gbk.txt": "\u00d6\u00d0\u0081\u0020\u00ff\u00a1"},
   "sized_files": {"large.bin": 67108864, "huge.bin": 268435456},
   "server": "location = /loop { return 302 /loop; }"},
  {"name": "script", "kind": "scripted"}]})";

// A loopback port on which nothing listens.
int ClosedPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return ntohs(address.sin_port);
}

// A loopback socket that listens and never accepts. With room in its backlog, connections
// complete in the kernel and no reply ever comes; with its accept queue full, the kernel drops
// further connection attempts, so a connect to it hangs.
class SilentListener {
 public:
  enum class Queue { kRoomy, kFull };

  explicit SilentListener(Queue queue) : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(fd_, queue == Queue::kFull ? 0 : 16);
    getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    if (queue == Queue::kRoomy) return;
    // Fill the queue: connect until a connect no longer completes.
    for (int i = 0; i < 8; ++i) {
      const int filler = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
      fillers_.push_back(filler);
      connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
      pollfd wait{filler, POLLOUT, 0};
      if (poll(&wait, 1, 200) == 0) break;
    }
  }
  ~SilentListener() {
    for (const int filler : fillers_) close(filler);
    close(fd_);
  }
  SilentListener(const SilentListener&) = delete;
  SilentListener& operator=(const SilentListener&) = delete;

  int port() const { return port_; }

 private:
  int fd_;
  int port_ = 0;
  std::vector<int> fillers_;
};

class FaultEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    cookie_file_ = std::make_unique<test_support::PrivateCookieFile>();
    wininet::SetReceiveTimeoutForTesting(kReceiveTimeout);
    application_ = std::make_unique<QCoreApplication>(argc_, argv_);
  }
  void TearDown() override {
    application_.reset();
    cookie_file_.reset();
  }

  static test_support::LocalServers& Servers() {
    // Left running until exit on purpose: abandoned workers may still talk to them.
    static auto* servers = new test_support::LocalServers(kServers);
    return *servers;
  }
  static SilentListener& Silent() {
    static auto* listener = new SilentListener(SilentListener::Queue::kRoomy);
    return *listener;
  }
  static SilentListener& Full() {
    static auto* listener = new SilentListener(SilentListener::Queue::kFull);
    return *listener;
  }

 private:
  int argc_ = 1;
  char name_[16] = "hardening_test";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<test_support::PrivateCookieFile> cookie_file_;
  std::unique_ptr<QCoreApplication> application_;
};

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new FaultEnvironment);

std::string Url(const std::string& server, const std::string& path) {
  return FaultEnvironment::Servers().Url(server) + path;
}

// The scripted server under the name localhost.
std::string LocalhostUrl(const std::string& path) {
  return "http://localhost:" + std::to_string(FaultEnvironment::Servers().Port("script")) + path;
}

std::string Gbk(const char* utf8) { return win32::GbkText(utf8).bytes(); }

const std::string& TimeOutBytes() {
  static const std::string bytes = Gbk(
      "超时返回，指定网站不能访问，或者你的网络出现问题，你可以把参数中的＂超时返回＂的值设置长一"
      "些。");
  return bytes;
}

// The header buffer as the worker leaves it when the header query fails (headers of 2048
// bytes or more, or no reply at all).
const std::string kUnreadHeaders(2048, ' ');
const std::string kUntouched = "untouched";

struct Request {
  std::string url = {};
  std::string proxy = {};
  int32_t time_out_seconds = 10;
  int32_t conversion = web_request::RawResult;
  bool allow_redirect = true;
};

struct Outcome {
  std::string body;
  std::string headers;
  std::string cookies;
  std::chrono::milliseconds elapsed;
  int ticks = 0;
  int64_t resident_before_kib = 0;
  int64_t resident_after_kib = 0;
  int64_t peak_kib = 0;
  int64_t threads_before = 0;
  int64_t threads_after = 0;
  int64_t descriptors_before = 0;
  int64_t descriptors_after = 0;
  // From the last return until threads and descriptors were back where they were.
  std::chrono::milliseconds settled;
};

constexpr auto kTick = 20ms;
// How long after the return the threads and descriptors of an abandoned exchange may linger.
constexpr auto kSettleTime = 3s;

// Handles events until the process has no more threads and descriptors than before, or the
// settle time has passed.
std::chrono::milliseconds SettleAfter(const Outcome& outcome) {
  const auto start = Clock::now();
  while (Clock::now() - start < kSettleTime &&
         (hardening::ThreadCount() > outcome.threads_before ||
          hardening::OpenFileDescriptors() > outcome.descriptors_before)) {
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(10ms);
  }
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

// Runs the request `calls` times in a row while a timer ticks on the calling thread; the
// outcome of the last call, with the figures from before the first to after the last.
Outcome Perform(const Request& request, int calls = 1) {
  Outcome outcome;
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&outcome] { ++outcome.ticks; });
  ticker.start(kTick);
  Text headers(kUntouched.c_str());
  Text cookies(kUntouched.c_str());
  QCoreApplication::processEvents();
  outcome.resident_before_kib = hardening::ResidentKiB();
  outcome.threads_before = hardening::ThreadCount();
  outcome.descriptors_before = hardening::OpenFileDescriptors();
  hardening::ResetPeakResident();
  const auto start = Clock::now();
  for (int call = 0; call < calls; ++call) {
    Text url(request.url.c_str());
    const runtime::ByteSet body = web_request::WebRequest(
        url, 0, Text(request.proxy.c_str()), {}, {}, {}, request.time_out_seconds, &headers,
        request.conversion, &cookies, request.allow_redirect);
    outcome.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    outcome.peak_kib = hardening::PeakResidentKiB();
    // Only a short prefix is kept, so the figure after shows what the call itself left behind.
    outcome.body = body.bytes().size() > kLargeBody / 2 ? body.bytes().substr(0, 64) : body.bytes();
    if (body.bytes().size() > kLargeBody / 2) outcome.body += "+" + std::to_string(body.size());
  }
  outcome.settled = SettleAfter(outcome);
  outcome.resident_after_kib = hardening::ResidentKiB();
  outcome.threads_after = hardening::ThreadCount();
  outcome.descriptors_after = hardening::OpenFileDescriptors();
  outcome.headers = headers.bytes();
  outcome.cookies = cookies.bytes();
  return outcome;
}

struct Fault {
  std::string name;
  std::function<Request()> request;
  Matcher<const std::string&> body;
  Matcher<const std::string&> headers;
  Matcher<const std::string&> cookies;
  std::chrono::milliseconds at_most;
  int calls = 1;
  // The highest resident memory during the calls, over the body's size (0: not checked).
  double peak_over_body = 0;
  int64_t body_bytes = 0;
};

void PrintTo(const Fault& fault, std::ostream* out) { *out << fault.name; }

// One request first, so that what the process starts once for good (the HTTP layer's set-up,
// a sanitizer's helper thread) is not counted against a fault.
void WarmUp() {
  Text url(Url("script", "/reply?body=warm").c_str());
  web_request::WebRequest(url);
}

class NetworkFault : public ::testing::TestWithParam<Fault> {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(FaultEnvironment::Servers().ok());
    WarmUp();
  }
};

TEST_P(NetworkFault, GivesTheDefinedResultWhileTheCallerStaysAlive) {
  const Fault& fault = GetParam();
  const Outcome outcome = Perform(fault.request(), fault.calls);
  std::printf(
      "fault %-26s %6lld ms, %4d ticks, RSS %lld -> %lld KiB, peak %lld KiB, threads %lld -> "
      "%lld, fds %lld -> %lld, settled %lld ms\n",
      fault.name.c_str(), static_cast<long long>(outcome.elapsed.count()), outcome.ticks,
      static_cast<long long>(outcome.resident_before_kib),
      static_cast<long long>(outcome.resident_after_kib), static_cast<long long>(outcome.peak_kib),
      static_cast<long long>(outcome.threads_before), static_cast<long long>(outcome.threads_after),
      static_cast<long long>(outcome.descriptors_before),
      static_cast<long long>(outcome.descriptors_after),
      static_cast<long long>(outcome.settled.count()));

  EXPECT_THAT(outcome.body, fault.body);
  EXPECT_THAT(outcome.headers, fault.headers);
  EXPECT_THAT(outcome.cookies, fault.cookies);
  EXPECT_LE(outcome.elapsed, fault.at_most);
  // The timer kept ticking through a long wait (generously: a third of its ticks). Short calls
  // are left out: a conversion after the wait runs on this thread by design.
  if (outcome.elapsed >= 900ms) {
    EXPECT_GE(outcome.ticks, outcome.elapsed / kTick / 3);
  }
  // Whatever the peer still does, the exchange the call left has ended.
  EXPECT_LE(outcome.threads_after, outcome.threads_before);
  EXPECT_LE(outcome.descriptors_after, outcome.descriptors_before);
  if (kMemoryFiguresMeanSomething) {
    EXPECT_LE(outcome.resident_after_kib, outcome.resident_before_kib + 32 * 1024);
    if (fault.peak_over_body > 0) {
      EXPECT_LE(static_cast<double>(outcome.peak_kib - outcome.resident_before_kib) * 1024,
                fault.peak_over_body * static_cast<double>(fault.body_bytes));
    }
  }
}

const auto kEmpty = ::testing::Eq(std::string());
const auto kTimeOut = ::testing::Eq(TimeOutBytes());
const auto kLeftAlone = ::testing::Eq(kUntouched);

INSTANTIATE_TEST_SUITE_P(
    Faults, NetworkFault,
    ::testing::Values(
        // No reply at all: the send fails, the body is empty and the header query finds nothing.
        Fault{
            "ConnectionRefused",
            [] { return Request{.url = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/"}; },
            kEmpty, ::testing::Eq(kUnreadHeaders), kEmpty, 5s},
        Fault{"NameDoesNotResolve", [] { return Request{.url = "http://no-such-host.invalid/"}; },
              kEmpty, ::testing::Eq(kUnreadHeaders), kEmpty, 10s},
        Fault{"ProxyRefuses",
              [] {
                return Request{.url = Url("script", "/reply?body=direct"),
                               .proxy = "127.0.0.1:" + std::to_string(ClosedPort())};
              },
              kEmpty, ::testing::Eq(kUnreadHeaders), kEmpty, 5s},
        // The wait runs out: the time-out text, both outputs left as they were.
        Fault{"AcceptsAndNeverAnswers",
              [] {
                return Request{.url = "http://127.0.0.1:" +
                                      std::to_string(FaultEnvironment::Silent().port()) + "/",
                               .time_out_seconds = 2};
              },
              kTimeOut, kLeftAlone, kLeftAlone, 4s},
        Fault{"StallsMidBodyPastTheWait",
              [] {
                return Request{.url = Url("script", "/stall?bytes=5000"), .time_out_seconds = 2};
              },
              kTimeOut, kLeftAlone, kLeftAlone, 4s},
        // The peer would go on for ever: the exchange left behind stops at once.
        Fault{"EndlessBodyPastTheWait",
              [] { return Request{.url = Url("script", "/endless"), .time_out_seconds = 2}; },
              kTimeOut, kLeftAlone, kLeftAlone, 4s},
        // A byte well within the receive time-out keeps the transfer alive on its own.
        Fault{"DripsPastTheWaitFiveTimes",
              [] {
                return Request{.url = Url("script", "/drip?every_ms=1000"), .time_out_seconds = 1};
              },
              kTimeOut, kLeftAlone, kLeftAlone, 10s, 5},
        Fault{"ConnectHangsPastTheWait",
              [] {
                return Request{.url = "http://127.0.0.1:" +
                                      std::to_string(FaultEnvironment::Full().port()) + "/",
                               .time_out_seconds = 2};
              },
              kTimeOut, kLeftAlone, kLeftAlone, 4s},
        Fault{"SlowHeadersPastTheWait",
              [] {
                return Request{.url = Url("script", "/slow?delay_ms=2500"), .time_out_seconds = 1};
              },
              kTimeOut, kLeftAlone, kLeftAlone, 3s},
        // A read that fails ends the body: what came before it is the body.
        Fault{"StallsMidBodyPastTheReceiveTimeOut",
              [] {
                return Request{.url = Url("script", "/stall?bytes=5000"), .time_out_seconds = 20};
              },
              ::testing::Eq(std::string(5000, 'x')),
              ::testing::Eq("HTTP/1.1 200 OK\r\nContent-Length: 10000\r\n\r\n"), kEmpty, 8s},
        Fault{"ClosesMidBody", [] { return Request{.url = Url("script", "/close?bytes=5000")}; },
              ::testing::Eq(std::string(5000, 'x')),
              ::testing::Eq("HTTP/1.1 200 OK\r\nContent-Length: 10000\r\n\r\n"), kEmpty, 5s},
        Fault{"SlowHeadersWithinTheWait",
              [] { return Request{.url = Url("script", "/slow?delay_ms=1500")}; },
              ::testing::Eq("slow"), StartsWith("HTTP/1.1 200 X\r\n"), kEmpty, 5s},
        // Reply headers of 2048 bytes or more do not fit the header buffer: it keeps its
        // spaces, so no cookie is listed either.
        Fault{"HeadersOf64KiB",
              [] {
                return Request{
                    .url = Url("script", "/reply?body=big&h=X-Big:+" + std::string(65536, 'a'))};
              },
              ::testing::Eq("big"), ::testing::Eq(kUnreadHeaders), kEmpty, 5s},
        // Under their own host name, so the cookies stored stay away from the other faults.
        Fault{"ThousandSetCookieLines",
              [] { return Request{.url = LocalhostUrl("/cookies?count=1000")}; },
              ::testing::Eq("cookies"), ::testing::Eq(kUnreadHeaders), kEmpty, 10s},
        // Beyond 300 KiB of reply headers the HTTP layer gives up on the reply: the send fails.
        Fault{"TenThousandSetCookieLines",
              [] { return Request{.url = LocalhostUrl("/cookies?count=10000")}; }, kEmpty,
              ::testing::Eq(kUnreadHeaders), kEmpty, 10s},
        Fault{"RedirectLoopFollowed", [] { return Request{.url = Url("web", "/loop")}; }, kEmpty,
              ::testing::Eq(kUnreadHeaders), kEmpty, 5s},
        Fault{"RedirectLoopNotFollowed",
              [] {
                Request request{.url = Url("web", "/loop")};
                request.allow_redirect = false;
                return request;
              },
              HasSubstr("302"), StartsWith("HTTP/1.1 302 Moved Temporarily\r\n"), kEmpty, 5s},
        Fault{"LargeReply",
              [] { return Request{.url = Url("web", "/large.bin"), .time_out_seconds = 60}; },
              ::testing::EndsWith("+" + std::to_string(kLargeBody)), StartsWith("HTTP/1.1 200 OK"),
              kEmpty, 60s},
        // The body is held once on its way to the caller.
        Fault{"Reply256MiB",
              [] { return Request{.url = Url("web", "/huge.bin"), .time_out_seconds = 60}; },
              ::testing::EndsWith("+" + std::to_string(kHugeBody)), StartsWith("HTTP/1.1 200 OK"),
              kEmpty, 60s, 1, 1.2, kHugeBody},
        // A body announced beyond what a byte set holds ends like an exchange that could not be
        // made: no body, no headers, no cookies.
        Fault{
            "AnnouncedBeyondAByteSet",
            [] { return Request{.url = Url("script", "/announce?length=3000000000&bytes=5000")}; },
            kEmpty, kEmpty, kEmpty, 5s},
        // Bytes that are not valid in the source code page become "?"; the rest converts.
        Fault{"InvalidUtf8AsUtf8Result",
              [] {
                Request request{.url = Url("web", "/bad_utf8.txt")};
                request.conversion = web_request::Utf8Result;
                return request;
              },
              ::testing::Eq("a?b?" + Gbk("中")), StartsWith("HTTP/1.1 200 OK"), kEmpty, 5s},
        Fault{"InvalidBig5AsBig5Result",
              [] {
                Request request{.url = Url("web", "/bad_big5.txt")};
                request.conversion = web_request::Big5Result;
                return request;
              },
              ::testing::Eq(Gbk("中") + "??" + Gbk("国") + "?"), StartsWith("HTTP/1.1 200 OK"),
              kEmpty, 5s},
        Fault{"InvalidGbkAsRawResult", [] { return Request{.url = Url("web", "/bad_gbk.txt")}; },
              ::testing::Eq("\xD6\xD0\x81\x20\xFF\xA1"), StartsWith("HTTP/1.1 200 OK"), kEmpty,
              5s}),
    [](const ::testing::TestParamInfo<Fault>& info) { return info.param.name; });

// Run under an address-space limit (prlimit --as, see CMakeLists.txt): a body that outgrows it
// ends the exchange on the failure path instead of ending the process.
TEST(AddressSpaceLimit, BodyBeyondItEndsOnTheFailurePath) {
  rlimit limit{};
  getrlimit(RLIMIT_AS, &limit);
  if (limit.rlim_cur == RLIM_INFINITY) GTEST_SKIP() << "runs under prlimit --as";
  ASSERT_TRUE(FaultEnvironment::Servers().ok());
  const Outcome outcome =
      Perform(Request{.url = Url("script", "/endless"), .time_out_seconds = 60});
  std::printf("beyond the address space: %lld ms, peak %lld KiB\n",
              static_cast<long long>(outcome.elapsed.count()),
              static_cast<long long>(outcome.peak_kib));
  EXPECT_EQ(outcome.body, "");
  EXPECT_EQ(outcome.headers, "");
  EXPECT_EQ(outcome.cookies, "");
  EXPECT_LE(outcome.threads_after, outcome.threads_before);
}

}  // namespace
