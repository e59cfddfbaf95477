// Ranking songs for a collection: rows against the literal optimiser, the
// song header, errors, sorting and the three output texts.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Collection.h"
#include "KeyChanges.h"
#include "KeyLayouts.h"
#include "TestHelpers.h"
#include "Transposition.h"

namespace liedtaster {
namespace {

using namespace std::string_literals;
using testing::S;
using testing::U;

// What "Optimieren" shows for a song under one template: the literal sweep,
// then a real conversion pass at the best transposition.
RankRow Reference(const std::string& bytes, int item, bool octaveSwitch, bool tildes) {
    const auto decoded = DecodeSongFile(bytes);
    // Decoding comes before the cut at the first NUL. In a UTF-16 file each ASCII letter carries a
    // zero byte, so cutting the raw bytes would end such a song after its first character.
    const TSongLines song = ReadSongText(UpToFirstNul(decoded.text));
    ConversionSettings settings;
    settings.Layout = *LayoutOfItem(item);
    // Layout, key box tables and template number must all come from the same item. Mixing items
    // would score the song against a template nobody can choose.
    settings.Tables = ReadKeyBoxes(KeyBoxesAfterChoosing(item));
    settings.OctaveSwitch = octaveSwitch;
    settings.Tildes = tildes;
    settings.TemplateItem = item;
    const SweepBest best = BestOf(SweepLiteral(song, settings));
    const ConversionResult shown = ConvertLiteral(song, settings, best.transposition, true);
    RankRow row;
    row.templateItem = item;
    // Only lines that are looked up under these settings count as notes, so the count is taken
    // after the settings are complete and can change with them.
    for (const auto& line : song) row.notes += IsLookedUp(line, settings) ? 1 : 0;
    row.transposition = best.transposition;
    const auto label = KeyLabel(best.transposition, item);
    // The row holds the key without the label's first and last characters. An empty label, as for
    // item 4, has to be caught first, because substr(1) on an empty string throws.
    row.key = label.empty() ? u"" : label.substr(1, label.size() - 2);
    row.unplayable = shown.UnplayableCount;
    row.octaveChanges = shown.OctaveChangeCount;
    return row;
}

// A melody wandering over five octaves, with tildes and line breaks, so
// every template leaves some notes unplayable.
std::string WanderingSong(unsigned seed, int notes) {
    std::string song = "#TITLE:Wanderer\n#ARTIST:Test\n";
    int pitch = 0;
    for (int i = 0; i < notes; ++i) {
        // Unsigned arithmetic wraps by definition, so a seed yields the same song on every run and
        // a failing case can be repeated.
        seed = seed * 1103515245u + 12345u;
        // The remainder 0 to 10 becomes a step of -5 to 5. It is cast to int before 5 is taken
        // off, since an unsigned 3 - 5 would wrap to a huge number. The clamp keeps the pitch
        // within 30 semitones either side of 0.
        pitch = std::clamp(pitch + static_cast<int>((seed >> 16) % 11) - 5, -30, 30);
        song += ": " + std::to_string(i) + " 1 " + std::to_string(pitch) + (i % 5 == 0 ? " ~\n" : " la\n");
        // A break follows every seventh note and carries the next beat: after the note with i = 6
        // comes "- 7".
        if (i % 7 == 6) song += "- " + std::to_string(i + 1) + "\n";
    }
    return song;
}

// Seven songs, both values of two options and five templates give 140 comparisons with Reference.
// Each compares whole rows, so a difference in any compared field shows up, not only in the
// unplayable count.
TEST(Collection, RowsEqualTheOptimiserForEveryTemplateAndOption) {
    // The s suffix keeps the bytes behind an embedded NUL, which a plain literal would lose on
    // conversion to std::string. The UTF-16 text is split into pieces because "\0" directly
    // followed by the digit 0 would be read as one longer octal escape. In the last song the note
    // at pitch 40 lies behind the NUL and must not be counted.
    const std::vector<std::string> songs = {
        WanderingSong(1, 200), WanderingSong(7, 60), ": 0 1 1 a\n", "",
        // Windows-1252, a UTF-16 file and a NUL that ends the song.
        ": 0 1 0 \xE4\n: 1 1 13 b\n", "\xFF\xFE:\0 \0" "0\0 \0" "1\0 \0" "5\0 \0" "a\0"s,
        ": 0 1 3 a\n\0: 1 1 40 b\n"s};
    for (std::size_t s = 0; s < songs.size(); ++s)
        for (bool octaveSwitch : {true, false})
            for (bool tildes : {true, false}) {
                ScanOptions options;
                options.octaveSwitch = octaveSwitch;
                options.tildes = tildes;
                const auto ranking = RankSong(songs[s], u"lied.txt", options);
                ASSERT_TRUE(ranking.ok);
                // The rows are indexed by template below, so a wrong size has to stop the test
                // here.
                ASSERT_EQ(ranking.rows.size(), 5u);
                for (int item = 0; item < RankTemplateCount; ++item) {
                    RankRow expected = Reference(songs[s], item, octaveSwitch, tildes);
                    RankRow got = ranking.rows[static_cast<std::size_t>(item)];
                    // Reference fills neither path, artist nor title, so they are blanked before
                    // the comparison. The header fields have their own test.
                    got.path = got.artist = got.title = u"";
                    EXPECT_EQ(got, expected) << "song " << s << " item " << item << " octave switch "
                                             << octaveSwitch << " tildes " << tildes;
                }
            }
}

TEST(Collection, TemplatesAreSortedWithoutRepeatsAndEmptySongsRank) {
    ScanOptions options;
    // The list is unsorted, names 4 twice and holds 9 and -1, which are no templates. Only 2 and 4
    // remain, in ascending order.
    options.templates = {4, 2, 4, 9, -1};
    const auto ranking = RankSong("", u"leer.txt", options);
    ASSERT_EQ(ranking.rows.size(), 2u);
    EXPECT_EQ(ranking.rows[0].templateItem, 2);
    EXPECT_EQ(ranking.rows[1].templateItem, 4);
    // No notes: every transposition ties, the lowest wins.
    EXPECT_EQ(ranking.rows[0].notes, 0);
    EXPECT_EQ(ranking.rows[0].transposition, -128);
    // The key is derived from the transposition alone, so a song without notes still gets one
    // where the template has labels.
    EXPECT_EQ(S(ranking.rows[0].key), "gis-Dorisch");
    EXPECT_EQ(ranking.rows[1].key, u"");  // item 4 has no key label
    // With 0 notes there is no share to compute, so a dash stands in for the percentage.
    EXPECT_EQ(S(PlayableShareText(ranking.rows[0])), "-");
}

TEST(Collection, ArtistAndTitleFromTheFirstHeaderLines) {
    struct Case {
        const char* name;
        std::string song;
        std::string artist, title;
    };
    // A tag has to match up to its colon, which is why "#TITLEX:" gives no title. An empty first
    // value still blocks later ones. The UTF-16 case also checks that the CR of a CR LF ending
    // does not end up in the title.
    const Case cases[] = {
        {"plain", "#ARTIST:Nena\n#TITLE:99 Luftballons\n", "Nena", "99 Luftballons"},
        {"spaces trimmed, first wins", "#TITLE:  A b  \n#TITLE:second\n#ARTIST: x\n", "x", "A b"},
        {"tag in any case", "#Artist:Heino\n#title:Blau\n", "Heino", "Blau"},
        {"missing", ": 0 1 0 a\n#TITLEX:no\n", "", ""},
        {"empty value counts as the first", "#TITLE:\n#TITLE:later\n", "", ""},
        {"UTF-16 with CR LF", "\xFF\xFE#\0T\0I\0T\0L\0E\0:\0\xFC\0\r\0\n\0"s, "", "\xC3\xBC"},
        {"Windows-1252", "#ARTIST:Gr\xF6nemeyer\n", "Gr\xC3\xB6nemeyer", ""},
    };
    for (const auto& c : cases) {
        // One template is enough, as the header does not depend on it; asking for template 0 alone
        // yields a single row.
        const auto ranking = RankSong(c.song, u"a.txt", ScanOptions{{0}});
        ASSERT_EQ(ranking.rows.size(), 1u) << c.name;
        EXPECT_EQ(S(ranking.rows[0].artist), c.artist) << c.name;
        EXPECT_EQ(S(ranking.rows[0].title), c.title) << c.name;
    }
}

TEST(Collection, UndecodableSongGivesTheErrorBoxText) {
    // The leading EF BB BF marks the text as UTF-8, and there a lone E4 before a line feed is
    // invalid. The same byte without the mark is accepted as Windows-1252 in the tests above. The
    // last argument is the path that the message names, instead of the short one.
    const auto ranking = RankSong("\xEF\xBB\xBF: 0 1 0 \xE4\n", u"kaputt.txt", {}, u"/lieder/kaputt.txt");
    EXPECT_FALSE(ranking.ok);
    EXPECT_TRUE(ranking.rows.empty());
    EXPECT_EQ(S(ranking.error), "Datei /lieder/kaputt.txt enthält kein gültiges UTF-8.");
}

// Builds a row with 10 notes, so each unplayable note costs exactly 10 % of the playable share.
// Fields not set here keep their defaults, and the expected texts below rely on these being empty
// or 0.
RankRow Row(std::u16string path, int item, int unplayable, int changes) {
    RankRow row;
    row.path = std::move(path);
    row.templateItem = item;
    row.notes = 10;
    row.unplayable = unplayable;
    row.octaveChanges = changes;
    return row;
}

TEST(Collection, SortByUnplayableThenChangesThenPathBytesThenTemplate) {
    // Five rows tie at 0 unplayable notes and 5 changes, so their paths decide, and the two named
    // "a" fall through to the template, 1 before 3. "z" leads with a single change, and "b" comes
    // last despite having none, because its one unplayable note weighs more.
    std::vector<RankRow> rows = {
        Row(u"b", 0, 1, 0), Row(u"a", 3, 0, 5), Row(u"a", 1, 0, 5), Row(u"\uFF21", 0, 0, 5),
        Row(u"\U0001F3B5", 0, 0, 5), Row(u"B", 0, 0, 5), Row(u"z", 2, 0, 1),
    };
    SortRows(rows);
    std::vector<std::pair<std::u16string, int>> order;
    for (const auto& r : rows) order.emplace_back(r.path, r.templateItem);
    // UTF-8 byte order puts U+FF21 before U+1F3B5 (UTF-16 units would not).
    const std::vector<std::pair<std::u16string, int>> expected = {
        {u"z", 2}, {u"B", 0}, {u"a", 1}, {u"a", 3}, {u"\uFF21", 0}, {u"\U0001F3B5", 0}, {u"b", 0}};
    EXPECT_EQ(order, expected);
}

TEST(Collection, CsvQuotesCommasQuotesAndLineBreaks) {
    RankRow row = Row(u"lieder/a,b.txt", 4, 2, 3);
    row.artist = u"Sag \"Hallo\"";
    row.title = u"Zeile 1\nZeile 2\r";
    row.transposition = -7;
    RankRow plain = Row(u"c.txt", 0, 0, 0);
    plain.artist = u"Ä";
    plain.key = u"Fis";
    // A field is quoted only if it needs it, and a quote inside is doubled. Line breaks within a
    // field stay as they are, so one record can span several lines of text. The missing key of the
    // first row is simply an empty field.
    EXPECT_EQ(CsvText({row, plain}),
              "path,artist,title,template,notes,transposition,key,unplayable,octave_changes\n"
              "\"lieder/a,b.txt\",\"Sag \"\"Hallo\"\"\",\"Zeile 1\nZeile 2\r\",4,10,-7,,2,3\n"
              "c.txt,\xC3\x84,,0,10,0,Fis,0,0\n");
}

TEST(Collection, JsonEscapesAndNumbers) {
    RankRow row = Row(u"a\\b\"c.txt", 2, 1, 0);
    row.title = std::u16string(u"\x01\t\n\u00E9\U0001F3B5") + u'\xD800';  // an unpaired surrogate
    row.key = u"gis";
    row.transposition = -128;
    EXPECT_EQ(JsonText({row, Row(u"x", 0, 0, 0)}),
              "[\n"
              "  {\"path\": \"a\\\\b\\\"c.txt\", \"artist\": \"\", \"title\": \"\\u0001\\t\\n\xC3\xA9\xF0\x9F\x8E\xB5"
              "\xEF\xBF\xBD\", \"template\": 2, \"notes\": 10, \"transposition\": -128, \"key\": \"gis\", "
              "\"unplayable\": 1, \"octave_changes\": 0},\n"
              "  {\"path\": \"x\", \"artist\": \"\", \"title\": \"\", \"template\": 0, \"notes\": 10, "
              "\"transposition\": 0, \"key\": \"\", \"unplayable\": 0, \"octave_changes\": 0}\n"
              "]\n");
    // An empty list closes on the same line, unlike the one-object-per-line form above.
    EXPECT_EQ(JsonText({}), "[]\n");
}

TEST(Collection, DisplayWidthCountsWhatATerminalShows) {
    EXPECT_EQ(DisplayWidth(u"abc"), 3);
    EXPECT_EQ(DisplayWidth(u"Gr\u00FC\u00DFe"), 5);
    // Seven UTF-16 units but six columns: the combining mark takes no column of its own.
    EXPECT_EQ(DisplayWidth(u"Gru\u0308sse"), 6);   // combining diaeresis
    EXPECT_EQ(DisplayWidth(u"\u6B4C\u5531"), 4);  // two wide CJK characters
    EXPECT_EQ(DisplayWidth(u"\U0001F3B5"), 2);
}

TEST(Collection, TableAlignsColumnsByDisplayWidth) {
    RankRow wide = Row(u"\u6B4C.txt", 1, 1, 2);
    // The final e carries a combining mark, so the title has six units but five columns. Padding
    // by length would shift the file column of this row.
    wide.title = u"Gr\u00FC\u00DFe\u0308";
    wide.artist = u"Zeile\nzwei";  // a line break never splits a table row
    wide.notes = 3;
    RankRow plain = Row(u"ascii.txt", 2, 12, 0);
    plain.notes = 20;
    plain.title = u"x";
    plain.key = u"cis";
    const std::string table = TableText({wide, plain});
    std::vector<std::u16string> lines;
    // Collects only text that ends in a line feed. The count of three therefore also shows that
    // the last row is terminated and that the break in the artist added no line.
    for (std::size_t start = 0, end; (end = table.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(U(table.substr(start, end - start)));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(S(lines[0]).rfind("Spielbar  Unspielbar  Oktavenwechsel  Vorlage", 0), 0u) << table;
    EXPECT_NE(S(lines[1]).find("66,6 %"), std::string::npos) << table;  // 2 of 3 playable, rounded down
    EXPECT_NE(S(lines[1]).find("2\u00D78 Dur (Fl\u00F6te)"), std::string::npos) << table;
    EXPECT_NE(S(lines[1]).find("Zeile\uFFFDzwei"), std::string::npos) << table;
    // Every column starts at the same display column in every line.
    const auto columnOf = [](const std::u16string& line, std::u16string_view cell) {
        // Measures the text in front of the first match. If the cell is absent, find returns npos
        // and the width of the whole line comes back, so a search text must be present and must
        // not occur earlier in the line.
        return DisplayWidth(std::u16string_view(line).substr(0, line.find(cell)));
    };
    EXPECT_EQ(columnOf(lines[1], u"\u6B4C.txt"), columnOf(lines[0], u"Datei"));
    EXPECT_EQ(columnOf(lines[2], u"ascii.txt"), columnOf(lines[0], u"Datei"));
    // The blank after x keeps the search from matching an x inside a word such as "txt".
    EXPECT_EQ(columnOf(lines[2], u"x "), columnOf(lines[1], u"Gr\u00FC"));
    // The artist is wider than its heading "Interpret" and so sets the column width. The title
    // starts right after it and the two blanks between columns.
    EXPECT_EQ(columnOf(lines[2], u"x "), columnOf(lines[1], u"Zeile") + DisplayWidth(u"Zeile\uFFFDzwei  "));
}

// What the window shows with the two options: the plan (or the literal
// sweep's transposition) and the conversion of it with the choice, from the
// song box's lines.
RankRow SectionReference(const std::string& bytes, int item, bool keyChanges, UnplayableChoice choice) {
    // Octave switch and tildes stay at the defaults of ConversionSettings here and of ScanOptions
    // in the test, so the two sets of defaults have to agree.
    const TSongLines song = ReadSongText(UpToFirstNul(DecodeSongFile(bytes).text));
    ConversionSettings settings;
    settings.Layout = *LayoutOfItem(item);
    settings.Tables = ReadKeyBoxes(KeyBoxesAfterChoosing(item));
    settings.TemplateItem = item;
    // Both branches give a plan, so one conversion serves both cases: without key changes the plan
    // is the whole song at the sweep's best transposition.
    const SectionPlan plan =
        keyChanges ? OptimiseSections(song, settings).Plan : WholeSong(BestOf(SweepLiteral(song, settings)).transposition);
    const SectionResult shown = ConvertSections(song, settings, plan, choice, true);
    RankRow row;
    row.templateItem = item;
    for (const auto& line : song) row.notes += IsLookedUp(line, settings) ? 1 : 0;
    // A row has room for one transposition and one key, and both are those of the first section.
    // Later sections show only in the counts.
    row.transposition = plan.front().Transposition;
    const auto label = KeyLabel(plan.front().Transposition, item);
    row.key = label.empty() ? u"" : label.substr(1, label.size() - 2);
    row.unplayable = shown.UnplayableCount;
    row.octaveChanges = shown.OctaveChangeCount;
    // Key changes are the joints between sections: a plan of two sections has one.
    row.keyChanges = keyChanges ? static_cast<int>(plan.size()) - 1 : 0;
    row.adjusted = shown.AdjustedCount;
    return row;
}

TEST(Collection, RowsWithKeyChangesAndChoicesEqualTheWindowsConversion) {
    // A song in C major, then in F sharp major; wandering songs; a line
    // break record from an unreadable pitch; a song without notes.
    const std::vector<std::string> songs = {
        ": 0 1 0 a\n: 1 1 2 b\n: 2 1 4 c\n: 3 1 5 d\n- 4\n: 4 1 7 e\n: 5 1 9 f\n: 6 1 11 g\n: 7 1 12 h\n- 8\n"
        ": 8 1 6 a\n: 9 1 8 b\n: 10 1 10 c\n: 11 1 11 d\n- 12\n: 12 1 13 e\n: 13 1 15 f\n: 14 1 17 g\n"
        ": 15 1 18 h\n",
        WanderingSong(3, 150), WanderingSong(11, 40), ": 0 1 0 a\n: 1 1 x b\n: 2 1 30 c\n", ""};
    const UnplayableChoice choices[] = {UnplayableChoice::X, UnplayableChoice::Down, UnplayableChoice::Up,
                                        UnplayableChoice::Near};
    // Five songs, key changes off and on, four choices and five templates make 200 comparisons,
    // all with the remaining options at their defaults.
    for (std::size_t s = 0; s < songs.size(); ++s)
        for (bool keyChanges : {false, true})
            for (const UnplayableChoice choice : choices) {
                ScanOptions options;
                options.keyChanges = keyChanges;
                options.unplayable = choice;
                const auto ranking = RankSong(songs[s], u"lied.txt", options);
                ASSERT_TRUE(ranking.ok);
                ASSERT_EQ(ranking.rows.size(), 5u);
                for (int item = 0; item < RankTemplateCount; ++item) {
                    RankRow got = ranking.rows[static_cast<std::size_t>(item)];
                    got.path = got.artist = got.title = u"";
                    EXPECT_EQ(got, SectionReference(songs[s], item, keyChanges, choice))
                        << "song " << s << " item " << item << " key changes " << keyChanges << " choice "
                        << UnplayableChoiceName(choice);
                }
            }
    // The modulating song needs a key change under the major template.
    ScanOptions options;
    options.templates = {0};
    options.keyChanges = true;
    // C major and F sharp major lie six semitones apart and share only two pitch classes, 5 and
    // 11. One change at the boundary makes every note playable. at(0) throws if the ranking
    // failed, where [0] would be undefined.
    const auto row = RankSong(songs[0], u"lied.txt", options).rows.at(0);
    EXPECT_EQ(row.unplayable, 0);
    EXPECT_EQ(row.keyChanges, 1);
}

TEST(Collection, SortByUnplayableThenAdjustedThenKeyChangesThenOctaveChanges) {
    // The counts are passed in the order in which they are compared, which differs from the
    // parameter order of Row.
    const auto row = [](std::u16string path, int unplayable, int adjusted, int keyChanges, int changes) {
        RankRow r = Row(std::move(path), 0, unplayable, changes);
        r.adjusted = adjusted;
        r.keyChanges = keyChanges;
        return r;
    };
    // The input is the exact reverse of the expected order. "f" wins despite 20 octave changes
    // because its other counts are 0, and those 9 and 3 only matter between "d" and "e", which tie
    // on everything before.
    std::vector<RankRow> rows = {row(u"a", 1, 0, 0, 0), row(u"b", 0, 1, 0, 0), row(u"c", 0, 0, 2, 0),
                                 row(u"d", 0, 0, 1, 9), row(u"e", 0, 0, 1, 3), row(u"f", 0, 0, 0, 20)};
    SortRows(rows);
    std::vector<std::u16string> order;
    for (const auto& r : rows) order.push_back(r.path);
    EXPECT_EQ(order, (std::vector<std::u16string>{u"f", u"e", u"d", u"c", u"b", u"a"}));
}

TEST(Collection, ColumnsForKeyChangesAndAdjustedNotes) {
    ScanOptions plain, both;
    both.keyChanges = true;
    both.unplayable = UnplayableChoice::Near;
    // With neither option set, the columns must be exactly the basic ones, in the same order.
    EXPECT_EQ(RankColumnsFor(plain), std::vector<RankColumn>(RankColumns.begin(), RankColumns.end()));
    const auto columns = RankColumnsFor(both);
    ASSERT_EQ(columns.size(), RankColumns.size() + 2);
    // In the table the two extra columns go directly behind the unplayable count, in the order the
    // rows are sorted by.
    EXPECT_EQ(columns[1], RankColumn::Unplayable);
    EXPECT_EQ(columns[2], RankColumn::Adjusted);
    EXPECT_EQ(columns[3], RankColumn::KeyChanges);
    EXPECT_EQ(S(ColumnHeading(RankColumn::Adjusted)), "Angepasst");
    EXPECT_EQ(S(ColumnHeading(RankColumn::KeyChanges)), "Tonartwechsel");

    RankRow row = Row(u"a.txt", 0, 1, 2);
    row.keyChanges = 3;
    row.adjusted = 4;
    row.key = u"C-Dur";
    ScanOptions keyChanges;
    keyChanges.keyChanges = true;
    // CSV and JSON append the extra fields after octave_changes instead, key changes before
    // adjusted notes, so the positions of the earlier fields do not move.
    EXPECT_EQ(CsvText({row}, keyChanges),
              "path,artist,title,template,notes,transposition,key,unplayable,octave_changes,key_changes\n"
              "a.txt,,,0,10,0,C-Dur,1,2,3\n");
    EXPECT_EQ(CsvText({row}, both),
              "path,artist,title,template,notes,transposition,key,unplayable,octave_changes,key_changes,adjusted\n"
              "a.txt,,,0,10,0,C-Dur,1,2,3,4\n");
    EXPECT_EQ(JsonText({row}, both),
              "[\n  {\"path\": \"a.txt\", \"artist\": \"\", \"title\": \"\", \"template\": 0, \"notes\": 10, "
              "\"transposition\": 0, \"key\": \"C-Dur\", \"unplayable\": 1, \"octave_changes\": 2, "
              "\"key_changes\": 3, \"adjusted\": 4}\n]\n");
    // One of 10 notes is unplayable, hence 90,0 %; the 4 adjusted notes do not lower the share.
    // The literal is split after \x97 because the following 7 would otherwise be taken as part of
    // the hex escape.
    EXPECT_EQ(TableText({row}, both),
              "Spielbar  Unspielbar  Angepasst  Tonartwechsel  Oktavenwechsel  Vorlage                 "
              "Transponieren  Tonart  Noten  Interpret  Titel  Datei\n"
              "  90,0 %           1          4              3               2  3\xC3\x97" "7 Dur (Pfeifenorgel)              "
              "0  C-Dur      10                    a.txt\n");
    // Without the options the texts are as they were.
    EXPECT_EQ(CsvText({row}, plain), CsvText({row}));
    EXPECT_EQ(TableText({row}, plain).find("Angepasst"), std::string::npos);
}

}  // namespace
}  // namespace liedtaster
