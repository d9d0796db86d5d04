#include "web_request/text_slicing.h"

#include "platform/win32/gbk_literal.h"

namespace web_request {
namespace {

using runtime::Text;

// The notation that stands for a double quote inside a marker.
const Text& QuoteNotation() {
  static const Text notation = win32::GbkText("#引号");
  return notation;
}

// Rewrites every "#引号" in the caller's marker into a double quote.
void RewriteQuoteNotation(Text& marker) {
  if (runtime::FindText(marker, QuoteNotation(), 1, false) > 0) {
    marker = runtime::ReplaceOccurrences(marker, QuoteNotation(), "\"", 1, runtime::kAllOccurrences,
                                         true);
  }
}

}  // namespace

Text TextBetween(const Text& source_text, Text& left_marker, Text& right_marker,
                 int32_t start_position, bool case_sensitive) {
  RewriteQuoteNotation(left_marker);
  RewriteQuoteNotation(right_marker);
  const bool ignore_case = !case_sensitive;

  const int32_t left_at = runtime::FindText(source_text, left_marker, start_position, ignore_case);
  if (left_at < 1) return Text();
  // Everything behind this occurrence of the left marker.
  const Text rest = runtime::TextRight(source_text, runtime::TextByteLength(source_text) - left_at -
                                                        runtime::TextByteLength(left_marker) + 1);

  // The same start position, counted from the first byte of the rest.
  const int32_t right_at = runtime::FindText(rest, right_marker, start_position, ignore_case);
  if (right_at < 1) return Text();
  return runtime::TextLeft(rest, right_at - 1);
}

Text TextBefore(const Text& source_text, const Text& delimiter, int32_t start_position,
                bool ignore_case) {
  if (start_position <= 0) start_position = 1;
  const int32_t at = runtime::FindText(source_text, delimiter, start_position, ignore_case);
  if (at < 1) return Text();
  return runtime::TextLeft(source_text, at - 1);
}

}  // namespace web_request
