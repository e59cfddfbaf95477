#include "MidiPhrases.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace liedtaster {

// The model is the phrase structure preference rules of Temperley's Grouper
// (D. Temperley, The Cognition of Basic Musical Structures, MIT Press 2001,
// ch. 3; the Melisma "grouper" program by Sleator and Temperley), with its
// published weights:
// - gap rule: a boundary before note z scores 500 x (inter-onset interval
//   + rest from the previous note's end) / the mean inter-onset interval of
//   the melody so far;
// - length rule: a phrase of n notes costs 600 x |log2(n / 8)| (8 notes:
//   the program's documented default);
// - metrical parallelism: a phrase costs 300 unless it starts where the next
//   one starts within the bar, 150 when only within half the bar (the
//   program's levels 4 and 3 taken as the time signature's bar and half bar);
// - a phrase between boundaries a and b scores (gap(a) / 2 + gap(b) / 2 -
//   length cost - metre cost) x sqrt(n); dynamic programming picks the
//   boundaries with the highest total.
// Grouper's phrases hold at most 19 notes; lines here also hold at least 3,
// so none is a note or two to read on its own, and long rests count as
// far as kMaxGap.
namespace {

constexpr std::int64_t kGapWeight = 500;
// Not in Grouper: gaps count up to ten mean onset intervals. A longer rest
// is an interlude, sure to end a line, and its score, weighted by sqrt(n),
// would otherwise stretch the lines on both sides of it to kMaxLineNotes.
constexpr std::int64_t kMaxGap = 10 * kGapWeight;
constexpr double kLengthWeight = 600;
constexpr double kIdealNotes = 8;
constexpr double kOffBarPenalty = 300;   // not in phase with the next line in the bar
constexpr double kOffHalfPenalty = 150;  // in phase within half a bar only

struct LineCosts {
    std::array<double, PhraseFinder::kMaxLineNotes + 1> length{}, weight{};
    LineCosts() {
        for (int n = 1; n <= PhraseFinder::kMaxLineNotes; ++n) {
            // Truncated to whole points as Grouper does; it also makes the
            // figures the same under every maths library.
            length[n] = std::trunc(std::fabs(kLengthWeight * std::log2(n / kIdealNotes)));
            weight[n] = std::sqrt(static_cast<double>(n));
        }
    }
};

}  // namespace

PhraseFinder::PhraseFinder(std::int64_t division, const std::vector<PhraseMeter>& meters)
    : division_(std::clamp<std::int64_t>(division, 1, 0x7FFF)) {  // a file's division has 15 bits
    segments_.push_back(SegmentAt(0, 4, 2));
    for (const auto& m : meters) {
        if (m.numerator <= 0 || m.numerator > 255 || m.denominatorPower < 0 || m.denominatorPower > 10) continue;
        if (m.tick < segments_.back().tick) continue;  // out of order: ignored
        if (m.tick == segments_.back().tick) segments_.pop_back();
        segments_.push_back(SegmentAt(m.tick, m.numerator, m.denominatorPower));
    }
}

PhraseFinder::Segment PhraseFinder::SegmentAt(std::int64_t tick, int numerator, int power) const {
    Segment s{tick, power, std::int64_t{numerator} * 4 * division_, division_ << power, 0};
    if ((4 * s.bar) % s.quarter == 0) s.sixteenths = 4 * s.bar / s.quarter;
    return s;
}

PhraseFinder::MetricPosition PhraseFinder::PositionOf(std::int64_t tick) {
    if (tick < segments_[segment_].tick) segment_ = 0;
    while (segment_ + 1 < segments_.size() && segments_[segment_ + 1].tick <= tick) ++segment_;
    const Segment& s = segments_[segment_];
    const std::int64_t offset = std::max<std::int64_t>(0, tick - s.tick);
    const std::int64_t inBar = ((offset % s.bar) << s.power) % s.bar;
    MetricPosition p;
    p.inBar = (inBar * 8 + s.quarter) / (2 * s.quarter);  // to the nearest sixteenth, halves up
    if (s.sixteenths > 0 && p.inBar >= s.sixteenths) p.inBar = 0;  // rounded onto the next bar line
    if (s.sixteenths > 0 && s.sixteenths % 2 == 0)
        p.inHalf = (s.sixteenths << 32) | (p.inBar % (s.sixteenths / 2));
    else
        p.inHalf = -1 - p.inBar;
    return p;
}

void PhraseFinder::Close(double gap, MetricPosition position) {
    static const LineCosts costs;
    const std::size_t z = count_;
    Boundary here{kUnreachable, gap, position};
    std::uint8_t bestLength = 0;
    const std::size_t longest = std::min<std::size_t>(kMaxLineNotes, z);
    // All scores first, then the best of them: no branch in the first loop.
    std::array<double, kMaxLineNotes + 1> scores;
    for (std::size_t n = kMinLineNotes; n <= longest; ++n) {
        const Boundary& from = At(z - n);
        const double metre = from.position.inBar == position.inBar    ? 0
                             : from.position.inHalf == position.inHalf ? kOffHalfPenalty
                                                                       : kOffBarPenalty;
        scores[n] = from.score + ((from.gap + gap) / 2 - costs.length[n] - metre) * costs.weight[n];
    }
    for (std::size_t n = kMinLineNotes; n <= longest; ++n) {
        // Never from an unreachable boundary: its score stays minus infinity.
        const bool better = scores[n] > here.score;
        here.score = better ? scores[n] : here.score;
        bestLength = better ? static_cast<std::uint8_t>(n) : bestLength;
    }
    At(z) = here;
    lineLength_.push_back(bestLength);
}

void PhraseFinder::Add(std::int64_t startTick, std::int64_t endTick, int /*key*/) {
    // Far beyond any song; keeps 500 x (interval + rest) inside 64 bits.
    constexpr std::int64_t kMaxTick = std::int64_t{1} << 48;
    startTick = std::clamp<std::int64_t>(startTick, 0, kMaxTick);
    endTick = std::clamp<std::int64_t>(endTick, 0, kMaxTick);
    const MetricPosition position = PositionOf(startTick);
    if (count_ == 0) {
        firstStart_ = startTick;
        At(0) = {0, 0, position};
        lineLength_.push_back(0);
    } else {
        // Starts should increase; a note that does not counts as a tick later.
        const std::int64_t onset = std::max(startTick, lastStart_ + 1);
        const std::int64_t interval = onset - lastStart_;
        const std::int64_t rest = onset - std::clamp(lastEnd_, lastStart_, onset);
        const std::int64_t mean = std::max<std::int64_t>(1, (onset - firstStart_) / static_cast<std::int64_t>(count_));
        Close(static_cast<double>(std::min(kMaxGap, kGapWeight * (interval + rest) / mean)), position);
        startTick = onset;
    }
    lastStart_ = startTick;
    lastEnd_ = endTick;
    ++count_;
}

std::vector<std::size_t> PhraseFinder::LineStarts() {
    std::vector<std::size_t> starts;
    if (count_ < 2 * kMinLineNotes) return starts;  // no two lines of readable length
    Close(0, PositionOf(std::max(lastEnd_, lastStart_)));
    for (std::size_t z = count_; z > 0;) {
        const std::size_t n = lineLength_[z];
        if (n == 0 || n > z) break;  // cannot happen: every boundary from kMinLineNotes on is reachable
        z -= n;
        if (z > 0) starts.push_back(z);
    }
    std::reverse(starts.begin(), starts.end());
    return starts;
}

}  // namespace liedtaster
