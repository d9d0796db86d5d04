#include "web_request/code_pages.h"

#include <cstring>
#include <memory>
#include <string>

#include "platform/win32/code_page.h"

namespace web_request {
namespace {

// The UTF-16 units of a ByteSet, for a read up to the first zero unit that must stay inside
// the ByteSet: its own storage when it ends with a whole zero unit (as MultiByteToUtf16's
// results do), else a copy with an odd last byte dropped and a zero unit behind.
class Utf16Units {
 public:
  explicit Utf16Units(const runtime::ByteSet& bytes) {
    const size_t count = static_cast<size_t>(bytes.size()) / 2;
    if (bytes.size() % 2 == 0 && count > 0 &&
        reinterpret_cast<const win32::WCHAR*>(bytes.data())[count - 1] == u'\0') {
      units_ = reinterpret_cast<const win32::WCHAR*>(bytes.data());
      return;
    }
    copy_ = std::make_unique_for_overwrite<win32::WCHAR[]>(count + 1);
    std::memcpy(copy_.get(), bytes.data(), count * sizeof(win32::WCHAR));
    copy_[count] = u'\0';
    units_ = copy_.get();
  }

  [[nodiscard]] const win32::WCHAR* get() const { return units_; }

 private:
  std::unique_ptr<win32::WCHAR[]> copy_;
  const win32::WCHAR* units_ = nullptr;
};

win32::WCHAR* UnitsIn(runtime::ByteSet& bytes) {
  return reinterpret_cast<win32::WCHAR*>(bytes.data());
}

}  // namespace

runtime::ByteSet MultiByteToUtf16(const runtime::Text& text, std::optional<uint32_t> code_page) {
  const uint32_t page = code_page.value_or(win32::CP_UTF8);
  const int n = win32::MultiByteToWideChar(page, 0, text.c_str(), -1, nullptr, 0);
  runtime::ByteSet working = runtime::ZeroFilledBytes(2 * n);
  win32::MultiByteToWideChar(page, 0, text.c_str(), -1, UnitsIn(working), n);
  return working;
}

runtime::Text Utf16ToMultiByte(const runtime::ByteSet& units, std::optional<uint32_t> code_page) {
  const uint32_t page = code_page.value_or(win32::CP_ACP);
  const Utf16Units wide(units);
  const int n = win32::WideCharToMultiByte(page, 0, wide.get(), -1, nullptr, 0, nullptr, nullptr);
  std::string working = std::move(runtime::SpaceFilledText(n)).TakeBytes();
  win32::WideCharToMultiByte(page, 0, wide.get(), -1, working.data(), n, nullptr, nullptr);
  return runtime::Text(std::move(working));
}

runtime::Text Utf8ToGbk(const runtime::Text& text) {
  const runtime::ByteSet wide = MultiByteToUtf16(text);
  return Utf16ToMultiByte(wide, win32::CP_GBK);
}

runtime::Text Big5ToGbk(const runtime::Text& text) {
  const int n = win32::MultiByteToWideChar(win32::CP_BIG5, 0, text.c_str(), -1, nullptr, 0);
  runtime::ByteSet working = ZeroBytes(2 * n);
  win32::MultiByteToWideChar(win32::CP_BIG5, 0, text.c_str(), -1, UnitsIn(working), n);
  const int m = runtime::ByteSetLength(working) / 2;
  const Utf16Units units(working);
  // No default character: a character GBK lacks becomes "?" instead of a zero byte that
  // would cut the rest of the text off.
  const int k =
      win32::WideCharToMultiByte(win32::CP_GBK, 0, units.get(), m, nullptr, 0, nullptr, nullptr);
  std::string working_text = std::move(SpaceText(k)).TakeBytes();
  win32::WideCharToMultiByte(win32::CP_GBK, 0, units.get(), m, working_text.data(), k, nullptr,
                             nullptr);
  return runtime::Text(std::move(working_text));
}

runtime::Text ToSimplifiedChinese(const runtime::Text& text) {
  const int n = runtime::TextByteLength(text);
  std::string working = std::move(runtime::SpaceFilledText(n)).TakeBytes();
  win32::LCMapStringA(win32::LOCALE_ZH_CN, win32::LCMAP_SIMPLIFIED_CHINESE, text.c_str(), n,
                      working.data(), n);
  return runtime::Text(std::move(working));
}

runtime::Text Big5ToSimplifiedGbk(const runtime::Text& text) {
  return ToSimplifiedChinese(Big5ToGbk(text));
}

runtime::ByteSet ZeroBytes(int32_t count) { return runtime::ZeroFilledBytes(count); }

runtime::Text SpaceText(int32_t count) { return runtime::SpaceFilledText(count); }

}  // namespace web_request
