#include "MidiPhrases.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace liedtaster {

// The model: every note may start a line; the evidence for it is a sum of
// weighed terms (TermsOf). A line's length and place in the bar add to
// that: a weight for its length in bars and one for its length in notes (a
// bin each), and a bonus where the line ends where it started in the bar
// (whole bars long, so the next starts on the same beat) or, less, in half
// a bar. A dynamic programme picks the lines with the highest total. The
// gap term is Grouper's (D. Temperley, The Cognition of Basic Musical
// Structures, 2001): interval plus rest against the melody's typical
// interval. The weights were learned by a structured perceptron on the
// lines of karaoke files' own lyrics (bench/phrase_fit, docs/midi.md);
// scaled all alike they would choose the same lines.
const PhraseModel kPhraseModel = {
    // bias, gap, rest, heldBefore, ownInterval, gapPeak, onBar, onHalf,
    // onBeat, leap, pickup, restEighth, longRest, restBarBack, restBarsBack (TermsOf)
    {-161.552, 90.978, 62.769, 28.214, -26.320, 25.736, 20.276, -25.196, -11.049, 74.422, -60.224, 96.955, -59.707,
     -6.562, 35.730},
    0,
    // lines of under 3/4 bar, 1, 1 1/2, 2, 3, 4, 6 and more bars (BarBin)
    {-76.689, -61.139, -17.399, 36.133, -44.893, 13.526, -10.058, -1.034},
    // lines of 3, 4, 5, 6, 7-8, 9-10, 11-12, 13-15, 16-19, 20-25, 26-32 notes (NoteBin)
    {-97.420, -113.963, -36.631, -5.167, 28.560, 19.146, 24.127, 7.383, 40.093, -17.214, -10.466},
    1,
    1,
    37.94,   // whole bars
    -1.25};  // whole half bars only

const std::array<const char*, kBoundaryTerms> kBoundaryTermNames = {
    "bias",   "gap",    "rest", "heldBefore", "ownInterval", "gapPeak", "onBar",
    "onHalf", "onBeat", "leap", "pickup",     "restEighth",  "longRest", "restBarBack", "restBarsBack"};

namespace {

// Where ticks lie in their bars, from the time signatures. In units of
// 2^-power ticks a bar (numerator x 4 x division) and a quarter (division
// << power) are whole numbers; sixteenths: of a bar, 0 when not whole.
class Metre {
public:
    struct Place {
        std::int32_t inBar = 0;    // sixteenths from the bar line, rounded (at most 4,081)
        std::int32_t inHalf = -1;  // within half the bar, with the bar's length; -1 - inBar where none
        std::int32_t barSixteenths = 0;
        double barTicks = 1;
        double perTick = 1;  // bars a tick: 1 / barTicks
    };

    Metre(std::int64_t division, const std::vector<PhraseMeter>& meters) : division_(division) {
        segments_.push_back(SegmentAt(0, 4, 2));
        for (const auto& m : meters) {
            if (m.numerator <= 0 || m.numerator > 255 || m.denominatorPower < 0 || m.denominatorPower > 10) continue;
            if (m.tick < segments_.back().tick) continue;  // out of order: ignored
            if (m.tick == segments_.back().tick) segments_.pop_back();
            segments_.push_back(SegmentAt(m.tick, m.numerator, m.denominatorPower));
        }
    }

    Place At(std::int64_t tick) {
        if (tick < segments_[segment_].tick) segment_ = 0;
        while (segment_ + 1 < segments_.size() && segments_[segment_ + 1].tick <= tick) ++segment_;
        const Segment& s = segments_[segment_];
        const std::int64_t offset = std::max<std::int64_t>(0, tick - s.tick);
        // (offset << power) % bar, from the last place where the step is
        // under a bar (notes come in time order), else by division.
        const std::int64_t step = offset - lastOffset_;
        std::int64_t inBar;
        if (segment_ == lastSegment_ && step >= 0 && (step << s.power) < s.bar) {
            inBar = lastInBar_ + (step << s.power);
            if (inBar >= s.bar) inBar -= s.bar;
        } else {
            inBar = ((offset % s.bar) << s.power) % s.bar;
        }
        lastSegment_ = segment_;
        lastOffset_ = offset;
        lastInBar_ = inBar;
        // To the nearest sixteenth, halves up; a bar has at most 16 x 255 of
        // them. inBar x 8 + quarter stays below 2^32.
        std::int32_t sixteenth = static_cast<std::int32_t>(static_cast<std::uint32_t>(inBar * 8 + s.quarter) /
                                                           static_cast<std::uint32_t>(2 * s.quarter));
        if (s.sixteenths > 0 && sixteenth >= s.sixteenths) sixteenth = 0;  // rounded onto the next bar line
        Place p;
        p.inBar = sixteenth;
        // The bar's sixteenths in the upper bits, the place in its half below (both under 2^12).
        if (s.sixteenths > 0 && s.sixteenths % 2 == 0) {
            const std::int32_t half = s.sixteenths / 2;
            p.inHalf = (s.sixteenths << 12) | (sixteenth >= half ? sixteenth - half : sixteenth);
        } else {
            p.inHalf = -1 - sixteenth;
        }
        p.barSixteenths = s.sixteenths;
        p.barTicks = s.barTicks;
        p.perTick = s.perTick;
        return p;
    }

private:
    struct Segment {
        std::int64_t tick;
        int power;
        std::int64_t bar, quarter;
        std::int32_t sixteenths;
        double barTicks, perTick;
    };
    Segment SegmentAt(std::int64_t tick, int numerator, int power) const {
        Segment s{tick, power, std::int64_t{numerator} * 4 * division_, division_ << power, 0, 0, 0};
        if ((4 * s.bar) % s.quarter == 0) s.sixteenths = static_cast<std::int32_t>(4 * s.bar / s.quarter);
        s.barTicks = std::ldexp(static_cast<double>(s.bar), -s.power);
        s.perTick = 1 / s.barTicks;
        return s;
    }
    std::int64_t division_;
    std::vector<Segment> segments_;
    std::size_t segment_ = 0;
    std::size_t lastSegment_ = static_cast<std::size_t>(-1);  // of the tick before
    std::int64_t lastOffset_ = 0, lastInBar_ = 0;
};

// Far beyond any song; keeps sums of ticks well inside 64 bits (and every
// tick exact as a double).
constexpr std::int64_t kMaxTick = std::int64_t{1} << 48;

// A note mended: ticks clamped, its start after last (the one before),
// its end not before its start.
PhraseNote Mend(PhraseNote n, std::int64_t last) {
    n.start = std::max(std::clamp<std::int64_t>(n.start, 0, kMaxTick), last + 1);
    n.end = std::clamp<std::int64_t>(n.end, n.start, 2 * kMaxTick);
    return n;
}

std::vector<PhraseNote> Mended(const std::vector<PhraseNote>& notes) {
    std::vector<PhraseNote> out;
    out.reserve(notes.size());
    std::int64_t last = -1;
    for (const PhraseNote& n : notes) {
        out.push_back(Mend(n, last));
        last = out.back().start;
    }
    return out;
}

double Clamped(double x) { return std::clamp(x, -4.0, 4.0); }

// std::log2, remembering the last results in a small table: a melody's
// durations and their quotients take few values, and a value found again
// gives the same result without the call.
class Log2Memo {
public:
    Log2Memo() { in_.fill(std::numeric_limits<double>::quiet_NaN()); }  // NaN equals nothing

    double operator()(double x) {
        std::uint64_t bits;
        std::memcpy(&bits, &x, sizeof bits);
        const std::size_t slot = static_cast<std::size_t>((bits ^ (bits >> 23) ^ (bits >> 47)) % kSlots);
        if (in_[slot] == x) return out_[slot];
        in_[slot] = x;
        out_[slot] = std::log2(x);
        return out_[slot];
    }

    // log2(x / y) clamped to -4..4; exactly 0 where x equals y.
    double Quotient(double x, double y) { return x == y ? 0 : Clamped((*this)(x / y)); }
    // log2(1 + min(x, 64)) for x >= 0; exactly 0 at 0.
    double Ratio(double x) { return x > 0 ? (*this)(1 + std::min(x, 64.0)) : 0; }

private:
    static constexpr std::size_t kSlots = 251;
    std::array<double, kSlots> in_, out_{};
};

// The places of the mended notes n in their bars (and of the last one's
// end) and the terms of a line starting before each note but the first,
// handed to visit(z, tick, place, terms) one note at a time, z from 0 to
// the notes' count (the end); terms is null for the first note and the end.
template <class Visit>
void TermsOf(const std::vector<PhraseNote>& n, std::int64_t division, const std::vector<PhraseMeter>& meters,
             Visit visit) {
    const std::size_t count = n.size();
    if (count == 0) return;
    // The melody's typical interval: the median time between onsets.
    double typical = 1;
    if (count >= 2) {
        std::vector<std::int64_t> intervals;
        intervals.reserve(count - 1);
        for (std::size_t i = 1; i < count; ++i) intervals.push_back(n[i].start - n[i - 1].start);
        const auto middle = intervals.begin() + static_cast<std::ptrdiff_t>(intervals.size() / 2);
        std::nth_element(intervals.begin(), middle, intervals.end());
        typical = static_cast<double>(std::max<std::int64_t>(1, *middle));
    }
    Metre metre(division, meters);
    visit(std::size_t{0}, n[0].start, metre.At(n[0].start), nullptr);

    const auto interval = [&](std::size_t i) { return static_cast<double>(n[i + 1].start - n[i].start); };
    const auto rest = [&](std::size_t i) {  // after note i
        return static_cast<double>(n[i + 1].start - std::min(n[i].end, n[i + 1].start));
    };
    const auto gap = [&](std::size_t z) { return interval(z - 1) + rest(z - 1); };  // before note z
    const double eighth = static_cast<double>(division) / 2;
    std::array<double, kBoundaryTerms> t{};
    Log2Memo log2;
    // The rest before the note that starts a bar (two bars) before a tick,
    // within a 32nd, as the rest term (t[2]) of that note; 0 where none
    // starts there. back[k] walks along with the notes (found again by
    // bisection where a time signature makes the bar longer); the rest
    // terms of the last kRecent notes are kept.
    const std::int64_t tolerance = division / 8;
    std::array<std::size_t, 2> back{1, 1};
    constexpr std::size_t kRecent = 256;
    std::array<double, kRecent> recentRest{};
    const auto restBack = [&](std::size_t& j, std::size_t z, std::int64_t target) {
        if (j > 1 && n[j - 1].start >= target - tolerance)
            j = static_cast<std::size_t>(
                std::lower_bound(n.begin() + 1, n.begin() + static_cast<std::ptrdiff_t>(j), target - tolerance,
                                 [](const PhraseNote& x, std::int64_t t) { return x.start < t; }) -
                n.begin());
        while (j + 1 < z && n[j].start < target - tolerance) ++j;
        if (n[j].start < target - tolerance || n[j].start > target + tolerance) return 0.0;
        return z - j < kRecent ? recentRest[j % kRecent] : log2.Ratio(rest(j - 1) / typical);
    };
    for (std::size_t z = 1; z < count; ++z) {
        const Metre::Place p = metre.At(n[z].start);
        const double g = gap(z), r = rest(z - 1);
        t[0] = 1;
        t[1] = log2.Ratio(g / typical);
        t[2] = log2.Ratio(r / typical);
        t[3] = z >= 2 ? log2.Quotient(interval(z - 1), interval(z - 2)) : 0;
        t[4] = z + 1 < count ? log2.Quotient(interval(z), typical) : 0;
        double around = 0;
        if (z >= 2) around = std::max(around, gap(z - 1));
        if (z + 1 < count) around = std::max(around, gap(z + 1));
        t[5] = log2.Quotient(g + typical / 4, around + typical / 4);
        const bool onBar = p.inBar == 0;
        const bool onHalf = !onBar && p.barSixteenths % 2 == 0 && p.inBar * 2 == p.barSixteenths;
        t[6] = onBar ? 1 : 0;
        t[7] = onHalf ? 1 : 0;
        t[8] = !onBar && !onHalf && p.inBar % 4 == 0 ? 1 : 0;
        t[9] = std::abs(n[z].key - n[z - 1].key) / 12.0;
        const bool restEighth = r >= eighth;
        t[10] = restEighth && !onBar && p.barSixteenths > 0 && p.barSixteenths - p.inBar <= 4 ? 1 : 0;
        t[11] = restEighth ? 1 : 0;
        t[12] = log2.Ratio(r / p.barTicks);
        recentRest[z % kRecent] = t[2];
        const std::int64_t bar = std::llround(p.barTicks);
        t[13] = restBack(back[0], z, n[z].start - bar);
        t[14] = restBack(back[1], z, n[z].start - 2 * bar);
        visit(z, n[z].start, p, &t);
    }
    visit(count, n.back().end, metre.At(n.back().end), nullptr);
}

}  // namespace

std::vector<std::array<double, kBoundaryTerms>> BoundaryTerms(const std::vector<PhraseNote>& notes,
                                                              std::int64_t division,
                                                              const std::vector<PhraseMeter>& meters) {
    std::vector<std::array<double, kBoundaryTerms>> terms(notes.size());
    TermsOf(Mended(notes), std::clamp<std::int64_t>(division, 1, 0x7FFF), meters,
            [&](std::size_t z, std::int64_t, const Metre::Place&, const std::array<double, kBoundaryTerms>* t) {
                if (t) terms[z] = *t;
            });
    return terms;
}

namespace {

constexpr double kBarEdges[kBarBins - 1] = {0.75, 1.25, 1.75, 2.5, 3.5, 5, 7};

}  // namespace

std::size_t BarBin(double bars) {
    std::size_t bin = 0;
    for (const double edge : kBarEdges) bin += bars >= edge ? 1 : 0;
    return bin;
}

std::size_t NoteBin(std::size_t notes) {
    // The first count of each bin.
    constexpr std::size_t kFirst[kNoteBins] = {0, 4, 5, 6, 7, 9, 11, 13, 16, 20, 26};
    std::size_t bin = 0;
    while (bin + 1 < kNoteBins && notes >= kFirst[bin + 1]) ++bin;
    return bin;
}

namespace {

// The evidence for a line starting before a note: the model's sum of its
// terms (0 without terms: the first note and the end).
double StartScore(const PhraseModel& model, const std::array<double, kBoundaryTerms>* t) {
    if (!t) return 0;
    double here = model.offset;
    for (std::size_t k = 0; k < kBoundaryTerms; ++k) here += model.boundary[k] * (*t)[k];
    return here;
}

// What the lines' scores need of each note, with kPad entries before the
// first (a line reaching before the melody: never chosen) so that every
// note looks back over the same kMaxLineNotes entries: per note its start
// (the end for the entry after the last note), the bars a tick where it
// starts, its place in the bar (Metre::Place) and a score (the evidence for
// a line starting there, or the best lines up to there), all as doubles
// for the lanes of LineSearch (exact: ticks stay below 2^53, places below
// 2^24).
constexpr std::size_t kPad = kMaxLineNotes;
struct Entries {
    std::vector<double> tick, perTick, inBar, inHalf, score;

    explicit Entries(std::size_t size)
        : tick(kPad + size, 0),
          perTick(kPad + size, 0),
          inBar(kPad + size, -1),
          inHalf(kPad + size, 0),
          score(kPad + size, -std::numeric_limits<double>::infinity()) {}
    void Set(std::size_t at, std::int64_t t, const Metre::Place& p, double s) {
        tick[at] = static_cast<double>(t);
        perTick[at] = p.perTick;
        inBar[at] = p.inBar;
        inHalf[at] = p.inHalf;
        score[at] = s;
    }
    // The last kPad entries to the front.
    void Slide() {
        for (auto* v : {&tick, &perTick, &inBar, &inHalf, &score}) std::copy(v->end() - kPad, v->end(), v->begin());
    }
};

// What a line of n notes before the entry at e adds, but for the evidence
// for the next line starting there: its length in bars and in notes, and
// its place in the bar.
struct LineScorer {
    explicit LineScorer(const PhraseModel& m) : samePlace(m.samePlace), sameHalf(m.sameHalf) {
        for (std::size_t k = 0; k < kBarBins; ++k) barScores[k] = m.barWeight * m.bars[k];
        for (std::size_t k = 0; k <= kMaxLineNotes; ++k) noteScores[k] = m.noteWeight * m.notes[NoteBin(k)];
    }
    std::array<double, kBarBins> barScores{};            // per BarBin
    std::array<double, kMaxLineNotes + 1> noteScores{};  // per length in notes
    double samePlace, sameHalf;

    double Line(const Entries& l, std::size_t e, std::size_t n) const {
        const std::size_t a = e - n;
        const double bars = (l.tick[e] - l.tick[a]) * l.perTick[a];
        const double place = l.inBar[a] == l.inBar[e] ? samePlace : l.inHalf[a] == l.inHalf[e] ? sameHalf : 0;
        return barScores[BarBin(bars)] + noteScores[n] + place;
    }
};

// Two lines at once (the vector width of SSE2 and of wasm's SIMD): lane j
// of group g holds the line of kMaxLineNotes - 2g - j notes.
typedef double Lanes __attribute__((vector_size(16)));
typedef std::int64_t LaneMasks __attribute__((vector_size(16)));
constexpr std::size_t kLanes = 2, kGroups = kMaxLineNotes / kLanes;
static_assert(kMaxLineNotes % kLanes == 0);

Lanes Load(const std::vector<double>& v, std::size_t at) {
    Lanes x;
    std::memcpy(&x, v.data() + at, sizeof x);
    return x;
}

// Per lane yes where mask is set, else no.
Lanes Select(LaneMasks mask, Lanes yes, Lanes no) {
    return reinterpret_cast<Lanes>((reinterpret_cast<LaneMasks>(yes) & mask) |
                                   (reinterpret_cast<LaneMasks>(no) & ~mask));
}

// The dynamic programme over the lines, taking the notes' entries one at a
// time (count notes, then the end): it keeps the last ones in a window of
// kWindow and, per note, the length of the best line ending before it.
class LineSearch {
public:
    static constexpr std::size_t kWindow = 2048;

    LineSearch(const PhraseModel& model, std::size_t count)
        : scorer_(model), entries_(std::min(kWindow, count + 1)), length_(count + 1, 0) {
        // Per lane, its length's score; lines shorter than kMinLineNotes never.
        for (std::size_t m = 0; m < kMaxLineNotes; ++m) {
            const std::size_t n = kMaxLineNotes - m;
            noteLanes_[m / kLanes][m % kLanes] = n >= kMinLineNotes ? scorer_.noteScores[n] : kUnreachable;
        }
        for (std::size_t g = 0; g < kGroups; ++g) laneOf_[g] = Lanes{0, 1} + static_cast<double>(g * kLanes);
    }

    // Entry z (from 0; the end after the last note) at tick t, its place p,
    // start: the evidence for a line starting there.
    void Add(std::size_t z, std::int64_t t, const Metre::Place& p, double start) {
        if (at_ == entries_.tick.size()) {
            entries_.Slide();
            at_ = kPad;
        }
        entries_.Set(at_, t, p, z == 0 ? 0 : start);
        if (z >= kMinLineNotes) Step(z);
        else if (z > 0) entries_.score[at_] = kUnreachable;
        ++at_;
    }

    // The notes that start a line, from the lengths; every boundary from
    // kMinLineNotes on is reachable.
    std::vector<std::size_t> Starts() const {
        std::vector<std::size_t> starts;
        for (std::size_t z = length_.size() - 1; z > 0;) {
            const std::size_t n = length_[z];
            if (n == 0 || n > z) break;  // cannot happen
            z -= n;
            if (z > 0) starts.push_back(z);
        }
        std::reverse(starts.begin(), starts.end());
        return starts;
    }

private:
    static constexpr double kUnreachable = -std::numeric_limits<double>::infinity();

    // The best lines up to note z: the score of every line ending there,
    // the same sums as LineScorer::Line, two at a time. The best is kept in
    // kChains chains of groups apart, so that no comparison waits for the
    // one before: per lane of a chain the best of its groups, the later
    // group where equal (the shorter line). Lines reaching before the first
    // note are minus infinity, never better than one that does not.
    static constexpr std::size_t kChains = 4;  // as written out in Step
    static_assert(kGroups % kChains == 0);
    void Step(std::size_t z) {
        const Entries& l = entries_;
        const std::size_t e = at_, from = e - kMaxLineNotes;
        const double endTick = l.tick[e], endBar = l.inBar[e], endHalf = l.inHalf[e];
        const Lanes samePlace = Lanes{} + scorer_.samePlace, sameHalf = Lanes{} + scorer_.sameHalf;
        const auto scoreOf = [&](std::size_t g) {
            const std::size_t a = from + g * kLanes;
            const Lanes bars = (endTick - Load(l.tick, a)) * Load(l.perTick, a);
            // The bar bin: the edges reached (each mask -1), as BarBin.
            LaneMasks bin{};
            for (const double edge : kBarEdges) bin -= bars >= edge;
            const Lanes barScore{scorer_.barScores[static_cast<std::size_t>(bin[0])],
                                 scorer_.barScores[static_cast<std::size_t>(bin[1])]};
            const Lanes place = Select(Load(l.inBar, a) == endBar, samePlace,
                                       Select(Load(l.inHalf, a) == endHalf, sameHalf, Lanes{}));
            return Load(l.score, a) + ((barScore + noteLanes_[g]) + place);
        };
        // A chain keeps the later group where equal.
        const auto keep = [&](Lanes& top, Lanes& lane, std::size_t g) {
            const Lanes score = scoreOf(g);
            const LaneMasks better = score >= top;
            top = Select(better, score, top);
            lane = Select(better, laneOf_[g], lane);
        };
        std::array<Lanes, kChains> top{scoreOf(0), scoreOf(1), scoreOf(2), scoreOf(3)};
        std::array<Lanes, kChains> topLane{laneOf_[0], laneOf_[1], laneOf_[2], laneOf_[3]};
        for (std::size_t g = kChains; g < kGroups; g += kChains) {
            keep(top[0], topLane[0], g);
            keep(top[1], topLane[1], g + 1);
            keep(top[2], topLane[2], g + 2);
            keep(top[3], topLane[3], g + 3);
        }
        // The best of all lanes; where equal, the shorter line (the later lane).
        double bestScore = top[0][0], bestLane = topLane[0][0];
        for (std::size_t c = 0; c < kChains; ++c)
            for (std::size_t j = 0; j < kLanes; ++j) {
                const bool better = top[c][j] > bestScore || (top[c][j] == bestScore && topLane[c][j] > bestLane);
                bestScore = better ? top[c][j] : bestScore;
                bestLane = better ? topLane[c][j] : bestLane;
            }
        entries_.score[e] = bestScore + l.score[e];
        length_[z] = static_cast<std::uint8_t>(kMaxLineNotes - static_cast<std::size_t>(bestLane));
    }

    LineScorer scorer_;
    std::array<Lanes, kGroups> noteLanes_{};
    std::array<Lanes, kGroups> laneOf_{};  // per group, its lanes' places from the first
    Entries entries_;
    std::size_t at_ = kPad;             // where the next entry goes
    std::vector<std::uint8_t> length_;  // per note from kMinLineNotes on and the end
};

// FindLineStarts of notes already mended.
std::vector<std::size_t> LineStartsOfMended(const std::vector<PhraseNote>& notes, std::int64_t division,
                                            const std::vector<PhraseMeter>& meters, const PhraseModel& model,
                                            const std::vector<double>& bonus) {
    if (notes.size() < 2 * kMinLineNotes) return {};  // no two lines of readable length
    division = std::clamp<std::int64_t>(division, 1, 0x7FFF);  // a file's division has 15 bits
    LineSearch search(model, notes.size());
    const bool withBonus = bonus.size() == notes.size();
    TermsOf(notes, division, meters,
            [&](std::size_t z, std::int64_t tick, const Metre::Place& p, const std::array<double, kBoundaryTerms>* t) {
                search.Add(z, tick, p, StartScore(model, t) + (withBonus && t ? bonus[z] : 0));
            });
    return search.Starts();
}

}  // namespace

std::vector<std::size_t> FindLineStarts(const std::vector<PhraseNote>& input, std::int64_t division,
                                        const std::vector<PhraseMeter>& meters, const PhraseModel& model,
                                        const std::vector<double>& bonus) {
    if (input.size() < 2 * kMinLineNotes) return {};
    return LineStartsOfMended(Mended(input), division, meters, model, bonus);
}

double LinesScore(const std::vector<PhraseNote>& input, std::int64_t division, const std::vector<PhraseMeter>& meters,
                  const std::vector<std::size_t>& starts, const PhraseModel& model) {
    constexpr double kUnreachable = -std::numeric_limits<double>::infinity();
    const std::size_t count = input.size();
    if (count < 2 * kMinLineNotes) return starts.empty() ? 0 : kUnreachable;
    division = std::clamp<std::int64_t>(division, 1, 0x7FFF);
    Entries entries(count + 1);
    TermsOf(Mended(input), division, meters,
            [&](std::size_t z, std::int64_t tick, const Metre::Place& p, const std::array<double, kBoundaryTerms>* t) {
                entries.Set(kPad + z, tick, p, StartScore(model, t));
            });
    const LineScorer scorer(model);
    std::size_t a = 0;
    double score = 0;
    for (std::size_t i = 0; i <= starts.size(); ++i) {
        const std::size_t z = i < starts.size() ? starts[i] : count;
        if (z < a + kMinLineNotes || z > a + kMaxLineNotes) return kUnreachable;
        score += entries.score[kPad + z] + scorer.Line(entries, kPad + z, z - a);
        a = z;
    }
    return score;
}

PhraseFinder::PhraseFinder(std::int64_t division, const std::vector<PhraseMeter>& meters)
    : division_(division), meters_(meters) {}

void PhraseFinder::Reserve(std::size_t notes) { notes_.reserve(notes); }

void PhraseFinder::Add(std::int64_t startTick, std::int64_t endTick, int key) {
    notes_.push_back(Mend({startTick, endTick, key}, notes_.empty() ? -1 : notes_.back().start));
}

std::vector<std::size_t> PhraseFinder::LineStarts() const {
    return LineStartsOfMended(notes_, division_, meters_, kPhraseModel, {});
}

}  // namespace liedtaster
