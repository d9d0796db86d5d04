// Code-page conversion and Chinese script mapping, with the Windows contracts the system
// relies on. Safe on any thread.
#pragma once

#include <cstdint>

#include "platform/win32/types.h"

namespace win32 {

inline constexpr uint32_t CP_ACP = 0;  // the system's ANSI code page: GBK (936) here
inline constexpr uint32_t CP_GBK = 936;
inline constexpr uint32_t CP_BIG5 = 950;
inline constexpr uint32_t CP_UTF8 = 65001;

inline constexpr uint32_t LOCALE_ZH_CN = 0x804;
inline constexpr uint32_t LCMAP_SIMPLIFIED_CHINESE = 0x02000000;

// Converts mb_length bytes of code_page (-1: up to and including the zero byte) to UTF-16.
// With wide_capacity 0 returns the number of units needed; otherwise writes them and
// returns the count written. 0 for an unsupported code page or a too-small buffer. Invalid
// input bytes are replaced, never a failure.
int MultiByteToWideChar(uint32_t code_page, DWORD flags, const char* mb, int mb_length,
                        WCHAR* wide, int wide_capacity);

// Converts wide_length UTF-16 units (-1: up to and including the zero unit) to code_page.
// With mb_capacity 0 returns the bytes needed; otherwise writes them and returns the count.
// A character the code page lacks becomes default_char's first byte when default_char is
// given (a zero byte for the empty text), else the code page's own default (0x3F); when
// used_default is given it is set to TRUE if that happened. 0 for an unsupported code page.
int WideCharToMultiByte(uint32_t code_page, DWORD flags, const WCHAR* wide, int wide_length,
                        char* mb, int mb_capacity, const char* default_char,
                        BOOL* used_default);

// For locale 0x804 and LCMAP_SIMPLIFIED_CHINESE: writes src (src_length bytes of GBK) to
// dst with each traditional character replaced by its simplified form, one character for
// one. Returns the bytes written (no zero byte added), 0 when dst is too small or the
// locale or flags are not supported.
int LCMapStringA(uint32_t locale, DWORD flags, const char* src, int src_length, char* dst,
                 int dst_length);

}  // namespace win32
