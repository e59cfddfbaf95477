// The game view in the Qt front (offscreen): opened by F7, the output box's
// menu entry and the practice window's button; its window flags, also while
// it is moved; its title and lines following the practice's session on the
// test's clock; the hotkeys' actions; its settings remembered; and, in a
// session without global keys, the notice and its own menu.

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <QTest>
#include <QWindow>
#include <memory>

#include "Extensions.h"
#include "GameView.h"
#include "LiveAudio.h"
#include "PlayAlongWindow.h"
#include "PreviewMenu.h"
#include "UiTesting.h"

using namespace liedtaster;
using namespace liedtaster::ui;
using namespace liedtaster::ui::testing;

namespace {

// Two lines at 150 BPM: a beat is 100 ms, a quarter note 400 ms; notes at
// 1000, 1500, 2000 ms and, after the break, 3000, 3500 ms; the count-in is
// a bar of 1600 ms.
const QString kSong = QStringLiteral(
    "#TITLE:Übungslied\n#BPM:150\n#GAP:1000\n"
    ": 0 4 0 Hal\n: 5 4 2 lo\n: 10 4 4 du\n- 15\n: 20 4 5 da\n: 25 4 7 drü\nE\n");
constexpr double kCountInMs = 1600;

QSettings UserSettings() { return QSettings(QStringLiteral("Liedtaster"), QStringLiteral("Liedtaster")); }

}  // namespace

class GameViewTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        UseOwnSettings();
        UseProgramLook();
    }
    void init() {
        w_ = std::make_unique<Window>();
        Extend(w_->form);
        w_->form.Memo1->setPlainText(kSong);
        w_->form.Memo1Exit();
        w_->form.Button3Click(true);
        now_ = 0;
    }
    void cleanup() {
        w_.reset();
        UserSettings().clear();
    }

    // F7 in the main window, the menu entry and the practice window's button
    // open the one view, over the practice window.
    void openedByF7TheMenuAndTheButton() {
        QTest::keyClick(&w_->form, Qt::Key_F7);
        QTRY_VERIFY(View());
        TGameView* view = View();
        QVERIFY(view->isWindow());
        QVERIFY(view->isVisible());
        QVERIFY(Practice());
        QVERIFY(Practice()->isVisible());

        auto* menu = w_->form.findChild<PreviewMenu*>(QStringLiteral("PreviewMenu"));
        std::unique_ptr<QMenu> context(menu->CreateContextMenu({10, 10}));
        QAction* entry = context->findChild<QAction*>(QStringLiteral("GameViewOpen"));
        QVERIFY(!entry);  // the entry is the menu handler's, shown in the menu
        entry = menu->GameViewAction();
        QVERIFY(context->actions().contains(entry));
        QCOMPARE(entry->text(), QStringLiteral("Spielansicht"));
        QCOMPARE(entry->objectName(), QStringLiteral("GameViewOpen"));
        // After "Mitspielen...".
        const qsizetype at = context->actions().indexOf(entry);
        QCOMPARE(context->actions().at(at - 1), menu->PractiseAction());
        entry->trigger();
        QCoreApplication::processEvents();
        QCOMPARE(Views(), 1);
        QCOMPARE(View(), view);

        view->close();
        QTRY_COMPARE(Views(), 0);
        auto* button = Practice()->findChild<QPushButton*>(QStringLiteral("GameViewButton"));
        QVERIFY(button);
        QCOMPARE(button->text(), QStringLiteral("Spielansicht"));
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_COMPARE(Views(), 1);
        QVERIFY(View()->isVisible());
    }

    // Over everything, never focused, clicks through; not while being moved.
    void windowFlags() {
        TGameView* view = OpenGameView(w_->form);
        QCOMPARE(view->objectName(), QStringLiteral("Spielansicht"));
        for (const Qt::WindowType flag : {Qt::WindowStaysOnTopHint, Qt::WindowDoesNotAcceptFocus,
                                          Qt::WindowTransparentForInput, Qt::FramelessWindowHint}) {
            QVERIFY2(view->windowFlags().testFlag(flag), qPrintable(QString::number(flag, 16)));
            QVERIFY(view->windowHandle()->flags().testFlag(flag));
        }
        QVERIFY(!view->hasFocus());
        QVERIFY(QApplication::activeWindow() != view);

        view->SetMoving(true);
        QVERIFY(view->isVisible());  // changed in place, not hidden
        QVERIFY(!view->windowFlags().testFlag(Qt::WindowTransparentForInput));
        QVERIFY(!view->windowHandle()->flags().testFlag(Qt::WindowTransparentForInput));
        QVERIFY(view->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
        view->SetMoving(false);
        QVERIFY(view->windowFlags().testFlag(Qt::WindowTransparentForInput));
        QVERIFY(view->windowHandle()->flags().testFlag(Qt::WindowTransparentForInput));
    }

    // Start/pause plays the practice: the title's time and the lines follow
    // the session at its tempo, after the count-in; pause stops them.
    void followsThePractice_data() {
        QTest::addColumn<int>("tempo");
        QTest::newRow("100 %") << 100;
        QTest::newRow("50 %") << 50;
    }
    void followsThePractice() {
        QFETCH(int, tempo);
        TGameView* view = Open();
        Practice()->TempoBox->setValue(tempo);
        QCOMPARE(view->windowTitle(), QStringLiteral("Spielansicht - 0:00 / 0:03"));
        view->Do(form::GameAction::PlayPause);
        QVERIFY(Practice()->Session().Playing());
        const double scale = 100.0 / tempo;
        At(kCountInMs * scale);  // the count-in's bar is over: the song's 0:00
        QTRY_COMPARE(view->windowTitle(), QStringLiteral("Spielansicht - 0:00 / 0:03"));
        At((kCountInMs + 1000) * scale);  // the first key is due
        QTRY_COMPARE(view->property("line").toInt(), 0);
        QCOMPARE(view->property("due").toInt(), 0);
        QVERIFY(view->Picture().Playhead);
        At((kCountInMs + 2600) * scale);  // line 0's keys are past
        QTRY_COMPARE(view->windowTitle(), QStringLiteral("Spielansicht - 0:02 / 0:03"));
        QCOMPARE(view->property("line").toInt(), 1);
        view->Do(form::GameAction::PlayPause);
        QVERIFY(!Practice()->Session().Playing());
        At((kCountInMs + 6000) * scale);
        QTest::qWait(60);  // a few of the view's refreshes
        QCOMPARE(view->windowTitle(), QStringLiteral("Spielansicht - 0:02 / 0:03"));
    }

    // What the practice says on a hotkey's action (here: no audio device) is
    // said in the view, not in a box that would take the focus from the game.
    void problemsSaidInTheView() {
        TGameView* view = Open();
        view->Do(form::GameAction::PlayPause);
        QVERIFY(Practice()->Session().Playing());
        QVERIFY2(w_->errors.isEmpty(), qPrintable(w_->errors.join(QLatin1Char('|'))));
        QVERIFY2(view->Problem().contains(QStringLiteral("Audioausgabegerät")), qPrintable(view->Problem()));
        // The main window's own errors go to its box again.
        w_->form.ShowError(QStringLiteral("Probe"));
        QCOMPARE(w_->errors, QStringList{QStringLiteral("Probe")});

        // A song without #BPM: nothing to play, said in the view.
        view->Do(form::GameAction::PlayPause);
        w_->form.Memo1->setPlainText(QStringLiteral("#TITLE:Ohne Takt\n: 0 4 0 a\n: 5 4 2 b\n"));
        w_->form.Memo1Exit();
        w_->form.Button3Click(true);
        QVERIFY(!Practice()->Session().Playing());
        view->Do(form::GameAction::PlayPause);
        QVERIFY(!Practice()->Session().Playing());
        QCOMPARE(view->Problem(), QString::fromStdU16String(std::u16string(form::NothingToPlayText)));
        QCOMPARE(w_->errors.size(), 1);
    }

    // Syllables only with "Text" checked, as the key text has them.
    void syllablesWithText() {
        TGameView* view = Open();
        w_->form.CheckBox2->setChecked(true);
        QTRY_COMPARE(QString::fromStdU16String(view->Picture().Current.Notes.at(0).Syllable), QStringLiteral("Hal"));
        w_->form.CheckBox2->setChecked(false);
        QTRY_VERIFY(view->Picture().Current.Notes.at(0).Syllable.empty());
    }

    // Line back and forward seek the practice; close closes the view only.
    void lineStepsAndClose() {
        TGameView* view = Open();
        QCOMPARE(view->property("line").toInt(), 0);
        view->Do(form::GameAction::LineForward);
        QCOMPARE(view->property("line").toInt(), 1);
        QCOMPARE(Practice()->Session().Line(), 1);
        view->Do(form::GameAction::LineForward);  // the last line: stays
        QCOMPARE(view->property("line").toInt(), 1);
        view->Do(form::GameAction::LineBack);
        QCOMPARE(view->property("line").toInt(), 0);
        // While playing the song plays on from there.
        view->Do(form::GameAction::PlayPause);
        At(100);
        view->Do(form::GameAction::LineForward);
        QVERIFY(Practice()->Session().Playing());
        QCOMPARE(Practice()->Session().Line(), 1);
        view->Do(form::GameAction::Close);
        QTRY_COMPARE(Views(), 0);
        QVERIFY(Practice() && Practice()->isVisible());
    }

    // The view goes with the practice window (and so with the main window).
    void goesWithThePracticeWindow() {
        Open();
        QCOMPARE(Views(), 1);
        Practice()->close();
        QTRY_COMPARE(Views(), 0);
        Open();
        QCOMPARE(Views(), 1);
        w_.reset();
        QCOMPARE(Views(), 0);
    }

    // Offscreen has no global keys: said in the view; its menu does the same.
    void withoutGlobalKeysTheMenuWorks() {
        TGameView* view = Open();
        QVERIFY2(view->Notice().contains(QStringLiteral("Tastenkürzel")), qPrintable(view->Notice()));
        std::unique_ptr<QMenu> menu(view->CreateContextMenu());
        QStringList texts;
        for (const QAction* action : menu->actions()) texts << action->text();
        for (const char* expected :
             {"Start/Pause\tStrg+Umschalt+Leertaste", "Zeile zurück\tStrg+Umschalt+Bild auf",
              "Zeile vor\tStrg+Umschalt+Bild ab", "Schließen\tStrg+Umschalt+Ende"})
            QVERIFY2(texts.contains(QString::fromUtf8(expected)), expected);
        QAction* start = nullptr;
        for (QAction* action : menu->actions())
            if (action->objectName() == QStringLiteral("GameViewAction1")) start = action;
        QVERIFY(start);
        start->trigger();
        QTRY_VERIFY(Practice()->Session().Playing());
    }

    // "Tastenkürzel ändern": the chord pressed in its box becomes the action's;
    // one that is not allowed is refused there and the box stays open.
    void hotkeyChangedInItsMenu() {
        TGameView* view = Open();
        std::unique_ptr<QMenu> menu(view->CreateContextMenu());
        QMenu* keys = menu->findChild<QMenu*>(QStringLiteral("GameViewHotkeys"));
        QVERIFY(keys);
        QCOMPARE(keys->actions().size(), 4);
        QString refused;
        QTimer poll;
        poll.setInterval(10);
        int step = 0;
        connect(&poll, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            auto* edit = dialog->findChild<QKeySequenceEdit*>(QStringLiteral("HotkeyEdit"));
            auto* buttons = dialog->findChild<QDialogButtonBox*>();
            if (!edit || !buttons) return;
            if (step == 0) {  // Strg+Alt: AltGr, refused
                edit->setKeySequence(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Q));
                buttons->button(QDialogButtonBox::Ok)->click();
                for (const QLabel* label : dialog->findChildren<QLabel*>())
                    if (label->text().startsWith(QStringLiteral("Diese"))) refused = label->text();
                step = 1;
            } else {
                edit->setKeySequence(QKeySequence(Qt::ALT | Qt::SHIFT | Qt::Key_F9));
                buttons->button(QDialogButtonBox::Ok)->click();
                poll.stop();
            }
        });
        poll.start();
        keys->actions().at(3)->trigger();  // "Schließen..."
        QTRY_VERIFY(!poll.isActive());
        QVERIFY2(refused.contains(QStringLiteral("Strg+Alt")), qPrintable(refused));
        QCOMPARE(view->Settings().HotkeyOf(form::GameAction::Close),
                 (form::Hotkey{form::ModAlt | form::ModShift, form::HotkeyKey::F9}));
        std::unique_ptr<QMenu> again(view->CreateContextMenu());
        QVERIFY(again->findChild<QAction*>(QStringLiteral("GameViewAction4"))->text().endsWith(
            QStringLiteral("\tUmschalt+Alt+F9")));
    }

    // Place, size and opacity kept; a changed hotkey too; bad stored values ignored.
    void settingsRemembered() {
        TGameView* view = Open();
        view->SetOpacity(35);
        view->SetViewSize(500, 150);
        view->move(40, 30);
        QVERIFY(view->SetHotkey(form::GameAction::Close, form::Hotkey{form::ModAlt, form::HotkeyKey::F9}));
        QVERIFY(
            !view->SetHotkey(form::GameAction::Close, form::Hotkey{form::ModCtrl | form::ModAlt, form::HotkeyKey::Q}));
        view->close();
        QTRY_COMPARE(Views(), 0);

        view = Open();
        QCOMPARE(view->Settings().OpacityPercent, 35);
        QCOMPARE(view->size(), QSize(500, 150));
        QCOMPARE(view->pos(), QPoint(40, 30));
        QCOMPARE(view->Settings().HotkeyOf(form::GameAction::Close), (form::Hotkey{form::ModAlt, form::HotkeyKey::F9}));
        view->close();
        QTRY_COMPARE(Views(), 0);

        QSettings settings = UserSettings();
        settings.setValue(QStringLiteral("GameView/Opacity"), QStringLiteral("durchsichtig"));
        settings.setValue(QStringLiteral("GameView/Size"), QStringLiteral("riesig"));
        settings.setValue(QStringLiteral("GameView/Hotkey1"), QStringLiteral("Strg+Alt+Leertaste"));
        settings.sync();
        view = Open();
        QCOMPARE(view->Settings().OpacityPercent, form::GameViewSettings::DefaultOpacity);
        QCOMPARE(view->size(), QSize(form::GameViewSettings::DefaultWidth, form::GameViewSettings::DefaultHeight));
        QCOMPARE(view->Settings().HotkeyOf(form::GameAction::PlayPause),
                 form::GameViewSettings::DefaultHotkeys()[0]);
    }

private:
    TPlayAlongWindow* Practice() {
        return w_->form.findChild<TPlayAlongWindow*>(QStringLiteral("Mitspielen"), Qt::FindDirectChildrenOnly);
    }
    static TGameView* View() { return FindGameView(); }
    // Top-level widgets named as the view.
    static int Views() {
        int views = 0;
        for (const QWidget* window : QApplication::topLevelWidgets())
            views += window->objectName() == QStringLiteral("Spielansicht") ? 1 : 0;
        return views;
    }
    // The view with the practice on the test's clock and without an audio device.
    TGameView* Open() {
        TPlayAlongWindow* practice = OpenPlayAlongWindow(w_->form);
        practice->Clock = [this] { return now_; };
        practice->StartAudio = [](int, QString& error) -> std::unique_ptr<LiveAudio> {
            error = QStringLiteral("Kein Audioausgabegerät gefunden");
            return nullptr;
        };
        return OpenGameView(w_->form);
    }
    void At(double ms) {
        now_ = ms;
        Practice()->Tick();
    }

    std::unique_ptr<Window> w_;
    double now_ = 0;
};

LIEDTASTER_TEST_MAIN(GameViewTest)
#include "GameViewTest.moc"
