/*
 * Splits a caller's header block into lines and tests whether a line carries a given field, judged
 * only by the text before its first colon.
 */
#include "platform/wininet/header_lines.h"

#include <algorithm>

#include "platform/wininet/ascii_text.h"

namespace wininet {

std::vector<std::string> SplitHeaderBlock(std::string_view block) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < block.size()) {
    // A missing CR or LF gives npos, which is clamped to the end. For "a\r\nb" the CR ends "a",
    // the empty span before the LF is skipped, and "b" runs to the end.
    const size_t end = std::min(block.find_first_of("\r\n", start), block.size());
    if (end > start) lines.emplace_back(block.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

bool HasHeaderName(std::string_view line, std::string_view name) {
  const size_t colon = line.find(':');
  if (colon == std::string_view::npos) return false;
  return EqualsIgnoreCase(TrimBlanks(line.substr(0, colon)), name);
}

bool AnyHasHeaderName(const std::vector<std::string>& lines, std::string_view name) {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& line) { return HasHeaderName(line, name); });
}

}  // namespace wininet
