// Conversions of reply texts between code pages: UTF-8 or Big5 to the GBK of the system's
// texts, through UTF-16, and traditional Chinese characters to simplified ones. Plain
// functions without state, safe on any thread; a code page the converter does not support
// gives the empty result, and invalid input bytes are replaced, never a failure.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/runtime/text.h"

namespace web_request {

// The GBK form of a UTF-8 text; a character GBK lacks becomes "?" (0x3F).
// Utf8ToGbk("中文" as UTF-8) holds D6 D0 CE C4.
[[nodiscard]] runtime::Text Utf8ToGbk(const runtime::Text& text);

// The text read in code_page (CP_UTF8 when not given; a given 0 is CP_ACP) as UTF-16 units,
// low byte first, ending with one zero unit. "AB" gives 41 00 42 00 00 00; the empty text
// gives 00 00; an unsupported code page gives the empty ByteSet.
[[nodiscard]] runtime::ByteSet MultiByteToUtf16(const runtime::Text& text,
                                                std::optional<uint32_t> code_page = {});

// The UTF-16 units (low byte first) up to their first zero unit, or to the end of the
// ByteSet, as a text in code_page (CP_ACP when not given). A character the code page lacks
// becomes its default character; an unsupported code page gives the empty text.
[[nodiscard]] runtime::Text Utf16ToMultiByte(const runtime::ByteSet& units,
                                             std::optional<uint32_t> code_page = {});

// The GBK form of a Big5 text with traditional characters simplified: ToSimplifiedChinese
// of Big5ToGbk. B0 EA BB 79 (國語) gives B9 FA D3 EF (国语).
[[nodiscard]] runtime::Text Big5ToSimplifiedGbk(const runtime::Text& text);

// The GBK form of a Big5 text, characters kept as they are; a character GBK lacks becomes
// "?" (0x3F). B0 EA BB 79 (國語) gives 87 F8 D5 5A.
[[nodiscard]] runtime::Text Big5ToGbk(const runtime::Text& text);

// The GBK text with each traditional character replaced by its simplified form, one
// character for one, so the byte length never changes. 87 F8 D5 5A gives B9 FA D3 EF.
[[nodiscard]] runtime::Text ToSimplifiedChinese(const runtime::Text& text);

// count zero bytes; the empty ByteSet for a count below 1.
[[nodiscard]] runtime::ByteSet ZeroBytes(int32_t count);

// count spaces; the empty text for a count below 1.
[[nodiscard]] runtime::Text SpaceText(int32_t count);

}  // namespace web_request
