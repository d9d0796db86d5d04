#include "platform/runtime/memory_file.h"

#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/runtime/cancel_mark.h"
#include "platform/runtime/memory_file_testing.h"

namespace runtime {
namespace {

// Layout of a typed-data block: the tag, the item count, then for each item its length and
// its bytes; counts and lengths are 32-bit little-endian.
constexpr std::string_view kTypedDataTag = "BSA1";
constexpr size_t kCountSize = 4;

struct MemoryFile {
  std::mutex lock;  // guards data, block and position
  // The file's bytes, unless block holds them.
  std::string data;
  // A block moved in whole at the start: it stands for its laid-out bytes, which are made only
  // when something asks for bytes, so a large item is never copied on its way through.
  std::optional<ByteSetArray> block;
  size_t position = 0;
  const std::shared_ptr<CancelMark> cancel = std::make_shared<CancelMark>();
};

class FileTable {
 public:
  FileNumber Open() {
    auto file = std::make_shared<MemoryFile>();
    std::lock_guard guard(lock_);
    if (files_.size() >= static_cast<size_t>(std::numeric_limits<FileNumber>::max() - 1)) {
      return kNoFile;
    }
    FileNumber number;
    do {
      number = next_;
      next_ = next_ == std::numeric_limits<FileNumber>::max() ? 1 : next_ + 1;
    } while (files_.contains(number));
    files_.emplace(number, Entry{std::move(file), 1});
    return number;
  }

  bool Share(FileNumber number) {
    std::lock_guard guard(lock_);
    const auto it = files_.find(number);
    if (it == files_.end()) return false;
    ++it->second.holders;
    return true;
  }

  bool Close(FileNumber number) {
    std::shared_ptr<MemoryFile> released;  // freed outside the table lock
    std::lock_guard guard(lock_);
    const auto it = files_.find(number);
    if (it == files_.end()) return false;
    if (--it->second.holders == 0) {
      released = std::move(it->second.file);
      files_.erase(it);
    }
    return true;
  }

  std::shared_ptr<MemoryFile> Find(FileNumber number) {
    std::lock_guard guard(lock_);
    const auto it = files_.find(number);
    return it == files_.end() ? nullptr : it->second.file;
  }

  void SetNext(FileNumber next) {
    std::lock_guard guard(lock_);
    next_ = next < 1 ? 1 : next;
  }

 private:
  struct Entry {
    std::shared_ptr<MemoryFile> file;
    int holders;
  };

  std::mutex lock_;
  std::unordered_map<FileNumber, Entry> files_;
  FileNumber next_ = 1;
};

// Never destroyed: a worker thread may still close its file while the process exits.
FileTable& Table() {
  static FileTable* const table = new FileTable;
  return *table;
}

// Writes bytes at the file's position, extending it as needed. Call with the file locked.
bool WriteAt(MemoryFile& file, std::string_view bytes) {
  try {
    const size_t end = file.position + bytes.size();
    if (end > file.data.size()) file.data.resize(end);
  } catch (const std::exception&) {
    return false;
  }
  std::memcpy(file.data.data() + file.position, bytes.data(), bytes.size());
  file.position += bytes.size();
  return true;
}

void AppendCount(std::string& out, uint32_t value) {
  for (size_t i = 0; i < kCountSize; ++i) out.push_back(static_cast<char>(value >> (8 * i)));
}

// The laid-out size of items; nullopt when a count or a length does not fit the layout.
std::optional<size_t> EncodedSize(const ByteSetArray& items) {
  if (items.size() > std::numeric_limits<uint32_t>::max()) return std::nullopt;
  size_t size = kTypedDataTag.size() + kCountSize;
  for (const ByteSet& item : items) {
    if (item.bytes().size() > std::numeric_limits<uint32_t>::max()) return std::nullopt;
    size += kCountSize + item.bytes().size();
  }
  return size;
}

size_t FileSize(const MemoryFile& file) {
  return file.block ? *EncodedSize(*file.block) : file.data.size();
}

// Writes items laid out at the file's position; size is their EncodedSize. Call with the file
// locked and laid out.
bool WriteBlockAt(MemoryFile& file, const ByteSetArray& items, size_t size) {
  // Grow the file once and copy each item straight in, with no temporary block.
  try {
    if (file.position + size > file.data.size()) file.data.resize(file.position + size);
  } catch (const std::exception&) {
    return false;
  }
  std::string count;
  AppendCount(count, static_cast<uint32_t>(items.size()));
  WriteAt(file, kTypedDataTag);
  WriteAt(file, count);
  for (const ByteSet& item : items) {
    count.clear();
    AppendCount(count, static_cast<uint32_t>(item.bytes().size()));
    WriteAt(file, count);
    WriteAt(file, item.bytes());
  }
  return true;
}

// Turns a held block into the file's bytes, for operations that work on bytes. False when the
// memory for them cannot be had (the file is then unchanged). Call with the file locked.
bool LayOut(MemoryFile& file) {
  if (!file.block) return true;
  const size_t position = file.position;
  file.position = 0;
  const bool laid_out = WriteBlockAt(file, *file.block, *EncodedSize(*file.block));
  file.position = position;
  if (!laid_out) return false;
  file.block.reset();
  return true;
}

// Empties the file and gives its memory back.
void Empty(MemoryFile& file) {
  std::string().swap(file.data);
  file.block.reset();
  file.position = 0;
}

// Reads a block from the front of bytes, consuming what it reads; nullopt when the bytes are
// not a whole block. Every count is checked against the bytes left before anything is
// allocated for it.
class BlockReader {
 public:
  explicit BlockReader(std::string_view bytes) : rest_(bytes) {}

  std::optional<ByteSetArray> Read() {
    if (!rest_.starts_with(kTypedDataTag)) return std::nullopt;
    rest_.remove_prefix(kTypedDataTag.size());
    const std::optional<uint32_t> count = ReadCount();
    // Each item takes at least its length field.
    if (!count || *count > rest_.size() / kCountSize) return std::nullopt;
    ByteSetArray items;
    items.reserve(*count);
    for (uint32_t i = 0; i < *count; ++i) {
      const std::optional<uint32_t> length = ReadCount();
      if (!length || *length > rest_.size()) return std::nullopt;
      items.emplace_back(rest_.substr(0, *length));
      rest_.remove_prefix(*length);
    }
    return items;
  }

  size_t consumed_from(std::string_view bytes) const { return bytes.size() - rest_.size(); }

 private:
  std::optional<uint32_t> ReadCount() {
    if (rest_.size() < kCountSize) return std::nullopt;
    uint32_t value = 0;
    for (size_t i = 0; i < kCountSize; ++i) {
      value |= static_cast<uint32_t>(static_cast<unsigned char>(rest_[i])) << (8 * i);
    }
    rest_.remove_prefix(kCountSize);
    return value;
  }

  std::string_view rest_;
};

}  // namespace

FileNumber OpenMemoryFile() {
  try {
    return Table().Open();
  } catch (const std::exception&) {
    return kNoFile;
  }
}

bool ShareMemoryFile(FileNumber file) { return Table().Share(file); }

bool CloseFile(FileNumber file) { return Table().Close(file); }

bool RewindFile(FileNumber file) {
  const std::shared_ptr<MemoryFile> f = Table().Find(file);
  if (!f) return false;
  std::lock_guard guard(f->lock);
  f->position = 0;
  return true;
}

bool WriteTypedData(FileNumber file, const ByteSetArray& items) {
  const std::shared_ptr<MemoryFile> f = Table().Find(file);
  const std::optional<size_t> size = EncodedSize(items);
  if (!f || !size) return false;
  std::lock_guard guard(f->lock);
  return LayOut(*f) && WriteBlockAt(*f, items, *size);
}

bool WriteTypedData(FileNumber file, ByteSetArray&& items) {
  const std::shared_ptr<MemoryFile> f = Table().Find(file);
  const std::optional<size_t> size = EncodedSize(items);
  if (!f || !size) return false;
  std::lock_guard guard(f->lock);
  // A block that replaces the whole file is kept as it is.
  if (f->position == 0 && *size >= FileSize(*f)) {
    Empty(*f);
    f->block = std::move(items);
    f->position = *size;
    return true;
  }
  return LayOut(*f) && WriteBlockAt(*f, items, *size);
}

namespace {

// Reads a block at the file's position into items; a held block is copied, or moved out when
// take is set. Call with the file locked.
bool ReadBlockAt(MemoryFile& file, ByteSetArray& items, bool take) {
  if (file.block && file.position == 0) {
    try {
      items = take ? std::move(*file.block) : *file.block;
    } catch (const std::exception&) {
      return false;
    }
    file.position = *EncodedSize(items);
    return true;
  }
  if (!LayOut(file)) return false;
  const std::string_view rest = std::string_view(file.data).substr(file.position);
  BlockReader reader(rest);
  std::optional<ByteSetArray> read;
  try {
    read = reader.Read();
  } catch (const std::exception&) {
    return false;
  }
  if (!read) return false;
  items = std::move(*read);
  file.position += reader.consumed_from(rest);
  return true;
}

}  // namespace

bool ReadTypedData(FileNumber file, ByteSetArray& items) {
  const std::shared_ptr<MemoryFile> f = Table().Find(file);
  if (!f) return false;
  std::lock_guard guard(f->lock);
  return ReadBlockAt(*f, items, /*take=*/false);
}

bool TakeTypedData(FileNumber file, ByteSetArray& items) {
  const std::shared_ptr<MemoryFile> f = Table().Find(file);
  if (!f) return false;
  std::lock_guard guard(f->lock);
  if (!ReadBlockAt(*f, items, /*take=*/true)) return false;
  Empty(*f);
  return true;
}

bool CancelMemoryFile(FileNumber file) {
  const std::shared_ptr<MemoryFile> f = Table().Find(file);
  if (!f) return false;
  f->cancel->Raise();
  return true;
}

std::shared_ptr<const CancelMark> MemoryFileCancelMark(FileNumber file) {
  const std::shared_ptr<MemoryFile> f = Table().Find(file);
  return f ? f->cancel : nullptr;
}

bool WriteFileText(FileNumber file, const Text& text) {
  const std::shared_ptr<MemoryFile> f = Table().Find(file);
  if (!f) return false;
  std::lock_guard guard(f->lock);
  return LayOut(*f) && WriteAt(*f, text.bytes());
}

Text ReadTextLine(FileNumber file) {
  const std::shared_ptr<MemoryFile> f = Table().Find(file);
  if (!f) return Text();
  std::lock_guard guard(f->lock);
  if (!LayOut(*f)) return Text();
  std::string_view line = std::string_view(f->data).substr(f->position);
  const size_t feed = line.find('\n');
  if (feed == std::string_view::npos) {
    f->position = f->data.size();
  } else {
    line = line.substr(0, feed);
    f->position += feed + 1;
    if (line.ends_with('\r')) line.remove_suffix(1);
  }
  return Text(line);
}

bool AtFileEnd(FileNumber file) {
  const std::shared_ptr<MemoryFile> f = Table().Find(file);
  if (!f) return true;
  std::lock_guard guard(f->lock);
  return f->position >= FileSize(*f);
}

void SetNextMemoryFileNumberForTesting(FileNumber next) { Table().SetNext(next); }

bool WriteBytesForTesting(FileNumber file, std::string_view bytes) {
  const std::shared_ptr<MemoryFile> f = Table().Find(file);
  if (!f) return false;
  std::lock_guard guard(f->lock);
  return LayOut(*f) && WriteAt(*f, bytes);
}

std::string FileBytesForTesting(FileNumber file) {
  const std::shared_ptr<MemoryFile> f = Table().Find(file);
  if (!f) return std::string();
  std::lock_guard guard(f->lock);
  return LayOut(*f) ? f->data : std::string();
}

}  // namespace runtime
