#pragma once
// Where a melody without lyrics starts its lines: phrase boundaries found
// from gaps between notes, phrase length and metre (Temperley's Grouper).

#include <array>
#include <cstdint>
#include <limits>
#include <vector>

namespace liedtaster {

// A time signature from its tick on: numerator / 2^denominatorPower.
struct PhraseMeter {
    std::int64_t tick = 0;
    int numerator = 4;
    int denominatorPower = 2;
};

// Takes a melody one note at a time, in time order (starts strictly
// increasing), and gives the notes that start a line. Each line holds
// kMinLineNotes to kMaxLineNotes notes; a melody shorter than that is one
// line. Time and memory are linear in the notes (a byte per note).
class PhraseFinder {
public:
    static constexpr int kMinLineNotes = 3;
    static constexpr int kMaxLineNotes = 19;

    // division: ticks per quarter note; meters: the time signatures in time
    // order (4/4 before the first).
    PhraseFinder(std::int64_t division, const std::vector<PhraseMeter>& meters);

    // key: the MIDI key. The rules read only timing and metre, so it does
    // not change the lines; a rule on pitch would take it from here.
    void Add(std::int64_t startTick, std::int64_t endTick, int key);

    // The indices of the notes that start a line, ascending; never the
    // first note. Called once, after the last note.
    std::vector<std::size_t> LineStarts();

private:
    // Where a tick lies in its bar, in sixteenths, and in half its bar
    // (with the bar's length, so that only places in bars of one length
    // match; negative where the bar has no half of whole sixteenths).
    struct MetricPosition {
        std::int64_t inBar = 0, inHalf = -1;
    };
    // From tick on, bars of one time signature. In units of 2^-power ticks
    // a bar (numerator x 4 x division) and a quarter (division << power)
    // are whole numbers; sixteenths: of a bar, 0 when not a whole number.
    struct Segment {
        std::int64_t tick;
        int power;
        std::int64_t bar, quarter, sixteenths;
    };
    Segment SegmentAt(std::int64_t tick, int numerator, int power) const;
    struct Boundary {  // a place a line may start, before a note or at the end
        double score = kUnreachable;  // of the best lines up to here
        double gap = 0;
        MetricPosition position;
    };
    static constexpr double kUnreachable = -std::numeric_limits<double>::infinity();

    MetricPosition PositionOf(std::int64_t tick);
    void Close(double gap, MetricPosition position);  // scores the boundary before note count_
    static constexpr std::size_t kRecent = 32;  // a power of two above kMaxLineNotes
    Boundary& At(std::size_t boundary) { return recent_[boundary & (kRecent - 1)]; }

    std::int64_t division_;
    std::vector<Segment> segments_;
    std::size_t segment_ = 0;  // the segment of the latest note
    std::size_t count_ = 0;    // notes added
    std::int64_t firstStart_ = 0, lastStart_ = 0, lastEnd_ = 0;
    std::vector<std::uint8_t> lineLength_;  // per boundary: notes of the best line ending there
    std::array<Boundary, kRecent> recent_{};  // the latest boundaries, enough to reach kMaxLineNotes back
};

}  // namespace liedtaster
