#pragma once
// Which voice of a song carries the melody, judged from its notes alone (pure).

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace liedtaster {

// One note of a voice; ticks saturate at the largest 32-bit value.
struct VoiceNote {
    std::uint32_t start = 0, end = 0;
    std::uint8_t key = 0;
    std::uint8_t velocity = 100;
};

// Pairs one voice's note-ons and note-offs, given in time order, into notes
// appended to a list (in start order). A key struck again while it sounds
// ends the note before; that note's own note-off, still to come, then ends
// nothing. Holds the keys sounding now, so one pairing serves a voice for as
// long as its track is read; End closes what still sounds and starts afresh.
class NotePairing {
public:
    void On(std::vector<VoiceNote>& notes, std::int64_t tick, int key, int velocity);
    void Off(std::vector<VoiceNote>& notes, std::int64_t tick, int key);
    void End(std::vector<VoiceNote>& notes, std::int64_t tick);

private:
    std::array<std::int32_t, 128> sounding_ = Silent();  // index into the notes, -1 for none
    std::array<std::uint16_t, 128> owedOffs_{};
    static std::array<std::int32_t, 128> Silent();
};

struct MelodyCandidate {
    std::vector<VoiceNote> notes;  // in start order
    bool namedMelody = false;      // its track's name says it is the melody
};

// What the score looks at, per voice.
struct MelodyFeatures {
    int onsets = 0;             // note starts, notes within a 32nd note of each other counted once
    double monophony = 0;       // share of the voice's sounding time with one note only
    double meanKey = 0;         // MIDI key of the onsets' top notes, on average
    double outsideVoice = 0;    // semitones the mean key lies outside a sung register (52 to 84)
    double range = 0;           // semitones from the 10th to the 90th percentile of the top notes
    double leaps = 0;           // share of moves from one onset to the next by a fifth or more
    double repeats = 0;         // share of moves to the same key
    double rhythmVariety = 0;   // entropy (bits) of the times between onsets, in 32nd notes
    double barRepeats = 0;      // share of bars played as one of the two bars before
    double coverage = 0;        // share of the song's time the voice sounds
    double topLine = 0;         // share of its onsets, where another voice sounds, at or above all others
    double onsetShare = 0;      // its onsets against the voice with the most
    double velocity = 0;        // of its notes, on average, 0 to 1
    double chords = 0;          // share of onsets of more than one note
    double fast = 0;            // share of moves from one onset to the next after a sixteenth note or less
    double phrases = 0;         // share of onsets in phrases of one to four bars, between rests of an eighth or more
    double longRests = 0;       // share of the time from its first onset to its last in rests of more than two bars
};

// The score's terms: the features as the score counts them (some capped),
// one weight each (kMelodyWeights in MelodyVoice.cpp); the fitting tool
// (bench/MelodyFit.cpp) reads them as melody_accuracy --features writes them.
constexpr std::size_t kMelodyTerms = 15;
extern const std::array<const char*, kMelodyTerms> kMelodyTermNames;
std::array<double, kMelodyTerms> MelodyTerms(const MelodyFeatures& f);

struct MelodyChoice {
    std::size_t voice = 0;  // index of the chosen voice
    std::vector<MelodyFeatures> features;
    std::vector<double> scores;  // the chosen voice has the highest, the earliest of equal ones
};

// division: ticks per quarter note; barTicks: the length of a bar (the
// first time signature's). With no candidates the choice is voice 0.
MelodyChoice ChooseMelodyVoice(const std::vector<MelodyCandidate>& voices, int division, std::int64_t barTicks);

}  // namespace liedtaster
