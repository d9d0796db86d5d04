// The WinINet layer against plain libcurl on the same local nginx: a small GET and a 256 MiB
// body, each exchange on a fresh connection in both. Prints the ratios and the peak memory.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <sys/resource.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/wininet/wininet.h"
#include "tests/support/local_servers.h"

namespace {

constexpr int64_t kBigBody = int64_t{256} << 20;

test_support::LocalServers* servers = nullptr;

int64_t MaxRssKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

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
    total = 0;
    while (InternetReadFile(request, buffer.data(), read_size, &count) && count > 0) total += count;
  }
  InternetCloseHandle(request);
  InternetCloseHandle(connection);
  InternetCloseHandle(internet);
  return total;
}

size_t CountBytes(char*, size_t size, size_t count, void* total) {
  *static_cast<int64_t*>(total) += static_cast<int64_t>(size * count);
  return size * count;
}

int64_t CurlGet(const char* path) {
  CURL* easy = curl_easy_init();
  const std::string url = servers->Url("web") + path;
  int64_t total = 0;
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_PROXY, "");
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_USERAGENT, "bench");
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &CountBytes);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &total);
  const bool ok = curl_easy_perform(easy) == CURLE_OK;
  curl_easy_cleanup(easy);
  return ok ? total : -1;
}

void Finish(benchmark::State& state, int64_t bytes_each, int64_t rss_before) {
  state.SetBytesProcessed(state.iterations() * bytes_each);
  state.counters["maxrss_MiB"] = static_cast<double>(MaxRssKiB()) / 1024;
  state.counters["rss_growth_MiB"] = static_cast<double>(MaxRssKiB() - rss_before) / 1024;
}

void BM_SmallGet_Layer(benchmark::State& state) {
  const int64_t rss = MaxRssKiB();
  for (auto _ : state) {
    if (LayerGet("/small.txt", 2048) != 11) state.SkipWithError("layer GET failed");
  }
  Finish(state, 11, rss);
}

void BM_SmallGet_Curl(benchmark::State& state) {
  const int64_t rss = MaxRssKiB();
  for (auto _ : state) {
    if (CurlGet("/small.txt") != 11) state.SkipWithError("curl GET failed");
  }
  Finish(state, 11, rss);
}

void BM_BigBody_Layer(benchmark::State& state) {
  const int64_t rss = MaxRssKiB();
  for (auto _ : state) {
    if (LayerGet("/big.bin", static_cast<wininet::DWORD>(state.range(0))) != kBigBody) {
      state.SkipWithError("layer body incomplete");
    }
  }
  Finish(state, kBigBody, rss);
}

void BM_BigBody_Curl(benchmark::State& state) {
  const int64_t rss = MaxRssKiB();
  for (auto _ : state) {
    if (CurlGet("/big.bin") != kBigBody) state.SkipWithError("curl body incomplete");
  }
  Finish(state, kBigBody, rss);
}

BENCHMARK(BM_SmallGet_Layer)->UseRealTime();
BENCHMARK(BM_SmallGet_Curl)->UseRealTime();
BENCHMARK(BM_BigBody_Layer)->Arg(2048)->Arg(65536)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BigBody_Curl)->UseRealTime()->Unit(benchmark::kMillisecond);

// Keeps every run's time per iteration for the ratios printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) seconds_[run.benchmark_name()] = run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  // Prints the ratios, when a filter has not left their benchmarks out.
  void PrintRatios() const {
    for (const char* name :
         {"BM_SmallGet_Layer/real_time", "BM_SmallGet_Curl/real_time", "BM_BigBody_Curl/real_time",
          "BM_BigBody_Layer/2048/real_time", "BM_BigBody_Layer/65536/real_time"}) {
      if (!seconds_.contains(name)) return;
    }
    const auto ratio = [&](const char* layer, const char* curl) {
      return seconds_.at(layer) / seconds_.at(curl);
    };
    std::printf("small GET latency, layer / curl: %.2f (goal <= 1.2)\n",
                ratio("BM_SmallGet_Layer/real_time", "BM_SmallGet_Curl/real_time"));
    for (const char* layer :
         {"BM_BigBody_Layer/2048/real_time", "BM_BigBody_Layer/65536/real_time"}) {
      std::printf("body throughput, %s / curl: %.2f (goal >= 0.8)\n", layer,
                  1 / ratio(layer, "BM_BigBody_Curl/real_time"));
    }
    std::printf("peak memory (maxrss): %.1f MiB\n", static_cast<double>(MaxRssKiB()) / 1024);
  }

 private:
  std::map<std::string, double> seconds_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  curl_global_init(CURL_GLOBAL_ALL);
  servers = new test_support::LocalServers(
      R"({"servers": [{"name": "web", "kind": "nginx", "files": {"small.txt": "hello world"},
                       "sized_files": {"big.bin": 268435456}}]})");
  if (!servers->ok()) {
    std::fprintf(stderr, "nginx did not start\n");
    return 1;
  }
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  delete servers;
  return 0;
}
