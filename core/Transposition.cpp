#include "Transposition.h"

#include <algorithm>
#include <cstring>
#include <limits>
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

constexpr std::uint8_t kNoKey = 3;

// What the lane loop needs of the settings. Lane j stands for transposition
// j - 128, so a note of pitch p looks up target (p + 128 + j) mod 256. The
// answers (new octave, or kNoKey) are laid out twice so every note reads
// 256 contiguous entries.
struct LaneTables {
    alignas(64) std::uint8_t answers[3][512];
    std::uint8_t startOctave;
    std::uint8_t countMask;  // 0 where octave changes are not counted
};

LaneTables MakeLaneTables(const ConversionSettings& settings) {
    const auto shape = ShapeOf(settings.Layout);
    const KeyLookup lookup(settings.Layout, settings.Tables);
    LaneTables t;
    for (int octave = 0; octave < 3; ++octave)
        for (int b = 0; b < 512; ++b) {
            const int key = octave < shape.octaves
                                ? lookup.find(static_cast<std::int8_t>(b & 0xFF), static_cast<std::uint8_t>(octave))
                                : NoKey;
            t.answers[octave][b] = key == NoKey ? kNoKey : static_cast<std::uint8_t>(key / shape.keysPerOctave);
        }
    t.startOctave = static_cast<std::uint8_t>(shape.startOctave);
    // The 2 x 8 layout counts a change only with the octave-switch option on.
    t.countMask = settings.Layout == KeyLayout::Layout2x8 && !settings.OctaveSwitch ? 0x00 : 0xFF;
    return t;
}

// The lane loop, W lanes per vector operation. Compiled into each variant
// below with that variant's instruction set. Counters are bytes, flushed
// before they can wrap (at most 2 per note), and each group of W lanes runs
// through a whole batch of notes while its state stays in registers.
template <int W>
[[gnu::always_inline]] inline void SweepLanes(const LaneTables& t, std::span<const std::int8_t> pitches,
                                              SweepCounts& counts) {
    typedef std::uint8_t V __attribute__((vector_size(W)));
    constexpr int kGroups = 256 / W;
    constexpr std::size_t kBatch = 127;
    V three, countMask, zero, one, two;
    std::memset(&three, kNoKey, W);
    std::memset(&countMask, t.countMask, W);
    std::memset(&zero, 0, W);
    std::memset(&one, 1, W);
    std::memset(&two, 2, W);

    alignas(64) std::uint8_t octave[256];
    for (auto& o : octave) o = t.startOctave;
    alignas(64) std::uint32_t unplayableTotal[256] = {};
    alignas(64) std::uint32_t changesTotal[256] = {};

    for (std::size_t from = 0; from < pitches.size(); from += kBatch) {
        const std::size_t to = std::min(pitches.size(), from + kBatch);
        for (int g = 0; g < kGroups; ++g) {
            V o, unplayable = zero, changes = zero;
            std::memcpy(&o, octave + g * W, W);
            for (std::size_t i = from; i < to; ++i) {
                const int base = ((static_cast<std::uint8_t>(pitches[i]) + 128) & 0xFF) + g * W;
                V a0, a1, a2;
                std::memcpy(&a0, t.answers[0] + base, W);
                std::memcpy(&a1, t.answers[1] + base, W);
                std::memcpy(&a2, t.answers[2] + base, W);
                const V v = (a0 & (V)(o == zero)) | (a1 & (V)(o == one)) | (a2 & (V)(o == two));
                const V missing = (V)(v == three);
                const V n = (o & missing) | (v & ~missing);
                const V up = (V)(n > o);
                const V d = ((n - o) & up) | ((o - n) & ~up);
                unplayable -= missing;  // missing lanes hold 0xFF
                changes += d & countMask;
                o = n;
            }
            std::memcpy(octave + g * W, &o, W);
            alignas(64) std::uint8_t u[W], c[W];
            std::memcpy(u, &unplayable, W);
            std::memcpy(c, &changes, W);
            for (int j = 0; j < W; ++j) {
                unplayableTotal[g * W + j] += u[j];
                changesTotal[g * W + j] += c[j];
            }
        }
    }
    for (int j = 0; j < 256; ++j)
        counts[j] = {static_cast<std::int32_t>(unplayableTotal[j]), static_cast<std::int32_t>(changesTotal[j])};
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
