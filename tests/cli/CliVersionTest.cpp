// --version and the help texts of both programs, and the English manual
// pages and the bash completion kept in step with the help texts.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "CliFixture.h"
#include "LiedtasterVersion.h"

using namespace cli_testing;
using namespace std::string_literals;

namespace {

const std::string kVersionLine = "Liedtaster "s + LIEDTASTER_VERSION + "\n";

// The options a help text lists: "  --name" at the start of a line.
std::set<std::string> ListedOptions(const std::string& help) {
    static const std::regex option(R"((?:^|\n)  (--[a-z-]+))");
    std::set<std::string> options;
    for (std::sregex_iterator it(help.begin(), help.end(), option), end; it != end; ++it) options.insert((*it)[1]);
    return options;
}

// An option as roff writes it: every "-" escaped.
std::string Roff(const std::string& option) {
    std::string text;
    for (const char c : option) text += c == '-' ? "\\-"s : std::string(1, c);
    return text;
}

// Written as roff either way: ".B --name" on its own line or "\fB--name\fR".
bool PageNames(const std::string& page, const std::string& option) {
    return page.find(".B " + Roff(option) + "\n") != std::string::npos ||
           page.find("\\fB" + Roff(option) + "\\fR") != std::string::npos;
}

std::string PackagingFile(const std::string& name) {
    return ReadAll(PathOf(LIEDTASTER_PACKAGING_DIR "/" + name));
}

// A help2man include's part from the line starting with start to the next
// subsection or section.
std::string PagePart(const std::string& page, const std::string& start) {
    const auto from = page.find("\n" + start);
    if (from == std::string::npos) return {};
    const auto to = std::min(page.find("\n.SS ", from + 1), page.find("\n[", from + 1));
    return page.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

TEST_F(Cli, VersionAloneIsAnswered) {
    const auto run = Exec({"--version"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, kVersionLine);
    EXPECT_EQ(run.err, "");
}

TEST_F(Cli, VersionBesideOtherArgumentsIsAnUnknownOption) {
    // Each case: the mode's usage text names the wrong option.
    const std::vector<std::vector<std::string>> cases = {
        {"--optimise", "--version"}, {"--version", "--optimise"}, {"scan", "--version"}, {"ultrastar", "--version"}};
    for (const auto& args : cases) {
        const auto run = Exec(args);
        EXPECT_EQ(run.exitCode, 2) << testing::PrintToString(args);
        EXPECT_EQ(run.out, "") << testing::PrintToString(args);
        EXPECT_NE(run.err.find("unbekannte Option \"--version\""), std::string::npos) << run.err;
    }
}

struct ModeHelp {
    std::vector<std::string> args;
    std::string usage;                   // first line
    std::vector<std::string> mentions;   // what the text must say
    std::string pagePart;                // where the English page describes the mode
};

const std::vector<ModeHelp> kModeHelps = {
    {{"--help"}, "Aufruf: liedtaster-cli [OPTIONEN] [DATEI]",
     {"Tastensymbole", "MIDI", "--version", "Exit-Status", "scan", "voices", "ultrastar"},
     "[=OPTIONS]"},
    // Folders yield MIDI songs as well as UltraStar text.
    {{"scan", "--help"}, "Aufruf: liedtaster-cli scan [OPTIONEN] PFAD...",
     {"Liedsammlung", ".txt", ".mid", ".midi", ".kar", "Exit-Status"},
     ".SS \"liedtaster\\-cli scan"},
    {{"voices", "--help"}, "Aufruf: liedtaster-cli voices DATEI", {"Stimmen einer MIDI-Datei"},
     ".SS \"liedtaster\\-cli voices"},
    {{"ultrastar", "--help"}, "Aufruf: liedtaster-cli ultrastar [--voice N] [--crlf] [DATEI]", {"UltraStar-Text"},
     ".SS \"liedtaster\\-cli ultrastar"},
};

TEST_F(Cli, HelpTextsSayWhatEachModeDoes) {
    for (const auto& help : kModeHelps) {
        const auto run = Exec(help.args);
        EXPECT_EQ(run.exitCode, 0) << help.usage;
        EXPECT_EQ(run.err, "") << help.usage;
        EXPECT_EQ(run.out.substr(0, run.out.find('\n')), help.usage);
        for (const auto& text : help.mentions) EXPECT_NE(run.out.find(text), std::string::npos) << help.usage << ": " << text;
    }
}

// The English page is written by hand (the help is German) and the
// completion lists the options itself: neither may miss an option the
// program's help lists.
TEST_F(Cli, EnglishPageAndCompletionKnowEveryOption) {
    const std::string page = PackagingFile("man/liedtaster-cli.en.h2m");
    const std::string completion = PackagingFile("completion/liedtaster-cli.bash");
    ASSERT_FALSE(page.empty());
    ASSERT_FALSE(completion.empty());
    for (const auto& help : kModeHelps) {
        const auto options = ListedOptions(Exec(help.args).out);
        const std::string part = PagePart(page, help.pagePart);
        EXPECT_FALSE(part.empty()) << help.pagePart;
        for (const auto& option : options) {
            EXPECT_TRUE(PageNames(part, option)) << help.usage << ": " << option;
            EXPECT_NE(completion.find(option), std::string::npos) << help.usage << ": " << option;
        }
    }
}

#ifdef LIEDTASTER_WINDOW

// The window program answers before Qt starts: no display needed.
TEST_F(Cli, WindowAnswersVersionAndHelpWithoutDisplay) {
    const auto run = [this](const std::string& argument) {
        const auto out = dir_ / "window.out";
        const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb " + Quote(LIEDTASTER_WINDOW) +
                                    " " + argument + " > " + Quote(out.string()) + " 2>&1";
        const int status = std::system(command.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << argument;
        return ReadAll(out);
    };
    EXPECT_EQ(run("--version"), kVersionLine);
    const std::string help = run("--help");
    EXPECT_EQ(help.rfind("Aufruf: Liedtaster", 0), 0u) << help;
    EXPECT_NE(help.find("Tastensymbole"), std::string::npos);
    const std::string page = PackagingFile("man/Liedtaster.en.h2m");
    for (const auto& option : ListedOptions(help)) EXPECT_TRUE(PageNames(PagePart(page, "[=OPTIONS]"), option)) << option;
}

#endif

}  // namespace
