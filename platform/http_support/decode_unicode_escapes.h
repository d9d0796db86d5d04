// Decoding of the \uXXXX escapes that JSON-style service replies use for Chinese text.
// A plain function without state, safe on any thread.
#pragma once

#include "platform/runtime/text.h"

namespace http_support {

// The text with every escape of a backslash, the letter "u" and four hexadecimal digits
// replaced by the GBK form of the UTF-16 unit it names; when the text holds no "\u", a
// percent sign takes the backslash's place ("%u4E2D"). Two escapes that form a surrogate
// pair give one character. Every other byte stays as it is (the input is GBK text), and so
// does an escape cut short, with a non-hexadecimal digit, or naming U+0000 (a Text cannot
// hold a zero byte). A character GBK lacks, a lone surrogate included, becomes "?" (0x3F).
// DecodeUnicodeEscapes("a\\u4e2d") holds 61 D6 D0; the empty text gives the empty text.
[[nodiscard]] runtime::Text DecodeUnicodeEscapes(const runtime::Text& text);

}  // namespace http_support
