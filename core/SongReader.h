#pragma once
// Turns the song box's lines into the notes and line breaks of a song.

#include <cstdint>
#include <optional>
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

// One song line: a note (":", "*", "g") or a line break ("-"); every other
// line gives nothing.
std::optional<TLine> ReadSongLine(std::u16string_view line);

// Keeps note lines and line breaks in order; skips all others.
TSongLines ReadSongLines(std::span<const std::u16string_view> lines);

// Convenience for callers holding the whole song box text.
TSongLines ReadSongText(std::u16string_view songBoxText);

}  // namespace liedtaster
