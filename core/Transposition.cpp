#include "Transposition.h"

#include <algorithm>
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

SweepCounts SweepPitches(std::span<const std::int8_t> pitches, const ConversionSettings& settings) {
    const auto shape = ShapeOf(settings.Layout);
    const KeyLookup lookup(settings.Layout, settings.Tables);

    // Lane j stands for transposition j - 128, so a note of pitch p looks up
    // target (p + 128 + j) mod 256. The answers (new octave, or 3 for no key)
    // are laid out twice so every note reads 256 contiguous entries.
    constexpr std::uint8_t kNoKey = 3;
    alignas(64) std::uint8_t answers[3][512];
    for (int octave = 0; octave < 3; ++octave)
        for (int b = 0; b < 512; ++b) {
            const int key = octave < shape.octaves
                                ? lookup.find(static_cast<std::int8_t>(b & 0xFF), static_cast<std::uint8_t>(octave))
                                : NoKey;
            answers[octave][b] = key == NoKey ? kNoKey : static_cast<std::uint8_t>(key / shape.keysPerOctave);
        }
    // The 2 x 8 layout counts a change only with the octave-switch option on.
    const std::uint8_t countMask =
        settings.Layout == KeyLayout::Layout2x8 && !settings.OctaveSwitch ? 0x00 : 0xFF;

    alignas(64) std::uint8_t octave[256];
    alignas(64) std::uint16_t unplayable[256] = {};
    alignas(64) std::uint16_t changes[256] = {};
    for (auto& o : octave) o = static_cast<std::uint8_t>(shape.startOctave);
    SweepCounts counts{};

    // 16-bit lane counters take at most 2 per note; flush them well before they overflow.
    constexpr int kBatch = 16000;
    int pending = 0;
    const auto flush = [&] {
        for (int j = 0; j < 256; ++j) {
            counts[j].UnplayableCount += unplayable[j];
            counts[j].OctaveChangeCount += changes[j];
            unplayable[j] = 0;
            changes[j] = 0;
        }
        pending = 0;
    };

    for (const std::int8_t pitch : pitches) {
        const int base = (static_cast<std::uint8_t>(pitch) + 128) & 0xFF;
        const std::uint8_t* a0 = answers[0] + base;
        const std::uint8_t* a1 = answers[1] + base;
        const std::uint8_t* a2 = answers[2] + base;
        // Written with masks instead of branches so the compiler turns the
        // loop into byte-wide vector operations.
        for (int j = 0; j < 256; ++j) {
            const std::uint8_t o = octave[j];
            const auto m0 = static_cast<std::uint8_t>(-(o == 0));
            const auto m1 = static_cast<std::uint8_t>(-(o == 1));
            const auto m2 = static_cast<std::uint8_t>(-(o == 2));
            const auto v = static_cast<std::uint8_t>((a0[j] & m0) | (a1[j] & m1) | (a2[j] & m2));
            const auto missing = static_cast<std::uint8_t>(-(v == kNoKey));
            const auto n = static_cast<std::uint8_t>((o & missing) | (v & ~missing));
            const auto d = static_cast<std::uint8_t>(std::max(n, o) - std::min(n, o));
            unplayable[j] = static_cast<std::uint16_t>(unplayable[j] + (missing & 1));
            changes[j] = static_cast<std::uint16_t>(changes[j] + (d & countMask));
            octave[j] = n;
        }
        if (++pending == kBatch) flush();
    }
    flush();
    return counts;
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
