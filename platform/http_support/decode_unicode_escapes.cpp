#include "platform/http_support/decode_unicode_escapes.h"

#include <optional>
#include <string>
#include <string_view>

#include "platform/win32/code_page.h"

namespace http_support {
namespace {

constexpr size_t kEscapeLength = 6;  // marker, "u", four hexadecimal digits

// The byte count of the character at position i: GBK lead bytes take their trail byte
// along, so a marker is never taken from the second byte of a double-byte character.
size_t CharacterLength(std::string_view text, size_t i) {
  const auto byte = static_cast<unsigned char>(text[i]);
  return byte >= 0x81 && byte <= 0xFE && i + 1 < text.size() ? 2 : 1;
}

bool HoldsBackslashU(std::string_view text) {
  for (size_t i = 0; i < text.size(); i += CharacterLength(text, i)) {
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'u') return true;
  }
  return false;
}

std::optional<char16_t> HexValue(std::string_view digits) {
  char16_t value = 0;
  for (const char c : digits) {
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      return std::nullopt;
    }
    value = static_cast<char16_t>(value << 4 | digit);
  }
  return value;
}

// The unit named by a complete escape at position i, nullopt when there is none there.
std::optional<char16_t> EscapeAt(std::string_view text, size_t i, char marker) {
  if (text.size() - i < kEscapeLength || text[i] != marker || text[i + 1] != 'u') {
    return std::nullopt;
  }
  const std::optional<char16_t> unit = HexValue(text.substr(i + 2, 4));
  if (unit == char16_t{0}) return std::nullopt;
  return unit;
}

// Appends the system's ANSI code page form of the decoded units; converting a run of
// escapes at once joins surrogate pairs into one character.
void AppendAnsi(std::string& out, const std::u16string& units) {
  if (units.empty()) return;
  const auto count = static_cast<int>(units.size());
  const int n = win32::WideCharToMultiByte(win32::CP_ACP, 0, units.data(), count, nullptr, 0,
                                           nullptr, nullptr);
  const size_t end = out.size();
  out.resize(end + static_cast<size_t>(n));
  win32::WideCharToMultiByte(win32::CP_ACP, 0, units.data(), count, out.data() + end, n, nullptr,
                             nullptr);
}

}  // namespace

runtime::Text DecodeUnicodeEscapes(const runtime::Text& text) {
  const std::string_view in = text.bytes();
  const char marker = HoldsBackslashU(in) ? '\\' : '%';
  std::string out;
  out.reserve(in.size());
  std::u16string run;  // units of consecutive escapes not yet converted
  for (size_t i = 0; i < in.size();) {
    if (const std::optional<char16_t> unit = EscapeAt(in, i, marker)) {
      run.push_back(*unit);
      i += kEscapeLength;
      continue;
    }
    AppendAnsi(out, run);
    run.clear();
    const size_t length = CharacterLength(in, i);
    out.append(in.substr(i, length));
    i += length;
  }
  AppendAnsi(out, run);
  return runtime::Text(std::string_view(out));
}

}  // namespace http_support
