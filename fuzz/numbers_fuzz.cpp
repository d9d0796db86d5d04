// ValueToText of doubles and 32-bit integers, ToInteger and ParseNumber on arbitrary values.
// Input: 8 bytes read as a double (zero-padded when shorter), then a text.
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "platform/runtime/text.h"

namespace {

using runtime::Text;

// The text's number characters in their full-width GBK forms (row A3: digits B0-B9, "+" AB,
// "-" AD; the space A1 A1).
std::string FullWidth(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c >= '0' && c <= '9') {
      out += "\xA3";
      out += static_cast<char>(0xB0 + (c - '0'));
    } else if (c == '+') {
      out += "\xA3\xAB";
    } else if (c == '-') {
      out += "\xA3\xAD";
    } else if (c == ' ') {
      out += "\xA1\xA1";
    } else {
      out += c;
    }
  }
  return out;
}

bool SameNumber(double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

void CheckValueToText(double value) {
  const std::string text = runtime::ValueToText(value).bytes();
  if (!std::isfinite(value)) return;
  FUZZ_CHECK(!text.empty());
  FUZZ_CHECK(text.find(',') == std::string::npos);
  const size_t point = text.find('.');
  const size_t exponent_at = text.find('e');
  // No trailing zeros behind the point, and no bare point.
  if (point != std::string::npos) {
    const char last = text[(exponent_at == std::string::npos ? text.size() : exponent_at) - 1];
    FUZZ_CHECK(last != '0' && last != '.');
  }
  // At most 13 significant digits.
  const std::string mantissa = text.substr(0, exponent_at);
  size_t digits = 0;
  bool leading = true;
  for (const char c : mantissa) {
    if (c < '0' || c > '9') continue;
    if (c != '0') leading = false;
    if (!leading) ++digits;
  }
  FUZZ_CHECK(digits <= 13);
  // It reads back within half a unit of the 13th significant digit.
  char* end = nullptr;
  const double back = strtod(text.c_str(), &end);
  FUZZ_CHECK(*end == '\0');
  if (value == 0) return FUZZ_CHECK(text == "0");
  FUZZ_CHECK(std::signbit(back) == std::signbit(value));
  const long double magnitude = std::fabs(static_cast<long double>(value));
  const int first_digit = static_cast<int>(std::floor(std::log10(magnitude)));
  const long double half_unit = 0.5L * std::pow(10.0L, first_digit - 12);
  const long double error = std::fabs(static_cast<long double>(back) - value);
  // Rounding up may carry into a new first digit; both cases stay within one unit, and the
  // double nearest the printed text adds its own half ulp.
  FUZZ_CHECK(error <= half_unit * (1 + 1e-9L) + std::fabs(back) * 1.2e-16L ||
             (std::isinf(back) && magnitude > 1.7e308L));
}

void CheckToInteger(double value) {
  const int32_t integer = runtime::ToInteger(value);
  if (!std::isfinite(value)) return FUZZ_CHECK(integer == 0);
  const double whole = std::trunc(value);
  if (whole > -2147483649.0 && whole < 2147483648.0) {
    FUZZ_CHECK(integer == static_cast<int32_t>(whole));
  } else if (whole >= -9223372036854775808.0 && whole < 9223372036854775808.0) {
    FUZZ_CHECK(integer == static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(whole))));
  } else {
    FUZZ_CHECK(integer == 0);
  }
}

void CheckParseNumber(const std::string& text, int32_t integer) {
  const double number = runtime::ParseNumber(Text(text));
  // Decimal only: "nan" is never read, and "0x..." reads as the 0 before the x.
  FUZZ_CHECK(!std::isnan(number));
  FUZZ_CHECK(runtime::ParseNumber(Text("0x" + text)) == 0);
  // Full-width digits, signs and spaces read as their ASCII forms (in an ASCII text, where the
  // double-byte walk cannot pair a new character with a byte before it).
  if (fuzz::IsAscii(text))
    FUZZ_CHECK(SameNumber(runtime::ParseNumber(Text(FullWidth(text))), number));
  // A written integer reads back as itself, also full-width.
  const Text written = runtime::ValueToText(integer);
  FUZZ_CHECK(runtime::ParseNumber(written) == integer);
  FUZZ_CHECK(runtime::ParseNumber(Text(FullWidth(written.bytes()))) == integer);
  FUZZ_CHECK(runtime::ToInteger(runtime::ParseNumber(written)) == integer);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  unsigned char raw[8] = {};
  std::memcpy(raw, data, size < 8 ? size : 8);
  double value;
  std::memcpy(&value, raw, sizeof value);
  int32_t integer;
  std::memcpy(&integer, raw, sizeof integer);
  const std::string text =
      size > 8 ? std::string(reinterpret_cast<const char*>(data) + 8, size - 8) : std::string();

  CheckValueToText(value);
  // Quotients as the display makes them: a 32-bit speed over 1024.
  CheckValueToText(integer / 1024.0);
  CheckToInteger(value);
  CheckParseNumber(Text(text).bytes(), integer);
  return 0;
}
