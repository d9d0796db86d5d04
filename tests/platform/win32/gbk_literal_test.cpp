/*
 * Checks that GbkText turns each UTF-8 program text into the GBK bytes written beside it. ASCII
 * characters pass through as they are, and the empty text gives an empty result.
 */
#include "platform/win32/gbk_literal.h"

#include <gtest/gtest.h>

namespace win32 {
namespace {

TEST(GbkText, ProgramTextsHaveTheirGbkBytes) {
  struct Case {
    const char* utf8;
    const char* gbk;
  };
  const Case cases[] = {
      {"", ""},
      {"中文", "\xD6\xD0\xCE\xC4"},
      {"朕知道了", "\xEB\xDE\xD6\xAA\xB5\xC0\xC1\xCB"},
      {"，", "\xA3\xAC"},
      {"↑", "\xA1\xFC"},
      {"↓", "\xA1\xFD"},
      {"真", "\xD5\xE6"},
      {"假", "\xBC\xD9"},
      {"查询中...", "\xB2\xE9\xD1\xAF\xD6\xD0..."},
      {"开心O(∩_∩)O~~", "\xBF\xAA\xD0\xC4O(\xA1\xC9_\xA1\xC9)O~~"},
      {"#引号", "#\xD2\xFD\xBA\xC5"},
  };
  // Streaming c.utf8 names the failing case in the test output.
  for (const Case& c : cases) EXPECT_EQ(runtime::Text(c.gbk), GbkText(c.utf8)) << c.utf8;
}

}  // namespace
}  // namespace win32
