#pragma once
// Key changes between lines (each line of the key text with a transposition
// of its own) and what a note without a key becomes.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Conversion.h"
#include "SongReader.h"

namespace liedtaster {

// What a note no key plays becomes.
enum class UnplayableChoice : std::uint8_t {
    X,     // "X", as the conversion writes it
    Down,  // the key a semitone lower, else "X"
    Up,    // the key a semitone higher, else "X"
    Near,  // moved by octaves into the keys' range, else the nearest key
};

// "x", "down", "up", "near" (the command line's words) and back.
std::string_view UnplayableChoiceName(UnplayableChoice choice);
std::optional<UnplayableChoice> UnplayableChoiceFromName(std::string_view name);

// The pitch an unplayable target becomes under the choice, or nothing when
// it stays "X". Keys holding -128 (empty or unreadable boxes) play nothing.
std::optional<std::int8_t> AdjustedTarget(KeyLayout layout, const KeyTables& tables, UnplayableChoice choice,
                                          std::int8_t target);

// From line FirstLine of the key text on (0-based; a line break starts the
// next line), the song is converted with Transposition.
struct Section {
    std::int32_t FirstLine = 0;
    std::int8_t Transposition = 0;
    bool operator==(const Section&) const = default;
};

// Sections in order of their first lines; the first starts at line 0. An
// empty plan is read as one section at transposition 0.
using SectionPlan = std::vector<Section>;

inline SectionPlan WholeSong(std::int8_t Transposition) { return {Section{0, Transposition}}; }

// The transposition of a line under a plan.
std::int8_t TranspositionOfLine(const SectionPlan& plan, std::int32_t line);
// The same for lines 0 to lines - 1 at once.
std::vector<std::int8_t> LineTranspositions(const SectionPlan& plan, std::size_t lines);

// "Zeile N: T (label)": from line N of the key text (1-based) on,
// transposition T with its key label; without " (label)" where the label is
// empty.
std::u16string SectionText(const Section& section, int templateItem);

// A key change costs as much as this many unplayable notes.
inline constexpr std::int32_t KeyChangeCost = 4;

struct PlanCounts {
    std::int32_t UnplayableCount = 0;  // before adjusting
    std::int32_t OctaveChangeCount = 0;
    std::int32_t KeyChangeCount = 0;
    std::int64_t Cost() const { return std::int64_t{UnplayableCount} + std::int64_t{KeyChangeCost} * KeyChangeCount; }
    bool operator==(const PlanCounts&) const = default;
};

struct PlanBest {
    SectionPlan Plan;
    PlanCounts Counts;
};

// The looked-up notes' pitches (IsLookedUp), in song order, and where each
// line of the key text ends: line i holds pitches [Ends[i-1], Ends[i]).
struct LinePitches {
    std::vector<std::int8_t> Pitches;
    std::vector<std::uint32_t> Ends;
};
LinePitches LinePitchesOf(const TSongLines& SongLines, const ConversionSettings& settings);

// The plan with the least cost (unplayable notes + KeyChangeCost x key
// changes), all 256 transpositions for every line. Ties: fewer key changes,
// then fewer octave changes (the octave carried across lines as in one
// pass), then the lower transposition at the first line where two plans
// differ. Dynamic programming over lines x transpositions x octaves: linear
// in the song. A first pass by cost and key changes alone (forwards and
// backwards) leaves only the transpositions on a best plan to the
// octave-exact pass.
PlanBest OptimiseSections(const TSongLines& SongLines, const ConversionSettings& settings);
PlanBest OptimiseSections(const LinePitches& song, const ConversionSettings& settings);
// The same with only the given transpositions tried (all when empty).
PlanBest OptimiseSectionsAmong(const LinePitches& song, const ConversionSettings& settings,
                               std::span<const std::int8_t> candidates);
// The same working on every transposition of every line, with ranks packed
// (as for songs where many transpositions tie), or kept in full width (as
// for songs too large for packed ranks).
PlanBest OptimiseSectionsAllLanes(const LinePitches& song, const ConversionSettings& settings,
                                  std::span<const std::int8_t> candidates);
PlanBest OptimiseSectionsWide(const LinePitches& song, const ConversionSettings& settings,
                              std::span<const std::int8_t> candidates);

// The same by trying every plan whose sections start at line breaks, for
// songs of a few lines and a few transpositions: the reference the dynamic
// programming is checked against. Only transpositions in candidates are
// tried.
PlanBest OptimiseSectionsByTrying(const LinePitches& song, const ConversionSettings& settings,
                                  std::span<const std::int8_t> candidates);

// The counts of a plan as the conversion of it finds them.
PlanCounts CountPlan(const LinePitches& song, const ConversionSettings& settings, const SectionPlan& plan);

struct SectionResult {
    std::u16string OutputText;  // built only when ShowResult
    std::int32_t UnplayableCount = 0;  // after adjusting
    std::int32_t OctaveChangeCount = 0;
    std::int32_t AdjustedCount = 0;  // notes played on a key of another pitch
    std::int32_t KeyChangeCount = 0;  // sections after the first that a line reached
};

// A conversion pass with a transposition per section and the choice for
// unplayable notes. With WholeSong(t) and UnplayableChoice::X it gives the
// conversion pass's text and counts exactly.
class SectionPass {
public:
    using LineSink = ConversionPass::LineSink;

    SectionPass(const ConversionSettings& settings, SectionPlan plan, UnplayableChoice choice, bool ShowResult,
                LineSink sink = {});
    void Add(const TLine& line);
    SectionResult Finish();

    // Of the last Add of a looked-up note: its key (NoKey for an "X"),
    // whether the key plays another pitch than the note's, and the
    // transposition the note was converted with.
    int LastKey() const { return lastKey_; }
    bool LastAdjusted() const { return lastAdjusted_; }
    std::int8_t CurrentTransposition() const { return transposition_; }
    // The line of the key text the next record belongs to (0-based).
    std::int32_t CurrentLine() const { return line_; }

private:
    void EndLine();

    const ConversionSettings& settings_;
    SectionPlan plan_;
    UnplayableChoice choice_;
    bool showResult_;
    LineSink sink_;
    KeyPresser presser_;
    std::size_t nextSection_ = 1;
    std::int8_t transposition_ = 0;
    std::int32_t line_ = 0;
    std::u16string keyString_, lyricString_, pending_;
    SectionResult result_;
    int lastKey_ = NoKey;
    bool lastAdjusted_ = false;
};

SectionResult ConvertSections(const TSongLines& SongLines, const ConversionSettings& settings,
                              const SectionPlan& plan, UnplayableChoice choice, bool ShowResult);

}  // namespace liedtaster
