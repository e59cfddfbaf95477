/*
 * Checks that the counts for all 256 transpositions agree between several ways of computing them,
 * and that the right transposition and key name follow. Settings and songs, random or handmade, go
 * to SweepLiteral for the reference counts. Sweep takes the same song, while SweepPitchesWith gets
 * just the pitches that LookedUpPitches lets through for those settings. The counts for
 * transposition t sit at index t + 128, and BestOf picks one t from the whole table.
 */
#include <gtest/gtest.h>

#include <random>

#include "TestHelpers.h"
#include "Transposition.h"

using namespace liedtaster;
using liedtaster::testing::S;
using liedtaster::testing::Song;

namespace {

TEST(KeyLabel, NamesThePitchClassMovedOntoC) {
    // The label names the pitch class p for which p + t is a multiple of 12: t = 5 gives 7, G, and
    // t = -128 gives 128 mod 12 = 8, As. Item 2 reads as Dorian, with a small letter and gis in
    // place of As; items from 4 up, and -1, give an empty label.
    const std::tuple<int, int, const char*> cases[] = {
        {0, 0, "(C-Dur)"},     {1, 0, "(H-Dur)"},      {-1, 0, "(Cis-Dur)"},  {5, 0, "(G-Dur)"},
        {12, 0, "(C-Dur)"},    {-12, 0, "(C-Dur)"},    {127, 0, "(F-Dur)"},   {-128, 0, "(As-Dur)"},
        {-56, 1, "(As-Dur)"},  {2, 3, "(B-Dur)"},      {3, 2, "(a-Dorisch)"}, {0, 2, "(c-Dorisch)"},
        {-128, 2, "(gis-Dorisch)"}, {0, 4, ""},          {7, 5, ""},            {7, 6, ""},
        {7, 7, ""},            {7, 8, ""},             {7, -1, ""},
    };
    for (const auto& [t, item, label] : cases)
        EXPECT_EQ(S(KeyLabel(static_cast<std::int8_t>(t), item)), label) << "t " << t << " item " << item;
}

// Items 0 to 4 as after start, items 6 to 8 with partly filled boxes.
ConversionSettings RandomSettings(std::mt19937& random) {
    ConversionSettings s;
    const int item = std::uniform_int_distribution<int>(0, 8)(random);
    s.TemplateItem = item;
    s.Layout = *LayoutOfItem(item);
    std::uniform_int_distribution<int> pitch(-20, 30);
    // -128 is the value of an empty box, so about one key in five is left out.
    for (auto table :
         {std::span<std::int8_t>(s.Tables.Keys3x7), std::span<std::int8_t>(s.Tables.Keys2x8),
          std::span<std::int8_t>(s.Tables.Keys3x8)})
        for (auto& v : table) v = static_cast<std::int8_t>(random() % 5 == 0 ? -128 : pitch(random));
    // The template is written last, over the random values of the active layout's table alone. The
    // two other tables stay random, so a sweep reading the wrong one would give different counts.
    if (const auto values = TemplateOfItem(item); !values.empty())
        std::ranges::copy(values, s.Tables.table(s.Layout).begin());
    s.OctaveSwitch = random() % 2;
    s.Lyrics = random() % 2;
    s.Tildes = random() % 2;
    return s;
}

TSongLines RandomSong(std::mt19937& random, int notes) {
    TSongLines song;
    std::uniform_int_distribution<int> pitch(-128, 127);
    for (int i = 0; i < notes; ++i) {
        const int kind = static_cast<int>(random() % 10);
        if (kind == 0) {
            song.push_back({LineBreakMark, {}});
        } else {
            // The remainder keeps its sign, so kinds 1 to 4 stay within -39 to 39, while kinds 5
            // to 9 span -128 to 127.
            song.push_back({static_cast<std::int8_t>(kind < 5 ? pitch(random) % 40 : pitch(random)),
                            kind == 9 ? u"~" : u"la"});
        }
    }
    return song;
}

// The settings decide which notes are looked up, so the list is valid only together with the
// settings it was built from.
std::vector<std::int8_t> LookedUpPitches(const TSongLines& song, const ConversionSettings& settings) {
    std::vector<std::int8_t> pitches;
    for (const auto& line : song)
        if (IsLookedUp(line, settings)) pitches.push_back(line.Pitch);
    return pitches;
}

TEST(Sweep, EveryVariantAgreesWithTheLiteralPasses) {
    const auto variants = SweepVariantsHere();
    ASSERT_FALSE(variants.empty());
    EXPECT_EQ(variants.front(), SweepVariant::Generic);
    std::mt19937 random(2026);
    for (int round = 0; round < 40; ++round) {
        const auto settings = RandomSettings(random);
        // Lengths across several 127-note counter batches.
        const auto song = RandomSong(random, 1 + static_cast<int>(random() % 600));
        const auto literal = SweepLiteral(song, settings);
        ASSERT_EQ(Sweep(song, settings), literal) << "round " << round;
        const auto pitches = LookedUpPitches(song, settings);
        for (const auto variant : variants)
            ASSERT_EQ(SweepPitchesWith(variant, pitches, settings), literal)
                << "round " << round << " variant " << S(SweepVariantName(variant));
    }
}

TEST(Sweep, CountersSurviveLongSongs) {
    // Far more notes than one 16-bit batch holds; after the first, every note changes octave twice.
    ConversionSettings settings;
    settings.Tables.Keys3x7 = Template3x7Major;
    TSongLines song;
    // The first note, 23, costs one octave change. Each of the other 39999 jumps between the
    // template's two ends and costs two, 79999 in all, more than the 65535 an unsigned 16-bit
    // counter can hold.
    for (int i = 0; i < 40000; ++i) song.push_back({static_cast<std::int8_t>(i % 2 ? -12 : 23), u"a"});
    const auto literal = SweepLiteral(song, settings);
    EXPECT_EQ(literal[128], (PassCounts{0, 1 + 2 * 39999}));
    const auto pitches = LookedUpPitches(song, settings);
    for (const auto variant : SweepVariantsHere())
        EXPECT_EQ(SweepPitchesWith(variant, pitches, settings), literal) << S(SweepVariantName(variant));
}

TEST(Sweep, BestIsFewestUnplayableThenFewestChangesThenLowest) {
    SweepCounts counts;
    counts.fill({5, 5});
    // -1 and 11 tie on both numbers, so the lower transposition wins.
    counts[-1 + 128] = {0, 2};
    counts[11 + 128] = {0, 2};
    EXPECT_EQ(BestOf(counts).transposition, -1);

    counts.fill({5, 5});
    // A single unplayable note outweighs nine changes: {0, 9} beats {1, 0}.
    counts[3 + 128] = {1, 0};
    counts[100 + 128] = {0, 9};
    EXPECT_EQ(BestOf(counts).transposition, 100);

    counts.fill({0, 0});
    EXPECT_EQ(BestOf(counts).transposition, -128);
}

TEST(Sweep, EmptySongPicksMinus128) {
    ConversionSettings settings;
    settings.Tables.Keys3x7 = Template3x7Major;
    // Without notes all transpositions tie at zero, which leaves the lowest.
    const auto best = BestOf(Sweep({}, settings));
    EXPECT_EQ(best.transposition, -128);
    EXPECT_EQ(S(KeyLabel(best.transposition, 0)), "(As-Dur)");
}

TEST(Sweep, WorkedExampleCountsMatchSinglePasses) {
    ConversionSettings settings;
    settings.Tables.Keys3x7 = Template3x7Major;
    const auto song = Song(": 0 2 0 Hel\n: 2 2 4 lo \n- 4\n: 6 2 12 world\n: 8 2 -1 ~\n: 10 2 1 x\n");
    const auto counts = Sweep(song, settings);
    // This is transposition 0. Pitches 0 and 4 need no change, 12 goes up one octave and -1 down
    // two, three changes together; pitch 1 has no key in the major template and is the one
    // unplayable note.
    EXPECT_EQ(counts[128], (PassCounts{1, 3}));
}

}  // namespace
