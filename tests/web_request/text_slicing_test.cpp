#include "web_request/text_slicing.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/win32/gbk_literal.h"
#include "tests/platform/runtime/text_test_util.h"

namespace web_request {
namespace {

using runtime::Text;

struct BetweenRow {
  const char* name;
  Text source;
  Text left;
  Text right;
  std::optional<int32_t> start;
  std::optional<bool> case_sensitive;
  Text expected;
};

class TextBetweenTest : public testing::TestWithParam<BetweenRow> {};

TEST_P(TextBetweenTest, CutsField) {
  const BetweenRow& row = GetParam();
  Text left = row.left;
  Text right = row.right;
  Text result;
  if (row.case_sensitive) {
    result = TextBetween(row.source, left, right, row.start.value_or(1), *row.case_sensitive);
  } else if (row.start) {
    result = TextBetween(row.source, left, right, *row.start);
  } else {
    result = TextBetween(row.source, left, right);
  }
  EXPECT_EQ(result, row.expected);
}

// GBK: 啊 is B0 A1, so "啊啊" holds the pair A1 B0 across its two characters.
const Text kTwoCharacters = "\xB0\xA1\xB0\xA1;";

INSTANTIATE_TEST_SUITE_P(
    Rows, TextBetweenTest,
    testing::Values(
        BetweenRow{"Basic", "a=1;b=2;", "b=", ";", {}, {}, "2"},
        BetweenRow{"FirstLeftMarkerCounts", "a=1;a=2;", "a=", ";", {}, {}, "1"},
        BetweenRow{"LeftMarkerMissing", "a=1;b=2;", "c=", ";", {}, {}, ""},
        BetweenRow{"RightMarkerOnlyInFront", "x;a=1", "a=", ";", {}, {}, ""},
        BetweenRow{"RightMarkerAtOnce", "a=;b", "a=", ";", {}, {}, ""},
        BetweenRow{"NothingBehindLeftMarker", "ab=", "=", ";", {}, {}, ""},
        BetweenRow{"EmptyLeftMarkerAtFirstByte", "key=val;", "", ";", {}, {}, "key=val"},
        BetweenRow{"EmptyRightMarkerAtFirstByteOfRest", "a=1;", "a=", "", {}, {}, ""},
        BetweenRow{"FieldHoldsLeftMarkerAgain", "((x))", "(", ")", {}, {}, "(x"},
        BetweenRow{"SameMarkerBothSides", "'abc'", "'", "'", {}, {}, "abc"},
        BetweenRow{"FirstPair", "[a][b]", "[", "]", {}, {}, "a"},
        BetweenRow{"StartSharedWithRest", "[a][b]", "[", "]", 2, {}, "b"},
        BetweenRow{"StartBeyondRest", "[a][b]", "[", "]", 3, {}, ""},
        BetweenRow{"StartZeroAsOne", "[a][b]", "[", "]", 0, {}, "a"},
        BetweenRow{"StartNegativeAsOne", "[a][b]", "[", "]", -5, {}, "a"},
        BetweenRow{"StartBeyondEnd", "[a][b]", "[", "]", 7, {}, ""},
        BetweenRow{"CaseInsensitiveByDefault", "ID=7;id=8;", "id=", ";", {}, {}, "7"},
        BetweenRow{"CaseSensitive", "ID=7;id=8;", "id=", ";", {}, true, "8"},
        BetweenRow{"CaseInsensitiveExplicit", "ID=7;id=8;", "id=", ";", {}, false, "7"},
        BetweenRow{"EmptySource", "", "a", "b", {}, {}, ""},
        BetweenRow{"PairAcrossCharactersNotFound", kTwoCharacters, "\xA1\xB0", ";", {}, {}, ""},
        // From byte 2 the walk takes A1 as a first byte and finds the marker there; the rest
        // "A1 ;" is then searched from its byte 2 as well.
        BetweenRow{"StartOnSecondByteFindsPair", kTwoCharacters, "\xA1\xB0", ";", 2, {}, "\xA1"}),
    [](const testing::TestParamInfo<BetweenRow>& info) { return info.param.name; });

TEST(TextBetween, QuoteNotationStandsForDoubleQuoteAndRewritesCallerMarkers) {
  const Text quote = win32::GbkText("#引号");
  ASSERT_EQ(quote.bytes(), "\x23\xD2\xFD\xBA\xC5");
  Text left = "k" + quote + ":" + quote;
  Text right = quote;
  EXPECT_EQ(TextBetween(R"({"k":"v1","x":"v2"})", left, right), "v1");
  EXPECT_EQ(left, "k\":\"");
  EXPECT_EQ(right, "\"");
}

TEST(TextBetween, MarkersRewrittenAlsoWhenNothingFound) {
  const Text quote = win32::GbkText("#引号");
  Text left = quote + "a" + quote;
  Text right = "x" + quote;
  EXPECT_EQ(TextBetween("no markers here", left, right), "");
  EXPECT_EQ(left, "\"a\"");
  EXPECT_EQ(right, "x\"");
}

TEST(TextBetween, QuoteNotationInSourceIsPlainText) {
  const Text quote = win32::GbkText("#引号");
  Text left = "[";
  Text right = "]";
  EXPECT_EQ(TextBetween("[" + quote + "]", left, right), quote);
}

struct BeforeRow {
  const char* name;
  Text source;
  Text delimiter;
  std::optional<int32_t> start;
  std::optional<bool> ignore_case;
  Text expected;
};

class TextBeforeTest : public testing::TestWithParam<BeforeRow> {};

TEST_P(TextBeforeTest, CutsField) {
  const BeforeRow& row = GetParam();
  Text result;
  if (row.ignore_case) {
    result = TextBefore(row.source, row.delimiter, row.start.value_or(1), *row.ignore_case);
  } else if (row.start) {
    result = TextBefore(row.source, row.delimiter, *row.start);
  } else {
    result = TextBefore(row.source, row.delimiter);
  }
  EXPECT_EQ(result, row.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, TextBeforeTest,
    testing::Values(BeforeRow{"Basic", "a;b;c", ";", {}, {}, "a"},
                    BeforeRow{"FieldStillBeginsAtFirstByte", "a;b;c", ";", 3, {}, "a;b"},
                    BeforeRow{"StartZeroAsOne", "a;b;c", ";", 0, {}, "a"},
                    BeforeRow{"StartNegativeAsOne", "a;b;c", ";", -5, {}, "a"},
                    BeforeRow{"DelimiterAtFirstByte", ";abc", ";", {}, {}, ""},
                    BeforeRow{"DelimiterMissing", "abc", ";", {}, {}, ""},
                    BeforeRow{"EmptyDelimiterAtFirstByte", "abc", "", {}, {}, ""},
                    BeforeRow{"ExactByDefault", "abXc", "x", {}, {}, ""},
                    BeforeRow{"IgnoreCase", "abXc", "x", {}, true, "ab"},
                    BeforeRow{"CookieNameValue", "sid=42; Path=/", ";", {}, {}, "sid=42"}),
    [](const testing::TestParamInfo<BeforeRow>& info) { return info.param.name; });

TEST(TextBefore, QuoteNotationInDelimiterIsSearchedAsItsBytes) {
  const Text quote = win32::GbkText("#引号");
  EXPECT_EQ(TextBefore("a\"b" + quote + "c", quote), "a\"b");
  EXPECT_EQ(TextBefore("a\"b", quote), "");
}

}  // namespace
}  // namespace web_request
