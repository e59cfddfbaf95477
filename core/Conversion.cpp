#include "Conversion.h"

#include "IntegerText.h"
#include "TextFile.h"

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

// The octave-switch symbols are ASCII, so both kinds of key string take them.
std::string_view SwitchSymbol(KeyLayout layout, int d, int templateItem) {
    switch (layout) {
    case KeyLayout::Layout3x7: return d == -2 ? "88" : d == -1 ? "8" : d == 1 ? "9" : "99";
    case KeyLayout::Layout3x8: return d == -2 ? "99" : d == -1 ? "9" : d == 1 ? "0" : "00";
    case KeyLayout::Layout2x8: break;
    }
    return d < 0 ? "9" : UpwardSwitch2x8(templateItem) == u"0" ? "0" : "9";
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

KeyPresser::KeyPresser(const ConversionSettings& settings, bool literalLookup)
    : lookup(settings.Layout, settings.Tables),
      literal(literalLookup),
      keysPerOctave(ShapeOf(settings.Layout).keysPerOctave),
      CurrentOctave(static_cast<std::uint8_t>(ShapeOf(settings.Layout).startOctave)) {
    for (int key = 0; key < 24; ++key) {
        octaveOf[key] = static_cast<std::uint8_t>(key / keysPerOctave);
        symbolOf[key] = static_cast<char>('1' + key % keysPerOctave);
    }
}

// The key press itself, inlined into the passes' loops.
template <typename String>
[[gnu::always_inline]] inline int PressKeyInline(KeyPresser& p, const ConversionSettings& settings, int key, bool show,
                                                 String& keys) {
    using Unit = typename String::value_type;
    const auto append = [&](std::string_view symbol) {
        for (const char c : symbol) keys.push_back(static_cast<Unit>(c));
    };
    if (key == NoKey) {
        if (show) keys.push_back(static_cast<Unit>('X'));
        ++p.UnplayableCount;
        return key;
    }
    const int newOctave = p.octaveOf[key];
    const int d = newOctave - p.CurrentOctave;
    if (d != 0) {
        if (settings.Layout == KeyLayout::Layout2x8) {
            // Two octaves: a change counts only when its symbol is written.
            if (settings.OctaveSwitch) {
                if (show) append(SwitchSymbol(settings.Layout, d, settings.TemplateItem));
                ++p.OctaveChangeCount;
            }
        } else {
            if (show && settings.OctaveSwitch) append(SwitchSymbol(settings.Layout, d, settings.TemplateItem));
            p.OctaveChangeCount += d < 0 ? -d : d;
        }
    }
    p.CurrentOctave = static_cast<std::uint8_t>(newOctave);
    if (show) keys.push_back(static_cast<Unit>(p.symbolOf[key]));
    return key;
}

template <typename String>
[[gnu::always_inline]] inline int KeyPresser::Press(const ConversionSettings& settings, std::int8_t target, bool show, String& keys) {
    return PressKeyInline(*this, settings, Find(settings, target), show, keys);
}

template <typename String>
int KeyPresser::PressKey(const ConversionSettings& settings, int key, bool show, String& keys) {
    return PressKeyInline(*this, settings, key, show, keys);
}

template int KeyPresser::PressKey(const ConversionSettings&, int, bool, std::u16string&);
template int KeyPresser::PressKey(const ConversionSettings&, int, bool, std::string&);

ConversionPass::ConversionPass(const ConversionSettings& settings, std::int8_t Transposition, bool ShowResult,
                               LineSink sink, bool literalLookup)
    : settings_(settings),
      presser_(settings, literalLookup),
      transposition_(Transposition),
      showResult_(ShowResult),
      sink_(std::move(sink)) {}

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
    lastKey_ = presser_.Press(settings_, LowByte(line.Pitch + transposition_), showResult_, KeyString);
}

ConversionResult ConversionPass::Finish() {
    if (showResult_) EndLine();
    result_.UnplayableCount = presser_.UnplayableCount;
    result_.OctaveChangeCount = presser_.OctaveChangeCount;
    return std::move(result_);
}

Utf8ConversionPass::Utf8ConversionPass(const ConversionSettings& settings, std::int8_t Transposition, bool crlf)
    : settings_(settings), presser_(settings, false), transposition_(Transposition), crlf_(crlf) {}

void Utf8ConversionPass::ConvertWideLyrics() {
    AppendUtf8(lyrics_, wideLyrics_);
    wideLyrics_.clear();
}

void Utf8ConversionPass::EndLine() {
    if (!wideLyrics_.empty()) ConvertWideLyrics();
    if (crlf_ && !firstLine_) out_ += "\r\n";
    firstLine_ = false;
    out_ += keys_;
    if (settings_.Lyrics) {
        if (keys_.size() < 25) out_.append(2 * (25 - keys_.size()), ' ');
        out_ += lyrics_;
    }
    if (!crlf_) out_ += '\n';
    keys_.clear();
    lyrics_.clear();
}

void Utf8ConversionPass::AddLineBreak() {
    EndLine();
    if (++line_ < lineTranspositions_.size()) transposition_ = lineTranspositions_[line_];
}

void Utf8ConversionPass::TransposeLines(std::vector<std::int8_t> perLine) {
    lineTranspositions_ = std::move(perLine);
    if (line_ < lineTranspositions_.size()) transposition_ = lineTranspositions_[line_];
}

void Utf8ConversionPass::AddNote(std::int8_t pitch, std::string_view syllableUtf8) {
    // '~' is never part of a longer UTF-8 sequence.
    if (!settings_.Tildes && syllableUtf8.find('~') != std::string_view::npos) return;
    if (settings_.Lyrics) {
        if (!wideLyrics_.empty()) ConvertWideLyrics();
        lyrics_ += syllableUtf8;
    }
    presser_.Press(settings_, LowByte(pitch + transposition_), true, keys_);
}

void Utf8ConversionPass::AddNote(std::int8_t pitch, std::u16string_view syllable) {
    if (!settings_.Tildes && syllable.find(u'~') != std::u16string_view::npos) return;
    if (settings_.Lyrics) wideLyrics_ += syllable;
    presser_.Press(settings_, LowByte(pitch + transposition_), true, keys_);
}

ConversionResult Utf8ConversionPass::Finish() {
    EndLine();
    ConversionResult result;
    result.UnplayableCount = presser_.UnplayableCount;
    result.OctaveChangeCount = presser_.OctaveChangeCount;
    return result;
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
