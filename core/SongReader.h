#pragma once
// Turns the song box's lines into the notes and line breaks of a song.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace liedtaster {

constexpr std::int8_t LineBreakMark = -128;

struct TLine {
    std::int8_t Pitch = 0;  // LineBreakMark: the record stands for a line break
    std::u16string Syllable;
};

using TSongLines = std::vector<TLine>;

// Keeps note lines (":", "*", "g") and line breaks ("-"); skips all others.
TSongLines ReadSongLines(std::span<const std::u16string_view> lines);

// Convenience for callers holding the whole song box text.
TSongLines ReadSongText(std::u16string_view songBoxText);

}  // namespace liedtaster
