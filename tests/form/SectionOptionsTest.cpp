// The window's options for key changes and unplayable notes, against a front
// without a toolkit: what every front's menu entries do.

#include <gtest/gtest.h>

#include "FakeFront.h"
#include "SectionOptions.h"
#include "TextFile.h"

using namespace liedtaster;
using namespace liedtaster::form;
using liedtaster::form::testing::FakeFront;

namespace {

std::u16string U(std::string_view utf8) { return Utf8ToUtf16(utf8); }
std::string S(std::u16string_view text) { return Utf16ToUtf8(text); }

// Two lines in C major, then two in D flat major: one transposition leaves
// five notes unplayable, a key change before the third line none.
constexpr char kModulating[] =
    ": 0 1 0 a\n: 1 1 2 b\n: 2 1 4 c\n: 3 1 5 d\n- 4\n: 5 1 7 e\n: 6 1 9 f\n: 7 1 11 g\n- 8\n"
    ": 9 1 1 h\n: 10 1 3 i\n: 11 1 6 j\n- 12\n: 13 1 8 k\n: 14 1 10 l\n: 15 1 0 m\nE";

struct Window {
    FakeFront front;
    Unit1 unit{front};
    SectionOptions options{unit};
    int changed = 0;
    Window() {
        front.unit = &unit;
        options.Changed = [this] { ++changed; };
        unit.FormCreate();
        front.checked[CheckBoxId(2)] = false;  // key symbols only
    }
    void LoadSong(std::string_view text) {
        front.Type(MemoId(1), U(text));
        front.Leave(MemoId(1));
    }
    std::string Output() const { return S(front.Text(MemoId(2))); }
    std::string Label(int n) const { return S(front.Text(LabelId(n))); }
};

TEST(SectionOptions, StartAsTheDescribedWindowAndChangeNothingUntilAsked) {
    Window w;
    EXPECT_FALSE(w.options.KeyChanges());
    EXPECT_EQ(w.options.Unplayable(), UnplayableChoice::X);
    w.LoadSong(kModulating);
    w.options.SetKeyChanges(true);  // takes effect at the next "Optimieren"
    EXPECT_EQ(w.Output(), "");
    w.options.Restore(false, UnplayableChoice::Near);  // remembered: nothing converted
    EXPECT_EQ(w.Output(), "");
    EXPECT_TRUE(w.front.errors.empty());
}

TEST(SectionOptions, OptimiseWithKeyChangesShowsTheSectionsUntilTheTranspositionIsSetByHand) {
    Window w;
    w.LoadSong(kModulating);
    w.front.Click(ButtonId(4));
    EXPECT_EQ(w.Label(4), "5");  // one transposition for the whole song
    EXPECT_EQ(w.options.Summary(), u"");

    w.options.SetKeyChanges(true);
    w.front.Click(ButtonId(4));
    EXPECT_EQ(S(w.front.Text(SpinEdit1Id)), "0");  // the first section's transposition
    // The last note, 0, is -1 in the second section: key 7 of the lower octave.
    EXPECT_EQ(w.Output(), "1234\r\n567\r\n124\r\n5687");
    EXPECT_EQ(w.options.PlanInEffect(), (SectionPlan{{0, 0}, {2, -1}}));
    EXPECT_EQ(S(w.options.Summary()), "Tonartwechsel: 1\nZeile 3: -1 (Cis-Dur)");

    // A check box converts again with the sections.
    w.front.Click(CheckBoxId(1));
    EXPECT_EQ(w.options.PlanInEffect().size(), 2u);

    // The spin box by hand: one transposition again.
    w.front.Type(SpinEdit1Id, u"1");
    EXPECT_EQ(w.options.PlanInEffect(), WholeSong(1));
    EXPECT_EQ(w.options.Summary(), u"");
}

TEST(SectionOptions, TheSameTranspositionAgainStillShowsTheSections) {
    Window w;
    w.LoadSong(kModulating);
    w.options.SetKeyChanges(true);
    w.front.Type(SpinEdit1Id, u"0");  // already what the first section takes
    w.front.Click(ButtonId(4));
    EXPECT_EQ(w.options.PlanInEffect(), (SectionPlan{{0, 0}, {2, -1}}));
    EXPECT_EQ(w.Label(4), "0");
}

TEST(SectionOptions, PickingATemplateOrLoadingAnotherSongEndsTheSections) {
    for (const bool pick : {true, false}) {
        Window w;
        w.LoadSong(kModulating);
        w.options.SetKeyChanges(true);
        w.front.Click(ButtonId(4));
        ASSERT_TRUE(w.options.HasKeyChanges());
        w.front.Leave(MemoId(1));  // leaving the song box unchanged keeps them
        EXPECT_TRUE(w.options.HasKeyChanges());
        if (pick)
            w.front.Pick(0);
        else
            w.LoadSong(": 0 1 0 a\nE");
        EXPECT_FALSE(w.options.HasKeyChanges()) << (pick ? "template" : "song");
    }
}

TEST(SectionOptions, OptimiseWithAnUnreadableSpinBoxKeepsWhatWasShown) {
    Window w;
    w.LoadSong(kModulating);
    w.options.SetKeyChanges(true);
    w.front.Type(SpinEdit1Id, u"3");
    const std::string before = w.Output();
    w.front.Type(SpinEdit1Id, u"-");
    w.front.Click(ButtonId(4));
    ASSERT_EQ(w.front.errors.size(), 1u);
    EXPECT_EQ(S(w.front.errors[0]), "''-'' ist kein gültiger Integer-Wert");
    EXPECT_FALSE(w.options.HasKeyChanges());
    // The next change by hand converts with one transposition.
    w.front.Type(SpinEdit1Id, u"0");
    EXPECT_EQ(w.options.PlanInEffect(), WholeSong(0));
}

TEST(SectionOptions, AChoiceForUnplayableNotesConvertsAtOnce) {
    Window w;
    w.LoadSong(": 0 1 1 a\n: 1 1 24 b\n: 2 1 0 c\nE");
    w.front.Type(SpinEdit1Id, u"1");
    w.front.Type(SpinEdit1Id, u"0");
    EXPECT_EQ(w.Output(), "XX1");
    const std::tuple<UnplayableChoice, const char*, const char*, const char*> cases[] = {
        {UnplayableChoice::Down, "19781", "0", "Angepasste Noten: 2"},
        {UnplayableChoice::Up, "2X1", "1", "Angepasste Noten: 1"},
        {UnplayableChoice::Near, "19181", "0", "Angepasste Noten: 2"},
        {UnplayableChoice::X, "XX1", "2", ""},
    };
    for (const auto& [choice, keys, unplayable, summary] : cases) {
        const int before = w.changed;
        w.options.SetUnplayable(choice);
        EXPECT_EQ(w.Output(), keys) << UnplayableChoiceName(choice);
        EXPECT_EQ(w.Label(4), unplayable) << UnplayableChoiceName(choice);
        EXPECT_EQ(S(w.options.Summary()), summary) << UnplayableChoiceName(choice);
        EXPECT_GT(w.changed, before);
    }
}

TEST(SectionOptions, RemovedOptionsLeaveTheDescribedConversion) {
    FakeFront front;
    Unit1 unit{front};
    front.unit = &unit;
    {
        SectionOptions options{unit};
        EXPECT_EQ(unit.Extension(), &options);
    }
    EXPECT_EQ(unit.Extension(), nullptr);
    unit.FormCreate();
    front.Click(ButtonId(4));
    EXPECT_TRUE(front.errors.empty());
}

}  // namespace
