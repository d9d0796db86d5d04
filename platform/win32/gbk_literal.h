// The program's Chinese constants are written as readable UTF-8 in the source and turned
// into the GBK bytes of a Text here, the one place that conversion happens.
#pragma once

#include <string_view>

#include "platform/runtime/text.h"

namespace win32 {

// The GBK (code page 936) form of a UTF-8 literal. GbkText("中文") holds D6 D0 CE C4.
[[nodiscard]] runtime::Text GbkText(std::string_view utf8);

}  // namespace win32
