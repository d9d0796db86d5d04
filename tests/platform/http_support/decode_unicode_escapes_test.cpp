#include "platform/http_support/decode_unicode_escapes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/support/invisible_characters.h"

namespace http_support {
namespace {

TEST(DecodeUnicodeEscapes, DecodesCompleteEscapesAndKeepsEverythingElse) {
  struct Case {
    const char* name;
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"empty", "", ""},
      {"plain_ascii", "error 0", "error 0"},
      {"backslash", "\\u4e2d\\u6587", "\xD6\xD0\xCE\xC4"},
      {"upper_case_digits", "\\u4E2D", "\xD6\xD0"},
      {"ascii_escape", "\\u0041!", "A!"},
      {"percent_when_no_backslash_u", "%u4e2d%u6587 ok", "\xD6\xD0\xCE\xC4 ok"},
      {"percent_kept_when_backslash_u_present", "%u4e2d\\u6587", "%u4e2d\xCE\xC4"},
      {"backslash_kept_when_percent_used", "a\\n%u4e2d", "a\\n\xD6\xD0"},
      {"gbk_and_ascii_around",
       "\xC4\xFA\xBA\xC3,\\u4e2d\xA3\xAC"
       "x",
       "\xC4\xFA\xBA\xC3,\xD6\xD0\xA3\xAC"
       "x"},
      {"cut_off_at_end", "a\\u4e2", "a\\u4e2"},
      {"marker_at_end", "a\\u", "a\\u"},
      {"lone_backslash_at_end", "a\\", "a\\"},
      {"invalid_hex", "\\u4g2d\\u6587", "\\u4g2d\xCE\xC4"},
      {"upper_u_not_an_escape", "\\U4e2d", "\\U4e2d"},
      {"other_backslash_escape", "\\\"\\u4e2d\\/", "\\\"\xD6\xD0\\/"},
      {"surrogate_pair_is_one_character", "a\\ud83d\\ude00b", "a?b"},
      {"lone_high_surrogate", "a\\ud83db", "a?b"},
      {"lone_low_surrogate", "\\ude00\\u4e2d", "?\xD6\xD0"},
      {"gbk_lacks", "\\u0e01\\u4e2d", "?\xD6\xD0"},
      {"zero_escape_kept", "a\\u0000b", "a\\u0000b"},
      // 95 5C is one GBK character whose second byte is a backslash: not an escape.
      {"backslash_as_trail_byte", "\x95\\u4e2d", "\x95\\u4e2d"},
      {"cut_lead_byte_at_end", "\\u4e2d\x95", "\xD6\xD0\x95"},
  };
  for (const Case& c : cases) {
    // The expected text comes first and the case name is streamed, so a failure names the row.
    EXPECT_EQ(runtime::Text(c.out), DecodeUnicodeEscapes(runtime::Text(c.in))) << c.name;
  }
}

TEST(DecodeUnicodeEscapes, InvisibleCharactersGbkLacksBecomeQuestionMarks) {
  for (const char32_t c : test_support::InvisibleCodePoints()) {
    std::string escaped = "A";
    for (const char16_t unit : test_support::Utf16Of(c)) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(unit));
      escaped += escape;
    }
    escaped += "B";
    EXPECT_EQ(runtime::Text("A?B"), DecodeUnicodeEscapes(runtime::Text(escaped))) << escaped;
  }
}

TEST(DecodeUnicodeEscapes, SurvivesEveryShortByteSequence) {
  // All texts of up to three bytes from an alphabet of escape parts, GBK and odd bytes.
  const std::string alphabet = std::string("\\%u0dA\x95\xFF\x81", 9);
  std::string text;
  // Nine bytes in each of three places make 9 * 9 * 9 = 729 texts.
  for (char a : alphabet) {
    for (char b : alphabet) {
      for (char c : alphabet) {
        text = {a, b, c, '\\', 'u', 'd', '8', '0', '0'};
        const runtime::Text out = DecodeUnicodeEscapes(runtime::Text(text));
        // Only the length is checked: decoding must never make the text longer and must get
        // through odd input.
        EXPECT_LE(out.length(), static_cast<int>(text.size())) << text;
      }
    }
  }
}

}  // namespace
}  // namespace http_support
