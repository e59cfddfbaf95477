#pragma once
// Where a melody without lyrics starts its lines: a learned score for a line
// starting before each note (gaps, rests, held notes, place in the bar) and
// a dynamic programme over the lines' lengths and places in the bar.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace liedtaster {

// A time signature from its tick on: numerator / 2^denominatorPower.
struct PhraseMeter {
    std::int64_t tick = 0;
    int numerator = 4;
    int denominatorPower = 2;
};

// One note of the melody; starts should increase (a start that does not
// counts as a tick after the one before).
struct PhraseNote {
    std::int64_t start = 0, end = 0;
    int key = 60;
};

// The evidence for a line starting before a note, a term each (BoundaryTerms).
constexpr std::size_t kBoundaryTerms = 15;
extern const std::array<const char*, kBoundaryTerms> kBoundaryTermNames;

// Line lengths are judged in bins: of bars (BarBin) and of notes (NoteBin).
constexpr std::size_t kBarBins = 8, kNoteBins = 11;
std::size_t BarBin(double bars);
std::size_t NoteBin(std::size_t notes);

struct PhraseModel {
    std::array<double, kBoundaryTerms> boundary{};  // log-odds of a line starting, per term
    double offset = 0;                              // added at every line start: more or fewer lines
    std::array<double, kBarBins> bars{};            // log share of lines of that many bars
    std::array<double, kNoteBins> notes{};          // log share of lines of that many notes
    double barWeight = 0, noteWeight = 0;           // how much those shares count
    double samePlace = 0;  // a line ending where it started in the bar (whole bars long)
    double sameHalf = 0;   // the same within half a bar
};

// The model fitted on karaoke files (docs/midi.md).
extern const PhraseModel kPhraseModel;

// Per note, the terms of a line starting before it (all 0 for the first).
// division: ticks per quarter note; meters: the time signatures in time
// order (4/4 before the first).
std::vector<std::array<double, kBoundaryTerms>> BoundaryTerms(const std::vector<PhraseNote>& notes,
                                                              std::int64_t division,
                                                              const std::vector<PhraseMeter>& meters);

// The indices of the notes that start a line, ascending, never the first
// note. Every line holds kMinLineNotes to kMaxLineNotes notes; a melody too
// short for two such lines is one line. Time linear in the notes. bonus,
// where not empty (one a note), is added to the evidence for a line
// starting before each note: bench/phrase_fit's margin for wrong starts.
constexpr std::size_t kMinLineNotes = 3, kMaxLineNotes = 32;
std::vector<std::size_t> FindLineStarts(const std::vector<PhraseNote>& notes, std::int64_t division,
                                        const std::vector<PhraseMeter>& meters,
                                        const PhraseModel& model = kPhraseModel,
                                        const std::vector<double>& bonus = {});

// The score FindLineStarts gives the lines starting at these notes
// (ascending, each line kMinLineNotes to kMaxLineNotes notes long; minus
// infinity otherwise): it picks the lines with the highest. The score is
// linear in the model's weights, which is how bench/phrase_fit learns them.
double LinesScore(const std::vector<PhraseNote>& notes, std::int64_t division, const std::vector<PhraseMeter>& meters,
                  const std::vector<std::size_t>& starts, const PhraseModel& model = kPhraseModel);

// Takes a melody one note at a time, in time order, and gives the notes
// that start a line (FindLineStarts with the fitted model).
class PhraseFinder {
public:
    static constexpr std::size_t kMinLineNotes = liedtaster::kMinLineNotes;
    static constexpr std::size_t kMaxLineNotes = liedtaster::kMaxLineNotes;

    PhraseFinder(std::int64_t division, const std::vector<PhraseMeter>& meters);
    void Reserve(std::size_t notes);
    void Add(std::int64_t startTick, std::int64_t endTick, int key);
    // Called once, after the last note.
    std::vector<std::size_t> LineStarts() const;

private:
    std::int64_t division_;
    std::vector<PhraseMeter> meters_;
    std::vector<PhraseNote> notes_;  // mended as they come
};

}  // namespace liedtaster
