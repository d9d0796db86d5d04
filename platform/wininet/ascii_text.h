// Small ASCII text helpers of this layer (protocol texts: names, hosts, header fields).
#pragma once

#include <string>
#include <string_view>

namespace wininet {

// `text` without the blanks and tabs at both ends.
std::string_view TrimBlanks(std::string_view text);

// `text` with A-Z lower-cased; other bytes unchanged.
std::string LowerAscii(std::string_view text);

// True when `a` and `b` are equal with A-Z and a-z taken as the same.
bool EqualsIgnoreCase(std::string_view a, std::string_view b);

}  // namespace wininet
