/*
 * Checks the path from file bytes to song box lines: DecodeSongFile picks an encoding and turns
 * line breaks into CR LF, UpToFirstNul cuts the text, and SongBoxLines splits it.
 * ForEachSongFileLine goes from bytes to lines in one step and is held against that path with
 * fixed and random input. The remaining tests cover the UTF-8 conversions and the German error
 * texts of ReadFileBytes, with paths that need a Linux system.
 */
#include <gtest/gtest.h>

#include <random>

#include "TestHelpers.h"
#include "TextFile.h"

using namespace liedtaster;
using liedtaster::testing::S;
using liedtaster::testing::U;

namespace {

using namespace std::string_literals;

struct DecodeCase {
    const char* name;
    std::string bytes;
    bool ok;
    TextEncoding encoding;
    std::string expectedUtf8;  // the decoded text, written as UTF-8
};

// A mark decides the encoding; without one, valid UTF-8 wins and anything else is Windows-1252. So
// E4 alone reads as "ä", but after a UTF-8 mark it makes decoding fail with empty text.
TEST(DecodeSongFile, MarksEncodingsAndLineBreaks) {
    const DecodeCase cases[] = {
        {"ascii", ": 1 2 3 la", true, TextEncoding::Utf8, ": 1 2 3 la"},
        {"utf8 without mark", "Gr\xC3\xBC\xC3\x9F", true, TextEncoding::Utf8, "Grüß"},
        {"cp1252 e4", "\xE4", true, TextEncoding::Windows1252, "ä"},
        {"cp1252 euro and quotes", "\x80\x93\x9F", true, TextEncoding::Windows1252, "€“Ÿ"},
        {"cp1252 undefined bytes", "\x81\x8D\x8F\x90\x9D", true, TextEncoding::Windows1252,
         "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"},
        {"utf8 mark dropped", "\xEF\xBB\xBFHi", true, TextEncoding::Utf8WithMark, "Hi"},
        {"utf8 mark then invalid", "\xEF\xBB\xBFH\xE4", false, TextEncoding::Utf8WithMark, ""},
        {"utf8 mark then surrogate", "\xEF\xBB\xBF\xED\xA0\x80", false, TextEncoding::Utf8WithMark, ""},
        {"overlong utf8 without mark is cp1252", "\xC0\xAF", true, TextEncoding::Windows1252, "À¯"},
        {"utf16le", "\xFF\xFEH\0i\0"s, true, TextEncoding::Utf16LE, "Hi"},
        {"utf16be", "\xFE\xFF\0H\0i"s, true, TextEncoding::Utf16BE, "Hi"},
        {"utf16le odd last byte", "\xFF\xFEH\0i"s, true, TextEncoding::Utf16LE, "H"},
        {"only a utf16 mark", "\xFF\xFE", true, TextEncoding::Utf16LE, ""},
        {"only a utf8 mark", "\xEF\xBB\xBF", true, TextEncoding::Utf8WithMark, ""},
        {"empty", "", true, TextEncoding::Utf8, ""},
        {"utf16le surrogate pair", "\xFF\xFE\x3D\xD8\x00\xDE"s, true, TextEncoding::Utf16LE, "\xF0\x9F\x98\x80"},
        {"lone LF", "a\nb\n", true, TextEncoding::Utf8, "a\r\nb\r\n"},
        {"lone CR", "a\rb", true, TextEncoding::Utf8, "a\r\nb"},
        {"CR LF kept", "a\r\nb", true, TextEncoding::Utf8, "a\r\nb"},
        {"LF CR is two breaks", "a\n\rb", true, TextEncoding::Utf8, "a\r\n\r\nb"},
        {"CR CR LF", "a\r\r\nb", true, TextEncoding::Utf8, "a\r\n\r\nb"},
        {"utf16 line breaks", "\xFF\xFE" "a\0\n\0b\0\r\0"s, true, TextEncoding::Utf16LE, "a\r\nb\r\n"},
        {"nul kept", "a\0b"s, true, TextEncoding::Utf8, "a\0b"s},
    };
    for (const auto& c : cases) {
        const auto decoded = DecodeSongFile(c.bytes);
        EXPECT_EQ(decoded.ok, c.ok) << c.name;
        EXPECT_EQ(decoded.encoding, c.encoding) << c.name;
        EXPECT_EQ(S(decoded.text), c.expectedUtf8) << c.name;
    }
}

TEST(DecodeSongFile, KeepsUnpairedSurrogatesOfUtf16) {
    // Bytes 00 D8 form the unit D800 with no partner. The units are compared directly, because S()
    // would turn it into U+FFFD. The s suffix keeps the NUL bytes of the literal.
    const auto decoded = DecodeSongFile("\xFF\xFE\x00\xD8x\0"s);
    ASSERT_EQ(decoded.text.size(), 2u);
    EXPECT_EQ(decoded.text[0], 0xD800);
    EXPECT_EQ(decoded.text[1], u'x');
}

TEST(Utf8, ConversionsReplaceWhatTheyCannotCarry) {
    // The literal is split because a hex escape takes in every hex digit after it, and b is one.
    EXPECT_EQ(Utf8ToUtf16("a\xFF" "b"), u"a\uFFFDb");
    EXPECT_EQ(Utf16ToUtf8(u"a\xD800" "b"), "a\xEF\xBF\xBD" "b");
    EXPECT_EQ(Utf16ToUtf8(u"\u00E4\u20AC\U0001F600"), "\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80");
}

// A final break adds no empty line, so "a\r\nb\r\n" has two lines, but a second final break leaves
// one empty line. A line is cut at 4096 UTF-16 units and its rest dropped: 4097 units give 4096,
// and the next line is still "x".
TEST(SongBoxLines, SplitsAndCuts) {
    struct Case {
        const char* name;
        std::u16string text;
        std::vector<std::u16string> lines;
    };
    const std::u16string longLine(4097, u'a');
    const Case cases[] = {
        {"empty", u"", {}},
        {"one line", u"a", {u"a"}},
        {"final empty line not counted", u"a\r\nb\r\n", {u"a", u"b"}},
        {"only a break", u"\r\n", {u""}},
        {"empty lines kept inside", u"a\r\n\r\nb", {u"a", u"", u"b"}},
        {"two final breaks", u"a\r\n\r\n", {u"a", u""}},
        {"lone LF and CR", u"a\nb\rc", {u"a", u"b", u"c"}},
        {"paragraph and line separators", u"a\u2029b\u2028c", {u"a", u"b", u"c"}},
        {"4096 kept", std::u16string(4096, u'b'), {std::u16string(4096, u'b')}},
        {"4097 cut", longLine + u"\r\nx", {std::u16string(4096, u'a'), u"x"}},
        {"tab is no break", u"a\tb", {u"a\tb"}},
    };
    for (const auto& c : cases) {
        const auto lines = SongBoxLines(c.text);
        ASSERT_EQ(lines.size(), c.lines.size()) << c.name;
        for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], c.lines[i]) << c.name << " line " << i;
    }
}

TEST(SongBoxLines, UpToFirstNul) {
    // The length is given because a view made from the bare literal would end at the NUL.
    EXPECT_EQ(UpToFirstNul(std::u16string_view(u"ab\0cd", 5)), u"ab");
    EXPECT_EQ(UpToFirstNul(u"abc"), u"abc");
}

TEST(ReadFileBytes, ReportsGermanReasons) {
    const auto missing = ReadFileBytes("/nonexistent-liedtaster-dir/x.txt");
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(S(missing.reason), "Das System kann die angegebene Datei nicht finden");
    // The running program is larger than 16 bytes; going over the limit gives no bytes at all, not
    // the first 16.
    const auto tooLarge = ReadFileBytes("/proc/self/exe", 16);
    EXPECT_FALSE(tooLarge.ok);
    EXPECT_TRUE(tooLarge.bytes.empty());
    EXPECT_EQ(S(tooLarge.reason), "Nicht genügend Speicher verfügbar, um diesen Befehl zu verarbeiten");
    std::FILE* stream = std::tmpfile();
    std::fputs("0123456789", stream);
    // After writing, the position is at the end, and C requires a positioning call before the
    // stream may be read.
    std::rewind(stream);
    EXPECT_FALSE(ReadStreamBytes(stream, 9).ok);
    std::rewind(stream);
    // The limit is inclusive: ten bytes pass at 10 and fail at 9. The stream stays open, and the
    // test closes it.
    EXPECT_EQ(ReadStreamBytes(stream, 10).bytes, "0123456789");
    std::fclose(stream);
    const auto directory = ReadFileBytes("/");
    EXPECT_FALSE(directory.ok);
    EXPECT_EQ(S(directory.reason), "Zugriff verweigert");
}

}  // namespace

namespace {

std::vector<std::u16string> StreamedLines(const std::string& bytes) {
    std::vector<std::u16string> lines;
    ForEachSongFileLine(bytes, DetectSongFileEncoding(bytes),
                        [&](std::u16string_view line) { lines.emplace_back(line); });
    return lines;
}

std::vector<std::u16string> BoxLines(const std::string& bytes) {
    // A failed decode leaves empty text and so no lines, which the streamed reading must match.
    // Lines are copied since the decoded text ends with this function.
    const auto decoded = DecodeSongFile(bytes);
    std::vector<std::u16string> lines;
    for (auto line : SongBoxLines(UpToFirstNul(decoded.text))) lines.emplace_back(line);
    return lines;
}

// The command line reads a file line by line; the window decodes it whole
// into the song box and reads the box's lines. Both must see the same lines.
TEST(ForEachSongFileLine, SameLinesAsTheSongBox) {
    const std::string cases[] = {
        "",
        "a\r\nb",
        "a\nb\n",
        "a\r\rb\r",
        "\n\n",
        "x\0y\nz"s,
        "\xFF\xFE" "a\0\r\0\n\0b\0\0\0c\0"s,
        "\xFE\xFF\0a\0\r\0b"s,
        "\xEF\xBB\xBF" "a\xE2\x80\xA8" "b",
        "\xE4\r\n\x80",
        std::string(5000, 'a') + "\n" + std::string(4096, 'b') + "\r\n",
    };
    for (const auto& bytes : cases) EXPECT_EQ(StreamedLines(bytes), BoxLines(bytes)) << ::testing::PrintToString(bytes);

    std::mt19937 random(99);
    // These bytes can line up as UTF-8 and UTF-16 marks or as the two bytes of "ä", and just as
    // well break off halfway.
    const char alphabet[] = {'a', ' ', '\r', '\n', '\0', '\xE4', '\xC3', '\xA4', '\xFF', '\xFE', '\xEF', '\xBB', '\xBF'};
    for (int round = 0; round < 2000; ++round) {
        std::string bytes(random() % 40, ' ');
        for (auto& b : bytes) b = alphabet[random() % sizeof alphabet];
        ASSERT_EQ(StreamedLines(bytes), BoxLines(bytes)) << ::testing::PrintToString(bytes);
    }
}

}  // namespace

namespace {

TEST(ForEachSongFileLine, InvalidBytesUnderAUtf8ClaimDoNotStall) {
    std::vector<std::u16string> lines;
    // The encoding is given by hand, since detection would call these bytes Windows-1252. E4
    // announces three bytes and F0 four, but neither gets them: each becomes one U+FFFD, and the
    // LF after E4 still ends its line.
    ForEachSongFileLine("a\xE4\n\xF0", SongFileEncoding{true, TextEncoding::Utf8},
                        [&](std::u16string_view line) { lines.emplace_back(line); });
    EXPECT_EQ(lines, (std::vector<std::u16string>{u"a\uFFFD", u"\uFFFD"}));
}

}  // namespace
