/*
 * Exercises the code-page functions named after MultiByteToWideChar, WideCharToMultiByte and
 * LCMapStringA for UTF-8, GBK, Big5 and the ANSI page, which the tests show reads as GBK. ToWide
 * and ToBytes follow the two-call pattern: a size query with a null buffer, then a write of
 * exactly that size, with a check that both report the same count. Simplify maps GBK text to
 * simplified characters of equal byte length. Cases cover the -1 length that includes the
 * terminating zero, replacement of invalid input, default characters for unmapped characters,
 * refused arguments, and conversions on several threads at once.
 */
#include "platform/win32/code_page.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace win32 {
namespace {

// Converts with the size query first, as the system does; "" for a failed conversion.
std::u16string ToWide(uint32_t code_page, const std::string& bytes) {
  const int n =
      MultiByteToWideChar(code_page, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  // A failed query gives 0, which leaves the result empty and skips the write.
  std::u16string wide(static_cast<size_t>(n), u'\0');
  if (n > 0) {
    // The write must report the same count as the size query.
    EXPECT_EQ(n, MultiByteToWideChar(code_page, 0, bytes.data(), static_cast<int>(bytes.size()),
                                     wide.data(), n));
  }
  return wide;
}

// Counterpart of ToWide in the wide-to-byte direction. The default character and the used-default
// flag go to both calls, so the flag ends up reflecting the write whenever one happens.
std::string ToBytes(uint32_t code_page, const std::u16string& wide,
                    const char* default_char = nullptr, BOOL* used_default = nullptr) {
  const int n = WideCharToMultiByte(code_page, 0, wide.data(), static_cast<int>(wide.size()),
                                    nullptr, 0, default_char, used_default);
  std::string bytes(static_cast<size_t>(n), '\0');
  if (n > 0) {
    EXPECT_EQ(n, WideCharToMultiByte(code_page, 0, wide.data(), static_cast<int>(wide.size()),
                                     bytes.data(), n, default_char, used_default));
  }
  return bytes;
}

// The EXPECT requires the mapped output to have exactly the input's length, which the
// length-keeping test below checks for every double-byte character.
std::string Simplify(const std::string& gbk) {
  std::string out(gbk.size(), ' ');
  EXPECT_EQ(static_cast<int>(gbk.size()),
            LCMapStringA(LOCALE_ZH_CN, LCMAP_SIMPLIFIED_CHINESE, gbk.data(),
                         static_cast<int>(gbk.size()), out.data(), static_cast<int>(out.size())));
  return out;
}

TEST(MultiByteToWideChar, LengthMinusOneCountsAndWritesTheZeroUnit) {
  const char* text =
      "\xD6\xD0"
      "A";  // 中A in GBK
  // Length -1 converts up to and including the zero byte, so two characters plus the zero unit
  // make 3.
  EXPECT_EQ(3, MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0));
  WCHAR wide[4] = {u'x', u'x', u'x', u'x'};
  ASSERT_EQ(3, MultiByteToWideChar(CP_ACP, 0, text, -1, wide, 4));
  // The fourth unit is still 'x', so nothing is written past the counted units.
  EXPECT_EQ(std::u16string(u"\u4E2DA") + u'\0' + u'x', std::u16string(wide, 4));
}

TEST(MultiByteToWideChar, TooSmallBufferGivesZeroAndWritesNothingPastIt) {
  WCHAR wide[2] = {u'x', u'x'};
  // Three letters plus the zero unit need four units, so a one-unit buffer fails with 0.
  EXPECT_EQ(0, MultiByteToWideChar(CP_UTF8, 0, "abc", -1, wide, 1));
  EXPECT_EQ(u'x', wide[1]);
}

TEST(MultiByteToWideChar, CodePagesAndInvalidBytes) {
  struct Case {
    const char* name;
    uint32_t code_page;
    std::string bytes;
    std::u16string wide;
  };
  // Invalid UTF-8 bytes and a cut sequence each become one U+FFFD. A GBK lead followed by a byte
  // outside the trail range becomes U+FFFD, and the following byte is kept as its own character.
  // With an explicit length, embedded zero bytes convert like any other byte.
  const Case cases[] = {
      {"utf8", CP_UTF8, "\xE4\xB8\xAD\xE6\x96\x87", u"中文"},
      {"utf8_astral", CP_UTF8, "\xF0\x9F\x98\x80", u"\U0001F600"},
      {"utf8_invalid_replaced", CP_UTF8,
       "a\xFF"
       "b\xE4\xB8",
       u"a\uFFFDb\uFFFD"},
      {"gbk", CP_GBK, "\xD6\xD0\xCE\xC4", u"中文"},
      {"acp_is_gbk", CP_ACP, "\x87\xF8", u"國"},
      {"gbk_euro", CP_GBK, "\x80", u"€"},
      {"gbk_bad_trail_replaced", CP_GBK, "\x81\x20", u"\uFFFD "},
      {"big5", CP_BIG5, "\xA4\xA4\xA4\xE5", u"中文"},
      {"big5_cut_lead_replaced", CP_BIG5, "a\xA4", u"a\uFFFD"},
      {"zero_bytes_inside_count", CP_UTF8, std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
  };
  for (const Case& c : cases) EXPECT_EQ(c.wide, ToWide(c.code_page, c.bytes)) << c.name;
}

TEST(CodePages, UnsupportedCodePagesAndBadArgumentsGiveZero) {
  WCHAR wide[8];
  char bytes[8];
  // Each listed code page is refused with 0 in both directions.
  for (const uint32_t page : {1u, 437u, 1200u, 1252u, 54936u, 65000u}) {
    EXPECT_EQ(0, MultiByteToWideChar(page, 0, "a", -1, wide, 8)) << page;
    EXPECT_EQ(0, WideCharToMultiByte(page, 0, u"a", -1, bytes, 8, nullptr, nullptr)) << page;
  }
  // A zero length or a null source also gives 0, and so does a destination too small for the
  // output plus its zero byte ("ab" needs 3).
  EXPECT_EQ(0, MultiByteToWideChar(CP_UTF8, 0, "a", 0, wide, 8));
  EXPECT_EQ(0, MultiByteToWideChar(CP_UTF8, 0, nullptr, -1, wide, 8));
  EXPECT_EQ(0, WideCharToMultiByte(CP_GBK, 0, u"a", 0, bytes, 8, nullptr, nullptr));
  EXPECT_EQ(0, WideCharToMultiByte(CP_GBK, 0, u"ab", -1, bytes, 2, nullptr, nullptr));
}

TEST(WideCharToMultiByte, LengthMinusOneCountsAndWritesTheZeroByte) {
  // Each GBK character here takes two bytes, plus the zero byte: 5.
  EXPECT_EQ(5, WideCharToMultiByte(CP_GBK, 0, u"中文", -1, nullptr, 0, nullptr, nullptr));
  char bytes[6] = {'x', 'x', 'x', 'x', 'x', 'x'};
  ASSERT_EQ(5, WideCharToMultiByte(CP_GBK, 0, u"中文", -1, bytes, 6, nullptr, nullptr));
  EXPECT_EQ(std::string("\xD6\xD0\xCE\xC4\0x", 6), std::string(bytes, 6));
}

TEST(WideCharToMultiByte, CharactersTheCodePageLacks) {
  struct Case {
    const char* name;
    uint32_t code_page;
    std::u16string wide;
    const char* default_char;
    std::string bytes;
    BOOL used_default;
  };
  // Characters missing from the target page become the default character, '?' when none is given,
  // and set the flag. A surrogate pair gives one '?', and so does a lone surrogate. An empty
  // default character writes a zero byte. In UTF-8, a lone surrogate becomes EF BF BD and still
  // sets the flag.
  const Case cases[] = {
      {"ascii", CP_GBK, u"Az~09", nullptr, "Az~09", FALSE},
      {"thai_to_question_mark", CP_GBK, u"a\u0E01中", nullptr, "a?\xD6\xD0", TRUE},
      {"emoji_pair_to_one_question_mark", CP_GBK, u"\U0001F600b", nullptr, "?b", TRUE},
      {"lone_surrogate", CP_GBK,
       u"a\xD800"
       u"b",
       nullptr, "a?b", TRUE},
      {"lone_surrogate_at_end", CP_GBK, u"a\xDC00", nullptr, "a?", TRUE},
      {"default_char", CP_GBK, u"a\u0E01b", "*", "a*b", TRUE},
      {"empty_default_char_is_zero_byte", CP_GBK, u"a\u0E01b", "", std::string("a\0b", 3), TRUE},
      {"default_char_unused", CP_GBK, u"ab", "*", "ab", FALSE},
      {"soft_hyphen", CP_GBK, u"a\u00ADb", nullptr, "a?b", TRUE},
      {"zero_width_space_to_default_char", CP_GBK, u"a\u200Bb", "*", "a*b", TRUE},
      {"tag_character_pair", CP_GBK, u"a\U000E0041b", nullptr, "a?b", TRUE},
      {"big5", CP_BIG5, u"國語", nullptr, "\xB0\xEA\xBB\x79", FALSE},
      {"big5_lacks_simplified", CP_BIG5, u"国", nullptr, "?", TRUE},
      {"utf8", CP_UTF8, u"中\U0001F600", nullptr, "\xE4\xB8\xAD\xF0\x9F\x98\x80", FALSE},
      {"utf8_lone_surrogate", CP_UTF8, u"\xD800", nullptr, "\xEF\xBF\xBD", TRUE},
  };
  for (const Case& c : cases) {
    // Starts the flag at a value that is neither TRUE nor FALSE, so the check shows the call
    // really wrote it.
    BOOL used = 7;
    EXPECT_EQ(c.bytes, ToBytes(c.code_page, c.wide, c.default_char, &used)) << c.name;
    EXPECT_EQ(c.used_default, used) << c.name;
  }
}

TEST(WideCharToMultiByte, WriteWithoutSizeQueryAndInterleavedQueries) {
  char bytes[8] = {};
  EXPECT_EQ(2, WideCharToMultiByte(CP_GBK, 0, u"中", 1, bytes, 8, nullptr, nullptr));
  EXPECT_EQ("\xD6\xD0", std::string(bytes, 2));
  // A size query for another input in between must not hand back the wrong output.
  EXPECT_EQ(2, WideCharToMultiByte(CP_GBK, 0, u"ab", 2, nullptr, 0, nullptr, nullptr));
  EXPECT_EQ(1, WideCharToMultiByte(CP_GBK, 0, u"c", 1, bytes, 8, nullptr, nullptr));
  EXPECT_EQ('c', bytes[0]);
  // With a default character given, the missing character is written as '*'.
  EXPECT_EQ(1, WideCharToMultiByte(CP_GBK, 0, u"\u0E01", 1, bytes, 8, "*", nullptr));
  EXPECT_EQ('*', bytes[0]);
}

TEST(LCMapStringA, SimplifiesTraditionalCharactersOneForOne) {
  struct Case {
    const char* name;
    std::string gbk;
    std::string simplified;
  };
  const Case cases[] = {
      {"guoyu", "\x87\xF8\xD5\x5A", "\xB9\xFA\xD3\xEF"},  // 國語 -> 国语
      {"taiwan_hou_fa", "\xC5\x5F\x9E\xB3\xE1\xE1", "\xCC\xA8\xCD\xE5\xBA\xF3"},  // 臺灣後
      {"simplified_unchanged", "\xD6\xD0\xCE\xC4", "\xD6\xD0\xCE\xC4"},           // 中文
      {"ascii_and_euro", "abc \x80 ~", "abc \x80 ~"},
      {"mixed", "a\x87\xF8z", "a\xB9\xFAz"},
      {"cut_lead_at_end", "\x87\xF8\x87", "\xB9\xFA\x87"},
      {"lead_without_trail_copied", "\x87\x20\x87\xF8", "\x87\x20\xB9\xFA"},
      {"invalid_bytes_copied", "\xFF\x7F\x81\x7F", "\xFF\x7F\x81\x7F"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.simplified, Simplify(c.gbk)) << c.name;
}

TEST(LCMapStringA, KeepsTheLengthOfEveryDoubleByteCharacter) {
  std::string all;
  // Builds every lead from 81 to FE with every trail from 40 to FE except 7F, two bytes each.
  for (int lead = 0x81; lead <= 0xFE; ++lead) {
    for (int trail = 0x40; trail <= 0xFE; ++trail) {
      if (trail == 0x7F) continue;
      all += static_cast<char>(lead);
      all += static_cast<char>(trail);
    }
  }
  const std::string simplified = Simplify(all);
  // Equal sizes let each pair be checked at the same offset in both strings.
  ASSERT_EQ(all.size(), simplified.size());
  int changed = 0;
  for (size_t i = 0; i < all.size(); i += 2) {
    const auto lead = static_cast<unsigned char>(simplified[i]);
    const auto trail = static_cast<unsigned char>(simplified[i + 1]);
    // Every output pair must still be a lead and trail in the same ranges, so no character changed
    // length or turned into ASCII.
    EXPECT_TRUE(lead >= 0x81 && lead <= 0xFE && trail >= 0x40 && trail != 0x7F) << i;
    changed += simplified.compare(i, 2, all, i, 2) != 0;
  }
  EXPECT_GT(changed, 1000);  // the traditional characters of GBK's extension areas
}

TEST(LCMapStringA, RefusesOtherRequestsAndShortDestinations) {
  char out[4];
  // A different locale, a different map flag, a destination shorter than the input, and empty
  // input each give 0.
  EXPECT_EQ(0, LCMapStringA(0x404, LCMAP_SIMPLIFIED_CHINESE, "\x87\xF8", 2, out, 4));
  EXPECT_EQ(0, LCMapStringA(LOCALE_ZH_CN, 0x04000000, "\x87\xF8", 2, out, 4));
  EXPECT_EQ(0, LCMapStringA(LOCALE_ZH_CN, LCMAP_SIMPLIFIED_CHINESE, "\x87\xF8", 2, out, 1));
  EXPECT_EQ(0, LCMapStringA(LOCALE_ZH_CN, LCMAP_SIMPLIFIED_CHINESE, "", 0, out, 4));
}

TEST(CodePageThreads, ConversionsOnSeveralThreadsAtOnce) {
  std::vector<std::thread> threads;
  std::vector<int> failures(8, 0);
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([t, &failures] {
      for (int i = 0; i < 300; ++i) {
        // The number keeps each thread's inputs distinct. The expected GBK keeps the ASCII prefix
        // and ends in the four bytes of the guoyu case, and simplifying gives that case's
        // simplified bytes.
        const std::string utf8 = "x" + std::to_string(t * 1000 + i) + "\xE5\x9C\x8B\xE8\xAA\x9E";
        const std::u16string wide = ToWide(CP_UTF8, utf8);
        const std::string gbk = ToBytes(CP_GBK, wide);
        const std::string big5 = ToBytes(CP_BIG5, wide);
        const std::string expected_gbk = utf8.substr(0, utf8.size() - 6) + "\x87\xF8\xD5\x5A";
        if (gbk != expected_gbk || ToWide(CP_BIG5, big5) != wide ||
            Simplify(gbk) != expected_gbk.substr(0, expected_gbk.size() - 4) + "\xB9\xFA\xD3\xEF") {
          // Each thread writes only its own element, and all threads are joined before the vector
          // is read.
          ++failures[static_cast<size_t>(t)];
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(std::vector<int>(8, 0), failures);
}

}  // namespace
}  // namespace win32
