/*
 * Checks the web_request conversions between UTF-8, GBK, Big5 and UTF-16 against fixed byte
 * strings. Two local helpers encode a code point as UTF-8 and as low-byte-first UTF-16. With them,
 * the invisible-character test feeds every default-ignorable code point through both converters
 * and expects the "?" used for a lacking character. The other tests fix the zero-unit rules on the
 * UTF-16 side, the code-page arguments, Big5 simplification and the sized filler helpers. The last
 * test runs conversions on six threads at once.
 */
#include "web_request/code_pages.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/win32/code_page.h"
#include "tests/support/invisible_characters.h"

namespace web_request {
namespace {

using runtime::ByteSet;
using runtime::Text;

// The string_view carries the full size, so the zero bytes inside the UTF-16 cases are kept.
ByteSet Bytes(const std::string& bytes) { return ByteSet(std::string_view(bytes)); }

// Worked example: 0x200B is below 0x10000, so it takes three bytes: 0xE0|0x2, 0x80|(0x80&0x3F) and
// 0x80|0x0B, giving E2 80 8B.
std::string Utf8Of(char32_t c) {
  const auto byte = [](char32_t bits) { return static_cast<char>(bits); };
  if (c < 0x80) return {byte(c)};
  if (c < 0x800) return {byte(0xC0 | c >> 6), byte(0x80 | (c & 0x3F))};
  if (c < 0x10000)
    return {byte(0xE0 | c >> 12), byte(0x80 | (c >> 6 & 0x3F)), byte(0x80 | (c & 0x3F))};
  return {byte(0xF0 | c >> 18), byte(0x80 | (c >> 12 & 0x3F)), byte(0x80 | (c >> 6 & 0x3F)),
          byte(0x80 | (c & 0x3F))};
}

// Low byte first, as a UTF-16 ByteSet holds them.
std::string Utf16Bytes(const std::u16string& units) {
  // For example, 0x200B gives the bytes 0B 20.
  std::string bytes;
  for (const char16_t unit : units) {
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  return bytes;
}

TEST(Utf8ToGbk, ConvertsToGbk) {
  struct Case {
    const char* name;
    std::string utf8;
    std::string gbk;
  };
  const Case cases[] = {
      {"empty", "", ""},
      {"zhongwen", "\xE4\xB8\xAD\xE6\x96\x87", "\xD6\xD0\xCE\xC4"},
      {"ascii_byte_for_byte", "GET /a?b=1&c=%20\t~", "GET /a?b=1&c=%20\t~"},
      {"thai_lacking", "\xE0\xB8\x81\xE4\xB8\xAD!", "?\xD6\xD0!"},
      {"emoji_lacking", "a\xF0\x9F\x98\x80\xE6\x96\x87", "a?\xCE\xC4"},
      {"invalid_utf8",
       "a\xFF\xE4\xB8"
       "b",
       "a??b"},
  };
  // Each lacking character, even a four-byte one, becomes a single "?". In invalid input the stray
  // FF and the cut sequence E4 B8 each become one "?". ASCII passes through byte for byte.
  for (const Case& c : cases) EXPECT_EQ(Text(c.gbk), Utf8ToGbk(Text(c.utf8))) << c.name;
}

// GBK has no form for the invisible characters either: each becomes "?" like any other
// character it lacks instead of vanishing.
TEST(CodePages, InvisibleCharactersGbkLacksBecomeQuestionMarks) {
  for (const char32_t c : test_support::InvisibleCodePoints()) {
    EXPECT_EQ(Text("A?B"), Utf8ToGbk(Text("A" + Utf8Of(c) + "B")))
        << std::hex << static_cast<uint32_t>(c);
    // The closing zero unit is what Utf16ToMultiByte reads up to. A code point above 0xFFFF goes
    // in as a surrogate pair and must still become a single "?".
    const ByteSet units = Bytes(Utf16Bytes(u"A" + test_support::Utf16Of(c) + u"B" + u'\0'));
    EXPECT_EQ(Text("A?B"), Utf16ToMultiByte(units)) << std::hex << static_cast<uint32_t>(c);
  }
}

TEST(MultiByteToUtf16, GivesUnitsWithTheZeroUnit) {
  // Each result ends with one zero unit, two zero bytes, even for empty text. An unsupported code
  // page such as 12345 gives an empty set without even the zero unit.
  EXPECT_EQ(Bytes(std::string("A\0B\0\0\0", 6)), MultiByteToUtf16(Text("AB")));
  EXPECT_EQ(Bytes(std::string("\0\0", 2)), MultiByteToUtf16(Text("")));
  // 中 is E4 B8 AD in UTF-8 and D6 D0 in GBK; a given 0 means the ANSI code page (GBK).
  EXPECT_EQ(Bytes(std::string("\x2D\x4E\0\0", 4)), MultiByteToUtf16(Text("\xE4\xB8\xAD")));
  EXPECT_EQ(Bytes(std::string("\x2D\x4E\0\0", 4)), MultiByteToUtf16(Text("\xD6\xD0"), 0));
  EXPECT_EQ(Bytes(std::string("\x2D\x4E\0\0", 4)), MultiByteToUtf16(Text("\xD6\xD0"), 936));
  EXPECT_EQ(ByteSet(), MultiByteToUtf16(Text("AB"), 12345));
}

TEST(Utf16ToMultiByte, StopsAtTheFirstZeroUnitOrTheEnd) {
  struct Case {
    const char* name;
    std::string units;
    std::optional<uint32_t> code_page;
    std::string text;
  };
  const Case cases[] = {
      {"stops_at_zero_unit", std::string("A\0B\0\0\0C\0\0\0", 10), std::nullopt, "AB"},
      {"empty", "", std::nullopt, ""},
      {"no_zero_unit", std::string("A\0B\0", 4), std::nullopt, "AB"},
      {"odd_length_no_zero_unit", std::string("A\0B", 3), std::nullopt, "A"},
      {"acp_is_gbk", std::string("\x2D\x4E\x87\x65\0\0", 6), std::nullopt, "\xD6\xD0\xCE\xC4"},
      {"big5", std::string("\x2D\x4E\0\0", 4), 950, "\xA4\xA4"},
      {"utf8", std::string("\x2D\x4E\0\0", 4), 65001, "\xE4\xB8\xAD"},
      {"lacking_character",
       std::string("\x01\x0E"
                   "A\0",
                   4),
       936, "?A"},
      {"unsupported", std::string("A\0\0\0", 4), 12345, ""},
  };
  // With no code page the ANSI one is used. Output stops at the first zero unit or at the end, and
  // a last single byte is dropped, so three bytes give only A.
  for (const Case& c : cases) {
    EXPECT_EQ(Text(c.text), Utf16ToMultiByte(Bytes(c.units), c.code_page)) << c.name;
  }
}

TEST(Big5, ConvertsAndSimplifies) {
  struct Case {
    const char* name;
    std::string big5;
    std::string gbk;
    std::string simplified;
  };
  const Case cases[] = {
      {"empty", "", "", ""},
      {"zhongwen", "\xA4\xA4\xA4\xE5", "\xD6\xD0\xCE\xC4", "\xD6\xD0\xCE\xC4"},
      {"guoyu", "\xB0\xEA\xBB\x79", "\x87\xF8\xD5\x5A", "\xB9\xFA\xD3\xEF"},
      {"ascii_around",
       "a\xB0\xEA"
       "b",
       "a\x87\xF8"
       "b",
       "a\xB9\xFA"
       "b"},
      // A user-defined Big5 code has no GBK form; the rest of the text is kept.
      {"lacking_keeps_the_rest", "\x81\x40\xA4\xA4", "?\xD6\xD0", "?\xD6\xD0"},
      {"invalid_then_text", "\xA4\x20\xA4\xA4", "? \xD6\xD0", "? \xD6\xD0"},
      {"cut_lead_at_end", "\xA4\xA4\xA4", "\xD6\xD0?", "\xD6\xD0?"},
  };
  // A user-defined code becomes one "?". A lead byte followed by a space gives "?" and keeps the
  // space. A lead byte cut off at the end gives "?". The guoyu case shows that only
  // Big5ToSimplifiedGbk replaces the traditional forms.
  for (const Case& c : cases) {
    EXPECT_EQ(Text(c.gbk), Big5ToGbk(Text(c.big5))) << c.name;
    EXPECT_EQ(Text(c.simplified), Big5ToSimplifiedGbk(Text(c.big5))) << c.name;
  }
}

TEST(ToSimplifiedChinese, MapsTraditionalAndKeepsTheLength) {
  // Works on GBK bytes: a traditional form maps to a simplified one of the same two-byte length.
  // Text already simplified, ASCII, and bytes that are not valid pairs come back unchanged.
  EXPECT_EQ(Text("\xB9\xFA\xD3\xEF"), ToSimplifiedChinese(Text("\x87\xF8\xD5\x5A")));
  const Text plain("\xC4\xFA\xBA\xC3, \xD6\xD0\xCE\xC4 ok\xA3\xAC");  // 您好, 中文 ok，
  EXPECT_EQ(plain, ToSimplifiedChinese(plain));
  EXPECT_EQ(Text(), ToSimplifiedChinese(Text()));
  const Text invalid("\x87\x20\xFF\x87");
  EXPECT_EQ(invalid, ToSimplifiedChinese(invalid));
}

TEST(WorkingValues, ZeroBytesAndSpaceText) {
  EXPECT_EQ(Bytes(std::string(3, '\0')), ZeroBytes(3));
  EXPECT_EQ(ByteSet(), ZeroBytes(0));
  // A zero or negative count gives an empty result for both helpers.
  EXPECT_EQ(ByteSet(), ZeroBytes(-1));
  EXPECT_EQ(Text("  "), SpaceText(2));
  EXPECT_EQ(Text(), SpaceText(0));
  EXPECT_EQ(Text(), SpaceText(-5));
}

TEST(CodePagesThreads, ConversionsOnSeveralThreadsAtOnce) {
  std::vector<std::thread> threads;
  std::vector<int> failures(6, 0);
  for (int t = 0; t < 6; ++t) {
    // Each thread writes only its own failures slot, so the vector needs no lock. The numeric
    // prefix, for example "2005" for t=2 and i=5, differs per thread and iteration, so a result
    // mixed up between calls would not compare equal.
    threads.emplace_back([t, &failures] {
      for (int i = 0; i < 200; ++i) {
        const std::string n = std::to_string(t * 1000 + i);
        if (Utf8ToGbk(Text(n + "\xE4\xB8\xAD")) != Text(n + "\xD6\xD0") ||
            Big5ToSimplifiedGbk(Text(n + "\xB0\xEA")) != Text(n + "\xB9\xFA")) {
          ++failures[static_cast<size_t>(t)];
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(std::vector<int>(6, 0), failures);
}

}  // namespace
}  // namespace web_request
