#include "platform/runtime/text.h"

#include <locale.h>
#include <stdlib.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

namespace runtime {
namespace {

// GBK texts the run time itself writes.
constexpr std::string_view kTrueText = "\xD5\xE6";        // 真
constexpr std::string_view kFalseText = "\xBC\xD9";       // 假
constexpr std::string_view kFullWidthSpace = "\xA1\xA1";  // 　 (U+3000)
constexpr unsigned char kFullWidthRow = 0xA3;             // ０-９ at B0-B9, ＋ at AB, － at AD

constexpr int kSignificantDigits = 13;

bool IsLeadByte(char byte) { return static_cast<unsigned char>(byte) >= 0x80; }

// The byte length of the character that begins at index, as the walk sees it.
size_t CharacterLength(std::string_view text, size_t index) {
  return IsLeadByte(text[index]) && index + 1 < text.size() ? 2 : 1;
}

char FoldAscii(char byte) { return (byte >= 'A' && byte <= 'Z') ? byte - 'A' + 'a' : byte; }
bool IsAsciiLetter(char byte) { return FoldAscii(byte) >= 'a' && FoldAscii(byte) <= 'z'; }

// The one place where a 1-based start becomes a 0-based index (a start below 1 counts as 1).
size_t StartIndex(int32_t start) { return start < 1 ? 0 : static_cast<size_t>(start) - 1; }

// True when search matches text at index. Folding applies to single-byte characters only:
// the second byte of a double-byte character is compared exactly, because the walk keeps the
// pair together as one character.
bool MatchesAt(std::string_view text, size_t index, std::string_view search, bool ignore_case) {
  if (text.size() - index < search.size()) return false;
  if (!ignore_case) return text.compare(index, search.size(), search) == 0;
  bool second_byte = false;
  for (size_t i = 0; i < search.size(); ++i) {
    const char t = text[index + i];
    const char s = search[i];
    if (second_byte) {
      if (t != s) return false;
      second_byte = false;
    } else {
      if (FoldAscii(t) != FoldAscii(s)) return false;
      second_byte = IsLeadByte(t);
    }
  }
  return true;
}

// Where the character walk that starts at `from` puts character starts, asked for rising
// positions. A byte below 0x80 always ends a character (a single-byte one, or the second
// byte of a pair), so the walk is in step right behind the last such byte before a
// position; from there on the bytes of 0x80 and above pair up, and the position starts a
// character when an even number of them lies before it. The search back for that byte
// never passes the last position asked for, so every byte is looked at once at most.
class CharacterStarts {
 public:
  CharacterStarts(std::string_view text, size_t from) : text_(text), known_start_(from) {}

  // True when the walk puts a character start at index; index rises from call to call.
  bool At(size_t index) {
    size_t run = index;  // the first of the bytes >= 0x80 right before index
    constexpr uint64_t kHighBits = 0x8080808080808080u;
    while (run - known_start_ >= 8) {
      uint64_t word;
      std::memcpy(&word, text_.data() + run - 8, 8);
      if ((word & kHighBits) != kHighBits) break;
      run -= 8;
    }
    while (run > known_start_ && IsLeadByte(text_[run - 1])) --run;
    const bool starts = (index - run) % 2 == 0;
    // Otherwise index is the second byte of a pair, and the next character starts behind it.
    known_start_ = starts ? index : index + 1;
    return starts;
  }

 private:
  std::string_view text_;
  size_t known_start_;  // a character start of the walk at or before every later question
};

// The text's bytes with every ASCII letter in lower case, eight at a time: a candidate
// filter only, as it also folds the second bytes of double-byte characters.
void FoldAllAscii(const char* in, size_t n, char* out) {
  constexpr uint64_t kOnes = 0x0101010101010101u;
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t word;
    std::memcpy(&word, in + i, 8);
    const uint64_t seven_bits = word & (0x7F * kOnes);
    const uint64_t above_z = seven_bits + (0x80 - 'Z' - 1) * kOnes;  // high bit: byte > 'Z'
    const uint64_t from_a = seven_bits + (0x80 - 'A') * kOnes;       // high bit: byte >= 'A'
    const uint64_t upper = (from_a ^ above_z) & ~word & (0x80 * kOnes);
    word |= upper >> 2;  // 0x80 >> 2 is the case bit 0x20
    std::memcpy(out + i, &word, 8);
  }
  for (; i < n; ++i) out[i] = FoldAscii(in[i]);
}

// 0-based index of the first match found by the character walk from index, or npos. The C
// library's memmem finds the candidates, in folded copies of the text for a case-insensitive
// search; each is then checked for being a whole match that begins a character.
size_t FindFrom(std::string_view text, std::string_view search, size_t index, bool ignore_case) {
  if (index >= text.size() || text.size() - index < search.size()) return std::string_view::npos;
  CharacterStarts starts(text, index);
  // Folding changes nothing when the search holds no letter: a letter of the text never
  // matches a byte that is not one.
  if (!ignore_case || std::none_of(search.begin(), search.end(), IsAsciiLetter)) {
    for (size_t at = index; at + search.size() <= text.size(); ++at) {
      const void* hit = memmem(text.data() + at, text.size() - at, search.data(), search.size());
      if (hit == nullptr) break;
      at = static_cast<size_t>(static_cast<const char*>(hit) - text.data());
      if (starts.At(at)) return at;
    }
    return std::string_view::npos;
  }
  std::string folded_search(search.size(), '\0');
  FoldAllAscii(search.data(), search.size(), folded_search.data());
  // The text is folded piece by piece, the pieces growing so that a near match costs little.
  // Each piece carries the search's length less one byte of the next, so no match is cut.
  constexpr size_t kFirstPiece = 256;
  constexpr size_t kLargestPiece = 64 * 1024;
  std::string folded;
  for (size_t piece = kFirstPiece; index + search.size() <= text.size();
       index += piece, piece = std::min(piece * 2, kLargestPiece)) {
    const size_t length = std::min(piece + search.size() - 1, text.size() - index);
    folded.resize(length);
    FoldAllAscii(text.data() + index, length, folded.data());
    for (size_t offset = 0; offset + search.size() <= length; ++offset) {
      const void* hit = memmem(folded.data() + offset, length - offset, folded_search.data(),
                               folded_search.size());
      if (hit == nullptr) break;
      offset = static_cast<size_t>(static_cast<const char*>(hit) - folded.data());
      const size_t at = index + offset;
      if (MatchesAt(text, at, search, true) && starts.At(at)) return at;
    }
  }
  return std::string_view::npos;
}

// The ASCII form of the text for number reading: full-width digits, signs and spaces become
// their ASCII counterparts; every other character stays as it is.
std::string AsciiNumberForm(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const size_t n = CharacterLength(text, i);
    const std::string_view c = text.substr(i, n);
    if (c == kFullWidthSpace) {
      out.push_back(' ');
    } else if (n == 2 && static_cast<unsigned char>(c[0]) == kFullWidthRow) {
      const unsigned char second = static_cast<unsigned char>(c[1]);
      if (second >= 0xB0 && second <= 0xB9) {
        out.push_back(static_cast<char>('0' + (second - 0xB0)));
      } else if (second == 0xAB) {
        out.push_back('+');
      } else if (second == 0xAD) {
        out.push_back('-');
      } else {
        out.append(c);
      }
    } else {
      out.append(c);
    }
    i += n;
  }
  return out;
}

// The length of the decimal number at the start of an ASCII number form: white space, an
// optional sign, digits with an optional fraction (at least one digit in all), an optional
// exponent; 0 when there is none. What follows, "x1F" of "0x1F" say, is not looked at.
size_t DecimalNumberLength(std::string_view text) {
  const auto is_space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  const auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
  const auto at = [&](size_t i) { return i < text.size() ? text[i] : '\0'; };
  size_t i = 0;
  while (is_space(at(i))) ++i;
  if (at(i) == '+' || at(i) == '-') ++i;
  size_t digits = 0;
  for (; is_digit(at(i)); ++i) ++digits;
  if (at(i) == '.') {
    ++i;
    for (; is_digit(at(i)); ++i) ++digits;
  }
  if (digits == 0) return 0;
  if (at(i) == 'e' || at(i) == 'E') {
    size_t e = i + 1;
    if (at(e) == '+' || at(e) == '-') ++e;
    if (is_digit(at(e))) {
      while (is_digit(at(e))) ++e;
      i = e;
    }
  }
  return i;
}

// The C library's number reader in the "C" locale, whatever the process locale says.
locale_t CLocale() {
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return locale;
}

// The shortest "%.13g" rendering of 13 significant digits whose first digit has the decimal
// exponent exponent; trailing zeros and a bare point are dropped.
std::string FormatSignificant(std::string digits, int exponent) {
  const auto strip_fraction = [](std::string& text) {
    if (text.find('.') == std::string::npos) return;
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') text.pop_back();
  };
  if (exponent >= -4 && exponent < kSignificantDigits) {
    std::string out;
    if (exponent < 0) {
      out = "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
    } else {
      out = digits.substr(0, static_cast<size_t>(exponent) + 1) + "." +
            digits.substr(static_cast<size_t>(exponent) + 1);
    }
    strip_fraction(out);
    return out;
  }
  std::string mantissa = digits.substr(0, 1) + "." + digits.substr(1);
  strip_fraction(mantissa);
  std::string power = std::to_string(std::abs(exponent));
  if (power.size() < 2) power = "0" + power;
  return mantissa + (exponent < 0 ? "e-" : "e+") + power;
}

}  // namespace

Text::Text(const char* zero_terminated) : bytes_(zero_terminated ? zero_terminated : "") {}

Text::Text(std::string_view bytes) : bytes_(bytes.substr(0, bytes.find('\0'))) {}

Text::Text(std::string&& bytes) : bytes_(std::move(bytes)) {
  const size_t zero = bytes_.find('\0');
  if (zero != std::string::npos) bytes_.resize(zero);
}

Text operator+(const Text& a, const Text& b) { return Text(a.bytes() + b.bytes()); }

int32_t TextByteLength(const Text& text) { return text.length(); }

Text TextLeft(const Text& text, int32_t n) {
  if (n <= 0) return Text();
  return Text(std::string_view(text.bytes()).substr(0, static_cast<size_t>(n)));
}

Text TextRight(const Text& text, int32_t n) {
  if (n <= 0) return Text();
  if (n >= text.length()) return text;
  return Text(std::string_view(text.bytes()).substr(static_cast<size_t>(text.length() - n)));
}

Text TextMiddle(const Text& text, int32_t start, int32_t n) {
  if (n <= 0 || start < 1 || start > text.length()) return Text();
  return Text(std::string_view(text.bytes()).substr(StartIndex(start), static_cast<size_t>(n)));
}

int32_t FindText(const Text& text, const Text& search, int32_t start, bool ignore_case) {
  const size_t from = StartIndex(start);
  if (from >= text.bytes().size()) return -1;
  if (search.empty()) return 1;
  const size_t found = FindFrom(text.bytes(), search.bytes(), from, ignore_case);
  return found == std::string_view::npos ? -1 : static_cast<int32_t>(found) + 1;
}

Text ReplaceOccurrences(const Text& text, const Text& search, const Text& replacement,
                        int32_t start, int32_t count, bool case_sensitive) {
  if (search.empty()) return text;
  const std::string_view source = text.bytes();
  std::string out;
  size_t copied = 0;
  size_t index = StartIndex(start);
  for (int32_t done = 0; count < 0 || done < count; ++done) {
    const size_t found = FindFrom(source, search.bytes(), index, !case_sensitive);
    if (found == std::string_view::npos) break;
    out.append(source.substr(copied, found - copied)).append(replacement.bytes());
    copied = index = found + search.bytes().size();
  }
  out.append(source.substr(copied));
  return Text(out);
}

Text SpliceText(const Text& text, int32_t start, int32_t remove_count, const Text& insert) {
  std::string out = text.bytes();
  const size_t at = std::min(StartIndex(start), out.size());
  out.replace(at, remove_count > 0 ? static_cast<size_t>(remove_count) : 0, insert.bytes());
  return Text(out);
}

Text TrimSpaces(const Text& text) {
  const std::string_view bytes = text.bytes();
  size_t first = bytes.size();
  size_t end = 0;
  for (size_t i = 0; i < bytes.size();) {
    const size_t n = CharacterLength(bytes, i);
    const std::string_view c = bytes.substr(i, n);
    if (c != " " && c != kFullWidthSpace) {
      first = std::min(first, i);
      end = i + n;
    }
    i += n;
  }
  return first < end ? Text(bytes.substr(first, end - first)) : Text();
}

Text LowerCaseText(const Text& text) {
  std::string out = text.bytes();
  for (size_t i = 0; i < out.size(); i += CharacterLength(out, i)) out[i] = FoldAscii(out[i]);
  return Text(out);
}

int32_t TextCompare(const Text& a, const Text& b, bool case_sensitive) {
  const std::string& x = a.bytes();
  const std::string& y = b.bytes();
  // As in searches, the second byte of a double-byte character is never folded; the two texts
  // agree on where characters begin for as long as their bytes agree.
  bool second_byte = false;
  for (size_t i = 0; i < x.size() && i < y.size(); ++i) {
    const bool fold = !case_sensitive && !second_byte;
    const auto cx = static_cast<unsigned char>(fold ? FoldAscii(x[i]) : x[i]);
    const auto cy = static_cast<unsigned char>(fold ? FoldAscii(y[i]) : y[i]);
    if (cx != cy) return cx < cy ? -1 : 1;
    second_byte = !second_byte && IsLeadByte(x[i]);
  }
  if (x.size() == y.size()) return 0;
  return x.size() < y.size() ? -1 : 1;
}

double ParseNumber(const Text& text) {
  std::string ascii = AsciiNumberForm(text.bytes());
  // Cut to the decimal number, so that the C library cannot read hexadecimal, "inf" or "nan".
  ascii.resize(DecimalNumberLength(ascii));
  return strtod_l(ascii.c_str(), nullptr, CLocale());
}

int32_t ToInteger(double value) {
  if (!std::isfinite(value)) return 0;
  const double whole = std::trunc(value);
  // [-2^63, 2^63) is exactly the range that converts to int64_t without undefined behaviour.
  if (whole < -9223372036854775808.0 || whole >= 9223372036854775808.0) return 0;
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(whole)));
}

int32_t ToInteger(const Text& text) {
  const std::string& bytes = text.bytes();
  const auto is_space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  size_t i = 0;
  while (i < bytes.size() && is_space(bytes[i])) ++i;
  bool negative = false;
  if (i < bytes.size() && (bytes[i] == '+' || bytes[i] == '-')) {
    negative = bytes[i] == '-';
    ++i;
  }
  uint32_t magnitude = 0;  // unsigned arithmetic wraps, so long digit runs stay defined
  for (; i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '9'; ++i) {
    magnitude = magnitude * 10u + static_cast<uint32_t>(bytes[i] - '0');
  }
  return static_cast<int32_t>(negative ? 0u - magnitude : magnitude);
}

Text ValueToText(const ByteSet& bytes) { return Text(std::string_view(bytes.bytes())); }

Text ValueToText(ByteSet&& bytes) { return Text(std::move(bytes.bytes())); }

Text ValueToText(int32_t value) { return Text(std::to_string(value)); }

Text ValueToText(bool value) { return Text(value ? kTrueText : kFalseText); }

Text ValueToText(double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  if (value == 0) return "0";
  // Every double has a finite decimal expansion; 1074 fraction digits hold the smallest one
  // exactly, so the digits below are the exact value, not a rounded one.
  char exact[1400];
  const auto result =
      std::to_chars(exact, exact + sizeof exact, std::fabs(value), std::chars_format::fixed, 1074);
  const std::string_view fixed(exact, static_cast<size_t>(result.ptr - exact));
  const size_t point = fixed.find('.');
  std::string digits(fixed.substr(0, point));
  digits.append(fixed.substr(point + 1));
  const size_t first = digits.find_first_not_of('0');
  int exponent = static_cast<int>(point) - static_cast<int>(first) - 1;

  std::string kept = digits.substr(first, kSignificantDigits);
  kept.resize(kSignificantDigits, '0');
  const size_t dropped = first + kSignificantDigits;
  if (dropped < digits.size() && digits[dropped] >= '5') {
    size_t i = kept.size();
    while (i > 0 && kept[i - 1] == '9') kept[--i] = '0';
    if (i == 0) {
      kept.insert(kept.begin(), '1');
      kept.pop_back();
      ++exponent;
    } else {
      ++kept[i - 1];
    }
  }
  const std::string shown = FormatSignificant(kept, exponent);
  return Text(value < 0 ? "-" + shown : shown);
}

ByteSet ValueToBytes(const Text& text) { return ByteSet(std::string_view(text.bytes())); }

int32_t ByteSetLength(const ByteSet& bytes) { return bytes.size(); }

ByteSet ByteSetLeft(const ByteSet& bytes, int32_t n) {
  if (n <= 0) return ByteSet();
  return ByteSet(std::string_view(bytes.bytes()).substr(0, static_cast<size_t>(n)));
}

Text SpaceFilledText(int32_t n) { return n < 1 ? Text() : Text(std::string(n, ' ')); }

ByteSet ZeroFilledBytes(int32_t n) {
  return n <= 0 ? ByteSet() : ByteSet(std::string(static_cast<size_t>(n), '\0'));
}

}  // namespace runtime
