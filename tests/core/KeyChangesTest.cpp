/*
 * Checks the plans that split a song into sections with a transposition each, and the conversion
 * that follows such a plan. The optimisers are compared with a search that tries the plans one by
 * one, on random songs and settings, and their counts with CountPlan. Plans are then put through
 * ConvertSections, which has to agree with Convert when there is one section and no adjusting, and
 * has to carry the octave from one section to the next. The rest covers what an unplayable note
 * turns into under each choice, and how a song without key changes matches the plain sweep.
 */
#include <gtest/gtest.h>

#include <random>
#include <tuple>

#include "KeyChanges.h"
#include "TestHelpers.h"
#include "Transposition.h"

using namespace liedtaster;
using liedtaster::testing::S;
using liedtaster::testing::Song;

namespace {

ConversionSettings SettingsOf(int item) {
    ConversionSettings s;
    s.TemplateItem = item;
    s.Layout = *LayoutOfItem(item);
    s.Tables.Keys3x7 = Template3x7Major;
    // Items 5 to 8 have an empty template, so nothing is copied for them. Item 5 then keeps the 3
    // x 7 major fill from above; for the others the caller has to fill the layout's table.
    if (const auto values = TemplateOfItem(item); !values.empty())
        std::ranges::copy(values, s.Tables.table(s.Layout).begin());
    return s;
}

// Built-in templates, a 2 x 8 layout that counts no changes, and boxes
// partly empty with repeated pitches.
ConversionSettings RandomSettings(std::mt19937& random) {
    const int item = std::uniform_int_distribution<int>(0, 8)(random);
    ConversionSettings s = SettingsOf(item);
    // About one box in four is left empty and the others get pitches from -14 to 25. With at most
    // 24 boxes for 40 values, repeats are frequent.
    if (TemplateOfItem(item).empty())
        for (auto& v : s.Tables.table(s.Layout))
            v = static_cast<std::int8_t>(random() % 4 == 0 ? -128 : static_cast<int>(random() % 40) - 14);
    // On in two cases of three, so that layouts whose changes go uncounted with the option off
    // take part too.
    s.OctaveSwitch = random() % 3 != 0;
    s.Tildes = random() % 2;
    return s;
}

// Pitches of all lines lie in one row, and Ends holds for each line the index just past its last
// note. Lines of 3, 0 and 2 notes give the ends 3, 3 and 5, so an empty line repeats the end
// before it.
LinePitches RandomSong(std::mt19937& random, int lines, int maxNotes) {
    LinePitches song;
    for (int line = 0; line < lines; ++line) {
        const int notes = static_cast<int>(random() % static_cast<unsigned>(maxNotes + 1));
        for (int n = 0; n < notes; ++n) song.Pitches.push_back(static_cast<std::int8_t>(static_cast<int>(random() % 50) - 20));
        song.Ends.push_back(static_cast<std::uint32_t>(song.Pitches.size()));
    }
    return song;
}

TEST(KeyChanges, DynamicProgrammingFindsWhatTryingEveryPlanFinds) {
    // The fixed seed makes the generator yield the same numbers on each run, so a reported round
    // can be repeated.
    std::mt19937 random(26);
    // Two lines with all 256 transpositions each.
    std::array<std::int8_t, 256> all;
    for (int j = 0; j < 256; ++j) all[static_cast<std::size_t>(j)] = static_cast<std::int8_t>(j - 128);
    for (int round = 0; round < 16; ++round) {
        const auto settings = RandomSettings(random);
        auto song = RandomSong(random, 2, 7);
        // Pitches anywhere, so the transpositions that play them wrap around.
        if (round % 4 == 3)
            for (auto& p : song.Pitches) p = static_cast<std::int8_t>(static_cast<int>(random() % 255) - 127);
        // Two lines with 256 transpositions each allow 256 * 256 = 65,536 assignments, which is
        // still few enough to go through. The longer songs below get six transpositions, at most
        // 6^5 = 7,776 assignments for five lines.
        const PlanBest tried = OptimiseSectionsByTrying(song, settings, all);
        const PlanBest found = OptimiseSections(song, settings);
        // The plans must be identical and not merely equally good, so this also pins down how ties
        // are broken.
        EXPECT_EQ(found.Plan, tried.Plan) << "round " << round;
        EXPECT_EQ(found.Counts, tried.Counts) << "round " << round;
    }
    // Up to five lines among a few transpositions.
    const std::int8_t few[] = {-13, -2, 0, 1, 5, 12};
    for (int round = 0; round < 150; ++round) {
        const auto settings = RandomSettings(random);
        const auto song = RandomSong(random, 1 + round % 5, 6);
        const PlanBest tried = OptimiseSectionsByTrying(song, settings, few);
        const PlanBest found = OptimiseSectionsAmong(song, settings, few);
        ASSERT_EQ(found.Plan, tried.Plan) << "round " << round;
        // The variants get the same song, settings and transpositions and must agree with
        // OptimiseSectionsAmong in both plan and counts.
        const PlanBest allLanes = OptimiseSectionsAllLanes(song, settings, few);
        EXPECT_EQ(allLanes.Plan, found.Plan) << "round " << round;
        EXPECT_EQ(allLanes.Counts, found.Counts) << "round " << round;
        ASSERT_EQ(found.Counts, tried.Counts) << "round " << round;
        // Ranks in full width, as for songs too large for packed ranks.
        const PlanBest wide = OptimiseSectionsWide(song, settings, few);
        EXPECT_EQ(wide.Plan, found.Plan) << "round " << round;
        EXPECT_EQ(wide.Counts, found.Counts) << "round " << round;
        // Counting the finished plan afresh catches totals that went astray during the
        // optimisation even though the plan is right.
        EXPECT_EQ(CountPlan(song, settings, found.Plan), found.Counts) << "round " << round;
    }
}

TEST(KeyChanges, ASongThatModulatesChangesKeyWhereItModulates) {
    // Two lines in C major, then two a semitone higher (D flat major): no one
    // transposition puts all of it on the 3 x 7 major keys.
    const auto song = Song(
        ": 0 1 0 a\n: 1 1 2 b\n: 2 1 4 c\n: 3 1 5 d\n- 4\n: 5 1 7 e\n: 6 1 9 f\n: 7 1 11 g\n- 8\n"
        ": 9 1 1 h\n: 10 1 3 i\n: 11 1 6 j\n- 12\n: 13 1 8 k\n: 14 1 10 l\n: 15 1 0 m\nE\n");
    const auto settings = SettingsOf(0);
    // This guards the premise of the test: a key change pays only if the best single transposition
    // leaves more unplayable notes than a change costs.
    EXPECT_GT(BestOf(Sweep(song, settings)).counts.UnplayableCount, KeyChangeCost);
    const PlanBest best = OptimiseSections(song, settings);
    EXPECT_EQ(best.Plan, (SectionPlan{{0, 0}, {2, -1}}));
    EXPECT_EQ(best.Counts.UnplayableCount, 0);
    EXPECT_EQ(best.Counts.KeyChangeCount, 1);
    const SectionResult shown = ConvertSections(song, settings, best.Plan, UnplayableChoice::X, true);
    EXPECT_EQ(shown.UnplayableCount, 0);
    EXPECT_EQ(shown.KeyChangeCount, 1);
    EXPECT_EQ(S(SectionText(best.Plan[1], 0)), "Zeile 3: -1 (Cis-Dur)");
    EXPECT_EQ(S(SectionText({4, 3}, 4)), "Zeile 5: 3");
}

TEST(KeyChanges, OneSectionWithoutAdjustingIsTheConversionItself) {
    std::mt19937 random(7);
    // The song has a header line, a tilde note, an empty line between two breaks and pitches far
    // outside the keys, so that each of these passes through both conversions.
    const auto song = Song(
        "#BPM:100\n: 0 1 0 Hel\n: 2 2 4 lo \n- 4\n: 6 2 12 world\n: 8 2 -1 ~\n: 10 2 1 x\n- 12\n- 13\n"
        ": 14 1 30 hoch\n: 15 1 -30 tief\n: 16 1 100 weit\nE\n");
    for (int round = 0; round < 40; ++round) {
        ConversionSettings settings = RandomSettings(random);
        settings.Lyrics = random() % 2;
        // Any of the 256 transpositions can come up, including those that make pitches wrap
        // around.
        const auto t = static_cast<std::int8_t>(static_cast<int>(random() % 256) - 128);
        const ConversionResult expected = Convert(song, settings, t, true);
        const SectionResult got = ConvertSections(song, settings, WholeSong(t), UnplayableChoice::X, true);
        EXPECT_EQ(S(got.OutputText), S(expected.OutputText)) << "round " << round;
        EXPECT_EQ(got.UnplayableCount, expected.UnplayableCount);
        EXPECT_EQ(got.OctaveChangeCount, expected.OctaveChangeCount);
        EXPECT_EQ(got.AdjustedCount, 0);
        EXPECT_EQ(got.KeyChangeCount, 0);
    }
}

TEST(KeyChanges, TheOctaveIsCarriedAcrossAKeyChange) {
    // 3 x 8 major: pitch 12 is on the middle octave's last key and the upper
    // octave's first. The first line ends in the upper octave (pitch 24); at
    // transposition 12 the second line's pitch 0 is 12 again, played where
    // the player is, with no switch. A fresh pass would play it in the middle.
    const auto song = Song(": 0 1 24 a\n- 1\n: 2 1 0 b\nE\n");
    const auto settings = SettingsOf(3);
    const SectionResult result = ConvertSections(song, settings, {{0, 0}, {1, 12}}, UnplayableChoice::X, true);
    // The first line is 0 (up) and key 8 of the upper octave. The 1 in the second line is the
    // first key of that same octave; a fresh start would show 8, the last key of the middle one.
    EXPECT_EQ(S(result.OutputText), std::string("08") + std::string(46, ' ') + "a\r\n1" + std::string(48, ' ') + "b");
    EXPECT_EQ(result.OctaveChangeCount, 1);
    EXPECT_EQ(CountPlan(LinePitchesOf(song, settings), settings, {{0, 0}, {1, 12}}).OctaveChangeCount, 1);
}

TEST(KeyChanges, WhatAnUnplayableNoteBecomes) {
    // 3 x 7 major keys: -12..23 on the white keys, so 1 (C sharp) has none.
    const auto major = SettingsOf(0);
    // Just two keys remain, pitch 4 in the lowest octave and pitch 8 in the middle one, so the
    // search has to cross wide gaps.
    ConversionSettings sparse = SettingsOf(5);  // 3 x 7 with boxes typed by the user
    sparse.Tables.Keys3x7.fill(-128);
    sparse.Tables.Keys3x7[3] = 4;
    sparse.Tables.Keys3x7[10] = 8;
    ConversionSettings empty = SettingsOf(6);  // 2 x 8, nothing typed
    empty.Tables.Keys2x8.fill(-128);
    // Near first moves by octaves towards the range of the keys and then takes the closest key,
    // the lower one on a tie. 40 goes over 28 to 16, which has a key. -40 goes over -28 and -16 to
    // -4, which lies between the keys -5 and -3, so -5 wins. Down from -127 on empty boxes must
    // find nothing, although the next value below is the -128 that those boxes hold.
    const std::tuple<const char*, const ConversionSettings*, UnplayableChoice, int, std::optional<int>> cases[] = {
        {"a semitone down", &major, UnplayableChoice::Down, 1, 0},
        {"a semitone up", &major, UnplayableChoice::Up, 1, 2},
        {"down below the lowest key", &major, UnplayableChoice::Down, -13, std::nullopt},
        {"up above the highest key", &major, UnplayableChoice::Up, 24, std::nullopt},
        {"down onto the lowest key", &major, UnplayableChoice::Down, -11, -12},
        {"near: down by octaves", &major, UnplayableChoice::Near, 40, 16},
        {"near: up by octaves, then the lower of two", &major, UnplayableChoice::Near, -40, -5},
        {"near: the lower of two equally near", &major, UnplayableChoice::Near, 1, 0},
        {"near: beyond the range, then nearest", &major, UnplayableChoice::Near, 25, 12},
        {"x stays x", &major, UnplayableChoice::X, 1, std::nullopt},
        {"near with few keys", &sparse, UnplayableChoice::Near, 6, 4},
        {"near with few keys, from above", &sparse, UnplayableChoice::Near, 21, 8},
        {"down with few keys", &sparse, UnplayableChoice::Down, 5, 4},
        {"empty boxes play nothing: down", &empty, UnplayableChoice::Down, -127, std::nullopt},
        {"empty boxes play nothing: near", &empty, UnplayableChoice::Near, 3, std::nullopt},
        {"no wrap below -127", &major, UnplayableChoice::Down, -128, std::nullopt},
    };
    for (const auto& [name, settings, choice, target, expected] : cases) {
        const auto got = AdjustedTarget(settings->Layout, settings->Tables, choice, static_cast<std::int8_t>(target));
        EXPECT_EQ(got ? std::optional<int>(*got) : std::nullopt, expected) << name;
    }
}

TEST(KeyChanges, AdjustedNotesArePressedAndCountedApart) {
    // Pitch 1 has no key: down plays 0, up 2, in the middle octave. 24 lies
    // above the highest key (23): down plays 23, near takes it an octave
    // down onto 12; both in the upper octave, with switches there and back.
    const auto song = Song(": 0 1 1 a\n: 1 1 24 b\n: 2 1 0 c\nE\n");
    const auto settings = SettingsOf(0);
    // The numbers are the unplayable, adjusted and octave change counts. Down turns 24 into 23,
    // which is 9 and key 7, then 8 and key 1 lead back to pitch 0. Up finds no key above 24, so
    // that note stays an X and counts as unplayable, not as adjusted.
    const std::tuple<UnplayableChoice, const char*, int, int, int> cases[] = {
        {UnplayableChoice::X, "XX1", 2, 0, 0},
        {UnplayableChoice::Down, "19781", 0, 2, 2},
        {UnplayableChoice::Up, "2X1", 1, 1, 0},
        {UnplayableChoice::Near, "19181", 0, 2, 2},
    };
    ConversionSettings keysOnly = settings;
    keysOnly.Lyrics = false;
    for (const auto& [choice, keys, unplayable, adjusted, changes] : cases) {
        const auto result = ConvertSections(song, keysOnly, WholeSong(0), choice, true);
        EXPECT_EQ(S(result.OutputText), keys) << UnplayableChoiceName(choice);
        EXPECT_EQ(result.UnplayableCount, unplayable) << UnplayableChoiceName(choice);
        EXPECT_EQ(result.AdjustedCount, adjusted) << UnplayableChoiceName(choice);
        EXPECT_EQ(result.OctaveChangeCount, changes) << UnplayableChoiceName(choice);
    }
}

TEST(KeyChanges, ChoiceNames) {
    for (const auto choice : {UnplayableChoice::X, UnplayableChoice::Down, UnplayableChoice::Up, UnplayableChoice::Near})
        EXPECT_EQ(UnplayableChoiceFromName(UnplayableChoiceName(choice)), choice);
    // Names are matched exactly: the X choice goes by another name than the capital letter, and an
    // empty name selects nothing.
    EXPECT_EQ(UnplayableChoiceFromName("X"), std::nullopt);
    EXPECT_EQ(UnplayableChoiceFromName(""), std::nullopt);
}

TEST(KeyChanges, AnEmptySongIsOneSectionAtTheSweepsChoice) {
    const auto settings = SettingsOf(0);
    const PlanBest best = OptimiseSections(TSongLines{}, settings);
    // Without notes no transposition is better than another, and the tie goes to the lowest, -128.
    EXPECT_EQ(best.Plan, WholeSong(-128));
    EXPECT_EQ(best.Counts, PlanCounts{});
}

TEST(KeyChanges, WithoutAReasonToChangeItPicksWhatTheSweepPicks) {
    std::mt19937 random(3);
    for (int round = 0; round < 30; ++round) {
        const auto settings = RandomSettings(random);
        const auto pitches = RandomSong(random, 1, 20);
        TSongLines song;
        // No line break is added, so the song is a single line and has no place to change key. The
        // syllable is not a tilde, so no note drops out when the Tildes option is off.
        for (const auto p : pitches.Pitches) song.push_back({p, u"la"});
        const PlanBest best = OptimiseSections(song, settings);
        const SweepBest sweep = BestOf(Sweep(song, settings));
        // Equal counts would not be enough here: among equally good transpositions the optimiser
        // has to settle on the same one as the sweep.
        EXPECT_EQ(best.Plan, WholeSong(sweep.transposition)) << "round " << round;
        EXPECT_EQ(best.Counts.UnplayableCount, sweep.counts.UnplayableCount);
        EXPECT_EQ(best.Counts.OctaveChangeCount, sweep.counts.OctaveChangeCount);
    }
}

}  // namespace
