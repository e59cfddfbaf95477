#include "Conversion.h"

#include "IntegerText.h"

namespace liedtaster {

namespace {

int FindKeyTwoScan(std::span<const std::int8_t> keys, int keysPerOctave, std::int8_t target,
                   std::uint8_t octave) {
    if (target == LineBreakMark) return NoKey;  // only keys without a pitch hold -128
    int result = NoKey;
    for (int k = 0; k < static_cast<int>(keys.size()); ++k)
        if (keys[k] == target) result = k;
    const int first = keysPerOctave * octave;
    for (int k = first; k < first + keysPerOctave && k < static_cast<int>(keys.size()); ++k)
        if (keys[k] == target) result = k;
    return result;
}

void AppendPendingLine(std::u16string& out, const std::u16string& keyString, const std::u16string& lyricString,
                       bool lyrics) {
    out += keyString;
    if (lyrics) {
        for (std::size_t n = keyString.size(); n < 25; ++n) out += u"  ";
        out += lyricString;
    }
}

std::u16string_view SwitchSymbol(KeyLayout layout, int d, int templateItem) {
    switch (layout) {
    case KeyLayout::Layout3x7: return d == -2 ? u"88" : d == -1 ? u"8" : d == 1 ? u"9" : u"99";
    case KeyLayout::Layout3x8: return d == -2 ? u"99" : d == -1 ? u"9" : d == 1 ? u"0" : u"00";
    case KeyLayout::Layout2x8: break;
    }
    return d < 0 ? u"9" : UpwardSwitch2x8(templateItem);
}

template <typename Finder>
ConversionResult ConvertWith(const TSongLines& songLines, const ConversionSettings& settings,
                             std::int8_t transposition, bool showResult, Finder find) {
    ConversionResult result;
    const auto shape = ShapeOf(settings.Layout);
    const bool twoOctaves = settings.Layout == KeyLayout::Layout2x8;
    std::uint8_t CurrentOctave = static_cast<std::uint8_t>(shape.startOctave);
    std::u16string KeyString, LyricString;
    std::u16string& OutputText = result.OutputText;

    for (const TLine& line : songLines) {
        if (line.Pitch == LineBreakMark) {
            if (showResult) {
                AppendPendingLine(OutputText, KeyString, LyricString, settings.Lyrics);
                OutputText += u"\r\n";
                KeyString.clear();
                LyricString.clear();
            }
            continue;
        }
        if (!settings.Tildes && line.Syllable.find(u'~') != std::u16string::npos) continue;
        if (showResult) LyricString += line.Syllable;

        const std::int8_t target = LowByte(line.Pitch + transposition);
        const int key = find(target, CurrentOctave);
        if (key == NoKey) {
            if (showResult) KeyString += u'X';
            ++result.UnplayableCount;
            continue;
        }
        const int newOctave = key / shape.keysPerOctave;
        const int d = newOctave - CurrentOctave;
        if (d != 0) {
            if (twoOctaves) {
                if (settings.OctaveSwitch) {
                    if (showResult) KeyString += SwitchSymbol(settings.Layout, d, settings.TemplateItem);
                    ++result.OctaveChangeCount;
                }
            } else {
                if (showResult && settings.OctaveSwitch)
                    KeyString += SwitchSymbol(settings.Layout, d, settings.TemplateItem);
                result.OctaveChangeCount += d < 0 ? -d : d;
            }
        }
        CurrentOctave = static_cast<std::uint8_t>(newOctave);
        if (showResult) KeyString += static_cast<char16_t>(u'1' + key % shape.keysPerOctave);
    }
    if (showResult) AppendPendingLine(OutputText, KeyString, LyricString, settings.Lyrics);
    return result;
}

}  // namespace

int FindKey3x7(std::span<const std::int8_t, 21> keys, std::int8_t target, std::uint8_t CurrentOctave) {
    return FindKeyTwoScan(keys, 7, target, CurrentOctave);
}
int FindKey2x8(std::span<const std::int8_t, 16> keys, std::int8_t target, std::uint8_t CurrentOctave) {
    return FindKeyTwoScan(keys, 8, target, CurrentOctave);
}
int FindKey3x8(std::span<const std::int8_t, 24> keys, std::int8_t target, std::uint8_t CurrentOctave) {
    return FindKeyTwoScan(keys, 8, target, CurrentOctave);
}

int FindKey(KeyLayout layout, const KeyTables& tables, std::int8_t target, std::uint8_t CurrentOctave) {
    switch (layout) {
    case KeyLayout::Layout2x8: return FindKey2x8(tables.Keys2x8, target, CurrentOctave);
    case KeyLayout::Layout3x8: return FindKey3x8(tables.Keys3x8, target, CurrentOctave);
    case KeyLayout::Layout3x7: break;
    }
    return FindKey3x7(tables.Keys3x7, target, CurrentOctave);
}

KeyLookup::KeyLookup(KeyLayout layout, const KeyTables& tables) {
    const int octaves = ShapeOf(layout).octaves;
    for (int octave = 0; octave < octaves; ++octave)
        for (int pitch = 0; pitch < 256; ++pitch)
            answers_[octave][pitch] = static_cast<std::int8_t>(
                FindKey(layout, tables, static_cast<std::int8_t>(pitch), static_cast<std::uint8_t>(octave)));
}

std::u16string_view UpwardSwitch2x8(int templateItem) {
    // Items 4 and 6 announce "0" as their upward switch; items 1 and 8 use "9".
    return templateItem == 4 || templateItem == 6 ? u"0" : u"9";
}

ConversionResult Convert(const TSongLines& SongLines, const ConversionSettings& settings,
                         std::int8_t Transposition, bool ShowResult) {
    const KeyLookup lookup(settings.Layout, settings.Tables);
    return ConvertWith(SongLines, settings, Transposition, ShowResult,
                       [&](std::int8_t target, std::uint8_t octave) { return lookup.find(target, octave); });
}

ConversionResult ConvertLiteral(const TSongLines& SongLines, const ConversionSettings& settings,
                                std::int8_t Transposition, bool ShowResult) {
    return ConvertWith(SongLines, settings, Transposition, ShowResult,
                       [&](std::int8_t target, std::uint8_t octave) {
                           return FindKey(settings.Layout, settings.Tables, target, octave);
                       });
}

}  // namespace liedtaster
