// Paths, line ends and file errors: the same bytes on POSIX and on Windows.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "CliFixture.h"

using namespace cli_testing;
namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

std::string Spaces(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

// Umlauts, ß, and characters no 8-bit code page holds (♪, Ω, ł).
const std::string kOddFolder = "Lieder \xC3\xA4\xC3\xB6\xC3\xBC \xC3\x9F";
const std::string kOddName = "Gr\xC3\xBC\xC3\x9F" "e \xE2\x99\xAA \xCE\xA9 \xC5\x82.txt";

TEST_F(Cli, PathsWithUmlautsAndSpacesGiveTheSameBytes) {
    const fs::path song = fs::path(LIEDTASTER_SONGS_DIR) / "o-christmas-tree.txt";
    const auto folder = dir_ / PathOf(kOddFolder);
    fs::create_directories(folder);
    const auto odd = folder / PathOf(kOddName);
    fs::copy_file(song, odd);

    const auto plain = Exec({"--optimise", Utf8(song)});
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    const auto run = Exec({"--optimise", Utf8(odd)});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, plain.out);
    EXPECT_EQ(run.err, "Transponieren: 9 (Es-Dur)\nUnspielbare Noten: 0\nOktavenwechsel: 27\n");

    // A relative name, from inside the folder.
    const auto cwd = fs::current_path();
    fs::current_path(folder);
    const auto relative = Exec({"--optimise", kOddName});
    fs::current_path(cwd);
    EXPECT_EQ(relative.out, plain.out);
    EXPECT_EQ(relative.err, plain.err);
}

TEST_F(Cli, LineEndsAreBytesAsTheyStand) {
    // Standard input and output are binary: CR LF in, no LF turned into
    // CR LF out, and the byte 1A (end of file in Windows' text mode) read on.
    const std::string song = ": 0 1 0 a\r\n- 1\r\n: 2 1 2 b\x1A\r\n- 3\n: 4 1 4 c\n";
    const std::string lines[] = {"1" + Spaces(48) + "a", "2" + Spaces(48) + "b\x1A", "3" + Spaces(48) + "c"};
    const auto file = File("zeilen.txt", song);
    for (const bool fromStdin : {false, true}) {
        std::vector<std::string> args;
        if (!fromStdin) args.push_back(Utf8(file));
        auto run = Exec(args, song);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.out, lines[0] + "\n" + lines[1] + "\n" + lines[2] + "\n") << fromStdin;
        EXPECT_EQ(run.err, "Transponieren: 0 (C-Dur)\nUnspielbare Noten: 0\nOktavenwechsel: 0\n");

        args.insert(args.begin(), "--crlf");
        run = Exec(args, song);
        EXPECT_EQ(run.out, lines[0] + "\r\n" + lines[1] + "\r\n" + lines[2]) << fromStdin;
    }
}

TEST_F(Cli, MissingFilesAndFoldersGiveTheSystemsReason) {
    const auto folder = dir_ / PathOf(kOddFolder);
    fs::create_directories(folder);
    const auto song = File(kOddName, ": 0 1 0 a\n");
    const std::string notFound = " kann nicht geöffnet werden. Das System kann die angegebene Datei nicht finden.\n";
    const std::string noPath = " kann nicht geöffnet werden. Das System kann den angegebenen Pfad nicht finden.\n";
    const std::string denied = " kann nicht geöffnet werden. Zugriff verweigert.\n";
    struct Case {
        fs::path path;
        std::string reason;
    };
    const Case cases[] = {
        {folder / PathOf("fehlt \xC3\xBC.txt"), notFound},
        {folder, denied},
        {song / "lied.txt", noPath},  // a file taken for a folder
    };
    for (const auto& c : cases) {
        const auto run = Exec({Utf8(c.path)});
        EXPECT_EQ(run.exitCode, 1) << Utf8(c.path);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "Datei " + Utf8(c.path) + c.reason);
    }
}

TEST_F(Cli, LockedForWriting) {
#ifndef _WIN32
    GTEST_SKIP() << "Windows only: POSIX has no share modes";
#else
    // Another program holding the file open for writing keeps it from being
    // read; one only reading it does not.
    const auto song = File(kOddName, ": 0 1 0 a\n");
    const auto holdOpen = [&](DWORD access) {
        return ::CreateFileW(song.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    };
    HANDLE writer = holdOpen(GENERIC_WRITE);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    auto run = Exec({Utf8(song)});
    ::CloseHandle(writer);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "Datei " + Utf8(song) +
                           " kann nicht geöffnet werden. Der Prozess kann nicht auf die Datei zugreifen, da sie von "
                           "einem anderen Prozess verwendet wird.\n");

    HANDLE reader = holdOpen(GENERIC_READ);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    run = Exec({"--no-lyrics", Utf8(song)});
    ::CloseHandle(reader);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "1\n");
#endif
}

TEST_F(Cli, FileNameThatIsNoUtf8) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX only: Windows file names are UTF-16";
#else
    // A POSIX name may hold any bytes: the file still opens, and a missing one
    // is shown with U+FFFD for the byte.
    const auto song = File("lied \xFF.txt", ": 0 1 0 a\n");
    const auto run = Exec({"--no-lyrics", song.string()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "1\n");
    EXPECT_EQ(Exec({(dir_ / "fehlt \xFF.txt").string()}).err,
              "Datei " + (dir_ / "fehlt \xEF\xBF\xBD.txt").string() +
                  " kann nicht geöffnet werden. Das System kann die angegebene Datei nicht finden.\n");
#endif
}

}  // namespace
