// Property checks of the fuzz targets: a failed check prints what broke and aborts, so
// libFuzzer keeps the input as a crash.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

// Aborts with the failed condition and its place when holds is false.
inline void Check(bool holds, const char* condition, const char* file, int line) {
  if (holds) return;
  std::fprintf(stderr, "%s:%d: property failed: %s\n", file, line, condition);
  std::abort();
}

// An expression, so a void function may return it.
#define FUZZ_CHECK(condition) ::fuzz::Check((condition), #condition, __FILE__, __LINE__)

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

// 0-based indexes at which a character begins for the double-byte walk from the first byte: a
// byte of 0x80 or above takes the next byte along.
inline std::vector<size_t> CharacterStarts(std::string_view text) {
  std::vector<size_t> starts;
  for (size_t at = 0; at < text.size();) {
    starts.push_back(at);
    at += static_cast<unsigned char>(text[at]) >= 0x80 && at + 1 < text.size() ? 2 : 1;
  }
  return starts;
}

// True when every byte is below 0x80, so every byte is a character of its own.
inline bool IsAscii(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

}  // namespace fuzz
