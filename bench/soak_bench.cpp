// Soak of the whole request path in one process: 10 000 sequential WebRequests against a local
// server, 200 of them time-outs whose workers are abandoned, then one reply of 512 MiB. Prints
// resident memory, open file descriptors and threads after the first 100 requests and at the
// end, and the 512 MiB reply's time and peak memory; exits non-zero when a figure is out of
// bounds or a request gave a wrong result.
#include <stdlib.h>
#include <unistd.h>

#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <utility>

#include "platform/runtime/text.h"
#include "platform/win32/gbk_literal.h"
#include "tests/hardening/process_figures.h"
#include "tests/support/local_servers.h"
#include "tests/support/private_cookie_file.h"
#include "web_request/request_driver.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRequests = 10000;
constexpr int kTimeOutEvery = 50;  // 200 of the 10 000
constexpr int kSettleRequests = 100;
constexpr int64_t kLargeBody = 512LL << 20;
// Bounds of the growth from the figures after the first 100 requests to the end.
constexpr int64_t kResidentGrowthKiB = 8 * 1024;
constexpr int64_t kDescriptorGrowth = 2;
constexpr double kLargePeakOverBody = 3.0;

struct Figures {
  int64_t resident_kib;
  int64_t descriptors;
  int64_t threads;
};

Figures Now() {
  return {hardening::ResidentKiB(), hardening::OpenFileDescriptors(), hardening::ThreadCount()};
}

void Print(const char* when, const Figures& f) {
  std::printf("%-26s RSS %8lld KiB  fds %4lld  threads %4lld\n", when,
              static_cast<long long>(f.resident_kib), static_cast<long long>(f.descriptors),
              static_cast<long long>(f.threads));
}

std::string Get(const std::string& url, std::optional<int32_t> time_out = std::nullopt) {
  runtime::Text text(url.c_str());
  // Moved out, so the figures are the request's own and not a copy made here.
  return std::move(web_request::WebRequest(text, 0, {}, {}, {}, {}, time_out).bytes());
}

// Handles events until the abandoned workers have ended (the thread count is back), at most
// the given time.
void AwaitThreads(int64_t threads, std::chrono::seconds at_most) {
  const auto deadline = Clock::now() + at_most;
  while (hardening::ThreadCount() > threads && Clock::now() < deadline) {
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace

int main(int argc, char** argv) {
  const test_support::PrivateCookieFile cookie_file;
  QCoreApplication application(argc, argv);
  test_support::LocalServers servers(
      R"({"servers": [{"name": "web", "kind": "nginx", "files": {"small.txt": "small"},
          "sized_files": {"large.bin": 536870912}},
          {"name": "script", "kind": "scripted"}]})");
  if (!servers.ok()) return 1;
  const std::string small = servers.Url("web") + "/small.txt";
  const std::string slow = servers.Url("script") + "/slow?delay_ms=200";
  const std::string time_out_text =
      win32::GbkText(
          "超时返回，指定网站不能访问，或者你的网络出现问题，你可以把参数中的＂超时返回＂的值"
          "设置长一些。")
          .bytes();

  const int64_t threads_at_start = hardening::ThreadCount();
  int wrong = 0;
  Figures settled{};
  const auto start = Clock::now();
  for (int i = 1; i <= kRequests; ++i) {
    if (i % kTimeOutEvery == 0) {
      // A time-out of 0 s ends the wait at its first wake-up; the worker runs on by itself.
      wrong += Get(slow, 0) != time_out_text;
    } else {
      wrong += Get(small) != "small";
    }
    if (i == kSettleRequests) {
      AwaitThreads(threads_at_start, std::chrono::seconds(10));
      settled = Now();
    }
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  AwaitThreads(threads_at_start, std::chrono::seconds(30));
  const Figures end = Now();

  std::printf(
      "%d requests (%d time-outs with abandoned workers) in %.1f s, %.0f us each, "
      "%d wrong results\n",
      kRequests, kRequests / kTimeOutEvery, seconds, seconds * 1e6 / kRequests, wrong);
  Print("after the first 100:", settled);
  Print("at the end:", end);
  const int64_t resident_growth = end.resident_kib - settled.resident_kib;
  const int64_t descriptor_growth = end.descriptors - settled.descriptors;
  std::printf("growth: RSS %+lld KiB (bound %lld), fds %+lld (bound %lld), threads %+lld\n",
              static_cast<long long>(resident_growth), static_cast<long long>(kResidentGrowthKiB),
              static_cast<long long>(descriptor_growth), static_cast<long long>(kDescriptorGrowth),
              static_cast<long long>(end.threads - settled.threads));

  hardening::ResetPeakResident();
  const int64_t before_large = hardening::ResidentKiB();
  const auto large_start = Clock::now();
  const size_t large_size = Get(servers.Url("web") + "/large.bin", 600).size();
  const double large_seconds = std::chrono::duration<double>(Clock::now() - large_start).count();
  const double peak_over_body =
      static_cast<double>(hardening::PeakResidentKiB() - before_large) * 1024 / kLargeBody;
  const int64_t after_large = hardening::ResidentKiB();
  std::printf(
      "512 MiB reply: %zu bytes in %.2f s (%.0f MiB/s), peak above start %.2f x body "
      "(bound %.1f), RSS %lld -> %lld KiB after the body is released\n",
      large_size, large_seconds, (kLargeBody >> 20) / large_seconds, peak_over_body,
      kLargePeakOverBody, static_cast<long long>(before_large),
      static_cast<long long>(after_large));

  const bool within = wrong == 0 && resident_growth <= kResidentGrowthKiB &&
                      descriptor_growth <= kDescriptorGrowth &&
                      large_size == static_cast<size_t>(kLargeBody) &&
                      peak_over_body <= kLargePeakOverBody;
  std::printf("%s\n", within ? "within bounds" : "OUT OF BOUNDS");
  return within ? 0 : 1;
}
