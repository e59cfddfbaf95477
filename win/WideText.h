#pragma once
// UTF-16 text between the form layer (char16_t) and the Windows calls
// (wchar_t, 16 bits with MinGW-w64 and MSVC alike).

#include <string>
#include <string_view>

namespace liedtaster::win {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows' wide characters are UTF-16 code units");

inline std::wstring Wide(std::u16string_view text) {
    return {reinterpret_cast<const wchar_t*>(text.data()), text.size()};
}
inline std::u16string Utf16(std::wstring_view text) {
    return {reinterpret_cast<const char16_t*>(text.data()), text.size()};
}

}  // namespace liedtaster::win
