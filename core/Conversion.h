#pragma once
// Key lookup and the conversion of a song into key text.

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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

// The key choice of a pass: the lookup, the current octave, and the counts.
struct KeyPresser {
    KeyPresser(const ConversionSettings& settings, bool literalLookup);
    // Presses the key for target, appending its symbols (ASCII) to keys when
    // show; the key, or NoKey for an "X".
    template <typename String>
    int Press(const ConversionSettings& settings, std::int8_t target, bool show, String& keys);
    // Presses a key already chosen (NoKey: an "X"), as Press does.
    template <typename String>
    int PressKey(const ConversionSettings& settings, int key, bool show, String& keys);
    int Find(const ConversionSettings& settings, std::int8_t target) const {
        return literal ? FindKey(settings.Layout, settings.Tables, target, CurrentOctave)
                       : lookup.find(target, CurrentOctave);
    }

    KeyLookup lookup;
    bool literal;
    int keysPerOctave;
    std::array<std::uint8_t, 24> octaveOf{};  // by key: its octave and its symbol
    std::array<char, 24> symbolOf{};
    std::uint8_t CurrentOctave;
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
    KeyPresser presser_;
    std::int8_t transposition_;
    bool showResult_;
    LineSink sink_;
    std::u16string KeyString, LyricString;
    std::u16string line_;
    ConversionResult result_;
    int lastKey_ = NoKey;
};

// The same pass with its output shown, written as UTF-8 into a byte buffer:
// the same text as Utf16ToUtf8 of ConversionPass's lines. Every line ends in
// "\n", or with crlf lines are separated by "\r\n" (none after the last).
class Utf8ConversionPass {
public:
    Utf8ConversionPass(const ConversionSettings& settings, std::int8_t Transposition, bool crlf);
    void AddLineBreak();
    // A note whose pitch is not LineBreakMark. Its UTF-8 syllable counts in
    // full only with the lyrics shown; otherwise only whether it holds '~'.
    void AddNote(std::int8_t pitch, std::string_view syllableUtf8);
    // The same with a UTF-16 syllable. Such syllables in a row are converted
    // together, so a surrogate pair split between two still makes one
    // character, as in the UTF-16 line.
    void AddNote(std::int8_t pitch, std::u16string_view syllable);
    // Key changes: line i of the key text (0-based; each line break starts
    // the next) is converted with perLine[i], lines past its end with the
    // transposition in force. Given before the first record.
    void TransposeLines(std::vector<std::int8_t> perLine);
    // The finished lines so far; the caller may write them out and clear it.
    std::string& Output() { return out_; }
    // Appends the pending line and hands back the counts (OutputText empty).
    ConversionResult Finish();

private:
    void EndLine();
    void ConvertWideLyrics();

    const ConversionSettings& settings_;
    KeyPresser presser_;
    std::int8_t transposition_;
    std::vector<std::int8_t> lineTranspositions_;
    std::size_t line_ = 0;
    bool crlf_;
    bool firstLine_ = true;
    std::string keys_, lyrics_, out_;
    std::u16string wideLyrics_;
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
