// "Anhören" and "Anhalten" in the output box's context menu, without an
// audio device: the entries sit below Qt's own (then "Mitspielen..." and
// "Spielansicht"), and
// neither hangs nor crashes; the missing device reaches the error box. Their
// shortcut keys are shown in the menu and work anywhere in the main window.

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeySequence>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <memory>

#include "Extensions.h"
#include "PreviewMenu.h"
#include "UiTesting.h"

using namespace liedtaster::ui;
using namespace liedtaster::ui::testing;

namespace {

const QString kSong = QStringLiteral("#BPM:300\n#GAP:0\n: 0 4 0 a\n: 5 4 2 b\n- 10\n: 12 4 4 c\n");

QStringList ActionTexts(const QMenu& menu) {
    QStringList texts;
    for (const QAction* action : menu.actions()) texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

// The menu's entry of that object name.
QAction* Entry(const QMenu& menu, const QString& name) {
    for (QAction* action : menu.actions())
        if (action->objectName() == name) return action;
    return nullptr;
}

}  // namespace

class PreviewMenuTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        UseOwnSettings();
        UseProgramLook();
    }

    // The window as the program builds it, with a converted song.
    void init() {
        w_ = std::make_unique<Window>();
        Extend(w_->form);
        w_->form.Memo1->setPlainText(kSong);
        w_->form.Memo1Exit();
        w_->form.Button3Click(true);
        menu_ = w_->form.findChild<PreviewMenu*>(QStringLiteral("PreviewMenu"));
        QVERIFY(menu_);
    }
    void cleanup() { w_.reset(); }

    void entriesFollowTheStandardOnes() {
        std::unique_ptr<QMenu> standard(w_->form.Memo2->createStandardContextMenu());
        std::unique_ptr<QMenu> menu(menu_->CreateContextMenu({10, 10}));
        const QStringList expected =
            ActionTexts(*standard) + QStringList{"-", "Tonartwechsel erlauben", "Unspielbare Noten", "-", "Anhören",
                                                 "Anhalten", "Mitspielen...", "Spielansicht"};
        QCOMPARE(ActionTexts(*menu), expected);
        QVERIFY(Entry(*menu, QStringLiteral("PreviewPlay"))->isEnabled());
        QVERIFY(!Entry(*menu, QStringLiteral("PreviewStop"))->isEnabled());  // nothing plays
    }

    // A right click on the output box opens that menu.
    void rightClickOpensIt() {
        QWidget* viewport = w_->form.Memo2->viewport();
        QStringList seen;
        QTimer::singleShot(0, [&] {
            auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            QVERIFY(popup);
            seen = ActionTexts(*popup);
            popup->close();
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, {20, 20}, viewport->mapToGlobal(QPoint(20, 20)));
        QApplication::sendEvent(viewport, &event);
        QVERIFY(seen.size() > 5);
        QCOMPARE(seen.mid(seen.size() - 5), (QStringList{"-", "Anhören", "Anhalten", "Mitspielen...", "Spielansicht"}));
    }

    // Without an audio device or SoundFont "Anhören" ends in the error box;
    // with both it plays until "Anhalten" or the next conversion.
    void playAndStopNeitherHangNorCrash() {
        std::unique_ptr<QMenu> menu(menu_->CreateContextMenu({10, 10}));
        QString shown = w_->Output();
        Entry(*menu, QStringLiteral("PreviewPlay"))->trigger();
        if (menu_->IsPlaying()) {
            QVERIFY(w_->errors.isEmpty());
            QTest::qWait(100);
            w_->form.Button3Click(true);  // the next conversion
            QVERIFY(!menu_->IsPlaying());
            shown = w_->Output();
            menu_->Play();
            std::unique_ptr<QMenu> again(menu_->CreateContextMenu({10, 10}));
            Entry(*again, QStringLiteral("PreviewStop"))->trigger();
            QVERIFY(!menu_->IsPlaying());
            // Its shortcut, from the output box.
            menu_->Play();
            QVERIFY(menu_->StopAction()->isEnabled());
            QTest::keyClick(w_->form.Memo2, Qt::Key_F5, Qt::ShiftModifier);
            QVERIFY(!menu_->IsPlaying());
            QVERIFY(!menu_->StopAction()->isEnabled());
            menu_->Play();  // 0.8 s of notes and the release: it ends by itself
            QTRY_VERIFY_WITH_TIMEOUT(!menu_->IsPlaying(), 20000);
            QVERIFY(w_->errors.isEmpty());
        } else {
            QCOMPARE(w_->errors.size(), 1);
            QVERIFY2(w_->errors.front().contains(QStringLiteral("Audioausgabegerät")) ||
                         w_->errors.front().contains(QStringLiteral("SoundFont")),
                     qPrintable(w_->errors.front()));
        }
        Entry(*menu, QStringLiteral("PreviewStop"))->trigger();
        QVERIFY(!menu_->IsPlaying());
        // Playing and stopping leave the output box as the last conversion left it.
        QTest::qWait(50);
        QCOMPARE(w_->Output(), shown);
    }

    // Each entry shows its key in the menu.
    void shortcutsShownInTheMenu_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QKeySequence>("key");
        QTest::addColumn<QString>("shown");
        QTest::newRow("Anhören") << "PreviewPlay" << QKeySequence(Qt::Key_F5) << "F5";
        QTest::newRow("Anhalten") << "PreviewStop" << QKeySequence(Qt::SHIFT | Qt::Key_F5) << "Shift+F5";
        QTest::newRow("Mitspielen...") << "PlayAlongOpen" << QKeySequence(Qt::Key_F6) << "F6";
        QTest::newRow("Spielansicht") << "GameViewOpen" << QKeySequence(Qt::Key_F7) << "F7";
    }
    void shortcutsShownInTheMenu() {
        QFETCH(QString, entry);
        QFETCH(QKeySequence, key);
        QFETCH(QString, shown);
        std::unique_ptr<QMenu> menu(menu_->CreateContextMenu({10, 10}));
        QAction* action = Entry(*menu, entry);
        QVERIFY(action);
        QCOMPARE(action->shortcut(), key);
        QCOMPARE(action->shortcut().toString(QKeySequence::NativeText), shown);
        // Qt hides shortcuts in context menus where the platform says so; here they show.
        QVERIFY(action->isShortcutVisibleInContextMenu());
        // The same entry in every menu: one shortcut, never an ambiguous pair.
        std::unique_ptr<QMenu> again(menu_->CreateContextMenu({10, 10}));
        QCOMPARE(Entry(*again, entry), action);
    }

    // The keys work from the output box and the other controls of the main
    // window, with no menu open: F5 plays (here a song without #BPM, so it
    // ends in the error box without sound), Shift+F5 only while something
    // plays, F6 opens the practice window.
    void shortcutsWorkInTheMainWindow() {
        w_->form.Memo1->setPlainText(QStringLiteral(": 0 4 0 a\n"));
        w_->form.Memo1Exit();
        int practices = 0;
        menu_->OpenPractice = [&practices] { ++practices; };
        QSignalSpy stops(menu_->StopAction(), &QAction::triggered);

        for (QWidget* from : {static_cast<QWidget*>(w_->form.Memo2), static_cast<QWidget*>(w_->form.Memo1)}) {
            w_->errors.clear();
            from->setFocus(Qt::OtherFocusReason);
            QTest::keyClick(from, Qt::Key_F5);
            QCOMPARE(w_->errors.size(), 1);
            QVERIFY(w_->errors.front().contains(QStringLiteral("#BPM")));
            QTest::keyClick(from, Qt::Key_F5, Qt::ShiftModifier);
            QCOMPARE(stops.size(), 0);  // nothing plays
            const int before = practices;
            QTest::keyClick(from, Qt::Key_F6);
            QTRY_COMPARE(practices, before + 1);
        }
    }

    // A song without BPM cannot be placed in time.
    void songWithoutBpm() {
        w_->form.Memo1->setPlainText(QStringLiteral(": 0 4 0 a\n"));
        w_->form.Memo1Exit();
        menu_->Play();
        QVERIFY(!menu_->IsPlaying());
        QCOMPARE(w_->errors.size(), 1);
        QVERIFY(w_->errors.front().contains(QStringLiteral("#BPM")));
    }

private:
    std::unique_ptr<Window> w_;
    PreviewMenu* menu_ = nullptr;
};

LIEDTASTER_TEST_MAIN(PreviewMenuTest)
#include "PreviewMenuTest.moc"
