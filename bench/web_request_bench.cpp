// WebRequest against plain libcurl on a fresh thread per request, each pair measured in the
// same iteration so the ratios come from one run; and the lateness of a 10 ms timer while a
// request waits.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <stdlib.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/local_servers.h"
#include "tests/support/private_cookie_file.h"
#include "web_request/request_driver.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int64_t kLargeBody = 256LL << 20;

test_support::LocalServers& Servers() {
  static auto* servers = new test_support::LocalServers(
      R"({"servers": [{"name": "web", "kind": "nginx", "files": {"small.txt": "small"},
          "sized_files": {"large.bin": 268435456}},
          {"name": "script", "kind": "scripted"}]})");
  return *servers;
}

size_t Append(char* data, size_t size, size_t count, void* body) {
  static_cast<std::string*>(body)->append(data, size * count);
  return size * count;
}

// One GET through libcurl on a thread of its own; the body's size.
size_t CurlGet(const std::string& url) {
  size_t received = 0;
  std::thread([&] {
    std::string body;
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Append);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    received = body.size();
  }).join();
  return received;
}

size_t WebRequestGet(const std::string& url) {
  runtime::Text text(url.c_str());
  return web_request::WebRequest(text).bytes().size();
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Resident-set high-water mark since the last reset, in bytes.
int64_t PeakResidentBytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stoll(line.substr(6)) * 1024;
  }
  return 0;
}
int64_t ResidentBytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stoll(line.substr(6)) * 1024;
  }
  return 0;
}
void ResetPeakResident() { std::ofstream("/proc/self/clear_refs") << "5"; }

void SmallGetLatency(benchmark::State& state) {
  const std::string url = Servers().Url("web") + "/small.txt";
  double request_seconds = 0;
  double curl_seconds = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    benchmark::DoNotOptimize(WebRequestGet(url));
    request_seconds += Seconds(Clock::now() - start);
    start = Clock::now();
    benchmark::DoNotOptimize(CurlGet(url));
    curl_seconds += Seconds(Clock::now() - start);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["webrequest_us"] = request_seconds / n * 1e6;
  state.counters["curl_thread_us"] = curl_seconds / n * 1e6;
  state.counters["latency_ratio"] = request_seconds / curl_seconds;
}
BENCHMARK(SmallGetLatency)->Iterations(300)->UseRealTime()->Unit(benchmark::kMicrosecond);

void LargeBody(benchmark::State& state) {
  const std::string url = Servers().Url("web") + "/large.bin";
  double request_seconds = 0;
  double curl_seconds = 0;
  int64_t request_peak = 0;
  int64_t curl_peak = 0;
  for (auto _ : state) {
    ResetPeakResident();
    int64_t base = ResidentBytes();
    auto start = Clock::now();
    if (WebRequestGet(url) != static_cast<size_t>(kLargeBody)) state.SkipWithError("short body");
    request_seconds += Seconds(Clock::now() - start);
    request_peak = std::max(request_peak, PeakResidentBytes() - base);

    ResetPeakResident();
    base = ResidentBytes();
    start = Clock::now();
    if (CurlGet(url) != static_cast<size_t>(kLargeBody)) state.SkipWithError("short body");
    curl_seconds += Seconds(Clock::now() - start);
    curl_peak = std::max(curl_peak, PeakResidentBytes() - base);
  }
  const double n = static_cast<double>(state.iterations());
  const double mib = static_cast<double>(kLargeBody) / (1 << 20);
  state.counters["webrequest_MiB_per_s"] = mib * n / request_seconds;
  state.counters["curl_thread_MiB_per_s"] = mib * n / curl_seconds;
  state.counters["throughput_ratio"] = curl_seconds / request_seconds;
  state.counters["webrequest_peak_over_body"] = static_cast<double>(request_peak) / kLargeBody;
  state.counters["curl_peak_over_body"] = static_cast<double>(curl_peak) / kLargeBody;
}
BENCHMARK(LargeBody)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

void TimerLatenessDuringRequest(benchmark::State& state) {
  const std::string url = Servers().Url("script") + "/slow?delay_ms=2000";
  std::vector<double> lateness_ms;
  for (auto _ : state) {
    QElapsedTimer clock;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    qint64 last = 0;
    QObject::connect(&timer, &QTimer::timeout, [&] {
      const qint64 now = clock.nsecsElapsed();
      lateness_ms.push_back(static_cast<double>(now - last) / 1e6 - 10.0);
      last = now;
    });
    clock.start();
    timer.start(10);
    WebRequestGet(url);
  }
  std::sort(lateness_ms.begin(), lateness_ms.end());
  const auto at = [&](double q) {
    return lateness_ms.empty() ? 0.0
                               : lateness_ms[static_cast<size_t>(q * (lateness_ms.size() - 1))];
  };
  state.counters["ticks"] = static_cast<double>(lateness_ms.size());
  state.counters["late_p50_ms"] = at(0.5);
  state.counters["late_p99_ms"] = at(0.99);
  state.counters["late_max_ms"] = at(1.0);
}
BENCHMARK(TimerLatenessDuringRequest)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  const test_support::PrivateCookieFile cookie_file;
  QCoreApplication application(argc, argv);
  curl_global_init(CURL_GLOBAL_DEFAULT);
  if (!Servers().ok()) return 1;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
