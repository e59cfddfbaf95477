// The window's table and the rules its controls obey, whatever toolkit
// draws them.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "ControlRules.h"
#include "FormControls.h"

using namespace liedtaster::form;

// Walks the table once in its own order, collecting IDs and names on the way. A set that refuses
// an insert reveals a duplicate, and the set of IDs so far also shows whether a parent came first.
TEST(FormControls, NinetyControlsWithTheirIdsNamesAndParents) {
    const auto controls = Controls();
    ASSERT_EQ(controls.size(), 90u);
    std::set<int> ids;
    std::set<std::string_view> names;
    // The loop variable must be a reference: FindControl is expected to return the address of the
    // table's own entry, and a copy would never match it.
    for (const ControlSpec& c : controls) {
        EXPECT_TRUE(ids.insert(c.id).second) << c.name;
        EXPECT_TRUE(names.insert(c.name).second) << c.name;
        // A parent is made before its children.
        if (c.parent != WindowId) {
            EXPECT_TRUE(ids.count(c.parent)) << c.name;
        }
        EXPECT_EQ(FindControl(c.name), &c);
        EXPECT_EQ(FindControl(c.id), &c);
    }
    // The fixed IDs by which tests and automation tools find the controls.
    const std::pair<std::string_view, int> fixed[] = {
        {"Edit1", 1001},      {"Edit61", 1061},    {"GroupBox1", 1101}, {"GroupBox11", 1111}, {"Button2", 1202},
        {"Button5", 1205},    {"CheckBox3", 1303}, {"ComboBox2", 1402}, {"SpinEdit1", 1501},  {"Memo1", 1601},
        {"Memo2", 1602},      {"Label1", 1701},    {"Label7", 1707},
    };
    for (const auto& [name, id] : fixed) {
        // The assertion ends the test on a missing name, so the next line cannot dereference null.
        ASSERT_NE(FindControl(name), nullptr) << name;
        EXPECT_EQ(FindControl(name)->id, id) << name;
    }
    EXPECT_EQ(FindControl(EditId(45))->parent, GroupBoxId(9));
    EXPECT_EQ(FindControl(EditId(45))->left, 204);
    EXPECT_EQ(FindControl(EditId(37))->left, 309);
    EXPECT_FALSE(FindControl(ButtonId(3))->visible);
    EXPECT_FALSE(FindControl(LabelId(7))->enabled);
    EXPECT_TRUE(FindControl(CheckBoxId(2))->checked);
}

// The order holds the 61 edit boxes and 11 other controls, 72 of the 90. Edit1 to Edit21 come
// first, then the 11 others, then Edit22 to Edit61. Button3 keeps its place although it starts
// hidden.
TEST(FormControls, TabOrderFollowsTheGroupBoxes) {
    std::vector<std::string_view> order;
    for (const int id : TabOrder()) order.push_back(FindControl(id)->name);
    ASSERT_EQ(order.size(), 61u + 11u);
    EXPECT_EQ(order[0], "Edit1");
    EXPECT_EQ(order[20], "Edit21");
    const std::vector<std::string_view> middle{"ComboBox2", "Button2", "Memo1",  "Button5",  "SpinEdit1", "CheckBox1",
                                               "Button3",   "Memo2",   "Button4", "CheckBox2", "CheckBox3", "Edit22"};
    EXPECT_EQ(std::vector<std::string_view>(order.begin() + 21, order.begin() + 33), middle);
    EXPECT_EQ(order.back(), "Edit61");
}

TEST(ControlRules, SpinBoxTyping) {
    struct Case {
        TypedKey key;
        bool accepted;
    };
    // Digits, signs and the given decimal separator pass, and so do the control codes for
    // backspace, 0x16 and 0. The carriage return is refused with its second field set, and 'v'
    // passes only because its third field is set, as letters are otherwise refused.
    const Case cases[] = {
        {{u'7'}, true},           {{u'+'}, true},          {{u'-'}, true},        {{u','}, true},
        {{u'.'}, false},          {{u'a'}, false},         {{u' '}, false},       {{u'\r', true}, false},
        {{u'\b'}, true},          {{u'v', false, true}, true},  {{0x16}, true},   {{0}, true},
        {{u'\u00E4'}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SpinAcceptsKey(c.key, u","), c.accepted) << static_cast<int>(c.key.character);
    // The full stop refused above passes here, because the separator comes from the caller and is
    // not fixed.
    EXPECT_TRUE(SpinAcceptsKey({u'.'}, u"."));
}

TEST(ControlRules, SpinBoxStepping) {
    struct Case {
        std::u16string_view text;
        int delta;
        // No value means that the box already shows the result and nothing is written.
        std::optional<std::u16string> written;
    };
    // Unreadable text counts as -128, so a step up gives -127. The step comes before the clamping:
    // 500 - 1 = 499 becomes 127, not 126. What counts is the text, not the number: "127" stepped
    // up stays unwritten, but "+127" is rewritten as "127".
    const Case cases[] = {
        {u"0", 1, u"1"},      {u"126", 1, u"127"},  {u"127", 1, std::nullopt}, {u"-128", -1, std::nullopt},
        {u"", 1, u"-127"},    {u"-", 1, u"-127"},   {u"", -1, u"-128"},        {u"-", -1, u"-128"},
        {u"+5", 1, u"6"},     {u"500", -1, u"127"}, {u"$10", 1, u"17"},        {u"+127", 1, u"127"},
    };
    for (const Case& c : cases) EXPECT_EQ(SpinSteppedText(c.text, c.delta), c.written) << std::string(c.text.begin(), c.text.end());
}

// Only a readable number outside -128 to 127 is replaced; $FF is hexadecimal 255 and becomes 127.
// Text in range keeps its spelling, such as "007", and unreadable text is left alone too.
TEST(ControlRules, SpinBoxClampingOnLeaving) {
    EXPECT_EQ(SpinClampedText(u"200"), u"127");
    EXPECT_EQ(SpinClampedText(u"-300"), u"-128");
    EXPECT_EQ(SpinClampedText(u"$FF"), u"127");
    for (const char16_t* kept : {u"+5", u"007", u"", u"-", u"abc", u"127", u"-128", u" 3"})
        EXPECT_EQ(SpinClampedText(kept), std::nullopt);
}

TEST(ControlRules, ArrowHoldRepeatsAfterAPauseAndOnceMoreOnRelease) {
    // The front's timer, driven by hand: press, then each firing.
    SpinArrows arrows;
    // Press returns the delay until the first firing, not a step, so the value has not moved yet.
    EXPECT_EQ(arrows.Press(+1), 400);
    EXPECT_TRUE(arrows.Held());
    auto tick = arrows.TimerFired();  // at 400 ms
    EXPECT_EQ(tick.step, 1);
    EXPECT_EQ(tick.nextDelayMs, 100);
    EXPECT_EQ(arrows.TimerFired().step, 1);  // 500 ms
    arrows.PointerOver(false);               // off the button: paused, not ended
    tick = arrows.TimerFired();
    // The pause gives no step but still asks for another 100 ms; a 0 here would stop the timer,
    // and the repeat could not resume when the pointer comes back.
    EXPECT_EQ(tick.step, 0);
    EXPECT_EQ(tick.nextDelayMs, 100);
    arrows.PointerOver(true);
    EXPECT_EQ(arrows.TimerFired().step, 1);
    EXPECT_EQ(arrows.Release(true), 1);  // the release over it adds one
    EXPECT_FALSE(arrows.Held());
    EXPECT_EQ(arrows.TimerFired().nextDelayMs, 0);  // a late firing stops the timer

    EXPECT_EQ(arrows.Press(-1), 400);
    EXPECT_EQ(arrows.Release(false), 0);  // released off the button: nothing
    EXPECT_EQ(arrows.Press(-1), 400);
    EXPECT_EQ(arrows.Release(true), -1);  // a plain click: one step, on release
}

// The filter remembers the last text it was given and starts with the empty one. The calls
// therefore depend on their order: the empty text is no change at first, but is one after "5".
TEST(ControlRules, ChangeOnlyForADifferentText) {
    TextChangeFilter filter;
    EXPECT_FALSE(filter.Changed(u""));
    EXPECT_TRUE(filter.Changed(u"5"));
    EXPECT_FALSE(filter.Changed(u"5"));
    EXPECT_TRUE(filter.Changed(u""));
}

TEST(ControlRules, ErrorBoxTitleFromTheProgramFile) {
    // The name starts after the last slash or backslash and ends at its first dot, so
    // "liedTaster.tar.gz" loses both endings and the dot in the folder "x.y" does no harm. The
    // first letter stays as it is and the rest turns lower case.
    const std::pair<std::u16string_view, std::u16string_view> cases[] = {
        {u"C:\\Programme\\Liedtaster\\LIEDTASTER.EXE", u"Liedtaster"},
        {u"/usr/bin/Liedtaster", u"Liedtaster"},
        {u"/opt/x.y/liedTaster.tar.gz", u"liedtaster"},
        {u"Lied.exe", u"Lied"},
        {u"\u00C4RGER.EXE", u"\u00C4rger"},
        {u"C:/mixed\\ÜBER.exe", u"Über"},
    };
    for (const auto& [path, title] : cases) EXPECT_EQ(ApplicationTitle(path), title);
}
