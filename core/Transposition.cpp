#include "Transposition.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

namespace liedtaster {

std::u16string KeyLabel(std::int8_t Transposition, int templateItem) {
    const int i = (132 - Transposition) % 12;  // 132 - t lies in 5..260
    std::u16string label;
    switch (templateItem) {
    case 0:
    case 1:
    case 3:
        label.append(u"(").append(MajorKeyNames[i]).append(u"-Dur)");
        break;
    case 2:
        label.append(u"(").append(DorianKeyNames[i]).append(u"-Dorisch)");
        break;
    default: break;
    }
    return label;
}

SweepCounts Sweep(const TSongLines& SongLines, const ConversionSettings& settings) {
    std::vector<std::int8_t> pitches;
    pitches.reserve(SongLines.size());
    for (const TLine& line : SongLines)
        if (IsLookedUp(line, settings)) pitches.push_back(line.Pitch);
    return SweepPitches(pitches, settings);
}

namespace {

// What the lane loop needs of the settings. Lane j stands for transposition
// j - 128, so a note of pitch p looks up target (p + 128 + j) mod 256; the
// tables are laid out twice so every note reads 256 contiguous entries.
//
// The step from octave k for a target is one byte: bits 0-1 the octave
// change to count, bits 2-3 the new octave, bit 7 set for no key (the
// octave then stays). The lane state is the octave in bits 2-3 as well, so
// the byte picked for the lane's octave is all a step needs. The three
// octaves' bytes are stored as P2, P1 ^ P2 and P0 ^ P2: a pick is then
// two masked XORs.
struct LaneTables {
    alignas(64) std::uint8_t pick[3][512];
    std::uint8_t startState;
    bool countChanges;
};

LaneTables MakeLaneTables(const ConversionSettings& settings) {
    const auto shape = ShapeOf(settings.Layout);
    const KeyLookup lookup(settings.Layout, settings.Tables);
    std::uint8_t step[3][256];
    for (int octave = 0; octave < 3; ++octave)
        for (int target = 0; target < 256; ++target) {
            const int key = octave < shape.octaves
                                ? lookup.find(static_cast<std::int8_t>(target), static_cast<std::uint8_t>(octave))
                                : NoKey;
            const int next = key == NoKey ? octave : key / shape.keysPerOctave;
            const int change = next > octave ? next - octave : octave - next;
            step[octave][target] = static_cast<std::uint8_t>(change | next << 2 | (key == NoKey ? 0x80 : 0));
        }
    LaneTables t;
    for (int b = 0; b < 512; ++b) {
        const std::uint8_t p2 = step[2][b & 0xFF];
        t.pick[0][b] = static_cast<std::uint8_t>(step[0][b & 0xFF] ^ p2);
        t.pick[1][b] = static_cast<std::uint8_t>(step[1][b & 0xFF] ^ p2);
        t.pick[2][b] = p2;
    }
    t.startState = static_cast<std::uint8_t>(shape.startOctave << 2);
    // The 2 x 8 layout counts a change only with the octave-switch option on.
    t.countChanges = !(settings.Layout == KeyLayout::Layout2x8 && !settings.OctaveSwitch);
    return t;
}

// The lane loop, W lanes per vector operation, compiled into each variant
// below with that variant's instruction set. Counters are bytes, flushed
// before they can wrap (at most 2 per note). Four groups of W lanes go
// through a batch of notes side by side: their steps do not depend on each
// other, so the processor overlaps them.
template <int W>
[[gnu::always_inline]] inline void SweepLanes(const LaneTables& t, std::span<const std::int8_t> pitches,
                                              SweepCounts& counts) {
    typedef std::uint8_t V __attribute__((vector_size(W)));
    typedef std::int8_t SignedV __attribute__((vector_size(W)));
    constexpr int kTogether = 256 / W < 4 ? 256 / W : 4;
    constexpr std::size_t kBatch = 127;
    V zero, four, changeBits, octaveBits;
    std::memset(&zero, 0, W);
    std::memset(&four, 4, W);
    std::memset(&changeBits, 0x03, W);
    std::memset(&octaveBits, 0x0C, W);

    alignas(64) std::uint8_t state[256];
    std::memset(state, t.startState, sizeof state);
    alignas(64) std::uint32_t unplayableTotal[256] = {};
    alignas(64) std::uint32_t changesTotal[256] = {};

    const auto each = [](auto&& f) {
        [&]<int... G>(std::integer_sequence<int, G...>) { (f(G), ...); }(std::make_integer_sequence<int, kTogether>());
    };
    for (std::size_t from = 0; from < pitches.size(); from += kBatch) {
        const std::size_t to = std::min(pitches.size(), from + kBatch);
        for (int first = 0; first < 256; first += kTogether * W) {
            V o[kTogether], unplayable[kTogether], changes[kTogether];
            each([&](int g) {
                std::memcpy(&o[g], state + first + g * W, W);
                unplayable[g] = zero;
                changes[g] = zero;
            });
            for (std::size_t i = from; i < to; ++i) {
                const int base = ((static_cast<std::uint8_t>(pitches[i]) + 128) & 0xFF) + first;
                each([&](int g) {
                    V p0, p1, p2;
                    std::memcpy(&p0, t.pick[0] + base + g * W, W);
                    std::memcpy(&p1, t.pick[1] + base + g * W, W);
                    std::memcpy(&p2, t.pick[2] + base + g * W, W);
                    const V s = p2 ^ (p1 & (V)(o[g] == four)) ^ (p0 & (V)(o[g] == zero));
                    unplayable[g] -= (V)((SignedV)s < (SignedV)zero);  // true lanes hold 0xFF
                    changes[g] += s & changeBits;
                    o[g] = s & octaveBits;
                });
            }
            each([&](int g) {
                std::memcpy(state + first + g * W, &o[g], W);
                alignas(64) std::uint8_t u[W], c[W];
                std::memcpy(u, &unplayable[g], W);
                std::memcpy(c, &changes[g], W);
                for (int j = 0; j < W; ++j) {
                    unplayableTotal[first + g * W + j] += u[j];
                    changesTotal[first + g * W + j] += c[j];
                }
            });
        }
    }
    for (int j = 0; j < 256; ++j)
        counts[j] = {static_cast<std::int32_t>(unplayableTotal[j]),
                     t.countChanges ? static_cast<std::int32_t>(changesTotal[j]) : 0};
}

void LanesGeneric(const LaneTables& t, std::span<const std::int8_t> pitches, SweepCounts& counts) {
    SweepLanes<16>(t, pitches, counts);
}

#if defined(__x86_64__)
#define LIEDTASTER_X86_VARIANTS 1
[[gnu::target("avx2")]] void LanesAvx2(const LaneTables& t, std::span<const std::int8_t> pitches,
                                       SweepCounts& counts) {
    SweepLanes<32>(t, pitches, counts);
}
[[gnu::target("avx512bw")]] void LanesAvx512bw(const LaneTables& t, std::span<const std::int8_t> pitches,
                                               SweepCounts& counts) {
    SweepLanes<64>(t, pitches, counts);
}
#endif

bool Runs(SweepVariant variant) {
#if defined(LIEDTASTER_X86_VARIANTS)
    __builtin_cpu_init();
    switch (variant) {
    case SweepVariant::Generic: return true;
    case SweepVariant::Avx2: return __builtin_cpu_supports("avx2");
    case SweepVariant::Avx512bw: return __builtin_cpu_supports("avx512bw");
    }
    return false;
#else
    return variant == SweepVariant::Generic;
#endif
}

}  // namespace

std::u16string_view SweepVariantName(SweepVariant variant) {
    switch (variant) {
    case SweepVariant::Avx2: return u"avx2";
    case SweepVariant::Avx512bw: return u"avx512bw";
    case SweepVariant::Generic: break;
    }
    return u"generic";
}

std::vector<SweepVariant> SweepVariantsHere() {
    std::vector<SweepVariant> variants;
    for (const auto v : {SweepVariant::Generic, SweepVariant::Avx2, SweepVariant::Avx512bw})
        if (Runs(v)) variants.push_back(v);
    return variants;
}

SweepCounts SweepPitchesWith(SweepVariant variant, std::span<const std::int8_t> pitches,
                             const ConversionSettings& settings) {
    const LaneTables tables = MakeLaneTables(settings);
    SweepCounts counts{};
    switch (Runs(variant) ? variant : SweepVariant::Generic) {
#if defined(LIEDTASTER_X86_VARIANTS)
    case SweepVariant::Avx512bw: LanesAvx512bw(tables, pitches, counts); break;
    case SweepVariant::Avx2: LanesAvx2(tables, pitches, counts); break;
#else
    case SweepVariant::Avx512bw:
    case SweepVariant::Avx2:
#endif
    case SweepVariant::Generic: LanesGeneric(tables, pitches, counts); break;
    }
    return counts;
}

SweepCounts SweepPitches(std::span<const std::int8_t> pitches, const ConversionSettings& settings) {
    const SweepVariant fastest = Runs(SweepVariant::Avx512bw) ? SweepVariant::Avx512bw
                                 : Runs(SweepVariant::Avx2)   ? SweepVariant::Avx2
                                                              : SweepVariant::Generic;
    return SweepPitchesWith(fastest, pitches, settings);
}

SweepCounts SweepLiteral(const TSongLines& SongLines, const ConversionSettings& settings) {
    SweepCounts counts{};
    for (int t = -128; t <= 127; ++t) {
        const auto pass = ConvertLiteral(SongLines, settings, static_cast<std::int8_t>(t), false);
        counts[t + 128] = {pass.UnplayableCount, pass.OctaveChangeCount};
    }
    return counts;
}

SweepBest BestOf(const SweepCounts& counts) {
    SweepBest best{0, {std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::max()}};
    for (int j = 0; j < 256; ++j) {
        const auto& c = counts[j];
        if (c.UnplayableCount < best.counts.UnplayableCount ||
            (c.UnplayableCount == best.counts.UnplayableCount && c.OctaveChangeCount < best.counts.OctaveChangeCount)) {
            best.transposition = static_cast<std::int8_t>(j - 128);
            best.counts = c;
        }
    }
    return best;
}

}  // namespace liedtaster
