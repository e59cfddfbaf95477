#pragma once
// The key label of a transposition and the sweep over all 256 transpositions.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Conversion.h"

namespace liedtaster {

inline constexpr std::array<std::u16string_view, 12> MajorKeyNames{
    u"C", u"Cis", u"D", u"Es", u"E", u"F", u"Fis", u"G", u"As", u"A", u"B", u"H"};
inline constexpr std::array<std::u16string_view, 12> DorianKeyNames{
    u"c", u"cis", u"d", u"dis", u"e", u"f", u"fis", u"g", u"gis", u"a", u"b", u"h"};

// "(C-Dur)" for items 0, 1 and 3, "(c-Dorisch)" for item 2, empty otherwise.
std::u16string KeyLabel(std::int8_t Transposition, int templateItem);

struct PassCounts {
    std::int32_t UnplayableCount = 0;
    std::int32_t OctaveChangeCount = 0;
    bool operator==(const PassCounts&) const = default;
};

// Counts of the pass for every transposition; entry t + 128 belongs to t.
using SweepCounts = std::array<PassCounts, 256>;

// All 256 passes at once, lane by lane, from the precomputed lookup.
SweepCounts Sweep(const TSongLines& SongLines, const ConversionSettings& settings);

// The same over the pitches of the looked-up notes only (IsLookedUp), in
// song order: all a sweep needs of a song.
SweepCounts SweepPitches(std::span<const std::int8_t> pitches, const ConversionSettings& settings);

// The lane loop is compiled once per instruction set; SweepPitches takes the
// fastest one the processor runs (a check of a few instructions per call).
// Generic is the baseline x86-64 build (SSE2) on x86-64 and the portable
// build elsewhere.
enum class SweepVariant { Generic, Avx2, Avx512bw };
std::u16string_view SweepVariantName(SweepVariant variant);
// The variants this processor can run, the fastest last.
std::vector<SweepVariant> SweepVariantsHere();
// SweepPitches with a given variant; one the processor cannot run falls
// back to Generic.
SweepCounts SweepPitchesWith(SweepVariant variant, std::span<const std::int8_t> pitches,
                             const ConversionSettings& settings);

// The same as 256 literal passes in a row: the reference.
SweepCounts SweepLiteral(const TSongLines& SongLines, const ConversionSettings& settings);

// Fewest unplayable notes, then fewest octave changes; ties go to the lowest
// transposition.
struct SweepBest {
    std::int8_t transposition = 0;
    PassCounts counts;
};
SweepBest BestOf(const SweepCounts& counts);

}  // namespace liedtaster
