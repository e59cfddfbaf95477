// The window's unit and event wiring against a front without a toolkit: the
// behaviour both the Qt and the Windows window get from it.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "FakeFront.h"
#include "IntegerText.h"
#include "KeyLayouts.h"
#include "Messages.h"
#include "TextFile.h"

using namespace liedtaster;
using namespace liedtaster::form;
using liedtaster::form::testing::FakeFront;

namespace {

std::u16string U(std::string_view utf8) { return Utf8ToUtf16(utf8); }

// "Hel lo world ~ x": five notes over two lines (a "~" note, pitch -1, a
// jump of an octave); playable at 0 with the 3 x 7 major template.
constexpr char kSong[] = ": 0 2 0 Hel\r\n: 2 2 4 lo \r\n- 4\r\n: 6 2 12 world\r\n: 8 2 -1 ~\r\n: 10 2 1 x\r\nE";

struct Started {
    FakeFront front;
    Unit1 unit{front};
    Started() {
        front.unit = &unit;
        unit.FormCreate();
    }
    std::u16string Output() const { return front.Text(MemoId(2)); }
    int Conversions() { return front.writes[LabelId(4)] + front.writes[MemoId(2)]; }
};

// A file in a folder of its own, removed with it.
struct TempFile {
    std::filesystem::path dir, path;
    TempFile(std::string_view name, std::string_view bytes) {
        dir = std::filesystem::temp_directory_path() /
              ("liedtaster-form-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
        std::filesystem::create_directories(dir);
        path = dir / std::string(name);
        std::ofstream(path, std::ios::binary) << bytes;
    }
    ~TempFile() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::u16string Text() const { return FullPathText(path); }
};

}  // namespace

TEST(FormUnit, CreateShowsTheThreeBySevenTemplateAndNothingElse) {
    Started s;
    EXPECT_EQ(s.unit.KeyLayout, KeyLayout::Layout3x7);
    EXPECT_EQ(s.unit.Keys3x7, Template3x7Major);
    for (const auto value : s.unit.Keys2x8) EXPECT_EQ(value, -128);
    for (const auto value : s.unit.Keys3x8) EXPECT_EQ(value, -128);
    for (int g : {1, 2, 3}) EXPECT_TRUE(s.front.visible[GroupBoxId(g)]) << g;
    for (int g : {7, 8, 9, 10, 11}) EXPECT_FALSE(s.front.visible[GroupBoxId(g)]) << g;
    EXPECT_EQ(s.front.Text(EditId(1)), u"-12");
    EXPECT_EQ(s.front.Text(EditId(21)), u"23");
    EXPECT_EQ(s.front.Text(EditId(22)), u"");
    // Nothing converted: output and counts as the table left them.
    EXPECT_EQ(s.Output(), u"");
    EXPECT_EQ(s.front.Text(LabelId(4)), u"0");
    EXPECT_EQ(s.front.Text(LabelId(7)), u"C-Dur");
    EXPECT_TRUE(s.front.errors.empty());
}

TEST(FormUnit, TemplatePickSwitchesBoxesWithoutConverting) {
    Started s;
    s.front.Type(MemoId(1), U(kSong));
    s.front.Leave(MemoId(1));
    s.front.Click(CheckBoxId(3));
    const std::u16string output = s.Output();
    ASSERT_FALSE(output.empty());

    s.front.Pick(2);
    for (int g : {1, 2, 3, 7, 8}) EXPECT_FALSE(s.front.visible[GroupBoxId(g)]) << g;
    for (int g : {9, 10, 11}) EXPECT_TRUE(s.front.visible[GroupBoxId(g)]) << g;
    EXPECT_EQ(s.unit.KeyLayout, KeyLayout::Layout3x8);
    EXPECT_EQ(s.unit.Keys3x8, Template3x8Dorian);  // through one EditChange per written box
    EXPECT_EQ(s.front.Text(EditId(38)), u"-12");
    EXPECT_EQ(s.Output(), output);
    EXPECT_EQ(s.front.Text(LabelId(7)), u"C-Dur");

    // A user-defined item writes nothing; its boxes keep what they held.
    s.front.Pick(6);
    EXPECT_EQ(s.unit.KeyLayout, KeyLayout::Layout2x8);
    EXPECT_TRUE(s.front.visible[GroupBoxId(7)]);
    EXPECT_EQ(s.front.Text(EditId(22)), u"");
}

TEST(FormUnit, EachEventRunsItsHandler) {
    // Which control events convert and which only read their control.
    struct Case {
        const char* what;
        int id;
        Event event;
        bool converts;
    };
    const Case cases[] = {
        {"check box 1", CheckBoxId(1), Event::Clicked, true},
        {"check box 2", CheckBoxId(2), Event::Clicked, true},
        {"check box 3", CheckBoxId(3), Event::Clicked, true},
        {"hidden Button3", ButtonId(3), Event::Clicked, true},
        {"spin box change", SpinEdit1Id, Event::Changed, true},
        {"template pick", ComboBox2Id, Event::Picked, false},
        {"key box change", EditId(5), Event::Changed, false},
        {"song box left", MemoId(1), Event::Exited, false},
        {"output box left", MemoId(2), Event::Exited, false},
        {"label clicked", LabelId(3), Event::Clicked, false},
        {"group box clicked", GroupBoxId(6), Event::Clicked, false},
    };
    for (const Case& c : cases) {
        Started s;
        s.unit.SongLines = ReadSongText(U(kSong));
        const int before = s.Conversions();
        s.unit.Raise(c.id, c.event);
        EXPECT_EQ(s.Conversions() > before, c.converts) << c.what;
        EXPECT_TRUE(s.front.errors.empty()) << c.what;
    }
}

TEST(FormUnit, SongBoxIsReadOnlyWhenLeft) {
    Started s;
    s.front.Type(MemoId(1), U(kSong));
    EXPECT_TRUE(s.unit.SongLines.empty());  // typing alone reads nothing
    s.front.Leave(MemoId(1));
    ASSERT_EQ(s.unit.SongLines.size(), 6u);
    EXPECT_EQ(s.unit.SongLines[2].Pitch, LineBreakMark);
    // A key box typed into changes the tables at once, without converting.
    s.front.Type(EditId(1), u"$10");
    EXPECT_EQ(s.unit.Keys3x7[0], 16);
    EXPECT_EQ(s.Output(), u"");
}

TEST(FormUnit, SpinBoxClampsOnLeavingThenConvertsAgainForTheClick) {
    Started s;
    s.front.Type(MemoId(1), U(kSong));
    s.front.Leave(MemoId(1));
    s.front.Type(SpinEdit1Id, u"200");  // converts at 200's low byte: -56
    EXPECT_EQ(s.unit.Transposition, -56);
    const int before = s.front.writes[MemoId(2)] + s.front.writes[LabelId(7)];
    // The click on a check box moves the focus first: the box is left.
    s.front.Leave(SpinEdit1Id);
    EXPECT_EQ(s.front.Text(SpinEdit1Id), u"127");
    EXPECT_EQ(s.unit.Transposition, 127);
    s.front.Click(CheckBoxId(1));
    EXPECT_GE(s.front.writes[MemoId(2)] + s.front.writes[LabelId(7)], before + 1);
    EXPECT_FALSE(s.front.checked[CheckBoxId(1)]);

    // Readable numbers inside the range and unreadable texts stay as typed.
    for (const char16_t* kept : {u"+5", u"007", u"abc", u"-"}) {
        s.front.Type(SpinEdit1Id, kept);
        s.front.Leave(SpinEdit1Id);
        EXPECT_EQ(s.front.Text(SpinEdit1Id), kept);
    }
}

TEST(FormUnit, OptimiseWritesTheBestTranspositionAndShowsIt) {
    Started s;
    s.front.Type(MemoId(1), U(": 0 1 30 a\r\n: 1 1 31 b\r\n"));
    s.front.Leave(MemoId(1));
    s.front.Click(ButtonId(4));
    EXPECT_TRUE(s.front.errors.empty());
    EXPECT_EQ(s.front.Text(LabelId(4)), u"0");
    EXPECT_NE(s.front.Text(SpinEdit1Id), u"0");
    EXPECT_EQ(s.unit.Transposition, StrToInt(s.front.Text(SpinEdit1Id)));
    EXPECT_FALSE(s.Output().empty());

    // Again with the best already in the box: converted once more all the same.
    const int writes = s.front.writes[LabelId(7)];
    s.front.texts[MemoId(2)].clear();
    s.front.Click(ButtonId(4));
    EXPECT_FALSE(s.Output().empty());
    EXPECT_EQ(s.front.writes[LabelId(7)], writes);
}

TEST(FormUnit, OptimiseWithAnUnreadableSpinBoxShowsTheErrorAndKeepsTheTransposition) {
    Started s;
    s.front.Type(MemoId(1), U(kSong));
    s.front.Leave(MemoId(1));
    s.front.Type(SpinEdit1Id, u"3");
    s.front.Type(SpinEdit1Id, u"");
    EXPECT_EQ(s.unit.Transposition, 0);
    s.front.Type(SpinEdit1Id, u"3");
    s.front.texts[SpinEdit1Id].clear();  // emptied without a change event
    s.front.Click(ButtonId(4));
    ASSERT_EQ(s.front.errors.size(), 1u);
    EXPECT_EQ(s.front.errors[0], u"'''' ist kein gültiger Integer-Wert");
    EXPECT_EQ(ErrorBoxText(s.front.errors[0]), u"'''' ist kein gültiger Integer-Wert.");
    EXPECT_EQ(s.unit.Transposition, 3);
    // The window works on.
    s.front.Click(CheckBoxId(2));
    EXPECT_EQ(s.front.errors.size(), 1u);
}

TEST(FormUnit, OpeningAFileFillsTheSongBoxAndRemembersThePath) {
    Started s;
    s.front.texts[MemoId(2)] = u"keep";
    const TempFile file("lied.txt", "#TITLE:x\n: 0 1 0 Hal\r: 1 1 2 lo\xE4\n");  // lone LF and CR, cp1252
    s.front.dialogAnswer = file.Text();
    s.front.Click(ButtonId(2));
    EXPECT_TRUE(s.front.errors.empty());
    EXPECT_EQ(s.front.Text(MemoId(1)), U("#TITLE:x\r\n: 0 1 0 Hal\r\n: 1 1 2 loä\r\n"));
    ASSERT_EQ(s.unit.SongLines.size(), 2u);
    EXPECT_EQ(s.unit.SongLines[1].Syllable, u"loä");
    EXPECT_EQ(s.unit.OpenedFile(), file.Text());
    EXPECT_EQ(s.Output(), u"keep");  // opening does not convert

    // Next time the dialog shows the file chosen before; cancelling changes nothing.
    s.front.dialogAnswer.reset();
    s.front.Click(ButtonId(2));
    EXPECT_EQ(s.front.dialogPreselected.back(), file.Text());
    EXPECT_EQ(s.unit.SongLines.size(), 2u);
    EXPECT_TRUE(s.front.errors.empty());
}

TEST(FormUnit, FailedOpeningsKeepTheSongBox) {
    const TempFile folder("bad-utf8.txt", "\xEF\xBB\xBF: 0 1 0 \xC3\x28\n");
    const std::u16string missing = FullPathText(folder.dir / "fehlt.txt");
    struct Case {
        const char* what;
        std::u16string path;
        std::u16string startsWith;
    };
    const Case cases[] = {
        {"missing file", missing, u"Datei " + missing + u" kann nicht geöffnet werden. "},
        {"folder", FullPathText(folder.dir), u"Datei " + FullPathText(folder.dir) + u" kann nicht geöffnet werden. "},
        {"UTF-8 mark, invalid bytes", folder.Text(), u"Datei " + folder.Text() + u" enthält kein gültiges UTF-8"},
    };
    for (const Case& c : cases) {
        Started s;
        s.front.Type(MemoId(1), u": 0 1 0 a");
        s.front.Leave(MemoId(1));
        s.front.dialogAnswer = c.path;
        s.front.Click(ButtonId(2));
        ASSERT_EQ(s.front.errors.size(), 1u) << c.what;
        EXPECT_EQ(s.front.errors[0].substr(0, c.startsWith.size()), c.startsWith) << c.what;
        EXPECT_EQ(s.front.Text(MemoId(1)), u": 0 1 0 a") << c.what;
        EXPECT_EQ(s.unit.SongLines.size(), 1u) << c.what;
        // The failed path is still preselected next time.
        s.front.dialogAnswer.reset();
        s.front.Click(ButtonId(2));
        EXPECT_EQ(s.front.dialogPreselected.back(), c.path) << c.what;
    }
}

TEST(FormUnit, PastingTakesTheClipboardUpToItsFirstNul) {
    Started s;
    s.front.clipboard = {true, std::u16string(u": 0 1 0 a\n: 1 1 2 b\0: 2 1 4 c", 29), {}};
    s.front.Click(ButtonId(5));
    EXPECT_EQ(s.front.Text(MemoId(1)), u": 0 1 0 a\n: 1 1 2 b");  // line breaks unchanged
    EXPECT_EQ(s.unit.SongLines.size(), 2u);
    EXPECT_EQ(s.unit.OpenedFile(), u"");

    // An empty clipboard empties the song box and the song.
    s.front.clipboard = {};
    s.front.Click(ButtonId(5));
    EXPECT_EQ(s.front.Text(MemoId(1)), u"");
    EXPECT_TRUE(s.unit.SongLines.empty());

    // A clipboard that cannot be opened changes nothing.
    s.front.Type(MemoId(1), u": 0 1 0 a");
    s.front.Leave(MemoId(1));
    s.front.clipboard = {false, {}, u"Zugriff verweigert"};
    s.front.Click(ButtonId(5));
    ASSERT_EQ(s.front.errors.size(), 1u);
    EXPECT_EQ(s.front.errors[0], u"Zwischenablage Zugriff verweigert kann nicht geöffnet werden");
    EXPECT_EQ(s.front.Text(MemoId(1)), u": 0 1 0 a");
    EXPECT_EQ(s.unit.SongLines.size(), 1u);
}

TEST(FormUnit, AnErrorRaisedInAHandlerEndsItAndGoesToTheErrorBox) {
    Started s;
    s.unit.Handle([] { throw std::runtime_error("kaputt"); });
    s.unit.Handle([] { throw std::bad_alloc(); });
    EXPECT_EQ(s.front.errors, (std::vector<std::u16string>{u"kaputt", u"Zu wenig Arbeitsspeicher"}));
}
