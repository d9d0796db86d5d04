// GoogleTest printers for the run-time values, so failures show bytes, not object dumps.
#pragma once

#include <gtest/gtest.h>

#include <ostream>

#include "platform/runtime/text.h"

namespace runtime {

inline void PrintTo(const Text& text, std::ostream* out) {
  *out << testing::PrintToString(text.bytes());
}

inline void PrintTo(const ByteSet& bytes, std::ostream* out) {
  *out << "ByteSet" << testing::PrintToString(bytes.bytes());
}

}  // namespace runtime
