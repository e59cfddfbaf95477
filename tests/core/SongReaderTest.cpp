/*
 * Pins down how song text becomes records. The helper Song turns UTF-8 literals into UTF-16 and
 * passes them to ReadSongText, and the tests compare the pitch and syllable of what comes back.
 * One table covers single lines; the other tests cover order, lines after the E line and text
 * without notes.
 */
#include <gtest/gtest.h>

#include "SongReader.h"
#include "TestHelpers.h"

using namespace liedtaster;
using liedtaster::testing::S;
using liedtaster::testing::Song;
using liedtaster::testing::U;

namespace {

struct LineCase {
    const char* line;
    bool kept;
    int pitch;
    const char* syllable;
};

// Each row is one song line read on its own.
TEST(SongReader, ReadsOneLine) {
    // A line splits at single spaces: the fourth field is the pitch, the rest the syllable, so a
    // doubled space moves the fields by one. Pitches keep their low eight bits, so -130 gives 126;
    // an unreadable one gives the -128 of a line break.
    const LineCase cases[] = {
        {"#TITLE:Song", false, 0, ""},
        {"E", false, 0, ""},
        {"F 10 2 5 la", false, 0, ""},
        {"R 12 2 5 la", false, 0, ""},
        {"G 14 2 5 la", false, 0, ""},
        {"P1", false, 0, ""},
        {"", false, 0, ""},
        {" : 12 4 5 la", false, 0, ""},
        {": 12 4 5 Hel", true, 5, "Hel"},
        {"* 16 4 -3  world", true, -3, " world"},
        {"g 20 2 7 lo ", true, 7, "lo "},
        {": 12 4 5 a b c", true, 5, "a b c"},
        {":  12 4 5 Hel", true, 4, "5 Hel"},
        {": 12 4 x la", true, -128, "la"},
        {": 12 4", true, -128, ""},
        {":", true, -128, ""},
        {": 12 4 x5 la", true, 5, "la"},
        {": 12 4 99999999999 la", true, -128, "la"},
        {":\t12 4 5 la x", true, -128, "x"},
        {": 12 4 130 la", true, -126, "la"},
        {": 12 4 -130 la", true, 126, "la"},
        {": 12 4 128 la", true, -128, "la"},
        {": 12 4 -384 la", true, -128, "la"},
        {": 1 2 3 ", true, 3, ""},
        {": 1 2 3 ~", true, 3, "~"},
        {":4 3 9 Hel", true, -128, ""},  // no space after the kind: the pitch text is "Hel"
        {"- 34", true, -128, ""},
        {"-34", true, -128, ""},
        {"-", true, -128, ""},
    };
    for (const auto& c : cases) {
        const auto lines = Song(c.line);
        if (!c.kept) {
            EXPECT_TRUE(lines.empty()) << c.line;
            continue;
        }
        // The size is asserted before lines[0] is read; a failure here ends the whole table.
        ASSERT_EQ(lines.size(), 1u) << c.line;
        EXPECT_EQ(lines[0].Pitch, c.pitch) << c.line;
        EXPECT_EQ(S(lines[0].Syllable), c.syllable) << c.line;
    }
}

TEST(SongReader, KeepsOrderAndReadsPastTheEnd) {
    // The E does not stop reading: the note after it is still the third record.
    const auto lines = Song("#TITLE:x\n\n: 0 1 2 a\n- 3\nE\n* 5 1 7 b\n");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].Pitch, 2);
    EXPECT_EQ(lines[1].Pitch, LineBreakMark);
    EXPECT_EQ(lines[2].Pitch, 7);
    EXPECT_EQ(S(lines[2].Syllable), "b");
}

TEST(SongReader, HeaderOnlyAndEmptyGiveNothing) {
    EXPECT_TRUE(Song("#TITLE:a\n#ARTIST:b\nE").empty());
    EXPECT_TRUE(Song("").empty());
}

}  // namespace
