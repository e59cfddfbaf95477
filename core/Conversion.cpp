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

ConversionPass::ConversionPass(const ConversionSettings& settings, std::int8_t Transposition, bool ShowResult,
                               LineSink sink, bool literalLookup)
    : settings_(settings),
      lookup_(settings.Layout, settings.Tables),
      transposition_(Transposition),
      showResult_(ShowResult),
      literal_(literalLookup),
      sink_(std::move(sink)),
      keysPerOctave_(ShapeOf(settings.Layout).keysPerOctave),
      CurrentOctave(static_cast<std::uint8_t>(ShapeOf(settings.Layout).startOctave)) {}

void ConversionPass::EndLine() {
    if (sink_) {
        line_.clear();
        AppendPendingLine(line_, KeyString, LyricString, settings_.Lyrics);
        sink_(line_);
    } else {
        AppendPendingLine(result_.OutputText, KeyString, LyricString, settings_.Lyrics);
    }
    KeyString.clear();
    LyricString.clear();
}

void ConversionPass::Add(const TLine& line) {
    lastKey_ = NoKey;
    if (line.Pitch == LineBreakMark) {
        if (showResult_) {
            EndLine();
            if (!sink_) result_.OutputText += u"\r\n";
        }
        return;
    }
    if (!IsLookedUp(line, settings_)) return;  // a tilde note with the tilde option off
    if (showResult_) LyricString += line.Syllable;

    const std::int8_t target = LowByte(line.Pitch + transposition_);
    const int key = literal_ ? FindKey(settings_.Layout, settings_.Tables, target, CurrentOctave)
                             : lookup_.find(target, CurrentOctave);
    lastKey_ = key;
    if (key == NoKey) {
        if (showResult_) KeyString += u'X';
        ++result_.UnplayableCount;
        return;
    }
    const int newOctave = key / keysPerOctave_;
    const int d = newOctave - CurrentOctave;
    if (d != 0) {
        if (settings_.Layout == KeyLayout::Layout2x8) {
            // Two octaves: a change counts only when its symbol is written.
            if (settings_.OctaveSwitch) {
                if (showResult_) KeyString += SwitchSymbol(settings_.Layout, d, settings_.TemplateItem);
                ++result_.OctaveChangeCount;
            }
        } else {
            if (showResult_ && settings_.OctaveSwitch)
                KeyString += SwitchSymbol(settings_.Layout, d, settings_.TemplateItem);
            result_.OctaveChangeCount += d < 0 ? -d : d;
        }
    }
    CurrentOctave = static_cast<std::uint8_t>(newOctave);
    if (showResult_) KeyString += static_cast<char16_t>(u'1' + key % keysPerOctave_);
}

ConversionResult ConversionPass::Finish() {
    if (showResult_) EndLine();
    return std::move(result_);
}

ConversionResult Convert(const TSongLines& SongLines, const ConversionSettings& settings,
                         std::int8_t Transposition, bool ShowResult) {
    ConversionPass pass(settings, Transposition, ShowResult);
    for (const TLine& line : SongLines) pass.Add(line);
    return pass.Finish();
}

ConversionResult ConvertLiteral(const TSongLines& SongLines, const ConversionSettings& settings,
                                std::int8_t Transposition, bool ShowResult) {
    ConversionPass pass(settings, Transposition, ShowResult, {}, true);
    for (const TLine& line : SongLines) pass.Add(line);
    return pass.Finish();
}

}  // namespace liedtaster
