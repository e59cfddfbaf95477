// --version and the help texts of both programs, and the English manual
// pages and the shell completions kept in step with the help texts.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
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

// The part of a text from the line starting with start to the first of the
// ends after it (or to the end of the text); empty without such a line.
std::string Part(const std::string& text, const std::string& start, const std::vector<std::string>& ends) {
    const auto from = text.find("\n" + start);
    if (from == std::string::npos) return {};
    auto to = std::string::npos;
    for (const auto& end : ends) to = std::min(to, text.find(end, from + 1));
    return text.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

// A help2man include's part up to the next subsection or section.
std::string PagePart(const std::string& page, const std::string& start) {
    return Part(page, start, {"\n.SS ", "\n["});
}

// word stands on its own in text: not followed by more of a name.
bool ListsWord(const std::string& text, const std::string& word) {
    for (auto at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        const auto next = at + word.size();
        if (next == text.size() || (text[next] != '-' && !std::isalnum(static_cast<unsigned char>(text[next]))))
            return true;
    }
    return false;
}

// A completion script's part for one mode: one case branch.
std::string CompletionPart(const std::string& script, const std::string& start) {
    return Part(script, start, {";;"});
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
    std::string bashPart, zshPart;       // where the completions list its options
};

const std::vector<ModeHelp> kModeHelps = {
    {{"--help"}, "Aufruf: liedtaster-cli [OPTIONEN] [DATEI]",
     {"Tastensymbole", "MIDI", "--version", "Exit-Status", "scan", "voices", "ultrastar", "Tonartwechsel",
      "Zeile N: T", "angepassten Noten"},
     "[=OPTIONS]", "        single)", "# The single-file mode"},
    // Folders yield MIDI songs as well as UltraStar text.
    {{"scan", "--help"}, "Aufruf: liedtaster-cli scan [OPTIONEN] PFAD...",
     {"Liedsammlung", ".txt", ".mid", ".midi", ".kar", ".rmi", "Exit-Status", "Tonartwechsel", "Angepasst"},
     ".SS \"liedtaster\\-cli scan", "        scan)", "  scan)"},
    {{"voices", "--help"}, "Aufruf: liedtaster-cli voices DATEI", {"Stimmen einer MIDI-Datei"},
     ".SS \"liedtaster\\-cli voices", "        voices)", "  voices)"},
    {{"ultrastar", "--help"}, "Aufruf: liedtaster-cli ultrastar [--voice N] [--crlf] [DATEI]", {"UltraStar-Text"},
     ".SS \"liedtaster\\-cli ultrastar", "        ultrastar)", "  ultrastar)"},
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
// completions list the options themselves: none may miss an option the
// program's help lists.
TEST_F(Cli, EnglishPageAndCompletionKnowEveryOption) {
    const std::string page = PackagingFile("man/liedtaster-cli.en.h2m");
    const std::string bash = PackagingFile("completion/liedtaster-cli.bash");
    const std::string zsh = PackagingFile("completion/_liedtaster-cli");
    ASSERT_FALSE(page.empty());
    ASSERT_FALSE(bash.empty());
    ASSERT_FALSE(zsh.empty());
    for (const auto& help : kModeHelps) {
        const auto options = ListedOptions(Exec(help.args).out);
        const std::string pagePart = PagePart(page, help.pagePart);
        const std::string bashPart = CompletionPart(bash, help.bashPart);
        const std::string zshPart = CompletionPart(zsh, help.zshPart);
        EXPECT_FALSE(pagePart.empty()) << help.pagePart;
        EXPECT_FALSE(bashPart.empty()) << help.bashPart;
        EXPECT_FALSE(zshPart.empty()) << help.zshPart;
        for (const auto& option : options) {
            EXPECT_TRUE(PageNames(pagePart, option)) << help.usage << ": " << option;
            EXPECT_TRUE(ListsWord(bashPart, option)) << help.usage << ": " << option;
            // zsh: "--name[description]" or "--name=[description]".
            EXPECT_TRUE(zshPart.find(option + "[") != std::string::npos ||
                        zshPart.find(option + "=[") != std::string::npos)
                << help.usage << ": " << option;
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
