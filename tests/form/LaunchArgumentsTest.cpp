// The window program's start arguments: which one opens, whether as a
// folder, and what the message names.

#include "LaunchArguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using liedtaster::form::LaunchPlan;
using liedtaster::form::PlanLaunch;

namespace {

// Writes one byte below 0x80 and two above, which is right up to U+07FF. The letter ö, 0xF6,
// becomes 0xC3 (0xC0 | 3) and 0xB6 (0x80 | 0x36).
std::string S(const std::u16string& text) {
    std::string out;
    for (const char16_t c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {  // the message's umlauts; enough UTF-8 for this test
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::vector<std::string> S(const std::vector<std::u16string>& items) {
    std::vector<std::string> out;
    for (const auto& item : items) out.push_back(S(item));
    return out;
}

// Folders end in "/" in these cases.
bool EndsInSlash(const std::u16string& path) { return !path.empty() && path.back() == u'/'; }

}  // namespace

TEST(LaunchArguments, WhatOpensAndWhatIsNamed) {
    struct Case {
        const char* name;
        std::vector<std::u16string> arguments;
        std::string open;
        // Tells only about the path in open; a folder among the paths not opened leaves it false.
        bool folder;
        std::vector<std::string> notOpened, unknown;
    };
    // The first path opens and the later ones go to notOpened in their order. Options are
    // recognised before and after a path until "--", which itself disappears; a second "--" is
    // then a path like any other.
    const Case cases[] = {
        {"nothing", {}, "", false, {}, {}},
        {"a song", {u"lied.txt"}, "lied.txt", false, {}, {}},
        {"a folder", {u"/lieder/"}, "/lieder/", true, {}, {}},
        {"several: the first opens", {u"a.txt", u"b.mid", u"c/"}, "a.txt", false, {"b.mid", "c/"}, {}},
        {"a folder first", {u"c/", u"a.txt"}, "c/", true, {"a.txt"}, {}},
        {"empty arguments are skipped", {u"", u"a.kar", u""}, "a.kar", false, {}, {}},
        {"options are no paths", {u"-x", u"a.txt", u"--verbose"}, "a.txt", false, {}, {"-x", "--verbose"}},
        {"after -- every argument is a path", {u"--", u"-x.txt", u"--"}, "-x.txt", false, {"--"}, {}},
        {"a lone - is a name", {u"-"}, "-", false, {}, {}},
        {"only options", {u"--help", u"-v"}, "", false, {}, {"--help", "-v"}},
    };
    for (const auto& c : cases) {
        const LaunchPlan plan = PlanLaunch(c.arguments, EndsInSlash);
        EXPECT_EQ(S(plan.open), c.open) << c.name;
        EXPECT_EQ(plan.openFolder, c.folder) << c.name;
        EXPECT_EQ(S(plan.notOpened), c.notOpened) << c.name;
        EXPECT_EQ(S(plan.unknownOptions), c.unknown) << c.name;
        // There is a message exactly when something was left unopened or unknown, so an ordinary
        // start stays silent.
        EXPECT_EQ(plan.message.empty(), c.notOpened.empty() && c.unknown.empty()) << c.name;
    }
}

// The callback records each path it is asked about. Neither the option "-x" nor the paths "b" and
// "c" may reach it, so "a" is the only entry.
TEST(LaunchArguments, OnlyThePathToOpenIsAskedAbout) {
    std::vector<std::u16string> asked;
    PlanLaunch({u"-x", u"a", u"b", u"c"}, [&](const std::u16string& path) {
        asked.push_back(path);
        return false;
    });
    EXPECT_EQ(S(asked), std::vector<std::string>{"a"});
    // A front without a way to tell opens every path as a file.
    EXPECT_FALSE(PlanLaunch({u"/lieder/"}, nullptr).openFolder);
}

TEST(LaunchArguments, Message) {
    // The literals are split after \xB6 because a hex escape takes in every hex digit that
    // follows, and the "ff" of "ffnet" would become part of it.
    EXPECT_EQ(S(PlanLaunch({u"/a/eins.txt", u"/a/zwei.mid", u"drei.kar"}, EndsInSlash).message),
              "Ge\xC3\xB6" "ffnet wird nur /a/eins.txt. Nicht ge\xC3\xB6" "ffnet:\n/a/zwei.mid\ndrei.kar");
    // Both parts are present here, separated by a blank line, with the unopened paths before the
    // options although "-q" came first. One option takes the singular heading, two the plural.
    EXPECT_EQ(S(PlanLaunch({u"-q", u"a.txt", u"b.txt"}, EndsInSlash).message),
              "Ge\xC3\xB6" "ffnet wird nur a.txt. Nicht ge\xC3\xB6" "ffnet:\nb.txt\n\nUnbekannte Option:\n-q");
    EXPECT_EQ(S(PlanLaunch({u"-q", u"-r"}, EndsInSlash).message), "Unbekannte Optionen:\n-q\n-r");

    // A file manager may hand over hundreds: ten are named, the rest counted.
    std::vector<std::u16string> many{u"erstes.txt"};
    // Adds the twelve names a to l after the one that opens. Ten of them, a to j, are listed, and
    // k and l make up the "2 weitere".
    for (char16_t c = u'a'; c <= u'l'; ++c) many.push_back(std::u16string(1, c));
    EXPECT_EQ(S(PlanLaunch(many, EndsInSlash).message),
              "Ge\xC3\xB6" "ffnet wird nur erstes.txt. Nicht ge\xC3\xB6" "ffnet:\na\nb\nc\nd\ne\nf\ng\nh\ni\nj\nund 2 weitere");
}
