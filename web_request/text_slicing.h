// Cutting one field out of a text by markers.
#pragma once

#include <cstdint>

#include "platform/runtime/text.h"

namespace web_request {

// The bytes between the first left_marker at or after start_position and the first
// right_marker behind it, searched from start_position of that rest; empty when either is
// missing. "#引号" in a marker stands for a double quote and is rewritten so in the
// caller's variable before any search. Case-insensitive unless case_sensitive.
// TextBetween("a=1;b=2;", "b=", ";") == "2".
[[nodiscard]] runtime::Text TextBetween(const runtime::Text& source_text,
                                        runtime::Text& left_marker, runtime::Text& right_marker,
                                        int32_t start_position = 1, bool case_sensitive = false);

// The bytes from the first byte up to the first delimiter at or after start_position (0 and
// below count as 1); empty when it is missing. Exact unless ignore_case.
// TextBefore("a;b;c", ";", 3) == "a;b".
[[nodiscard]] runtime::Text TextBefore(const runtime::Text& source_text,
                                       const runtime::Text& delimiter, int32_t start_position = 1,
                                       bool ignore_case = false);

}  // namespace web_request
