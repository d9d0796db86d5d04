/*
 * Converts UTF-8 to GBK through UTF-16, calling each converter twice: first with capacity 0 for
 * the size, then into a buffer of exactly that size.
 */
#include "platform/win32/gbk_literal.h"

#include <string>

#include "platform/win32/code_page.h"

namespace win32 {

runtime::Text GbkText(std::string_view utf8) {
  // The converters return 0 for a zero length, so the empty literal is answered here.
  if (utf8.empty()) return {};
  const auto length = static_cast<int>(utf8.size());
  std::u16string wide(
      static_cast<size_t>(MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, nullptr, 0)), u'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, wide.data(), static_cast<int>(wide.size()));
  std::string gbk(
      static_cast<size_t>(WideCharToMultiByte(CP_GBK, 0, wide.data(), static_cast<int>(wide.size()),
                                              nullptr, 0, nullptr, nullptr)),
      '\0');
  // This repeats the sizing call's input and settings, so the converter only copies the output it
  // kept; characters GBK lacks become the code page's default byte.
  WideCharToMultiByte(CP_GBK, 0, wide.data(), static_cast<int>(wide.size()), gbk.data(),
                      static_cast<int>(gbk.size()), nullptr, nullptr);
  return runtime::Text(gbk);
}

}  // namespace win32
