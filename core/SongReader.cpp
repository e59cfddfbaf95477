#include "SongReader.h"

#include "IntegerText.h"
#include "TextFile.h"

namespace liedtaster {

std::optional<TLine> ReadSongLine(std::u16string_view line) {
    if (line.empty()) return std::nullopt;
    const char16_t first = line.front();
    if (first == u'-') return TLine{LineBreakMark, {}};
    if (first != u':' && first != u'*' && first != u'g') return std::nullopt;

    // Every space counts until four have been seen, so the pitch text lies
    // between the third and fourth space and the syllable is all that
    // follows the fourth, spaces included.
    std::size_t spaceAt[4];
    int spaces = 0;
    for (std::size_t i = 0; i < line.size() && spaces < 4; ++i)
        if (line[i] == u' ') spaceAt[spaces++] = i;
    TLine record;
    std::u16string_view pitchText;
    if (spaces >= 3) {
        const std::size_t from = spaceAt[2] + 1;
        pitchText = line.substr(from, (spaces == 4 ? spaceAt[3] : line.size()) - from);
    }
    if (spaces == 4) record.Syllable.assign(line.substr(spaceAt[3] + 1));
    record.Pitch = LowByte(StrToIntDef(pitchText, LineBreakMark));
    return record;
}

TSongLines ReadSongLines(std::span<const std::u16string_view> lines) {
    TSongLines songLines;
    songLines.reserve(lines.size());
    for (const std::u16string_view line : lines)
        if (auto record = ReadSongLine(line)) songLines.push_back(std::move(*record));
    return songLines;
}

TSongLines ReadSongText(std::u16string_view songBoxText) {
    const auto lines = SongBoxLines(songBoxText);
    return ReadSongLines(lines);
}

}  // namespace liedtaster
