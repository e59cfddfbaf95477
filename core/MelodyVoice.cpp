#include "MelodyVoice.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <queue>

namespace liedtaster {

namespace {

std::uint32_t TickOf(std::int64_t tick) {
    constexpr std::int64_t kMax = std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(tick, 0, kMax));
}

}  // namespace

std::array<std::int32_t, 128> NotePairing::Silent() {
    std::array<std::int32_t, 128> silent;
    silent.fill(-1);
    return silent;
}

void NotePairing::On(std::vector<VoiceNote>& notes, std::int64_t tick, int key, int velocity) {
    if (key < 0 || key > 127) return;
    const auto k = static_cast<std::size_t>(key);
    if (sounding_[k] >= 0) {
        notes[static_cast<std::size_t>(sounding_[k])].end = TickOf(tick);
        if (owedOffs_[k] < std::numeric_limits<std::uint16_t>::max()) ++owedOffs_[k];
    }
    // Indices stay within 32 bits: a voice past that many notes stops being paired.
    if (notes.size() >= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) return;
    sounding_[k] = static_cast<std::int32_t>(notes.size());
    notes.push_back({TickOf(tick), TickOf(tick), static_cast<std::uint8_t>(key),
                     static_cast<std::uint8_t>(std::clamp(velocity, 0, 127))});
}

void NotePairing::Off(std::vector<VoiceNote>& notes, std::int64_t tick, int key) {
    if (key < 0 || key > 127) return;
    const auto k = static_cast<std::size_t>(key);
    if (owedOffs_[k] > 0) {
        --owedOffs_[k];
    } else if (sounding_[k] >= 0) {
        notes[static_cast<std::size_t>(sounding_[k])].end = TickOf(tick);
        sounding_[k] = -1;
    }
}

void NotePairing::End(std::vector<VoiceNote>& notes, std::int64_t tick) {
    for (const std::int32_t at : sounding_)
        if (at >= 0) notes[static_cast<std::size_t>(at)].end = TickOf(tick);
    sounding_ = Silent();
    owedOffs_.fill(0);
}

namespace {

// Sung melodies keep their average within this span of MIDI keys.
constexpr double kVoiceLow = 52, kVoiceHigh = 84;

// A chord: notes starting within a 32nd note of the first.
struct Onset {
    std::uint32_t tick = 0;
    std::uint8_t key = 0;    // the top note
    std::uint8_t notes = 1;  // up to 255
};

template <std::size_t N>
double Entropy(const std::array<int, N>& counts) {
    double total = 0;
    for (const int c : counts) total += c;
    double bits = 0;
    for (const int c : counts)
        if (c > 0) bits -= c / total * std::log2(c / total);
    return bits;
}

std::uint64_t Mix(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// Everything of one voice that needs no other voice; onsets for the top line.
MelodyFeatures Describe(const std::vector<VoiceNote>& notes, std::int64_t division, std::int64_t barTicks,
                        std::vector<Onset>& onsets) {
    MelodyFeatures f;
    onsets.clear();
    if (notes.empty()) return f;

    // Sounding time alone and in all: a sweep over the starts and the ends
    // still to come.
    std::priority_queue<std::uint32_t, std::vector<std::uint32_t>, std::greater<>> ends;
    std::uint64_t alone = 0, sounding = 0;
    std::uint32_t now = notes.front().start;
    const auto pass = [&](std::uint32_t to) {
        if (ends.size() == 1) alone += to - now;
        sounding += to - now;
        now = to;
    };
    const auto endUpTo = [&](std::uint32_t to) {
        while (!ends.empty() && ends.top() <= to) {
            pass(ends.top());
            ends.pop();
        }
    };
    for (const VoiceNote& n : notes) {
        endUpTo(n.start);
        if (!ends.empty()) pass(n.start);
        now = n.start;
        ends.push(std::max(n.end, n.start));
    }
    endUpTo(std::numeric_limits<std::uint32_t>::max());
    f.monophony = sounding > 0 ? static_cast<double>(alone) / static_cast<double>(sounding) : 1.0;
    f.coverage = static_cast<double>(sounding);  // divided by the song's length later
    double velocities = 0;
    for (const VoiceNote& n : notes) velocities += std::min<std::uint8_t>(n.velocity, 127);
    f.velocity = velocities / 127 / static_cast<double>(notes.size());

    // Onsets and their top notes. Breathing: a phrase runs from an onset to
    // the end of the last one before a rest of an eighth note or more (from
    // the end of an onset's longest note to the next onset); a sung line
    // keeps most of its onsets in phrases of one to four bars. Rests of more
    // than two bars: the time the voice, once begun, leaves out.
    onsets.reserve(notes.size());
    std::int64_t onsetTick = -1, onsetEnd = 0, phraseStart = 0;
    std::size_t phraseOnsets = 0, inPhrases = 0;
    std::uint64_t longRests = 0;
    const auto endPhrase = [&] {
        const std::int64_t length = onsetEnd - phraseStart;
        if (length >= barTicks && length <= 4 * barTicks) inPhrases += phraseOnsets;
        phraseOnsets = 0;
    };
    for (const VoiceNote& n : notes) {
        if (onsetTick >= 0 && (std::int64_t{n.start} - onsetTick) * 8 <= division) {
            onsets.back().key = std::max(onsets.back().key, n.key);
            onsets.back().notes = static_cast<std::uint8_t>(std::min(255, onsets.back().notes + 1));
            onsetEnd = std::max<std::int64_t>(onsetEnd, n.end);
            continue;
        }
        if (onsetTick < 0) {
            phraseStart = n.start;
        } else {
            const std::int64_t rest = std::int64_t{n.start} - onsetEnd;
            if (rest > 2 * barTicks) longRests += static_cast<std::uint64_t>(rest);
            if (rest * 2 >= division) {
                endPhrase();
                phraseStart = n.start;
            }
        }
        onsetTick = n.start;
        onsetEnd = std::max(n.start, n.end);
        ++phraseOnsets;
        onsets.push_back({n.start, n.key, 1});
    }
    endPhrase();
    f.phrases = static_cast<double>(inPhrases) / static_cast<double>(onsets.size());
    if (const std::int64_t span = onsetEnd - std::int64_t{onsets.front().tick}; span > 0)
        f.longRests = static_cast<double>(longRests) / static_cast<double>(span);
    f.onsets = static_cast<int>(onsets.size());
    int chords = 0;
    for (const Onset& o : onsets) chords += o.notes > 1 ? 1 : 0;
    f.chords = static_cast<double>(chords) / static_cast<double>(onsets.size());

    std::array<int, 128> keys{};
    double keySum = 0;
    for (const Onset& o : onsets) {
        ++keys[o.key];
        keySum += o.key;
    }
    f.meanKey = keySum / static_cast<double>(onsets.size());
    f.outsideVoice = std::max({0.0, kVoiceLow - f.meanKey, f.meanKey - kVoiceHigh});
    const auto percentile = [&](double share) {
        const double wanted = share * static_cast<double>(onsets.size());
        double seen = 0;
        for (int k = 0; k < 128; ++k) {
            seen += keys[static_cast<std::size_t>(k)];
            if (seen >= wanted && seen > 0) return k;
        }
        return 127;
    };
    f.range = percentile(0.9) - percentile(0.1);

    // Motion and rhythm between onsets, across rests of up to two 4/4 bars.
    // Gaps in 32nd notes, rounded: (16 x gap + division) / (2 x division).
    const auto d = static_cast<std::uint32_t>(division);
    std::array<int, 65> gaps{};
    int moves = 0, leaps = 0, repeats = 0, fast = 0;
    for (std::size_t i = 1; i < onsets.size(); ++i) {
        const std::uint32_t gap = onsets[i].tick - onsets[i - 1].tick;
        if (std::uint64_t{gap} * 16 >= std::uint64_t{d} * 129) continue;  // beyond 64
        const std::uint32_t thirtySeconds = (gap * 16 + d) / (2 * d);
        ++gaps[thirtySeconds];
        fast += thirtySeconds <= 2 ? 1 : 0;
        const int move = std::abs(int{onsets[i].key} - int{onsets[i - 1].key});
        ++moves;
        if (move == 0) ++repeats;
        if (move >= 7) ++leaps;
    }
    f.rhythmVariety = Entropy(gaps);
    if (moves > 0) {
        f.leaps = static_cast<double>(leaps) / moves;
        f.repeats = static_cast<double>(repeats) / moves;
        f.fast = static_cast<double>(fast) / moves;
    }

    // Bars as figures: each onset's place in the bar (in sixteenths), its
    // move up, down or none from the onset before, and its count of notes
    // (up to three). A bar played as one of the two before it repeats, on
    // other chords as well: the keys themselves do not count.
    struct Bar {
        std::int64_t index;
        std::uint64_t signature;
    };
    std::vector<Bar> bars;
    const auto bar = static_cast<std::uint32_t>(barTicks);
    std::uint64_t barStart = 0;
    for (std::size_t i = 0; i < onsets.size(); ++i) {
        const Onset& o = onsets[i];
        if (bars.empty() || o.tick - barStart >= bar) {
            bars.push_back({o.tick / bar, 0});
            barStart = std::uint64_t{o.tick / bar} * bar;
        }
        const std::uint32_t place = (static_cast<std::uint32_t>(o.tick - barStart) * 8 + d) / (2 * d);
        const int move = i == 0 ? 1 : (o.key > onsets[i - 1].key) - (o.key < onsets[i - 1].key) + 1;
        bars.back().signature += Mix((static_cast<std::uint64_t>(place) * 3 + static_cast<std::uint64_t>(move)) * 4 +
                                     std::min<std::uint64_t>(o.notes, 3));
    }
    int compared = 0, repeated = 0;
    for (std::size_t i = 1; i < bars.size(); ++i) {
        bool any = false, same = false;
        for (std::size_t back = 1; back <= 2 && back <= i; ++back) {
            if (bars[i - back].index < bars[i].index - 2) break;
            any = true;
            same = same || bars[i - back].signature == bars[i].signature;
        }
        compared += any ? 1 : 0;
        repeated += same ? 1 : 0;
    }
    if (compared > 0) f.barRepeats = static_cast<double>(repeated) / compared;

    return f;
}

// The highest key sounding per stretch of time (a sixteenth note, longer
// for a song too long to hold that many), the voice playing it, and the
// highest key of all other voices then; keys stored plus one, 0 for none.
class TopLine {
public:
    TopLine(std::uint64_t songEnd, std::int64_t division, std::size_t noteCount) {
        cell_ = static_cast<std::uint32_t>(std::max<std::int64_t>(1, division / 4));
        const std::uint64_t most = std::max<std::uint64_t>(std::uint64_t{1} << 16, noteCount);
        while (songEnd / cell_ + 1 > most) cell_ *= 2;
        const auto cells = static_cast<std::size_t>(songEnd / cell_ + 1);
        top_.assign(cells, 0);
        second_.assign(cells, 0);
        voice_.assign(cells, 0);
    }

    // A note holds at most four 4/4 bars of sixteenths here.
    void Add(std::uint32_t voice, const VoiceNote& n) {
        const std::uint32_t first = n.start / cell_;
        const auto lastTick = static_cast<std::uint32_t>(std::max<std::uint64_t>(n.end, std::uint64_t{n.start} + 1) - 1);
        const std::uint32_t last =
            std::min<std::uint32_t>({lastTick / cell_, first + 63, static_cast<std::uint32_t>(top_.size() - 1)});
        const auto key = static_cast<std::uint8_t>(n.key + 1);
        for (std::uint32_t c = first; c <= last; ++c) {
            if (key > top_[c]) {
                if (voice_[c] != voice) second_[c] = top_[c];
                top_[c] = key;
                voice_[c] = voice;
            } else if (voice_[c] != voice && key > second_[c]) {
                second_[c] = key;
            }
        }
    }

    // The highest key of the other voices at a tick, plus one; 0 for none.
    std::uint8_t Others(std::uint32_t voice, std::uint32_t tick) const {
        const std::size_t c = std::min<std::size_t>(tick / cell_, top_.size() - 1);
        return voice_[c] == voice ? second_[c] : top_[c];
    }

private:
    std::uint32_t cell_ = 1;
    std::vector<std::uint8_t> top_, second_;
    std::vector<std::uint32_t> voice_;  // voice index plus one
};

// The score, a sum of weighed terms (MelodyTerms). Fitted by conditional
// logistic regression, one choice per file among its voices, with an L2
// penalty on the standardised terms (bench/MelodyFit.cpp, docs/midi.md),
// on 60 POP909 songs and 36 karaoke files (the karaoke files weighed so
// that both kinds count alike), names, texts, track order and channels
// neutral: the sung line is present through at least half of the song
// with at least half the onsets of the busiest voice, played loud and
// alone, within a sung register and about an octave, mostly by steps and
// repeated keys, seldom in chords or sixteenths, above the others, in
// phrases of one to four bars, and seldom away for more than two bars
// once it has begun.
constexpr std::array<double, kMelodyTerms> kMelodyWeights = {
    0.857,   // monophony
    -0.298,  // outsideVoice
    -0.055,  // range
    -4.249,  // leaps
    4.131,   // repeats, up to half the moves
    -0.359,  // rhythmVariety
    0.148,   // barRepeats
    4.500,   // presence: coverage, up to half the song
    2.113,   // topLine
    1.892,   // onsetShare, up to half the busiest voice's
    5.380,   // velocity
    -2.407,  // chords
    -2.344,  // fast
    2.282,   // phrases
    -4.597,  // longRests
};
// A track named as the melody tips a close choice, never a clear one.
constexpr double kNamedMelody = 1;

}  // namespace

const std::array<const char*, kMelodyTerms> kMelodyTermNames = {
    "monophony", "outsideVoice", "range",    "leaps",      "repeats",  "rhythmVariety", "barRepeats",
    "presence",  "topLine",      "onsetShare", "velocity", "chords",   "fast",          "phrases",
    "longRests"};

std::array<double, kMelodyTerms> MelodyTerms(const MelodyFeatures& f) {
    // Repeated keys count up to half the moves (accompaniment figures repeat
    // keys as well), presence and onsets up to half (accompaniment plays
    // throughout: more counts for nothing).
    return {f.monophony,
            f.outsideVoice,
            f.range,
            f.leaps,
            std::min(f.repeats, 0.5),
            f.rhythmVariety,
            f.barRepeats,
            std::min(f.coverage, 0.5) / 0.5,
            f.topLine,
            std::min(f.onsetShare, 0.5) / 0.5,
            f.velocity,
            f.chords,
            f.fast,
            f.phrases,
            f.longRests};
}

MelodyChoice ChooseMelodyVoice(const std::vector<MelodyCandidate>& voices, int division, std::int64_t barTicks) {
    MelodyChoice choice;
    if (voices.empty()) return choice;
    // As a file can give them: at most 32767 ticks a quarter note, bars of at most 2^28 ticks.
    const std::int64_t perQuarter = std::clamp(division, 1, 32767);
    barTicks = barTicks <= 0 ? 4 * perQuarter : std::min<std::int64_t>(barTicks, std::int64_t{1} << 28);

    std::uint64_t songStart = std::numeric_limits<std::uint32_t>::max(), songEnd = 0;
    std::size_t noteCount = 0;
    for (const auto& v : voices) {
        for (const VoiceNote& n : v.notes) {
            songStart = std::min<std::uint64_t>(songStart, n.start);
            songEnd = std::max<std::uint64_t>(songEnd, std::max(n.start, n.end));
        }
        noteCount += v.notes.size();
    }
    if (noteCount == 0) {
        choice.features.resize(voices.size());
        choice.scores.assign(voices.size(), 0.0);
        return choice;
    }
    const double songLength = static_cast<double>(std::max<std::uint64_t>(1, songEnd - songStart));

    TopLine top(songEnd, perQuarter, noteCount);
    std::vector<std::vector<Onset>> onsets(voices.size());
    std::vector<VoiceNote> sorted;
    for (std::size_t i = 0; i < voices.size(); ++i) {
        // Notes out of order, or keys beyond the keyboard (read as its top key): a mended copy.
        const std::vector<VoiceNote>* notes = &voices[i].notes;
        const auto byStart = [](const VoiceNote& a, const VoiceNote& b) { return a.start < b.start; };
        if (!std::is_sorted(notes->begin(), notes->end(), byStart) ||
            std::any_of(notes->begin(), notes->end(), [](const VoiceNote& n) { return n.key > 127; })) {
            sorted = *notes;
            for (VoiceNote& n : sorted) n.key = std::min<std::uint8_t>(n.key, 127);
            std::stable_sort(sorted.begin(), sorted.end(), byStart);
            notes = &sorted;
        }
        choice.features.push_back(Describe(*notes, perQuarter, barTicks, onsets[i]));
        choice.features.back().coverage /= songLength;
        for (const VoiceNote& n : *notes) top.Add(static_cast<std::uint32_t>(i + 1), n);
    }

    int mostOnsets = 1;
    for (const auto& f : choice.features) mostOnsets = std::max(mostOnsets, f.onsets);
    for (std::size_t i = 0; i < voices.size(); ++i) {
        MelodyFeatures& f = choice.features[i];
        int accompanied = 0, above = 0;
        for (const Onset& o : onsets[i]) {
            const std::uint8_t others = top.Others(static_cast<std::uint32_t>(i + 1), o.tick);
            if (others == 0) continue;
            ++accompanied;
            if (o.key + 1 >= others) ++above;
        }
        f.topLine = accompanied > 0 ? static_cast<double>(above) / accompanied : 0.5;
        f.onsetShare = static_cast<double>(f.onsets) / mostOnsets;

        double score = 0;
        if (f.onsets > 0) {
            const auto terms = MelodyTerms(f);
            for (std::size_t t = 0; t < kMelodyTerms; ++t) score += kMelodyWeights[t] * terms[t];
            score += voices[i].namedMelody ? kNamedMelody : 0;
        } else {
            score = -std::numeric_limits<double>::infinity();
        }
        choice.scores.push_back(score);
        if (score > choice.scores[choice.voice]) choice.voice = i;
    }
    return choice;
}

}  // namespace liedtaster
