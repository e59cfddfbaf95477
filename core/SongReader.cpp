#include "SongReader.h"

#include "IntegerText.h"
#include "TextFile.h"

namespace liedtaster {

TSongLines ReadSongLines(std::span<const std::u16string_view> lines) {
    TSongLines songLines;
    for (const std::u16string_view line : lines) {
        if (line.empty()) continue;
        const char16_t first = line.front();
        if (first == u'-') {
            songLines.push_back(TLine{LineBreakMark, {}});
            continue;
        }
        if (first != u':' && first != u'*' && first != u'g') continue;

        // Every space counts until four have been seen: field 3 is the pitch,
        // everything after the fourth space is the syllable.
        TLine record;
        std::u16string pitchText;
        int spaces = 0;
        for (const char16_t c : line) {
            if (c == u' ' && spaces < 4) {
                ++spaces;
            } else if (spaces == 3) {
                pitchText.push_back(c);
            } else if (spaces == 4) {
                record.Syllable.push_back(c);
            }
        }
        record.Pitch = LowByte(StrToIntDef(pitchText, LineBreakMark));
        songLines.push_back(std::move(record));
    }
    return songLines;
}

TSongLines ReadSongText(std::u16string_view songBoxText) {
    const auto lines = SongBoxLines(songBoxText);
    return ReadSongLines(lines);
}

}  // namespace liedtaster
