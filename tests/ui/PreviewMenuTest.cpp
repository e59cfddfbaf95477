// "Anhören" and "Anhalten" in the output box's context menu, without an
// audio device: the entries sit below Qt's own (then "Mitspielen..."), and
// neither hangs nor crashes; the missing device reaches the error box.

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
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

}  // namespace

class PreviewMenuTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { UseProgramLook(); }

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
            ActionTexts(*standard) + QStringList{"-", "Anhören", "Anhalten", "Mitspielen..."};
        QCOMPARE(ActionTexts(*menu), expected);
        QVERIFY(menu->findChild<QAction*>(QStringLiteral("PreviewPlay"))->isEnabled());
        QVERIFY(!menu->findChild<QAction*>(QStringLiteral("PreviewStop"))->isEnabled());  // nothing plays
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
        QVERIFY(seen.size() > 4);
        QCOMPARE(seen.mid(seen.size() - 4), (QStringList{"-", "Anhören", "Anhalten", "Mitspielen..."}));
    }

    // Without an audio device or SoundFont "Anhören" ends in the error box;
    // with both it plays until "Anhalten" or the next conversion.
    void playAndStopNeitherHangNorCrash() {
        std::unique_ptr<QMenu> menu(menu_->CreateContextMenu({10, 10}));
        menu->findChild<QAction*>(QStringLiteral("PreviewPlay"))->trigger();
        if (menu_->IsPlaying()) {
            QVERIFY(w_->errors.isEmpty());
            QTest::qWait(100);
            w_->form.Button3Click(true);  // the next conversion
            QVERIFY(!menu_->IsPlaying());
            menu_->Play();
            std::unique_ptr<QMenu> again(menu_->CreateContextMenu({10, 10}));
            again->findChild<QAction*>(QStringLiteral("PreviewStop"))->trigger();
            QVERIFY(!menu_->IsPlaying());
            menu_->Play();  // 0.8 s of notes and the release: it ends by itself
            QTRY_VERIFY_WITH_TIMEOUT(!menu_->IsPlaying(), 20000);
            QVERIFY(w_->errors.isEmpty());
        } else {
            QCOMPARE(w_->errors.size(), 1);
            QVERIFY2(w_->errors.front().contains(QStringLiteral("Audioausgabegerät")) ||
                         w_->errors.front().contains(QStringLiteral("SoundFont")),
                     qPrintable(w_->errors.front()));
        }
        menu->findChild<QAction*>(QStringLiteral("PreviewStop"))->trigger();
        QVERIFY(!menu_->IsPlaying());
        QTest::qWait(50);
        QCOMPARE(w_->form.Memo2->Text(), w_->Output());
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

QTEST_MAIN(PreviewMenuTest)
#include "PreviewMenuTest.moc"
