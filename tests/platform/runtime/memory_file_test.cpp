/*
 * Tests in-memory files addressed by FileNumber: opening, shared holding, closing, typed blocks of
 * byte items (ByteSetArray), and text lines. The OpenFile helper closes each file at scope end.
 * Hooks from memory_file_testing.h write raw bytes, dump a file's bytes and set the next number to
 * hand out. Typed-block tests cover round trips, moved-in blocks that keep their buffers, takes
 * that empty the file, and truncated or malformed input that leaves the caller's items untouched.
 * Number tests cover refusal after close, no immediate reuse, and wrap-around that skips 0 and
 * numbers still open.
 */
#include "platform/runtime/memory_file.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>

#include "platform/runtime/memory_file_testing.h"
#include "tests/platform/runtime/text_test_util.h"

namespace runtime {
namespace {

using namespace std::string_literals;

// An open file, closed when the test leaves its scope.
class OpenFile {
 public:
  OpenFile() : number_(OpenMemoryFile()) {}
  // The raw bytes are written and then the file is rewound, so reads start at the first byte.
  explicit OpenFile(std::string_view bytes) : OpenFile() {
    WriteBytesForTesting(number_, bytes);
    RewindFile(number_);
  }
  ~OpenFile() { CloseFile(number_); }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  FileNumber number() const { return number_; }

 private:
  FileNumber number_;
};

// Seven items, including two empty ones, a CRLF, embedded NULs (kept by the std::string literal
// suffix) and bytes above 0x7F.
const ByteSetArray kRequestLike = {ByteSet("http://h/x"s), ByteSet("GET"s),     ByteSet(),
                                   ByteSet("a\r\nb"s),     ByteSet("\0\0z\0"s), ByteSet(),
                                   ByteSet("\xD5\xE6"s)};

TEST(TypedData, RoundTripKeepsEveryItemByteForByte) {
  OpenFile file;
  ASSERT_NE(file.number(), kNoFile);
  ASSERT_TRUE(WriteTypedData(file.number(), kRequestLike));
  EXPECT_TRUE(AtFileEnd(file.number()));
  ASSERT_TRUE(RewindFile(file.number()));
  // Pre-filled with seven "old" entries to show that a read replaces the array rather than
  // appending to it.
  ByteSetArray read(7, ByteSet("old"s));
  ASSERT_TRUE(ReadTypedData(file.number(), read));
  EXPECT_EQ(read, kRequestLike);
  EXPECT_TRUE(AtFileEnd(file.number()));
}

TEST(TypedData, RewriteAtStartReplacesBlockEvenWhenShorter) {
  OpenFile file;
  ASSERT_TRUE(WriteTypedData(file.number(), {ByteSet(std::string(1000, 'x'))}));
  RewindFile(file.number());
  // Rewriting from the start with an empty block must stop reads at that block, so the rest of the
  // old 1000-byte block is never parsed as data.
  ASSERT_TRUE(WriteTypedData(file.number(), {}));
  RewindFile(file.number());
  // Three default items go in and none come out: the read replaces them.
  ByteSetArray read(3);
  ASSERT_TRUE(ReadTypedData(file.number(), read));
  EXPECT_TRUE(read.empty());
}

// A block moved in is kept as it is, yet every way of reading the file sees the bytes that a
// copying write leaves.
TEST(TypedData, MovedBlockReadsLikeACopiedOne) {
  OpenFile copied;
  OpenFile moved;
  ASSERT_TRUE(WriteTypedData(copied.number(), kRequestLike));
  ByteSetArray items = kRequestLike;
  ASSERT_TRUE(WriteTypedData(moved.number(), std::move(items)));
  EXPECT_TRUE(AtFileEnd(moved.number()));
  RewindFile(moved.number());
  ByteSetArray read;
  ASSERT_TRUE(ReadTypedData(moved.number(), read));
  EXPECT_EQ(read, kRequestLike);
  // Raw bytes match a copying write, so callers cannot tell how a block was written.
  EXPECT_EQ(FileBytesForTesting(moved.number()), FileBytesForTesting(copied.number()));
  RewindFile(moved.number());
  // A second read after rewinding still yields the items: reading does not consume a moved block.
  ASSERT_TRUE(ReadTypedData(moved.number(), read));
  EXPECT_EQ(read, kRequestLike);
}

// A take hands the block over and leaves the file empty, so one block is never read twice; a
// take that finds no block changes nothing.
TEST(TypedData, TakeEmptiesTheFileOnlyWhenItReadABlock) {
  for (const bool move_in : {false, true}) {
    SCOPED_TRACE(move_in ? "moved in" : "copied in");
    OpenFile file;
    ByteSetArray items = kRequestLike;
    ASSERT_TRUE(move_in ? WriteTypedData(file.number(), std::move(items))
                        : WriteTypedData(file.number(), items));
    RewindFile(file.number());
    ByteSetArray taken(7, ByteSet("old"s));
    ASSERT_TRUE(TakeTypedData(file.number(), taken));
    EXPECT_EQ(taken, kRequestLike);
    // After a take the file holds no bytes at all, so the same block cannot be read twice.
    EXPECT_EQ(FileBytesForTesting(file.number()), "");
    EXPECT_TRUE(AtFileEnd(file.number()));
    RewindFile(file.number());
    // With nothing left to take, the call fails and the array keeps its last contents.
    EXPECT_FALSE(TakeTypedData(file.number(), taken));
    EXPECT_EQ(taken, kRequestLike);
  }
  // This has the tag and a count of 2, then a single byte that cannot form a 32-bit length.
  const std::string not_a_block = "BSA1\x02\0\0\0\x05"s;
  OpenFile file(not_a_block);
  ByteSetArray items(7);
  EXPECT_FALSE(TakeTypedData(file.number(), items));
  EXPECT_EQ(items.size(), 7u);
  // The failed take leaves the file's bytes in place.
  EXPECT_EQ(FileBytesForTesting(file.number()), not_a_block);
}

// A large item goes in and comes out as the same buffer: no copy of it is ever made.
TEST(TypedData, MovedItemKeepsItsBufferThroughWriteAndTake) {
  OpenFile file;
  ByteSetArray items = {ByteSet(std::string(1 << 20, 'b')), ByteSet("GET"s)};
  // The buffer address is recorded so that the pointer comparison below shows the megabyte was
  // never copied.
  const char* const buffer = items[0].data();
  ASSERT_TRUE(WriteTypedData(file.number(), std::move(items)));
  RewindFile(file.number());
  ByteSetArray taken;
  ASSERT_TRUE(TakeTypedData(file.number(), taken));
  ASSERT_EQ(taken.size(), 2u);
  EXPECT_EQ(taken[0].data(), buffer);
  EXPECT_EQ(taken[0].bytes(), std::string(1 << 20, 'b'));
}

TEST(TypedData, BlocksFollowOneAnother) {
  OpenFile file;
  ASSERT_TRUE(WriteTypedData(file.number(), {ByteSet("one"s)}));
  ASSERT_TRUE(WriteTypedData(file.number(), {ByteSet("two"s), ByteSet("three"s)}));
  RewindFile(file.number());
  ByteSetArray first, second;
  // Each read consumes one block and leaves the position at the next.
  ASSERT_TRUE(ReadTypedData(file.number(), first));
  ASSERT_TRUE(ReadTypedData(file.number(), second));
  EXPECT_EQ(first, ByteSetArray{ByteSet("one"s)});
  EXPECT_EQ(second, (ByteSetArray{ByteSet("two"s), ByteSet("three"s)}));
}

TEST(TypedData, EveryTruncationFailsAndLeavesItemsAndPosition) {
  std::string whole;
  {
    OpenFile file;
    ASSERT_TRUE(WriteTypedData(file.number(), kRequestLike));
    whole = FileBytesForTesting(file.number());
  }
  // Each proper prefix of a valid block, the empty one included, must fail to read.
  for (size_t cut = 0; cut < whole.size(); ++cut) {
    SCOPED_TRACE(cut);
    OpenFile file(std::string_view(whole).substr(0, cut));
    ByteSetArray items = {ByteSet("kept"s)};
    EXPECT_FALSE(ReadTypedData(file.number(), items));
    EXPECT_EQ(items, ByteSetArray{ByteSet("kept"s)});
    // Only the empty file is at its end afterwards; for any longer cut the failed read did not
    // leave the position at the end.
    EXPECT_EQ(cut == 0, AtFileEnd(file.number()));
  }
}

struct BadBlockRow {
  const char* name;
  std::string bytes;
};

class BadBlockTest : public testing::TestWithParam<BadBlockRow> {};

// Each malformed block must fail and leave the caller's single "kept" item unchanged.
TEST_P(BadBlockTest, ReadFailsCleanly) {
  OpenFile file(GetParam().bytes);
  ByteSetArray items = {ByteSet("kept"s)};
  EXPECT_FALSE(ReadTypedData(file.number(), items));
  EXPECT_EQ(items, ByteSetArray{ByteSet("kept"s)});
}

// The block layout: tag "BSA1", item count, then per item its length and bytes; numbers are
// 32-bit little-endian. The huge rows would make a reader that trusts them allocate gigabytes.
INSTANTIATE_TEST_SUITE_P(
    Rows, BadBlockTest,
    testing::Values(BadBlockRow{"NotABlock", "hello world"s},
                    BadBlockRow{"WrongTag", "BSA2\0\0\0\0"s},
                    BadBlockRow{"HugeCount", "BSA1\xFF\xFF\xFF\xFF"s},
                    BadBlockRow{"HugeCountWithSomeItems", "BSA1\x00\x00\x00\x10\0\0\0\0\0\0\0\0"s},
                    BadBlockRow{"HugeLength",
                                "BSA1\x01\0\0\0\xFF\xFF\xFF\xFF"
                                "abc"s},
                    BadBlockRow{"LengthOneBeyondEnd", "BSA1\x01\0\0\0\x04\0\0\0abc"s},
                    BadBlockRow{"CountBeyondItems", "BSA1\x02\0\0\0\x01\0\0\0x"s}),
    [](const testing::TestParamInfo<BadBlockRow>& info) { return info.param.name; });

TEST(ReadTextLine, EndsAtLineFeedAndDropsCarriageReturnBeforeIt) {
  // A CR is dropped only when it directly precedes LF, so "bare\rcr\r\r\n" gives "bare\rcr\r". The
  // final unterminated line keeps its trailing CR.
  OpenFile file("HTTP/1.1 200 OK\r\nSet-Cookie: a=1\n\r\nbare\rcr\r\r\nlast\r"s);
  const Text expected[] = {"HTTP/1.1 200 OK", "Set-Cookie: a=1", "", "bare\rcr\r", "last\r"};
  for (const Text& line : expected) {
    ASSERT_FALSE(AtFileEnd(file.number()));
    EXPECT_EQ(ReadTextLine(file.number()), line);
  }
  EXPECT_TRUE(AtFileEnd(file.number()));
  // Reading past the end gives an empty line.
  EXPECT_EQ(ReadTextLine(file.number()), "");
}

TEST(ReadTextLine, FinalLineFeedEndsTheFile) {
  OpenFile file("one\r\n"s);
  EXPECT_EQ(ReadTextLine(file.number()), "one");
  // A trailing LF does not produce an extra empty line: the file is at its end.
  EXPECT_TRUE(AtFileEnd(file.number()));
}

TEST(WriteFileText, WritesAtPositionOverwritingAndExtending) {
  OpenFile file;
  EXPECT_TRUE(AtFileEnd(file.number()));
  ASSERT_TRUE(WriteFileText(file.number(), "abcdef"));
  RewindFile(file.number());
  // Writing "XY" at the start of "abcdef" overwrites without truncating, giving "XYcdef". The
  // position stops after 2 bytes, so the file is not at its end.
  ASSERT_TRUE(WriteFileText(file.number(), "XY"));
  EXPECT_FALSE(AtFileEnd(file.number()));
  RewindFile(file.number());
  EXPECT_EQ(ReadTextLine(file.number()), "XYcdef");
}

TEST(MemoryFileTable, ClosedOrUnknownNumbersAreRefused) {
  const FileNumber file = OpenMemoryFile();
  ASSERT_TRUE(CloseFile(file));
  ByteSetArray items;
  EXPECT_FALSE(CloseFile(file));
  EXPECT_FALSE(ShareMemoryFile(file));
  EXPECT_FALSE(RewindFile(file));
  EXPECT_FALSE(WriteTypedData(file, {ByteSet("x"s)}));
  EXPECT_FALSE(ReadTypedData(file, items));
  EXPECT_FALSE(WriteFileText(file, "x"));
  EXPECT_EQ(ReadTextLine(file), "");
  // An unknown number reads as an empty line and counts as being at its end.
  EXPECT_TRUE(AtFileEnd(file));
  EXPECT_FALSE(CloseFile(kNoFile));
  // kNoFile and negative numbers are refused like closed ones.
  EXPECT_FALSE(RewindFile(-7));
}

TEST(MemoryFileTable, SharedFileLivesUntilLastHolderCloses) {
  const FileNumber file = OpenMemoryFile();
  ASSERT_TRUE(WriteTypedData(file, kRequestLike));
  // Sharing adds a holder, so the opener's close below leaves the file open.
  ASSERT_TRUE(ShareMemoryFile(file));
  ASSERT_TRUE(CloseFile(file));  // the opener walks away
  ASSERT_TRUE(RewindFile(file));
  ByteSetArray read;
  ASSERT_TRUE(ReadTypedData(file, read));
  EXPECT_EQ(read, kRequestLike);
  ASSERT_TRUE(CloseFile(file));  // the last holder
  // The last close frees the file; its number is refused from then on.
  EXPECT_FALSE(RewindFile(file));
  EXPECT_FALSE(CloseFile(file));
}

TEST(MemoryFileTable, NumbersAreNotHandedOutAgain) {
  const FileNumber first = OpenMemoryFile();
  CloseFile(first);
  const FileNumber second = OpenMemoryFile();
  // A closed number is not handed out again straight away.
  EXPECT_NE(second, first);
  EXPECT_GT(second, kNoFile);
  CloseFile(second);
}

TEST(MemoryFileTable, WrapAroundSkipsNumbersStillOpen) {
  constexpr FileNumber kLast = std::numeric_limits<FileNumber>::max();
  SetNextMemoryFileNumberForTesting(1);
  const FileNumber low = OpenMemoryFile();
  ASSERT_EQ(low, 1);
  SetNextMemoryFileNumberForTesting(kLast);
  // The highest value is itself a valid number.
  const FileNumber last = OpenMemoryFile();
  EXPECT_EQ(last, kLast);
  const FileNumber wrapped = OpenMemoryFile();  // 1 is still open, 0 is never a number
  EXPECT_EQ(wrapped, 2);
  for (const FileNumber file : {low, last, wrapped}) EXPECT_TRUE(CloseFile(file));
}

}  // namespace
}  // namespace runtime
