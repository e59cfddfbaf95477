// The window driven through its real controls under the offscreen platform.

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QAbstractItemView>
#include <QComboBox>
#include <QGroupBox>
#include <QScrollBar>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "ErrorBox.h"
#include "KeyLayouts.h"
#include "UiTesting.h"

using namespace liedtaster;
using namespace liedtaster::ui;
using namespace liedtaster::ui::testing;

namespace {

// N can't be deduced and is named by the caller. Filled<16>(-128) is a 2 x 8 layout with nothing
// in it, as -128 is what an empty or unreadable key box holds.
template <std::size_t N>
std::array<std::int8_t, N> Filled(std::int8_t value) {
    std::array<std::int8_t, N> a;
    a.fill(value);
    return a;
}

// Types text with its line breaks as Return keys.
void TypeLines(QWidget* widget, const QString& text) {
    const QStringList lines = text.split(u'\n');
    for (int i = 0; i < lines.size(); ++i) {
        // Return goes between lines, not after the last. A text that starts with a line break
        // therefore first types a Return, which is how a test appends a line to a song already in
        // the box.
        if (i > 0) QTest::keyClick(widget, Qt::Key_Return);
        QTest::keyClicks(widget, lines[i]);
    }
}

QString Spaces(int n) { return QString(n, u' '); }

// Read into SongLines this gives six entries: five notes and the line break "- 4"; the closing E
// adds none. The blank after "lo" belongs to the syllable and comes back in the output. The "~"
// note is there for the tilde option, pitch 1 for a note without a key in the starting layout.
const QString kExample =
    QStringLiteral(": 0 2 0 Hel\n: 2 2 4 lo \n- 4\n: 6 2 12 world\n: 8 2 -1 ~\n: 10 2 1 x\nE");

}  // namespace

// Each test builds its window afresh, so tests share just what belongs to the process, such as the
// settings folder, the clipboard and the default locale.
class WindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        UseOwnSettings();
        UseProgramLook();
    }

    void startUpState() {
        Window w;
        TForm1& f = w.form;
        QCOMPARE(f.windowTitle(), QStringLiteral("Liedtaster v2.1"));
        QCOMPARE(f.size(), QSize(904, 528));
        // Equal minimum and maximum sizes are what keeps the user from resizing the window.
        QCOMPARE(f.minimumSize(), f.maximumSize());
        QVERIFY(!(f.windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(f.windowFlags() & Qt::WindowMinimizeButtonHint);

        QCOMPARE(f.Keys3x7, Template3x7Major);
        QCOMPARE(f.Keys2x8, Filled<16>(-128));
        QCOMPARE(f.Keys3x8, Filled<24>(-128));
        for (int g = 1; g <= 11; ++g)
            QCOMPARE(f.GroupBox(g)->isVisible(), g <= 6) ;
        // The key boxes are numbered through all layouts: 1 to 21 are 3 x 7, 22 to 37 are 2 x 8
        // and 38 to 61 are 3 x 8. Boxes 22 and 61 thus stand for the two layouts that are still
        // empty.
        QCOMPARE(f.Edit(1)->text(), QStringLiteral("-12"));
        QCOMPARE(f.Edit(21)->text(), QStringLiteral("23"));
        QCOMPARE(f.Edit(22)->text(), QString());
        QCOMPARE(f.Edit(61)->text(), QString());
        QCOMPARE(w.Output(), QString());
        QCOMPARE(f.Label4->text(), QStringLiteral("0"));
        QCOMPARE(f.Label6->text(), QStringLiteral("0"));
        QCOMPARE(f.Label7->text(), QStringLiteral("C-Dur"));
        QVERIFY(!f.Label7->isEnabled());
        QCOMPARE(f.SpinEdit1->text(), QStringLiteral("0"));
        QVERIFY(!f.Button3->isVisible());
        QCOMPARE(f.ComboBox2->currentIndex(), 0);
        QCOMPARE(f.ComboBox2->count(), 9);
        QCOMPARE(f.ComboBox2->itemText(6), QStringLiteral("2\u00D78 benutzerdefiniert (\u02C29|\u02C30)"));
        for (auto* check : {f.CheckBox1, f.CheckBox2, f.CheckBox3}) QVERIFY(check->isChecked());
        QCOMPARE(QApplication::focusWidget(), f.Edit(1));
        QCOMPARE(f.Edit(1)->selectedText(), QStringLiteral("-12"));
    }

    void controlsAreNamedAndPlaced() {
        Window w;
        // 61 key boxes, 11 group boxes and 18 other controls, each found by name.
        QStringList names;
        for (int i = 1; i <= 61; ++i) names << QStringLiteral("Edit%1").arg(i);
        for (int i = 1; i <= 11; ++i) names << QStringLiteral("GroupBox%1").arg(i);
        names << "ComboBox2" << "Button2" << "Button3" << "Button4" << "Button5" << "Memo1" << "Memo2"
              << "SpinEdit1" << "CheckBox1" << "CheckBox2" << "CheckBox3";
        for (int i = 1; i <= 7; ++i) names << QStringLiteral("Label%1").arg(i);
        QCOMPARE(names.size(), 90);
        for (const auto& name : names) {
            QWidget* control = w.Control(name);
            QVERIFY2(control, qPrintable(name));
            QCOMPARE(control->font().family(), QStringLiteral("Tahoma"));
            QCOMPARE(control->font().pixelSize(), 11);
        }
        QVERIFY(w.form.findChild<QObject*>(QStringLiteral("OpenDialog1")));

        // Geometry is relative to the parent, and an empty parent name skips the parent check.
        // Group boxes of different layouts may overlap, as just one layout is shown at a time:
        // GroupBox8 (368 + 352) and GroupBox11 (488 + 232) both end at x = 720.
        const std::tuple<const char*, const char*, QRect> places[] = {
            {"GroupBox1", "", QRect(8, 8, 232, 45)},       {"GroupBox8", "", QRect(368, 8, 352, 45)},
            {"GroupBox11", "", QRect(488, 8, 232, 45)},    {"GroupBox4", "", QRect(728, 8, 168, 45)},
            {"GroupBox5", "", QRect(8, 61, 192, 459)},     {"GroupBox6", "", QRect(208, 61, 688, 459)},
            {"Edit7", "GroupBox1", QRect(200, 16, 24, 21)}, {"Edit37", "GroupBox8", QRect(309, 16, 35, 21)},
            {"Edit45", "GroupBox9", QRect(204, 16, 20, 21)}, {"Memo1", "GroupBox5", QRect(8, 46, 176, 405)},
            {"Memo2", "GroupBox6", QRect(8, 46, 672, 405)}, {"SpinEdit1", "GroupBox6", QRect(88, 16, 48, 22)},
            {"Button4", "GroupBox6", QRect(480, 16, 64, 22)}, {"CheckBox1", "GroupBox6", QRect(256, 16, 104, 22)},
            {"Button2", "GroupBox5", QRect(8, 16, 84, 23)},
        };
        for (const auto& [name, parent, rect] : places) {
            QWidget* control = w.Control(name);
            QCOMPARE(control->geometry(), rect);
            if (*parent) QCOMPARE(control->parentWidget()->objectName(), QString::fromLatin1(parent));
        }
        // No caption is clipped.
        for (auto* button : w.form.findChildren<QPushButton*>())
            QVERIFY2(button->fontMetrics().horizontalAdvance(button->text()) + 6 <= button->width(),
                     qPrintable(button->text()));
        // The title needs 16 pixels more than its bare text: in GroupBox4, 168 wide, it may take
        // up to 152.
        for (auto* box : w.form.findChildren<QGroupBox*>())
            QVERIFY2(box->fontMetrics().horizontalAdvance(box->title()) + 16 <= box->width(), qPrintable(box->title()));
        QVERIFY(w.form.CheckBox1->fontMetrics().horizontalAdvance(w.form.CheckBox1->text()) + 20 <=
                w.form.CheckBox1->width());
    }

    void tabOrder() {
        Window w;
        QStringList seen;
        // 31 different stops and one more, which has to be Edit1 again, so the round is shown to
        // close. Tab is sent to whatever has the focus, so both memos must pass it on instead of
        // inserting it. The hidden key boxes 22 to 61 must not turn up.
        for (int i = 0; i < 32; ++i) {
            QVERIFY(QApplication::focusWidget());
            seen << QApplication::focusWidget()->objectName();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        QStringList expected;
        for (int i = 1; i <= 21; ++i) expected << QStringLiteral("Edit%1").arg(i);
        expected << "ComboBox2" << "Button2" << "Memo1" << "Button5" << "Text" << "CheckBox1" << "Memo2" << "Button4"
                 << "CheckBox2" << "CheckBox3" << "Edit1";
        QCOMPARE(seen.join(u' '), expected.join(u' '));
    }

    void templateChoiceByTheUser() {
        Window w;
        TForm1& f = w.form;
        f.Memo2->setPlainText(QStringLiteral("unchanged"));
        f.ComboBox2->setFocus();
        // Pressed as keys, since only a choice by the user applies a template. Each press applies
        // the item it lands on, so item 1 is written on the way to item 2.
        QTest::keyClick(f.ComboBox2, Qt::Key_Down);  // item 1
        QTest::keyClick(f.ComboBox2, Qt::Key_Down);  // item 2
        QCOMPARE(f.ComboBox2->currentIndex(), 2);
        QCOMPARE(f.KeyLayout, KeyLayout::Layout3x8);
        for (int g : {1, 2, 3, 7, 8}) QVERIFY(!f.GroupBox(g)->isVisible());
        for (int g : {9, 10, 11}) QVERIFY(f.GroupBox(g)->isVisible());
        QCOMPARE(f.Keys3x8, Template3x8Dorian);
        QCOMPARE(f.Keys2x8, Template2x8Major);  // item 1 wrote its boxes on the way
        QCOMPARE(f.Edit(38)->text(), QStringLiteral("-12"));
        QCOMPARE(w.Output(), QStringLiteral("unchanged"));
        QCOMPARE(f.Label7->text(), QStringLiteral("C-Dur"));

        // A selection from code raises nothing.
        f.ComboBox2->setCurrentIndex(0);
        QCOMPARE(f.KeyLayout, KeyLayout::Layout3x8);

        // Item 8 after item 1 keeps the 2 x 8 boxes; item 5 keeps the 3 x 7 boxes.
        f.ComboBox2->setCurrentIndex(7);
        QTest::keyClick(f.ComboBox2, Qt::Key_Down);
        QCOMPARE(f.ComboBox2->currentIndex(), 8);
        QCOMPARE(f.KeyLayout, KeyLayout::Layout2x8);
        QCOMPARE(f.Keys2x8, Template2x8Major);
        f.ComboBox2->setCurrentIndex(4);
        QTest::keyClick(f.ComboBox2, Qt::Key_Down);
        QCOMPARE(f.KeyLayout, KeyLayout::Layout3x7);
        QCOMPARE(f.Keys3x7, Template3x7Major);
    }

    void templateListDropsDownWithAllItems() {
        Window w;
        QComboBox* combo = w.form.ComboBox2;
        combo->showPopup();
        QWidget* popup = combo->view()->window();
        QTRY_VERIFY(popup->isVisible());
        // The list has to open below the box, with one pixel of overlap allowed, and not on top of
        // it.
        QVERIFY(popup->geometry().top() >= combo->mapToGlobal(QPoint(0, combo->height())).y() - 1);
        QCOMPARE(combo->view()->verticalScrollBar()->isVisible(), false);
        for (int row = 0; row < combo->count(); ++row) {
            const QRect item = combo->view()->visualRect(combo->model()->index(row, 0));
            // Having no scroll bar is not enough, as rows could still be cut off; each row's
            // rectangle must lie within the visible part of the list.
            QVERIFY2(item.top() >= 0 && item.bottom() <= combo->view()->viewport()->height(),
                     qPrintable(QStringLiteral("row %1 lies outside the list").arg(row)));
        }
        combo->hidePopup();
    }

    void keyBoxEdits_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("value");
        QTest::newRow("letter") << "x" << -128;
        // 300 = 256 + 44, so the low byte is 44.
        QTest::newRow("wraps to low byte") << "300" << 44;
        QTest::newRow("leading space") << " 7" << 7;
        // $80 is 128, which as a signed byte is -128, the same value an empty box has.
        QTest::newRow("hex") << "$80" << -128;
        QTest::newRow("empty") << "" << -128;
        // Too large for a 32-bit integer and therefore unreadable. Wrapped like 300 it would have
        // given -1.
        QTest::newRow("too long") << "99999999999" << -128;
        // An Arabic-Indic three: a digit to Unicode, but not one the key boxes read.
        QTest::newRow("non-ascii digit") << QStringLiteral("\u0663") << -128;
    }
    void keyBoxEdits() {
        QFETCH(QString, typed);
        QFETCH(int, value);
        Window w;
        w.form.Memo2->setPlainText(QStringLiteral("unchanged"));
        w.TypeInto(w.form.Edit(3), typed);
        // Boxes count from 1 and the array from 0, so Edit(3) fills Keys3x7[2]. The value is
        // stored while typing, without the box being left, and without a conversion.
        QCOMPARE(w.form.Keys3x7[2], value);
        QCOMPARE(w.Output(), QStringLiteral("unchanged"));
    }

    void keyBoxChangeOnlyOnActualChange() {
        Window w;
        QSignalSpy spy(w.form.Edit(8), &TEdit::Change);
        w.form.Edit(8)->setText(w.form.Edit(8)->text());
        // The text is selected and typed over, so the box is edited although it ends with the text
        // it had; that must not count as a change.
        w.TypeInto(w.form.Edit(8), QStringLiteral("0"));  // retyping the same text
        QCOMPARE(spy.count(), 0);
        w.TypeInto(w.form.Edit(8), QStringLiteral("6"));
        QCOMPARE(spy.count(), 1);
    }

    void spinBoxTypingFilter() {
        Window w;
        QLineEdit* text = w.form.SpinEdit1->Editor();
        // The filter looks at each character alone and not at the number as a whole: letters are
        // dropped, while signs are let through even behind digits, giving "12-+".
        w.TypeInto(text, QStringLiteral("1a2-+b"));
        QCOMPARE(w.form.SpinEdit1->text(), QStringLiteral("12-+"));
        QTest::keyClick(text, Qt::Key_Return);
        QCOMPARE(w.form.SpinEdit1->text(), QStringLiteral("12-+"));
        QTest::keyClick(text, Qt::Key_Backspace);
        QCOMPARE(w.form.SpinEdit1->text(), QStringLiteral("12-"));

        // The decimal separator of the user's locale is let through.
        const QLocale before;
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        // Of the three characters only the comma, the German decimal separator, gets through.
        QTest::keyClicks(text, QStringLiteral(",. "));
        // Restored before the comparison: a failing QCOMPARE leaves the test at once and would
        // hand the German locale on to the tests after it.
        QLocale::setDefault(before);
        QCOMPARE(w.form.SpinEdit1->text(), QStringLiteral("12-,"));
    }

    void spinBoxStepping_data() {
        QTest::addColumn<QString>("start");
        QTest::addColumn<bool>("up");
        QTest::addColumn<QString>("result");
        QTest::newRow("up") << "5" << true << "6";
        QTest::newRow("down") << "5" << false << "4";
        QTest::newRow("up at 127") << "127" << true << "127";
        QTest::newRow("down at -128") << "-128" << false << "-128";
        // Stepping takes text that is no number as -128: up gives -127, and the lone minus below
        // stays at -128, as -129 is out of range. The transposition, in contrast, reads such text
        // as 0.
        QTest::newRow("empty up") << "" << true << "-127";
        QTest::newRow("minus down") << "-" << false << "-128";
        // Whether stepped to 201 or not, a value above the range ends at 127.
        QTest::newRow("out of range up") << "200" << true << "127";
        QTest::newRow("plus sign kept value") << "+5" << true << "6";
        // $10 is 16, so a step down gives 15, written in decimal.
        QTest::newRow("hex") << "$10" << false << "15";
    }
    void spinBoxStepping() {
        QFETCH(QString, start);
        QFETCH(bool, up);
        QFETCH(QString, result);
        // The arrow buttons and the arrow keys must give the same results. Each way gets a window
        // of its own, so the second doesn't start from what the first left.
        for (bool byKey : {false, true}) {
            Window w;
            TSpinEdit* spin = w.form.SpinEdit1;
            spin->setText(start);
            // Set after the start text, as setText already applies the new value and its
            // conversion could replace the marker.
            w.form.Memo2->setPlainText(QStringLiteral("marker"));
            const QString before = spin->text();
            if (byKey) {
                spin->Editor()->setFocus();
                QTest::keyClick(spin->Editor(), up ? Qt::Key_Up : Qt::Key_Down);
            } else {
                w.Click(up ? spin->UpButton() : spin->DownButton());
            }
            QCOMPARE(spin->text(), result);
            // No change, no conversion.
            if (result == before) QCOMPARE(w.Output(), QStringLiteral("marker"));
            else QVERIFY(w.Output() != QStringLiteral("marker"));
        }
    }

    void arrowPressMovesFocusAndSelects() {
        Window w;
        w.form.Memo1->setFocus();
        TypeLines(w.form.Memo1, kExample);
        // Pressed and released separately, as they do different things. The press moves the focus,
        // which leaves the song box and so reads the song, and selects the number; the step from 0
        // to 1 comes with the release.
        QTest::mousePress(w.form.SpinEdit1->UpButton(), Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), w.form.SpinEdit1->Editor());
        QCOMPARE(w.form.SongLines.size(), std::size_t{6});  // the song box was left first
        QCOMPARE(w.form.SpinEdit1->Editor()->selectedText(), QStringLiteral("0"));
        QTest::mouseRelease(w.form.SpinEdit1->UpButton(), Qt::LeftButton);
        QCOMPARE(w.form.SpinEdit1->text(), QStringLiteral("1"));
    }

    // The repeat runs on the real timer: the test reads the delay it was set
    // to and waits for the steps, and real time only bounds them from above
    // (a timer never fires early, a busy machine only makes it late).
    void holdToRepeat() {
        Window w;
        TSpinButton* up = w.form.SpinEdit1->UpButton();
        const QTimer& repeat = w.form.SpinEdit1->RepeatTimer();
        const auto steps = [&w] { return w.form.SpinEdit1->text().toInt(); };
        QElapsedTimer clock;
        clock.start();
        QTest::mousePress(up, Qt::LeftButton);
        QVERIFY(repeat.isActive());
        QCOMPARE(repeat.interval(), 400);  // nothing before 400 ms
        QCOMPARE(w.form.SpinEdit1->text(), QStringLiteral("0"));
        QTRY_VERIFY_WITH_TIMEOUT(steps() >= 1, 10000);
        // The clock was started before the press, so it can only show more than the time held, and
        // a first step before 400 ms would be a real one.
        QVERIFY2(clock.elapsed() >= 400, qPrintable(QStringLiteral("first repeat after %1 ms").arg(clock.elapsed())));
        QVERIFY(repeat.isActive());
        QCOMPARE(repeat.interval(), 100);  // then every 100 ms
        QTRY_VERIFY_WITH_TIMEOUT(steps() >= 4, 10000);
        QCOMPARE(repeat.interval(), 100);
        const int repeated = steps();
        // Read after the steps were counted, so held covers each of them and the upper bound below
        // can't come out too low.
        const qint64 held = clock.elapsed();
        QTest::mouseRelease(up, Qt::LeftButton);  // and one more on release
        QCOMPARE(steps(), repeated + 1);
        QVERIFY(!repeat.isActive());
        // At most the repeats due at 400, 500, 600 ... ms of holding.
        QVERIFY2(repeated <= static_cast<int>((held - 400) / 100) + 1,
                 qPrintable(QStringLiteral("%1 repeats in %2 ms").arg(repeated).arg(held)));

        // Moving off the button pauses the repeat; releasing off it adds nothing.
        w.form.SpinEdit1->setText(QStringLiteral("0"));
        QTest::mousePress(up, Qt::LeftButton);
        QTest::mouseMove(up, QPoint(-20, -20));
        // Built by hand so that the event says the left button is still down while the pointer is
        // outside the button, as in a real drag.
        QMouseEvent move(QEvent::MouseMove, QPointF(-20, -20), up->mapToGlobal(QPointF(-20, -20)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(up, &move);
        QCOMPARE(repeat.interval(), 400);
        // The timer went off while the pointer was away (its delay is the repeat's now) and stepped nothing.
        QTRY_COMPARE_WITH_TIMEOUT(repeat.interval(), 100, 10000);
        QVERIFY(repeat.isActive());
        QCOMPARE(w.form.SpinEdit1->text(), QStringLiteral("0"));
        // The release is sent to the button itself with a point outside it; over the button it
        // would have added a step, as above.
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(-20, -20), up->mapToGlobal(QPointF(-20, -20)),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(up, &release);
        QCOMPARE(w.form.SpinEdit1->text(), QStringLiteral("0"));
        QVERIFY(!repeat.isActive());
    }

    void spinBoxClampsWhenLeft() {
        Window w;
        w.form.Memo1->setPlainText(kExample);
        // The song is read when its box is left, not when its text changes. Text set from code
        // therefore needs this call before SongLines and the output follow.
        w.form.Memo1Exit();
        w.TypeInto(w.form.SpinEdit1->Editor(), QStringLiteral("200"));
        QCOMPARE(w.form.Transposition, -56);  // 2, 20, then 200 as its low byte
        // 200 - 256 = -56. The key named runs against the transposition: 56 semitones above C are
        // four octaves and 8 semitones, which is As.
        QCOMPARE(w.form.Label7->text(), QStringLiteral("(As-Dur)"));
        w.ClickCheckBox(QStringLiteral("CheckBox2"));  // leaves the box first: 127, then converts without lyrics
        QCOMPARE(w.form.SpinEdit1->text(), QStringLiteral("127"));
        QCOMPARE(w.form.Transposition, 127);
        QVERIFY(!w.form.CheckBox2->isChecked());
        QVERIFY(!w.Output().contains(QStringLiteral("Hel")));

        // Readable in-range and unreadable texts stay as typed.
        for (const QString& text : {QStringLiteral("+5"), QStringLiteral("007"), QStringLiteral("--")}) {
            w.TypeInto(w.form.SpinEdit1->Editor(), text);
            // Takes the focus from the spin box, which is when its text is checked. Only a
            // readable number out of range is rewritten, as 200 was above.
            w.form.Memo2->setFocus(Qt::MouseFocusReason);
            QCOMPARE(w.form.SpinEdit1->text(), text);
        }
        QCOMPARE(w.form.Transposition, 0);  // "--" reads as 0
    }

    void songBoxExitBeforeTheClick() {
        Window w;
        w.form.Memo1->setFocus();
        TypeLines(w.form.Memo1, kExample);
        QVERIFY(w.form.SongLines.empty());
        // The mouse press moves the focus to the button before the click counts, so the song is
        // read first and the optimiser already works on it.
        w.Click(w.form.Button4);
        QCOMPARE(w.form.SongLines.size(), std::size_t{6});
        QVERIFY(w.Output().contains(QStringLiteral("Hello")));

        // Another window taking the focus is no exit.
        w.form.Memo1->setFocus();
        TypeLines(w.form.Memo1, QStringLiteral("\n: 12 2 5 neu"));
        QWidget other;
        other.show();
        other.activateWindow();
        // The focus must really have gone to the other window before the count is checked, or the
        // check would pass without having tried anything.
        QVERIFY(QTest::qWaitForWindowActive(&other));
        QCOMPARE(w.form.SongLines.size(), std::size_t{6});
        w.form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w.form));
        QCOMPARE(QApplication::focusWidget(), w.form.Memo1);
        QTest::keyClick(w.form.Memo1, Qt::Key_Tab);  // Tab leaves the song box
        QCOMPARE(w.form.SongLines.size(), std::size_t{7});
        QCOMPARE(QApplication::focusWidget(), w.form.Button5);
    }

    void checkBoxesConvert() {
        Window w;
        w.form.Memo1->setPlainText(kExample);
        w.form.Memo1Exit();
        w.ClickCheckBox(QStringLiteral("CheckBox3"));  // tildes off
        // Each line is padded with 50 spaces less two for each key: 46 after the two keys "13", 44
        // after the three of "91X". The X is the note of pitch 1. With the tildes off, the "~"
        // note keeps its key and just its syllable is left out, giving "worldx".
        QCOMPARE(w.Output(), QStringLiteral("13") + Spaces(46) + QStringLiteral("Hello \r\n91X") + Spaces(44) +
                                 QStringLiteral("worldx"));
        QCOMPARE(w.form.Label6->text(), QStringLiteral("1"));
        QCOMPARE(w.form.Label4->text(), QStringLiteral("1"));
        w.ClickCheckBox(QStringLiteral("CheckBox3"));
        w.Click(w.form.CheckBox1, QPoint(100, 11));  // far right of the box, past the caption
        QVERIFY(!w.form.CheckBox1->isChecked());
        QCOMPARE(w.Output(), QStringLiteral("13") + Spaces(46) + QStringLiteral("Hello \r\n17X") + Spaces(44) +
                                 QStringLiteral("world~x"));
        QCOMPARE(w.form.Label6->text(), QStringLiteral("3"));
    }

    void optimiser() {
        Window w;
        // Only pitch 1: the lowest transposition with no unplayable note and
        // no octave change is -1.
        w.form.Memo1->setPlainText(QStringLiteral(": 0 1 1 a"));
        w.form.Memo1Exit();
        w.Click(w.form.Button4);
        QCOMPARE(w.form.SpinEdit1->text(), QStringLiteral("-1"));
        QCOMPARE(w.form.Transposition, -1);
        QCOMPARE(w.form.Label7->text(), QStringLiteral("(Cis-Dur)"));
        // One key, so 50 - 2 = 48 spaces.
        QCOMPARE(w.Output(), QStringLiteral("1") + Spaces(48) + QStringLiteral("a"));

        // Best equals the current value: the text stays, the output is refreshed once.
        w.form.SpinEdit1->setText(QStringLiteral("-01"));
        w.form.Memo2->setPlainText(QStringLiteral("marker"));
        w.Click(w.form.Button4);
        QCOMPARE(w.form.SpinEdit1->text(), QStringLiteral("-01"));
        QCOMPARE(w.Output(), QStringLiteral("1") + Spaces(48) + QStringLiteral("a"));

        // An empty song: every transposition ties, -128 wins.
        w.form.Memo1->setPlainText(QString());
        w.form.Memo1Exit();
        w.Click(w.form.Button4);
        QCOMPARE(w.form.SpinEdit1->text(), QStringLiteral("-128"));
        // 128 = 10 * 12 + 8, and 8 semitones above C is As again.
        QCOMPARE(w.form.Label7->text(), QStringLiteral("(As-Dur)"));
        // An empty song still gives one line, with no keys and so the full 50 spaces.
        QCOMPARE(w.Output(), Spaces(50));
        QVERIFY(w.errors.isEmpty());
    }

    void optimiserErrorKeepsEverything_data() {
        // None of these texts is an integer to the optimiser, which has to report an error. The
        // spin box itself accepts them and transposes by 0 meanwhile. The 300 digits must end in
        // the same error and not overflow into some number.
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "";
        QTest::newRow("lone minus") << "-";
        QTest::newRow("double minus") << "--";
        QTest::newRow("hex prefix alone") << "0x";
        QTest::newRow("exponent") << "1e3";
        QTest::newRow("300 digits") << QString(300, u'9');
        QTest::newRow("tab") << "\t5";
    }
    void optimiserErrorKeepsEverything() {
        QFETCH(QString, text);
        Window w;
        w.form.Memo1->setPlainText(kExample);
        w.form.Memo1Exit();
        // Transposed by 5 first, so that the output differs from the one at 0 and the comparison
        // below proves that the pasted text was applied.
        w.TypeInto(w.form.SpinEdit1->Editor(), QStringLiteral("5"));
        const QString output = w.Output();
        // Pasted: the spin box takes any text from the clipboard; it reads as 0.
        QApplication::clipboard()->setText(text);
        w.form.SpinEdit1->Editor()->setFocus();
        QTest::keyClick(w.form.SpinEdit1->Editor(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(w.form.SpinEdit1->Editor(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(w.form.SpinEdit1->text(), text);
        const QString outputAt0 = w.Output();
        QVERIFY(output != outputAt0);
        w.Click(w.form.Button4);
        // Comparing the whole list also requires that the error was reported just once.
        QCOMPARE(w.errors, QStringList{QStringLiteral("''%1'' ist kein gültiger Integer-Wert").arg(text)});
        QCOMPARE(w.form.SpinEdit1->text(), text);
        QCOMPARE(w.form.Label7->text(), QStringLiteral("(C-Dur)"));
        QCOMPARE(w.Output(), outputAt0);
        QCOMPARE(w.form.Transposition, 0);  // back to what the box last applied, not -128
        // Switches the lyrics off and on again. Each click converts with the transposition in use,
        // so the same output at the end shows that it really is 0, and not just the number stored.
        w.ClickCheckBox(QStringLiteral("CheckBox2"));
        w.ClickCheckBox(QStringLiteral("CheckBox2"));
        QCOMPARE(w.Output(), outputAt0);
    }

    void errorBoxTitleAndText() {
        QCOMPARE(ApplicationTitle(), QStringLiteral("Windowtest"));
        // A bare form, as Window would put its recorder in place of the error box.
        TForm1 form;  // with the real error box
        form.show();
        form.SpinEdit1->setText(QString());
        // click() returns only when the error box is closed, which the helper's timer does while
        // the box is open.
        const ModalSeen seen = CloseModalDuring([&] { form.Button4->click(); });
        QCOMPARE(seen.title, QStringLiteral("Windowtest"));
        // The box ends the message with a full stop, which the text handed to ShowError doesn't
        // have.
        QCOMPARE(seen.text, QStringLiteral("'''' ist kein gültiger Integer-Wert."));
        // The window works on.
        form.SpinEdit1->setText(QStringLiteral("3"));
        QCOMPARE(form.Transposition, 3);
    }

    void screenshot() {
        Window w;
        w.form.Memo1->setPlainText(kExample);
        w.form.Memo1Exit();
        w.Click(w.form.Button4);
        // grab() renders the window into a pixmap by itself, so it needs no real screen. The path
        // is a string literal defined by the build, and save returns false if the file can't be
        // written, which fails the test.
        QVERIFY(w.form.grab().save(QStringLiteral(LIEDTASTER_SCREENSHOT)));
    }
};

LIEDTASTER_TEST_MAIN(WindowTest)
#include "WindowTest.moc"
