// The code points that Unicode marks as default-ignorable (drawn as nothing when a font lacks
// them). GBK has none of them, and a converter may be tempted to drop them silently.
#pragma once

#include <string>
#include <vector>

namespace test_support {

struct CodePointRange {
  char32_t first;
  char32_t last;
};

inline constexpr CodePointRange kInvisibleCharacters[] = {
    {0x00AD, 0x00AD},   {0x034F, 0x034F},   {0x061C, 0x061C}, {0x115F, 0x1160}, {0x17B4, 0x17B5},
    {0x180B, 0x180F},   {0x200B, 0x200F},   {0x202A, 0x202E}, {0x2060, 0x206F}, {0x3164, 0x3164},
    {0xFE00, 0xFE0F},   {0xFEFF, 0xFEFF},   {0xFFA0, 0xFFA0}, {0xFFF0, 0xFFF8}, {0x1BCA0, 0x1BCA3},
    {0x1D173, 0x1D17A}, {0xE0000, 0xE0FFF},
};

// Every code point of kInvisibleCharacters, in order.
inline std::vector<char32_t> InvisibleCodePoints() {
  std::vector<char32_t> points;
  for (const CodePointRange& range : kInvisibleCharacters) {
    for (char32_t c = range.first; c <= range.last; ++c) points.push_back(c);
  }
  return points;
}

// The UTF-16 units of one code point.
inline std::u16string Utf16Of(char32_t c) {
  if (c < 0x10000) return std::u16string(1, static_cast<char16_t>(c));
  c -= 0x10000;
  return {static_cast<char16_t>(0xD800 + (c >> 10)), static_cast<char16_t>(0xDC00 + (c & 0x3FF))};
}

}  // namespace test_support
