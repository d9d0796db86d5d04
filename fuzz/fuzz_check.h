// Property checks of the fuzz targets: a failed check prints what broke and aborts, so
// libFuzzer keeps the input as a crash.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

// Aborts with the failed condition and its place when condition is false.
#define FUZZ_CHECK(condition)                                                                \
  do {                                                                                       \
    if (!(condition)) {                                                                      \
      std::fprintf(stderr, "%s:%d: property failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                          \
    }                                                                                        \
  } while (false)

// The input cut into the fields between zero bytes (a Text never holds one), at least count
// of them (missing fields are empty).
inline std::vector<std::string> Fields(std::string_view input, size_t count) {
  std::vector<std::string> fields;
  for (size_t at = 0;;) {
    const size_t zero = input.find('\0', at);
    fields.emplace_back(input.substr(at, zero - at));
    if (zero == std::string_view::npos) break;
    at = zero + 1;
  }
  if (fields.size() < count) fields.resize(count);
  return fields;
}

// ASCII letters folded to lower case, every other byte kept.
inline std::string FoldedAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace fuzz
