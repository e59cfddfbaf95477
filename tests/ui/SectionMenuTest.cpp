// "Tonartwechsel erlauben" and "Unspielbare Noten" in the output box's menu,
// driven as a user would: their texts and first states, a choice converting
// at once, key changes taking effect at the next "Optimieren" and leaving
// again when the transposition is changed by hand, what they changed shown in
// the menu and the counts' tooltip, both remembered for the next start, the
// practice window drawing adjusted notes and key changes, and its missing
// audio device said over it.

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <memory>

#include "Conversion.h"
#include "Extensions.h"
#include "LiveAudio.h"
#include "PlayAlongView.h"
#include "PlayAlongWindow.h"
#include "PreviewMenu.h"
#include "SectionOptions.h"
#include "UiTesting.h"

using namespace liedtaster;
using namespace liedtaster::ui;
using namespace liedtaster::ui::testing;

namespace {

// C major, then the same two lines a semitone higher: no one transposition
// puts both halves on the organ's keys (C#, D#, F#, G# and A# are missing
// at transposition 0; C, D, F, G and A at -1 or 11).
const QString kModulating = QStringLiteral(
    "#TITLE:Rueckung\n#BPM:300\n#GAP:0\n"
    ": 0 2 0 do\n: 2 2 2 re\n: 4 2 4 mi\n: 6 2 5 fa\n: 8 2 7 so\n: 10 2 9 la\n: 12 2 11 ti\n- 14\n"
    ": 16 2 11 ti\n: 18 2 9 la\n: 20 2 7 so\n: 22 2 5 fa\n: 24 2 4 mi\n: 26 2 2 re\n: 28 2 0 do\n- 30\n"
    ": 32 2 1 do\n: 34 2 3 re\n: 36 2 5 mi\n: 38 2 6 fa\n: 40 2 8 so\n: 42 2 10 la\n: 44 2 12 ti\n- 46\n"
    ": 48 2 12 ti\n: 50 2 10 la\n: 52 2 8 so\n: 54 2 6 fa\n: 56 2 5 mi\n: 58 2 3 re\n: 60 2 1 do\nE\n");

// One note (pitch 1) the organ has no key for, between two it has.
const QString kOneMissing = QStringLiteral("#TITLE:Luecke\n#BPM:300\n#GAP:0\n: 0 2 0 a\n: 2 2 1 b\n: 4 2 4 c\nE\n");

QStringList ActionTexts(const QMenu& menu) {
    QStringList texts;
    for (const QAction* action : menu.actions()) texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

// The menu's disabled lines of what the options changed.
QStringList SummaryLines(const QMenu& menu) {
    QStringList lines;
    for (const QAction* action : menu.actions())
        if (action->objectName() == QStringLiteral("SectionSummary")) {
            if (action->isEnabled()) lines << QStringLiteral("(enabled)");
            lines << action->text();
        }
    return lines;
}

}  // namespace

class SectionMenuTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        UseOwnSettings();
        UseProgramLook();
    }

    void init() {
        QSettings(QStringLiteral("Liedtaster"), QStringLiteral("Liedtaster")).clear();
        w_ = std::make_unique<Window>();
        Extend(w_->form);
        QVERIFY(Options());
        QVERIFY(Menu());
    }
    void cleanup() {
        w_.reset();
        QSettings(QStringLiteral("Liedtaster"), QStringLiteral("Liedtaster")).clear();
    }

    void entriesTheirTextsAndFirstStates() {
        Load(kOneMissing);
        std::unique_ptr<QMenu> menu(Menu()->CreateContextMenu({10, 10}));
        const QStringList texts = ActionTexts(*menu);
        const qsizetype at = texts.indexOf(QStringLiteral("Tonartwechsel erlauben"));
        QVERIFY(at > 0);
        QCOMPARE(texts.mid(at - 1), (QStringList{"-", "Tonartwechsel erlauben", "Unspielbare Noten", "-", "Anhören",
                                                 "Anhalten", "Mitspielen...", "Spielansicht"}));

        QAction* keyChanges = Menu()->KeyChangesAction();
        QVERIFY(keyChanges->isCheckable());
        QVERIFY(!keyChanges->isChecked());
        QVERIFY(keyChanges->isEnabled());

        QMenu* unplayable = Menu()->UnplayableMenu();
        QCOMPARE(unplayable->title(), QStringLiteral("Unspielbare Noten"));
        QVERIFY(menu->actions().contains(unplayable->menuAction()));
        QCOMPARE(ActionTexts(*unplayable),
                 (QStringList{"X (wie beschrieben)", "Halbton tiefer", "Halbton höher", "Nächste Taste"}));
        for (QAction* choice : unplayable->actions()) {
            QVERIFY(choice->isCheckable());
            QVERIFY(choice->actionGroup() && choice->actionGroup()->isExclusive());
            QCOMPARE(choice->isChecked(), choice == Menu()->UnplayableAction(UnplayableChoice::X));
        }
        // Nothing changed yet: no lines of what changed, no tooltip over the counts.
        QVERIFY(SummaryLines(*menu).isEmpty());
        QVERIFY(w_->form.Label4->toolTip().isEmpty());
        QVERIFY(w_->form.Label6->toolTip().isEmpty());
    }

    // A new choice converts again at once; the adjusted note is counted apart.
    void choiceConvertsAtOnce() {
        Load(kOneMissing);
        const QString before = w_->Output();
        QVERIFY(before.contains(QLatin1Char('X')));
        QCOMPARE(w_->form.Label4->text(), QStringLiteral("1"));

        Menu()->UnplayableAction(UnplayableChoice::Near)->trigger();
        QVERIFY(w_->errors.isEmpty());
        QVERIFY(!w_->Output().contains(QLatin1Char('X')));
        QCOMPARE(w_->form.Label4->text(), QStringLiteral("0"));
        QVERIFY(Menu()->UnplayableAction(UnplayableChoice::Near)->isChecked());
        QVERIFY(!Menu()->UnplayableAction(UnplayableChoice::X)->isChecked());
        QCOMPARE(w_->form.Label4->toolTip(), QStringLiteral("Angepasste Noten: 1"));
        QCOMPARE(w_->form.Label6->toolTip(), QStringLiteral("Angepasste Noten: 1"));
        std::unique_ptr<QMenu> menu(Menu()->CreateContextMenu({10, 10}));
        QCOMPARE(SummaryLines(*menu), QStringList{"Angepasste Noten: 1"});

        // Back to "X": the output as before, nothing adjusted to tell.
        Menu()->UnplayableAction(UnplayableChoice::X)->trigger();
        QCOMPARE(w_->Output(), before);
        QVERIFY(w_->form.Label4->toolTip().isEmpty());
    }

    // The key-change option converts nothing by itself; the next "Optimieren"
    // gives each half its key, and the first half's transposition goes into
    // the spin box.
    void keyChangesAtTheNextOptimise() {
        Load(kModulating);
        const QString shown = w_->Output();
        Menu()->KeyChangesAction()->trigger();
        QVERIFY(Menu()->KeyChangesAction()->isChecked());
        QVERIFY(Options()->KeyChanges());
        QCOMPARE(w_->Output(), shown);
        QVERIFY(!Options()->HasKeyChanges());

        w_->Click(w_->form.Button4);
        QVERIFY(w_->errors.isEmpty());
        QVERIFY(Options()->HasKeyChanges());
        const SectionPlan plan = Options()->PlanInEffect();
        QCOMPARE(plan.size(), std::size_t{2});
        QCOMPARE(plan[1].FirstLine, 2);  // the third line of the key text
        QCOMPARE(w_->form.SpinEdit1->text(), QString::number(plan[0].Transposition));
        QCOMPARE(plan[1].Transposition, static_cast<std::int8_t>(plan[0].Transposition - 1));
        QCOMPARE(w_->form.Label4->text(), QStringLiteral("0"));
        QVERIFY(!w_->Output().contains(QLatin1Char('X')));

        // Where the key changes, in the menu and over the counts.
        const QString change = QString::fromStdU16String(SectionText(plan[1], 0));
        QVERIFY(change.startsWith(QStringLiteral("Zeile 3: ")));
        const QStringList expected{QStringLiteral("Tonartwechsel: 1"), change};
        QCOMPARE(w_->form.Label4->toolTip(), expected.join(QLatin1Char('\n')));
        std::unique_ptr<QMenu> menu(Menu()->CreateContextMenu({10, 10}));
        QCOMPARE(SummaryLines(*menu), expected);

        // A transposition typed by hand is one for the whole song again.
        w_->TypeInto(w_->form.SpinEdit1->Editor(), QStringLiteral("1"));
        QVERIFY(!Options()->HasKeyChanges());
        QVERIFY(Options()->KeyChanges());  // the option stays for the next "Optimieren"
        const ConversionResult plain = Convert(w_->form.SongLines, w_->form.CurrentSettings(), 1, true);
        QCOMPARE(w_->form.Label4->text(), QString::number(plain.UnplayableCount));
        QVERIFY(plain.UnplayableCount > 0);
        QVERIFY(w_->form.Label4->toolTip().isEmpty());

        // Turned off, "Optimieren" sweeps as it always has.
        Menu()->KeyChangesAction()->trigger();
        w_->Click(w_->form.Button4);
        QVERIFY(!Options()->HasKeyChanges());
        QVERIFY(w_->form.Label4->text().toInt() > 0);
    }

    // Both options are there again in the next window, without a conversion.
    void rememberedForTheNextStart() {
        Menu()->KeyChangesAction()->trigger();
        Menu()->UnplayableAction(UnplayableChoice::Up)->trigger();
        w_.reset();

        w_ = std::make_unique<Window>();
        Extend(w_->form);
        QVERIFY(Options()->KeyChanges());
        QCOMPARE(Options()->Unplayable(), UnplayableChoice::Up);
        QVERIFY(Menu()->KeyChangesAction()->isChecked());
        QVERIFY(Menu()->UnplayableAction(UnplayableChoice::Up)->isChecked());
        QVERIFY(w_->Output().isEmpty());

        // Back to the first states, and a value this program never wrote.
        Menu()->KeyChangesAction()->trigger();
        Menu()->UnplayableAction(UnplayableChoice::X)->trigger();
        w_.reset();
        w_ = std::make_unique<Window>();
        Extend(w_->form);
        QVERIFY(!Options()->KeyChanges());
        QCOMPARE(Options()->Unplayable(), UnplayableChoice::X);
        w_.reset();
        QSettings(QStringLiteral("Liedtaster"), QStringLiteral("Liedtaster"))
            .setValue(QStringLiteral("Conversion/Unplayable"), QStringLiteral("sideways"));
        w_ = std::make_unique<Window>();
        Extend(w_->form);
        QCOMPARE(Options()->Unplayable(), UnplayableChoice::X);
        QVERIFY(Menu()->UnplayableAction(UnplayableChoice::X)->isChecked());
    }

    // The practice window plays the adjusted note as a key, drawn in a dashed
    // frame with a legend, and follows a new choice.
    void practiceWindowMarksAdjustedNotes() {
        Load(kOneMissing);
        TPlayAlongWindow* window = Open();
        const PracticeLine* line = &window->Session().Schedule().Lines.at(0);
        QCOMPARE(QString::fromStdU16String(line->Keys), QStringLiteral("1X3"));
        QVERIFY(!line->Notes.at(1).Adjusted);
        QVERIFY(window->LineView->AdjustedLegendRect().isEmpty());

        Menu()->UnplayableAction(UnplayableChoice::Down)->trigger();
        line = &window->Session().Schedule().Lines.at(0);
        QCOMPARE(QString::fromStdU16String(line->Keys), QStringLiteral("113"));
        QVERIFY(line->Notes.at(1).Adjusted);
        QCOMPARE(line->Notes.at(1).MidiNote, 60);
        QVERIFY(!line->Notes.at(0).Adjusted && !line->Notes.at(2).Adjusted);
        QCOMPARE(window->Session().Expected(), 3);  // due like any other key
        TLineView* view = window->LineView;
        QVERIFY(view->SymbolAdjusted(1));
        QVERIFY(!view->SymbolAdjusted(0) && !view->SymbolAdjusted(2));
        QVERIFY(!view->AdjustedLegendRect().isEmpty());

        // The frame: orange dashes around the key, none around the others.
        const QImage picture = view->grab().toImage();
        const auto orangeAround = [&picture](QRect box) {
            int orange = 0;
            box = box.adjusted(-5, -2, 5, 2);
            for (int y = box.top(); y <= box.bottom(); ++y)
                for (int x = box.left(); x <= box.right(); ++x) {
                    if (!picture.rect().contains(x, y)) continue;
                    const QRgb p = picture.pixel(x, y);
                    if (qRed(p) > 190 && qGreen(p) > 70 && qGreen(p) < 150 && qBlue(p) < 80) ++orange;
                }
            return orange;
        };
        QVERIFY(orangeAround(view->SymbolRect(1)) > 10);
        QCOMPARE(orangeAround(view->SymbolRect(2)), 0);

        Menu()->UnplayableAction(UnplayableChoice::X)->trigger();
        QVERIFY(!window->Session().Schedule().Lines.at(0).Notes.at(1).Adjusted);
        QVERIFY(window->LineView->AdjustedLegendRect().isEmpty());
    }

    // With key changes the practice window plays each half in its key and its
    // header names the key of the line.
    void practiceWindowFollowsTheSections() {
        Load(kModulating);
        Menu()->KeyChangesAction()->trigger();
        w_->Click(w_->form.Button4);
        TPlayAlongWindow* window = Open();
        const PracticeSchedule& schedule = window->Session().Schedule();
        QCOMPARE(schedule.Plan, Options()->PlanInEffect());
        for (const PracticeLine& line : schedule.Lines) QVERIFY(!line.Keys.empty() && line.Keys.find(u'X') == std::u16string::npos);
        QCOMPARE(window->Session().Expected(), static_cast<int>(schedule.Symbols.size()));
        QVERIFY(window->LineView->KeyText().startsWith(QStringLiteral("Transponieren: ")));
        QVERIFY(window->LineView->toolTip().startsWith(QStringLiteral("Tonartwechsel: 1\nZeile 3: ")));
        // At the line where the key changes, the header says so.
        window->PositionSlider->setValue(static_cast<int>(schedule.Lines.at(2).Notes.at(0).StartMs));
        QCOMPARE(window->LineView->Line(), 2);
        QVERIFY(window->LineView->KeyText().startsWith(QStringLiteral("Tonartwechsel: ")));

        // A transposition by hand: one for the whole song, here too.
        w_->TypeInto(w_->form.SpinEdit1->Editor(), QStringLiteral("1"));
        QCOMPARE(window->Session().Schedule().Plan, WholeSong(1));
        QVERIFY(window->LineView->KeyText().isEmpty());
        QVERIFY(window->LineView->toolTip().isEmpty());
    }

    // The missing audio device is said in a box over the practice window,
    // where the player is, not over the main window behind it.
    void audioErrorBoxBelongsToThePracticeWindow() {
        TForm1 form;  // with the program's own error box
        Extend(form);
        form.Memo1->setPlainText(kOneMissing);
        form.Memo1Exit();
        form.Button3Click(true);
        form.show();
        TPlayAlongWindow* window = OpenPlayAlongWindow(form);
        window->StartAudio = [](int, QString& error) -> std::unique_ptr<LiveAudio> {
            error = QStringLiteral("Kein Audioausgabegerät gefunden");
            return nullptr;
        };
        QWidget* parent = nullptr;
        QString text;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            parent = box->parentWidget();
            text = box->text();
            box->accept();
        });
        QTest::mouseClick(window->PlayButton, Qt::LeftButton);
        QCOMPARE(text, QStringLiteral("Kein Audioausgabegerät gefunden."));
        QCOMPARE(parent, static_cast<QWidget*>(window));
        window->close();
    }

    // The menu open on a modulating song with key changes and an adjusted
    // note, and the practice window on the line where the key changes, for a
    // look at them: under xcb with a window manager the whole screen (the
    // menus are windows of their own), else the widgets.
    void screenshot() {
        Load(QString(kModulating).replace(QStringLiteral(": 18 2 9 la\n"), QStringLiteral(": 18 2 8 la\n")));
        Menu()->KeyChangesAction()->trigger();
        Menu()->UnplayableAction(UnplayableChoice::Near)->trigger();
        w_->Click(w_->form.Button4);
        QVERIFY(Options()->HasKeyChanges());
        QVERIFY(Options()->AdjustedCount() > 0);
        const bool screen = QGuiApplication::platformName() == QLatin1String("xcb");

        std::unique_ptr<QMenu> menu(Menu()->CreateContextMenu({40, 40}));
        menu->popup(w_->form.Memo2->viewport()->mapToGlobal(QPoint(40, 40)));
        QVERIFY(QTest::qWaitForWindowExposed(menu.get()));
        menu->setActiveAction(Menu()->UnplayableMenu()->menuAction());
        Menu()->UnplayableMenu()->popup(menu->mapToGlobal(
            menu->actionGeometry(Menu()->UnplayableMenu()->menuAction()).topRight()));
        QVERIFY(QTest::qWaitForWindowExposed(Menu()->UnplayableMenu()));
        QTest::qWait(300);
        QVERIFY(screen ? w_->form.screen()->grabWindow(0).save(Shot(QStringLiteral("section-menu.png")))
                       : menu->grab().save(Shot(QStringLiteral("section-menu.png"))));
        Menu()->UnplayableMenu()->close();
        menu->close();

        TPlayAlongWindow* window = Open();
        window->resize(900, 480);
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // The line before the key change, the next one announced.
        window->PositionSlider->setValue(static_cast<int>(window->Session().Schedule().Lines[1].Notes[0].StartMs));
        QTest::qWait(300);
        const QRect frame = window->frameGeometry();
        QVERIFY(screen ? window->screen()
                             ->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
                             .save(Shot(QStringLiteral("section-practice.png")))
                       : window->grab().save(Shot(QStringLiteral("section-practice.png"))));
    }

private:
    static QString Shot(const QString& name) {
        return QFileInfo(QStringLiteral(LIEDTASTER_SCREENSHOT)).dir().filePath(name);
    }
    form::SectionOptions* Options() const { return w_->form.SectionOptions(); }
    PreviewMenu* Menu() const { return w_->form.findChild<PreviewMenu*>(QStringLiteral("PreviewMenu")); }
    void Load(const QString& song) {
        w_->form.Memo1->setPlainText(song);
        w_->form.Memo1Exit();
        w_->form.Button3Click(true);
    }
    // The practice window with no audio device.
    TPlayAlongWindow* Open() {
        TPlayAlongWindow* window = OpenPlayAlongWindow(w_->form);
        window->StartAudio = [](int, QString& error) -> std::unique_ptr<LiveAudio> {
            error = QStringLiteral("Kein Audioausgabegerät gefunden");
            return nullptr;
        };
        return window;
    }

    std::unique_ptr<Window> w_;
};

LIEDTASTER_TEST_MAIN(SectionMenuTest)
#include "SectionMenuTest.moc"
