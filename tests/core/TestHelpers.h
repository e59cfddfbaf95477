#pragma once
// Small helpers shared by the core tests.

#include <string>
#include <string_view>

#include "SongReader.h"
#include "TextFile.h"

namespace liedtaster::testing {

// Test texts are written as UTF-8 literals.
inline std::u16string U(std::string_view utf8) { return Utf8ToUtf16(utf8); }
inline std::string S(std::u16string_view text) { return Utf16ToUtf8(text); }

// Song lines separated by "\n" as the song box would hand them over.
inline TSongLines Song(std::string_view utf8Lines) { return ReadSongText(U(utf8Lines)); }

}  // namespace liedtaster::testing
