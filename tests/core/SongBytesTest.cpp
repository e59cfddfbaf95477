#include <gtest/gtest.h>

#include <random>

#include "KeyChanges.h"
#include "KeyLayouts.h"
#include "SongBytes.h"
#include "TestHelpers.h"

using namespace liedtaster;
using namespace std::string_literals;
using liedtaster::testing::S;

namespace {

// What the window reads once the decoded file is in the song box.
TSongLines BoxRecords(const std::string& bytes) {
    const auto decoded = DecodeSongFile(bytes);
    if (!decoded.ok) return {};
    return ReadSongLines(SongBoxLines(UpToFirstNul(decoded.text)));
}

std::string Describe(const TSongLines& song) {
    std::string text;
    for (const auto& line : song) text += std::to_string(line.Pitch) + "|" + S(line.Syllable) + "\n";
    return text;
}

std::string Utf16Bytes(std::u16string_view text, bool little) {
    std::string bytes = little ? "\xFF\xFE" : "\xFE\xFF";
    for (const char16_t c : text) {
        const char high = static_cast<char>(c >> 8), low = static_cast<char>(c & 0xFF);
        bytes += little ? low : high;
        bytes += little ? high : low;
    }
    return bytes;
}

// Song-like text from pieces that meet every reading rule: note kinds,
// doubled spaces, signs and hex prefixes, all line-break kinds, NUL,
// tildes, lone surrogates and lines around the 4096-unit cut.
std::u16string RandomSongText(std::mt19937& random) {
    static const std::u16string pieces[] = {
        u": ", u"* ", u"g ", u"- ", u"-", u"#TITLE:x", u"E", u"F ", u" ", u"  ", u"12", u"-3", u"+7", u"130",
        u"x5", u"$1F", u"99999999999", u"1234567890", u"la", u"~", u"\t", u"\r", u"\n", u"\r\n", u"\u2028",
        u"\u2029", u"\u00E4", u"\u20AC", u"\U0001F600", u"\xD800", u"\xDC00", u"0", u"\0"s,
    };
    std::u16string text;
    const int count = static_cast<int>(random() % 60);
    for (int i = 0; i < count; ++i) {
        if (random() % 40 == 0) {
            // A note line near the cut, of one- or two-unit characters.
            text += u"\n: 1 2 5 ";
            const std::u16string fill = random() % 2 ? u"a" : random() % 2 ? u"\u00E4" : u"\U0001F600";
            const std::size_t length = 4080 + random() % 40;
            for (std::size_t k = 0; k < length / fill.size(); ++k) text += fill;
        }
        text += pieces[random() % std::size(pieces)];
    }
    return text;
}

// Every way the same text can come as a file, and raw bytes besides.
std::vector<std::string> Encodings(std::mt19937& random, const std::u16string& text) {
    std::vector<std::string> files;
    const std::string utf8 = Utf16ToUtf8(text);
    files.push_back(utf8);
    files.push_back("\xEF\xBB\xBF" + utf8);
    files.push_back(Utf16Bytes(text, true));
    files.push_back(Utf16Bytes(text, false) + (random() % 2 ? "\x41"s : ""s));
    std::string bytes;  // the low bytes as Windows-1252 (or UTF-8 by chance)
    for (const char16_t c : text) bytes += static_cast<char>(c == 0x20AC ? 0x80 : c & 0xFF);
    files.push_back(bytes);
    std::string raw(random() % 50, ' ');
    const char alphabet[] = {':', '-', ' ', '1', '~', '\r', '\n', '\0', '\xE2', '\x80', '\xA8', '\xE4', '\xFF', '\xFE', '\xEF'};
    for (auto& b : raw) b = alphabet[random() % sizeof alphabet];
    files.push_back(raw);
    return files;
}

// The window's output text as the UTF-8 pass prints it: lines ending in
// "\n", or with crlf separated by "\r\n".
std::string Printed(const std::u16string& shown, bool crlf) {
    const std::string lines = Utf16ToUtf8(shown);
    if (crlf) return lines;
    std::string separated;
    for (std::size_t at = 0; at < lines.size(); ++at)
        if (!(lines[at] == '\r' && at + 1 < lines.size() && lines[at + 1] == '\n')) separated += lines[at];
    return separated + "\n";
}

ConversionSettings SettingsFor(std::mt19937& random) {
    ConversionSettings settings;
    settings.TemplateItem = static_cast<int>(random() % 4);
    settings.Layout = *LayoutOfItem(settings.TemplateItem);
    const auto values = TemplateOfItem(settings.TemplateItem);
    std::copy(values.begin(), values.end(), settings.Tables.table(settings.Layout).begin());
    settings.Lyrics = random() % 2;
    settings.Tildes = random() % 2;
    settings.OctaveSwitch = random() % 2;
    return settings;
}

TEST(SongBytes, SameRecordsAsTheSongBoxInEveryEncoding) {
    std::mt19937 random(1234);
    for (int round = 0; round < 600; ++round) {
        for (const auto& bytes : Encodings(random, RandomSongText(random))) {
            const auto encoding = DetectSongFileEncoding(bytes);
            const TSongLines box = BoxRecords(bytes);
            ASSERT_EQ(Describe(ReadSongBytes(bytes, encoding)), Describe(box)) << ::testing::PrintToString(bytes);

            const auto settings = SettingsFor(random);
            std::vector<std::int8_t> pitches;
            for (const auto& line : box)
                if (IsLookedUp(line, settings)) pitches.push_back(line.Pitch);
            ASSERT_EQ(LookedUpPitches(bytes, encoding, settings), pitches);

            const bool show = random() % 4 != 0;
            const auto transposition = static_cast<std::int8_t>(random() % 25 - 12);
            const auto expected = Convert(box, settings, transposition, show);
            ConversionPass pass(settings, transposition, show);
            AddSongBytes(pass, bytes, encoding, settings, show);
            const auto result = pass.Finish();
            ASSERT_EQ(S(result.OutputText), S(expected.OutputText));
            ASSERT_EQ(result.UnplayableCount, expected.UnplayableCount);
            ASSERT_EQ(result.OctaveChangeCount, expected.OctaveChangeCount);

            // The UTF-8 pass prints the same lines as UTF-8, flushed in pieces.
            const bool crlf = random() % 2;
            const std::size_t flushAt = random() % 3 == 0 ? 1 : random() % 200;
            std::string printed;
            Utf8ConversionPass utf8Pass(settings, transposition, crlf);
            AddSongBytes(utf8Pass, bytes, encoding, settings, flushAt, [&](std::string& out) {
                ASSERT_GE(out.size(), flushAt);
                printed += out;
                out.clear();
            });
            const auto counts = utf8Pass.Finish();
            printed += utf8Pass.Output();
            const std::string lines = Printed(Convert(box, settings, transposition, true).OutputText, crlf);
            ASSERT_EQ(printed, lines) << ::testing::PrintToString(bytes);
            ASSERT_EQ(counts.UnplayableCount, expected.UnplayableCount);
            ASSERT_EQ(counts.OctaveChangeCount, expected.OctaveChangeCount);

            // Read once and packed: the same pitches and the same printed text.
            const PackedSong packed(bytes, encoding, settings);
            ASSERT_EQ(packed.LookedUpPitches(), pitches);
            Utf8ConversionPass packedPass(settings, transposition, crlf);
            std::string fromPacked;
            packed.AddTo(packedPass, settings, flushAt, [&](std::string& out) {
                fromPacked += out;
                out.clear();
            });
            const auto packedCounts = packedPass.Finish();
            fromPacked += packedPass.Output();
            ASSERT_EQ(fromPacked, lines) << ::testing::PrintToString(bytes);
            ASSERT_EQ(packedCounts.UnplayableCount, expected.UnplayableCount);
            ASSERT_EQ(packedCounts.OctaveChangeCount, expected.OctaveChangeCount);

            // Key changes: the packed song's line ends are those the plan is
            // made for, and with a transposition per line the packed pass
            // prints what the conversion by sections shows.
            ASSERT_EQ(packed.LineEnds(), LinePitchesOf(box, settings).Ends);
            std::mt19937 planRandom(static_cast<unsigned>(round));
            const auto lineCount = static_cast<std::int32_t>(packed.LineEnds().size());
            SectionPlan plan;
            for (std::int32_t line = 0; line < lineCount + 2; line += 1 + static_cast<std::int32_t>(planRandom() % 3))
                plan.push_back({line, static_cast<std::int8_t>(planRandom() % 5 * 7 - 14)});
            const auto perLine = LineTranspositions(plan, packed.LineEnds().size());
            Utf8ConversionPass sectionsPass(settings, perLine.front(), crlf);
            sectionsPass.TransposeLines(perLine);
            std::string bySections;
            packed.AddTo(sectionsPass, settings, flushAt, [&](std::string& out) {
                bySections += out;
                out.clear();
            });
            const auto sectionCounts = sectionsPass.Finish();
            bySections += sectionsPass.Output();
            const auto sections = ConvertSections(box, settings, plan, UnplayableChoice::X, true);
            ASSERT_EQ(bySections, Printed(sections.OutputText, crlf)) << ::testing::PrintToString(bytes);
            ASSERT_EQ(sectionCounts.UnplayableCount, sections.UnplayableCount);
            ASSERT_EQ(sectionCounts.OctaveChangeCount, sections.OctaveChangeCount);
            std::int32_t changes = 0;
            for (std::size_t line = 1; line < perLine.size(); ++line) changes += perLine[line] != perLine[line - 1];
            ASSERT_EQ(changes, sections.KeyChangeCount);
        }
    }
}

TEST(SongBytes, Utf8PassJoinsASurrogatePairSplitBetweenSyllables) {
    // As in the UTF-16 line, the two halves make one character (also with a
    // skipped tilde note between); a half alone is U+FFFD.
    const std::pair<std::u16string, std::string> cases[] = {
        {u": 1 1 5 a\xD83D\n: 1 1 5 \xDE00" u"b", "a\xF0\x9F\x98\x80" "b"},
        {u": 1 1 5 a\xD83D\n- 3\n: 1 1 5 \xDE00" u"b", "a\xEF\xBF\xBD\n\xEF\xBF\xBD" "b"},
        {u": 1 1 5 a\xD83D\n: 1 1 5 ~\n: 1 1 5 \xDE00" u"b", "a\xF0\x9F\x98\x80" "b"},
        {u": 1 1 5 a\xD83D\n: 1 1 5 c\n: 1 1 5 \xDE00" u"b", "a\xEF\xBF\xBD" "c\xEF\xBF\xBD" "b"},
    };
    ConversionSettings settings;  // 3 x 7, tildes off: 5 is not on the default keys
    settings.Tildes = false;
    for (const auto& [text, lyrics] : cases) {
        for (const bool little : {true, false}) {
            const std::string bytes = Utf16Bytes(text, little);
            Utf8ConversionPass pass(settings, 0, true);
            AddSongBytes(pass, bytes, DetectSongFileEncoding(bytes), settings, 1 << 16, [](std::string&) {});
            pass.Finish();
            std::string withoutKeys;
            for (const char c : pass.Output())
                if (c != 'X' && c != ' ' && c != '\r') withoutKeys += c;
            EXPECT_EQ(withoutKeys, lyrics);
            EXPECT_EQ(pass.Output(), Utf16ToUtf8(Convert(BoxRecords(bytes), settings, 0, true).OutputText));
        }
    }
}

TEST(SongBytes, ReadsFieldsAsTheSongReader) {
    // Each as UTF-8 without a mark: pitch and syllable of the one record.
    const std::tuple<std::string, int, const char*> cases[] = {
        {": 12 4 5 Hel", 5, "Hel"},        {"* 16 4 -3  world", -3, " world"}, {"g 20 2 7 lo ", 7, "lo "},
        {":  12 4 5 Hel", 4, "5 Hel"},     {": 12 4 x la", -128, "la"},         {": 12 4", -128, ""},
        {": 12 4 x5 la", 5, "la"},         {": 1 1 130 la", -126, "la"},          {": 1 1 +0007 \xC3\xA4", 7, "\xC3\xA4"},
        {": 1 1 2147483648 a", -128, "a"}, {": 1 1 -2147483648 a", 0, "a"},     {"- 34", -128, ""},
    };
    for (const auto& [line, pitch, syllable] : cases) {
        const auto song = ReadSongBytes(line, DetectSongFileEncoding(line));
        ASSERT_EQ(song.size(), 1u) << line;
        EXPECT_EQ(song[0].Pitch, pitch) << line;
        EXPECT_EQ(S(song[0].Syllable), syllable) << line;
    }
    const std::string skipped = " : 1 1 5 la\n#TITLE:x\nE\nF 1 1 5 la\n";
    EXPECT_TRUE(ReadSongBytes(skipped, DetectSongFileEncoding(skipped)).empty());
}

TEST(SongBytes, UnderABrokenUtf8MarkNothingIsRead) {
    const std::string bytes = "\xEF\xBB\xBF: 1 1 5 la\n\xFF";
    EXPECT_TRUE(ReadSongBytes(bytes, DetectSongFileEncoding(bytes)).empty());
}

TEST(IsValidUtf8, AgreesAcrossWordBoundaries) {
    // A bad or multi-byte sequence at every place around the 8- and 16-byte steps.
    for (std::size_t at = 0; at < 40; ++at)
        for (const std::string& inner : {"\xC3\xA4"s, "\xC3"s, "\x80"s, "\xF0\x9F\x98\x80"s, "\xED\xA0\x80"s}) {
            std::string bytes(40, 'a');
            bytes.insert(at, inner);
            const bool valid = inner == "\xC3\xA4" || inner == "\xF0\x9F\x98\x80";
            EXPECT_EQ(IsValidUtf8(bytes), valid) << at << " " << ::testing::PrintToString(inner);
        }
}

}  // namespace
