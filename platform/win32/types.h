// The few Windows scalar types the platform stand-ins speak in.
#pragma once

#include <cstdint>

namespace win32 {

using DWORD = uint32_t;
using BOOL = int32_t;
using HANDLE = void*;
using WCHAR = char16_t;

inline constexpr BOOL FALSE = 0;
inline constexpr BOOL TRUE = 1;

}  // namespace win32
