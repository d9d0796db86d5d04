/*
 * Pins down the byte-level text routines of the runtime with table-driven and randomized tests.
 * The routines covered are searching, replacing, cutting, trimming, case folding, comparing,
 * number parsing and formatting, and byte-set conversions. Positions are 1-based byte offsets. A
 * byte of 0x80 or above begins a two-byte GBK-style character, so matches count only on character
 * starts and folding touches only single-byte ASCII letters. FindText is checked against WalkFind,
 * a plain character walk kept here as the reference meaning, over random mixed texts and long
 * double-byte runs. The printers from the shared test header make failures show raw bytes.
 */
#include "platform/runtime/text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>

#include "tests/platform/runtime/text_test_util.h"

namespace runtime {
namespace {

// GBK: 啊 is B0 A1, so "啊啊" holds the pair A1 B0 across its two characters.
constexpr const char* kTwoCharacters = "\xB0\xA1\xB0\xA1";
// A GBK character whose second byte is the ASCII letter A (81 41).
constexpr const char* kSecondByteA = "\x81\x41";
// A two-byte character that TrimSpaces strips alongside the ASCII space, and that ParseNumber
// skips as a leading blank.
constexpr const char* kFullWidthSpace = "\xA1\xA1";

// Names each parameterized case after its row's name field, so every row needs a name that is
// unique in its suite and made only of characters GoogleTest accepts in test names.
template <typename Row>
std::string RowName(const testing::TestParamInfo<Row>& info) {
  return info.param.name;
}

// --- FindText ------------------------------------------------------------------------------

struct FindRow {
  const char* name;
  Text text;
  Text search;
  // 1-based byte position to search from. Zero and negative values act as 1, and any start past
  // the last byte gives -1.
  int32_t start;
  bool ignore_case;
  // 1-based byte position of the first match, or -1 when there is none.
  int32_t expected;
};

class FindTextTest : public testing::TestWithParam<FindRow> {};

TEST_P(FindTextTest, GivesPositionOrMinusOne) {
  const FindRow& row = GetParam();
  EXPECT_EQ(FindText(row.text, row.search, row.start, row.ignore_case), row.expected);
}

// Start 0 and negatives act as 1. An empty search is found at 1 whenever the start lies inside the
// text, even from a later start. Folding touches ASCII letters only, so '[' and '{' stay apart. A
// pair formed from one character's trail and the next one's lead is no match unless the start
// itself lands on that trail. A lone lead byte at the end is its own character.
INSTANTIATE_TEST_SUITE_P(
    Rows, FindTextTest,
    testing::Values(
        FindRow{"Basic", "a;b", ";", 1, false, 2}, FindRow{"FromStart", "a;b;c", ";", 3, false, 4},
        FindRow{"StartZeroCountsAsOne", "a;b", ";", 0, false, 2},
        FindRow{"StartNegativeCountsAsOne", "a;b", ";", -5, false, 2},
        FindRow{"StartOnLastByte", "abc", "c", 3, false, 3},
        FindRow{"StartBeyondEnd", "abc", "c", 4, false, -1},
        FindRow{"Missing", "abc", "x", 1, false, -1},
        FindRow{"SearchLongerThanText", "ab", "abc", 1, false, -1},
        FindRow{"ExactByDefault", "abXc", "x", 1, false, -1},
        FindRow{"IgnoreCase", "abXc", "x", 1, true, 3},
        FindRow{"IgnoreCaseFoldsBothWays", "ID=7", "id=", 1, true, 1},
        FindRow{"IgnoreCaseLeavesOtherBytes", "a[b", "{", 1, true, -1},
        FindRow{"EmptySearch", "abc", "", 1, false, 1},
        FindRow{"EmptySearchFromLaterStartGivesOne", "abc", "", 3, false, 1},
        FindRow{"EmptySearchBeyondEnd", "abc", "", 4, false, -1},
        FindRow{"EmptySearchInEmptyText", "", "", 1, false, -1},
        FindRow{"EmptyText", "", "a", 1, false, -1},
        FindRow{"PairAcrossCharactersNotFound", kTwoCharacters, "\xA1\xB0", 1, false, -1},
        FindRow{"StartOnSecondByteWalksFromThere", kTwoCharacters, "\xA1\xB0", 2, false, 2},
        FindRow{"SecondByteIsNotALetter", kSecondByteA, "A", 1, false, -1},
        FindRow{"SecondByteNotFolded", kSecondByteA, "\x81\x61", 1, true, -1},
        FindRow{"DoubleByteFoundWhole", "x\x81\x41y", kSecondByteA, 1, true, 2},
        FindRow{"LoneLeadByteAtEnd", "ab\xB0", "\xB0", 1, false, 3}),
    RowName<FindRow>);

// The character walk itself, one character after the other from the start: the meaning that
// FindText's quicker search must keep. Folding applies to single-byte characters only.
int32_t WalkFind(const std::string& text, const std::string& search, int32_t start,
                 bool ignore_case) {
  // Any byte of 0x80 or above is taken as the lead of a two-byte character.
  const auto lead = [](char c) { return static_cast<unsigned char>(c) >= 0x80; };
  // Folds only ASCII upper-case letters, by adding 32. Bytes such as '[' that differ from a letter
  // by 32 are left as they are.
  const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  // Turns the 1-based start into a 0-based index, with zero and negative starts acting as 1. For
  // example, start 3 gives index 2.
  size_t i = start < 1 ? 0 : static_cast<size_t>(start) - 1;
  // The range check comes before the empty-search case, so an empty search in empty text gives -1
  // rather than 1.
  if (i >= text.size()) return -1;
  // An empty search reports position 1 no matter where the start lay, as long as it lay inside the
  // text.
  if (search.empty()) return 1;
  // Steps one whole character at a time: two bytes after a lead, or one byte when that lead is the
  // last byte. Candidates therefore begin only on character starts as counted from the start
  // index.
  for (; i < text.size(); i += lead(text[i]) && i + 1 < text.size() ? 2 : 1) {
    // Fewer bytes remain than the search holds, and every later candidate has fewer still, so the
    // search cannot succeed.
    if (text.size() - i < search.size()) break;
    bool match = true;
    // Marks the byte at k as the second byte of a character inside the candidate, where folding is
    // skipped. So 81 41 never matches 81 61.
    bool second = false;
    for (size_t k = 0; k < search.size() && match; ++k) {
      const char t = text[i + k];
      match = (ignore_case && !second) ? fold(t) == fold(search[k]) : t == search[k];
      // A byte counts as a second byte only after a lead that was not itself a second byte. In B0
      // B0 B0, therefore, the third byte is a fresh lead.
      second = !second && lead(t);
    }
    // Converts the 0-based index back to a 1-based position.
    if (match) return static_cast<int32_t>(i) + 1;
  }
  return -1;
}

// Random texts of ASCII, of GBK (trail bytes in the letter range included) and of both,
// searched for pieces of themselves (often found on a second byte, so the walk must refuse
// them), with letters in the other case and from random starts.
TEST(FindText, AgreesWithTheCharacterWalk) {
  // The fixed seed gives every run the same inputs, so a reported failure can be reproduced.
  std::mt19937 random(20261214);
  // Draws a uniform index in 0..n-1 from the one shared generator, so the order of draws fixes
  // every later value.
  const auto pick = [&](size_t n) {
    return std::uniform_int_distribution<size_t>(0, n - 1)(random);
  };
  const std::string ascii = "aAbBzZ:\"{,0 ";
  // Every lead byte here is 0x80 or above, so the walk treats each one as the start of a two-byte
  // character.
  const std::string gbk_lead = "\x81\xB0\xD6\xFE\xA3";
  // Trail bytes include ASCII letters of both cases, which can pass for search hits when they are
  // really second bytes. They also include bytes of 0x80 and above, which look like leads when a
  // text is read from the wrong parity.
  const std::string gbk_trail = "\x40\x41\x61\x5A\x7A\xA1\xB0\xD6\xFE\x81";
  const auto make_text = [&](size_t length, int kind) {
    std::string text;
    while (text.size() < length) {
      // Kind 0 gives ASCII only, 1 gives double-byte only, and 2 picks each character by coin. A
      // pair added at length minus one leaves the text one byte longer than asked.
      const bool double_byte = kind == 1 || (kind == 2 && pick(2) == 0);
      if (double_byte) {
        text += gbk_lead[pick(gbk_lead.size())];
        text += gbk_trail[pick(gbk_trail.size())];
      } else {
        text += ascii[pick(ascii.size())];
      }
    }
    return text;
  };
  const auto make_search = [&](const std::string& text) {
    std::string search;
    // One search in eight, and every search in empty text, is fresh random text that is likely
    // absent. The rest are substrings of 1 to 6 bytes, which may begin on a second byte or cut a
    // pair in half.
    if (pick(8) == 0 || text.empty()) {
      search = make_text(1 + pick(3), static_cast<int>(pick(3)));
    } else {
      const size_t from = pick(text.size());
      search = text.substr(from, 1 + pick(std::min<size_t>(6, text.size() - from)));
    }
    for (char& c : search) {
      // Flips the case of about a third of the letter bytes by toggling bit 0x20, so only a
      // folding search can find them. This also hits trail bytes that fall in the letter range.
      if (pick(3) == 0 && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) c ^= 0x20;
    }
    return search;
  };
  int checked = 0;
  for (int round = 0; round < 30000; ++round) {
    // Mostly short texts; now and then one long enough for several folded pieces and for
    // long runs of double-byte characters.
    const size_t length = round % 500 == 0 ? 150000 + pick(50000) : pick(40);
    // round % 3 cycles through the ASCII, double-byte and mixed kinds.
    const std::string text = make_text(length, round % 3);
    const std::string search = make_search(text);
    // pick gives 0..size+3, so starts run from -2 to size+1. This covers clamped starts below 1
    // and two starts past the end.
    const int32_t start = static_cast<int32_t>(pick(text.size() + 4)) - 2;
    for (const bool ignore_case : {false, true}) {
      // ASSERT stops at the first disagreement, so the message names exactly one failing input.
      ASSERT_EQ(WalkFind(text, search, start, ignore_case),
                FindText(Text(text), Text(search), start, ignore_case))
          << "text " << testing::PrintToString(text) << " search " << testing::PrintToString(search)
          << " start " << start << " ignore_case " << ignore_case;
      ++checked;
    }
  }
  // 30000 rounds times two case settings; a smaller count would mean the loop ended early.
  EXPECT_EQ(checked, 60000);
}

// A match far behind a long run of double-byte characters, and behind many false
// candidates on second bytes, on both sides of the parity.
TEST(FindText, FarMatchesBehindDoubleByteRuns) {
  // Walking from byte 1, pairs take bytes 1-2 through 199999-200000. Byte 200001 is then a lead
  // that takes whatever byte follows as its second byte.
  const std::string run(200001, '\xB0');  // 100 000 pairs and one lead byte
  for (const bool ignore_case : {false, true}) {
    // The odd run makes the B0 in front of "k" the lead of B0 6B: "k" is a second byte.
    EXPECT_EQ(FindText(Text(run + "k"), Text("k"), 1, ignore_case), -1);
    // With "kk" appended, byte 200001 pairs with the first k, and the second k at 200003 starts
    // its own character.
    EXPECT_EQ(FindText(Text(run + "kk"), Text("k"), 1, ignore_case), 200003);
    // The extra B0 at 200002 becomes the trail of byte 200001, so the k at 200003 stands alone.
    EXPECT_EQ(FindText(Text(run + "\xB0k"), Text("k"), 1, ignore_case), 200003);
    // Upper-case K finds that lone k only when case is ignored.
    EXPECT_EQ(FindText(Text(run + "\xB0k"), Text("K"), 1, ignore_case), ignore_case ? 200003 : -1);
    // From byte 2 the parity flips: pairs run 2-3 through 200000-200001, so B0 at 200002 is a lead
    // and k is its second byte.
    EXPECT_EQ(FindText(Text(run + "\xB0k"), Text("k"), 2, ignore_case), -1);
    // Every B0 B0 pair is a candidate; only the ones on character starts count.
    EXPECT_EQ(FindText(Text("x" + run), Text("\xB0\xB0"), 1, ignore_case), 2);
    // A start of 4 makes byte 4 a character start, so the pair there counts.
    EXPECT_EQ(FindText(Text("x" + run), Text("\xB0\xB0"), 4, ignore_case), 4);
    // The last B0 begins a character from byte 2, and is a second byte from byte 3.
    EXPECT_EQ(FindText(Text("x" + run + "x"), Text("\xB0x"), 1, ignore_case), 200002);
    // From byte 3 the pairs end on 200002, so the B0 there is a second byte and no candidate
    // starts on it.
    EXPECT_EQ(FindText(Text("x" + run + "x"), Text("\xB0x"), 3, ignore_case), -1);
  }
}

// --- ReplaceOccurrences --------------------------------------------------------------------

struct ReplaceRow {
  const char* name;
  Text text;
  Text search;
  Text replacement;
  int32_t start;
  // Upper limit on replacements. kAllOccurrences removes the limit, and 0 leaves the text
  // unchanged.
  int32_t count;
  // When false, ASCII letters fold as they do in FindText.
  bool case_sensitive;
  Text expected;
};

class ReplaceOccurrencesTest : public testing::TestWithParam<ReplaceRow> {};

TEST_P(ReplaceOccurrencesTest, Replaces) {
  const ReplaceRow& row = GetParam();
  EXPECT_EQ(ReplaceOccurrences(row.text, row.search, row.replacement, row.start, row.count,
                               row.case_sensitive),
            row.expected);
}

// Scanning resumes after each replacement, so inserted text is never searched again, and a removal
// never joins its neighbours into a new match. An empty search changes nothing. A pair that
// straddles two characters is kept, as in FindText.
INSTANTIATE_TEST_SUITE_P(
    Rows, ReplaceOccurrencesTest,
    testing::Values(
        ReplaceRow{"All", "a-b-c", "-", "+", 1, kAllOccurrences, true, "a+b+c"},
        ReplaceRow{"CountOne", "a-b-c", "-", "+", 1, 1, true, "a+b-c"},
        ReplaceRow{"CountZero", "a-b-c", "-", "+", 1, 0, true, "a-b-c"},
        ReplaceRow{"FromStart", "a-b-c", "-", "+", 3, kAllOccurrences, true, "a-b+c"},
        ReplaceRow{"StartBeyondEnd", "a-b", "-", "+", 9, kAllOccurrences, true, "a-b"},
        ReplaceRow{"InsensitiveByDefaultFlag", "aXbx", "x", "_", 1, kAllOccurrences, false, "a_b_"},
        ReplaceRow{"CaseSensitive", "aXbx", "x", "_", 1, kAllOccurrences, true, "aXb_"},
        ReplaceRow{"InsertedTextNotRescanned", "aa", "a", "aa", 1, kAllOccurrences, true, "aaaa"},
        ReplaceRow{"RemovalDoesNotJoinNewMatch", "hthttp://tp://x", "http://", "", 1,
                   kAllOccurrences, true, "http://x"},
        ReplaceRow{"EmptySearchNoChange", "abc", "", "x", 1, kAllOccurrences, true, "abc"},
        ReplaceRow{"RemoveAll", "#q#q", "#q", "", 1, kAllOccurrences, true, ""},
        ReplaceRow{"PairAcrossCharactersKept", kTwoCharacters, "\xA1\xB0", "-", 1, kAllOccurrences,
                   true, kTwoCharacters}),
    RowName<ReplaceRow>);

// --- Cutting ---------------------------------------------------------------------------------

TEST(TextCutting, LeftRightMiddleSplice) {
  const Text text = "abcdef";
  EXPECT_EQ(TextLeft(text, 2), "ab");
  EXPECT_EQ(TextLeft(text, 0), "");
  // Negative counts act as zero, and counts beyond the length take the whole text.
  EXPECT_EQ(TextLeft(text, -1), "");
  EXPECT_EQ(TextLeft(text, 99), text);
  EXPECT_EQ(TextRight(text, 2), "ef");
  EXPECT_EQ(TextRight(text, 0), "");
  EXPECT_EQ(TextRight(text, -3), "");
  EXPECT_EQ(TextRight(text, 6), text);
  EXPECT_EQ(TextRight(text, 99), text);
  // TextMiddle takes a 1-based start and a byte count clipped at the end: from 5, a count of 9
  // yields just "ef".
  EXPECT_EQ(TextMiddle(text, 2, 2), "bc");
  EXPECT_EQ(TextMiddle(text, 5, 9), "ef");
  EXPECT_EQ(TextMiddle(text, 6, 1), "f");
  EXPECT_EQ(TextMiddle(text, 7, 1), "");
  // Start 0 gives empty text here, unlike FindText, where zero acts as 1.
  EXPECT_EQ(TextMiddle(text, 0, 3), "");
  EXPECT_EQ(TextMiddle(text, 2, 0), "");
  // SpliceText removes count bytes from a 1-based start and puts the optional text there. So (1,
  // 2) drops "ab".
  EXPECT_EQ(SpliceText(text, 1, 2), "cdef");
  EXPECT_EQ(SpliceText("http://h/x", 1, 7), "h/x");
  EXPECT_EQ(SpliceText(text, 3, 1, "XY"), "abXYdef");
  EXPECT_EQ(SpliceText(text, 5, 99), "abcd");
  // Unlike TextMiddle, SpliceText reads start 0 as 1.
  EXPECT_EQ(SpliceText(text, 0, 1), "bcdef");
  // A start past the end removes nothing and appends the inserted text.
  EXPECT_EQ(SpliceText(text, 99, 1, "!"), "abcdef!");
  // A negative count removes nothing, so "!" goes in front of byte 2.
  EXPECT_EQ(SpliceText(text, 2, -1, "!"), "a!bcdef");
  // Lengths count bytes, so two double-byte characters give 4.
  EXPECT_EQ(TextByteLength(kTwoCharacters), 4);
  EXPECT_EQ(TextByteLength(""), 0);
}

TEST(TextValue, ConstructionCutsAtFirstZeroByte) {
  using namespace std::string_literals;
  // The string_view holds five bytes, but the Text stops at the zero byte. A null pointer gives
  // empty text.
  EXPECT_EQ(Text(std::string_view("ab\0cd"s)), "ab");
  EXPECT_EQ(Text(static_cast<const char*>(nullptr)), "");
  EXPECT_EQ(Text("ab") + "cd", "abcd");
}

TEST(TrimSpaces, RemovesHalfAndFullWidthSpacesAtBothEndsOnly) {
  EXPECT_EQ(TrimSpaces(Text("  a b  ")), "a b");
  EXPECT_EQ(TrimSpaces(Text(std::string(kFullWidthSpace) + " a" + kFullWidthSpace + "b " +
                            kFullWidthSpace)),
            Text(std::string("a") + kFullWidthSpace + "b"));
  // Tabs and line breaks are not spaces to TrimSpaces, so they stay at both ends.
  EXPECT_EQ(TrimSpaces(Text("\tab\r\n")), "\tab\r\n");
  EXPECT_EQ(TrimSpaces(Text("   ")), "");
  EXPECT_EQ(TrimSpaces(Text("")), "");
  // B0 A1 then A1 A1: the trailing pair is a full-width space only as the walk sees it.
  EXPECT_EQ(TrimSpaces(Text("x\xB0\xA1\xA1\xA1")), "x\xB0\xA1");
  // x then B0 A1 then a lone A1: no full-width space at the end.
  EXPECT_EQ(TrimSpaces(Text("x\xB0\xA1\xA1")), "x\xB0\xA1\xA1");
}

TEST(LowerCaseText, FoldsOnlyAsciiLettersOfSingleByteCharacters) {
  // Only A-Z change. '@' and '[', which sit right next to the letter range, stay as they are.
  EXPECT_EQ(LowerCaseText("Server:8080/AZaz@["), "server:8080/azaz@[");
  // The 41 inside the two-byte character is a second byte and stays upper case.
  EXPECT_EQ(LowerCaseText(Text(std::string("A") + kSecondByteA + "B")),
            Text(std::string("a") + kSecondByteA + "b"));
}

TEST(TextCompare, OrdersUnsignedBytesAndFoldsAsciiOnRequest) {
  // The third argument asks for case sensitivity. With false, ASCII letters fold and the two
  // spellings compare equal; with true, 'H' (0x48) sorts before 'h' (0x68).
  EXPECT_EQ(TextCompare("HTTP://", "http://", false), 0);
  EXPECT_LT(TextCompare("HTTP://", "http://", true), 0);
  EXPECT_EQ(TextCompare("abc", "abc", true), 0);
  // A proper prefix sorts before the longer text.
  EXPECT_LT(TextCompare("ab", "abc", true), 0);
  EXPECT_GT(TextCompare("abd", "abc", true), 0);
  // Bytes compare as unsigned values, so a lead byte of 0x80 or more sorts after any ASCII byte.
  EXPECT_LT(TextCompare("a", "\xB0\xA1", true), 0);
  EXPECT_LT(TextCompare("", "a", false), 0);
  // Folding skips second bytes, so 81 41 and 81 61 differ even without case sensitivity.
  EXPECT_NE(TextCompare(kSecondByteA, "\x81\x61", false), 0);
}

// --- Numbers ---------------------------------------------------------------------------------

struct ParseRow {
  const char* name;
  Text text;
  double expected;
};

class ParseNumberTest : public testing::TestWithParam<ParseRow> {};

TEST_P(ParseNumberTest, ReadsLikeStrtod) {
  EXPECT_EQ(ParseNumber(GetParam().text), GetParam().expected);
}

// Reads the longest leading decimal number after blanks and gives 0 when there is none. Full-width
// digits, signs and a leading full-width space are read too, but any other double-byte character
// stops the read. Hex stops at its leading zero, words like inf and nan are refused, and an
// exponent with no digits leaves the mantissa. Overflow gives infinity and underflow 0.
INSTANTIATE_TEST_SUITE_P(
    Rows, ParseNumberTest,
    testing::Values(
        ParseRow{"Integer", "8080", 8080}, ParseRow{"TrailingText", "8080?x=1", 8080},
        ParseRow{"Empty", "", 0}, ParseRow{"NotANumber", "abc", 0},
        ParseRow{"LeadingWhiteSpace", " \t\n12", 12}, ParseRow{"Plus", "+7", 7},
        ParseRow{"Minus", "-7.5", -7.5}, ParseRow{"TwoSigns", "+-7", 0},
        ParseRow{"Fraction", ".5", 0.5}, ParseRow{"Exponent", "2.5e3x", 2500},
        ParseRow{"ExponentWithoutDigits", "3e", 3}, ParseRow{"CommaIsNotAPoint", "1,5", 1},
        ParseRow{"FullWidthDigits", "\xA3\xB1\xA3\xB2\xA3\xB3", 123},
        ParseRow{"FullWidthSign", "\xA3\xAD\xA3\xB4", -4},
        ParseRow{"FullWidthPlus",
                 "\xA3\xAB"
                 "5",
                 5},
        ParseRow{"FullWidthSpace", "\xA1\xA1 9", 9},
        ParseRow{"OtherDoubleByteStops",
                 "\xB0\xA1"
                 "9",
                 0},
        ParseRow{"HexReadsOnlyTheLeadingZero", "0x1A", 0}, ParseRow{"HexUpperCaseX", "0X1F90", 0},
        ParseRow{"HexWithDigitsBeforeTheX", "80x1", 80}, ParseRow{"HexAfterSign", "-0x10", 0},
        ParseRow{"HexFullWidthZero", "\xA3\xB0x1F", 0}, ParseRow{"InfinityNotRead", "inf", 0},
        ParseRow{"InfinityWordNotRead", " -Infinity", 0}, ParseRow{"NanNotRead", "nan", 0},
        ParseRow{"NanWithPayloadNotRead", "NAN(1)", 0}, ParseRow{"ExponentStillRead", "1e3", 1000},
        ParseRow{"PointThenExponent", "5.e2", 500}, ParseRow{"BarePoint", ".", 0},
        ParseRow{"SignedExponentWithoutDigits", "4e+", 4},
        ParseRow{"Overflow", "1e400", std::numeric_limits<double>::infinity()},
        ParseRow{"Underflow", "1e-400", 0}),
    RowName<ParseRow>);

// Rows for the Text overload of ToInteger, which reads only ASCII decimal digits after blanks and
// one sign.
struct TextToIntegerRow {
  const char* name;
  const char* text;
  int32_t expected;
};

class TextToIntegerTest : public testing::TestWithParam<TextToIntegerRow> {};

TEST_P(TextToIntegerTest, ReadsLeadingDecimalDigits) {
  EXPECT_EQ(ToInteger(Text(GetParam().text)), GetParam().expected);
}

// A point, exponent, x or full-width digit ends the read. Values past 32 bits keep the low 32
// bits: 4294967301 is 2^32 + 5, so it gives 5.
INSTANTIATE_TEST_SUITE_P(
    Rows, TextToIntegerTest,
    testing::Values(TextToIntegerRow{"Plain", "1024", 1024},
                    TextToIntegerRow{"BlanksAndSign", " \t-12,3", -12},
                    TextToIntegerRow{"PlusSign", "+7]", 7}, TextToIntegerRow{"Empty", "", 0},
                    TextToIntegerRow{"NoDigit", "abc", 0}, TextToIntegerRow{"SignOnly", "-", 0},
                    TextToIntegerRow{"FractionNotRead", "2.9", 2},
                    TextToIntegerRow{"ExponentNotRead", "1e3", 1},
                    TextToIntegerRow{"HexNotRead", "0x10", 0},
                    TextToIntegerRow{"FullWidthDigitNotRead", "\xA3\xB1", 0},
                    TextToIntegerRow{"BeyondThirtyTwoBitsKeepsLowBits", "4294967301", 5},
                    TextToIntegerRow{"LargestNegative", "-2147483648", -2147483647 - 1}),
    RowName<TextToIntegerRow>);

// Rows for the double overload of ToInteger, which truncates toward zero to 64 bits and keeps the
// low 32.
struct ToIntegerRow {
  const char* name;
  double value;
  int32_t expected;
};

class ToIntegerTest : public testing::TestWithParam<ToIntegerRow> {};

TEST_P(ToIntegerTest, TruncatesThroughSixtyFourBits) {
  EXPECT_EQ(ToInteger(GetParam().value), GetParam().expected);
}

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// NaN, the infinities, and values outside the 64-bit range give 0. -2^63 fits, but its low 32 bits
// are zero. 9223372036854774784 is 2^63 - 1024, whose low 32 bits read as -1024. In the last row,
// 2147483646 * 100 = 214748364600, and subtracting 50 * 2^32 (214748364800) leaves -200.
INSTANTIATE_TEST_SUITE_P(
    Rows, ToIntegerTest,
    testing::Values(ToIntegerRow{"Positive", 566.67, 566}, ToIntegerRow{"Negative", -66.67, -66},
                    ToIntegerRow{"JustBelowTwentyNine", 28.999999999999996, 28},
                    ToIntegerRow{"NegativeFractionToZero", -0.9, 0},
                    ToIntegerRow{"NaN", std::numeric_limits<double>::quiet_NaN(), 0},
                    ToIntegerRow{"PlusInfinity", kInfinity, 0},
                    ToIntegerRow{"MinusInfinity", -kInfinity, 0},
                    ToIntegerRow{"TwoToThe31KeepsLow32Bits", 2147483648.0, -2147483647 - 1},
                    ToIntegerRow{"TwoToThe32", 4294967296.0, 0},
                    ToIntegerRow{"TwoToThe32PlusFive", 4294967301.0, 5},
                    ToIntegerRow{"TwoToThe63IsBeyondRange", 9223372036854775808.0, 0},
                    ToIntegerRow{"MinusTwoToThe63InRange", -9223372036854775808.0, 0},
                    ToIntegerRow{"LargestBelowTwoToThe63", 9223372036854774784.0, -1024},
                    ToIntegerRow{"Huge", 1e30, 0}, ToIntegerRow{"HugeNegative", -1e30, 0},
                    ToIntegerRow{"GainOfHugeSpeedUp", (2147483647.0 - 1.0) / 1.0 * 100.0, -200}),
    RowName<ToIntegerRow>);

// Rows for ValueToText on doubles.
struct DoubleTextRow {
  const char* name;
  double value;
  Text expected;
};

class DoubleToTextTest : public testing::TestWithParam<DoubleTextRow> {};

TEST_P(DoubleToTextTest, ThirteenDigitsRoundedHalfUp) {
  EXPECT_EQ(ValueToText(GetParam().value), GetParam().expected);
}

// Up to 13 significant digits are kept, halves round away from zero, and trailing zeros are
// dropped. Output is fixed from 1e-4 up to below 1e13 and uses exponent form otherwise, with a
// signed exponent of at least two digits. For example, 1024001/1024 = 1000.0009765625 has 14
// digits and rounds up to 1000.000976563. 9999999999999.5 rounds up to 1e13 and so switches to
// exponent form.
INSTANTIATE_TEST_SUITE_P(
    Rows, DoubleToTextTest,
    testing::Values(
        DoubleTextRow{"OneAndAHalf", 1536 / 1024.0, "1.5"},
        DoubleTextRow{"Two", 2048 / 1024.0, "2"}, DoubleTextRow{"Ten", 10240 / 1024.0, "10"},
        DoubleTextRow{"ManyDecimals", 10000 / 1024.0, "9.765625"},
        DoubleTextRow{"SmallestQuotient", 1 / 1024.0, "0.0009765625"},
        DoubleTextRow{"Zero", 0 / 1024.0, "0"}, DoubleTextRow{"NegativeZero", -0.0, "0"},
        DoubleTextRow{"MinusOne", -1024 / 1024.0, "-1"},
        DoubleTextRow{"HalfwayGoesUp", 1024001 / 1024.0, "1000.000976563"},
        DoubleTextRow{"NegativeHalfwayGoesAway", -1024001 / 1024.0, "-1000.000976563"},
        DoubleTextRow{"LargestSpeed", 2147483647 / 1024.0, "2097151.999023"},
        DoubleTextRow{"CarryToOne", 0.99999999999999989, "1"},
        DoubleTextRow{"CarryIntoNewDigit", 999.99999999999989, "1000"},
        DoubleTextRow{"ThirteenDigitInteger", 1234567890123.0, "1234567890123"},
        DoubleTextRow{"ExponentFromTenToThe13", 1e13, "1e+13"},
        DoubleTextRow{"CarryIntoExponentForm", 9999999999999.5, "1e+13"},
        DoubleTextRow{"ExponentHalfwayGoesUp", 10000000000025.0, "1.000000000003e+13"},
        DoubleTextRow{"LargeExponent", 123456789012345678.0, "1.234567890123e+17"},
        DoubleTextRow{"Largest", std::numeric_limits<double>::max(), "1.797693134862e+308"},
        DoubleTextRow{"FixedDownToTenToMinus4", 0.0001, "0.0001"},
        DoubleTextRow{"ExponentBelowTenToMinus4", 0.00009999, "9.999e-05"},
        DoubleTextRow{"SmallHalfwayGoesUp", 0.00000095367431640625, "9.536743164063e-07"},
        DoubleTextRow{"TinyExponent", 1e-300, "1e-300"},
        DoubleTextRow{"SmallestSubnormal", std::numeric_limits<double>::denorm_min(),
                      "4.940656458412e-324"},
        DoubleTextRow{"NaN", std::numeric_limits<double>::quiet_NaN(), "nan"},
        DoubleTextRow{"Infinity", kInfinity, "inf"},
        DoubleTextRow{"MinusInfinity", -kInfinity, "-inf"}),
    RowName<DoubleTextRow>);

// Booleans map to two fixed two-byte texts. Integers print in plain decimal, and the minimum int32
// keeps its sign.
TEST(ValueToText, IntegersBoolsAndByteSets) {
  using namespace std::string_literals;
  EXPECT_EQ(ValueToText(int32_t{-200}), "-200");
  EXPECT_EQ(ValueToText(int32_t{0}), "0");
  EXPECT_EQ(ValueToText(std::numeric_limits<int32_t>::min()), "-2147483648");
  EXPECT_EQ(ValueToText(true), "\xD5\xE6");
  EXPECT_EQ(ValueToText(false), "\xBC\xD9");
  // Conversion stops at the first zero byte, while the ByteSet itself still holds all five bytes.
  EXPECT_EQ(ValueToText(ByteSet("ab\0cd"s)), "ab");
  const ByteSet kept("ab\0cd"s);
  EXPECT_EQ(ValueToText(kept), "ab");
  EXPECT_EQ(kept.size(), 5);
  EXPECT_EQ(ValueToText(ByteSet()), "");
}

TEST(ByteSets, ConversionsAndFills) {
  using namespace std::string_literals;
  EXPECT_EQ(ValueToBytes("GET"), ByteSet("GET"s));
  EXPECT_TRUE(ValueToBytes("").empty());
  // Unlike Text, byte sets keep embedded zero bytes in their length and in their cuts.
  EXPECT_EQ(ByteSetLength(ByteSet("a\0b"s)), 3);
  EXPECT_EQ(ByteSetLeft(ByteSet("a\0bc"s), 3), ByteSet("a\0b"s));
  EXPECT_TRUE(ByteSetLeft(ByteSet("abc"s), 0).empty());
  EXPECT_EQ(ByteSetLeft(ByteSet("abc"s), 9), ByteSet("abc"s));
  EXPECT_EQ(SpaceFilledText(3), "   ");
  EXPECT_EQ(SpaceFilledText(0), "");
  EXPECT_EQ(ZeroFilledBytes(2), ByteSet("\0\0"s));
  // A negative count yields an empty set rather than failing.
  EXPECT_TRUE(ZeroFilledBytes(-1).empty());
  // The result is compared as unsigned.
  EXPECT_EQ(BitOr(0x10, 0x01), 0x11u);
}

}  // namespace
}  // namespace runtime
