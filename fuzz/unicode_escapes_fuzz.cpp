// DecodeUnicodeEscapes on arbitrary texts, and on texts of escapes built from arbitrary units.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "platform/http_support/decode_unicode_escapes.h"
#include "platform/runtime/text.h"
#include "web_request/code_pages.h"

namespace {

using runtime::Text;

constexpr uint32_t kGbk = 936;

void CheckAnyText(const Text& text) {
  const Text decoded = http_support::DecodeUnicodeEscapes(text);
  // An escape of six bytes never gives more than two, and other bytes stay as they are.
  FUZZ_CHECK(decoded.bytes().size() <= text.bytes().size());
  if (text.bytes().find('u') == std::string::npos) FUZZ_CHECK(decoded == text);
}

// Units other than zero and surrogates, each written as an escape: the text decodes to the GBK
// form of the units, with the backslash and (in a text without "\u") with the percent sign.
void CheckEscapedUnits(std::string_view bytes) {
  std::u16string units;
  std::string backslashed;
  std::string percented;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const auto unit = static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                            static_cast<unsigned char>(bytes[i + 1]) << 8);
    if (unit == 0 || (unit >= 0xD800 && unit <= 0xDFFF)) continue;
    units.push_back(unit);
    char escape[8];
    std::snprintf(escape, sizeof escape, (unit & 1) ? "%04x" : "%04X", unsigned{unit});
    backslashed += std::string("\\u") + escape;
    percented += std::string("%u") + escape;
  }
  std::string unit_bytes;
  for (const char16_t unit : units) {
    unit_bytes.push_back(static_cast<char>(unit & 0xFF));
    unit_bytes.push_back(static_cast<char>(unit >> 8));
  }
  const Text expected = web_request::Utf16ToMultiByte(runtime::ByteSet(unit_bytes), kGbk);
  FUZZ_CHECK(http_support::DecodeUnicodeEscapes(Text(backslashed)) == expected);
  FUZZ_CHECK(http_support::DecodeUnicodeEscapes(Text(percented)) == expected);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  CheckAnyText(Text(bytes));
  CheckEscapedUnits(bytes);
  return 0;
}
