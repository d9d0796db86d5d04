// ReadTypedData of arbitrary file contents, and the write-and-read-back of arbitrary items.
// Input: the file's bytes; the same bytes cut at each 0xFF byte are also the items of a block.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "platform/runtime/memory_file.h"
#include "platform/runtime/memory_file_testing.h"
#include "platform/runtime/text.h"

namespace {

using runtime::ByteSet;
using runtime::ByteSetArray;

// A file holding bytes, rewound.
runtime::FileNumber FileOf(std::string_view bytes) {
  const runtime::FileNumber file = runtime::OpenMemoryFile();
  FUZZ_CHECK(file != runtime::kNoFile);
  FUZZ_CHECK(runtime::WriteBytesForTesting(file, bytes));
  FUZZ_CHECK(runtime::RewindFile(file));
  return file;
}

std::string Written(const ByteSetArray& items) {
  const runtime::FileNumber file = runtime::OpenMemoryFile();
  FUZZ_CHECK(runtime::WriteTypedData(file, items));
  std::string bytes = runtime::FileBytesForTesting(file);
  runtime::CloseFile(file);
  return bytes;
}

// Whatever the file holds: a failed read leaves the variable alone; a read that succeeds took
// a block that writes back as the very bytes it consumed.
void CheckReadOfAnyBytes(std::string_view bytes) {
  const runtime::FileNumber file = FileOf(bytes);
  const ByteSetArray sentinel = {ByteSet(std::string_view("sentinel"))};
  ByteSetArray items = sentinel;
  if (runtime::ReadTypedData(file, items)) {
    const std::string again = Written(items);
    FUZZ_CHECK(bytes.starts_with(again));
    FUZZ_CHECK(!runtime::AtFileEnd(file) || again.size() == bytes.size());
  } else {
    FUZZ_CHECK(items == sentinel);
  }
  runtime::CloseFile(file);
}

// Items written and read back come back equal; every shorter prefix of the file fails.
void CheckRoundTrip(std::string_view bytes) {
  ByteSetArray items(1);
  for (const char c : bytes) {
    if (c == '\xFF') {
      items.emplace_back();
    } else {
      items.back().Append(std::string_view(&c, 1));
    }
  }
  const std::string file_bytes = Written(items);
  const runtime::FileNumber file = FileOf(file_bytes);
  ByteSetArray back = {ByteSet(std::string_view("old"))};
  FUZZ_CHECK(runtime::ReadTypedData(file, back));
  FUZZ_CHECK(back == items);
  FUZZ_CHECK(runtime::AtFileEnd(file));
  runtime::CloseFile(file);

  for (const size_t cut : {file_bytes.size() - 1, file_bytes.size() / 2, size_t{3}}) {
    if (cut >= file_bytes.size()) continue;
    const runtime::FileNumber shorter = FileOf(std::string_view(file_bytes).substr(0, cut));
    ByteSetArray partial = {ByteSet(std::string_view("old"))};
    FUZZ_CHECK(!runtime::ReadTypedData(shorter, partial));
    FUZZ_CHECK(partial == ByteSetArray{ByteSet(std::string_view("old"))});
    runtime::CloseFile(shorter);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  CheckReadOfAnyBytes(bytes);
  CheckRoundTrip(bytes);
  return 0;
}
