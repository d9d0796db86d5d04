// The code-page conversions on arbitrary bytes: UTF-8, Big5, GBK and the system code page to
// UTF-16 and back, Big5 to GBK and the traditional-to-simplified mapping.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "platform/runtime/text.h"
#include "web_request/code_pages.h"

namespace {

using runtime::ByteSet;
using runtime::Text;
using web_request::MultiByteToUtf16;
using web_request::Utf16ToMultiByte;

constexpr uint32_t kAnsi = 0;
constexpr uint32_t kGbk = 936;
constexpr uint32_t kBig5 = 950;
constexpr uint32_t kUtf8 = 65001;

// The UTF-16 form: whole units, one zero unit, and it is the last (invalid bytes are replaced,
// never turned into a zero).
void CheckUtf16Form(const ByteSet& units) {
  const std::string& bytes = units.bytes();
  FUZZ_CHECK(bytes.size() >= 2 && bytes.size() % 2 == 0);
  for (size_t i = 0; i < bytes.size(); i += 2) {
    const bool zero = bytes[i] == 0 && bytes[i + 1] == 0;
    FUZZ_CHECK(zero == (i + 2 == bytes.size()));
  }
}

// A GBK text made by the converter reads back as itself.
void CheckValidGbk(const Text& gbk) {
  const ByteSet wide = MultiByteToUtf16(gbk, kGbk);
  CheckUtf16Form(wide);
  FUZZ_CHECK(Utf16ToMultiByte(wide, kGbk) == gbk);
  // Traditional to simplified keeps the byte length of valid GBK.
  FUZZ_CHECK(web_request::ToSimplifiedChinese(gbk).bytes().size() == gbk.bytes().size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const Text text(bytes);

  for (const uint32_t page : {kUtf8, kGbk, kBig5, kAnsi})
    CheckUtf16Form(MultiByteToUtf16(text, page));
  CheckUtf16Form(MultiByteToUtf16(text));

  const Text from_utf8 = web_request::Utf8ToGbk(text);
  if (fuzz::IsAscii(text.bytes())) FUZZ_CHECK(from_utf8 == text);
  CheckValidGbk(from_utf8);
  // Back to UTF-8 and again to GBK gives the same GBK.
  const Text utf8 = Utf16ToMultiByte(MultiByteToUtf16(from_utf8, kGbk), kUtf8);
  FUZZ_CHECK(web_request::Utf8ToGbk(utf8) == from_utf8);

  const Text from_big5 = web_request::Big5ToGbk(text);
  if (fuzz::IsAscii(text.bytes())) FUZZ_CHECK(from_big5 == text);
  CheckValidGbk(from_big5);
  FUZZ_CHECK(web_request::Big5ToSimplifiedGbk(text) == web_request::ToSimplifiedChinese(from_big5));

  // Arbitrary bytes: the mapping never grows the text; arbitrary units stop at a zero unit.
  FUZZ_CHECK(web_request::ToSimplifiedChinese(text).bytes().size() <= text.bytes().size());
  const ByteSet units(bytes);
  const Text narrow = Utf16ToMultiByte(units, kGbk);
  size_t zero_unit = 0;
  while (zero_unit + 1 < bytes.size() && (bytes[zero_unit] != 0 || bytes[zero_unit + 1] != 0)) {
    zero_unit += 2;
  }
  FUZZ_CHECK(Utf16ToMultiByte(ByteSet(bytes.substr(0, zero_unit)), kGbk) == narrow);
  return 0;
}
