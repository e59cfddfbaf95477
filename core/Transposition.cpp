#include "Transposition.h"

#include <limits>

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

    for (const TLine& line : SongLines) {
        if (line.Pitch == LineBreakMark) continue;
        if (!settings.Tildes && line.Syllable.find(u'~') != std::u16string::npos) continue;
        const int base = (static_cast<std::uint8_t>(line.Pitch) + 128) & 0xFF;
        const std::uint8_t* a0 = answers[0] + base;
        const std::uint8_t* a1 = answers[1] + base;
        const std::uint8_t* a2 = answers[2] + base;
        for (int j = 0; j < 256; ++j) {
            const std::uint8_t o = octave[j];
            const std::uint8_t v0 = a0[j], v1 = a1[j], v2 = a2[j];
            const std::uint8_t v = o == 0 ? v0 : (o == 1 ? v1 : v2);
            const std::uint8_t missing = v == kNoKey;
            const std::uint8_t n = missing ? o : v;
            const std::uint8_t d = static_cast<std::uint8_t>(n > o ? n - o : o - n);
            unplayable[j] = static_cast<std::uint16_t>(unplayable[j] + missing);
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
