// Runs the real liedtaster-cli binary and checks its output byte for byte.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "CliFixture.h"

using namespace cli_testing;
namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

std::string Spaces(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

const std::string kExample = ": 0 2 0 Hel\n: 2 2 4 lo \n- 4\n: 6 2 12 world\n: 8 2 -1 ~\n: 10 2 1 x\nE\n";

TEST_F(Cli, WorkedExampleByteForByte) {
    const auto song = File("example.txt", kExample);
    auto run = Exec({song.string()});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "13" + Spaces(46) + "Hello \n91887X" + Spaces(38) + "world~x\n");
    EXPECT_EQ(run.err, "Transponieren: 0 (C-Dur)\nUnspielbare Noten: 1\nOktavenwechsel: 3\n");

    run = Exec({"--crlf", song.string()});
    EXPECT_EQ(run.out, "13" + Spaces(46) + "Hello \r\n91887X" + Spaces(38) + "world~x");

    run = Exec({"--no-tildes", "--no-lyrics", song.string()});
    EXPECT_EQ(run.out, "13\n91X\n");
    EXPECT_EQ(run.err, "Transponieren: 0 (C-Dur)\nUnspielbare Noten: 1\nOktavenwechsel: 1\n");

    run = Exec({"--no-octave-switch", "--no-lyrics", "-"}, kExample);
    EXPECT_EQ(run.out, "13\n17X\n");
    EXPECT_EQ(run.err, "Transponieren: 0 (C-Dur)\nUnspielbare Noten: 1\nOktavenwechsel: 3\n");

    run = Exec({"--no-lyrics"}, kExample);  // no file: standard input
    EXPECT_EQ(run.out, "13\n91887X\n");
}

TEST_F(Cli, TemplatesKeysTransposeAndOptimise) {
    const auto song = File("one.txt", ": 0 1 1 a\n");
    struct Case {
        std::vector<std::string> args;
        std::string out, err;
    };
    const Case cases[] = {
        {{"--no-lyrics", "--optimise"}, "1\n", "Transponieren: -1 (Cis-Dur)\nUnspielbare Noten: 0\nOktavenwechsel: 0\n"},
        {{"--no-lyrics", "--transpose", "-1"}, "1\n",
         "Transponieren: -1 (Cis-Dur)\nUnspielbare Noten: 0\nOktavenwechsel: 0\n"},
        {{"--no-lyrics", "--transpose=$B"}, "91\n", "Transponieren: 11 (Cis-Dur)\nUnspielbare Noten: 0\nOktavenwechsel: 1\n"},
        {{"--no-lyrics", "--template", "2", "--transpose", "2"}, "3\n",
         "Transponieren: 2 (b-Dorisch)\nUnspielbare Noten: 0\nOktavenwechsel: 0\n"},
        {{"--no-lyrics", "--template", "4", "--transpose", "13"}, "02\n",
         "Transponieren: 13\nUnspielbare Noten: 0\nOktavenwechsel: 1\n"},
        {{"--no-lyrics", "--template", "5", "--transpose", "-1"}, "1\n",
         "Transponieren: -1\nUnspielbare Noten: 0\nOktavenwechsel: 0\n"},
        {{"--no-lyrics", "--template", "6", "--transpose", "-1"}, "X\n",
         "Transponieren: -1\nUnspielbare Noten: 1\nOktavenwechsel: 0\n"},
        {{"--no-lyrics", "--template", "6", "--keys", "1,,,,,,,,,,,,,,,", "--optimise"}, "1\n",
         "Transponieren: 0\nUnspielbare Noten: 0\nOktavenwechsel: 0\n"},
        // Boxes without a pitch never play; " 1" is read as 1.
        {{"--no-lyrics", "--keys", "x,$80,128,-128,384, 1,7,2,3,4,5,6,7,8,9,10,11,12,13,14,15"}, "86\n",
         "Transponieren: 0 (C-Dur)\nUnspielbare Noten: 0\nOktavenwechsel: 1\n"},
    };
    for (const auto& c : cases) {
        auto args = c.args;
        args.push_back(song.string());
        const auto run = Exec(args);
        EXPECT_EQ(run.exitCode, 0) << c.args.back();
        EXPECT_EQ(run.out, c.out) << testing::PrintToString(c.args);
        EXPECT_EQ(run.err, c.err) << testing::PrintToString(c.args);
    }
}

TEST_F(Cli, BadOptionsExitWithTwo) {
    const auto song = File("one.txt", ": 0 1 1 a\n");
    const std::vector<std::vector<std::string>> cases = {
        {"--template", "9"},  {"--template", "x"},     {"--template"},           {"--transpose", "128"},
        {"--transpose", "-129"}, {"--transpose", ""},  {"--keys", "1,2,3"},      {"--template", "1", "--keys", ""},
        {"--bogus"},          {"--optimise=1"},        {"-x"},                   {"a.txt", "b.txt"},
    };
    for (const auto& args : cases) {
        auto withFile = args;
        withFile.push_back(song.string());
        const auto run = Exec(withFile);
        EXPECT_EQ(run.exitCode, 2) << testing::PrintToString(args);
        EXPECT_EQ(run.out, "") << testing::PrintToString(args);
        EXPECT_NE(run.err.find("Aufruf: liedtaster-cli"), std::string::npos) << testing::PrintToString(args);
    }
    const auto help = Exec({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("--optimise"), std::string::npos);
}

TEST_F(Cli, UnreadableFilesExitWithOne) {
    const auto missing = dir_ / "fehlt.txt";
    auto run = Exec({missing.string()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "Datei " + missing.string() +
                           " kann nicht geöffnet werden. Das System kann die angegebene Datei nicht finden.\n");

    run = Exec({dir_.string()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "Datei " + dir_.string() + " kann nicht geöffnet werden. Zugriff verweigert.\n");

    const auto bad = File("kaputt.txt", "\xEF\xBB\xBF: 0 1 0 \xE4\n");
    run = Exec({bad.string()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "Datei " + bad.string() + " enthält kein gültiges UTF-8.\n");

    // A relative name is shown with its full path.
    const auto cwd = fs::current_path();
    fs::current_path(dir_);
    run = Exec({"fehlt.txt"});
    fs::current_path(cwd);
    EXPECT_EQ(run.err.rfind("Datei " + (dir_ / "fehlt.txt").string() + " ", 0), 0u) << run.err;
}

TEST_F(Cli, EncodingsAndLineBreaksGiveTheSameOutput) {
    // One song in many files: the key text must not depend on how it was stored.
    const std::string lines[] = {"#TITLE:Gr\xC3\xBC\xC3\x9F" "e", ": 0 2 0 Gr\xC3\xBC", ": 2 2 4 \xC3\x9F" "e", "- 4",
                                 ": 6 2 12 \xE2\x82\xAC"};
    const auto join = [&](const std::string& br) {
        std::string s;
        for (const auto& l : lines) s += l + br;
        return s;
    };
    const auto toUtf16 = [](const std::string& ascii8, bool little) {
        // The lines above hold only ASCII, ü, ß and €.
        std::u16string u;
        for (std::size_t i = 0; i < ascii8.size(); ++i) {
            const auto c = static_cast<unsigned char>(ascii8[i]);
            if (c == 0xC3) u += char16_t(0xC0 + (static_cast<unsigned char>(ascii8[++i]) & 0x3F));
            else if (c == 0xE2) { u += u'\u20AC'; i += 2; }
            else u += char16_t(c);
        }
        std::string bytes = little ? "\xFF\xFE" : "\xFE\xFF";
        for (char16_t ch : u) {
            const char lo = static_cast<char>(ch & 0xFF), hi = static_cast<char>(ch >> 8);
            bytes += little ? std::string{lo, hi} : std::string{hi, lo};
        }
        return bytes;
    };
    const std::string utf8 = join("\n");
    std::string cp1252 = utf8;
    for (auto [from, to] : {std::pair{"\xC3\xBC"s, "\xFC"s}, {"\xC3\x9F"s, "\xDF"s}, {"\xE2\x82\xAC"s, "\x80"s}})
        for (std::size_t at; (at = cp1252.find(from)) != std::string::npos;) cp1252.replace(at, from.size(), to);

    const auto expected = Exec({File("utf8.txt", utf8).string()});
    EXPECT_EQ(expected.out, "13" + Spaces(46) + "Gr\xC3\xBC\xC3\x9F" "e\n91" + Spaces(46) + "\xE2\x82\xAC\n");
    const std::pair<const char*, std::string> variants[] = {
        {"utf8 with mark", "\xEF\xBB\xBF" + utf8},
        {"cp1252", cp1252},
        {"lone CR", join("\r")},
        {"CR LF", join("\r\n")},
        {"utf16le", toUtf16(join("\r\n"), true)},
        {"utf16be", toUtf16(join("\n"), false)},
        {"utf16le odd byte", toUtf16(join("\r\n"), true) + "x"},
    };
    for (const auto& [name, bytes] : variants) {
        const auto run = Exec({File("variant.txt", bytes).string()});
        EXPECT_EQ(run.exitCode, 0) << name;
        EXPECT_EQ(run.out, expected.out) << name;
    }
}

TEST_F(Cli, TabsAndLongLines) {
    // A tab is no field separator; a line past 4096 characters is cut.
    auto run = Exec({"--no-lyrics"}, ":\t12 4 5 la x\n: 0 1 0 a\n");
    EXPECT_EQ(run.out, "\n1\n");  // pitch text "la": the first note acts as a line break
    const std::string syllable(4096 - 8, 'a');
    run = Exec({}, ": 0 1 0 " + syllable + "b\n");  // 4,097 characters: the "b" is cut off
    EXPECT_EQ(run.out, "1" + Spaces(48) + syllable + "\n");
}

TEST_F(Cli, HostileInputs) {
    const std::string empty50 = Spaces(50) + "\n";
    const std::string longLine = ": 0 1 0 " + std::string(100000, 'a');
    struct Case {
        const char* name;
        std::string bytes;
        int exitCode;
        std::string out;  // checked when not empty
    };
    const Case cases[] = {
        {"empty file", "", 0, empty50},
        {"only a UTF-8 mark", "\xEF\xBB\xBF", 0, empty50},
        {"only a UTF-16 mark", "\xFF\xFE", 0, empty50},
        {"odd-length UTF-16", "\xFF\xFE:\0 \0" "0\0 \0" "1\0 \0" "0\0 \0" "a\0b"s, 0, "1" + Spaces(48) + "a\n"},
        {"unpaired surrogate", "\xFF\xFE:\0 \0" "0\0 \0" "1\0 \0" "0\0 \0\x00\xD8"s, 0,
         "1" + Spaces(48) + "\xEF\xBF\xBD\n"},
        {"NUL ends the song", ": 0 1 0 a\n\0: 1 1 0 b\n"s, 0, "1" + Spaces(48) + "a\n"},
        {"100,000-character line", longLine, 0, "1" + Spaces(48) + std::string(4096 - 8, 'a') + "\n"},
        {"binary", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xff\xd8", 19), 0, ""},
    };
    for (const auto& c : cases) {
        const auto run = Exec({File("hostile.txt", c.bytes).string()});
        EXPECT_EQ(run.exitCode, c.exitCode) << c.name;
        if (!c.out.empty()) {
            EXPECT_EQ(run.out, c.out) << c.name;
        }
    }

    // A device is no song file: refused at once instead of read forever.
#ifdef _WIN32
    const auto device = Exec({"NUL"});
    EXPECT_EQ(device.exitCode, 1);
    EXPECT_EQ(device.err, "Datei \\\\.\\NUL kann nicht geöffnet werden. Zugriff verweigert.\n");
#else
    const auto device = Exec({"/dev/zero"});
    EXPECT_EQ(device.exitCode, 1);
    EXPECT_EQ(device.err, "Datei /dev/zero kann nicht geöffnet werden. Zugriff verweigert.\n");
#endif

    // Odd key box texts read as a key box reads them.
    const auto song = File("one.txt", ": 0 1 0 a\n");
    const auto run = Exec({"--no-lyrics", "--keys", "99999999999,$,-$80000000,\xD9\xA3,,,,,,,,,,,,,,,,,", song.string()});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "83\n");  // only "-$80000000" (0) plays: lower octave key 3

    // Paths with spaces and umlauts, working and failing.
    const auto odd = File("mein Lied \xC3\xA4.txt", ": 0 1 0 a\n");
    EXPECT_EQ(Exec({"--no-lyrics", Utf8(odd)}).out, "1\n");
    const auto missing = dir_ / PathOf("kein Lied \xC3\xBC.txt");
    EXPECT_EQ(Exec({Utf8(missing)}).err, "Datei " + Utf8(missing) +
                                            " kann nicht geöffnet werden. Das System kann die angegebene Datei "
                                            "nicht finden.\n");
}

TEST_F(Cli, FileWithoutReadPermission) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX file modes and user nobody (setpriv); Windows' locked files: CliPath.LockedForWriting";
#else
    // Root reads every file: then the program runs as user nobody, where
    // nobody may reach it.
    const bool asNobody = ::geteuid() == 0;
    const bool nobodyCanRun =
        !asNobody || std::system(("setpriv --reuid=65534 --regid=65534 --clear-groups test -x " +
                                  Quote(LIEDTASTER_CLI) + " -a -x " + Quote(dir_.string()))
                                     .c_str()) == 0;
    if (nobodyCanRun) {
        const auto locked = File("gesperrt.txt", ": 0 1 0 a\n");
        fs::permissions(locked, fs::perms::none);
        const auto denied = Exec({locked.string()}, {}, asNobody);
        EXPECT_EQ(denied.exitCode, 1);
        EXPECT_EQ(denied.err, "Datei " + locked.string() + " kann nicht geöffnet werden. Zugriff verweigert.\n");
    }
#endif
}

TEST_F(Cli, TwentyMegabyteSong) {
    std::string song;
    song.reserve(21 << 20);
    int notes = 0;
    while (song.size() < (20u << 20)) {
        song += ": " + std::to_string(notes) + " 2 " + std::to_string(notes % 12) + " la\n";
        if (++notes % 8 == 0) song += "- 1\n";
    }
    const auto run = Exec({"--optimise", "--no-lyrics", File("gross.txt", song).string()});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), notes / 8 + 1);
    EXPECT_EQ(run.err.rfind("Transponieren: ", 0), 0u);
}

TEST_F(Cli, RealSongs) {
    const fs::path songs = LIEDTASTER_SONGS_DIR;
    auto run = Exec({"--no-lyrics", (songs / "no-space-after-type.txt").string()});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "\n\n\n");  // pitch texts "Hel" and "lo": both notes act as line breaks
    run = Exec({"--no-lyrics", (songs / "multiple-spaces-duet.txt").string()});
    EXPECT_EQ(run.out, "6X\n26X\n2\n");  // doubled spaces shift the fields: empty pitch texts break lines
    run = Exec({(songs / "utf16le-bom-crlf.txt").string()});
    EXPECT_EQ(run.exitCode, 0);
    run = Exec({"--optimise", (songs / "o-christmas-tree.txt").string()});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "Transponieren: 9 (Es-Dur)\nUnspielbare Noten: 0\nOktavenwechsel: 27\n");
    EXPECT_EQ(run.out.substr(0, run.out.find('\n')), "591112333" + Spaces(32) + "OChristmastree,OChristmastree");
}

}  // namespace
