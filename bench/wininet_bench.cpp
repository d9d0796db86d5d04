// The WinINet layer against plain libcurl on the same local nginx: a small GET and a 256 MiB
// body, each exchange on a fresh connection in both, timed in pairs that alternate which side
// goes first, after a warm-up pair. Prints the median and spread of the per-pair ratios and the
// peak memory.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <sys/resource.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/paired_ratios.h"
#include "platform/wininet/wininet.h"
#include "tests/support/local_servers.h"

namespace {

// 256 << 20 is 268435456 bytes (256 MiB), the same size main gives big.bin, so BM_BigBody can
// expect exactly this many bytes.
constexpr int64_t kBigBody = int64_t{256} << 20;

// Set in main before any benchmark runs; LayerGet and CurlGet read the web server's port and URL
// from it.
test_support::LocalServers* servers = nullptr;

// ru_maxrss is a high-water mark, so this never falls during the run; callers divide by 1024 to
// report MiB.
int64_t MaxRssKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Opens its own session, connection and request on each call, so no connection is reused between
// exchanges. Returns the bytes read, or -1 when the send fails; handles are closed innermost
// first.
int64_t LayerGet(const char* path, wininet::DWORD read_size) {
  using namespace wininet;
  HINTERNET internet = InternetOpenA("bench", INTERNET_OPEN_TYPE_DIRECT, "", "", 0);
  HINTERNET connection = InternetConnectA(internet, "127.0.0.1", servers->Port("web"), "", "",
                                          INTERNET_SERVICE_HTTP, 0, 0);
  HINTERNET request = HttpOpenRequestA(connection, "GET", path, "HTTP/1.1", "", nullptr,
                                       INTERNET_FLAG_RELOAD | INTERNET_FLAG_NEED_FILE, 0);
  int64_t total = -1;
  if (HttpSendRequestA(request, "", 0, nullptr, 0)) {
    std::vector<char> buffer(read_size);
    DWORD count = 0;
    // The loop stops at a zero-byte read (end of body) or a failed read; a failed read leaves a
    // short total, which expect_body then rejects.
    total = 0;
    while (InternetReadFile(request, buffer.data(), read_size, &count) && count > 0) total += count;
  }
  InternetCloseHandle(request);
  InternetCloseHandle(connection);
  InternetCloseHandle(internet);
  return total;
}

// Returning size * count tells libcurl every byte was taken; any other value would abort the
// transfer.
size_t CountBytes(char*, size_t size, size_t count, void* total) {
  *static_cast<int64_t*>(total) += static_cast<int64_t>(size * count);
  return size * count;
}

int64_t CurlGet(const char* path) {
  CURL* easy = curl_easy_init();
  const std::string url = servers->Url("web") + path;
  int64_t total = 0;
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  // An empty proxy string turns proxy use off, even when proxy variables are set in the
  // environment.
  curl_easy_setopt(easy, CURLOPT_PROXY, "");
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_USERAGENT, "bench");
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &CountBytes);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &total);
  // A failed transfer yields -1, as in LayerGet, so both sides fail the same body check.
  const bool ok = curl_easy_perform(easy) == CURLE_OK;
  curl_easy_cleanup(easy);
  return ok ? total : -1;
}

// Runs the layer's GET of `path` against curl's in alternating pairs, one pair per iteration;
// sets each side's peak memory and the process's, and hands the pairs to `report`.
template <typename Report>
void RunPairs(benchmark::State& state, const char* path, int64_t bytes_each,
              wininet::DWORD read_size, Report report) {
  // Taken before the pairs run, so rss_growth_MiB shows how far this benchmark raised the peak.
  const int64_t maxrss_before = MaxRssKiB();
  int64_t layer_peak_kib = 0;
  int64_t curl_peak_kib = 0;
  // For example, the small GET expects 11 bytes; a -1 or a truncated body marks the run as failed.
  const auto expect_body = [&](int64_t received) {
    if (received != bytes_each) state.SkipWithError("GET failed or body incomplete");
  };
  bench::AlternatingPairs pairs(
      [&] {
        return bench::SecondsAndPeak([&] { expect_body(LayerGet(path, read_size)); },
                                     &layer_peak_kib);
      },
      [&] { return bench::SecondsAndPeak([&] { expect_body(CurlGet(path)); }, &curl_peak_kib); });
  // Each iteration times one pair, so Iterations(300) gives 300 pairs.
  for (auto _ : state) pairs.TimeNext();
  state.counters["layer_peak_MiB"] = static_cast<double>(layer_peak_kib) / 1024;
  state.counters["curl_peak_MiB"] = static_cast<double>(curl_peak_kib) / 1024;
  state.counters["maxrss_MiB"] = static_cast<double>(MaxRssKiB()) / 1024;
  // This is 0 when an earlier benchmark already pushed the peak higher than this one did.
  state.counters["rss_growth_MiB"] = static_cast<double>(MaxRssKiB() - maxrss_before) / 1024;
  report(pairs);
}

void BM_SmallGet(benchmark::State& state) {
  // 11 is the length of "hello world", the file main serves as small.txt.
  RunPairs(state, "/small.txt", 11, 2048, [&](const auto& pairs) {
    state.counters["layer_us"] = pairs.MeanOursSeconds() * 1e6;
    state.counters["curl_us"] = pairs.MeanAnchorSeconds() * 1e6;
    bench::RecordRatios("small GET latency, layer / curl (above 1: layer slower; goal <= 1.2)",
                        pairs.TimeRatios());
  });
}

void BM_BigBody(benchmark::State& state) {
  // This is the Arg value, 2048 or 65536, used as the layer's InternetReadFile size.
  const auto read_size = static_cast<wininet::DWORD>(state.range(0));
  RunPairs(state, "/big.bin", kBigBody, read_size, [&](const auto& pairs) {
    // With 256 MiB read in 0.5 s on average, the throughput is 512 MiB/s.
    const double mib = static_cast<double>(kBigBody) / (1 << 20);
    state.counters["layer_MiB_per_s"] = mib / pairs.MeanOursSeconds();
    state.counters["curl_MiB_per_s"] = mib / pairs.MeanAnchorSeconds();
    bench::RecordRatios("body throughput, layer reading " + std::to_string(read_size) +
                            " bytes at a time / curl (above 1: layer faster; goal >= 0.8)",
                        pairs.ThroughputRatios());
  });
}

BENCHMARK(BM_SmallGet)->Iterations(300)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BigBody)
    ->Arg(2048)
    ->Arg(65536)
    ->Iterations(10)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // This must run before any easy handle is created in CurlGet.
  curl_global_init(CURL_GLOBAL_ALL);
  // The sized file is 268435456 bytes, matching kBigBody.
  servers = new test_support::LocalServers(
      R"({"servers": [{"name": "web", "kind": "nginx", "files": {"small.txt": "hello world"},
                       "sized_files": {"big.bin": 268435456}}]})");
  if (!servers->ok()) {
    std::fprintf(stderr, "nginx did not start\n");
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  // Printed once, after every benchmark has recorded its ratios.
  bench::PrintRatioSummaries();
  std::printf("peak memory (maxrss): %.1f MiB\n", static_cast<double>(MaxRssKiB()) / 1024);
  delete servers;
  return 0;
}
