// FindText, TextBetween and TextBefore with arbitrary texts, markers, starts and case flags.
// Input: a flag byte (bit 0: the case flag), a start byte (signed), then the source, the first
// marker and the second marker, separated by zero bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "platform/runtime/text.h"
#include "web_request/text_slicing.h"

namespace {

using runtime::Text;

constexpr std::string_view kQuoteNotation = "#\xD2\xFD\xBA\xC5";  // #引号

bool IsLead(char byte) { return static_cast<unsigned char>(byte) >= 0x80; }

// True when a character begins at index for a walk that starts at from: a byte of 0x80 or
// above takes the next byte along.
bool OnCharacterBoundary(std::string_view text, size_t from, size_t index) {
  size_t at = from;
  while (at < index) at += IsLead(text[at]) && at + 1 < text.size() ? 2 : 1;
  return at == index;
}

// Byte for byte, or (ignore_case) equal once ASCII letters are folded.
bool LooselyMatchesAt(std::string_view text, size_t index, std::string_view search,
                      bool ignore_case) {
  if (index > text.size() || text.size() - index < search.size()) return false;
  const std::string_view here = text.substr(index, search.size());
  return ignore_case ? fuzz::FoldedAscii(here) == fuzz::FoldedAscii(search) : here == search;
}

void CheckFindText(const Text& text, const Text& search, int32_t start, bool ignore_case) {
  const std::string_view t = text.bytes();
  const std::string_view s = search.bytes();
  const int32_t found = runtime::FindText(text, search, start, ignore_case);
  const size_t from = start < 1 ? 0 : static_cast<size_t>(start) - 1;
  if (from >= t.size()) return FUZZ_CHECK(found == -1);
  if (s.empty()) return FUZZ_CHECK(found == 1);
  FUZZ_CHECK(found == -1 || (found >= 1 && static_cast<size_t>(found) <= t.size()));
  const size_t end = found == -1 ? t.size() : static_cast<size_t>(found) - 1;
  if (found != -1) {
    FUZZ_CHECK(end >= from);
    FUZZ_CHECK(OnCharacterBoundary(t, from, end));
    FUZZ_CHECK(LooselyMatchesAt(t, end, s, ignore_case));
  }
  // No character before the one found (or none at all) starts an exact occurrence.
  for (size_t at = from; at < end; at += IsLead(t[at]) && at + 1 < t.size() ? 2 : 1) {
    FUZZ_CHECK(!LooselyMatchesAt(t, at, s, false));
  }
}

void CheckTextBetween(const Text& source, const Text& left, const Text& right, int32_t start,
                      bool case_sensitive) {
  Text left_marker = left;
  Text right_marker = right;
  const Text between =
      web_request::TextBetween(source, left_marker, right_marker, start, case_sensitive);
  // The notation is gone from both markers, and a second call changes nothing.
  FUZZ_CHECK(runtime::FindText(left_marker, Text(kQuoteNotation)) == -1);
  FUZZ_CHECK(runtime::FindText(right_marker, Text(kQuoteNotation)) == -1);
  Text left_again = left_marker;
  Text right_again = right_marker;
  FUZZ_CHECK(web_request::TextBetween(source, left_again, right_again, start, case_sensitive) ==
             between);
  FUZZ_CHECK(left_again == left_marker && right_again == right_marker);

  FUZZ_CHECK(source.bytes().find(between.bytes()) != std::string::npos);
  if (between.empty()) return;
  FUZZ_CHECK(!right_marker.empty());
  // The field stands between the two markers in the source.
  const std::string framed = left_marker.bytes() + between.bytes() + right_marker.bytes();
  if (case_sensitive) {
    FUZZ_CHECK(source.bytes().find(framed) != std::string::npos);
  } else {
    FUZZ_CHECK(fuzz::FoldedAscii(source.bytes()).find(fuzz::FoldedAscii(framed)) !=
               std::string::npos);
  }
}

void CheckTextBefore(const Text& source, const Text& delimiter, int32_t start, bool ignore_case) {
  const Text before = web_request::TextBefore(source, delimiter, start, ignore_case);
  FUZZ_CHECK(source.bytes().starts_with(before.bytes()));
  if (start <= 1) FUZZ_CHECK(web_request::TextBefore(source, delimiter, 1, ignore_case) == before);
  if (before.empty()) return;
  // The delimiter follows the field.
  FUZZ_CHECK(
      LooselyMatchesAt(source.bytes(), before.bytes().size(), delimiter.bytes(), ignore_case));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const bool flag = (data[0] & 1) != 0;
  const int32_t start = static_cast<int8_t>(data[1]);
  const auto fields =
      fuzz::Fields(std::string_view(reinterpret_cast<const char*>(data) + 2, size - 2), 3);
  const Text source(fields[0]);
  const Text first(fields[1]);
  const Text second(fields[2]);

  CheckFindText(source, first, start, flag);
  CheckTextBetween(source, first, second, start, flag);
  CheckTextBefore(source, first, start, flag);
  return 0;
}
