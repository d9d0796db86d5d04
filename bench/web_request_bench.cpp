// WebRequest against plain libcurl on a fresh thread per request, whose body buffer is reserved
// from the announced length as the request path reserves its own; the two are timed in pairs
// that alternate which goes first, after a warm-up, and the median and spread of the per-pair
// ratios are printed at the end. Also the lateness of a 10 ms timer while a request waits.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <stdlib.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "bench/paired_ratios.h"
#include "tests/support/local_servers.h"
#include "tests/support/private_cookie_file.h"
#include "web_request/request_driver.h"

namespace {

constexpr int64_t kLargeBody = 256LL << 20;

test_support::LocalServers& Servers() {
  static auto* servers = new test_support::LocalServers(
      R"({"servers": [{"name": "web", "kind": "nginx", "files": {"small.txt": "small"},
          "sized_files": {"large.bin": 268435456}},
          {"name": "script", "kind": "scripted"}]})");
  return *servers;
}

// The body of one libcurl transfer and the transfer, which tells its announced length.
struct CurlBody {
  CURL* easy = nullptr;
  std::string bytes;
};

// Appends to the body, reserving the announced length at the first bytes so the body is
// copied once, as the request path reserves before its first read.
size_t AppendReserved(char* data, size_t size, size_t count, void* sink) {
  auto* body = static_cast<CurlBody*>(sink);
  curl_off_t announced = -1;
  if (body->bytes.empty() &&
      curl_easy_getinfo(body->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) == CURLE_OK &&
      announced > 0) {
    body->bytes.reserve(static_cast<size_t>(announced));
  }
  body->bytes.append(data, size * count);
  return size * count;
}

// One GET through libcurl on a thread of its own; the body's size.
size_t CurlGet(const std::string& url) {
  size_t received = 0;
  std::thread([&] {
    CurlBody body{curl_easy_init(), {}};
    curl_easy_setopt(body.easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(body.easy, CURLOPT_WRITEFUNCTION, AppendReserved);
    curl_easy_setopt(body.easy, CURLOPT_WRITEDATA, &body);
    curl_easy_perform(body.easy);
    curl_easy_cleanup(body.easy);
    received = body.bytes.size();
  }).join();
  return received;
}

size_t WebRequestGet(const std::string& url) {
  runtime::Text text(url.c_str());
  return web_request::WebRequest(text).bytes().size();
}

void SmallGetLatency(benchmark::State& state) {
  const std::string url = Servers().Url("web") + "/small.txt";
  bench::AlternatingPairs pairs(
      [&] { return bench::SecondsOf([&] { benchmark::DoNotOptimize(WebRequestGet(url)); }); },
      [&] { return bench::SecondsOf([&] { benchmark::DoNotOptimize(CurlGet(url)); }); });
  for (auto _ : state) pairs.TimeNext();
  state.counters["webrequest_us"] = pairs.MeanOursSeconds() * 1e6;
  state.counters["curl_thread_us"] = pairs.MeanAnchorSeconds() * 1e6;
  bench::RecordRatios("small GET latency, WebRequest / libcurl (above 1: WebRequest slower)",
                      pairs.TimeRatios());
}
BENCHMARK(SmallGetLatency)->Iterations(300)->UseRealTime()->Unit(benchmark::kMicrosecond);

void LargeBody(benchmark::State& state) {
  const std::string url = Servers().Url("web") + "/large.bin";
  int64_t request_peak_kib = 0;
  int64_t curl_peak_kib = 0;
  // Checked inside the timing: a comparison is nothing beside 256 MiB.
  const auto expect_large_body = [&](size_t received) {
    if (received != static_cast<size_t>(kLargeBody)) state.SkipWithError("short body");
  };
  bench::AlternatingPairs pairs(
      [&] {
        return bench::SecondsAndPeak([&] { expect_large_body(WebRequestGet(url)); },
                                     &request_peak_kib);
      },
      [&] {
        return bench::SecondsAndPeak([&] { expect_large_body(CurlGet(url)); }, &curl_peak_kib);
      });
  for (auto _ : state) pairs.TimeNext();
  const double mib = static_cast<double>(kLargeBody) / (1 << 20);
  const auto over_body = [](int64_t kib) { return static_cast<double>(kib << 10) / kLargeBody; };
  state.counters["webrequest_MiB_per_s"] = mib / pairs.MeanOursSeconds();
  state.counters["curl_thread_MiB_per_s"] = mib / pairs.MeanAnchorSeconds();
  state.counters["webrequest_peak_over_body"] = over_body(request_peak_kib);
  state.counters["curl_peak_over_body"] = over_body(curl_peak_kib);
  bench::RecordRatios(
      "256 MiB body throughput, WebRequest / libcurl into a reserved buffer (above 1: WebRequest "
      "faster)",
      pairs.ThroughputRatios());
}
BENCHMARK(LargeBody)->Iterations(10)->UseRealTime()->Unit(benchmark::kMillisecond);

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
  bench::PrintRatioSummaries();
  benchmark::Shutdown();
  return 0;
}
