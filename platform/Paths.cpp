/*
 * Converts between UTF-8 arguments, paths and UTF-16 text, with a branch for each system because a
 * path's native characters are UTF-16 units on Windows and bytes elsewhere.
 */
#include <string>

#include "SongFile.h"
#include "TextFile.h"

namespace liedtaster::platform {

std::filesystem::path PathFromUtf8(std::string_view utf8) {
#ifdef _WIN32
    const std::u16string wide = Utf8ToUtf16(utf8);
    // wchar_t has 16 bits here, so copying unit by unit keeps surrogate pairs.
    return std::filesystem::path(std::wstring(wide.begin(), wide.end()));
#else
    return std::filesystem::path(std::string(utf8));
#endif
}

std::u16string PathText(const std::filesystem::path& path) {
#ifdef _WIN32
    const std::wstring& wide = path.native();
    return std::u16string(wide.begin(), wide.end());
#else
    return Utf8ToUtf16(path.native());
#endif
}

}  // namespace liedtaster::platform
