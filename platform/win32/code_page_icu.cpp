// The code-page converter on ICU, with the tables ICU ships for the Windows code pages.
#include <unicode/translit.h>
#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>

#include <array>
#include <climits>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win32/code_page.h"

namespace win32 {
namespace {

enum class Table { kGbk, kBig5, kUtf8 };
constexpr std::array<const char*, 3> kIcuNames = {"windows-936-2000", "windows-950-2000", "UTF-8"};

std::optional<Table> TableFor(uint32_t code_page) {
  switch (code_page) {
    case CP_ACP:
    case CP_GBK:
      return Table::kGbk;
    case CP_BIG5:
      return Table::kBig5;
    case CP_UTF8:
      return Table::kUtf8;
    default:
      return std::nullopt;
  }
}

// An ICU converter keeps conversion state and must not be used by two threads at once, so
// each thread opens its own, once, and closes them when it ends.
class ThreadConverters {
 public:
  ThreadConverters() = default;
  ThreadConverters(const ThreadConverters&) = delete;
  ThreadConverters& operator=(const ThreadConverters&) = delete;
  ~ThreadConverters() {
    for (UConverter* converter : converters_) {
      if (converter != nullptr) ucnv_close(converter);
    }
  }

  // The thread's converter for the code page, nullptr when unsupported.
  UConverter* For(uint32_t code_page) {
    const std::optional<Table> table = TableFor(code_page);
    if (!table) return nullptr;
    const auto index = static_cast<size_t>(*table);
    if (converters_[index] == nullptr) {
      UErrorCode error = U_ZERO_ERROR;
      converters_[index] = ucnv_open(kIcuNames[index], &error);
      if (U_FAILURE(error)) converters_[index] = nullptr;
    }
    return converters_[index];
  }

 private:
  std::array<UConverter*, kIcuNames.size()> converters_{};
};

thread_local ThreadConverters thread_converters;

// Output storage that is written before it is read, so it is not filled when allocated.
template <typename Unit>
struct Buffer {
  std::unique_ptr<Unit[]> data;
  size_t size = 0;

  void Allocate(size_t n) {
    data = std::make_unique_for_overwrite<Unit[]>(n);
    size = n;
  }
  [[nodiscard]] std::basic_string_view<Unit> View() const { return {data.get(), size}; }
};

// Callers ask for the size first and then convert the same input again; each thread keeps
// the output of its last conversion so that the second call only copies it.
template <typename In, typename Out>
struct LastConversion {
  uint32_t code_page = 0;
  int default_byte = -1;         // -1: no default character
  bool zero_terminated = false;  // input given with length -1: it ends at its one zero unit
  BOOL used_default = FALSE;
  std::basic_string<In> input;
  Buffer<Out> output;
  bool valid = false;

  // Whether in (length units, or -1) is the input converted last, with the same settings.
  [[nodiscard]] bool Matches(uint32_t page, int byte, const In* in, int length) const {
    if (!valid || code_page != page || default_byte != byte || zero_terminated != (length == -1)) {
      return false;
    }
    if (length != -1) {
      return input.size() == static_cast<size_t>(length) &&
             std::memcmp(input.data(), in, input.size() * sizeof(In)) == 0;
    }
    // Stops at the first difference, so the caller's input is never read past its own end:
    // every stored unit before the last is non-zero.
    for (size_t i = 0; i < input.size(); ++i) {
      if (in[i] != input[i]) return false;
    }
    return true;
  }

  void Remember(uint32_t page, int byte, std::basic_string_view<In> in, bool terminated) {
    code_page = page;
    default_byte = byte;
    zero_terminated = terminated;
    input.assign(in);
    valid = true;
  }
};

thread_local LastConversion<char, WCHAR> last_to_wide;
thread_local LastConversion<WCHAR, char> last_to_bytes;

// How a character the target code page lacks is written, and whether that happened.
struct Substitution {
  int default_byte = -1;
  bool used = false;
};

void U_CALLCONV OnUnmappable(const void* context, UConverterFromUnicodeArgs* args,
                             const UChar* /*units*/, int32_t /*length*/, UChar32 /*code_point*/,
                             UConverterCallbackReason reason, UErrorCode* error) {
  if (reason != UCNV_UNASSIGNED && reason != UCNV_ILLEGAL && reason != UCNV_IRREGULAR) return;
  auto* substitution = static_cast<Substitution*>(const_cast<void*>(context));
  substitution->used = true;
  *error = U_ZERO_ERROR;
  // Every character the code page lacks is written, the invisible ones (soft hyphen, zero
  // width space, variation selectors, ...) too: ICU's own substitute callback drops those.
  if (substitution->default_byte < 0) {
    ucnv_cbFromUWriteSub(args, 0, error);
    return;
  }
  const char byte = static_cast<char>(substitution->default_byte);
  ucnv_cbFromUWriteBytes(args, &byte, 1, 0, error);
}

// ICU takes int32_t lengths; larger inputs are refused like an unsupported request.
bool FitsInt32(size_t n) { return n <= static_cast<size_t>(INT32_MAX) / 4; }

bool ConvertToWide(UConverter* converter, std::string_view in, Buffer<WCHAR>& out) {
  // An input byte gives at most one UTF-16 unit in these code pages; the retry is for a
  // table that would break that.
  out.Allocate(in.size());
  UErrorCode error = U_ZERO_ERROR;
  int32_t n = ucnv_toUChars(converter, out.data.get(), static_cast<int32_t>(out.size), in.data(),
                            static_cast<int32_t>(in.size()), &error);
  if (error == U_BUFFER_OVERFLOW_ERROR) {
    out.Allocate(static_cast<size_t>(n));
    error = U_ZERO_ERROR;
    n = ucnv_toUChars(converter, out.data.get(), n, in.data(), static_cast<int32_t>(in.size()),
                      &error);
  }
  if (U_FAILURE(error) && error != U_STRING_NOT_TERMINATED_WARNING) return false;
  out.size = static_cast<size_t>(n);
  return true;
}

bool ConvertToBytes(UConverter* converter, std::u16string_view in, Substitution& substitution,
                    Buffer<char>& out) {
  UErrorCode error = U_ZERO_ERROR;
  ucnv_setFromUCallBack(converter, OnUnmappable, &substitution, nullptr, nullptr, &error);
  if (U_FAILURE(error)) return false;
  // The largest character, or a substitute, takes the converter's maximum per unit.
  out.Allocate(in.size() * static_cast<size_t>(ucnv_getMaxCharSize(converter)));
  const int32_t n = ucnv_fromUChars(converter, out.data.get(), static_cast<int32_t>(out.size),
                                    in.data(), static_cast<int32_t>(in.size()), &error);
  if (U_FAILURE(error) && error != U_STRING_NOT_TERMINATED_WARNING) return false;
  out.size = static_cast<size_t>(n);
  return true;
}

// Hands the last conversion's output to the caller: its size for capacity 0, else a copy of
// it when it fits (0 when it does not), after which it is dropped.
template <typename In, typename Out>
int Deliver(LastConversion<In, Out>& last, Out* destination, int capacity) {
  const auto size = static_cast<int>(last.output.size);
  if (capacity == 0) return size;
  const bool fits = destination != nullptr && size <= capacity;
  if (fits) std::memcpy(destination, last.output.data.get(), last.output.size * sizeof(Out));
  last = {};
  return fits ? size : 0;
}

// ICU counts the units of UTF-8 without converting, so UTF-8 needs no memo. Its
// replacement of invalid sequences is the same as that of ICU's UTF-8 converter. Where the
// buffer has room behind the output, ICU also writes a zero unit there.
int Utf8ToWide(std::string_view in, WCHAR* wide, int capacity) {
  UErrorCode error = U_ZERO_ERROR;
  int32_t n = 0;
  u_strFromUTF8WithSub(capacity == 0 ? nullptr : wide, capacity, &n, in.data(),
                       static_cast<int32_t>(in.size()), 0xFFFD, nullptr, &error);
  if (capacity == 0 && error == U_BUFFER_OVERFLOW_ERROR) return n;
  return U_SUCCESS(error) ? n : 0;
}

// GBK's double-byte area: lead bytes 81-FE, trail bytes 40-7E and 80-FE.
constexpr int kTrailCount = 0xFE - 0x40 + 1;
bool IsGbkLead(unsigned char byte) { return byte >= 0x81 && byte <= 0xFE; }
bool IsGbkTrail(unsigned char byte) { return byte >= 0x40 && byte <= 0xFE && byte != 0x7F; }
size_t GbkIndex(unsigned char lead, unsigned char trail) {
  return static_cast<size_t>(lead - 0x81) * kTrailCount + (trail - 0x40);
}

// For every double-byte GBK character, the GBK code of its simplified form, or 0 when it
// stays. Only a simplified form that is one character with a double-byte GBK code of its
// own is taken, so the mapping never changes a text's byte length.
class SimplifiedTable {
 public:
  SimplifiedTable() : codes_(static_cast<size_t>(0xFE - 0x81 + 1) * kTrailCount) {
    UErrorCode error = U_ZERO_ERROR;
    std::unique_ptr<UConverter, decltype(&ucnv_close)> gbk(ucnv_open(kIcuNames[0], &error),
                                                           ucnv_close);
    std::unique_ptr<icu::Transliterator> simplify(
        icu::Transliterator::createInstance("Traditional-Simplified", UTRANS_FORWARD, error));
    if (U_FAILURE(error)) return;
    ucnv_setFromUCallBack(gbk.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &error);

    // One transliteration of all characters, each on a line of its own, is far quicker
    // than one call per character.
    std::vector<uint16_t> gbk_codes;
    icu::UnicodeString lines;
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
      for (int trail = 0x40; trail <= 0xFE; ++trail) {
        if (!IsGbkTrail(static_cast<unsigned char>(trail))) continue;
        const char bytes[2] = {static_cast<char>(lead), static_cast<char>(trail)};
        UChar unit[2];
        error = U_ZERO_ERROR;
        if (ucnv_toUChars(gbk.get(), unit, 2, bytes, 2, &error) != 1 || U_FAILURE(error)) {
          continue;
        }
        gbk_codes.push_back(static_cast<uint16_t>(lead << 8 | trail));
        lines.append(unit[0]).append(u'\n');
      }
    }
    simplify->transliterate(lines);

    int32_t start = 0;
    for (uint16_t code : gbk_codes) {
      const int32_t end = lines.indexOf(u'\n', start);
      if (end < 0) return;
      if (end - start == 1) Add(gbk.get(), code, lines.charAt(start));
      start = end + 1;
    }
  }

  // The replacement code for lead/trail, 0 when the character stays.
  [[nodiscard]] uint16_t Lookup(unsigned char lead, unsigned char trail) const {
    return codes_[GbkIndex(lead, trail)];
  }

 private:
  void Add(UConverter* gbk, uint16_t code, UChar simplified) {
    char bytes[4];
    UErrorCode error = U_ZERO_ERROR;
    const int32_t n = ucnv_fromUChars(gbk, bytes, sizeof bytes, &simplified, 1, &error);
    if (U_FAILURE(error) || n != 2) return;
    const auto replacement = static_cast<uint16_t>(static_cast<unsigned char>(bytes[0]) << 8 |
                                                   static_cast<unsigned char>(bytes[1]));
    if (replacement != code) codes_[GbkIndex(code >> 8, code & 0xFF)] = replacement;
  }

  std::vector<uint16_t> codes_;
};

const SimplifiedTable& Simplified() {
  static const SimplifiedTable table;  // built once, on first use; read-only afterwards
  return table;
}

}  // namespace

int MultiByteToWideChar(uint32_t code_page, DWORD /*flags*/, const char* mb, int mb_length,
                        WCHAR* wide, int wide_capacity) {
  UConverter* converter = thread_converters.For(code_page);
  if (converter == nullptr || mb == nullptr || mb_length == 0 || mb_length < -1 ||
      wide_capacity < 0) {
    return 0;
  }
  // A byte string's length is found quickly, so the input is always compared by count.
  const std::string_view in(mb, mb_length == -1 ? std::strlen(mb) + 1 : size_t(mb_length));
  if (!FitsInt32(in.size())) return 0;
  if (code_page == CP_UTF8) return Utf8ToWide(in, wide, wide_capacity);
  auto& last = last_to_wide;
  if (!last.Matches(code_page, -1, in.data(), static_cast<int>(in.size()))) {
    if (!ConvertToWide(converter, in, last.output)) {
      last = {};
      return 0;
    }
    last.Remember(code_page, -1, in, false);
  }
  return Deliver(last, wide, wide_capacity);
}

int WideCharToMultiByte(uint32_t code_page, DWORD /*flags*/, const WCHAR* wide, int wide_length,
                        char* mb, int mb_capacity, const char* default_char, BOOL* used_default) {
  UConverter* converter = thread_converters.For(code_page);
  if (converter == nullptr || wide == nullptr || wide_length == 0 || wide_length < -1 ||
      mb_capacity < 0) {
    return 0;
  }
  const int default_byte =
      default_char == nullptr ? -1 : static_cast<unsigned char>(default_char[0]);
  auto& last = last_to_bytes;
  if (!last.Matches(code_page, default_byte, wide, wide_length)) {
    const std::u16string_view in(
        wide, wide_length == -1 ? size_t(u_strlen(wide)) + 1 : size_t(wide_length));
    Substitution substitution{default_byte};
    if (!FitsInt32(in.size()) || !ConvertToBytes(converter, in, substitution, last.output)) {
      last = {};
      return 0;
    }
    last.Remember(code_page, default_byte, in, wide_length == -1);
    last.used_default = substitution.used ? TRUE : FALSE;
  }
  if (used_default != nullptr) *used_default = last.used_default;
  return Deliver(last, mb, mb_capacity);
}

int LCMapStringA(uint32_t locale, DWORD flags, const char* src, int src_length, char* dst,
                 int dst_length) {
  if (locale != LOCALE_ZH_CN || flags != LCMAP_SIMPLIFIED_CHINESE || src == nullptr ||
      dst == nullptr || src_length <= 0 || dst_length < src_length) {
    return 0;
  }
  const SimplifiedTable& table = Simplified();
  const auto* in = reinterpret_cast<const unsigned char*>(src);
  // Bytes that do not form a double-byte character are copied as they are, so the length
  // never changes, whatever the input.
  for (int i = 0; i < src_length;) {
    const unsigned char lead = in[i];
    if (IsGbkLead(lead) && i + 1 < src_length && IsGbkTrail(in[i + 1])) {
      const unsigned char trail = in[i + 1];
      const uint16_t code = table.Lookup(lead, trail);
      dst[i] = static_cast<char>(code != 0 ? code >> 8 : lead);
      dst[i + 1] = static_cast<char>(code != 0 ? code & 0xFF : trail);
      i += 2;
    } else {
      dst[i] = static_cast<char>(lead);
      i += 1;
    }
  }
  return src_length;
}

}  // namespace win32
