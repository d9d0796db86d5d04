// Reply-body conversions against the converters underneath: ICU's plain two-step
// conversion through UTF-16 and glibc's iconv, on the same few MiB of mixed text.
#include <benchmark/benchmark.h>
#include <iconv.h>
#include <malloc.h>
#include <unicode/ucnv.h>

#include <string>

#include "web_request/code_pages.h"

namespace {

constexpr size_t kInputBytes = 4 << 20;

// glibc hands the heap top back to the system after each multi-MiB call and every next call
// pays page faults again, which on a virtual machine outweigh the conversions themselves.
// Fixed thresholds keep the memory mapped, so the figures compare the conversion work.
const int kKeepHeap = [] {
  mallopt(M_MMAP_THRESHOLD, 256 << 20);
  return mallopt(M_TRIM_THRESHOLD, 512 << 20);
}();

// A JSON-like reply of ASCII and traditional Chinese in UTF-8, repeated to kInputBytes.
const std::string& MixedUtf8() {
  static const std::string text = [] {
    const std::string piece =
        "{\"error\":\"0\",\"data\":\"\xE6\x82\xA8\xE7\x9A\x84\xE5\xAF\xAC\xE9\xA0\xBB"
        "\xE5\xB7\xB2\xE6\x8F\x90\xE9\x80\x9F\xEF\xBC\x8C\xE5\x9C\x8B\xE8\xAA\x9E "
        "\xE8\x87\xBA\xE7\x81\xA3\",\"before\":[512,4096],\"after\":[1024,8192],"
        "\"endtime\":\"2024-05-01 12:00\"}\n";
    std::string all;
    while (all.size() < kInputBytes) all += piece;
    return all;
  }();
  return text;
}

// Converts with ICU from one code page to another through UTF-16, buffers sized up front.
std::string IcuTwoStep(UConverter* from, UConverter* to, const std::string& in) {
  std::u16string wide(in.size(), u'\0');
  UErrorCode error = U_ZERO_ERROR;
  wide.resize(
      static_cast<size_t>(ucnv_toUChars(from, wide.data(), static_cast<int32_t>(wide.size()),
                                        in.data(), static_cast<int32_t>(in.size()), &error)));
  std::string out(wide.size() * 2, '\0');
  out.resize(
      static_cast<size_t>(ucnv_fromUChars(to, out.data(), static_cast<int32_t>(out.size()),
                                          wide.data(), static_cast<int32_t>(wide.size()), &error)));
  return out;
}

std::string Iconv(const char* to, const char* from, const std::string& in) {
  iconv_t cd = iconv_open(to, from);
  std::string out(in.size() * 2, '\0');
  char* source = const_cast<char*>(in.data());
  size_t source_left = in.size();
  char* target = out.data();
  size_t target_left = out.size();
  iconv(cd, &source, &source_left, &target, &target_left);
  iconv_close(cd);
  out.resize(out.size() - target_left);
  return out;
}

const std::string& MixedBig5() {
  static const std::string text = Iconv("BIG5", "UTF-8", MixedUtf8());
  return text;
}

void BM_Utf8ToGbk(benchmark::State& state) {
  const runtime::Text in(MixedUtf8());
  for (auto _ : state) benchmark::DoNotOptimize(web_request::Utf8ToGbk(in));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.bytes().size()));
}

void BM_IcuUtf8ToGbk(benchmark::State& state) {
  UErrorCode error = U_ZERO_ERROR;
  UConverter* utf8 = ucnv_open("UTF-8", &error);
  UConverter* gbk = ucnv_open("windows-936-2000", &error);
  for (auto _ : state) benchmark::DoNotOptimize(IcuTwoStep(utf8, gbk, MixedUtf8()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * MixedUtf8().size()));
  ucnv_close(utf8);
  ucnv_close(gbk);
}

void BM_IconvUtf8ToGbk(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(Iconv("GBK", "UTF-8", MixedUtf8()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * MixedUtf8().size()));
}

void BM_Big5ToSimplifiedGbk(benchmark::State& state) {
  const runtime::Text in(MixedBig5());
  for (auto _ : state) benchmark::DoNotOptimize(web_request::Big5ToSimplifiedGbk(in));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.bytes().size()));
}

void BM_IcuBig5ToGbk(benchmark::State& state) {
  UErrorCode error = U_ZERO_ERROR;
  UConverter* big5 = ucnv_open("windows-950-2000", &error);
  UConverter* gbk = ucnv_open("windows-936-2000", &error);
  for (auto _ : state) benchmark::DoNotOptimize(IcuTwoStep(big5, gbk, MixedBig5()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * MixedBig5().size()));
  ucnv_close(big5);
  ucnv_close(gbk);
}

void BM_IconvBig5ToGbk(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(Iconv("GBK", "BIG5", MixedBig5()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * MixedBig5().size()));
}

}  // namespace

BENCHMARK(BM_Utf8ToGbk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IcuUtf8ToGbk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IconvUtf8ToGbk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Big5ToSimplifiedGbk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IcuBig5ToGbk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IconvBig5ToGbk)->Unit(benchmark::kMillisecond);
