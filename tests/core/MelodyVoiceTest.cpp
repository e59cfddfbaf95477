// The melody voice of a MIDI file without lyrics, chosen from the notes:
// against the parts an arrangement has beside it, whatever the track order,
// channels and names. Division 480: a quarter note is 480 ticks, a bar 1920.

#include "MelodyVoice.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "MidiBuilder.h"
#include "MidiSong.h"

using namespace liedtaster;
using namespace midi_testing;

namespace {

constexpr std::uint32_t kEighth = 240, kBar = 1920;

// A tune of eight bars in quarters, with a dotted quarter, an eighth and a
// half note closing each half; played twice, sixteen bars, 60 notes. Held
// through, or with the last note of every two bars shorter by a breath.
Track& AddTune(Track& t, int channel = 0, std::uint32_t from = 0, std::uint32_t breath = 0) {
    struct Note {
        std::uint32_t start, length;  // eighths
        int key;
    };
    static const Note kHalf[] = {{0, 2, 64},  {2, 2, 64},  {4, 2, 65},  {6, 2, 67},  {8, 2, 67},  {10, 2, 65},
                                 {12, 2, 64}, {14, 2, 62}, {16, 2, 60}, {18, 2, 60}, {20, 2, 62}, {22, 2, 64},
                                 {24, 3, 64}, {27, 1, 62}, {28, 4, 62}};
    static const Note kClose[] = {{24, 3, 62}, {27, 1, 60}, {28, 4, 60}};
    for (std::uint32_t time = 0; time < 2; ++time)
        for (std::uint32_t half = 0; half < 2; ++half) {
            const std::uint32_t at = from + (time * 2 + half) * 4 * kBar;
            const auto add = [&](const Note& n) {
                const bool endsTwoBars = (n.start + n.length) % 16 == 0;
                t.Note(at + n.start * kEighth, n.length * kEighth - (endsTwoBars ? breath : 0), n.key, channel);
            };
            for (const Note& n : kHalf) {
                if (half == 1 && n.start >= 24) break;
                add(n);
            }
            if (half == 1)
                for (const Note& n : kClose) add(n);
        }
    return t;
}

// The chords of the sixteen bars, one a bar: C F G C, four times.
int Root(std::uint32_t bar) {
    static const int kRoots[] = {48, 53, 55, 48};
    return kRoots[bar % 4];
}

// Broken chords in eighths, root, third, fifth, third, twice a bar, below
// the tune: 128 notes, every one on its own.
Track& AddArpeggio(Track& t, int channel) {
    for (std::uint32_t bar = 0; bar < 16; ++bar)
        for (std::uint32_t i = 0; i < 8; ++i) {
            static const int kSteps[] = {0, 4, 7, 4};
            t.Note(bar * kBar + i * kEighth, kEighth, Root(bar) + kSteps[i % 4], channel);
        }
    return t;
}

// The root in quarters, the fifth on the last beat, two octaves down.
Track& AddBass(Track& t, int channel) {
    for (std::uint32_t bar = 0; bar < 16; ++bar)
        for (std::uint32_t beat = 0; beat < 4; ++beat)
            t.Note(bar * kBar + beat * 480, 480, Root(bar) - 12 + (beat == 3 ? 7 : 0), channel);
    return t;
}

// Three-note chords on every beat.
Track& AddBlockChords(Track& t, int channel) {
    for (std::uint32_t bar = 0; bar < 16; ++bar)
        for (std::uint32_t beat = 0; beat < 4; ++beat)
            for (int step : {0, 4, 7}) t.Note(bar * kBar + beat * 480, 470, Root(bar) + step, channel);
    return t;
}

// Chords held through every bar.
Track& AddPad(Track& t, int channel) {
    for (std::uint32_t bar = 0; bar < 16; ++bar)
        for (int step : {12, 16, 19}) t.Note(bar * kBar, kBar, Root(bar) + step, channel);
    return t;
}

// The chosen voice as its track and channel (1 to 16).
std::pair<int, int> Chosen(const std::string& bytes) {
    const MidiVoices list = ListMidiVoices(bytes, u"lied.mid");
    EXPECT_EQ(list.status, MidiStatus::Ok);
    EXPECT_FALSE(list.lyrics);
    if (list.status != MidiStatus::Ok || list.melody < 1) return {-1, -1};
    const MidiVoice& v = list.voices[static_cast<std::size_t>(list.melody - 1)];
    return {v.track, v.channel};
}

TEST(MelodyVoice, TheTuneAgainstEachAccompaniment) {
    // The tune in track 2 (channel 5), the accompaniment in track 1; then
    // the other way round.
    struct Case {
        const char* name;
        Track& (*add)(Track&, int);
    };
    const Case cases[] = {
        {"broken chords, more notes on their own than the tune", AddArpeggio},
        {"a bass line, more notes than the tune", AddBass},
        {"block chords", AddBlockChords},
        {"a held pad", AddPad},
    };
    for (const auto& c : cases) {
        Track accompaniment, tune;
        c.add(accompaniment, 0);
        AddTune(tune, 4);
        EXPECT_EQ(Chosen(Smf(1, 480, {accompaniment, tune})), std::make_pair(1, 5)) << c.name;
        EXPECT_EQ(Chosen(Smf(1, 480, {tune, accompaniment})), std::make_pair(0, 5)) << c.name;
    }
}

TEST(MelodyVoice, TheSungLineBeatsAFigureAboveIt) {
    // Beside the tune, in its register, a part as loud and as present, on
    // its own, never leaping and never repeating a bar: in sixteenths (only
    // the term for them tells it from the tune), or in two-note chords.
    struct Case {
        const char* name;
        std::uint32_t step;  // ticks from one onset to the next
        bool chords;
    };
    const Case cases[] = {
        {"sixteenths", 120, false},
        {"two-note chords in eighths", 240, true},
    };
    for (const auto& c : cases) {
        Track tune, figure;
        AddTune(tune, 0);
        std::uint32_t walk = 7;
        for (std::uint32_t at = 0; at < 16 * kBar; at += c.step) {
            walk = walk * 1103515245u + 12345u;  // a new turn every note: no bar repeats another
            const int key = 60 + static_cast<int>((walk >> 16) % 9);
            figure.Note(at, c.step, key, 1);
            if (c.chords) figure.Note(at, c.step, key + 4, 1);
        }
        EXPECT_EQ(Chosen(Smf(1, 480, {figure, tune})), std::make_pair(1, 1)) << c.name;
        EXPECT_EQ(Chosen(Smf(1, 480, {tune, figure})), std::make_pair(0, 1)) << c.name;
    }
}

TEST(MelodyVoice, ALineThatBreathesBeatsOnePlayedThrough) {
    // The same tune twice, in the same register and rhythm: held through
    // in the first track, with a breath of an eighth note every two bars in
    // the second. Only the phrases tell them apart (equal scores would go
    // to the first); a breath of a sixteenth is no rest.
    struct Case {
        const char* name;
        std::uint32_t breath;
        int track;
    };
    const Case cases[] = {{"an eighth", kEighth, 1}, {"a sixteenth", kEighth / 2, 0}};
    for (const auto& c : cases) {
        Track through, breathing;
        AddTune(through, 0);
        AddTune(breathing, 1, 0, c.breath);
        EXPECT_EQ(Chosen(Smf(1, 480, {through, breathing})).first, c.track) << c.name;
    }
}

TEST(MelodyVoice, TheSameTuneWhateverTheOrderAndChannels) {
    // A band of four parts, in every order of its tracks and with the
    // channels renumbered; the song text is the tune's every time.
    const auto band = [](const std::vector<int>& order, const std::vector<int>& channels) {
        std::vector<Track> parts(4);
        AddArpeggio(parts[0], channels[0]);
        AddBass(parts[1], channels[1]);
        AddBlockChords(parts[2], channels[2]);
        AddTune(parts[3], channels[3]);
        std::vector<Track> tracks;
        for (int i : order) tracks.push_back(parts[static_cast<std::size_t>(i)]);
        return Smf(1, 480, tracks);
    };
    Track alone;
    const std::string expected = MidiToUltraStar(Smf(0, 480, {AddTune(alone)}), u"lied.mid").text;
    std::vector<int> order{0, 1, 2, 3};
    const std::vector<std::vector<int>> channelings{{0, 1, 2, 3}, {15, 7, 0, 10}, {3, 2, 1, 0}, {4, 12, 8, 15}};
    int files = 0;
    do {
        const auto& channels = channelings[static_cast<std::size_t>(files++ % 4)];
        const std::string bytes = band(order, channels);
        const MidiVoices list = ListMidiVoices(bytes, u"lied.mid");
        ASSERT_EQ(list.voices.size(), 4u);
        const MidiVoice& chosen = list.voices[static_cast<std::size_t>(list.melody - 1)];
        EXPECT_EQ(chosen.channel, channels[3] + 1) << files;
        EXPECT_EQ(MidiToUltraStar(bytes, u"lied.mid").text, expected) << files;
    } while (std::next_permutation(order.begin(), order.end()));
}

TEST(MelodyVoice, PercussionIsNeverTheMelody) {
    // The tune played on channel 10, in a track of its own or beside the
    // broken chords in theirs.
    Track drums, chords;
    AddTune(drums, 9);
    AddArpeggio(chords, 0);
    Track both = chords;
    AddTune(both, 9);
    for (const std::string& bytes : {Smf(1, 480, {drums, chords}), Smf(0, 480, {both})}) {
        const MidiVoices list = ListMidiVoices(bytes, u"lied.mid");
        ASSERT_EQ(list.voices.size(), 1u);
        EXPECT_EQ(list.voices[0].channel, 1);
        EXPECT_EQ(list.melody, 1);
    }
}

TEST(MelodyVoice, ANameTipsOnlyACloseChoice) {
    // A pad in a track named "Melody" loses to the tune with no name.
    Track pad, tune;
    AddPad(pad.Name("Melody"), 0);
    AddTune(tune, 1);
    EXPECT_EQ(Chosen(Smf(1, 480, {pad, tune})), std::make_pair(1, 2));

    // The same tune in two tracks: the second wins if its name says it is the melody.
    struct Case {
        const char* name;
        int track;
    };
    const Case cases[] = {
        {"Melody", 1}, {"Lead Vocal", 1}, {"Gesangsstimme", 1}, {"Solo Piano", 1}, {"SING", 1},
        {"Flute", 0},  {"Piano", 0},      {"", 0},
    };
    for (const auto& c : cases) {
        Track first, second;
        AddTune(first, 0);
        AddTune(second.Name(c.name), 1);
        EXPECT_EQ(Chosen(Smf(1, 480, {first, second})).first, c.track) << c.name;
    }
}

TEST(MelodyVoice, LyricsStillDecide) {
    // The syllables fall on the broken chords: they are the melody, though
    // the tune beside them looks more like one.
    Track tune, chords, words;
    AddTune(tune, 1);
    AddArpeggio(chords, 0);
    for (std::uint32_t i = 0; i < 128; ++i) words.Lyric(i * kEighth, "la");
    const MidiVoices list = ListMidiVoices(Smf(1, 480, {tune, chords, words}), u"lied.mid");
    EXPECT_TRUE(list.lyrics);
    EXPECT_EQ(list.melody, 2);
}

TEST(MelodyVoice, LongFilesAreJudgedByTheirOpening) {
    // 300 times the sixteen bars: 38,400 notes of broken chords (more than
    // are kept for the choice), 18,000 of the tune.
    Track chords, tune;
    for (std::uint32_t time = 0; time < 300; ++time) {
        AddTune(tune, 1, time * 16 * kBar);
        for (std::uint32_t i = 0; i < 128; ++i) chords.Note((time * 128 + i) * kEighth, kEighth, 48 + 4 * (i % 3), 0);
    }
    EXPECT_EQ(Chosen(Smf(1, 480, {chords, tune})), std::make_pair(1, 2));
    EXPECT_EQ(Chosen(Smf(1, 480, {tune, chords})), std::make_pair(0, 2));
}

TEST(MelodyVoice, OneVoiceIsTheMelody) {
    Track chords;
    AddBlockChords(chords, 3);
    const MidiVoices list = ListMidiVoices(Smf(0, 480, {chords}), u"lied.mid");
    ASSERT_EQ(list.voices.size(), 1u);
    EXPECT_EQ(list.melody, 1);
}

// The choice itself, from plain notes.
MelodyCandidate Line(std::vector<VoiceNote> notes) { return {std::move(notes), false}; }

TEST(MelodyVoice, DegenerateVoicesAreChosenSafely) {
    EXPECT_EQ(ChooseMelodyVoice({}, 480, 1920).voice, 0u);

    constexpr std::uint32_t kLast = std::numeric_limits<std::uint32_t>::max();
    struct Case {
        const char* name;
        std::vector<MelodyCandidate> voices;
        int division;
        std::int64_t barTicks;
        std::size_t voice;
    };
    const Case cases[] = {
        {"no notes anywhere", {Line({}), Line({})}, 480, 1920, 0},
        {"only the third voice has notes", {Line({}), Line({}), Line({{0, 480, 60}})}, 480, 1920, 2},
        {"notes of no length", {Line({{0, 0, 60}, {0, 0, 64}}), Line({{0, 480, 60}, {480, 960, 62}})}, 480, 1920, 1},
        {"ends before starts", {Line({{480, 0, 60}, {960, 10, 62}}), Line({})}, 480, 1920, 0},
        {"notes at the end of time", {Line({{0, 480, 60}}), Line({{kLast - 1, kLast, 62}, {kLast, kLast, 64}})}, 480,
         1920, 0},
        {"division 0 and no bar length", {Line({{0, 10, 60}, {10, 20, 62}}), Line({{0, 20, 48}})}, 0, 0, 0},
        {"keys beyond the keyboard", {Line({{0, 480, 200}}), Line({{0, 480, 60}})}, 480, 1920, 1},
        {"not in start order", {Line({{960, 1440, 64}, {0, 480, 60}, {480, 960, 62}}), Line({{0, 1440, 36}})}, 480,
         1920, 0},
    };
    for (const auto& c : cases) {
        const MelodyChoice choice = ChooseMelodyVoice(c.voices, c.division, c.barTicks);
        EXPECT_EQ(choice.voice, c.voice) << c.name;
        EXPECT_EQ(choice.scores.size(), c.voices.size()) << c.name;
        EXPECT_EQ(choice.features.size(), c.voices.size()) << c.name;
    }
}

TEST(MelodyVoice, FeaturesOfSimpleLines) {
    // Quarter notes C D E G three bars long, softer in the last bar: alone
    // all the time; the third bar the second's figure (the first bar's
    // first note has no move before it).
    std::vector<VoiceNote> line;
    for (std::uint32_t i = 0; i < 12; ++i) {
        static const std::uint8_t kKeys[] = {60, 62, 64, 67};
        line.push_back({i * 480, i * 480 + 480, kKeys[i % 4], static_cast<std::uint8_t>(i < 8 ? 100 : 70)});
    }
    // Low two-note chords held a bar each, the second one's top note on
    // into a third bar.
    const std::vector<VoiceNote> chords{{0, 1920, 36}, {0, 1920, 40}, {1920, 3840, 41}, {1920, 4800, 45}};
    const MelodyChoice choice = ChooseMelodyVoice({Line(line), Line(chords)}, 480, 1920);
    const MelodyFeatures& l = choice.features[0];
    const MelodyFeatures& c = choice.features[1];
    EXPECT_EQ(l.onsets, 12);
    EXPECT_DOUBLE_EQ(l.monophony, 1.0);
    EXPECT_DOUBLE_EQ(l.barRepeats, 1.0 / 2);
    EXPECT_DOUBLE_EQ(l.leaps, 2.0 / 11);  // G down to C
    EXPECT_DOUBLE_EQ(l.repeats, 0.0);
    EXPECT_DOUBLE_EQ(l.rhythmVariety, 0.0);  // every onset a quarter after the one before
    EXPECT_DOUBLE_EQ(l.topLine, 1.0);        // in its last bar nothing sounds beside it
    EXPECT_DOUBLE_EQ(l.coverage, 1.0);
    EXPECT_DOUBLE_EQ(l.velocity, (8 * 100 + 4 * 70) / 12.0 / 127);
    EXPECT_DOUBLE_EQ(l.chords, 0.0);
    EXPECT_DOUBLE_EQ(l.fast, 0.0);
    EXPECT_EQ(c.onsets, 2);
    EXPECT_DOUBLE_EQ(c.monophony, 960.0 / 4800);  // only the note held on sounds alone
    EXPECT_DOUBLE_EQ(c.coverage, 4800.0 / 5760);
    EXPECT_DOUBLE_EQ(c.onsetShare, 2.0 / 12);
    EXPECT_DOUBLE_EQ(c.topLine, 0.0);
    EXPECT_DOUBLE_EQ(c.outsideVoice, 52 - (40.0 + 45) / 2);
    EXPECT_DOUBLE_EQ(c.chords, 1.0);
    EXPECT_EQ(choice.voice, 0u);
}

TEST(MelodyVoice, PhrasesAndLongRests) {
    // Quarter notes, some shortened or left out: a phrase runs up to a rest
    // of an eighth note or more, and counts if it lasts one to four bars;
    // rests of more than two bars count in full against the time from the
    // first onset to the last one's end.
    struct Case {
        const char* name;
        std::uint32_t bars;    // of quarter notes
        std::uint32_t rest;    // ticks cut from the last quarter of every phrase
        std::uint32_t phrase;  // quarters a phrase
        std::uint32_t gap;     // bars left out after the first phrase
        double phrases, longRests;
    };
    const Case cases[] = {
        {"three bars held through: one phrase", 3, 0, 12, 0, 1, 0},
        {"six bars held through: too long", 6, 0, 24, 0, 0, 0},
        {"two-bar phrases, an eighth's breath", 6, kEighth, 8, 0, 1, 0},
        {"a sixteenth is no breath", 6, kEighth / 2, 8, 0, 0, 0},
        {"half-bar phrases: too short", 4, kEighth, 2, 0, 0, 0},
        {"a rest of three bars in seven", 4, 0, 8, 3, 1, 3.0 / 7},
        {"a rest of two bars counts for nothing", 4, 0, 8, 2, 1, 0},
    };
    for (const auto& c : cases) {
        std::vector<VoiceNote> line;
        const std::uint32_t quarters = c.bars * 4;
        for (std::uint32_t i = 0; i < quarters; ++i) {
            const std::uint32_t start = i * 480 + (i >= c.phrase ? c.gap * kBar : 0);
            const bool last = (i + 1) % c.phrase == 0 && i + 1 < quarters;
            line.push_back({start, start + 480 - (last ? c.rest : 0), static_cast<std::uint8_t>(60 + i % 5)});
        }
        const MelodyChoice choice = ChooseMelodyVoice({Line(line), Line({{0, 480, 40}})}, 480, 1920);
        EXPECT_DOUBLE_EQ(choice.features[0].phrases, c.phrases) << c.name;
        EXPECT_DOUBLE_EQ(choice.features[0].longRests, c.longRests) << c.name;
    }
}

TEST(MelodyVoice, NotesArePairedKeyByKey) {
    std::vector<VoiceNote> notes;
    NotePairing pairing;
    pairing.On(notes, 0, 60, 100);
    pairing.On(notes, 0, 64, 100);
    pairing.Off(notes, 480, 64);
    pairing.On(notes, 480, 60, 100);  // struck again: the first 60 ends here, its own off later ends nothing
    pairing.Off(notes, 500, 60);
    pairing.Off(notes, 960, 60);
    pairing.On(notes, 960, 67, 100);
    pairing.Off(notes, 970, 128);  // no such key
    pairing.On(notes, 970, -1, 100);
    pairing.On(notes, 980, 50, 300);  // a velocity beyond 127 reads as 127
    pairing.Off(notes, 990, 50);
    pairing.End(notes, 1200);  // 67 never ended
    pairing.Off(notes, 1300, 67);
    ASSERT_EQ(notes.size(), 5u);
    const std::pair<std::uint32_t, std::uint32_t> expected[] = {{0, 480}, {0, 480}, {480, 960}, {960, 1200}, {980, 990}};
    for (std::size_t i = 0; i < notes.size(); ++i) {
        EXPECT_EQ(notes[i].start, expected[i].first) << i;
        EXPECT_EQ(notes[i].end, expected[i].second) << i;
    }
    EXPECT_EQ(notes[3].key, 67);
    EXPECT_EQ(notes[4].velocity, 127);
}

}  // namespace
