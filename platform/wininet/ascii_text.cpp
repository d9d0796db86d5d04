/*
 * ASCII-only helpers for protocol text that trim spaces and tabs, lower-case A-Z and compare
 * without case, all resting on LowerChar, which leaves every byte outside A-Z untouched.
 */
#include "platform/wininet/ascii_text.h"

#include <algorithm>

namespace wininet {
namespace {

char LowerChar(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

std::string LowerAscii(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(), LowerChar);
  return lower;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  // The four-iterator std::equal compares lengths too, so "Ab" and "abc" are unequal rather than
  // matched on a prefix.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return LowerChar(x) == LowerChar(y); });
}

}  // namespace wininet
