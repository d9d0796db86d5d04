// In-memory files: numbered byte buffers with a position, shared by number between threads.
//
// The table of files is safe to use from several threads at once. A file has holders: the
// opener is the first; ShareMemoryFile adds one; CloseFile drops the caller's hold. The
// contents are released when the last holder closes, and a number is never handed out again
// while anyone may still hold it. Two threads must not use one file at the same moment (the
// request pipeline never does); the table itself is what is locked.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/runtime/cancel_mark.h"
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
// moves the position behind it. True when written; false when a count or a length does not
// fit 32 bits or the memory cannot be had.
bool WriteTypedData(FileNumber file, const ByteSetArray& items);

// The same, moving the items in: an array that replaces the whole file (written at the start,
// at least as long as the file) is kept without copying its bytes. items is left empty only
// when that happened.
bool WriteTypedData(FileNumber file, ByteSetArray&& items);

// Reads an array written by WriteTypedData at the position into items (replacing what it
// held) and moves behind it. Bytes that are not such an array give false, leave items as
// they were, and never allocate beyond the file's own size.
bool ReadTypedData(FileNumber file, ByteSetArray& items);

// Reads like ReadTypedData for a reader that is done with the contents: on success the items
// move out without a copy where they can and the file is left empty (size 0, position at the
// start); on failure nothing changes.
bool TakeTypedData(FileNumber file, ByteSetArray& items);

// Raises the file's cancel mark: the work that holds the file for someone who no longer waits
// for it should stop. False for a number that is not open.
bool CancelMemoryFile(FileNumber file);

// The file's cancel mark, for the thread that works on the file to watch (ThreadCancelScope);
// it outlives the file. nullptr for a number that is not open.
[[nodiscard]] std::shared_ptr<const CancelMark> MemoryFileCancelMark(FileNumber file);

// Writes the text's bytes at the position and moves behind them. True when written.
bool WriteFileText(FileNumber file, const Text& text);

// Reads from the position up to and including the next LF (or the end); the result has
// neither the LF nor a CR right before it. Empty at the end.
[[nodiscard]] Text ReadTextLine(FileNumber file);

// True when the position has reached the file's size (and for a number that is not open).
[[nodiscard]] bool AtFileEnd(FileNumber file);

}  // namespace runtime
