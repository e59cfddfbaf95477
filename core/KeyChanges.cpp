#include "KeyChanges.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>

#include "IntegerText.h"
#include "Transposition.h"

namespace liedtaster {

std::string_view UnplayableChoiceName(UnplayableChoice choice) {
    switch (choice) {
    case UnplayableChoice::Down: return "down";
    case UnplayableChoice::Up: return "up";
    case UnplayableChoice::Near: return "near";
    case UnplayableChoice::X: break;
    }
    return "x";
}

std::optional<UnplayableChoice> UnplayableChoiceFromName(std::string_view name) {
    for (const auto choice : {UnplayableChoice::X, UnplayableChoice::Down, UnplayableChoice::Up, UnplayableChoice::Near})
        if (name == UnplayableChoiceName(choice)) return choice;
    return std::nullopt;
}

std::optional<std::int8_t> AdjustedTarget(KeyLayout layout, const KeyTables& tables, UnplayableChoice choice,
                                          std::int8_t target) {
    if (choice == UnplayableChoice::X) return std::nullopt;
    // Keys holding -128 have no pitch; pitches are compared as the lookup
    // compares them, so only -127..127 can be played.
    const auto table = tables.table(layout);
    const auto plays = [&](int pitch) {
        return pitch != LineBreakMark && std::find(table.begin(), table.end(), pitch) != table.end();
    };
    if (choice == UnplayableChoice::Down || choice == UnplayableChoice::Up) {
        const int pitch = target + (choice == UnplayableChoice::Down ? -1 : 1);
        if (target == LineBreakMark || !plays(pitch)) return std::nullopt;
        return static_cast<std::int8_t>(pitch);
    }
    int lowest = std::numeric_limits<int>::max(), highest = std::numeric_limits<int>::min();
    for (const std::int8_t key : table)
        if (key != LineBreakMark) {
            lowest = std::min<int>(lowest, key);
            highest = std::max<int>(highest, key);
        }
    if (lowest > highest) return std::nullopt;  // no key plays anything
    int pitch = target;
    while (pitch > highest) pitch -= 12;
    while (pitch < lowest) pitch += 12;
    if (plays(pitch)) return static_cast<std::int8_t>(pitch);
    int nearest = 0, distance = std::numeric_limits<int>::max();
    for (const std::int8_t key : table) {
        if (key == LineBreakMark) continue;
        const int d = key > pitch ? key - pitch : pitch - key;
        if (d < distance || (d == distance && key < nearest)) {
            nearest = key;
            distance = d;
        }
    }
    return static_cast<std::int8_t>(nearest);
}

std::int8_t TranspositionOfLine(const SectionPlan& plan, std::int32_t line) {
    std::int8_t t = 0;
    for (const Section& section : plan) {
        if (section.FirstLine > line) break;
        t = section.Transposition;
    }
    return t;
}

std::vector<std::int8_t> LineTranspositions(const SectionPlan& plan, std::size_t lines) {
    std::vector<std::int8_t> perLine(lines);
    std::int8_t t = 0;
    std::size_t next = 0;
    for (std::size_t line = 0; line < lines; ++line) {
        while (next < plan.size() && plan[next].FirstLine <= static_cast<std::int64_t>(line))
            t = plan[next++].Transposition;
        perLine[line] = t;
    }
    return perLine;
}

std::u16string SectionText(const Section& section, int templateItem) {
    std::u16string text = u"Zeile " + IntToStr(section.FirstLine + 1) + u": " + IntToStr(section.Transposition);
    if (const auto label = KeyLabel(section.Transposition, templateItem); !label.empty()) text += u" " + label;
    return text;
}

LinePitches LinePitchesOf(const TSongLines& SongLines, const ConversionSettings& settings) {
    LinePitches song;
    song.Pitches.reserve(SongLines.size());
    for (const TLine& line : SongLines) {
        if (line.Pitch == LineBreakMark)
            song.Ends.push_back(static_cast<std::uint32_t>(song.Pitches.size()));
        else if (IsLookedUp(line, settings))
            song.Pitches.push_back(line.Pitch);
    }
    song.Ends.push_back(static_cast<std::uint32_t>(song.Pitches.size()));
    return song;
}

namespace {

// One step of a pass from an octave for a target: bits 0-1 the octave
// changes it counts, bits 2-3 the new octave, bit 7 set for no key.
struct StepTable {
    std::array<std::array<std::uint8_t, 256>, 3> step{};
    int octaves = 3;
    std::uint8_t startOctave = 1;
};

StepTable MakeStepTable(const ConversionSettings& settings) {
    const auto shape = ShapeOf(settings.Layout);
    const KeyLookup lookup(settings.Layout, settings.Tables);
    // The 2 x 8 layout counts a change only with the octave-switch option on.
    const bool countChanges = !(settings.Layout == KeyLayout::Layout2x8 && !settings.OctaveSwitch);
    StepTable t;
    t.octaves = shape.octaves;
    t.startOctave = static_cast<std::uint8_t>(shape.startOctave);
    for (int octave = 0; octave < shape.octaves; ++octave)
        for (int target = 0; target < 256; ++target) {
            const int key = lookup.find(static_cast<std::int8_t>(target), static_cast<std::uint8_t>(octave));
            const int next = key == NoKey ? octave : key / shape.keysPerOctave;
            const int change = countChanges ? (next > octave ? next - octave : octave - next) : 0;
            t.step[octave][target] = static_cast<std::uint8_t>(change | next << 2 | (key == NoKey ? 0x80 : 0));
        }
    return t;
}

// The end octave and counts of one line from one start octave.
struct LineRun {
    std::int32_t unplayable = 0, changes = 0;
    std::uint8_t end = 0;
};
LineRun RunLine(const StepTable& steps, std::span<const std::int8_t> pitches, std::int8_t t, std::uint8_t octave) {
    LineRun run;
    for (const std::int8_t pitch : pitches) {
        const std::uint8_t step = steps.step[octave][static_cast<std::uint8_t>(pitch + t)];
        run.changes += step & 3;
        run.unplayable += step >> 7;
        octave = static_cast<std::uint8_t>((step >> 2) & 3);
    }
    run.end = octave;
    return run;
}

// The runs of one line from every start octave at once, for the few lanes
// of the octave-exact programme. The passes meet (at the latest at the
// first key only one octave has), and from there on one pass stands for
// all: most notes are stepped once instead of once an octave. Whether a
// note has a key does not depend on the octave.
struct LineRuns {
    std::int32_t unplayable = 0;
    std::array<std::int32_t, 3> changes{};
    std::array<std::uint8_t, 3> end{};
};
LineRuns RunLineFromEvery(const StepTable& steps, std::span<const std::int8_t> pitches, std::int8_t t) {
    LineRuns runs;
    const int octaves = steps.octaves;
    std::array<std::uint8_t, 3> octave = {0, 1, 2};
    const auto met = [&] {
        return (octaves < 2 || octave[0] == octave[1]) && (octaves < 3 || octave[0] == octave[2]);
    };
    std::size_t n = 0;
    for (; n < pitches.size() && !met(); ++n) {
        const auto target = static_cast<std::uint8_t>(pitches[n] + t);
        for (int s = 0; s < octaves; ++s) {
            const std::uint8_t step = steps.step[octave[s]][target];
            runs.changes[s] += step & 3;
            octave[s] = static_cast<std::uint8_t>((step >> 2) & 3);
        }
        runs.unplayable += steps.step[0][target] >> 7;
    }
    if (!met()) {
        runs.end = octave;
        return runs;
    }
    const LineRun rest = RunLine(steps, pitches.subspan(n), t, octave[0]);
    runs.unplayable += rest.unplayable;
    for (int s = 0; s < octaves; ++s) {
        runs.changes[s] += rest.changes;
        runs.end[s] = rest.end;
    }
    return runs;
}

std::span<const std::int8_t> PitchesOfLine(const LinePitches& song, std::size_t line) {
    const std::uint32_t from = line == 0 ? 0 : song.Ends[line - 1];
    return std::span<const std::int8_t>(song.Pitches).subspan(from, song.Ends[line] - from);
}

// Appends a plan's next line: a new section when its transposition differs.
void Extend(SectionPlan& plan, std::int32_t line, std::int8_t t) {
    if (plan.empty() || plan.back().Transposition != t) plan.push_back({line, t});
}

// The order plans are ranked in: cost, then key changes, then octave changes.
struct Rank {
    std::int64_t cost = 0;
    std::int64_t keyChanges = 0;
    std::int64_t octaveChanges = 0;
    auto operator<=>(const Rank&) const = default;
    Rank operator+(const Rank& o) const { return {cost + o.cost, keyChanges + o.keyChanges, octaveChanges + o.octaveChanges}; }
};

// The same ranks packed into one integer (cost in bits 42-63, key changes
// in bits 21-41, octave changes in bits 0-20), compared and added as
// integers, for songs whose totals fit (PackedFits): the vector units then
// handle four or eight at a time.
using Packed = std::uint64_t;
constexpr int kKeyChangeShift = 21, kCostShift = 42;

bool PackedFits(const LinePitches& song) {
    const std::uint64_t notes = song.Pitches.size(), lines = song.Ends.size();
    return notes + KeyChangeCost * lines < (std::uint64_t{1} << 20) && 2 * notes < (std::uint64_t{1} << 21);
}

struct PackedRanks {
    using Type = Packed;
    static constexpr Packed kNever = Packed{1} << 62;  // above every rank that fits, with room to add to it
    static constexpr Packed kChange = Packed{KeyChangeCost} << kCostShift | Packed{1} << kKeyChangeShift;
    static Packed Line(std::uint32_t unplayable, std::uint32_t changes) {
        return Packed{unplayable} << kCostShift | changes;
    }
    static Rank Unpack(Packed p) {
        return {static_cast<std::int64_t>(p >> kCostShift),
                static_cast<std::int64_t>(p >> kKeyChangeShift & ((Packed{1} << 21) - 1)),
                static_cast<std::int64_t>(p & ((Packed{1} << 21) - 1))};
    }
    typedef std::int64_t V __attribute__((vector_size(32)));
    typedef std::uint8_t Bytes __attribute__((vector_size(4)));
    typedef std::uint32_t Words __attribute__((vector_size(16)));
    static int Lowest(const Packed (&ranks)[256]) {
        V low;
        std::memcpy(&low, ranks, sizeof low);
        for (int j = 4; j < 256; j += 4) {
            V v;
            std::memcpy(&v, ranks + j, sizeof v);
            low = v < low ? v : low;
        }
        std::int64_t lowest = low[0];
        for (int k = 1; k < 4; ++k) lowest = low[k] < lowest ? low[k] : lowest;
        int j = 0;
        while (static_cast<std::int64_t>(ranks[j]) != lowest) ++j;
        return j;
    }
    static void Rest(const Packed (&next)[3][256], const Packed (&change)[3], const std::uint8_t (&to)[3],
                     const std::uint8_t* end, int s, std::uint8_t* bits, Packed* rest) {
        const V change0 = V{} + static_cast<std::int64_t>(change[0]), change1 = V{} + static_cast<std::int64_t>(change[1]),
                change2 = V{} + static_cast<std::int64_t>(change[2]);
        const V to0 = V{} + to[0], to1 = V{} + to[1], to2 = V{} + to[2];
        V lane = {0, 1, 2, 3};
        for (int j = 0; j < 256; j += 4, lane += 4) {
            Bytes e8;
            std::memcpy(&e8, end + j, 4);
            const V e = __builtin_convertvector(e8, V);
            const V is0 = e == 0, is1 = e == 1, is2 = ~(is0 | is1);
            V n0, n1, n2;
            std::memcpy(&n0, next[0] + j, sizeof n0);
            std::memcpy(&n1, next[1] + j, sizeof n1);
            std::memcpy(&n2, next[2] + j, sizeof n2);
            const V stay = (n0 & is0) | (n1 & is1) | (n2 & is2);
            const V other = (change0 & is0) | (change1 & is1) | (change2 & is2);
            const V target = (to0 & is0) | (to1 & is1) | (to2 & is2);
            const V switches = (other < stay) | ((other == stay) & (target < lane));
            const V result = (other & switches) | (stay & ~switches);
            std::memcpy(rest + j, &result, sizeof result);
            const Bytes bit = __builtin_convertvector(switches & (std::int64_t{1} << s), Bytes);
            Bytes old;
            std::memcpy(&old, bits + j, 4);
            old |= bit;
            std::memcpy(bits + j, &old, 4);
        }
    }
    static void Combine(const std::uint32_t* unplayable, const std::uint32_t* changes, const Packed* rest,
                        const std::array<bool, 256>& allowed, Packed* best) {
        for (int j = 0; j < 256; ++j) {
            const Packed mask = Packed{0} - Packed{allowed[static_cast<std::size_t>(j)]};
            best[j] = (((Packed{unplayable[j]} << kCostShift | changes[j]) + rest[j]) & mask) | (kNever & ~mask);
        }
    }
};

struct WideRanks {
    using Type = Rank;
    static constexpr Rank kNever{std::int64_t{1} << 62, 0, 0};
    static constexpr Rank kChange{KeyChangeCost, 1, 0};
    static Rank Line(std::uint32_t unplayable, std::uint32_t changes) { return {unplayable, 0, changes}; }
    static Rank Unpack(const Rank& r) { return r; }
    static int Lowest(const Rank (&ranks)[256]) {
        int lowest = 0;
        for (int j = 1; j < 256; ++j)
            if (ranks[j] < ranks[lowest]) lowest = j;
        return lowest;
    }
    // The best rest of the song after a line that ends in octave end[j]:
    // staying in its key or changing to the best next one; on equal ranks
    // the lower transposition of the next line. Bit s of bits is set where
    // it changes.
    static void Rest(const Rank (&next)[3][256], const Rank (&change)[3], const std::uint8_t (&to)[3],
                     const std::uint8_t* end, int s, std::uint8_t* bits, Rank* rest) {
        for (int j = 0; j < 256; ++j) {
            const std::uint8_t e = end[j];
            const Rank& stay = next[e][j];
            const bool switches = change[e] < stay || (change[e] == stay && to[e] < j);
            bits[j] = static_cast<std::uint8_t>(bits[j] | (static_cast<int>(switches) << s));
            rest[j] = switches ? change[e] : stay;
        }
    }
    // The line's own rank added to the rest; lanes not tried never win.
    static void Combine(const std::uint32_t* unplayable, const std::uint32_t* changes, const Rank* rest,
                        const std::array<bool, 256>& allowed, Rank* best) {
        for (int j = 0; j < 256; ++j)
            best[j] = allowed[static_cast<std::size_t>(j)] ? Line(unplayable[j], changes[j]) + rest[j] : kNever;
    }
};

// The steps laid out for 256 lanes, lane j for transposition j - 128: a
// note of pitch p reads entries p + 128 + j of a table stored twice, so
// every note reads 256 bytes in a row. Octaves are held as 0, 4 and 8.
struct LaneSteps {
    alignas(64) std::uint8_t step[3][512];
    int octaves;
    std::uint8_t start;
};

LaneSteps MakeLaneSteps(const StepTable& steps) {
    LaneSteps t{};
    for (int octave = 0; octave < 3; ++octave)
        for (int b = 0; b < 512; ++b)
            t.step[octave][b] = octave < steps.octaves ? steps.step[static_cast<std::size_t>(octave)][static_cast<std::size_t>(b & 0xFF)]
                                                       : std::uint8_t{0x08};
    t.octaves = steps.octaves;
    t.start = steps.startOctave;
    return t;
}

// What one line does under every transposition from every start octave.
struct LineCounts {
    alignas(64) std::uint32_t unplayable[256];
    alignas(64) std::uint32_t changes[3][256];
    alignas(64) std::uint8_t end[3][256];  // 0, 1 or 2
    bool met;  // in every lane the passes from all start octaves met
};

// 32 lanes a vector operation (two on a processor with 16-byte vectors).
typedef std::uint8_t Lanes __attribute__((vector_size(32)));
constexpr int kVectors = 256 / 32;

[[gnu::always_inline]] inline void LoadLanes(Lanes& v, const std::uint8_t* p) { std::memcpy(&v, p, sizeof v); }

[[gnu::always_inline]] inline void FillLine(const LaneSteps& t, std::span<const std::int8_t> pitches, LineCounts& out) {
    Lanes o[3][kVectors], u8[kVectors], c8[3][kVectors];
    Lanes zero, four, octaveBits, changeBits;
    std::memset(&zero, 0, sizeof zero);
    std::memset(&four, 4, sizeof four);
    std::memset(&octaveBits, 12, sizeof octaveBits);
    std::memset(&changeBits, 3, sizeof changeBits);
    for (int s = 0; s < 3; ++s)
        for (int g = 0; g < kVectors; ++g) {
            std::memset(&o[s][g], s * 4, sizeof(Lanes));
            c8[s][g] = zero;
        }
    for (int g = 0; g < kVectors; ++g) u8[g] = zero;
    std::memset(out.unplayable, 0, sizeof out.unplayable);
    std::memset(out.changes, 0, sizeof out.changes);
    alignas(64) std::int32_t apart[3][256];  // changes from start octave s minus those from octave 0, once met
    // From different start octaves the passes meet at the first key only
    // one octave has; from there the pass from octave 0 stands for all.
    int passes = t.octaves;
    int batch = 0;
    const auto flush = [&](int count) {
        for (int g = 0; g < kVectors; ++g) {
            alignas(32) std::uint8_t u[32];
            std::memcpy(u, &u8[g], 32);
            for (int k = 0; k < 32; ++k) out.unplayable[g * 32 + k] += u[k];
            u8[g] = zero;
            for (int s = 0; s < count; ++s) {
                alignas(32) std::uint8_t c[32];
                std::memcpy(c, &c8[s][g], 32);
                for (int k = 0; k < 32; ++k) out.changes[s][g * 32 + k] += c[k];
                c8[s][g] = zero;
            }
        }
        batch = 0;
    };
    for (const std::int8_t pitch : pitches) {
        const int base = (static_cast<std::uint8_t>(pitch) + 128) & 0xFF;
        for (int g = 0; g < kVectors; ++g) {
            // The step for each lane's octave: two masked XORs.
            Lanes p2, x1, x0;
            LoadLanes(p2, t.step[2] + base + g * 32);
            LoadLanes(x1, t.step[1] + base + g * 32);
            LoadLanes(x0, t.step[0] + base + g * 32);
            x1 ^= p2;
            x0 ^= p2;
            for (int s = 0; s < passes; ++s) {
                const Lanes step = p2 ^ (x1 & (Lanes)(o[s][g] == four)) ^ (x0 & (Lanes)(o[s][g] == zero));
                c8[s][g] += step & changeBits;
                o[s][g] = step & octaveBits;
                if (s == 0) u8[g] += step >> 7;
            }
        }
        if (++batch == 100) flush(passes);  // byte counters take at most 2 a note
        if (passes > 1) {
            Lanes differ = zero;
            for (int g = 0; g < kVectors; ++g) {
                differ |= o[0][g] ^ o[1][g];
                if (t.octaves == 3) differ |= o[0][g] ^ o[2][g];
            }
            alignas(32) std::uint8_t d[32];
            std::memcpy(d, &differ, 32);
            std::uint8_t any = 0;
            for (const std::uint8_t b : d) any |= b;
            if (any == 0) {
                flush(passes);
                for (int s = 1; s < passes; ++s)
                    for (int j = 0; j < 256; ++j)
                        apart[s][j] = static_cast<std::int32_t>(out.changes[s][j]) - static_cast<std::int32_t>(out.changes[0][j]);
                passes = 1;
            }
        }
    }
    const int apartFrom = passes;
    out.met = passes == 1;
    flush(passes);
    for (int s = 0; s < t.octaves; ++s) {
        alignas(32) std::uint8_t octave[256];
        std::memcpy(octave, s >= apartFrom ? o[0] : o[s], 256);
        for (int j = 0; j < 256; ++j) {
            out.end[s][j] = static_cast<std::uint8_t>(octave[j] >> 2);
            if (s >= apartFrom)
                out.changes[s][j] = static_cast<std::uint32_t>(static_cast<std::int32_t>(out.changes[0][j]) + apart[s][j]);
        }
    }
}

// The plan from the programme's choices, forwards: the first line's best
// transposition, then at each line whether the best rest changes key after
// it (bit s of switchBits(line, lane) for start octave s) and to which.
template <typename SwitchBits>
PlanBest FollowChoices(const LinePitches& song, const StepTable& steps, const Rank& rank, int lane,
                       const std::vector<std::array<std::uint8_t, 3>>& bestNext, SwitchBits switchBits) {
    PlanBest result;
    result.Counts.UnplayableCount = static_cast<std::int32_t>(rank.cost - KeyChangeCost * rank.keyChanges);
    result.Counts.KeyChangeCount = static_cast<std::int32_t>(rank.keyChanges);
    result.Counts.OctaveChangeCount = static_cast<std::int32_t>(rank.octaveChanges);
    std::uint8_t octave = steps.startOctave;
    for (std::size_t line = 0; line < song.Ends.size(); ++line) {
        const auto t = static_cast<std::int8_t>(lane - 128);
        Extend(result.Plan, static_cast<std::int32_t>(line), t);
        const bool change = switchBits(line, lane) >> octave & 1;
        octave = RunLine(steps, PitchesOfLine(song, line), t, octave).end;
        if (change) lane = bestNext[line][octave];
    }
    return result;
}

// Backwards over the lines: best[s][j] is the best rank of the rest of the
// song from the line at hand on, that line transposed by j - 128 and begun
// in octave s. Per line and j, bit s of switchAfter says whether that rest
// changes key after the line, to bestNext (the lowest of the best
// transpositions of the next line from the octave the line ends in).
template <typename Ranks>
[[gnu::always_inline]] inline PlanBest OptimiseKernel(const LinePitches& song, const StepTable& steps,
                                                      const std::array<bool, 256>& allowed) {
    using R = typename Ranks::Type;
    const LaneSteps lanes = MakeLaneSteps(steps);
    const std::size_t lines = song.Ends.size();
    const int octaves = steps.octaves;
    struct State {
        alignas(64) R next[3][256];
        alignas(64) R best[3][256];
        alignas(64) R rest[256];
        LineCounts counts;
    };
    auto state = std::make_unique<State>();
    std::vector<std::uint8_t> switchAfter(lines * 256);
    std::vector<std::array<std::uint8_t, 3>> bestNext(lines);
    for (std::size_t line = lines; line-- > 0;) {
        FillLine(lanes, PitchesOfLine(song, line), state->counts);
        const LineCounts& c = state->counts;
        std::uint8_t* bits = switchAfter.data() + line * 256;
        if (line + 1 == lines) {
            for (int s = 0; s < octaves; ++s)
                for (int j = 0; j < 256; ++j)
                    state->best[s][j] = allowed[static_cast<std::size_t>(j)] ? Ranks::Line(c.unplayable[j], c.changes[s][j])
                                                                             : Ranks::kNever;
        } else {
            R change[3];
            std::uint8_t to[3] = {0, 0, 0};
            for (int o = 0; o < octaves; ++o) {
                to[o] = static_cast<std::uint8_t>(Ranks::Lowest(state->next[o]));
                change[o] = state->next[o][to[o]] + Ranks::kChange;
            }
            bestNext[line] = {to[0], to[1], to[2]};
            std::memset(bits, 0, 256);
            // Where every lane's passes met, the line ends in the same octave
            // from every start, and the rest after it is the same.
            for (int s = 0; s < octaves; ++s) {
                if (s == 0 || !c.met) Ranks::Rest(state->next, change, to, c.end[s], s, bits, state->rest);
                Ranks::Combine(c.unplayable, c.changes[s], state->rest, allowed, state->best[s]);
            }
            if (c.met)
                for (int j = 0; j < 256; ++j) bits[j] = bits[j] ? static_cast<std::uint8_t>((1 << octaves) - 1) : 0;
        }
        std::swap(state->next, state->best);
    }
    // Forwards: the lowest best transposition of the first line, then each
    // line's choice.
    const std::uint8_t start = steps.startOctave;
    int j = 0;
    for (int k = 1; k < 256; ++k)
        if (state->next[start][k] < state->next[start][j]) j = k;
    return FollowChoices(song, steps, Ranks::Unpack(state->next[start][j]), j, bestNext,
                         [&](std::size_t line, int lane) { return switchAfter[line * 256 + static_cast<std::size_t>(lane)]; });
}

PlanBest OptimisePackedGeneric(const LinePitches& song, const StepTable& steps, const std::array<bool, 256>& allowed) {
    return OptimiseKernel<PackedRanks>(song, steps, allowed);
}

#if defined(__x86_64__)
#define LIEDTASTER_KEY_CHANGES_AVX2 1
[[gnu::target("avx2")]] PlanBest OptimisePackedAvx2(const LinePitches& song, const StepTable& steps,
                                                    const std::array<bool, 256>& allowed) {
    return OptimiseKernel<PackedRanks>(song, steps, allowed);
}
#endif

PlanBest OptimiseWide(const LinePitches& song, const StepTable& steps, const std::array<bool, 256>& allowed) {
    return OptimiseKernel<WideRanks>(song, steps, allowed);
}

// Most lanes of most lines cannot be part of a best plan. A first pass ranks
// by cost and key changes only, which needs no octave: forwards (the best
// plan up to a line) and backwards (the best rest from it), so a lane lies
// on a plan of the least cost and key changes exactly where the two add up
// to the best. Only those lanes go through the octave-exact programme,
// one note at a time. The backward ranks are kept every kBlock lines and
// worked out again block by block, so memory stays small.
constexpr std::size_t kBlock = 16;

// Byte counters widened to words, eight of four in lane order: interleaved
// with zeros in pieces of 16 bytes, which SSE2, AVX2 and wasm SIMD all do in
// one instruction (the bytes are little-endian words then).
typedef std::uint8_t Bytes16 __attribute__((vector_size(16)));
typedef std::uint16_t Halfwords8 __attribute__((vector_size(16)));
typedef std::uint32_t Words4 __attribute__((vector_size(16)));
static_assert(std::endian::native == std::endian::little);

[[gnu::always_inline]] inline void AddWidened(const Lanes& counts, Words4 (&sum)[8]) {
    for (int h = 0; h < 2; ++h) {
        Bytes16 b;
        std::memcpy(&b, reinterpret_cast<const std::uint8_t*>(&counts) + 16 * h, sizeof b);
        const Bytes16 z{};
        const Bytes16 low = __builtin_shufflevector(b, z, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
        const Bytes16 high = __builtin_shufflevector(b, z, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31);
        for (int k = 0; k < 2; ++k) {
            Halfwords8 x;
            std::memcpy(&x, k == 0 ? &low : &high, sizeof x);
            const Halfwords8 zh{};
            const Halfwords8 first = __builtin_shufflevector(x, zh, 0, 8, 1, 9, 2, 10, 3, 11);
            const Halfwords8 second = __builtin_shufflevector(x, zh, 4, 12, 5, 13, 6, 14, 7, 15);
            Words4 w;
            std::memcpy(&w, &first, sizeof w);
            sum[4 * h + 2 * k] += w;
            std::memcpy(&w, &second, sizeof w);
            sum[4 * h + 2 * k + 1] += w;
        }
    }
}

// Lanes not tried count this many unplayable notes on every line, more than
// a song whose ranks fit packed has in all (PackedFits): so their ranks are
// at least kNever, never the lowest nor on a best plan, without a mask in
// every step. They stay below 2^63: kNever plus at most the lowest rank
// plus a change, whose cost is still below 2^20.
constexpr std::uint32_t kNotTried = std::uint32_t{1} << 20;
static_assert(Packed{kNotTried} << kCostShift == PackedRanks::kNever);

// Unplayable notes of a line for every lane, at least least[j] (kNotTried
// or 0). 32 lanes at a time, all notes of the line into byte counters held
// in a register (up to 255 notes, then added to the words), written out
// once: a usual line has a few notes, so writing the counts costs as much
// as counting them.
[[gnu::always_inline]] inline void CountUnplayable(const LaneSteps& t, std::span<const std::int8_t> pitches,
                                                   const std::uint32_t* least, std::uint32_t* out, int width) {
    Lanes zero;
    std::memset(&zero, 0, sizeof zero);
    for (int g = 0; g < width / 32; ++g) {
        const std::uint8_t* column = t.step[0] + g * 32;
        Words4 sum[8] = {};
        std::size_t n = 0;
        do {
            const std::size_t end = std::min(pitches.size(), n + 255);
            Lanes count = zero;
            for (; n < end; ++n) {
                Lanes step;
                LoadLanes(step, column + ((static_cast<std::uint8_t>(pitches[n]) + 128) & 0xFF));
                count += step >> 7;
            }
            AddWidened(count, sum);
        } while (n < pitches.size());
        // Stored in the pieces they are read back in (four words a load).
        for (int q = 0; q < 8; ++q) {
            Words4 floor;
            std::memcpy(&floor, least + g * 32 + q * 4, sizeof floor);
            sum[q] = sum[q] > floor ? sum[q] : floor;
            std::memcpy(out + g * 32 + q * 4, &sum[q], sizeof sum[q]);
        }
    }
}

// rank := unplayable << cost + min(rank, lowest + change). Gives the new
// lowest rank.
[[gnu::always_inline]] inline Packed CostStep(Packed* rank, const std::uint32_t* unplayable, Packed lowest, bool first,
                                              int width) {
    typedef std::int64_t V __attribute__((vector_size(32)));
    typedef std::uint32_t W __attribute__((vector_size(16)));
    const V other = V{} + static_cast<std::int64_t>(first ? 0 : lowest + PackedRanks::kChange);
    V low = V{} + static_cast<std::int64_t>(PackedRanks::kNever);
    for (int j = 0; j < width; j += 4) {
        V r;
        W u;
        std::memcpy(&r, rank + j, sizeof r);
        std::memcpy(&u, unplayable + j, sizeof u);
        const V rest = first ? V{} : (r < other ? r : other);
        const V result = (__builtin_convertvector(u, V) << kCostShift) + rest;
        std::memcpy(rank + j, &result, sizeof result);
        low = result < low ? result : low;
    }
    std::int64_t m = low[0];
    for (int k = 1; k < 4; ++k) m = low[k] < m ? low[k] : m;
    return static_cast<Packed>(m);
}

// Bit k of on[w] := whether lane 64 w + k lies on a best plan: the best
// plan up to the line and the best rest from it, which both hold the line,
// add up to the best. As bits, a line's few marks are found by counting
// zeros instead of looking at every lane.
[[gnu::always_inline]] inline void MarkBest(const Packed* front, const Packed* rest, const std::uint32_t* unplayable,
                                            Packed best, std::uint64_t (&on)[4], int width) {
    // Unsigned: lanes not tried add two ranks of at least kNever.
    typedef std::uint64_t V __attribute__((vector_size(32)));
    typedef std::uint32_t W __attribute__((vector_size(16)));
    const V target = V{} + best;
    for (int from = 0; from < 256; from += 64) {
        V bits{};
        V bit = {1, 2, 4, 8};
        for (int j = from; j < std::min(width, from + 64); j += 4, bit <<= 4) {
            V f, r;
            W u;
            std::memcpy(&f, front + j, sizeof f);
            std::memcpy(&r, rest + j, sizeof r);
            std::memcpy(&u, unplayable + j, sizeof u);
            const V total = f + r - (__builtin_convertvector(u, V) << kCostShift);
            bits |= (V)(total == target) & bit;
        }
        on[from / 64] = bits[0] | bits[1] | bits[2] | bits[3];
    }
}

[[gnu::always_inline]] inline std::optional<PlanBest> OptimiseSparseKernel(const LinePitches& song,
                                                                           const StepTable& steps,
                                                                           const std::array<bool, 256>& allowed) {
    const std::size_t lines = song.Ends.size();
    // Only transpositions that put some note of the song on a key can be on
    // a best plan (unless none does): the shortest run of lanes, around the
    // circle, that holds them all is worked on, as lanes 0, 1, ... from
    // transposition firstLane - 128 on.
    std::array<bool, 256> pitchUsed{}, useful{};
    for (const std::int8_t p : song.Pitches) pitchUsed[static_cast<std::uint8_t>(p)] = true;
    for (int p = 0; p < 256; ++p)
        if (pitchUsed[static_cast<std::size_t>(p)])
            for (int j = 0; j < 256; ++j)
                if (!(steps.step[0][static_cast<std::uint8_t>(p + j - 128)] & 0x80) && allowed[static_cast<std::size_t>(j)])
                    useful[static_cast<std::size_t>(j)] = true;
    int gapStart = 0, gapLength = 0;  // the longest run of lanes of no use, around the circle
    for (int j = 0; j < 256; ++j) {
        int n = 0;
        while (n < 256 && !useful[static_cast<std::size_t>((j + n) & 255)]) ++n;
        if (n > gapLength) {
            gapLength = n;
            gapStart = j;
        }
        if (n == 256) break;
    }
    if (gapLength == 256) return std::nullopt;  // nothing playable anywhere
    const int firstLane = (gapStart + gapLength) & 255;
    const int used = 256 - gapLength;
    // Unplayable notes are counted 32 lanes at a time, ranks 4 at a time.
    const int width = (used + 31) / 32 * 32, ranked = (used + 3) / 4 * 4;
    LaneSteps lanes = MakeLaneSteps(steps);
    for (int o = 0; o < 3; ++o)
        for (int b = 0; b < 512; ++b) lanes.step[o][b] = o < steps.octaves ? steps.step[static_cast<std::size_t>(o)][static_cast<std::size_t>((b + firstLane) & 255)] : std::uint8_t{0x08};
    const auto transpositionOf = [firstLane](int lane) { return (firstLane + lane) & 255; };  // as j: t + 128
    alignas(64) std::uint32_t least[256];
    for (int k = 0; k < 256; ++k)
        least[k] = k < used && allowed[static_cast<std::size_t>(transpositionOf(k))] ? 0 : kNotTried;
    alignas(64) std::uint32_t unplayable[256];

    // Backwards by cost and key changes, keeping every kBlock-th line's ranks
    // and lowest rank (the rank of the line after it is needed to redo a block).
    const std::size_t blocks = (lines + kBlock - 1) / kBlock;
    const std::size_t rankBytes = static_cast<std::size_t>(ranked) * sizeof(Packed);
    std::vector<Packed> kept(blocks * static_cast<std::size_t>(ranked));
    const auto keptOf = [&](std::size_t b) { return kept.data() + b * static_cast<std::size_t>(ranked); };
    std::vector<Packed> keptLowest(blocks);
    alignas(64) Packed back[256];
    Packed backLowest = 0;
    for (std::size_t line = lines; line-- > 0;) {
        if (line % kBlock == kBlock - 1 || line + 1 == lines) {
            // The ranks after this block's last line, to redo it from.
            const std::size_t b = line / kBlock;
            std::memcpy(keptOf(b), back, rankBytes);
            keptLowest[b] = backLowest;
        }
        CountUnplayable(lanes, PitchesOfLine(song, line), least, unplayable, width);
        backLowest = CostStep(back, unplayable, backLowest, line + 1 == lines, ranked);
    }
    const Packed best = backLowest;

    // Forwards, block by block with the block's backward ranks redone. The
    // block lives on the stack (48 KiB): a scan ranks thousands of songs,
    // and a fresh heap block per song left the heap fragmented, growing to
    // hundreds of megabytes.
    struct Block {
        alignas(64) Packed back[kBlock][256];
        alignas(64) std::uint32_t unplayable[kBlock][256];
    };
    Block blockOnStack;
    Block* block = &blockOnStack;
    alignas(64) Packed front[256];
    Packed frontLowest = 0;
    std::vector<std::uint8_t> onBest;  // the lanes of each line on a best plan, line after line
    std::vector<std::uint32_t> onBestEnd(lines);
    onBest.reserve(lines * 4);
    for (std::size_t b = 0; b < blocks; ++b) {
        const std::size_t first = b * kBlock, last = std::min(lines, first + kBlock);
        std::memcpy(back, keptOf(b), rankBytes);
        backLowest = keptLowest[b];
        for (std::size_t line = last; line-- > first;) {
            std::uint32_t* u = block->unplayable[line - first];
            CountUnplayable(lanes, PitchesOfLine(song, line), least, u, width);
            backLowest = CostStep(back, u, backLowest, line + 1 == lines, ranked);
            std::memcpy(block->back[line - first], back, rankBytes);
        }
        for (std::size_t line = first; line < last; ++line) {
            const std::uint32_t* u = block->unplayable[line - first];
            frontLowest = CostStep(front, u, frontLowest, line == 0, ranked);
            const Packed* rest = block->back[line - first];
            std::uint64_t on[4];
            MarkBest(front, rest, u, best, on, ranked);
            for (int w = 0; w < 4; ++w)
                for (std::uint64_t bits = on[w]; bits != 0; bits &= bits - 1)
                    onBest.push_back(static_cast<std::uint8_t>(transpositionOf(64 * w + std::countr_zero(bits))));
            onBestEnd[line] = static_cast<std::uint32_t>(onBest.size());
            // Worth it only while few lanes are left: else the full programme.
            if (onBest.size() > 24 * (line + 1) + 256) return std::nullopt;
        }
    }

    // The octave-exact programme on those lanes, backwards, as the full one.
    const int octaves = steps.octaves;
    const auto lanesOf = [&](std::size_t line) {
        const std::uint32_t from = line == 0 ? 0 : onBestEnd[line - 1];
        return std::span<const std::uint8_t>(onBest).subspan(from, onBestEnd[line] - from);
    };
    std::vector<std::uint8_t> switchAfter(onBest.size());  // bit s: from start octave s it changes key after the line
    std::vector<std::array<std::uint8_t, 3>> bestNext(lines);
    std::array<std::array<Packed, 256>, 3> next, here;
    for (auto& o : next) o.fill(PackedRanks::kNever);
    for (auto& o : here) o.fill(PackedRanks::kNever);
    for (std::size_t line = lines; line-- > 0;) {
        const auto pitches = PitchesOfLine(song, line);
        const auto onLine = lanesOf(line);
        const bool lastLine = line + 1 == lines;
        Packed change[3] = {PackedRanks::kNever, PackedRanks::kNever, PackedRanks::kNever};
        std::uint8_t to[3] = {0, 0, 0};
        if (!lastLine)
            for (int o = 0; o < octaves; ++o) {
                Packed lowest = PackedRanks::kNever;
                for (const std::uint8_t j : lanesOf(line + 1))
                    if (next[o][j] < lowest || (next[o][j] == lowest && j < to[o])) {
                        lowest = next[o][j];
                        to[o] = j;
                    }
                change[o] = lowest + PackedRanks::kChange;
            }
        bestNext[line] = {to[0], to[1], to[2]};
        const std::uint32_t at = line == 0 ? 0 : onBestEnd[line - 1];
        for (std::size_t k = 0; k < onLine.size(); ++k) {
            const int j = onLine[k];
            std::uint8_t bits = 0;
            const LineRuns runs = RunLineFromEvery(steps, pitches, static_cast<std::int8_t>(j - 128));
            for (int s = 0; s < octaves; ++s) {
                const std::uint8_t end = runs.end[static_cast<std::size_t>(s)];
                Packed rank = PackedRanks::Line(static_cast<std::uint32_t>(runs.unplayable),
                                                static_cast<std::uint32_t>(runs.changes[static_cast<std::size_t>(s)]));
                if (!lastLine) {
                    const Packed stay = next[end][j];
                    const bool switches = change[end] < stay || (change[end] == stay && to[end] < j);
                    bits = static_cast<std::uint8_t>(bits | (static_cast<int>(switches) << s));
                    rank += switches ? change[end] : stay;
                }
                here[s][j] = rank;
            }
            switchAfter[at + k] = bits;
        }
        if (!lastLine)
            for (const std::uint8_t j : lanesOf(line + 1))
                for (int o = 0; o < octaves; ++o) next[o][j] = PackedRanks::kNever;
        for (const std::uint8_t j : onLine)
            for (int o = 0; o < octaves; ++o) {
                next[o][j] = here[o][j];
                here[o][j] = PackedRanks::kNever;
            }
    }
    const std::uint8_t start = steps.startOctave;
    int j = -1;
    for (const std::uint8_t k : lanesOf(0))
        if (j < 0 || next[start][k] < next[start][j] || (next[start][k] == next[start][j] && k < j)) j = k;
    return FollowChoices(song, steps, PackedRanks::Unpack(next[start][j]), j, bestNext,
                         [&](std::size_t line, int lane) {
                             const auto onLine = lanesOf(line);
                             const auto k = std::find(onLine.begin(), onLine.end(), lane) - onLine.begin();
                             return switchAfter[(line == 0 ? 0 : onBestEnd[line - 1]) + static_cast<std::size_t>(k)];
                         });
}

std::optional<PlanBest> OptimiseSparseGeneric(const LinePitches& song, const StepTable& steps,
                                              const std::array<bool, 256>& allowed) {
    return OptimiseSparseKernel(song, steps, allowed);
}

#if defined(LIEDTASTER_KEY_CHANGES_AVX2)
[[gnu::target("avx2")]] std::optional<PlanBest> OptimiseSparseAvx2(const LinePitches& song, const StepTable& steps,
                                                                   const std::array<bool, 256>& allowed) {
    return OptimiseSparseKernel(song, steps, allowed);
}
#endif

PlanBest Optimise(const LinePitches& song, const ConversionSettings& settings, std::span<const std::int8_t> candidates,
                  bool wide, bool full = false) {
    std::array<bool, 256> allowed{};
    for (const std::int8_t t : candidates) allowed[static_cast<std::size_t>(t + 128)] = true;
    if (candidates.empty()) allowed.fill(true);
    const StepTable steps = MakeStepTable(settings);
    if (wide || !PackedFits(song)) return OptimiseWide(song, steps, allowed);
#if defined(LIEDTASTER_KEY_CHANGES_AVX2)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) {
        if (!full)
            if (auto sparse = OptimiseSparseAvx2(song, steps, allowed)) return std::move(*sparse);
        return OptimisePackedAvx2(song, steps, allowed);
    }
#endif
    if (!full)
        if (auto sparse = OptimiseSparseGeneric(song, steps, allowed)) return std::move(*sparse);
    return OptimisePackedGeneric(song, steps, allowed);
}


}  // namespace

namespace {

PlanCounts CountPlanWith(const StepTable& steps, const LinePitches& song, const SectionPlan& plan) {
    PlanCounts counts;
    std::uint8_t octave = steps.startOctave;
    std::int8_t previous = 0;
    for (std::size_t line = 0; line < song.Ends.size(); ++line) {
        const std::int8_t t = TranspositionOfLine(plan, static_cast<std::int32_t>(line));
        if (line > 0 && t != previous) ++counts.KeyChangeCount;
        previous = t;
        const LineRun run = RunLine(steps, PitchesOfLine(song, line), t, octave);
        counts.UnplayableCount += run.unplayable;
        counts.OctaveChangeCount += run.changes;
        octave = run.end;
    }
    return counts;
}

}  // namespace

PlanCounts CountPlan(const LinePitches& song, const ConversionSettings& settings, const SectionPlan& plan) {
    return CountPlanWith(MakeStepTable(settings), song, plan);
}

PlanBest OptimiseSections(const TSongLines& SongLines, const ConversionSettings& settings) {
    return OptimiseSections(LinePitchesOf(SongLines, settings), settings);
}

PlanBest OptimiseSections(const LinePitches& song, const ConversionSettings& settings) {
    std::array<std::int8_t, 256> all;
    for (int j = 0; j < 256; ++j) all[static_cast<std::size_t>(j)] = static_cast<std::int8_t>(j - 128);
    return OptimiseSectionsAmong(song, settings, all);
}

PlanBest OptimiseSectionsAmong(const LinePitches& song, const ConversionSettings& settings,
                               std::span<const std::int8_t> candidates) {
    return Optimise(song, settings, candidates, false);
}

PlanBest OptimiseSectionsAllLanes(const LinePitches& song, const ConversionSettings& settings,
                                  std::span<const std::int8_t> candidates) {
    return Optimise(song, settings, candidates, false, true);
}

PlanBest OptimiseSectionsWide(const LinePitches& song, const ConversionSettings& settings,
                              std::span<const std::int8_t> candidates) {
    return Optimise(song, settings, candidates, true);
}

PlanBest OptimiseSectionsByTrying(const LinePitches& song, const ConversionSettings& settings,
                                  std::span<const std::int8_t> candidates) {
    const std::size_t lines = song.Ends.size();
    const StepTable steps = MakeStepTable(settings);
    PlanBest best;
    bool any = false;
    std::vector<std::size_t> choice(lines, 0);
    const auto rankOf = [](const PlanCounts& c) {
        return Rank{c.Cost(), c.KeyChangeCount, c.OctaveChangeCount};
    };
    while (true) {
        SectionPlan plan;
        for (std::size_t line = 0; line < lines; ++line)
            Extend(plan, static_cast<std::int32_t>(line), candidates[choice[line]]);
        const PlanCounts counts = CountPlanWith(steps, song, plan);
        // Candidates are tried in the order given: the lower transposition at
        // the first differing line wins a tie only when they are ascending.
        if (!any || rankOf(counts) < rankOf(best.Counts)) {
            best = {plan, counts};
            any = true;
        }
        std::size_t line = lines;
        while (line > 0 && ++choice[line - 1] == candidates.size()) choice[--line] = 0;
        if (line == 0) break;
    }
    return best;
}

SectionPass::SectionPass(const ConversionSettings& settings, SectionPlan plan, UnplayableChoice choice,
                         bool ShowResult, LineSink sink)
    : settings_(settings),
      plan_(plan.empty() ? WholeSong(0) : std::move(plan)),
      choice_(choice),
      showResult_(ShowResult),
      sink_(std::move(sink)),
      presser_(settings, false) {
    transposition_ = plan_.front().Transposition;
    while (nextSection_ < plan_.size() && plan_[nextSection_].FirstLine <= 0)
        transposition_ = plan_[nextSection_++].Transposition;
}

void SectionPass::EndLine() {
    std::u16string& out = sink_ ? pending_ : result_.OutputText;
    if (sink_) pending_.clear();
    out += keyString_;
    if (settings_.Lyrics) {
        for (std::size_t n = keyString_.size(); n < 25; ++n) out += u"  ";
        out += lyricString_;
    }
    if (sink_) sink_(pending_);
    keyString_.clear();
    lyricString_.clear();
}

void SectionPass::Add(const TLine& line) {
    lastKey_ = NoKey;
    lastAdjusted_ = false;
    if (line.Pitch == LineBreakMark) {
        if (showResult_) {
            EndLine();
            if (!sink_) result_.OutputText += u"\r\n";
        }
        ++line_;
        const std::int8_t before = transposition_;
        while (nextSection_ < plan_.size() && plan_[nextSection_].FirstLine <= line_)
            transposition_ = plan_[nextSection_++].Transposition;
        if (transposition_ != before) ++result_.KeyChangeCount;
        return;
    }
    if (!IsLookedUp(line, settings_)) return;
    if (showResult_) lyricString_ += line.Syllable;
    const std::int8_t target = LowByte(line.Pitch + transposition_);
    int key = presser_.Find(settings_, target);
    if (key == NoKey)
        if (const auto adjusted = AdjustedTarget(settings_.Layout, settings_.Tables, choice_, target)) {
            key = presser_.Find(settings_, *adjusted);
            lastAdjusted_ = key != NoKey;
            if (lastAdjusted_) ++result_.AdjustedCount;
        }
    lastKey_ = presser_.PressKey(settings_, key, showResult_, keyString_);
}

SectionResult SectionPass::Finish() {
    if (showResult_) EndLine();
    result_.UnplayableCount = presser_.UnplayableCount;
    result_.OctaveChangeCount = presser_.OctaveChangeCount;
    return std::move(result_);
}

SectionResult ConvertSections(const TSongLines& SongLines, const ConversionSettings& settings,
                              const SectionPlan& plan, UnplayableChoice choice, bool ShowResult) {
    SectionPass pass(settings, plan, choice, ShowResult);
    for (const TLine& line : SongLines) pass.Add(line);
    return pass.Finish();
}

}  // namespace liedtaster
