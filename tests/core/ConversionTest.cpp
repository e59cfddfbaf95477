/*
 * Checks the conversion of a song into lines of key symbols, octave switches and lyrics, together
 * with the key lookup underneath it. The cases start from settings built per template item, change
 * the options or boxes under test, convert a short song and compare text and counts with values
 * worked out by hand. Two pairs of implementations are also held against each other: Convert with
 * ConvertLiteral, and KeyLookup with FindKey. A key table entry of -128 stands for an empty box
 * throughout, so several cases make sure that it never acts as a pitch.
 */
#include <gtest/gtest.h>

#include <random>

#include "Conversion.h"
#include "TestHelpers.h"

using namespace liedtaster;
using liedtaster::testing::S;
using liedtaster::testing::Song;

namespace {

std::string Spaces(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

// Settings as a fresh start leaves them after choosing the item.
ConversionSettings ForItem(int item) {
    ConversionSettings s;
    s.Layout = *LayoutOfItem(item);
    s.TemplateItem = item;
    // The order matters: both 8-key tables are emptied and the 3 x 7 table gets its major fill
    // before the item's template goes over the table of its own layout. An item without a
    // template, such as 6, copies nothing and keeps its 2 x 8 boxes at -128.
    s.Tables.Keys2x8.fill(-128);
    s.Tables.Keys3x8.fill(-128);
    std::ranges::copy(Template3x7Major, s.Tables.Keys3x7.begin());
    const auto values = TemplateOfItem(item);
    std::ranges::copy(values, s.Tables.table(s.Layout).begin());
    return s;
}

// A melody that rises and falls through the 3 x 7 octaves, with a tilde note
// and an unplayable one.
constexpr const char* kWorkedExample =
    ": 0 2 0 Hel\n: 2 2 4 lo \n- 4\n: 6 2 12 world\n: 8 2 -1 ~\n: 10 2 1 x\nE\n";

struct ExampleCase {
    const char* name;
    bool octaveSwitch, lyrics, tildes;
    std::string output;
    int unplayable, changes;
};

TEST(Conversion, WorkedExampleUnderEachOption) {
    // With lyrics on, the gap is 50 minus two for each symbol: "13" leaves 46 and "91887X" leaves
    // 38. In that second line, pitch 12 is 9 (up) and key 1, pitch -1 is two octaves down, 88 and
    // key 7, and pitch 1 has no key. Without tildes the -1 note drops out of both keys and lyrics,
    // which saves the two downward changes. With the switch option off the 3 x 7 layout hides the
    // symbols but still counts 3 changes.
    const ExampleCase cases[] = {
        {"all on", true, true, true,
         "13" + Spaces(46) + "Hello \r\n91887X" + Spaces(38) + "world~x", 1, 3},
        {"tildes off", true, true, false,
         "13" + Spaces(46) + "Hello \r\n91X" + Spaces(44) + "worldx", 1, 1},
        {"octave switch off", false, true, true,
         "13" + Spaces(46) + "Hello \r\n17X" + Spaces(44) + "world~x", 1, 3},
        {"lyrics off", true, false, true, "13\r\n91887X", 1, 3},
    };
    const auto song = Song(kWorkedExample);
    for (const auto& c : cases) {
        auto settings = ForItem(0);
        settings.OctaveSwitch = c.octaveSwitch;
        settings.Lyrics = c.lyrics;
        settings.Tildes = c.tildes;
        // Both converters share a signature, so one loop holds them to the same expected text and
        // counts.
        for (auto convert : {&Convert, &ConvertLiteral}) {
            const auto result = convert(song, settings, 0, true);
            EXPECT_EQ(S(result.OutputText), c.output) << c.name;
            EXPECT_EQ(result.UnplayableCount, c.unplayable) << c.name;
            EXPECT_EQ(result.OctaveChangeCount, c.changes) << c.name;
        }
        // With false as the last argument no text is built, yet both counts must equal those of
        // the full conversion.
        const auto quiet = Convert(song, settings, 0, false);
        EXPECT_TRUE(quiet.OutputText.empty()) << c.name;
        EXPECT_EQ(quiet.UnplayableCount, c.unplayable) << c.name;
        EXPECT_EQ(quiet.OctaveChangeCount, c.changes) << c.name;
    }
}

struct KeysCase {
    const char* name;
    int item;
    const char* song;
    std::int8_t transposition;
    bool octaveSwitch;
    const char* keys;  // output with the lyrics option off
    int changes;
};

TEST(Conversion, LookupAndSwitchSymbols) {
    // The 3-octave layouts start in the middle octave and the 2-octave one in the lower. Pitch 12
    // may sit on two keys, and the octave being played decides which is used: after 24 on 2 x 8 it
    // is key 1 with no switch, hence "981". In "81997881" the changes are one down, two up and two
    // down, 5 in all. The sum of pitch and transposition is taken as a signed byte, so 100 + 100 =
    // 200 becomes 200 - 256 = -56.
    const KeysCase cases[] = {
        {"2x8 lower octave keeps 12 on key 8", 1, ": 0 1 12 a\n", 0, true, "8", 0},
        {"2x8 upper octave plays 12 on key 1", 1, ": 0 1 24 a\n: 1 1 12 b\n", 0, true, "981", 1},
        {"2x8 item 1 switches up with 9", 1, ": 0 1 14 a\n: 1 1 0 b\n", 0, true, "9291", 2},
        {"2x8 item 4 switches up with 0", 4, ": 0 1 14 a\n: 1 1 0 b\n", 0, true, "0291", 2},
        {"2x8 switch option off counts nothing", 1, ": 0 1 14 a\n: 1 1 0 b\n: 2 1 14 c\n", 0, false, "212", 0},
        {"3x8 from octave 0 goes to the last 12", 3, ": 0 1 -12 a\n: 1 1 12 b\n", 0, true, "91001", 3},
        {"3x8 upper keys 6 to 8", 3, ": 0 1 21 a\n: 1 1 23 b\n: 2 1 24 c\n", 0, true, "0678", 1},
        {"3x8 down two is 99", 3, ": 0 1 24 a\n: 1 1 -12 b\n", 0, true, "08991", 3},
        {"3x7 up two and down two", 0, ": 0 1 -12 a\n: 1 1 23 b\n: 2 1 -12 c\n", 0, true, "81997881", 5},
        {"100 + 100 is looked up as -56", 0, ": 0 1 100 a\n", 100, true, "X", 0},
        {"transposition wraps to a playable pitch", 0, ": 0 1 100 a\n", static_cast<std::int8_t>(-100), true, "1",
         0},
        {"line breaks give empty lines", 0, "- 1\n- 2\n", 0, true, "\r\n\r\n", 0},
        {"unreadable pitch is a line break", 0, ": 0 1 0 a\n: 1 1 y b\n: 2 1 0 c\n", 0, true, "1\r\n1", 0},
    };
    for (const auto& c : cases) {
        auto settings = ForItem(c.item);
        // Without lyrics the output has neither padding nor syllables, so the expected strings
        // hold key symbols and line breaks alone.
        settings.Lyrics = false;
        settings.OctaveSwitch = c.octaveSwitch;
        const auto result = Convert(Song(c.song), settings, c.transposition, true);
        EXPECT_EQ(S(result.OutputText), c.keys) << c.name;
        EXPECT_EQ(result.OctaveChangeCount, c.changes) << c.name;
    }
}

TEST(Conversion, UpwardSwitchOfTwoOctaveItems) {
    EXPECT_EQ(UpwardSwitch2x8(1), u"9");
    EXPECT_EQ(UpwardSwitch2x8(4), u"0");
    EXPECT_EQ(UpwardSwitch2x8(6), u"0");
    EXPECT_EQ(UpwardSwitch2x8(8), u"9");
    // Neither item brings a template, so the 2 x 8 major pitches are copied in by hand. Pitch 14
    // is then key 2 of the upper octave for both, and only the symbol for going up differs.
    for (int item : {6, 8}) {
        auto settings = ForItem(item);
        std::ranges::copy(Template2x8Major, settings.Tables.Keys2x8.begin());
        settings.Lyrics = false;
        EXPECT_EQ(S(Convert(Song(": 0 1 14 a\n"), settings, 0, true).OutputText), item == 6 ? "02" : "92");
    }
}

TEST(Conversion, KeysWithoutPitchNeverPlay) {
    // Item 6 right after start: all 2 x 8 boxes empty.
    auto settings = ForItem(6);
    settings.Lyrics = false;
    // 0 - 128 gives -128, the very value in each 2 x 8 box; a plain comparison would find a key
    // here.
    auto result = Convert(Song(": 0 1 0 a\n"), settings, -128, true);
    EXPECT_EQ(S(result.OutputText), "X");
    EXPECT_EQ(result.UnplayableCount, 1);

    // A note transposed onto -128 is unplayable even where a box is empty.
    settings = ForItem(0);
    settings.Lyrics = false;
    settings.Tables.Keys3x7[0] = -128;
    // 127 + 1 wraps to -128, which box 0 now holds as well. The direct lookup below checks the
    // same rule without the conversion around it.
    result = Convert(Song(": 0 1 127 a\n"), settings, 1, true);
    EXPECT_EQ(S(result.OutputText), "X");
    EXPECT_EQ(FindKey3x7(settings.Tables.Keys3x7, -128, 1), NoKey);
}

TEST(Conversion, PaddingAndPendingLine) {
    auto settings = ForItem(0);
    // The last line is written even when no line break ends it. An empty song therefore gives one
    // padded line, and a single break gives two.
    EXPECT_EQ(S(Convert({}, settings, 0, true).OutputText), Spaces(50));
    EXPECT_EQ(S(Convert(Song("- 1\n"), settings, 0, true).OutputText), Spaces(50) + "\r\n" + Spaces(50));
    // 25 key symbols: no padding at all.
    std::string song;
    for (int i = 0; i < 25; ++i) song += ": 0 1 0 a\n";
    // 25 symbols use up the padding exactly: 50 - 2 * 25 = 0.
    EXPECT_EQ(S(Convert(Song(song), settings, 0, true).OutputText), std::string(25, '1') + std::string(25, 'a'));
    settings.Lyrics = false;
    EXPECT_EQ(S(Convert({}, settings, 0, true).OutputText), "");
}

TEST(KeyLookup, AgreesWithTwoScanOnEveryPitchAndOctave) {
    std::mt19937 random(7);
    std::vector<KeyTables> tables;
    // Items 0 to 3 cover the built-in templates of the three layouts, and item 6 adds a 2 x 8
    // table that is empty throughout.
    for (int item : {0, 1, 2, 3, 6}) tables.push_back(ForItem(item).Tables);
    for (int n = 0; n < 200; ++n) {
        KeyTables t;
        // Few distinct values so that repeats, shared pitches and -128 are common.
        std::uniform_int_distribution<int> value(-4, 4);
        for (auto table : {std::span<std::int8_t>(t.Keys3x7), std::span<std::int8_t>(t.Keys2x8),
                            std::span<std::int8_t>(t.Keys3x8)})
            for (auto& v : table) v = static_cast<std::int8_t>(value(random) == 4 ? -128 : value(random));
        tables.push_back(t);
    }
    for (const auto& t : tables)
        for (KeyLayout layout : {KeyLayout::Layout3x7, KeyLayout::Layout2x8, KeyLayout::Layout3x8}) {
            const KeyLookup lookup(layout, t);
            // The pitch runs as an int and is narrowed inside the loop, because a signed byte
            // can't reach 128 and the loop would not end. Every octave the layout has is tried,
            // since the starting octave can change which of two equal keys is found.
            for (int octave = 0; octave < ShapeOf(layout).octaves; ++octave)
                for (int pitch = -128; pitch < 128; ++pitch) {
                    const auto p = static_cast<std::int8_t>(pitch);
                    const auto o = static_cast<std::uint8_t>(octave);
                    ASSERT_EQ(lookup.find(p, o), FindKey(layout, t, p, o))
                        << "layout " << int(layout) << " octave " << octave << " pitch " << pitch;
                }
        }
}

}  // namespace
