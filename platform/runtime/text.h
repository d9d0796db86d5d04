// Core run-time values: Text (GBK bytes, NUL-terminated semantics), ByteSet (counted bytes)
// and their arrays, with the run time's text and byte-set operations.
//
// Conventions shared by every operation here:
// - Positions are 1-based byte positions, lengths are byte counts.
// - A search that finds nothing gives -1; a search start below 1 counts as 1.
// - Searches walk one character at a time from their start: a byte of 0x80 or above takes
//   the next byte along as one double-byte character, so a match never begins on the
//   second byte of a character when the walk starts on a first byte.
// - Case-insensitive matching folds only the ASCII letters A-Z / a-z.
// - Every operation returns a new value; arguments are never changed.
// Thread-safe: values are plain, unshared objects; any thread may create and drop them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace runtime {

// A text of GBK bytes that never holds a zero byte (construction cuts at the first one).
class Text {
 public:
  Text() = default;
  // The bytes of a zero-terminated string; nullptr gives the empty text.
  Text(const char* zero_terminated);  // NOLINT(google-explicit-constructor): literals read well
  // The bytes up to the first zero byte (all of them when there is none).
  explicit Text(std::string_view bytes);
  // The same, taking over the string's storage.
  explicit Text(std::string&& bytes);

  [[nodiscard]] const std::string& bytes() const { return bytes_; }
  // Moves the bytes out, for a working buffer made from a text; the text is left empty.
  [[nodiscard]] std::string TakeBytes() && { return std::move(bytes_); }
  [[nodiscard]] const char* c_str() const { return bytes_.c_str(); }
  [[nodiscard]] int32_t length() const { return static_cast<int32_t>(bytes_.size()); }
  [[nodiscard]] bool empty() const { return bytes_.empty(); }

  friend bool operator==(const Text&, const Text&) = default;
  // Concatenation.
  friend Text operator+(const Text& a, const Text& b);

 private:
  std::string bytes_;
};

// The most bytes a ByteSet holds: its lengths are 32-bit signed counts.
inline constexpr int64_t kMaxByteSetBytes = 0x7FFFFFFF;

// A counted block of bytes of any value, zero bytes included.
class ByteSet {
 public:
  ByteSet() = default;
  explicit ByteSet(std::string_view bytes) : bytes_(bytes) {}
  explicit ByteSet(std::string&& bytes) : bytes_(std::move(bytes)) {}

  [[nodiscard]] const std::string& bytes() const { return bytes_; }
  [[nodiscard]] std::string& bytes() { return bytes_; }
  [[nodiscard]] const char* data() const { return bytes_.data(); }
  [[nodiscard]] char* data() { return bytes_.data(); }
  [[nodiscard]] int32_t size() const { return static_cast<int32_t>(bytes_.size()); }
  [[nodiscard]] bool empty() const { return bytes_.empty(); }
  void Append(std::string_view more) { bytes_.append(more); }

  friend bool operator==(const ByteSet&, const ByteSet&) = default;

 private:
  std::string bytes_;
};

using TextArray = std::vector<Text>;
using ByteSetArray = std::vector<ByteSet>;

// --- Text operations -------------------------------------------------------------------

// Length in bytes; 0 for the empty text.
[[nodiscard]] int32_t TextByteLength(const Text& text);

// First n bytes; empty for n <= 0; the whole text when n >= its length. May cut a
// double-byte character. TextLeft("abc", 2) == "ab".
[[nodiscard]] Text TextLeft(const Text& text, int32_t n);

// Last n bytes; empty for n <= 0; the whole text when n >= its length.
[[nodiscard]] Text TextRight(const Text& text, int32_t n);

// n bytes from the 1-based start, fewer where the text ends; empty for n <= 0 or a start
// outside the text. TextMiddle("abcd", 2, 2) == "bc".
[[nodiscard]] Text TextMiddle(const Text& text, int32_t start, int32_t n);

// 1-based position of the first occurrence of search at or after start, or -1 (see the
// walk above). An empty search gives 1 when at least one byte lies between start and the
// end, else -1. FindText("a;b", ";") == 2.
[[nodiscard]] int32_t FindText(const Text& text, const Text& search, int32_t start = 1,
                               bool ignore_case = false);

// Replaces occurrences of search from start on, at most count of them (count < 0: all),
// scanning left to right and going on behind each replaced occurrence, so the inserted text
// is never rescanned. case_sensitive false folds ASCII letters. Empty search: no change.
inline constexpr int32_t kAllOccurrences = -1;
[[nodiscard]] Text ReplaceOccurrences(const Text& text, const Text& search, const Text& replacement,
                                      int32_t start = 1, int32_t count = kAllOccurrences,
                                      bool case_sensitive = false);

// Removes up to remove_count bytes at the 1-based start (fewer when the text is shorter)
// and inserts insert there. SpliceText("abcdef", 1, 2) == "cdef".
[[nodiscard]] Text SpliceText(const Text& text, int32_t start, int32_t remove_count,
                              const Text& insert = Text());

// Removes half-width spaces (0x20) and full-width spaces (A1 A1) at both ends, nothing else.
[[nodiscard]] Text TrimSpaces(const Text& text);

// A-Z become a-z; every other byte, both bytes of double-byte characters included, stays.
[[nodiscard]] Text LowerCaseText(const Text& text);

// <0, 0, >0 as a sorts before, equal to, after b by bytes (unsigned); case_sensitive false
// compares ASCII letters without regard to case.
[[nodiscard]] int32_t TextCompare(const Text& a, const Text& b, bool case_sensitive = false);

// The decimal number at the start of the text, rounded as the C library's strtod rounds it
// (leading white space, sign, digits, fraction, exponent; full-width digits, signs and
// spaces count as their ASCII forms); 0 for "" or a text that does not begin with a number.
// Decimal only: "0x1F" gives 0, "inf" and "nan" give 0; an exponent beyond the range of a
// double gives infinity or 0 as in strtod.
[[nodiscard]] double ParseNumber(const Text& text);

// Truncation toward zero through a 64-bit integer, keeping the low 32 bits as a signed
// number; 0 for NaN, infinities and values beyond the 64-bit range. Never undefined.
// ToInteger(-66.67) == -66.
[[nodiscard]] int32_t ToInteger(double value);

// The decimal number after any leading white space and an optional sign, read up to the
// first non-digit; 0 when no digit follows. Fractions, exponents and hexadecimal are not
// read; digits beyond 32 bits keep the low 32 bits. ToInteger(" -12,3") == -12.
[[nodiscard]] int32_t ToInteger(const Text& text);

// A text from a byte set: its bytes up to the first zero byte.
[[nodiscard]] Text ValueToText(const ByteSet& bytes);
// The same, taking over the byte set's storage instead of copying it (a large reply body).
[[nodiscard]] Text ValueToText(ByteSet&& bytes);
// Signed decimal digits ("%d").
[[nodiscard]] Text ValueToText(int32_t value);
// "真" (D5 E6) or "假" (BC D9).
[[nodiscard]] Text ValueToText(bool value);
// As "%.13g" in fixed notation with round-half-up of the exact decimal value: at most 13
// significant digits, trailing zeros and a bare point dropped, "0" for zero, "." always.
// ValueToText(1024001.0 / 1024) == "1000.000976563".
[[nodiscard]] Text ValueToText(double value);

// The text's bytes without the terminating zero; the empty byte set for the empty text.
[[nodiscard]] ByteSet ValueToBytes(const Text& text);

// --- Byte-set operations ---------------------------------------------------------------

[[nodiscard]] int32_t ByteSetLength(const ByteSet& bytes);
// First n bytes; empty for n <= 0; the whole set when n >= its length.
[[nodiscard]] ByteSet ByteSetLeft(const ByteSet& bytes, int32_t n);
// n spaces; empty for n < 1.
[[nodiscard]] Text SpaceFilledText(int32_t n);
// n zero bytes; empty for n <= 0.
[[nodiscard]] ByteSet ZeroFilledBytes(int32_t n);

// --- Numbers ---------------------------------------------------------------------------

[[nodiscard]] constexpr uint32_t BitOr(uint32_t a, uint32_t b) { return a | b; }

}  // namespace runtime
