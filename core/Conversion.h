#pragma once
// Key lookup and the conversion of a song into key text.

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "KeyLayouts.h"
#include "SongReader.h"

namespace liedtaster {

constexpr int NoKey = -1;

// The two-scan lookup: the last key anywhere that plays the target, replaced
// by the last key of the current octave that plays it. A key holding -128
// (an empty or unreadable box) has no pitch and plays nothing.
int FindKey3x7(std::span<const std::int8_t, 21> keys, std::int8_t target, std::uint8_t CurrentOctave);
int FindKey2x8(std::span<const std::int8_t, 16> keys, std::int8_t target, std::uint8_t CurrentOctave);
int FindKey3x8(std::span<const std::int8_t, 24> keys, std::int8_t target, std::uint8_t CurrentOctave);
int FindKey(KeyLayout layout, const KeyTables& tables, std::int8_t target, std::uint8_t CurrentOctave);

// The lookup answered in advance for every octave and every target pitch.
class KeyLookup {
public:
    KeyLookup(KeyLayout layout, const KeyTables& tables);
    int find(std::int8_t target, std::uint8_t octave) const {
        return answers_[octave][static_cast<std::uint8_t>(target)];
    }

private:
    std::array<std::array<std::int8_t, 256>, 3> answers_{};
};

struct ConversionSettings {
    KeyLayout Layout = KeyLayout::Layout3x7;
    KeyTables Tables;
    bool OctaveSwitch = true;  // "Oktavenwechsel"
    bool Lyrics = true;        // "Text"
    bool Tildes = true;        // "Tilden"
    int TemplateItem = 0;      // selected template list item, -1 for none
};

struct ConversionResult {
    std::u16string OutputText;  // built only when ShowResult
    std::int32_t UnplayableCount = 0;
    std::int32_t OctaveChangeCount = 0;
};

// One conversion pass fed record by record, so a caller can convert a song
// without holding all of it. With a line sink, every finished output line
// (without its CR LF) goes to the sink instead of into OutputText.
class ConversionPass {
public:
    using LineSink = std::function<void(std::u16string_view line)>;

    ConversionPass(const ConversionSettings& settings, std::int8_t Transposition, bool ShowResult,
                   LineSink sink = {}, bool literalLookup = false);
    void Add(const TLine& line);
    // Appends the pending line (without CR LF) and hands back the results.
    ConversionResult Finish();
    // The key the last Add pressed for a looked-up note; NoKey for an "X".
    int LastKey() const { return lastKey_; }

private:
    void EndLine();

    const ConversionSettings& settings_;
    KeyLookup lookup_;
    std::int8_t transposition_;
    bool showResult_;
    bool literal_;
    LineSink sink_;
    int keysPerOctave_;
    std::uint8_t CurrentOctave;
    std::u16string KeyString, LyricString;
    std::u16string line_;
    ConversionResult result_;
    int lastKey_ = NoKey;
};

// Whether a record is a note the pass looks up (not a line break, and not a
// tilde note skipped with the tilde option off).
inline bool IsLookedUp(const TLine& line, const ConversionSettings& settings) {
    return line.Pitch != LineBreakMark && (settings.Tildes || line.Syllable.find(u'~') == std::u16string::npos);
}

// The upward octave-switch symbol of the 2 x 8 layout for a template item.
std::u16string_view UpwardSwitch2x8(int templateItem);

ConversionResult Convert(const TSongLines& SongLines, const ConversionSettings& settings,
                         std::int8_t Transposition, bool ShowResult);

// The same pass with the two-scan lookup per note: the reference the fast
// paths are checked and measured against.
ConversionResult ConvertLiteral(const TSongLines& SongLines, const ConversionSettings& settings,
                                std::int8_t Transposition, bool ShowResult);

}  // namespace liedtaster
