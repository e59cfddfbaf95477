#include "FormControls.h"

#include <array>
#include <vector>

namespace liedtaster::form {

namespace {

struct KeyGroup {
    int number;
    std::u16string_view caption;
    int left, width;
    int firstBox, boxCount, boxWidth, boxStep;
    KeyLayout layout;
};

// The three layouts share the top row; only the active one is visible.
constexpr KeyGroup kKeyGroups[] = {
    {1, u"Untere Oktave", 8, 232, 1, 7, 24, 32, KeyLayout::Layout3x7},
    {2, u"Mittlere Oktave", 248, 232, 8, 7, 24, 32, KeyLayout::Layout3x7},
    {3, u"Obere Oktave", 488, 232, 15, 7, 24, 32, KeyLayout::Layout3x7},
    {7, u"Untere Oktave", 8, 352, 22, 8, 35, 43, KeyLayout::Layout2x8},
    {8, u"Obere Oktave", 368, 352, 30, 8, 35, 43, KeyLayout::Layout2x8},
    {9, u"Untere Oktave", 8, 232, 38, 8, 20, 28, KeyLayout::Layout3x8},
    {10, u"Mittlere Oktave", 248, 232, 46, 8, 20, 28, KeyLayout::Layout3x8},
    {11, u"Obere Oktave", 488, 232, 54, 8, 20, 28, KeyLayout::Layout3x8},
};

constexpr std::string_view kEditNames[KeyBoxCount] = {
    "Edit1",  "Edit2",  "Edit3",  "Edit4",  "Edit5",  "Edit6",  "Edit7",  "Edit8",  "Edit9",  "Edit10", "Edit11",
    "Edit12", "Edit13", "Edit14", "Edit15", "Edit16", "Edit17", "Edit18", "Edit19", "Edit20", "Edit21", "Edit22",
    "Edit23", "Edit24", "Edit25", "Edit26", "Edit27", "Edit28", "Edit29", "Edit30", "Edit31", "Edit32", "Edit33",
    "Edit34", "Edit35", "Edit36", "Edit37", "Edit38", "Edit39", "Edit40", "Edit41", "Edit42", "Edit43", "Edit44",
    "Edit45", "Edit46", "Edit47", "Edit48", "Edit49", "Edit50", "Edit51", "Edit52", "Edit53", "Edit54", "Edit55",
    "Edit56", "Edit57", "Edit58", "Edit59", "Edit60", "Edit61"};
constexpr std::string_view kGroupBoxNames[11] = {"GroupBox1", "GroupBox2", "GroupBox3",  "GroupBox4",
                                                 "GroupBox5", "GroupBox6", "GroupBox7",  "GroupBox8",
                                                 "GroupBox9", "GroupBox10", "GroupBox11"};

const KeyGroup* KeyGroupOf(int number) {
    for (const auto& g : kKeyGroups)
        if (g.number == number) return &g;
    return nullptr;
}

std::vector<ControlSpec> MakeControls() {
    std::vector<ControlSpec> c;
    c.reserve(90);
    const auto keyGroup = [&c](int number) {
        const KeyGroup& g = *KeyGroupOf(number);
        c.push_back({GroupBoxId(number), ControlKind::GroupBox, kGroupBoxNames[number - 1], g.caption, WindowId,
                     g.left, 8, g.width, 45, g.layout == KeyLayout::Layout3x7});
        for (int i = 0; i < g.boxCount; ++i) {
            const int box = g.firstBox + i;
            c.push_back({EditId(box), ControlKind::Edit, kEditNames[box - 1], u"", GroupBoxId(number),
                         8 + i * g.boxStep, 16, g.boxWidth, 21});
        }
    };
    // Window level: GroupBox1 to GroupBox6, then GroupBox7 to GroupBox11.
    for (int number : {1, 2, 3}) keyGroup(number);

    c.push_back({GroupBoxId(4), ControlKind::GroupBox, "GroupBox4", u"Oktaven- und Tonleitervorlagen", WindowId, 728,
                 8, 168, 45});
    c.push_back({ComboBox2Id, ControlKind::ComboBox, "ComboBox2", u"", GroupBoxId(4), 8, 16, 152, 21});

    c.push_back({GroupBoxId(5), ControlKind::GroupBox, "GroupBox5", u"UltraStar-Datei", WindowId, 8, 61, 192, 459});
    c.push_back({ButtonId(2), ControlKind::Button, "Button2", u"Öffnen...", GroupBoxId(5), 8, 16, 84, 23});
    c.push_back({MemoId(1), ControlKind::Memo, "Memo1", u"", GroupBoxId(5), 8, 46, 176, 405});
    c.push_back({ButtonId(5), ControlKind::Button, "Button5", u"Einfügen", GroupBoxId(5), 100, 16, 84, 23});

    const int box6 = GroupBoxId(6);
    c.push_back({box6, ControlKind::GroupBox, "GroupBox6", u"Ausgabe", WindowId, 208, 61, 688, 459});
    c.push_back({SpinEdit1Id, ControlKind::SpinEdit, "SpinEdit1", u"0", box6, 88, 16, 48, 22});
    c.push_back({CheckBoxId(1), ControlKind::CheckBox, "CheckBox1", u"Oktavenwechsel", box6, 256, 16, 104, 22, true,
                 true, true});
    c.push_back({ButtonId(3), ControlKind::Button, "Button3", u"Los geht’s!", box6, 616, 440, 72, 22, false});
    c.push_back({MemoId(2), ControlKind::Memo, "Memo2", u"", box6, 8, 46, 672, 405});
    c.push_back({ButtonId(4), ControlKind::Button, "Button4", u"Optimieren", box6, 480, 16, 64, 22});
    c.push_back({CheckBoxId(2), ControlKind::CheckBox, "CheckBox2", u"Text", box6, 368, 16, 48, 22, true, true, true});
    c.push_back({CheckBoxId(3), ControlKind::CheckBox, "CheckBox3", u"Tilden", box6, 424, 16, 48, 22, true, true, true});
    c.push_back({LabelId(1), ControlKind::Label, "Label1", u"Transponieren:", box6, 8, 19, 0, 0});
    c.push_back({LabelId(2), ControlKind::Label, "Label2", u" Halbtöne", box6, 136, 19, 0, 0});
    c.push_back({LabelId(7), ControlKind::Label, "Label7", u"C-Dur", box6, 192, 19, 0, 0, true, false});
    c.push_back({LabelId(3), ControlKind::Label, "Label3", u"Unspielbare Noten:", box6, 560, 15, 0, 0});
    c.push_back({LabelId(4), ControlKind::Label, "Label4", u"0", box6, 660, 15, 0, 0});
    c.push_back({LabelId(5), ControlKind::Label, "Label5", u"Oktavenwechsel:", box6, 560, 26, 0, 0});
    c.push_back({LabelId(6), ControlKind::Label, "Label6", u"0", box6, 660, 26, 0, 0});

    for (int number : {7, 8, 9, 10, 11}) keyGroup(number);
    return c;
}

const std::vector<ControlSpec>& AllControls() {
    static const std::vector<ControlSpec> controls = MakeControls();
    return controls;
}

std::vector<int> MakeTabOrder() {
    std::vector<int> order;
    for (const ControlSpec& c : AllControls())
        if (c.kind != ControlKind::GroupBox && c.kind != ControlKind::Label) order.push_back(c.id);
    return order;
}

constexpr FileType kPosixTypes[] = {
    {u"UltraStar Deluxe (*.txt)", u"*.txt"},
    {u"MIDI-Dateien (*.mid *.midi *.kar *.rmi)", u"*.mid *.midi *.kar *.rmi"},
    {u"Alle Dateien (*)", u"*"},
};
constexpr FileType kWindowsTypes[] = {
    {u"UltraStar Deluxe (*.txt)", u"*.txt"},
    {u"MIDI-Dateien (*.mid;*.midi;*.kar;*.rmi)", u"*.mid;*.midi;*.kar;*.rmi"},
    {u"Alle Dateien (*.*)", u"*.*"},
};

}  // namespace

const WindowSpec& MainWindow() {
    static constexpr WindowSpec window{u"Liedtaster v2.1", 904, 528, u"Tahoma", 11};
    return window;
}

std::span<const ControlSpec> Controls() { return AllControls(); }

const ControlSpec* FindControl(int id) {
    for (const ControlSpec& c : AllControls())
        if (c.id == id) return &c;
    return nullptr;
}

const ControlSpec* FindControl(std::string_view name) {
    for (const ControlSpec& c : AllControls())
        if (c.name == name) return &c;
    return nullptr;
}

Place PlaceInWindow(const ControlSpec& control) {
    Place place{control.left, control.top};
    if (const ControlSpec* parent = control.parent == WindowId ? nullptr : FindControl(control.parent)) {
        place.left += parent->left;
        place.top += parent->top;
    }
    return place;
}

std::span<const int> TabOrder() {
    static const std::vector<int> order = MakeTabOrder();
    return order;
}

bool GroupBoxShownFor(int groupBoxNumber, KeyLayout layout) {
    const KeyGroup* g = KeyGroupOf(groupBoxNumber);
    return g ? g->layout == layout : true;
}

std::span<const FileType> SongFileTypes(PatternStyle style) {
    if (style == PatternStyle::Windows) return kWindowsTypes;
    return kPosixTypes;
}

}  // namespace liedtaster::form
