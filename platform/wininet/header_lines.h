// Header lines of a request as the caller writes them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace wininet {

// The lines of a header block: split at every CR or LF, empty lines dropped, so no line can
// carry a line end of its own into the request.
std::vector<std::string> SplitHeaderBlock(std::string_view block);

// True when `line` carries the field `name` (the part before its first ':', blanks trimmed,
// compared without regard to case).
bool HasHeaderName(std::string_view line, std::string_view name);

// True when any of `lines` carries the field `name`.
bool AnyHasHeaderName(const std::vector<std::string>& lines, std::string_view name);

}  // namespace wininet
