// Lines of a melody without lyrics, found by phrase. Division 480: an
// eighth note is 240 ticks, a bar of 4/4 1920.

#include "MidiPhrases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "MidiBuilder.h"
#include "MidiSong.h"

using namespace liedtaster;

namespace {

struct Note {
    std::int64_t start, end;
    int key;
};

// A melody written as runs of notes and rests.
struct Melody {
    std::vector<Note> notes;
    std::int64_t now = 0;
    // count notes, each interval after the one before, sounding length ticks.
    Melody& Run(int count, std::int64_t interval, std::int64_t length, int key = 60) {
        for (int i = 0; i < count; ++i, now += interval) notes.push_back({now, now + length, key + i % 5});
        return *this;
    }
    Melody& Rest(std::int64_t ticks) {
        now += ticks;
        return *this;
    }
};

std::vector<std::size_t> LineStarts(const std::vector<Note>& notes, std::vector<PhraseMeter> meters = {},
                                    std::int64_t division = 480) {
    PhraseFinder finder(division, meters);
    for (const Note& n : notes) finder.Add(n.start, n.end, n.key);
    return finder.LineStarts();
}

using Starts = std::vector<std::size_t>;

// Each line of count notes starting at starts holds kMinLineNotes to
// kMaxLineNotes notes (fewer only as the one line of a short melody), and
// the starts ascend.
::testing::AssertionResult ReadableLines(const Starts& starts, std::size_t count) {
    if (count < PhraseFinder::kMinLineNotes) {
        if (starts.empty()) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "lines in a melody of " << count << " notes";
    }
    std::size_t from = 0;
    for (std::size_t i = 0; i <= starts.size(); ++i) {
        const std::size_t to = i < starts.size() ? starts[i] : count;
        if (to <= from) return ::testing::AssertionFailure() << "start " << to << " not after " << from;
        if (to - from < PhraseFinder::kMinLineNotes || to - from > PhraseFinder::kMaxLineNotes)
            return ::testing::AssertionFailure() << "a line of " << (to - from) << " notes from note " << from;
        from = to;
    }
    return ::testing::AssertionSuccess();
}

TEST(MidiPhrases, RestsEndLines) {
    struct Case {
        const char* name;
        std::vector<int> phrases;  // notes per phrase: eighths, a quarter rest after each
        Starts starts;
    };
    const Case cases[] = {
        {"even phrases", {8, 8, 8}, {8, 16}},
        {"phrases of different lengths", {7, 10, 9, 6}, {7, 17, 26}},
        {"a phrase three bars long: split in whole bars, the rests still end lines", {8, 24, 6}, {8, 24, 32}},
    };
    for (const auto& c : cases) {
        Melody m;
        for (const int notes : c.phrases) m.Run(notes, 240, 240).Rest(480);
        const Starts starts = LineStarts(m.notes);
        EXPECT_EQ(starts, c.starts) << c.name;
        EXPECT_TRUE(ReadableLines(starts, m.notes.size())) << c.name;
    }

    // Sixteen bars of interlude: the lines on either side stay phrases.
    Melody interlude;
    interlude.Run(8, 240, 240).Rest(480).Run(8, 240, 240).Rest(16 * 1920);
    interlude.Run(8, 240, 240).Rest(480).Run(8, 240, 240);
    EXPECT_EQ(LineStarts(interlude.notes), (Starts{8, 16, 24}));

    // Motifs of four: lines join some of them, and still break only at rests.
    Melody motifs;
    for (int motif = 0; motif < 4; ++motif) motifs.Run(4, 240, 240).Rest(480);
    const Starts starts = LineStarts(motifs.notes);
    EXPECT_LT(starts.size(), 3u);
    for (const std::size_t at : starts) EXPECT_EQ(at % 4, 0u) << at;
}

TEST(MidiPhrases, GapsAfterHeldOrShortenedNotesEndLines) {
    // Eighths with a held half note after every seventh, then a leap.
    Melody held;
    for (int phrase = 0; phrase < 3; ++phrase) held.Run(6, 240, 240, 60).Run(1, 960, 960, 72);
    EXPECT_EQ(LineStarts(held.notes), (Starts{7, 14}));

    // Quarters on every beat of 3/4, every sixth stopping after an eighth:
    // lines start only after those rests.
    const std::vector<PhraseMeter> waltz{{0, 3, 2}};
    Melody detached;
    for (int phrase = 0; phrase < 4; ++phrase) detached.Run(5, 480, 480).Run(1, 480, 240);
    const Starts starts = LineStarts(detached.notes, waltz);
    EXPECT_FALSE(starts.empty());
    for (const std::size_t at : starts) EXPECT_EQ(at % 6, 0u) << at;
}

TEST(MidiPhrases, LinesStartAfterARestOnTheSameBeat) {
    // Phrases of two bars of 4/4 that start with an upbeat: a quarter rest,
    // an eighth before the bar line, then quarters and a held note; in the
    // middle of each phrase a shorter breath, an eighth rest on the third
    // beat. The lines start on the upbeats, all on the same beat.
    Melody m;
    m.Rest(1920 - 240);
    for (int phrase = 0; phrase < 6; ++phrase) {
        m.Run(1, 240, 240, 67);               // the upbeat
        m.Run(3, 480, 480, 64).Run(1, 480, 240, 62);  // beats 1 to 4, the last one short
        m.Run(2, 480, 480, 60).Run(1, 960, 960, 59);  // a half note on beat 3
        m.Rest(480 + 240);
    }
    Starts upbeats;
    for (std::size_t at = 8; at < m.notes.size(); at += 8) upbeats.push_back(at);
    EXPECT_EQ(LineStarts(m.notes), upbeats);
}

TEST(MidiPhrases, NoLineOfOneOrTwoNotes) {
    // A note or two alone between long rests joins a neighbouring line.
    for (const int alone : {1, 2}) {
        Melody m;
        m.Run(6, 240, 240).Rest(1920).Run(alone, 240, 240).Rest(1920).Run(6, 240, 240);
        const Starts starts = LineStarts(m.notes);
        EXPECT_TRUE(ReadableLines(starts, m.notes.size())) << alone;
        EXPECT_EQ(starts.size(), 1u) << alone;
    }

    // Random melodies: rhythms of sixteenths to whole notes, rests, a few
    // time signatures.
    std::mt19937 random(20260115);
    const auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    for (int song = 0; song < 200; ++song) {
        Melody m;
        for (int i = pick(0, 300); i > 0; --i) {
            const std::int64_t length = 120 * pick(1, 16);
            m.Run(1, length, length * pick(1, 4) / 4);
            if (pick(0, 5) == 0) m.Rest(120 * pick(1, 32));
        }
        std::vector<PhraseMeter> meters;
        if (pick(0, 1)) meters.push_back({0, pick(2, 7), pick(1, 3)});
        if (pick(0, 1)) meters.push_back({1920 * pick(1, 8), pick(2, 7), pick(1, 3)});
        const Starts starts = LineStarts(m.notes, meters);
        EXPECT_TRUE(ReadableLines(starts, m.notes.size())) << "song " << song;
    }
}

TEST(MidiPhrases, LongMelodiesKeepTheirLinesAndTheBestScore) {
    // Far more notes than the finder keeps at once (it looks back over the
    // last ones only): phrases parted by rests keep their lines to the end.
    Melody even;
    for (int phrase = 0; phrase < 800; ++phrase) even.Run(8, 240, 240).Rest(480);
    const Starts starts = LineStarts(even.notes);
    ASSERT_EQ(starts.size(), 799u);
    for (std::size_t i = 0; i < starts.size(); ++i) ASSERT_EQ(starts[i], 8 * (i + 1)) << i;

    // A long random melody with changes of metre: no line start moved by a
    // note scores higher than the lines found.
    std::mt19937 random(20270104);
    const auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    Melody m;
    while (m.notes.size() < 7000) {
        const std::int64_t length = 120 * pick(1, 8);
        m.Run(1, length, length * pick(1, 4) / 4);
        if (pick(0, 6) == 0) m.Rest(120 * pick(1, 16));
    }
    const std::vector<PhraseMeter> meters{{0, 4, 2}, {m.notes[2500].start, 3, 2}, {m.notes[5000].start, 6, 3}};
    std::vector<PhraseNote> notes;
    for (const Note& n : m.notes) notes.push_back({n.start, n.end, n.key});
    const Starts found = FindLineStarts(notes, 480, meters);
    ASSERT_TRUE(ReadableLines(found, notes.size()));
    EXPECT_EQ(found, LineStarts(m.notes, meters));
    const double best = LinesScore(notes, 480, meters, found);
    for (std::size_t i = 0; i < found.size(); i += 9) {
        for (const int shift : {-1, 1}) {
            Starts moved = found;
            moved[i] = static_cast<std::size_t>(static_cast<int>(moved[i]) + shift);
            if (!ReadableLines(moved, notes.size())) continue;
            EXPECT_LE(LinesScore(notes, 480, meters, moved), best) << "start " << i << " moved by " << shift;
        }
    }
}

TEST(MidiPhrases, ABonusPerNoteMovesTheLines) {
    // Phrases of eight eighths parted by rests: a large bonus before note 4
    // starts a line there, a large malus before note 8 takes that start
    // away; a bonus of another length than the notes' counts for nothing.
    Melody m;
    for (int phrase = 0; phrase < 3; ++phrase) m.Run(8, 240, 240).Rest(480);
    std::vector<PhraseNote> notes;
    for (const Note& n : m.notes) notes.push_back({n.start, n.end, n.key});
    ASSERT_EQ(FindLineStarts(notes, 480, {}), (Starts{8, 16}));
    std::vector<double> bonus(notes.size(), 0);
    bonus[4] = 1e4;
    bonus[8] = -1e4;
    const Starts moved = FindLineStarts(notes, 480, {}, kPhraseModel, bonus);
    EXPECT_TRUE(ReadableLines(moved, notes.size()));
    EXPECT_NE(std::find(moved.begin(), moved.end(), 4u), moved.end());
    EXPECT_EQ(std::find(moved.begin(), moved.end(), 8u), moved.end());
    bonus.pop_back();
    EXPECT_EQ(FindLineStarts(notes, 480, {}, kPhraseModel, bonus), (Starts{8, 16}));
}

TEST(MidiPhrases, TheRestsOneAndTwoBarsBackAreTerms) {
    // Quarters, a half rest before the note at quarter 6, an eighth rest
    // before 16, then 2/4 from quarter 16 with a quarter rest before 19,
    // 4/4 again from 24. A note sees the rest before the note a bar back as
    // restBarBack and two bars back as restBarsBack, the bar as long as the
    // time signature at the note makes it; no rest there or no note there
    // gives 0.
    const auto index = [](const std::string& name) {
        return static_cast<std::size_t>(std::find(kBoundaryTermNames.begin(), kBoundaryTermNames.end(), name) -
                                        kBoundaryTermNames.begin());
    };
    const std::size_t oneBar = index("restBarBack"), twoBars = index("restBarsBack");
    ASSERT_LT(oneBar, kBoundaryTerms);
    ASSERT_LT(twoBars, kBoundaryTerms);
    const std::vector<std::int64_t> quarters = {0,  1,  2,  3,  6,  7,  8,  9,  10, 11, 12,
                                                13, 14, 15, 16, 17, 19, 20, 21, 22, 23, 24};
    std::vector<PhraseNote> notes;
    for (const std::int64_t q : quarters) notes.push_back({q * 480, q * 480 + (q == 15 ? 240 : 480), 60});
    const auto terms = BoundaryTerms(notes, 480, {{16 * 480, 2, 2}, {24 * 480, 4, 2}});
    // log2(1 + rest / a quarter, the typical interval)
    const double halfRest = std::log2(3), quarterRest = 1, eighthRest = std::log2(1.5);
    struct Case {
        std::int64_t quarter;
        double oneBarBack, twoBarsBack;
    };
    for (const Case c : {Case{6, 0, 0}, Case{8, 0, 0}, Case{10, halfRest, 0}, Case{14, 0, halfRest}, Case{15, 0, 0},
                         Case{20, 0, eighthRest}, Case{21, quarterRest, 0}, Case{23, 0, quarterRest},
                         Case{24, 0, eighthRest}}) {
        const auto z = static_cast<std::size_t>(std::find(quarters.begin(), quarters.end(), c.quarter) -
                                                quarters.begin());
        ASSERT_LT(z, terms.size());
        EXPECT_DOUBLE_EQ(terms[z][oneBar], c.oneBarBack) << "quarter " << c.quarter;
        EXPECT_DOUBLE_EQ(terms[z][twoBars], c.twoBarsBack) << "quarter " << c.quarter;
    }
}

TEST(MidiPhrases, AnEvenRunGetsLinesOfWholeBars) {
    // Equal notes, legato, nothing to say where a phrase ends: the lines
    // between the first and the last are of whole bars, all as long, so
    // they start on one beat (which one is the model's: karaoke lines often
    // start before the bar line).
    struct Case {
        const char* name;
        std::vector<PhraseMeter> meters;
        std::int64_t interval;
        int notes;
        std::size_t barNotes;
    };
    const Case cases[] = {
        {"eighths, no time signature (4/4)", {}, 240, 96, 8},
        {"quarters in 4/4", {{0, 4, 2}}, 480, 96, 4},
        {"quarters in 3/4", {{0, 3, 2}}, 480, 90, 3},
        {"eighths in 6/8", {{0, 6, 3}}, 240, 96, 6},
    };
    for (const auto& c : cases) {
        Melody m;
        m.Run(c.notes, c.interval, c.interval);
        const Starts starts = LineStarts(m.notes, c.meters);
        ASSERT_GE(starts.size(), 3u) << c.name;
        const std::size_t length = starts[1] - starts[0];
        EXPECT_EQ(length % c.barNotes, 0u) << c.name;
        for (std::size_t i = 1; i < starts.size(); ++i) EXPECT_EQ(starts[i] - starts[i - 1], length) << c.name << " " << i;
    }
}

TEST(MidiPhrases, ShortMelodiesAreOneLine) {
    // Too few notes for two lines of three, though a long rest parts the last one.
    for (const int count : {0, 1, 2, 5}) {
        Melody m;
        if (count > 0) m.Run(count - 1, 240, 120).Rest(9600).Run(1, 240, 120);
        EXPECT_EQ(LineStarts(m.notes), Starts{}) << count;
    }
    Melody six;
    six.Run(3, 240, 240).Rest(1920).Run(3, 240, 240);
    EXPECT_EQ(LineStarts(six.notes), (Starts{3}));
}

TEST(MidiPhrases, OddInputStillGivesReadableLines) {
    struct Case {
        const char* name;
        std::vector<Note> notes;
        std::vector<PhraseMeter> meters;
        std::int64_t division;
    };
    std::vector<Note> backwards, huge, ended;
    for (int i = 0; i < 40; ++i) {
        backwards.push_back({1000 - 10 * (i % 7), 500, 60});  // starts not increasing, ends before starts
        huge.push_back({(std::int64_t{1} << 62) - 40 + i, std::int64_t{1} << 62, 60});
        ended.push_back({i * 240, -1, 60});
    }
    const Case cases[] = {
        {"starts out of order", backwards, {}, 480},
        {"ticks beyond any file", huge, {}, 480},
        {"notes that never end", ended, {}, 480},
        {"no division", ended, {}, 0},
        {"odd time signatures", ended, {{960, 0, 2}, {480, 3, 2}, {1920, 5, 40}, {2400, 7, 5}, {-5, 3, 2}}, 7},
    };
    for (const auto& c : cases) {
        const Starts starts = LineStarts(c.notes, c.meters, c.division);
        EXPECT_TRUE(ReadableLines(starts, c.notes.size())) << c.name;
    }
}

// The same finder behind the conversion of a MIDI file.
TEST(MidiPhrases, LinesOfAConvertedFile) {
    using namespace midi_testing;
    const auto body = [](const std::string& bytes) {
        const std::string text = MidiToUltraStar(bytes, u"lied.mid").text;
        const auto from = text.find("#GAP:0\n") + 7;
        return text.substr(from, text.rfind("E\n") - from);
    };
    // Two phrases of four quarters, a half rest between them.
    Track tune;
    for (std::uint32_t i = 0; i < 4; ++i) tune.Note(i * 480, 480, 60 + static_cast<int>(i));
    for (std::uint32_t i = 0; i < 4; ++i) tune.Note(2880 + i * 480, 480, 67 - static_cast<int>(i));
    EXPECT_EQ(body(Smf(0, 480, {tune})),
              ": 0 4 0 ~\n: 4 4 1 ~\n: 8 4 2 ~\n: 12 4 3 ~\n- 24\n: 24 4 7 ~\n: 28 4 6 ~\n: 32 4 5 ~\n: 36 4 4 ~\n");

    // With lyrics their marks say where lines start, though the rest says otherwise.
    Track words;
    words.Lyric(0, "a").Lyric(480, "b").Lyric(960, "/c").Lyric(1440, "d");
    words.Lyric(2880, "e").Lyric(3360, "f").Lyric(3840, "g").Lyric(4320, "h");
    EXPECT_EQ(body(Smf(1, 480, {tune, words})),
              ": 0 4 0 a\n: 4 4 1 b\n- 8\n: 8 4 2 c\n: 12 4 3 d\n: 24 4 7 e\n: 28 4 6 f\n: 32 4 5 g\n: 36 4 4 h\n");
}

}  // namespace
