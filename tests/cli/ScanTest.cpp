// liedtaster-cli scan, run as a real program, and the parallel scan behind
// it called directly: rows against single-file runs, order, the three
// formats, errors, jobs, links and stopping.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "CliFixture.h"
#include "SongScan.h"

using namespace cli_testing;
namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

// A reproducible melody over about five octaves with tildes and line breaks,
// so that every template misses some notes and the options matter.
std::string GeneratedSong(unsigned seed, int notes, const std::string& title) {
    std::string song = "#TITLE:" + title + "\n#ARTIST:Generator " + std::to_string(seed) + "\n#BPM:200\n";
    int pitch = static_cast<int>(seed % 7);
    for (int i = 0; i < notes; ++i) {
        seed = seed * 1103515245u + 12345u;
        pitch = std::clamp(pitch + static_cast<int>((seed >> 16) % 9) - 4, -30, 34);
        song += (i % 9 == 4 ? "* " : ": ") + std::to_string(i * 2) + " 2 " + std::to_string(pitch) +
                (i % 6 == 5 ? " ~\n" : " la\n");
        if (i % 8 == 7) song += "- " + std::to_string(i * 2 + 2) + "\n";
    }
    return song + "E\n";
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

// Splits CSV text made of simple fields (no quotes).
std::vector<std::vector<std::string>> SimpleCsv(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    for (const auto& line : Lines(text)) {
        std::vector<std::string> fields;
        std::size_t start = 0;
        for (std::size_t comma; (comma = line.find(',', start)) != std::string::npos; start = comma + 1)
            fields.push_back(line.substr(start, comma - start));
        fields.push_back(line.substr(start));
        rows.push_back(fields);
    }
    return rows;
}

class Scan : public Cli {
protected:
    fs::path Folder(const std::string& name) {
        const auto path = dir_ / name;
        fs::create_directories(path);
        return path;
    }
};

TEST_F(Scan, RowsEqualSingleFileOptimiseRuns) {
    const auto songs = Folder("lieder");
    for (const auto& entry : fs::directory_iterator(LIEDTASTER_SONGS_DIR))
        if (entry.path().extension() == ".txt") fs::copy_file(entry.path(), songs / entry.path().filename());
    File("lieder/generated-1.txt", GeneratedSong(1, 300, "Eins"));
    File("lieder/generated-2.txt", GeneratedSong(2, 120, "Zwei"));
    File("lieder/generated-cp1252.txt", "#TITLE:Gr\xFC\xDF" "e\n" + GeneratedSong(3, 80, "x"));

    const std::vector<std::string> optionSets[] = {{}, {"--no-octave-switch"}, {"--no-tildes"}};
    const std::regex report("Transponieren: (-?[0-9]+)(?: \\((.*)\\))?\nUnspielbare Noten: ([0-9]+)\n"
                            "Oktavenwechsel: ([0-9]+)\n");
    int compared = 0;
    for (const auto& options : optionSets) {
        auto args = std::vector<std::string>{"scan", "--format", "csv"};
        args.insert(args.end(), options.begin(), options.end());
        args.push_back(songs.string());
        const auto scan = Exec(args);
        ASSERT_EQ(scan.exitCode, 0) << scan.err;
        const auto rows = SimpleCsv(scan.out);
        ASSERT_EQ(rows.size(), 1 + 7 * 5u) << scan.out;
        for (std::size_t r = 1; r < rows.size(); ++r) {
            const auto& row = rows[r];
            ASSERT_EQ(row.size(), 9u) << scan.out;
            auto single = std::vector<std::string>{"--optimise", "--no-lyrics", "--template", row[3]};
            single.insert(single.end(), options.begin(), options.end());
            single.push_back(row[0]);
            const auto run = Exec(single);
            std::smatch m;
            ASSERT_TRUE(std::regex_match(run.err, m, report)) << run.err;
            EXPECT_EQ(row[5], m[1].str()) << row[0] << " template " << row[3];
            EXPECT_EQ(row[6], m[2].str()) << row[0] << " template " << row[3];
            EXPECT_EQ(row[7], m[3].str()) << row[0] << " template " << row[3];
            EXPECT_EQ(row[8], m[4].str()) << row[0] << " template " << row[3];
            ++compared;
        }
    }
    EXPECT_EQ(compared, 3 * 7 * 5);
}

TEST_F(Scan, SortedByUnplayableChangesPathAndTemplate) {
    Folder("s");
    File("s/b.txt", ": 0 1 0 a\n");                        // one note: nothing to miss or switch
    File("s/a.txt", ": 0 1 0 a\n");
    File("s/c.txt", ": 0 1 0 a\n: 1 1 24 b\n: 2 1 0 c\n");  // two octaves apart: switches
    File("s/d.txt", ": 0 1 0 a\n: 1 1 1 b\n: 2 1 3 c\n");   // fits on E, F, G
    File("s/e.txt", ": 0 1 0 a\n: 1 1 40 b\n");             // wider than any template: one note missed
    const auto run = Exec({"scan", "--format", "csv", "--template", "1", "--template", "0", (dir_ / "s").string()});
    EXPECT_EQ(run.exitCode, 0);
    std::vector<std::string> order;
    for (const auto& row : SimpleCsv(run.out)) order.push_back(row[0].substr(row[0].rfind('/') + 1) + " " + row[3] +
                                                                 " " + row[7] + " " + row[8]);
    const std::vector<std::string> expected = {
        "path template unplayable octave_changes",
        "a.txt 0 0 0", "a.txt 1 0 0", "b.txt 0 0 0", "b.txt 1 0 0", "d.txt 0 0 0", "d.txt 1 0 0",
        "c.txt 1 0 2", "c.txt 0 0 5",
        "e.txt 0 1 0", "e.txt 1 1 0",  // a missed note weighs more than any number of switches
    };
    EXPECT_EQ(order, expected) << run.out;
}

TEST_F(Scan, CsvQuotesCommasQuotesAndLineBreaks) {
    Folder("q");
    File("q/komma, \"zitat\".txt", "#TITLE:Eins, zwei \"drei\"\n#ARTIST: Ich \n: 0 1 0 a\n");
    File("q/zeilen\numbruch.txt", "#TITLE:Tab\there\n: 0 1 0 a\n");
    const auto q = (dir_ / "q").string();
    const auto run = Exec({"scan", "--format", "csv", "--template", "4", q});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "path,artist,title,template,notes,transposition,key,unplayable,octave_changes\n"
                       "\"" + q + "/komma, \"\"zitat\"\".txt\",Ich,\"Eins, zwei \"\"drei\"\"\",4,1,0,,0,0\n"
                       "\"" + q + "/zeilen\numbruch.txt\",,Tab\there,4,1,0,,0,0\n");
}

// A small JSON reader: an array of flat objects with string and integer
// values. Throws on anything that is not valid JSON of that shape.
class JsonReader {
public:
    explicit JsonReader(std::string text) : s_(std::move(text)) {}
    std::vector<std::map<std::string, std::string>> Rows() {
        std::vector<std::map<std::string, std::string>> rows;
        Expect('[');
        if (!Peek(']')) do {
                rows.push_back(Object());
            } while (Take(','));
        Expect(']');
        Space();
        if (i_ != s_.size()) throw std::runtime_error("text after the array");
        return rows;
    }

private:
    std::map<std::string, std::string> Object() {
        std::map<std::string, std::string> object;
        Expect('{');
        if (!Peek('}')) do {
                const std::string key = String();
                Expect(':');
                object[key] = Peek('"') ? String() : "#" + Integer();
            } while (Take(','));
        Expect('}');
        return object;
    }
    std::string Integer() {
        std::string digits;
        if (Take('-')) digits = "-";
        while (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_]))) digits += s_[i_++];
        if (digits.empty() || digits == "-") throw std::runtime_error("no number");
        return digits;
    }
    std::string String() {
        Expect('"');
        std::string out;
        for (;;) {
            if (i_ >= s_.size()) throw std::runtime_error("open string");
            const auto c = static_cast<unsigned char>(s_[i_++]);
            if (c == '"') return out;
            if (c < 0x20) throw std::runtime_error("raw control character");
            if (c != '\\') {
                out += static_cast<char>(c);
                continue;
            }
            const char e = i_ < s_.size() ? s_[i_++] : '?';
            switch (e) {
            case '"': case '\\': case '/': out += e; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                const unsigned code = std::stoul(s_.substr(i_, 4), nullptr, 16);
                i_ += 4;
                if (code >= 0x80) throw std::runtime_error("only control characters are escaped here");
                out += static_cast<char>(code);
                break;
            }
            default: throw std::runtime_error("bad escape");
            }
        }
    }
    void Space() {
        while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\n' || s_[i_] == '\t' || s_[i_] == '\r')) ++i_;
    }
    bool Peek(char c) {
        Space();
        return i_ < s_.size() && s_[i_] == c;
    }
    bool Take(char c) {
        if (!Peek(c)) return false;
        ++i_;
        return true;
    }
    void Expect(char c) {
        if (!Take(c)) throw std::runtime_error(std::string("expected ") + c + " at " + std::to_string(i_));
    }
    std::string s_;
    std::size_t i_ = 0;
};

TEST_F(Scan, JsonIsValidAndHoldsTheTexts) {
    Folder("j");
    File("j/a\\b.txt", "#TITLE:\"Zitat\" \\ \x01\x1F Gr\xC3\xBC\xC3\x9F" "e\t\xE6\xAD\x8C\n#ARTIST:\xEF\xBB\xBF\n: 0 1 0 a\n");
    File("j/leer.txt", "");
    const auto run = Exec({"scan", "--format", "json", "--template", "0", "--template", "2", (dir_ / "j").string()});
    EXPECT_EQ(run.exitCode, 0);
    std::vector<std::map<std::string, std::string>> rows;
    ASSERT_NO_THROW(rows = JsonReader(run.out).Rows()) << run.out;
    ASSERT_EQ(rows.size(), 4u);
    const std::map<std::string, std::string> first = {
        {"path", (dir_ / "j" / "a\\b.txt").string()},
        {"artist", "\xEF\xBB\xBF"},
        {"title", "\"Zitat\" \\ \x01\x1F Gr\xC3\xBC\xC3\x9F" "e\t\xE6\xAD\x8C"},
        {"template", "#0"}, {"notes", "#1"}, {"transposition", "#0"}, {"key", "C-Dur"},
        {"unplayable", "#0"}, {"octave_changes", "#0"}};
    EXPECT_EQ(rows[0], first);
    EXPECT_EQ(rows[1]["key"], "c-Dorisch");
    EXPECT_EQ(rows[2]["notes"], "#0");  // a song without notes still gets its rows
    EXPECT_EQ(rows[2]["transposition"], "#-128");
    EXPECT_EQ(Exec({"scan", "--format", "json", (dir_ / "j" / "nichts").string()}).out, "[]\n");
}

TEST_F(Scan, ErrorLinesAndExitStatus) {
    Folder("e/unter");
    File("e/gut.txt", ": 0 1 0 a\n");
    File("e/kaputt.txt", "\xEF\xBB\xBF: 0 1 0 \xE4\n");
    File("e/unter/auch.TXT", ": 0 1 2 a\n");
    File("e/notiz.md", "no song");
    const auto e = dir_ / "e";
    const auto missing = dir_ / "fehlt.txt";
    const auto run = Exec({"scan", "--format", "csv", "--template", "0", e.string(), missing.string(),
                           (e / "notiz.md").string()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "Datei " + (e / "kaputt.txt").string() + " enthält kein gültiges UTF-8.\n"
                       "Datei " + missing.string() + " kann nicht geöffnet werden. Das System kann die angegebene "
                       "Datei nicht finden.\n");
    // The rest is ranked; a file named directly is read whatever its name.
    const auto rows = SimpleCsv(run.out);
    ASSERT_EQ(rows.size(), 4u) << run.out;
    EXPECT_EQ(rows[1][0], (e / "gut.txt").string());
    EXPECT_EQ(rows[2][0], (e / "notiz.md").string());
    EXPECT_EQ(rows[3][0], (e / "unter" / "auch.TXT").string());

    const auto clean = Exec({"scan", e.string() + "/unter"});
    EXPECT_EQ(clean.exitCode, 0);
    EXPECT_EQ(clean.err, "");  // no progress line when standard error is no terminal

    // A line break in a name does not break the error line.
    const auto odd = dir_ / "zwei\nzeilen.txt";
    EXPECT_EQ(Exec({"scan", odd.string()}).err,
              "Datei " + dir_.string() + "/zwei\xEF\xBF\xBDzeilen.txt kann nicht geöffnet werden. Das System kann "
              "die angegebene Datei nicht finden.\n");
}

TEST_F(Scan, MidiFilesAlsoRiffWrappedAreRankedAsTheirSongs) {
    // One voice, key 60 + i: the same song three times, plain and in a RIFF
    // MIDI file (".rmi", any case); a RIFF MIDI file without MIDI data fails.
    std::string track;
    for (int i = 0; i < 6; ++i) track += std::string{0x00, char(0x90), char(60 + 2 * i), 100, char(0x83), 0x60, char(0x80), char(60 + 2 * i), 0};
    track += std::string{0x00, char(0xFF), 0x2F, 0x00};
    const auto be32 = [](std::size_t v) {
        return std::string{char(v >> 24), char((v >> 16) & 0xFF), char((v >> 8) & 0xFF), char(v & 0xFF)};
    };
    const auto le32 = [](std::size_t v) {
        return std::string{char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)};
    };
    const std::string smf = "MThd"s + be32(6) + std::string{0, 0, 0, 1, 0x01, char(0xE0)} + "MTrk" + be32(track.size()) + track;
    const auto riff = [&](const std::string& chunks) { return "RIFF" + le32(4 + chunks.size()) + "RMID" + chunks; };
    Folder("m");
    File("m/a.mid", smf);
    File("m/b.rmi", riff("data" + le32(smf.size()) + smf));
    File("m/c.RMI", riff("data" + le32(smf.size()) + smf));
    File("m/d.rmi", riff("LIST" + le32(4) + "INFO"));
    File("m/e.riff", riff("data" + le32(smf.size()) + smf));  // not a song file's name
    const auto m = dir_ / "m";
    const auto run = Exec({"scan", "--format", "csv", "--template", "0", m.string()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "Datei " + (m / "d.rmi").string() + " ist keine g\xC3\xBCltige MIDI-Datei.\n");
    const auto rows = SimpleCsv(run.out);
    ASSERT_EQ(rows.size(), 4u) << run.out;
    for (std::size_t r = 1; r < rows.size(); ++r) {
        ASSERT_EQ(rows[r].size(), 9u) << run.out;
        // The title is the file's name without its extension; the figures are the same.
        EXPECT_EQ(std::vector<std::string>(rows[r].begin() + 3, rows[r].end()),
                  std::vector<std::string>(rows[1].begin() + 3, rows[1].end()))
            << run.out;
    }
    EXPECT_EQ(rows[3][2], "c");
    EXPECT_EQ(rows[1][0], (m / "a.mid").string());
    EXPECT_EQ(rows[2][0], (m / "b.rmi").string());
    EXPECT_EQ(rows[3][0], (m / "c.RMI").string());
}

TEST_F(Scan, UnreadableFolderIsReportedAndTheRestRanked) {
    // Root reads every folder: then the program runs as user nobody.
    const bool asNobody = ::geteuid() == 0;
    if (asNobody && std::system(("setpriv --reuid=65534 --regid=65534 --clear-groups test -x " + Quote(LIEDTASTER_CLI) +
                                 " -a -x " + Quote(dir_.string()))
                                    .c_str()) != 0) {
        fs::permissions(dir_, fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
    }
    Folder("u/gesperrt");
    File("u/gesperrt/lied.txt", ": 0 1 0 a\n");
    File("u/offen.txt", ": 0 1 0 a\n");
    fs::permissions(dir_ / "u" / "gesperrt", fs::perms::none);
    const auto run = Exec({"scan", "--format", "csv", "--template", "3", (dir_ / "u").string()}, {}, asNobody);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "Datei " + (dir_ / "u" / "gesperrt").string() + " kann nicht geöffnet werden. Zugriff verweigert.\n");
    EXPECT_EQ(SimpleCsv(run.out).size(), 2u) << run.out;
}

TEST_F(Scan, OutputDoesNotDependOnJobs) {
    Folder("viele/a");
    Folder("viele/b/c");
    for (int i = 0; i < 60; ++i) {
        const std::string folder = i % 3 == 0 ? "viele/a/" : i % 3 == 1 ? "viele/b/" : "viele/b/c/";
        File(folder + "lied" + std::to_string(i) + ".txt", GeneratedSong(static_cast<unsigned>(i), 40 + i * 7, "Lied"));
    }
    File("viele/b/kaputt.txt", "\xEF\xBB\xBF\xFF\n");
    File("viele/a/kaputt.txt", "\xEF\xBB\xBF\xFE\n");
    for (const char* format : {"table", "csv"}) {
        const auto one = Exec({"scan", "--format", format, "--jobs", "1", (dir_ / "viele").string()});
        EXPECT_EQ(one.exitCode, 1);
        EXPECT_EQ(Lines(one.err).size(), 2u);
        for (const char* jobs : {"2", "3", "16"}) {
            const auto many = Exec({"scan", "--format", format, "--jobs", jobs, (dir_ / "viele").string()});
            EXPECT_EQ(many.out, one.out) << jobs;
            EXPECT_EQ(many.err, one.err) << jobs;
            EXPECT_EQ(many.exitCode, 1);
        }
        const auto all = Exec({"scan", "--format", format, (dir_ / "viele").string()});
        EXPECT_EQ(all.out, one.out);
    }
}

TEST_F(Scan, LinksToFilesFollowedLinksToFoldersNotAndLoopsEnd) {
    Folder("l/sub");
    File("l/sub/lied.txt", ": 0 1 0 a\n");
    File("ausserhalb.txt", ": 0 1 0 a\n");
    fs::create_directory_symlink(dir_ / "l", dir_ / "l" / "sub" / "zurueck");  // a loop through a folder link
    fs::create_directory_symlink(dir_ / "l" / "sub", dir_ / "l" / "ordner.txt");
    fs::create_symlink(dir_ / "ausserhalb.txt", dir_ / "l" / "verweis.txt");
    fs::create_symlink(dir_ / "l" / "ring2.txt", dir_ / "l" / "ring1.txt");  // a loop of file links
    fs::create_symlink(dir_ / "l" / "ring1.txt", dir_ / "l" / "ring2.txt");
    const auto l = dir_ / "l";
    const auto run = Exec({"scan", "--format", "csv", "--template", "0", l.string()});
    EXPECT_EQ(run.exitCode, 1);
    const std::string loop = " kann nicht geöffnet werden. Zu viele Ebenen symbolischer Verknüpfungen.\n";
    EXPECT_EQ(run.err, "Datei " + (l / "ring1.txt").string() + loop + "Datei " + (l / "ring2.txt").string() + loop);
    std::vector<std::string> paths;
    for (const auto& row : SimpleCsv(run.out)) paths.push_back(row[0]);
    EXPECT_EQ(paths, (std::vector<std::string>{"path", (l / "sub" / "lied.txt").string(), (l / "verweis.txt").string()}));

    // A folder link named as an argument is searched.
    const auto named = Exec({"scan", "--format", "csv", (l / "ordner.txt").string()});
    EXPECT_EQ(named.exitCode, 0);
    EXPECT_EQ(SimpleCsv(named.out).size(), 6u);
}

TEST_F(Scan, BadOptionsExitWithTwo) {
    const auto song = File("one.txt", ": 0 1 1 a\n");
    const std::vector<std::vector<std::string>> cases = {
        {"--template", "5"}, {"--template", "-1"}, {"--template"}, {"--format", "xml"}, {"--jobs", "0"},
        {"--jobs", "x"},     {"--bogus"},           {"--no-tildes=1"},
    };
    for (const auto& args : cases) {
        auto withFile = std::vector<std::string>{"scan", song.string()};
        withFile.insert(withFile.end(), args.begin(), args.end());
        const auto run = Exec(withFile);
        EXPECT_EQ(run.exitCode, 2) << testing::PrintToString(args);
        EXPECT_EQ(run.out, "") << testing::PrintToString(args);
        EXPECT_NE(run.err.find("Aufruf: liedtaster-cli scan"), std::string::npos) << testing::PrintToString(args);
    }
    EXPECT_EQ(Exec({"scan"}).exitCode, 2);  // no path
    const auto help = Exec({"scan", "--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("--format"), std::string::npos);
    // "--" ends the options: a file named like an option is a path.
    EXPECT_EQ(Exec({"scan", "--", "--bogus"}).exitCode, 1);
}

TEST_F(Scan, ProgressLineOnATerminalIsClearedAtTheEnd) {
    if (std::system("command -v script > /dev/null") != 0) GTEST_SKIP() << "script(1) is missing";
    Folder("p");
    for (int i = 0; i < 5; ++i) File("p/" + std::to_string(i) + ".txt", GeneratedSong(static_cast<unsigned>(i), 50, "P"));
    // script gives the program a terminal; standard output goes to a file.
    const auto out = dir_ / "tabelle.txt";
    const auto command = Quote(LIEDTASTER_CLI) + " scan --jobs 2 " + Quote((dir_ / "p").string()) + " > " +
                         Quote(out.string());
    ASSERT_EQ(std::system(("script -qec " + Quote(command) + " " + Quote((dir_ / "terminal").string()) +
                           " < /dev/null > /dev/null")
                              .c_str()),
              0);
    std::string terminal = ReadAll(dir_ / "terminal");
    terminal = terminal.substr(0, terminal.find("\r\nScript done"));  // script's own closing line
    const auto shown = terminal.rfind(" von 5 Dateien");
    ASSERT_NE(shown, std::string::npos) << terminal;
    // After the last progress text the line is wiped: a return, spaces, a return.
    ASSERT_NE(terminal.find('\r', shown), std::string::npos) << testing::PrintToString(terminal);
    const std::string wipe = terminal.substr(terminal.find('\r', shown));
    EXPECT_EQ(wipe.find_first_not_of(" \r"), std::string::npos) << testing::PrintToString(wipe);
    EXPECT_EQ(Lines(ReadAll(out)).size(), 26u);
}

// The scan behind the command line, as the collection window calls it.
TEST_F(Scan, ProgressOnTheCallingThreadAndStop) {
    Folder("d");
    for (int i = 0; i < 40; ++i) File("d/" + std::to_string(100 + i) + ".txt", GeneratedSong(static_cast<unsigned>(i), 200, "D"));
    const std::vector<std::string> args = {(dir_ / "d").string()};

    std::vector<liedtaster::platform::ScanProgress> seen;
    const auto caller = std::this_thread::get_id();
    bool otherThread = false;
    liedtaster::platform::ScanControl control;
    control.jobs = 3;
    control.progress = [&](const liedtaster::platform::ScanProgress& p) {
        seen.push_back(p);
        otherThread = otherThread || std::this_thread::get_id() != caller;
    };
    const auto full = liedtaster::platform::ScanPaths(args, liedtaster::ScanOptions{{1, 3}}, control);
    EXPECT_FALSE(full.stopped);
    EXPECT_EQ(full.rows.size(), 80u);
    EXPECT_FALSE(otherThread);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front().done, 0u);
    EXPECT_EQ(seen.back().done, 40u);
    for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_GT(seen[i].done, seen[i - 1].done);
    for (const auto& p : seen) EXPECT_EQ(p.total, 40u);

    // A stop request ends the scan after the songs in flight: with one job
    // the progress call comes right after each song.
    std::stop_source stop;
    control.jobs = 1;
    control.stop = stop.get_token();
    control.progress = [&](const liedtaster::platform::ScanProgress& p) {
        if (p.done == 5) stop.request_stop();
    };
    const auto stopped = liedtaster::platform::ScanPaths(args, liedtaster::ScanOptions{{1, 3}}, control);
    EXPECT_TRUE(stopped.stopped);
    EXPECT_EQ(stopped.rows.size(), 10u);
    EXPECT_TRUE(std::is_sorted(stopped.rows.begin(), stopped.rows.end(), liedtaster::RankLess));
    // Stopped before it starts, on several threads: nothing is read.
    control.jobs = 4;
    const auto none = liedtaster::platform::ScanPaths(args, liedtaster::ScanOptions{}, control);
    EXPECT_TRUE(none.stopped);
    EXPECT_TRUE(none.rows.empty());
}

// Two lines in C major, two in F sharp major: one key change puts every note
// on the keys of the major templates.
const std::string kModulating =
    "#TITLE:Tonleiter\n"
    ": 0 2 0 do\n: 2 2 2 re\n: 4 2 4 mi\n: 6 2 5 fa\n- 8\n"
    ": 8 2 7 sol\n: 10 2 9 la\n: 12 2 11 ti\n: 14 2 12 do\n- 16\n"
    ": 16 2 6 do\n: 18 2 8 re\n: 20 2 10 mi\n: 22 2 11 fa\n- 24\n"
    ": 24 2 13 sol\n: 26 2 15 la\n: 28 2 17 ti\n: 30 2 18 do\nE\n";

TEST_F(Scan, RowsWithKeyChangesAndChoicesEqualSingleFileRuns) {
    const auto songs = Folder("lieder");
    for (const auto& entry : fs::directory_iterator(LIEDTASTER_SONGS_DIR))
        if (entry.path().extension() == ".txt") fs::copy_file(entry.path(), songs / entry.path().filename());
    File("lieder/generated-1.txt", GeneratedSong(1, 300, "Eins"));
    File("lieder/generated-2.txt", GeneratedSong(2, 120, "Zwei"));
    File("lieder/wechsel.txt", kModulating);

    struct OptionSet {
        std::vector<std::string> args;
        bool keyChanges, adjusted;
    };
    const OptionSet optionSets[] = {
        {{"--key-changes"}, true, false},
        {{"--unplayable", "near"}, false, true},
        {{"--key-changes", "--unplayable", "down", "--no-tildes"}, true, true},
    };
    const std::regex report("Transponieren: (-?[0-9]+)(?: \\((.*)\\))?\nUnspielbare Noten: ([0-9]+)\n"
                            "Oktavenwechsel: ([0-9]+)\n(?:Tonartwechsel: ([0-9]+)\n((?:Zeile [^\n]*\n)*))?"
                            "(?:Angepasste Noten: ([0-9]+)\n)?");
    for (const auto& options : optionSets) {
        auto args = std::vector<std::string>{"scan", "--format", "csv"};
        args.insert(args.end(), options.args.begin(), options.args.end());
        args.push_back(songs.string());
        const auto scan = Exec(args);
        ASSERT_EQ(scan.exitCode, 0) << scan.err;
        const auto rows = SimpleCsv(scan.out);
        ASSERT_EQ(rows.size(), 1 + 7 * 5u) << scan.out;
        std::vector<std::string> header = {"path", "artist", "title", "template", "notes", "transposition", "key",
                                           "unplayable", "octave_changes"};
        if (options.keyChanges) header.push_back("key_changes");
        if (options.adjusted) header.push_back("adjusted");
        ASSERT_EQ(rows[0], header);
        for (std::size_t r = 1; r < rows.size(); ++r) {
            const auto& row = rows[r];
            ASSERT_EQ(row.size(), header.size()) << scan.out;
            auto single = std::vector<std::string>{"--optimise", "--no-lyrics", "--template", row[3]};
            single.insert(single.end(), options.args.begin(), options.args.end());
            single.push_back(row[0]);
            const auto run = Exec(single);
            std::smatch m;
            ASSERT_TRUE(std::regex_match(run.err, m, report)) << run.err;
            const auto where = row[0] + " template " + row[3] + " " + testing::PrintToString(options.args);
            EXPECT_EQ(row[5], m[1].str()) << where;
            EXPECT_EQ(row[6], m[2].str()) << where;
            EXPECT_EQ(row[7], m[3].str()) << where;
            EXPECT_EQ(row[8], m[4].str()) << where;
            std::size_t column = 9;
            EXPECT_EQ(m[5].matched, options.keyChanges) << where;
            if (options.keyChanges) {
                EXPECT_EQ(row[column++], m[5].str()) << where;
                const std::string changes = m[6].str();
                EXPECT_EQ(std::to_string(std::count(changes.begin(), changes.end(), '\n')), m[5].str()) << where;
            }
            EXPECT_EQ(m[7].matched, options.adjusted) << where;
            if (options.adjusted) {
                EXPECT_EQ(row[column], m[7].str()) << where;
            }
        }
    }
}

TEST_F(Scan, KeyChangesAndAdjustedNotesRankAfterUnplayableNotes) {
    Folder("k");
    File("k/a-wechsel.txt", kModulating);                          // 6 unplayable, or 1 key change
    File("k/b-dur.txt", ": 0 1 0 a\n: 1 1 2 b\n- 2\n: 3 1 4 c\n");  // on the keys as it is
    File("k/c-weit.txt", ": 0 1 0 a\n: 1 1 1 b\n: 2 1 2 c\n: 3 1 3 d\n");  // chromatic: 1 off the keys
    const auto k = (dir_ / "k").string();
    const auto order = [&](std::vector<std::string> args) {
        args.insert(args.begin(), {"scan", "--format", "csv", "--template", "0"});
        args.push_back(k);
        const auto run = Exec(args);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        std::vector<std::string> names;
        const auto rows = SimpleCsv(run.out);
        for (std::size_t r = 1; r < rows.size(); ++r) {
            std::string name = rows[r][0].substr(rows[r][0].rfind('/') + 1);
            for (std::size_t c = 7; c < rows[r].size(); ++c) name += " " + rows[r][c];
            names.push_back(name);
        }
        return names;
    };
    // unplayable, octave changes[, key changes][, adjusted]
    EXPECT_EQ(order({}), (std::vector<std::string>{"b-dur.txt 0 0", "c-weit.txt 1 0", "a-wechsel.txt 6 3"}));
    EXPECT_EQ(order({"--key-changes"}),
              (std::vector<std::string>{"b-dur.txt 0 0 0", "a-wechsel.txt 0 3 1", "c-weit.txt 1 0 0"}));
    // Adjusted notes weigh more than key changes.
    EXPECT_EQ(order({"--key-changes", "--unplayable", "down"}),
              (std::vector<std::string>{"b-dur.txt 0 0 0 0", "a-wechsel.txt 0 3 1 0", "c-weit.txt 0 0 0 1"}));

    const auto table = Exec({"scan", "--key-changes", "--unplayable", "near", "--template", "0", k});
    EXPECT_EQ(table.out.substr(0, table.out.find('\n')),
              "Spielbar  Unspielbar  Angepasst  Tonartwechsel  Oktavenwechsel  Vorlage                 "
              "Transponieren  Tonart  Noten  Interpret  Titel      Datei");
    std::vector<std::map<std::string, std::string>> rows;
    ASSERT_NO_THROW(rows = JsonReader(Exec({"scan", "--format", "json", "--key-changes", "--unplayable", "up",
                                            "--template", "0", k})
                                          .out)
                               .Rows());
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1]["path"], k + "/a-wechsel.txt");
    EXPECT_EQ(rows[1]["key_changes"], "#1");
    EXPECT_EQ(rows[1]["adjusted"], "#0");
    EXPECT_EQ(rows[2]["adjusted"], "#1");
}

TEST_F(Scan, BadKeyChangeAndChoiceOptionsExitWithTwo) {
    const auto song = File("one.txt", ": 0 1 1 a\n");
    const std::vector<std::vector<std::string>> cases = {
        {"--unplayable", "X"}, {"--unplayable", ""}, {"--unplayable"}, {"--key-changes=ja"}};
    for (const auto& args : cases) {
        auto withFile = std::vector<std::string>{"scan", song.string()};
        withFile.insert(withFile.end(), args.begin(), args.end());
        const auto run = Exec(withFile);
        EXPECT_EQ(run.exitCode, 2) << testing::PrintToString(args);
        EXPECT_EQ(run.out, "") << testing::PrintToString(args);
        EXPECT_EQ(run.err.rfind("liedtaster-cli: --", 0), 0u) << run.err;
        EXPECT_NE(run.err.find("Aufruf: liedtaster-cli scan"), std::string::npos) << testing::PrintToString(args);
    }
}

}  // namespace
