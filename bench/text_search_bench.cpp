// FindText beside the C library's memmem on the same 64 MiB texts, the search text standing
// at their end: ASCII, and GBK (Chinese with the ASCII punctuation, digits and line ends of
// ordinary text), each searched exactly and ignoring case.
#include <benchmark/benchmark.h>
#include <string.h>

#include <cstdint>
#include <random>
#include <string>

#include "platform/runtime/text.h"

namespace {

constexpr size_t kTextBytes = 64 << 20;
const runtime::Text kSearch = "\"down\":{\"error\":";

// Words, spaces, punctuation and line ends from a fixed seed.
runtime::Text AsciiText() {
  static const char* const kWords[] = {"speed",   "line",  "Upload", "download", "the",   "of",
                                       "Service", "reply", "value",  "member",   "query", "time"};
  std::mt19937 random(1);
  std::string text;
  text.reserve(kTextBytes);
  while (text.size() + kSearch.bytes().size() < kTextBytes) {
    text += kWords[random() % std::size(kWords)];
    const unsigned mark = random() % 16;
    text += mark == 0 ? "\n" : mark == 1 ? ", " : mark == 2 ? ": \"" : " ";
  }
  text.resize(kTextBytes - kSearch.bytes().size(), ' ');
  return runtime::Text(text + kSearch.bytes());
}

// GB2312 characters (rows B0-F7), a full-width comma now and then, ASCII digits and spaces,
// and a line end about every 80 bytes.
runtime::Text GbkText() {
  std::mt19937 random(2);
  std::string text;
  text.reserve(kTextBytes);
  size_t line = 0;
  while (text.size() + kSearch.bytes().size() < kTextBytes) {
    const unsigned kind = random() % 32;
    if (kind == 0) {
      text += "\xA3\xAC";  // ，
    } else if (kind == 1) {
      text += std::to_string(random() % 1000) + " ";
    } else {
      text += static_cast<char>(0xB0 + random() % 0x48);
      text += static_cast<char>(0xA1 + random() % 0x5E);
    }
    if (text.size() - line >= 80) {
      text += "\r\n";
      line = text.size();
    }
  }
  text.resize(kTextBytes - kSearch.bytes().size(), ' ');
  return runtime::Text(text + kSearch.bytes());
}

const runtime::Text& Text(bool gbk) {
  static const runtime::Text ascii = AsciiText();
  static const runtime::Text gbk_text = GbkText();
  return gbk ? gbk_text : ascii;
}

void Finish(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kTextBytes);
}

// state.range(0): 0 ASCII, 1 GBK.
void FindTextExact(benchmark::State& state) {
  const runtime::Text& text = Text(state.range(0) != 0);
  for (auto _ : state) benchmark::DoNotOptimize(runtime::FindText(text, kSearch));
  Finish(state);
}

void FindTextIgnoreCase(benchmark::State& state) {
  const runtime::Text& text = Text(state.range(0) != 0);
  for (auto _ : state) benchmark::DoNotOptimize(runtime::FindText(text, kSearch, 1, true));
  Finish(state);
}

void Memmem(benchmark::State& state) {
  const std::string& text = Text(state.range(0) != 0).bytes();
  const std::string& search = kSearch.bytes();
  for (auto _ : state) {
    benchmark::DoNotOptimize(memmem(text.data(), text.size(), search.data(), search.size()));
  }
  Finish(state);
}

BENCHMARK(FindTextExact)->ArgName("gbk")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(FindTextIgnoreCase)->ArgName("gbk")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Memmem)->ArgName("gbk")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
