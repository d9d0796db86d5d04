// In-memory files: numbered byte buffers with a position, shared by number between threads.
//
// The table of files is safe to use from several threads at once. A file has holders: the
// opener is the first; ShareMemoryFile adds one; CloseFile drops the caller's hold. The
// contents are released when the last holder closes, and a number is never handed out again
// while anyone may still hold it. Two threads must not use one file at the same moment (the
// request pipeline never does); the table itself is what is locked.
#pragma once

#include <cstdint>

#include "platform/runtime/text.h"

namespace runtime {

using FileNumber = int32_t;
inline constexpr FileNumber kNoFile = 0;

// A new, empty file open for reading and writing, its position at the start; kNoFile when
// none can be made.
[[nodiscard]] FileNumber OpenMemoryFile();

// Adds a holder to an open file, so that it outlives its opener's CloseFile. False for a
// number that is not open.
bool ShareMemoryFile(FileNumber file);

// Drops the caller's hold; the last holder's close releases the file and its contents.
// False for a number that is not open.
bool CloseFile(FileNumber file);

// Moves the position to the start. False for a number that is not open.
bool RewindFile(FileNumber file);

// Writes the whole array at the position (overwriting, extending the file as needed) and
// moves the position behind it. True when written.
bool WriteTypedData(FileNumber file, const ByteSetArray& items);

// Reads an array written by WriteTypedData at the position into items (replacing what it
// held) and moves behind it. Bytes that are not such an array give false, leave items as
// they were, and never allocate beyond the file's own size.
bool ReadTypedData(FileNumber file, ByteSetArray& items);

// Writes the text's bytes at the position and moves behind them. True when written.
bool WriteFileText(FileNumber file, const Text& text);

// Reads from the position up to and including the next LF (or the end); the result has
// neither the LF nor a CR right before it. Empty at the end.
[[nodiscard]] Text ReadTextLine(FileNumber file);

// True when the position has reached the file's size (and for a number that is not open).
[[nodiscard]] bool AtFileEnd(FileNumber file);

}  // namespace runtime
