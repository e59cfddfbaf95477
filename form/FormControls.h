#pragma once
// The main window as a table, as a form file or a dialog template holds it:
// the window itself, every control with its kind, name, caption, parent,
// place, initial state and control ID, and the tab order. Both fronts create
// their controls from it.

#include <cstdint>
#include <span>
#include <string_view>

#include "KeyLayouts.h"

namespace liedtaster::form {

enum class ControlKind : std::uint8_t { GroupBox, Edit, ComboBox, Button, CheckBox, SpinEdit, Memo, Label };

// Control IDs, fixed so that tests and automation tools find each control.
inline constexpr int WindowId = 0;  // the parent of the top-level controls
constexpr int EditId(int number) { return 1000 + number; }
constexpr int GroupBoxId(int number) { return 1100 + number; }
constexpr int ButtonId(int number) { return 1200 + number; }
constexpr int CheckBoxId(int number) { return 1300 + number; }
inline constexpr int ComboBox2Id = 1402;
inline constexpr int SpinEdit1Id = 1501;
inline constexpr int SpinEdit1ArrowsId = 1502;  // the spin box's arrow buttons, where a front has them apart
constexpr int MemoId(int number) { return 1600 + number; }
constexpr int LabelId(int number) { return 1700 + number; }

constexpr bool IsKeyBox(int id) { return id >= EditId(1) && id <= EditId(KeyBoxCount); }

struct ControlSpec {
    int id;
    ControlKind kind;
    std::string_view name;        // the control's name (objectName)
    std::u16string_view caption;  // caption, or the initial text of a text box or label
    int parent;                   // WindowId or a group box's ID
    int left, top;                // within the parent's client area
    int width, height;            // 0 x 0 for a label: sized to its text
    bool visible = true;
    bool enabled = true;
    bool checked = false;
};

struct WindowSpec {
    std::u16string_view caption;
    int clientWidth, clientHeight;  // fixed: single border, no maximise box
    std::u16string_view fontFamily;
    int fontPixelHeight;  // 11: 8 points at 96 dots per inch; the background is the button face
};

const WindowSpec& MainWindow();

// All 90 controls; a parent comes before its children, and the children of
// each parent in their tab order.
std::span<const ControlSpec> Controls();
const ControlSpec* FindControl(int id);
const ControlSpec* FindControl(std::string_view name);

// A control's place within the window's client area: its own plus its
// group box's, for a front whose controls are all children of the window.
struct Place {
    int left, top;
};
Place PlaceInWindow(const ControlSpec& control);

// The controls that take the focus, in the order the Tab key visits them.
std::span<const int> TabOrder();

// The template list: item 0 selected, every item visible when dropped.
inline constexpr int ComboBox2DropDownCount = 1337;
inline constexpr int ComboBox2ItemHeight = 13;

// Whether a key group box belongs to the layout (and is shown with it).
bool GroupBoxShownFor(int groupBoxNumber, KeyLayout layout);

// The spin box's limits and step.
inline constexpr int SpinEdit1Min = -128;
inline constexpr int SpinEdit1Max = 127;
inline constexpr int SpinEdit1Increment = 1;

// The open dialog's file types, the UltraStar type first and selected.
struct FileType {
    std::u16string_view description;
    std::u16string_view patterns;  // in the front's own notation
};
enum class PatternStyle : std::uint8_t {
    Posix,    // "*.mid *.midi *.kar *.rmi", all files "*"
    Windows,  // "*.mid;*.midi;*.kar;*.rmi", all files "*.*"
};
std::span<const FileType> SongFileTypes(PatternStyle style);

}  // namespace liedtaster::form
