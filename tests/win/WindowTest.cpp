// Liedtaster.exe from outside, as a user and automation tools reach it:
// by class, title and control ID, with the messages a user's actions cause.

#include <gtest/gtest.h>

#include <windows.h>

#include <dlgs.h>

#include <chrono>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "ControlRules.h"
#include "FormControls.h"
#include "KeyLayouts.h"
#include "OutputMenu.h"
#include "StoredOptions.h"
#include "WindowDriver.h"

using namespace win_testing;
namespace form = liedtaster::form;
namespace win = liedtaster::win;
using liedtaster::UnplayableChoice;
using form::ButtonId;
using form::CheckBoxId;
using form::EditId;
using form::GroupBoxId;
using form::LabelId;
using form::MemoId;

namespace {

constexpr int kSpin = form::SpinEdit1Id;
constexpr int kCombo = form::ComboBox2Id;

// Gives an empty string when the file cannot be opened, so callers check for that before using the
// bytes.
std::string FileBytes(const std::wstring& path) {
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The window shows what the command line prints for the same song and keys:
// the key text byte for byte (CR LF), the transposition, key label and counts.
void ExpectSameAsCommandLine(const RunningWindow& window, std::vector<std::wstring> cliArguments) {
    // The options go in front, which keeps the song path last as the callers pass it.
    cliArguments.insert(cliArguments.begin(), {L"--optimise", L"--crlf"});
    const CliRun cli = RunCli(cliArguments);
    // A failing ASSERT leaves just this helper; the calling test goes on with its next statement.
    ASSERT_EQ(cli.exitCode, 0u) << cli.err;
    EXPECT_EQ(Utf8(window.Text(MemoId(2))), cli.out);
    // The report has the transposition and the key label on one line, the window has them in two
    // controls. "3" and a label "X" are joined to "3 X"; without a label there is no trailing
    // space.
    std::string shown = Utf8(window.Text(kSpin));
    if (const std::wstring label = window.Text(LabelId(7)); !label.empty()) shown += " " + Utf8(label);
    EXPECT_EQ(shown, ReportValue(cli.err, "Transponieren: "));
    EXPECT_EQ(Utf8(window.Text(LabelId(4))), ReportValue(cli.err, "Unspielbare Noten: "));
    EXPECT_EQ(Utf8(window.Text(LabelId(6))), ReportValue(cli.err, "Oktavenwechsel: "));
}

// The Win32 class expected for each kind of control. Kinds without a case of their own, check
// boxes among them, are expected as Button windows.
const wchar_t* ClassFor(form::ControlKind kind) {
    switch (kind) {
    case form::ControlKind::Edit:
    case form::ControlKind::SpinEdit:
    case form::ControlKind::Memo: return L"Edit";
    case form::ControlKind::ComboBox: return L"ComboBox";
    case form::ControlKind::Label: return L"Static";
    default: return L"Button";
    }
}

// The place is in pixels at 96 DPI; the test scales it to the screen before comparing.
POINT WindowPlace(const form::ControlSpec& entry) {
    const form::Place place = form::PlaceInWindow(entry);
    return {place.left, place.top};
}

// Goes through the state right after the start without any input: frame and size, each control of
// the table, the filled key boxes, the template list, the focus and the tab order. The checks
// build on one another, as the tab order is compared for the controls that are visible at this
// point.
TEST(Window, StartsAsDescribed) {
    const RunningWindow window;
    ASSERT_TRUE(window.Main()) << "no TForm1 window appeared";
    const HWND main = window.Main();
    EXPECT_EQ(WindowText(main), Wide(form::MainWindow().caption));
    // The screen's DPI (GetDpiForWindow does not answer for another process's window under Wine).
    const int dpi = static_cast<int>(::GetDpiForSystem());
    // Scales from 96 DPI with rounding: at 144 DPI a width of 904 becomes 904 * 144 / 96 = 1356.
    const auto scaled = [dpi](int pixels) { return ::MulDiv(pixels, dpi, 96); };
    RECT client;
    ::GetClientRect(main, &client);
    EXPECT_EQ(client.right, scaled(904));
    EXPECT_EQ(client.bottom, scaled(528));
    const LONG style = ::GetWindowLongW(main, GWL_STYLE);
    EXPECT_EQ(style & (WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX), WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX);
    // The window has a fixed size, so neither a maximise button nor a sizing border may be there.
    EXPECT_EQ(style & (WS_MAXIMIZEBOX | WS_THICKFRAME), 0);

    // Every control of the table, by its ID, in its place.
    int count = 0;
    for (const form::ControlSpec& entry : form::Controls()) {
        SCOPED_TRACE(std::string(entry.name));
        ++count;
        const HWND control = window.Item(entry.id);
        ASSERT_TRUE(control);
        EXPECT_EQ(::GetDlgCtrlID(control), entry.id);
        EXPECT_EQ(ClassOf(control), ClassFor(entry.kind));
        // IsWindowVisible is false for a control inside a hidden parent even if the control itself
        // is marked visible. So the parent's entry counts too, and a parent other than the window
        // must be in the table.
        const bool keyGroupHidden = entry.parent != form::WindowId && !form::FindControl(entry.parent)->visible;
        EXPECT_EQ(window.Visible(entry.id), entry.visible && !keyGroupHidden);
        EXPECT_EQ(::IsWindowEnabled(control) != FALSE, entry.enabled);
        // Edit and combo boxes hold content rather than a caption; their content is checked
        // further down.
        if (entry.kind != form::ControlKind::Edit && entry.kind != form::ControlKind::ComboBox) {
            EXPECT_EQ(WindowText(control), Wide(entry.caption));
        }
        // Comes in screen coordinates and is then mapped to the main window's client area, where
        // the rectangle counts as two points.
        RECT rect;
        ::GetWindowRect(control, &rect);
        ::MapWindowPoints(nullptr, main, reinterpret_cast<POINT*>(&rect), 2);
        const POINT place = WindowPlace(entry);
        EXPECT_EQ(rect.left, scaled(place.x));
        EXPECT_EQ(rect.top, scaled(place.y));
        if (entry.kind == form::ControlKind::Label) {
            EXPECT_GT(rect.right - rect.left, 0) << "sized to its text";
        } else {
            EXPECT_EQ(rect.right - rect.left, scaled(entry.width));
            // A drop-down list's height is its field's, set by its font.
            if (entry.kind != form::ControlKind::ComboBox) {
                EXPECT_EQ(rect.bottom - rect.top, scaled(entry.height));
            }
        }
        if (entry.kind == form::ControlKind::CheckBox) {
            EXPECT_EQ(::SendMessageW(control, BM_GETCHECK, 0, 0), entry.checked ? BST_CHECKED : BST_UNCHECKED);
        }
    }
    // The loop would also pass with an entry missing from the table, so the number is held here
    // and has to change together with the table.
    EXPECT_EQ(count, 90);
    EXPECT_TRUE(::GetDlgItem(window.Item(kSpin), form::SpinEdit1ArrowsId)) << "the spin box's arrows";

    // The create event filled the 3 x 7 boxes; the others stay empty.
    for (int box = 1; box <= liedtaster::KeyBoxCount; ++box) {
        // Box numbers start at 1 and template indexes at 0: box 1 shows element 0, box 21 element
        // 20, and from box 22 on the boxes are empty.
        const std::wstring expected =
            box <= 21 ? std::to_wstring(liedtaster::Template3x7Major[static_cast<std::size_t>(box - 1)]) : L"";
        EXPECT_EQ(window.Text(EditId(box)), expected) << "Edit" << box;
    }
    const HWND combo = window.Item(kCombo);
    // The loop below reads items up to this count, so a wrong count ends the test here.
    ASSERT_EQ(::SendMessageW(combo, CB_GETCOUNT, 0, 0), liedtaster::TemplateItemCount);
    for (int item = 0; item < liedtaster::TemplateItemCount; ++item) {
        wchar_t text[256] = {};
        ::SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(text));
        EXPECT_EQ(std::wstring(text), Wide(liedtaster::TemplateItemTexts[static_cast<std::size_t>(item)]));
    }
    EXPECT_EQ(::SendMessageW(combo, CB_GETCURSEL, 0, 0), 0);

    // Focus in Edit1 with its text selected.
    ASSERT_TRUE(WaitUntil([&] { return window.Focus() == window.Item(EditId(1)); }, 30s));
    // The result packs the start of the selection into the low word and its end into the high
    // word, so a fully selected text runs from 0 to its length.
    const auto selection = ::SendMessageW(window.Item(EditId(1)), EM_GETSEL, 0, 0);
    EXPECT_EQ(LOWORD(selection), 0);
    EXPECT_EQ(HIWORD(selection), window.Text(EditId(1)).size());

    // Tab visits the shown controls in the table's order, and comes round.
    std::vector<HWND> expected;
    // Hidden controls are left out, because GetNextDlgTabItem skips them as well.
    for (int id : form::TabOrder())
        if (window.Visible(id)) expected.push_back(window.Item(id));
    HWND at = expected.front();
    // The last step goes round the end: with 5 stops, step 5 compares with index 5 % 5 = 0, the
    // control the walk began at.
    for (std::size_t i = 1; i <= expected.size(); ++i) {
        at = ::GetNextDlgTabItem(main, at, FALSE);
        EXPECT_EQ(at, expected[i % expected.size()]) << "tab stop " << i;
    }
}

// CB_SETCURSEL changes the selection without a CBN_SELCHANGE to the parent, so the test can tell
// the two cases apart by sending that notification itself. The first half expects the old layout,
// the second the new one.
TEST(Window, PickedTemplateShowsItsLayoutButOneSetFromCodeDoesNot) {
    const RunningWindow window;
    ASSERT_TRUE(window.Main());
    const HWND combo = window.Item(kCombo);
    // Selecting from code sends nothing.
    ::SendMessageW(combo, CB_SETCURSEL, 2, 0);
    EXPECT_TRUE(window.Visible(GroupBoxId(1)));
    EXPECT_EQ(window.Text(EditId(38)), L"");

    // A user's pick: the selection, then the notification to the parent.
    ::SendMessageW(window.Main(), WM_COMMAND, MAKEWPARAM(kCombo, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
    for (int number : {1, 2, 3, 7, 8}) EXPECT_FALSE(window.Visible(GroupBoxId(number))) << "GroupBox" << number;
    for (int number : {9, 10, 11}) EXPECT_TRUE(window.Visible(GroupBoxId(number))) << "GroupBox" << number;
    EXPECT_TRUE(window.Visible(EditId(38)));
    EXPECT_FALSE(window.Visible(EditId(1)));
    // The 3 x 8 layout has its own 24 boxes: box 38 shows element 0 of the template and box 61
    // element 23.
    for (int box = 38; box <= 61; ++box)
        EXPECT_EQ(window.Text(EditId(box)), std::to_wstring(liedtaster::Template3x8Dorian[static_cast<std::size_t>(box - 38)]))
            << "Edit" << box;
    // No conversion and no transposition change.
    EXPECT_EQ(window.Text(MemoId(2)), L"");
    // The key label still has its value from the start, so picking a template left the
    // transposition alone.
    EXPECT_EQ(window.Text(LabelId(7)), L"C-Dur");
}

// Compares with the command line twice, first with the keys from the start and then with one key
// box changed, so the second round shows that typed keys are used for the conversion.
TEST(Window, PastedSongWithATypedKeyBoxOptimisesAsTheCommandLineDoes) {
    const RunningWindow window;
    ASSERT_TRUE(window.Main());
    const std::wstring songFile = SongPath(L"o-christmas-tree.txt");
    std::string bytes = FileBytes(songFile);
    ASSERT_FALSE(bytes.empty());
    // The byte order mark belongs to the file, not to the text, and would otherwise be pasted as a
    // character and break the comparison with the song box.
    if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) bytes.erase(0, 3);
    const std::wstring song = Wide(bytes);
    ASSERT_TRUE(SetClipboardText(song));
    window.Click(ButtonId(5));
    EXPECT_EQ(window.Text(MemoId(1)), song);
    EXPECT_EQ(window.Text(MemoId(2)), L"") << "pasting converts nothing";
    window.Click(ButtonId(4));
    // The command line reads the file itself while the window has the pasted text; equal results
    // show that both arrive at the same song.
    ExpectSameAsCommandLine(window, {songFile});

    // Typing into a key box: select its text, type over it.
    const HWND edit8 = window.Item(EditId(8));
    ::SendMessageW(edit8, EM_SETSEL, 0, -1);
    window.Type(EditId(8), L"1");
    EXPECT_EQ(window.Text(EditId(8)), L"1");
    window.Click(ButtonId(4));
    // Reads the keys back from the boxes instead of repeating the template, so the changed box 8
    // is included. The result has the form --keys=a,b,c with 21 values.
    std::wstring keys = L"--keys=";
    for (int box = 1; box <= 21; ++box) keys += (box > 1 ? L"," : L"") + window.Text(EditId(box));
    ExpectSameAsCommandLine(window, {keys, songFile});
}

// WM_SETTEXT alters the box without moving the focus. BM_CLICK then takes the focus to the button
// before the button's handler runs, so the song must have been read on leaving the box for the
// output to be filled.
TEST(Window, SongBoxIsReadWhenTheFocusLeavesItBeforeTheClick) {
    const RunningWindow window;
    ASSERT_TRUE(window.Main());
    window.ClickInto(MemoId(1));
    // The test depends on this: without the focus in the song box the click would not leave it.
    ASSERT_EQ(window.Focus(), window.Item(MemoId(1)));
    // Set as typing would: the box's text changes, nothing is read yet.
    window.SetText(MemoId(1), L": 0 1 0 la\r\n: 1 1 12 le\r\n- 2\r\n: 3 1 40 li\r\n");
    window.Click(ButtonId(4));
    EXPECT_EQ(window.Focus(), window.Item(ButtonId(4)));
    EXPECT_NE(window.Text(MemoId(2)), L"") << "Memo1Exit ran before Button4Click";
    EXPECT_NE(window.Text(LabelId(4)), L"0");
}

// Covers the spin box's ways to change in one window: typed characters, arrow keys, leaving the
// box, and the arrows with the mouse. Each part sets its own text first or goes on from the value
// just checked, so the order of the steps matters.
TEST(Window, SpinBoxTypingSteppingAndLeaving) {
    const RunningWindow window;
    ASSERT_TRUE(window.Main());
    const HWND spin = window.Item(kSpin);
    window.ClickInto(kSpin);
    ASSERT_EQ(window.Focus(), spin);

    // Typing: letters and Enter refused, digits and signs taken.
    ::SendMessageW(spin, EM_SETSEL, 0, -1);
    // The whole text is selected, so the accepted 5 replaces it; the letter and the carriage
    // return leave no trace.
    window.Type(kSpin, L"a\r5");
    EXPECT_EQ(window.Text(kSpin), L"5");
    EXPECT_NE(window.Text(LabelId(7)), L"C-Dur") << "the change ran SpinEdit1Change";

    // The Up and Down keys step, within the limits.
    window.KeyDown(kSpin, VK_UP);
    EXPECT_EQ(window.Text(kSpin), L"6");
    window.KeyDown(kSpin, VK_DOWN);
    window.KeyDown(kSpin, VK_DOWN);
    EXPECT_EQ(window.Text(kSpin), L"4");
    // 127 is the upper limit, so another step up must change nothing.
    window.SetText(kSpin, L"127");
    window.KeyDown(kSpin, VK_UP);
    EXPECT_EQ(window.Text(kSpin), L"127");
    window.SetText(kSpin, L"");
    window.KeyDown(kSpin, VK_UP);
    // An empty text is taken as -128, and one step up gives -127.
    EXPECT_EQ(window.Text(kSpin), L"-127") << "unreadable counts as -128";

    // Leaving: a number in range stays as typed, one outside is clamped.
    window.SetText(kSpin, L"+5");
    window.Click(CheckBoxId(2));
    EXPECT_EQ(window.Text(kSpin), L"+5");
    // The box needs the focus again, otherwise the click on the check box would not count as
    // leaving it.
    window.ClickInto(kSpin);
    window.SetText(kSpin, L"200");
    window.Click(CheckBoxId(1));
    EXPECT_EQ(window.Text(kSpin), L"127");
    EXPECT_EQ(window.Focus(), window.Item(CheckBoxId(1)));

    // An arrow: the press moves the focus into the box and selects it all,
    // the release over the arrow steps.
    const HWND arrows = ::GetDlgItem(spin, form::SpinEdit1ArrowsId);
    ASSERT_TRUE(arrows);
    RECT area;
    ::GetClientRect(arrows, &area);
    // The upper half of the arrows control steps up and the lower half down, so the points lie at
    // a quarter and at three quarters of its height.
    const LPARAM up = MAKELPARAM(area.right / 2, area.bottom / 4);
    const LPARAM down = MAKELPARAM(area.right / 2, area.bottom * 3 / 4);
    // The window's repeat timer runs in real time: a click that took longer
    // than the repeat's pause (a busy machine) may have repeated, and is
    // made again. A timer never fires early, so a quicker one has not.
    bool quick = false;
    for (int attempt = 0; attempt < 20 && !quick; ++attempt) {
        window.SetText(kSpin, L"10");
        // Taken before the press and compared after the release, so the measured time is no
        // shorter than the time the button was really held.
        const auto pressed = std::chrono::steady_clock::now();
        ::SendMessageW(arrows, WM_LBUTTONDOWN, MK_LBUTTON, up);
        // Checked on the first attempt alone, since after that the box already has the focus. The
        // selection ends at 2 because "10" has two characters.
        if (attempt == 0) {
            EXPECT_EQ(window.Focus(), spin);
            EXPECT_EQ(HIWORD(::SendMessageW(spin, EM_GETSEL, 0, 0)), 2);
        }
        const std::wstring held = window.Text(kSpin);
        ::SendMessageW(arrows, WM_LBUTTONUP, 0, up);
        quick = std::chrono::steady_clock::now() - pressed <
                std::chrono::milliseconds(form::SpinArrows::RepeatPauseMs);
        // A slow attempt is thrown away unchecked; the next one sets the text back to 10 and
        // starts afresh.
        if (!quick) continue;
        EXPECT_EQ(held, L"10") << "no step before the release";
        EXPECT_EQ(window.Text(kSpin), L"11");
    }
    EXPECT_TRUE(quick) << "no click took less than the repeat's pause";

    // Held: it repeats, twice down from 11 at least, one step a repeat;
    // let go off the arrow, no further step.
    window.SetText(kSpin, L"11");
    const auto pressedDown = std::chrono::steady_clock::now();
    ::SendMessageW(arrows, WM_LBUTTONDOWN, MK_LBUTTON, down);
    long value = 11;
    // The condition stores the number it read, so the check below uses the value that ended the
    // wait. Steps after that reading do not matter.
    EXPECT_TRUE(WaitUntil([&] { return (value = std::wcstol(window.Text(kSpin).c_str(), nullptr, 10)) <= 9; }, 30s))
        << value;
    const auto heldMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - pressedDown);
    // The first repeat is due after the pause and one more after each interval. With a pause of
    // 400 ms and an interval of 100 ms, say, 650 ms held allow (650 - 400) / 100 + 1 = 3 steps, so
    // the value may not be below 8. The time is taken after the reading, so the bound errs on the
    // generous side.
    const long repeatsDue = (heldMs.count() - form::SpinArrows::RepeatPauseMs) / form::SpinArrows::RepeatIntervalMs + 1;
    EXPECT_GE(value, 11 - repeatsDue) << "more steps than repeats in " << heldMs.count() << " ms";
    ::SendMessageW(arrows, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(area.right / 2, area.bottom + 50));
    // The move was sent and is therefore handled: the pointer is now 50 pixels below the control,
    // and from here the value has to stand still through the release.
    const std::wstring off = window.Text(kSpin);
    ::SendMessageW(arrows, WM_LBUTTONUP, 0, MAKELPARAM(area.right / 2, area.bottom + 50));
    EXPECT_EQ(window.Text(kSpin), off);
}

// Tells two ways of losing the focus apart by whether the text is clamped: to another program's
// window it stays as typed, to a control of the same window it becomes 127.
TEST(Window, SwitchingToAnotherProgramIsNoLeaving) {
    const RunningWindow window;
    ASSERT_TRUE(window.Main());
    window.ClickInto(kSpin);
    // Outside the range on purpose: a number in range would look the same whether or not the box
    // was treated as left.
    window.SetText(kSpin, L"200");

    // Another program's window takes the focus: the spin box keeps its text.
    const HWND other = ::CreateWindowExW(0, L"STATIC", L"Anderes Programm", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                         200, 100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(other);
    ::SetForegroundWindow(other);
    ::SetFocus(other);
    // Focus() asks about the program's own thread, so it no longer names the spin box once the
    // window of this test process is active.
    EXPECT_TRUE(WaitUntil([&] { return window.Focus() != window.Item(kSpin); }, 30s));
    EXPECT_EQ(window.Text(kSpin), L"200");

    // Back: the focus returns to the spin box, still as typed.
    ::SetForegroundWindow(window.Main());
    EXPECT_TRUE(WaitUntil([&] { return window.Focus() == window.Item(kSpin); }, 30s));
    EXPECT_EQ(window.Text(kSpin), L"200");
    ::DestroyWindow(other);
    // Leaving it for a control of the window does clamp.
    window.Click(CheckBoxId(1));
    EXPECT_EQ(window.Text(kSpin), L"127");
}

// An empty spin box cannot be read as a number, so "Optimieren" ends in the error box. The test
// reads the box, closes it and then shows that the window still reacts.
TEST(Window, ErrorBoxCarriesTheProgramsNameAndTheFullStop) {
    const RunningWindow window;
    ASSERT_TRUE(window.Main());
    window.SetText(kSpin, L"");
    // Posted, because the handler does not return while its box is open; a sent click would keep
    // the test from ever reaching the code that closes it.
    window.PostClick(ButtonId(4));
    const HWND box = window.WaitForMessageBox();
    ASSERT_TRUE(box) << "no error box";
    EXPECT_EQ(WindowText(box), L"Liedtaster");
    EXPECT_EQ(MessageBoxText(box), L"'''' ist kein gültiger Integer-Wert.");
    EXPECT_FALSE(::IsWindowEnabled(window.Main())) << "the window takes no input meanwhile";
    ::PostMessageW(box, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(WaitUntil([&] { return !::IsWindow(box); }, 30s));
    // Waited for separately, so that the next input goes to a window that takes input again.
    EXPECT_TRUE(WaitUntil([&] { return ::IsWindowEnabled(window.Main()) != FALSE; }, 30s));
    window.SetText(kSpin, L"3");
    EXPECT_NE(window.Text(LabelId(7)), L"C-Dur") << "the window works on";
}

// Opens the song through the program's argument instead of the clipboard, and again takes the
// command line's result for the same file as the measure.
TEST(Window, SongNamedOnTheCommandLineOpens) {
    const std::wstring songFile = SongPath(L"utf16le-bom-crlf.txt");
    const RunningWindow window({songFile});
    ASSERT_TRUE(window.Main());
    // The main window can be found before the song is in its box, so the text is polled for.
    // Opening by itself converts nothing, hence the empty output box below.
    ASSERT_TRUE(WaitUntil([&] { return !window.Text(MemoId(1)).empty(); }, 60s));
    EXPECT_EQ(window.Text(MemoId(2)), L"");
    window.Click(ButtonId(4));
    ExpectSameAsCommandLine(window, {songFile});
}

// The system's message for an error code, as the error box gives it.
std::wstring SystemReason(DWORD code) {
    wchar_t text[512] = {};
    // Without the flag to ignore inserts, a message with placeholders such as %1 would ask for
    // arguments that are not given here.
    DWORD length = ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                                    text, 512, nullptr);
    // System messages end in a full stop and a line break. Both are cut off, "Not found.\r\n"
    // becoming "Not found", because the tests add the full stop themselves. If no message is found
    // the length is 0 and the result is empty.
    while (length > 0 && (text[length - 1] == L'\r' || text[length - 1] == L'\n' || text[length - 1] == L' '))
        --length;
    if (length > 0 && text[length - 1] == L'.') --length;
    return {text, length};
}

TEST(Window, TabLeavesTheSongBoxAndSelectsTheSpinBoxText) {
    const RunningWindow window;
    ASSERT_TRUE(window.Main());
    // Two characters, so that the selection checked at the end has a definite length of 2.
    window.SetText(kSpin, L"12");
    window.ClickInto(MemoId(1));
    ASSERT_EQ(window.Focus(), window.Item(MemoId(1)));
    // Through the message loop, as a key press comes.
    ::PostMessageW(window.Item(MemoId(1)), WM_KEYDOWN, VK_TAB, 1);
    // Each Tab is posted to the control that has the focus at that moment, so the test must wait
    // for one move before it posts the next.
    EXPECT_TRUE(WaitUntil([&] { return window.Focus() == window.Item(ButtonId(5)); }, 30s));
    EXPECT_EQ(window.Text(MemoId(1)), L"") << "no tab typed";
    ::PostMessageW(window.Item(ButtonId(5)), WM_KEYDOWN, VK_TAB, 1);
    EXPECT_TRUE(WaitUntil([&] { return window.Focus() == window.Item(kSpin); }, 30s));
    const auto selection = ::SendMessageW(window.Item(kSpin), EM_GETSEL, 0, 0);
    EXPECT_EQ(LOWORD(selection), 0);
    EXPECT_EQ(HIWORD(selection), 2);
}

// The open dialog's file name field: a combo box in the explorer style.
HWND NameField(HWND dialog) {
    // Either ID may be missing, and the result is null if both are.
    const HWND combo = ::GetDlgItem(dialog, cmb13);
    return combo ? combo : ::GetDlgItem(dialog, edt1);
}

TEST(Window, OpenDialogOffersTheSongTypesAndReturnsAMissingFile) {
    const RunningWindow window;
    ASSERT_TRUE(window.Main());
    window.PostClick(ButtonId(2));
    // The open dialog has the same window class as a message box, so the same search finds it.
    const HWND dialog = window.WaitForMessageBox();
    ASSERT_TRUE(dialog) << "no open dialog";
    // The file types, the song type first and chosen.
    const HWND types = ::GetDlgItem(dialog, cmb1);
    ASSERT_TRUE(types);
    const auto fileTypes = form::SongFileTypes(form::PatternStyle::Windows);
    ASSERT_EQ(::SendMessageW(types, CB_GETCOUNT, 0, 0), static_cast<LRESULT>(fileTypes.size()));
    // The descriptions are compared in order, so the song type has to be the first entry and, by
    // the selection checked below, the chosen one.
    for (std::size_t i = 0; i < fileTypes.size(); ++i) {
        wchar_t text[256] = {};
        ::SendMessageW(types, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
        EXPECT_EQ(std::wstring(text), Wide(fileTypes[i].description));
    }
    EXPECT_EQ(::SendMessageW(types, CB_GETCURSEL, 0, 0), 0);

    // A typed name of a missing file comes back, and opening it fails.
    const std::wstring missing = TestPath(L"nicht da.txt");
    ::DeleteFileW(missing.c_str());
    const HWND name = NameField(dialog);
    ASSERT_TRUE(name);
    ::SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(missing.c_str()));
    ::PostMessageW(::GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
    // The dialog must be gone before the next search: it has the class being looked for and could
    // be taken for the error box.
    ASSERT_TRUE(WaitUntil([&] { return !::IsWindow(dialog); }, 30s));
    const HWND box = window.WaitForMessageBox();
    ASSERT_TRUE(box) << "no error box";
    // The expected text is put together from the path and the system's own message, so the test
    // holds in whatever language the system gives it.
    EXPECT_EQ(MessageBoxText(box), L"Datei " + missing + L" kann nicht geöffnet werden. " +
                                       SystemReason(ERROR_FILE_NOT_FOUND) + L".");
    ::PostMessageW(box, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(WaitUntil([&] { return !::IsWindow(box); }, 30s));

    // The next time the dialog names that file; cancelling changes nothing.
    window.SetText(MemoId(1), L"bleibt");
    window.PostClick(ButtonId(2));
    const HWND again = window.WaitForMessageBox();
    ASSERT_TRUE(again);
    const std::wstring named = WindowText(NameField(again));
    // The dialog may show the full path or just the name, and both are accepted.
    EXPECT_TRUE(named == missing || named == L"nicht da.txt") << Utf8(named);
    ::PostMessageW(::GetDlgItem(again, IDCANCEL), BM_CLICK, 0, 0);
    ASSERT_TRUE(WaitUntil([&] { return !::IsWindow(again); }, 30s));
    EXPECT_EQ(window.Text(MemoId(1)), L"bleibt");
}

// The error comes up during the start without a click. The main window exists by then, and it
// keeps an empty song box after the error has been closed.
TEST(Window, MissingSongNamedOnTheCommandLineShowsTheError) {
    const std::wstring missing = TestPath(L"kein Lied.txt");
    ::DeleteFileW(missing.c_str());
    const RunningWindow window({missing});
    ASSERT_TRUE(window.Main());
    const HWND box = window.WaitForMessageBox();
    ASSERT_TRUE(box) << "no error box";
    EXPECT_EQ(WindowText(box), L"Liedtaster");
    // The system's reason, in the system's language.
    EXPECT_EQ(MessageBoxText(box), L"Datei " + missing + L" kann nicht geöffnet werden. " +
                                       SystemReason(ERROR_FILE_NOT_FOUND) + L".");
    ::PostMessageW(box, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(WaitUntil([&] { return !::IsWindow(box); }, 30s));
    EXPECT_EQ(window.Text(MemoId(1)), L"");
}

// The output box's menu: "Tonartwechsel erlauben", "Unspielbare Noten" and
// the options remembered in the registry.

// A line in C major, then a longer one in F sharp major: no transposition
// for the whole song plays both, one per line does.
constexpr char kModulatingSong[] =
    "#TITLE:Wechsel\r\n#ARTIST:Liedtaster\r\n#BPM:300\r\n#GAP:0\r\n"
    ": 0 2 0 do\r\n: 3 2 2 re\r\n: 6 2 4 mi\r\n: 9 2 5 fa\r\n: 12 2 7 so\r\n: 15 2 9 la\r\n"
    ": 18 2 11 ti\r\n: 21 2 12 do\r\n- 24\r\n"
    ": 26 2 6 fis\r\n: 29 2 8 gis\r\n: 32 2 10 ais\r\n: 35 2 11 h\r\n: 38 2 13 cis\r\n"
    ": 41 2 15 dis\r\n: 44 2 17 eis\r\n: 47 2 18 fis\r\n: 50 2 20 gis\r\n: 53 2 22 ais\r\n"
    "E\r\n";

// Binary mode writes the CR LF of the text unchanged. The temporary stream is closed at the end of
// its statement, so the file is complete before a program opens it.
std::wstring ModulatingSongFile() {
    const std::wstring path = TestPath(L"wechsel.txt");
    std::ofstream(std::filesystem::path(path), std::ios::binary) << kModulatingSong;
    return path;
}

// The options' registry key, removed before and after a test that stores them.
class StoredOptionsCleared {
public:
    // Declare this before the RunningWindow in a test: objects are destroyed in reverse order, so
    // the program has ended before the key is removed for the last time.
    StoredOptionsCleared() { Clear(); }
    ~StoredOptionsCleared() { Clear(); }
    StoredOptionsCleared(const StoredOptionsCleared&) = delete;
    StoredOptionsCleared& operator=(const StoredOptionsCleared&) = delete;

private:
    // The result is ignored, because a key that does not exist is just the state wanted.
    static void Clear() { ::RegDeleteKeyW(HKEY_CURRENT_USER, win::OptionsKey); }
};

// Accepts a DWORD and nothing else, so a value of another type reads like a missing one. The
// optional keeps a stored 0 apart from no value, which the tests rely on.
std::optional<DWORD> StoredFlag() {
    DWORD value = 0, size = sizeof value;
    if (::RegGetValueW(HKEY_CURRENT_USER, win::OptionsKey, win::KeyChangesValue, RRF_RT_REG_DWORD, nullptr, &value,
                       &size) != ERROR_SUCCESS)
        return std::nullopt;
    return value;
}

// The size is in bytes, 128 for the 64 characters. The marker returned for a missing value is not
// one of the names compared with it.
std::wstring StoredName() {
    wchar_t value[64] = {};
    DWORD size = sizeof value;
    if (::RegGetValueW(HKEY_CURRENT_USER, win::OptionsKey, win::UnplayableValue, RRF_RT_REG_SZ, nullptr, value,
                       &size) != ERROR_SUCCESS)
        return L"<none>";
    return value;
}

// Opens the key or creates it if it is missing. The size is in bytes, and for a string it has to
// include the terminator.
void Store(DWORD type, const wchar_t* name, const void* data, DWORD size) {
    HKEY key = nullptr;
    ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, win::OptionsKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                                nullptr),
              ERROR_SUCCESS);
    ::RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size);
    ::RegCloseKey(key);
}

// Splits at LF and drops a CR before it, so "a\r\nb" gives "a" and "b". Empty lines stay in the
// list, and a final line break adds no further line.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// The summary the window shows over its counts: the command line's report
// after its first three lines (key changes, sections, adjusted notes).
std::string SummaryOf(const CliRun& cli) {
    const std::vector<std::string> lines = Lines(cli.err);
    std::string summary;
    // Joins with CR LF as the tooltip has it. A report of five lines gives the fourth and fifth;
    // one of three lines or fewer gives an empty summary.
    for (std::size_t i = 3; i < lines.size(); ++i) summary += (summary.empty() ? "" : "\r\n") + lines[i];
    return summary;
}

// The window shows the key text, transposition, counts and summary the
// command line prints with these options.
void ExpectAsCommandLine(const RunningWindow& window, const std::wstring& song, std::vector<std::wstring> options) {
    // Unlike ExpectSameAsCommandLine this does not add --optimise, so a caller can name a fixed
    // transposition instead, and it also compares the tooltip's summary.
    options.insert(options.end(), {L"--crlf", song});
    const CliRun cli = RunCli(options);
    ASSERT_EQ(cli.exitCode, 0u) << cli.err;
    EXPECT_EQ(Utf8(window.Text(MemoId(2))), cli.out);
    std::string shown = Utf8(window.Text(kSpin));
    if (const std::wstring label = window.Text(LabelId(7)); !label.empty()) shown += " " + Utf8(label);
    EXPECT_EQ(shown, ReportValue(cli.err, "Transponieren: "));
    EXPECT_EQ(Utf8(window.Text(LabelId(4))), ReportValue(cli.err, "Unspielbare Noten: "));
    EXPECT_EQ(Utf8(window.Text(LabelId(6))), ReportValue(cli.err, "Oktavenwechsel: "));
    EXPECT_EQ(Utf8(window.ToolTipText(win::SummaryToolId)), SummaryOf(cli));
}

TEST(OutputMenu, UnplayableChoiceConvertsAgainAtOnce) {
    const StoredOptionsCleared cleared;
    const std::wstring song = ModulatingSongFile();
    const RunningWindow window({song});
    ASSERT_TRUE(window.Main());
    ASSERT_TRUE(WaitUntil([&] { return !window.Text(MemoId(1)).empty(); }, 60s));
    window.Click(ButtonId(4));
    ExpectAsCommandLine(window, song, {L"--optimise"});
    // The choices differ only in what they do with unplayable notes, so without such notes the
    // loop below would prove nothing.
    ASSERT_NE(window.Text(LabelId(4)), L"0") << "the song keeps unplayable notes";

    // Each choice converts at once, with the transposition in effect.
    const std::wstring transposition = window.Text(kSpin);
    for (const UnplayableChoice choice :
         {UnplayableChoice::Near, UnplayableChoice::Down, UnplayableChoice::Up, UnplayableChoice::X}) {
        const std::string_view name = liedtaster::UnplayableChoiceName(choice);
        SCOPED_TRACE(std::string(name));
        // The command is sent, not posted, so the conversion and the storing are finished when it
        // returns.
        window.Command(win::UnplayableCommandId(choice));
        EXPECT_EQ(window.Text(kSpin), transposition);
        ExpectAsCommandLine(window, song, {L"--transpose", transposition, L"--unplayable", Wide(std::string(name))});
        EXPECT_EQ(StoredName(), Wide(std::string(name)));
        // Expected as a stored 0 rather than as missing: choosing for unplayable notes stores the
        // other option along with it.
        EXPECT_EQ(StoredFlag(), DWORD{0});
    }
    // "Nächste Taste" leaves nothing unplayable here.
    window.Command(win::UnplayableCommandId(UnplayableChoice::Near));
    EXPECT_EQ(window.Text(LabelId(4)), L"0");
}

TEST(OutputMenu, KeyChangesTakeEffectAtOptimiseUntilTheTranspositionIsChangedByHand) {
    const StoredOptionsCleared cleared;
    const std::wstring song = ModulatingSongFile();
    const RunningWindow window({song});
    ASSERT_TRUE(window.Main());
    ASSERT_TRUE(WaitUntil([&] { return !window.Text(MemoId(1)).empty(); }, 60s));
    window.Click(ButtonId(4));
    // The output with one transposition for the whole song, kept to show in turn that it stays,
    // changes with the sections and comes back at the end.
    const std::wstring whole = window.Text(MemoId(2));

    // On: nothing changes until "Optimieren".
    window.Command(win::KeyChangesCommandId);
    EXPECT_EQ(StoredFlag(), DWORD{1});
    EXPECT_EQ(window.Text(MemoId(2)), whole);
    window.Click(ButtonId(4));
    ExpectAsCommandLine(window, song, {L"--optimise", L"--key-changes"});
    EXPECT_NE(window.Text(MemoId(2)), whole);
    EXPECT_EQ(window.ToolTipText(win::SummaryToolId).rfind(L"Tonartwechsel: 1\r\nZeile 2: ", 0), 0u)
        << Utf8(window.ToolTipText(win::SummaryToolId));
    // A choice for unplayable notes keeps the sections.
    window.Command(win::UnplayableCommandId(UnplayableChoice::Near));
    ExpectAsCommandLine(window, song, {L"--optimise", L"--key-changes", L"--unplayable", L"near"});
    // Back to the choice that matches a command line without --unplayable, as the comparisons
    // below leave that option out.
    window.Command(win::UnplayableCommandId(UnplayableChoice::X));

    // The transposition typed by hand: one for the whole song again.
    const int first = std::stoi(window.Text(kSpin));
    // Takes 1 if the box shows 0 and otherwise 0, so the text really changes and the program sees
    // a new transposition.
    const std::wstring other = std::to_wstring(first == 0 ? 1 : 0);
    window.SetText(kSpin, other);
    ExpectAsCommandLine(window, song, {L"--transpose", other});
    // With one transposition for the whole song there are no sections left to sum up.
    EXPECT_EQ(window.ToolTipText(win::SummaryToolId), L"");

    // Off: "Optimieren" finds one transposition again.
    window.Command(win::KeyChangesCommandId);
    EXPECT_EQ(StoredFlag(), DWORD{0});
    window.Click(ButtonId(4));
    ExpectAsCommandLine(window, song, {L"--optimise"});
    EXPECT_EQ(window.Text(MemoId(2)), whole);
}

TEST(OutputMenu, OptionsAreRememberedForTheNextStart) {
    const StoredOptionsCleared cleared;
    const std::wstring song = ModulatingSongFile();
    {
        // The block ends the first program before the second starts, since the destructor waits
        // for it to close. What the second one knows can then come only from the registry.
        const RunningWindow window;
        ASSERT_TRUE(window.Main());
        window.Command(win::KeyChangesCommandId);
        window.Command(win::UnplayableCommandId(UnplayableChoice::Up));
        EXPECT_EQ(StoredFlag(), DWORD{1});
        EXPECT_EQ(StoredName(), L"up");
    }
    {
        const RunningWindow window({song});
        ASSERT_TRUE(window.Main());
        ASSERT_TRUE(WaitUntil([&] { return !window.Text(MemoId(1)).empty(); }, 60s));
        EXPECT_EQ(window.Text(MemoId(2)), L"") << "restoring converts nothing";
        window.Click(ButtonId(4));
        ExpectAsCommandLine(window, song, {L"--optimise", L"--key-changes", L"--unplayable", L"up"});
    }

    // Values another program or an older version left: each bad one is ignored.
    struct Stored {
        // What is put into the registry, followed by the options that make the command line behave
        // as the window should after reading it.
        DWORD flagType;
        DWORD flag;
        DWORD nameType;
        std::wstring name;
        std::vector<std::wstring> options;
    };
    // In turn: a flag that is neither 0 nor 1 with an unknown name; a flag of the wrong type with
    // another unknown name; a valid flag beside a name of the wrong type; and both valid. The
    // third case shows that one bad value does not spoil the good one.
    const Stored cases[] = {
        {REG_DWORD, 7, REG_SZ, L"quer", {}},
        {REG_SZ, 1, REG_SZ, L"nächste", {}},
        {REG_DWORD, 1, REG_DWORD, L"", {L"--key-changes"}},
        {REG_DWORD, 0, REG_SZ, L"down", {L"--unplayable", L"down"}},
    };
    // The key is removed first, so no value is left over from the case before. Then both values
    // are stored before the window starts, since it has to find them at its start.
    for (const Stored& stored : cases) {
        SCOPED_TRACE(Utf8(stored.name));
        ::RegDeleteKeyW(HKEY_CURRENT_USER, win::OptionsKey);
        // For the wrong type the flag is stored as the text "1", two characters with its
        // terminator, and the number in the case is not used.
        if (stored.flagType == REG_DWORD)
            Store(REG_DWORD, win::KeyChangesValue, &stored.flag, sizeof stored.flag);
        else
            Store(REG_SZ, win::KeyChangesValue, L"1", 2 * sizeof(wchar_t));
        if (stored.nameType == REG_SZ)
            Store(REG_SZ, win::UnplayableValue, stored.name.c_str(),
                  static_cast<DWORD>((stored.name.size() + 1) * sizeof(wchar_t)));
        else
            Store(REG_DWORD, win::UnplayableValue, &stored.flag, sizeof stored.flag);
        const RunningWindow window({song});
        ASSERT_TRUE(window.Main());
        ASSERT_TRUE(WaitUntil([&] { return !window.Text(MemoId(1)).empty(); }, 60s));
        window.Click(ButtonId(4));
        std::vector<std::wstring> options{L"--optimise"};
        options.insert(options.end(), stored.options.begin(), stored.options.end());
        ExpectAsCommandLine(window, song, options);
    }
}

// Opens the menu and closes it without a choice, then sends its commands directly to the main
// window, so the commands are tested apart from the menu's display.
TEST(OutputMenu, OpensOnTheOutputBoxAndKeepsItsEditingCommands) {
    const StoredOptionsCleared cleared;
    const RunningWindow window;
    ASSERT_TRUE(window.Main());
    window.SetText(MemoId(2), L"Tasten");
    // A right click: the menu opens (and takes the focus into the box).
    ::PostMessageW(window.Item(MemoId(2)), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(window.Item(MemoId(2))),
                   MAKELPARAM(200, 200));
    // The request for the menu was posted because an open menu runs its own message loop; a sent
    // one might not return until the menu closes.
    const HWND menu = window.WaitForPopupMenu();
    ASSERT_TRUE(menu) << "no menu";
    EXPECT_TRUE(WaitUntil([&] { return window.Focus() == window.Item(MemoId(2)); }, 30s));
    ::PostMessageW(menu, WM_KEYDOWN, VK_ESCAPE, 1);
    ::PostMessageW(window.Main(), WM_CANCELMODE, 0, 0);
    EXPECT_TRUE(WaitUntil([&] { return !::IsWindowVisible(menu); }, 30s));

    // "Alles markieren" and "Kopieren" act on the output box.
    window.Command(win::SelectAllCommandId);
    const auto selection = ::SendMessageW(window.Item(MemoId(2)), EM_GETSEL, 0, 0);
    EXPECT_EQ(LOWORD(selection), 0);
    // "Tasten" has six characters, so the whole text is selected. The copy below relies on this
    // selection.
    EXPECT_EQ(HIWORD(selection), 6);
    // Other text goes on the clipboard first, so that an earlier content cannot pass for the copy.
    ASSERT_TRUE(SetClipboardText(L"vorher"));
    window.Command(win::CopyCommandId);
    ASSERT_TRUE(WaitUntil([] { return ::OpenClipboard(nullptr) != FALSE; }, 30s));
    std::wstring copied;
    // The clipboard keeps ownership of the data: the text is copied out while it is locked, and
    // the handle is not freed.
    if (HANDLE data = ::GetClipboardData(CF_UNICODETEXT)) {
        copied = static_cast<const wchar_t*>(::GlobalLock(data));
        ::GlobalUnlock(data);
    }
    ::CloseClipboard();
    EXPECT_EQ(copied, L"Tasten");
}

}  // namespace
