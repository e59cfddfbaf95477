// Runs the real liedtaster-cli binary and checks its output byte for byte.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "CliFixture.h"
#include "IntegerText.h"
#include "KeyChanges.h"
#include "KeyLayouts.h"
#include "SongBytes.h"
#include "TextFile.h"
#include "Transposition.h"

using namespace cli_testing;
namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

// Makes the gap between key text and lyrics in the expected output. The gap is 50 minus two for
// each character of key text: "13" is followed by 46 spaces, "91887X" by 38, and a song without
// notes gives 50 blanks. Whoever changes the expected keys of a line must change its gap as well.
std::string Spaces(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

// Two lines with pitches 0, 4 and then 12, -1, 1. The second line reaches into the octaves above
// and below, has a tilde note at -1, and ends on a pitch that has no key in C major.
const std::string kExample = ": 0 2 0 Hel\n: 2 2 4 lo \n- 4\n: 6 2 12 world\n: 8 2 -1 ~\n: 10 2 1 x\nE\n";

// Traces the second line as "91887X": 9 moves an octave up and 1 plays pitch 12, 88 moves down two
// octaves and 7 plays -1, X stands for pitch 1. That makes the three octave changes and the one
// unplayable note on standard error.
TEST_F(Cli, WorkedExampleByteForByte) {
    const auto song = File("example.txt", kExample);
    auto run = Exec({song.string()});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "13" + Spaces(46) + "Hello \n91887X" + Spaces(38) + "world~x\n");
    EXPECT_EQ(run.err, "Transponieren: 0 (C-Dur)\nUnspielbare Noten: 1\nOktavenwechsel: 3\n");

    run = Exec({"--crlf", song.string()});
    // With --crlf the break only separates lines, so nothing follows the last one; the plain
    // output above closes with a line feed.
    EXPECT_EQ(run.out, "13" + Spaces(46) + "Hello \r\n91887X" + Spaces(38) + "world~x");

    // Leaving out the tilde note at -1 also removes the two moves down it needed, so the octave
    // changes fall from 3 to 1.
    run = Exec({"--no-tildes", "--no-lyrics", song.string()});
    EXPECT_EQ(run.out, "13\n91X\n");
    EXPECT_EQ(run.err, "Transponieren: 0 (C-Dur)\nUnspielbare Noten: 1\nOktavenwechsel: 1\n");

    // The 9 and 8 vanish from the keys, yet the count stays at 3: it tells how often the octave
    // changes, not how many switch keys are printed. The "-" names standard input.
    run = Exec({"--no-octave-switch", "--no-lyrics", "-"}, kExample);
    EXPECT_EQ(run.out, "13\n17X\n");
    EXPECT_EQ(run.err, "Transponieren: 0 (C-Dur)\nUnspielbare Noten: 1\nOktavenwechsel: 3\n");

    run = Exec({"--no-lyrics"}, kExample);  // no file: standard input
    EXPECT_EQ(run.out, "13\n91887X\n");
}

TEST_F(Cli, TemplatesKeysTransposeAndOptimise) {
    // A single note at pitch 1 lets each expected key be worked out by adding the transposition: 1
    // - 1 = 0 is key 1, and 1 + 11 = 12 is "91". With template 4, 1 + 13 = 14 is "02", since 0 is
    // the key for one octave up there.
    const auto song = File("one.txt", ": 0 1 1 a\n");
    struct Case {
        std::vector<std::string> args;
        std::string out, err;
    };
    // In the last case the 21 boxes are three octaves of seven keys, lowest first. The box " 1" is
    // the sixth, so pitch 1 is played as 8 (down) and then 6. Templates 4 to 6 show no key name
    // after the transposition.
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
    // 128 and -129 lie just outside the range of a signed byte, and "1,2,3" gives too few boxes.
    // "--optimise=1" hands a value to a switch that takes none.
    const std::vector<std::vector<std::string>> cases = {
        {"--template", "9"},  {"--template", "x"},     {"--template"},           {"--transpose", "128"},
        {"--transpose", "-129"}, {"--transpose", ""},  {"--keys", "1,2,3"},      {"--template", "1", "--keys", ""},
        {"--bogus"},          {"--optimise=1"},        {"-x"},                   {"a.txt", "b.txt"},
    };
    for (const auto& args : cases) {
        // The song comes after the bad options, so a lone "--template" takes the path as its value
        // and fails on that. The pair of file names becomes three.
        auto withFile = args;
        withFile.push_back(song.string());
        const auto run = Exec(withFile);
        EXPECT_EQ(run.exitCode, 2) << testing::PrintToString(args);
        EXPECT_EQ(run.out, "") << testing::PrintToString(args);
        // Usage goes to standard error after a bad option and leaves standard output empty, so a
        // redirected key text never contains it. Asked for with --help, it goes to standard output
        // with status 0.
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

    // A folder exists but cannot be read as a song; it gets the access denied text and not the one
    // for a missing file.
    run = Exec({dir_.string()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "Datei " + dir_.string() + " kann nicht geöffnet werden. Zugriff verweigert.\n");

    // The mark at the start settles on UTF-8, so the lone byte E4 is an error. Without a mark such
    // bytes are read as code page 1252, as the "cp1252" variant further down shows.
    const auto bad = File("kaputt.txt", "\xEF\xBB\xBF: 0 1 0 \xE4\n");
    run = Exec({bad.string()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "Datei " + bad.string() + " enthält kein gültiges UTF-8.\n");

    // A relative name is shown with its full path.
    const auto cwd = fs::current_path();
    // The child process inherits the working directory, which is how the relative name gets its
    // meaning. The directory belongs to the whole test process, so it is put back right after the
    // run and before any check; TearDown also removes this folder.
    fs::current_path(dir_);
    run = Exec({"fehlt.txt"});
    fs::current_path(cwd);
    // rfind with position 0 can match only at the very start, so this checks the beginning of the
    // message and leaves the reason after the path open.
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
    // Builds UTF-16 from UTF-8 by hand, independent of the program's own decoder. It handles just
    // the characters named below; other multi-byte text would come out wrong, so new characters in
    // the lines need a new branch.
    const auto toUtf16 = [](const std::string& ascii8, bool little) {
        // The lines above hold only ASCII, ü, ß and €.
        std::u16string u;
        for (std::size_t i = 0; i < ascii8.size(); ++i) {
            const auto c = static_cast<unsigned char>(ascii8[i]);
            // Lead byte C3 covers U+00C0 to U+00FF: ü is C3 BC, BC & 3F is 3C, and C0 + 3C gives
            // FC. The ++i consumes the second byte; the euro sign below skips its two further
            // bytes in the same way.
            if (c == 0xC3) u += char16_t(0xC0 + (static_cast<unsigned char>(ascii8[++i]) & 0x3F));
            else if (c == 0xE2) { u += u'\u20AC'; i += 2; }
            else u += char16_t(c);
        }
        std::string bytes = little ? "\xFF\xFE" : "\xFE\xFF";
        for (char16_t ch : u) {
            // Splitting each unit by arithmetic keeps the byte order independent of the machine
            // the test runs on.
            const char lo = static_cast<char>(ch & 0xFF), hi = static_cast<char>(ch >> 8);
            bytes += little ? std::string{lo, hi} : std::string{hi, lo};
        }
        return bytes;
    };
    const std::string utf8 = join("\n");
    std::string cp1252 = utf8;
    // Each search starts again from the front and ends because no replacement contains the
    // sequence being sought. The results are the single bytes FC, DF and 80.
    for (auto [from, to] : {std::pair{"\xC3\xBC"s, "\xFC"s}, {"\xC3\x9F"s, "\xDF"s}, {"\xE2\x82\xAC"s, "\x80"s}})
        for (std::size_t at; (at = cp1252.find(from)) != std::string::npos;) cp1252.replace(at, from.size(), to);

    // The plain UTF-8 file is the yardstick for the variants, and the next check pins its text, so
    // that they cannot all agree on a wrong output.
    const auto expected = Exec({File("utf8.txt", utf8).string()});
    // The literal is split before "e" because a hex escape takes in all hex digits that follow:
    // "\x9Fe" would be one escape. The title line leaves no trace in the output.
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
        // The same file name is overwritten on each pass, so the variants differ in nothing but
        // their bytes.
        const auto run = Exec({File("variant.txt", bytes).string()});
        EXPECT_EQ(run.exitCode, 0) << name;
        EXPECT_EQ(run.out, expected.out) << name;
    }
}

TEST_F(Cli, TabsAndLongLines) {
    // A tab is no field separator; a line past 4096 characters is cut.
    auto run = Exec({"--no-lyrics"}, ":\t12 4 5 la x\n: 0 1 0 a\n");
    // Fields are split at spaces, so ":\t12" is one field and the rest move up by one: 4 is taken
    // for the start, 5 for the length and "la" for the pitch.
    EXPECT_EQ(run.out, "\n1\n");  // pitch text "la": the first note acts as a line break
    // ": 0 1 0 " takes 8 characters, so 4088 letters fill the line to exactly 4096.
    const std::string syllable(4096 - 8, 'a');
    run = Exec({}, ": 0 1 0 " + syllable + "b\n");  // 4,097 characters: the "b" is cut off
    EXPECT_EQ(run.out, "1" + Spaces(48) + syllable + "\n");
}

TEST_F(Cli, HostileInputs) {
    // Without notes there is still one line: no keys and the full gap of 50 spaces.
    const std::string empty50 = Spaces(50) + "\n";
    const std::string longLine = ": 0 1 0 " + std::string(100000, 'a');
    struct Case {
        const char* name;
        std::string bytes;
        int exitCode;
        // Leaving this empty loses no case, because even an empty song prints a line of blanks.
        std::string out;  // checked when not empty
    };
    // Literals with NUL bytes carry the s suffix or a length, as a plain conversion would stop at
    // the first NUL. They are split before digits because "\00" would be read as one octal escape.
    // The 19 bytes of "binary" include the literal's own terminating NUL.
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
    // This file opens without trouble and never ends, so the refusal has to come from what kind of
    // file it is; reading until the end would hang the test.
    const auto device = Exec({"/dev/zero"});
    EXPECT_EQ(device.exitCode, 1);
    EXPECT_EQ(device.err, "Datei /dev/zero kann nicht geöffnet werden. Zugriff verweigert.\n");
#endif

    // Odd key box texts read as a key box reads them.
    const auto song = File("one.txt", ": 0 1 0 a\n");
    // The third box is the third key of the lowest octave, hence 8 and then 3.
    const auto run = Exec({"--no-lyrics", "--keys", "99999999999,$,-$80000000,\xD9\xA3,,,,,,,,,,,,,,,,,", song.string()});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "83\n");  // only "-$80000000" (0) plays: lower octave key 3

    // Paths with spaces and umlauts, working and failing.
    const auto odd = File("mein Lied \xC3\xA4.txt", ": 0 1 0 a\n");
    // Utf8 and not string(): on Windows string() would convert the name through the 8-bit code
    // page, while Exec expects UTF-8.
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
    // Only root needs the probe; for other users the || skips it. As nobody, it asks whether the
    // binary can be executed and the scratch folder entered. If not, or if setpriv cannot run, the
    // checks below are left out, since a failure would then say nothing about the locked file.
    const bool nobodyCanRun =
        !asNobody || std::system(("setpriv --reuid=65534 --regid=65534 --clear-groups test -x " +
                                  Quote(LIEDTASTER_CLI) + " -a -x " + Quote(dir_.string()))
                                     .c_str()) == 0;
    if (nobodyCanRun) {
        const auto locked = File("gesperrt.txt", ": 0 1 0 a\n");
        // Clearing all mode bits locks out the file's owner too. TearDown can still delete it,
        // because on POSIX that depends on the folder's permissions.
        fs::permissions(locked, fs::perms::none);
        // The shell opens the redirected streams before setpriv changes the user, so nobody needs
        // no right to write "out" and "err" in the scratch folder.
        const auto denied = Exec({locked.string()}, {}, asNobody);
        EXPECT_EQ(denied.exitCode, 1);
        EXPECT_EQ(denied.err, "Datei " + locked.string() + " kann nicht geöffnet werden. Zugriff verweigert.\n");
    }
#endif
}

TEST_F(Cli, TwentyMegabyteSong) {
    std::string song;
    // The loop stops just past 20 MiB, so 21 MiB reserved up front spare the string from growing
    // by copying.
    song.reserve(21 << 20);
    int notes = 0;
    while (song.size() < (20u << 20)) {
        song += ": " + std::to_string(notes) + " 2 " + std::to_string(notes % 12) + " la\n";
        // The increment comes first, so a break follows after 8, 16, 24 notes and so on, which
        // makes notes / 8 breaks.
        if (++notes % 8 == 0) song += "- 1\n";
    }
    const auto run = Exec({"--optimise", "--no-lyrics", File("gross.txt", song).string()});
    EXPECT_EQ(run.exitCode, 0);
    // Each break ends one line and the last line gets its own line feed. With 20 notes that would
    // be 2 breaks and 3 lines. The division rounds down, so a last line with fewer than 8 notes is
    // covered by the + 1.
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), notes / 8 + 1);
    // All twelve pitches occur about equally often, so the transposition itself is not pinned,
    // only that the report is there.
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
    // Only the exit status is checked here: the file must be decoded and converted without an
    // error.
    EXPECT_EQ(run.exitCode, 0);
    run = Exec({"--optimise", (songs / "o-christmas-tree.txt").string()});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "Transponieren: 9 (Es-Dur)\nUnspielbare Noten: 0\nOktavenwechsel: 27\n");
    // Nine characters of key text leave 50 - 18 = 32 spaces; the octave key 9 counts towards the
    // width like a note.
    EXPECT_EQ(run.out.substr(0, run.out.find('\n')), "591112333" + Spaces(32) + "OChristmastree,OChristmastree");
}

// Two lines in C major, two in F sharp major: one transposition leaves six
// notes unplayable, a key change at the third line none.
const std::string kModulating =
    "#TITLE:Tonleiter\n"
    ": 0 2 0 do\n: 2 2 2 re\n: 4 2 4 mi\n: 6 2 5 fa\n- 8\n"
    ": 8 2 7 sol\n: 10 2 9 la\n: 12 2 11 ti\n: 14 2 12 do\n- 16\n"
    ": 16 2 6 do\n: 18 2 8 re\n: 20 2 10 mi\n: 22 2 11 fa\n- 24\n"
    ": 24 2 13 sol\n: 26 2 15 la\n: 28 2 17 ti\n: 30 2 18 do\nE\n";

// Runs the scale song through the ways of handling notes off the keys: leaving an X, changing the
// key per section, or moving a note to a neighbouring key. The note and octave counts are checked
// together with the keys.
TEST_F(Cli, KeyChangesPutAModulatingSongOnTheKeys) {
    const auto song = File("wechsel.txt", kModulating);
    struct Case {
        std::vector<std::string> args;
        std::string out, err;
    };
    // At -6 the first line's pitches 0, 2, 4, 5 become -6, -4, -2, -1, and only the last has a
    // key: "XXX87". Under "near", -6 is as close to -7 as to -5 and takes the lower, key 4, giving
    // "84567". In the key change case, starting at 0 or at -12 needs three octave changes either
    // way, so -12 is chosen.
    const Case cases[] = {
        {{"--optimise"}, "XXX87\nXX94X\n1234\n56791\n",
         "Transponieren: -6 (Fis-Dur)\nUnspielbare Noten: 6\nOktavenwechsel: 3\n"},
        // Ties between octaves go to the lower transposition.
        {{"--optimise", "--key-changes"}, "81234\n56791\n1234\n56791\n",
         "Transponieren: -12 (C-Dur)\nUnspielbare Noten: 0\nOktavenwechsel: 3\nTonartwechsel: 1\n"
         "Zeile 3: -6 (Fis-Dur)\n"},
        // The sweep still picks by the notes before adjusting.
        {{"--optimise", "--unplayable", "near"}, "84567\n91244\n1234\n56791\n",
         "Transponieren: -6 (Fis-Dur)\nUnspielbare Noten: 0\nOktavenwechsel: 3\nAngepasste Noten: 6\n"},
        {{"--optimise", "--key-changes", "--unplayable=down", "--template", "4"}, "1234\n5678\n1234\n5678\n",
         "Transponieren: 0\nUnspielbare Noten: 0\nOktavenwechsel: 0\nTonartwechsel: 1\nZeile 3: -6\n"
         "Angepasste Noten: 0\n"},
        {{"--transpose", "0"}, "1234\n56791\nXXX87\nXX94X\n",
         "Transponieren: 0 (C-Dur)\nUnspielbare Noten: 6\nOktavenwechsel: 3\n"},
        {{"--transpose", "0", "--unplayable", "down"}, "1234\n56791\n84567\n91244\n",
         "Transponieren: 0 (C-Dur)\nUnspielbare Noten: 0\nOktavenwechsel: 3\nAngepasste Noten: 6\n"},
        {{"--transpose", "0", "--unplayable", "up"}, "1234\n56791\n85677\n92345\n",
         "Transponieren: 0 (C-Dur)\nUnspielbare Noten: 0\nOktavenwechsel: 3\nAngepasste Noten: 6\n"},
        // Empty boxes play nothing: one key for pitch 0 takes every note
        // under "near", only the exact ones otherwise.
        {{"--template", "6", "--keys", "0,,,,,,,,,,,,,,,", "--unplayable", "near"}, "1111\n1111\n1111\n1111\n",
         "Transponieren: 0\nUnspielbare Noten: 0\nOktavenwechsel: 0\nAngepasste Noten: 15\n"},
        {{"--template", "6", "--keys", "0,,,,,,,,,,,,,,,", "--unplayable", "down"}, "1XXX\nXXXX\nXXXX\nXXXX\n",
         "Transponieren: 0\nUnspielbare Noten: 15\nOktavenwechsel: 0\nAngepasste Noten: 0\n"},
    };
    for (const auto& c : cases) {
        auto args = c.args;
        args.insert(args.end(), {"--no-lyrics", song.string()});
        const auto run = Exec(args);
        EXPECT_EQ(run.exitCode, 0) << testing::PrintToString(c.args);
        EXPECT_EQ(run.out, c.out) << testing::PrintToString(c.args);
        EXPECT_EQ(run.err, c.err) << testing::PrintToString(c.args);
    }
}

// A reproducible melody wandering over five octaves with tildes, non-ASCII
// syllables and line breaks, that keeps notes off any one key.
std::string WanderingSong(unsigned seed, int notes) {
    // The title gives the song a header line that must not show up in the keys or the lyrics.
    std::string song = "#TITLE:Wanderer\n";
    int pitch = 0;
    for (int i = 0; i < notes; ++i) {
        // Unsigned arithmetic wraps around without undefined behaviour, so a seed gives the same
        // song wherever unsigned has 32 bits.
        seed = seed * 1103515245u + 12345u;
        // The remainder 0 to 10 less 5 is a step of -5 to 5. The clamp holds the melody between
        // -30 and 30, which is five octaves.
        pitch = std::clamp(pitch + static_cast<int>((seed >> 16) % 11) - 5, -30, 30);
        // The test for 5 comes first, so note 15, divisible by both 5 and 3, is a tilde.
        song += ": " + std::to_string(i) + " 1 " + std::to_string(pitch) +
                (i % 5 == 0 ? " ~\n" : i % 3 == 0 ? " gr\xC3\xBC\n" : " la \n");
        // A break follows every sixth note: after note 5 comes "- 6", the start of the next note.
        if (i % 6 == 5) song += "- " + std::to_string(i + 1) + "\n";
    }
    return song;
}

// One combination of options, turned into arguments by the test and into settings by Reference.
// The defaults match a command line without the switches. The runs below fill the fields by
// position, so reordering them would silently change what is tested.
struct SectionRun {
    int templateItem = 0;
    bool keyChanges = false;
    liedtaster::UnplayableChoice choice = liedtaster::UnplayableChoice::X;
    bool lyrics = true, tildes = true, octaveSwitch = true, crlf = false;
};

// What the window's output box and counts show for the run, from the song
// box's lines, with the command line's line ends.
RunResult Reference(const std::string& bytes, const SectionRun& run) {
    using namespace liedtaster;
    // The expected text comes from the library inside the test process, with the same bytes the
    // program gets as a file, so a difference points to the command line's own path.
    const TSongLines song = ReadSongBytes(bytes, DetectSongFileEncoding(bytes));
    ConversionSettings settings;
    // The result is dereferenced unchecked, so templateItem must be an item that has a layout.
    settings.Layout = *LayoutOfItem(run.templateItem);
    settings.Tables = ReadKeyBoxes(KeyBoxesAfterChoosing(run.templateItem));
    settings.Lyrics = run.lyrics;
    settings.Tildes = run.tildes;
    settings.OctaveSwitch = run.octaveSwitch;
    settings.TemplateItem = run.templateItem;
    // Both branches search for the best transposition, which is why the test passes --optimise on
    // each run. Without key changes the plan is a single section over the whole song.
    const SectionPlan plan = run.keyChanges ? OptimiseSections(song, settings).Plan
                                            : WholeSong(BestOf(SweepLiteral(song, settings)).transposition);
    const SectionResult shown = ConvertSections(song, settings, plan, run.choice, true);
    RunResult expected;
    expected.exitCode = 0;
    expected.out = Utf16ToUtf8(shown.OutputText);
    // OutputText separates its lines with CR LF and has no break at the end, which is just what
    // --crlf prints. The default output uses LF and adds one after the last line.
    if (!run.crlf) {
        for (std::size_t at; (at = expected.out.find("\r\n")) != std::string::npos;) expected.out.replace(at, 2, "\n");
        expected.out += "\n";
    }
    std::u16string err = u"Transponieren: " + IntToStr(plan.front().Transposition);
    // The space belongs to the label: without a key name the line must end right after the number,
    // as in "Transponieren: 0".
    if (const auto label = KeyLabel(plan.front().Transposition, run.templateItem); !label.empty()) err += u" " + label;
    err += u"\nUnspielbare Noten: " + IntToStr(shown.UnplayableCount) + u"\nOktavenwechsel: " +
           IntToStr(shown.OctaveChangeCount) + u"\n";
    if (run.keyChanges) {
        // The first section is the start and not a change, so two sections make one key change.
        // The loop below begins at 1 for the same reason, as the first transposition already
        // stands at the top.
        err += u"Tonartwechsel: " + IntToStr(static_cast<std::int32_t>(plan.size() - 1)) + u"\n";
        for (std::size_t i = 1; i < plan.size(); ++i) err += SectionText(plan[i], run.templateItem) + u"\n";
    }
    // The line depends on the choice and not on the count: with "down" it appears even when no
    // note was adjusted.
    if (run.choice != UnplayableChoice::X) err += u"Angepasste Noten: " + IntToStr(shown.AdjustedCount) + u"\n";
    expected.err = Utf16ToUtf8(err);
    return expected;
}

// The key text straight from the file's bytes equals the window's, line
// ends and all, for every choice and option.
TEST_F(Cli, SectionsAndChoicesGiveTheWindowsText) {
    using liedtaster::UnplayableChoice;
    // Besides ordinary songs these hold edges where two readers could part: a text cut off in
    // mid-character, no bytes, a break with nothing after it, and a line whose closing tilde lies
    // past the 4096 characters kept.
    const std::pair<const char*, std::string> songs[] = {
        {"modulating", kModulating},
        {"wandering", WanderingSong(7, 400)},
        {"utf16le", "\xFF\xFE:\0 \0" "0\0 \0" "1\0 \0" "3\0 \0\xFC\0\r\0\n\0-\0\r\0\n\0:\0 \0" "1\0 \0" "1\0 \0"
                    "4\0 \0" "1\0 \0\x3D\xD8"s},  // ends in half a surrogate pair
        {"empty", ""},
        {"ends with a break", ": 0 1 1 a\n- 1\n"},
        {"cp1252 and a line the song box cuts", ": 0 1 1 gr\xFC\n: 1 1 6 " + std::string(5000, 'a') + "~\n- 2\n: 3 1 8 b\n"},
    };
    // Together the runs cover templates 0 to 4 and all four choices, and turn lyrics, tildes and
    // octave keys off at least once. Six songs with seven runs make 42 comparisons.
    const SectionRun runs[] = {
        {0, true, UnplayableChoice::X},
        {0, true, UnplayableChoice::Near, true, true, true, true},
        {1, false, UnplayableChoice::Down, false},
        {2, true, UnplayableChoice::Up, true, false},
        {3, true, UnplayableChoice::Near, true, true, false},
        {4, false, UnplayableChoice::Near, true, true, false, true},
        {4, true, UnplayableChoice::Up},
    };
    for (const auto& [name, bytes] : songs) {
        const auto song = File("lied.txt", bytes);
        for (const auto& run : runs) {
            std::vector<std::string> args = {"--optimise", "--template", std::to_string(run.templateItem)};
            if (run.keyChanges) args.push_back("--key-changes");
            // The choice is passed even for X, so its explicit form is tested too; the name comes
            // from the library and cannot drift from the one in use.
            args.insert(args.end(), {"--unplayable", std::string(liedtaster::UnplayableChoiceName(run.choice))});
            if (!run.lyrics) args.push_back("--no-lyrics");
            if (!run.tildes) args.push_back("--no-tildes");
            if (!run.octaveSwitch) args.push_back("--no-octave-switch");
            if (run.crlf) args.push_back("--crlf");
            args.push_back(song.string());
            const auto got = Exec(args);
            const auto expected = Reference(bytes, run);
            EXPECT_EQ(got.exitCode, 0) << name << " " << testing::PrintToString(args);
            EXPECT_EQ(got.out, expected.out) << name << " " << testing::PrintToString(args);
            EXPECT_EQ(got.err, expected.err) << name << " " << testing::PrintToString(args);
        }
    }
}

TEST_F(Cli, KeyChangeAndChoiceArgumentErrors) {
    const auto song = File("one.txt", ": 0 1 1 a\n");
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // The choice names are case-sensitive: "X" is refused while "x" is valid.
    const Case cases[] = {
        {{"--key-changes"}, "liedtaster-cli: --key-changes geht nur mit --optimise\n"},
        {{"--key-changes", "--transpose", "3"}, "liedtaster-cli: --key-changes geht nur mit --optimise\n"},
        {{"--optimise", "--key-changes=1"}, "liedtaster-cli: --key-changes nimmt keinen Wert\n"},
        {{"--unplayable", "X"}, "liedtaster-cli: --unplayable: \"X\" ist keines von x, down, up, near\n"},
        {{"--unplayable", "nah"}, "liedtaster-cli: --unplayable: \"nah\" ist keines von x, down, up, near\n"},
        {{"--unplayable="}, "liedtaster-cli: --unplayable: \"\" ist keines von x, down, up, near\n"},
        {{"--unplayable"}, "liedtaster-cli: --unplayable braucht einen Wert\n"},
    };
    for (const auto& c : cases) {
        auto args = c.args;
        // A lone "--unplayable" must stay last; a path after it would be taken as its value and
        // give a different message.
        if (args.back() != "--unplayable") args.push_back(song.string());
        const auto run = Exec(args);
        EXPECT_EQ(run.exitCode, 2) << testing::PrintToString(c.args);
        EXPECT_EQ(run.out, "") << testing::PrintToString(c.args);
        // The message ends its own line, so the added line feed makes an empty line before the
        // usage text.
        EXPECT_EQ(run.err.rfind(c.message + "\nAufruf: liedtaster-cli", 0), 0u) << run.err;
    }
    // The last of a repeated choice counts; "x" is the plain conversion.
    const auto plain = Exec({"--optimise", song.string()});
    // Equal standard error also shows that the overridden "near" leaves no line about adjusted
    // notes.
    const auto chosen = Exec({"--optimise", "--unplayable", "near", "--unplayable", "x", song.string()});
    EXPECT_EQ(chosen.out, plain.out);
    EXPECT_EQ(chosen.err, plain.err);
}

}  // namespace
