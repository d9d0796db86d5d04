// Test hooks of the in-memory file table.
#pragma once

#include <string>
#include <string_view>

#include "platform/runtime/memory_file.h"

namespace runtime {

// Makes next the number that the next OpenMemoryFile tries first (numbers still open are
// skipped), so that tests can reach the wrap-around of the counter. Any thread.
void SetNextMemoryFileNumberForTesting(FileNumber next);

// Writes raw bytes, zero bytes included, at the position and moves behind them. False for a
// number that is not open.
bool WriteBytesForTesting(FileNumber file, std::string_view bytes);

// The whole contents of the file; empty for a number that is not open.
[[nodiscard]] std::string FileBytesForTesting(FileNumber file);

}  // namespace runtime
