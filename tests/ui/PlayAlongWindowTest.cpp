// The practice window driven as a player would, with the test's own clock:
// the menu entry, playing in time, tempo, loop, waiting, seeking, a new
// conversion, closing, the missing audio device, duets, the song's own audio,
// the digit keys whichever control has the focus, the playhead, octave
// switches and fresh runs from 0:00.

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMediaPlayer>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSlider>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QTest>
#include <memory>

#include "Extensions.h"
#include "LiveAudio.h"
#include "PlayAlongView.h"
#include "PlayAlongWindow.h"
#include "PreviewMenu.h"
#include "UiTesting.h"

using namespace liedtaster;
using namespace liedtaster::ui;
using namespace liedtaster::ui::testing;

namespace {

// Two lines at 150 BPM: a beat is 100 ms, a quarter note (count-in beat)
// 400 ms; notes at 1000, 1500, 2000 ms and, after the break, 3000, 3500 ms.
const QString kSong = QStringLiteral(
    "#TITLE:Übungslied\n#ARTIST:Probe\n#BPM:150\n#GAP:1000\n"
    ": 0 4 0 a\n: 5 4 2 b\n: 10 4 4 c\n- 15\n: 20 4 5 d\n: 25 4 7 e\nE\n");
constexpr double kCountInMs = 4 * 400;

// A duet: part 1 sings first, part 2 answers a second later.
const QString kDuet = QStringLiteral(
    "#TITLE:Zwiegesang\n#BPM:150\n#GAP:0\nP1\n: 0 4 0 eins\n: 5 4 2 zwei\n- 10\nP2\n: 10 4 4 drei\n: 15 4 5 vier\nE\n");

const QString kNoBpm = QStringLiteral("#TITLE:Ohne Takt\n: 0 4 0 a\n: 5 4 2 b\n");

// Up an octave and back on the organ: "1", "9" "1", "8" "1"; notes at 1000,
// 1500 and 2000 ms as in kSong.
const QString kSwitches =
    QStringLiteral("#TITLE:Oktaven\n#BPM:150\n#GAP:1000\n: 0 4 0 a\n: 5 4 12 b\n: 10 4 0 c\nE\n");

// The playhead's colour: clearly blue.
bool IsPlayheadBlue(QRgb pixel) { return qBlue(pixel) > 180 && qRed(pixel) < 120 && qGreen(pixel) < 170; }

QStringList ActionTexts(const QMenu& menu) {
    QStringList texts;
    for (const QAction* action : menu.actions()) texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

QString SourceAudio() { return QStringLiteral(LIEDTASTER_AUDIO_DIR "/tones.ogg"); }

}  // namespace

class PlayAlongWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        UseOwnSettings();
        UseProgramLook();
    }

    // The main window as the program builds it, with the song converted.
    void init() {
        w_ = std::make_unique<Window>();
        Extend(w_->form);
        Load(kSong);
        now_ = 0;
        audioStarts_ = 0;
    }
    void cleanup() {
        w_.reset();
        QSettings(QStringLiteral("Liedtaster"), QStringLiteral("Liedtaster")).clear();
    }

    void entryOpensOneWindowWithItsControls() {
        std::unique_ptr<QMenu> standard(w_->form.Memo2->createStandardContextMenu());
        const QStringList expected =
            ActionTexts(*standard) + QStringList{"-", "Tonartwechsel erlauben", "Unspielbare Noten", "-", "Anhören",
                                                 "Anhalten", "Mitspielen...", "Spielansicht"};
        TPlayAlongWindow* window = OpenByMenu();
        QVERIFY(window);
        std::unique_ptr<QMenu> menu(Menu()->CreateContextMenu({10, 10}));
        QCOMPARE(ActionTexts(*menu), expected);

        QVERIFY(window->isWindow());
        QVERIFY(!window->isModal());
        QVERIFY(window->isVisible());
        QCOMPARE(window->objectName(), QStringLiteral("Mitspielen"));
        QCOMPARE(window->windowTitle(), QStringLiteral("Mitspielen - Übungslied"));
        QVERIFY(window->findChild<TLineView*>(QStringLiteral("LineView")));
        auto* play = window->findChild<QPushButton*>(QStringLiteral("PlayButton"));
        QVERIFY(play);
        QCOMPARE(play->text(), QStringLiteral("Abspielen"));
        auto* tempo = window->findChild<QSpinBox*>(QStringLiteral("TempoBox"));
        QVERIFY(tempo);
        QCOMPARE((QList<int>{tempo->minimum(), tempo->maximum(), tempo->value(), tempo->singleStep()}),
                 (QList<int>{25, 150, 100, 5}));
        QCOMPARE(tempo->suffix(), QStringLiteral(" %"));
        QCOMPARE(window->findChild<QCheckBox*>(QStringLiteral("LoopBox"))->text(), QStringLiteral("Zeile wiederholen"));
        QCOMPARE(window->findChild<QCheckBox*>(QStringLiteral("WaitBox"))->text(), QStringLiteral("Auf Tasten warten"));
        auto* sound = window->findChild<QComboBox*>(QStringLiteral("SoundBox"));
        QVERIFY(sound);
        QCOMPARE(sound->count(), 3);
        QCOMPARE((QStringList{sound->itemText(0), sound->itemText(1), sound->itemText(2)}),
                 (QStringList{"Instrument", "Originalaudio", "Stumm"}));
        QVERIFY(!ItemEnabled(sound, 1));  // a pasted song has no audio beside it
        QVERIFY(window->findChild<QComboBox*>(QStringLiteral("PartBox")));
        QVERIFY(!window->findChild<QComboBox*>(QStringLiteral("PartBox"))->isVisibleTo(window));
        QVERIFY(window->findChild<QSlider*>(QStringLiteral("PositionSlider")));
        QCOMPARE(Label(window, "ScoreLabel"), QStringLiteral("Treffer: 0 von 0, Fehler: 0"));
        QCOMPARE(Label(window, "TimeLabel"), QStringLiteral("0:00 / 0:03"));
        QVERIFY(window->width() <= 1280 && window->height() <= 800);

        // Again: the same window, raised.
        QCOMPARE(OpenByMenu(), window);
        QCOMPARE(w_->form.findChildren<TPlayAlongWindow*>().size(), 1);
    }

    // The count-in, then each symbol in turn: line and press follow the
    // song time; a symbol left alone is missed 150 ms after it is due.
    void playingMovesLineAndPress() {
        TPlayAlongWindow* window = Open();
        const auto& symbols = window->Session().Schedule().Symbols;
        QVERIFY(symbols.size() >= 5);
        Play(window);
        QVERIFY(window->Session().Playing());
        QCOMPARE(window->PlayButton->text(), QStringLiteral("Pause"));
        QCOMPARE(window->Session().SongMs(), -kCountInMs);

        const DueSymbol first = FirstExpected(window, 0);
        At(window, first.TimeMs + kCountInMs - 100);
        QCOMPARE(Position(window), (QPair<int, int>(0, first.Index)));
        At(window, first.TimeMs + kCountInMs + 151);  // missed
        const DueSymbol second = NextAfter(window, first);
        QCOMPARE(Position(window), (QPair<int, int>(second.Line, second.Index)));
        QCOMPARE(Label(window, "ScoreLabel"), QStringLiteral("Treffer: 0 von 1, Fehler: 0"));

        At(window, second.TimeMs + kCountInMs + 20);
        Key(window, second.Symbol);
        QCOMPARE(Label(window, "ScoreLabel"), QStringLiteral("Treffer: 1 von 2, Fehler: 0"));
        QCOMPARE(window->Session().Score().Late, 1);

        const DueSymbol nextLine = FirstExpected(window, 1);
        At(window, nextLine.TimeMs + kCountInMs - 50);
        QCOMPARE(Position(window), (QPair<int, int>(1, nextLine.Index)));
        QCOMPARE(Label(window, "TimeLabel"), QStringLiteral("0:02 / 0:03"));
        QCOMPARE(window->PositionSlider->value(), static_cast<int>(nextLine.TimeMs - 50));
    }

    // Tempo scales the song time: at 50 % every moment comes at twice the
    // real time, at 150 % at two thirds.
    void tempoScalesThePace_data() {
        QTest::addColumn<int>("tempo");
        QTest::newRow("full tempo") << 100;
        QTest::newRow("half tempo") << 50;
        QTest::newRow("one and a half") << 150;
    }
    void tempoScalesThePace() {
        QFETCH(int, tempo);
        TPlayAlongWindow* window = Open();
        window->TempoBox->setValue(tempo);
        Play(window);
        const DueSymbol first = FirstExpected(window, 0);
        const double scale = 100.0 / tempo;
        At(window, 1000 * scale);
        QCOMPARE(window->Session().SongMs(), -kCountInMs + 1000);
        // The tolerance is real time: 140 ms after the due time still counts.
        At(window, (first.TimeMs + kCountInMs) * scale + 140);
        QCOMPARE(window->Session().Score().Misses, 0);
        At(window, (first.TimeMs + kCountInMs) * scale + 160);
        QCOMPARE(window->Session().Score().Misses, 1);
        const DueSymbol nextLine = FirstExpected(window, 1);
        At(window, (nextLine.TimeMs + kCountInMs) * scale - 10);
        QCOMPARE(window->LineView->property("line").toInt(), 1);
    }

    // "Zeile wiederholen": past the end of the line's last note the time
    // goes back to a beat before its first symbol.
    void loopReturnsToTheLinesFirstSymbol() {
        TPlayAlongWindow* window = Open();
        QTest::mouseClick(window->LoopBox, Qt::LeftButton);
        QVERIFY(window->LoopBox->isChecked());
        Play(window);
        const DueSymbol first = FirstExpected(window, 0);
        const DueSymbol nextLine = FirstExpected(window, 1);
        At(window, first.TimeMs + kCountInMs + 50);
        Key(window, first.Symbol);
        // The line's last note (at 2000 ms) ends at 2400 ms.
        At(window, 2400 + kCountInMs - 10);
        QCOMPARE(window->Session().SongMs(), 2390.0);
        At(window, 2400 + kCountInMs + 10);
        QCOMPARE(Position(window), (QPair<int, int>(0, first.Index)));
        QCOMPARE(window->Session().SongMs(), first.TimeMs - 400);
        QVERIFY(nextLine.Line == 1);
        QCOMPARE(window->Session().Score().Hits, 1);  // the score keeps counting
    }

    // "Auf Tasten warten": the time stops at the due symbol; a wrong key is a
    // fault, the right one a hit that lets the time run on.
    void waitingStopsUntilTheRightKey() {
        TPlayAlongWindow* window = Open();
        QTest::mouseClick(window->WaitBox, Qt::LeftButton);
        Play(window);
        const DueSymbol first = FirstExpected(window, 0);
        At(window, first.TimeMs + kCountInMs + 5000);
        QCOMPARE(window->Session().SongMs(), first.TimeMs);
        QVERIFY(window->Session().Waiting());
        QCOMPARE(Position(window), (QPair<int, int>(0, first.Index)));
        Key(window, first.Symbol == u'1' ? u'2' : u'1');
        QCOMPARE(Label(window, "ScoreLabel"), QStringLiteral("Treffer: 0 von 1, Fehler: 1"));
        QCOMPARE(Position(window), (QPair<int, int>(0, first.Index)));
        Key(window, first.Symbol);
        QCOMPARE(Label(window, "ScoreLabel"), QStringLiteral("Treffer: 1 von 1, Fehler: 1"));
        const DueSymbol second = NextAfter(window, first);
        QCOMPARE(Position(window), (QPair<int, int>(second.Line, second.Index)));
        At(window, first.TimeMs + kCountInMs + 5100);
        QCOMPARE(window->Session().SongMs(), first.TimeMs + 100);  // on from the due time
        QCOMPARE(window->Session().Score().Misses, 0);
    }

    // The slider while paused: line and press go to the first symbol at or
    // after the chosen time; playing on starts there.
    void seekingWhilePaused() {
        TPlayAlongWindow* window = Open();
        const DueSymbol nextLine = FirstExpected(window, 1);
        window->PositionSlider->setValue(static_cast<int>(nextLine.TimeMs - 200));
        QCOMPARE(Position(window), (QPair<int, int>(1, nextLine.Index)));
        QCOMPARE(window->Session().SongMs(), nextLine.TimeMs - 200);
        QCOMPARE(Label(window, "TimeLabel"), QStringLiteral("0:02 / 0:03"));
        window->PositionSlider->setValue(0);
        const DueSymbol first = FirstExpected(window, 0);
        QCOMPARE(Position(window), (QPair<int, int>(0, first.Index)));

        window->PositionSlider->setValue(static_cast<int>(nextLine.TimeMs - 200));
        Play(window);
        At(window, 100);
        QCOMPARE(window->Session().SongMs(), nextLine.TimeMs - 100);  // no count-in in the middle
    }

    // A new transposition in the main window while playing: the window
    // takes the new key text at the same song time.
    void conversionUpdatesTheOpenWindow() {
        TPlayAlongWindow* window = Open();
        Play(window);
        const DueSymbol first = FirstExpected(window, 0);
        At(window, first.TimeMs + kCountInMs + 30);
        Key(window, first.Symbol);
        const double songMs = window->Session().SongMs();
        const std::u16string before = window->Session().Schedule().Lines.at(0).Keys;

        w_->TypeInto(w_->form.SpinEdit1->Editor(), QStringLiteral("5"));
        QVERIFY(w_->errors.size() <= 1);  // only the missing audio device
        const std::u16string after = window->Session().Schedule().Lines.at(0).Keys;
        QVERIFY(before != after);
        // The output box's first line: these keys, then the syllables.
        QVERIFY(w_->Output().startsWith(QString::fromStdU16String(after) + QLatin1Char(' ')));
        QCOMPARE(window->Session().SongMs(), songMs);
        QVERIFY(window->Session().Playing());
        QCOMPARE(Position(window).first, 0);
        QCOMPARE(window->Session().Score().Hits, 1);  // the score stays
    }

    // Closing stops the run and deletes the window; the main window goes on.
    void closingWhilePlaying() {
        TPlayAlongWindow* window = Open();
        Play(window);
        At(window, 2000);
        QPointer<TPlayAlongWindow> watched(window);
        QVERIFY(window->close());
        QVERIFY(!window->Session().Playing());
        QTRY_VERIFY(!watched);
        Load(kDuet);  // converting with no window open
        QVERIFY(OpenByMenu() != nullptr);
    }

    // Without an audio device everything but the sound works; the first
    // attempt to play says so, once.
    void noAudioDeviceSaidOnce() {
        TPlayAlongWindow* window = OpenPlayAlongWindow(w_->form);
        window->Clock = [this] { return now_; };
        // The real output where there is one; this machine's test run has none.
        Play(window);
        QVERIFY(window->Session().Playing());
        const bool sounding = w_->errors.isEmpty();
        if (!sounding) {
            QCOMPARE(w_->errors.size(), 1);
            const DueSymbol first = FirstExpected(window, 0);
            At(window, first.TimeMs + kCountInMs);
            Key(window, first.Symbol);
            QCOMPARE(window->Session().Score().Hits, 1);
        }
        window->TogglePlay();
        window->TogglePlay();
        Key(window, u'3');
        QCOMPARE(w_->errors.size(), sounding ? 0 : 1);

        // Through the seam: one attempt, one message.
        w_->form.findChild<TPlayAlongWindow*>()->close();
        QTRY_VERIFY(!w_->form.findChild<TPlayAlongWindow*>());
        w_->errors.clear();
        window = Open();
        Key(window, u'1');  // a key is an attempt to sound too
        Play(window);
        window->TogglePlay();
        Play(window);
        QCOMPARE(audioStarts_, 1);
        QCOMPARE(w_->errors, QStringList{QStringLiteral("Kein Audioausgabegerät gefunden")});
    }

    void songWithoutBpm() {
        Load(kNoBpm);
        TPlayAlongWindow* window = Open();
        QCOMPARE(window->windowTitle(), QStringLiteral("Mitspielen - Ohne Takt"));
        QCOMPARE(window->Session().Schedule().Lines.size(), std::size_t{1});  // shown all the same
        Play(window);
        QVERIFY(!window->Session().Playing());
        QCOMPARE(w_->errors.size(), 1);
        QVERIFY(w_->errors.front().contains(QStringLiteral("#BPM")));
    }

    // "Stimme 1" and "Stimme 2" for a duet only: each plays its own notes.
    void duetPartBox() {
        TPlayAlongWindow* window = Open();
        QVERIFY(!window->PartBox->isVisibleTo(window));
        Load(kDuet);
        QVERIFY(window->PartBox->isVisibleTo(window));
        QCOMPARE(window->PartBox->count(), 2);
        QCOMPARE((QStringList{window->PartBox->itemText(0), window->PartBox->itemText(1)}),
                 (QStringList{"Stimme 1", "Stimme 2"}));
        QCOMPARE(window->windowTitle(), QStringLiteral("Mitspielen - Zwiegesang"));
        QCOMPARE(FirstExpected(window, -1).TimeMs, 0.0);
        QCOMPARE(FirstExpected(window, -1).Line, 0);
        window->PartBox->setCurrentIndex(1);
        QCOMPARE(FirstExpected(window, -1).TimeMs, 1000.0);
        QCOMPARE(FirstExpected(window, -1).Line, 1);
        Load(kSong);
        QVERIFY(!window->PartBox->isVisibleTo(window));
    }

    // "Originalaudio" is the local file #AUDIO (else #MP3) names beside the
    // song file; a missing file or a URL leaves it disabled.
    void originalAudioEntry_data() {
        QTest::addColumn<QString>("header");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("audio beside the song") << "#AUDIO:tones.ogg" << true;
        QTest::newRow("mp3 tag beside the song") << "#MP3:tones.ogg" << true;
        QTest::newRow("audio wins over mp3") << "#AUDIO:tones.ogg\n#MP3:fehlt.mp3" << true;
        QTest::newRow("missing mp3") << "#MP3:fehlt.mp3" << false;
        QTest::newRow("missing audio, mp3 present") << "#AUDIO:fehlt.ogg\n#MP3:tones.ogg" << false;
        QTest::newRow("a web address") << "#MP3:http://example.com/tones.ogg" << false;
        QTest::newRow("a file URL") << "#MP3:file:tones.ogg" << false;
        QTest::newRow("no tag") << "" << false;
    }
    void originalAudioEntry() {
        QFETCH(QString, header);
        QFETCH(bool, enabled);
        QTemporaryDir folder;
        QVERIFY(QFile::copy(SourceAudio(), folder.filePath(QStringLiteral("tones.ogg"))));
        const QString song = folder.filePath(QStringLiteral("lied.txt"));
        WriteFile(song, "#BPM:150\n" + header.toUtf8() + "\n: 0 4 0 a\nE\n");
        w_->form.OpenChosenFile(song);
        QVERIFY(w_->errors.isEmpty());
        TPlayAlongWindow* window = Open();
        QCOMPARE(window->windowTitle(), QStringLiteral("Mitspielen - lied.txt"));
        QCOMPARE(ItemEnabled(window->SoundBox, 1), enabled);
        QCOMPARE(window->AudioFile().isEmpty(), !enabled);
    }

    // A file the backend cannot play: the error box names it and the sound
    // falls back to "Stumm".
    void unplayableAudioFallsBackToMute() {
        QTemporaryDir folder;
        const QString audio = folder.filePath(QStringLiteral("x.ogg"));
        WriteFile(audio, "kein Klang, nur Text\n");
        const QString song = folder.filePath(QStringLiteral("lied.txt"));
        WriteFile(song, "#TITLE:Kaputt\n#BPM:150\n#AUDIO:x.ogg\n: 0 4 0 a\nE\n");
        w_->form.OpenChosenFile(song);
        TPlayAlongWindow* window = Open();
        QVERIFY(ItemEnabled(window->SoundBox, 1));
        window->SoundBox->setCurrentIndex(TPlayAlongWindow::SoundOriginal);
        QTRY_COMPARE_WITH_TIMEOUT(window->SoundBox->currentIndex(), int{TPlayAlongWindow::SoundMute}, 15000);
        QCOMPARE(w_->errors,
                 QStringList{QStringLiteral("Audiodatei %1 kann nicht abgespielt werden.")
                                 .arg(QDir::toNativeSeparators(QFileInfo(audio).absoluteFilePath()))});
        QVERIFY(!window->MediaPlayer());
    }

    // The shipped OGG plays through the media player; its position drives
    // the song time (where the backend has an output to play it on).
    void originalAudioDrivesTheSongTime() {
        QTemporaryDir folder;
        QVERIFY(QFile::copy(SourceAudio(), folder.filePath(QStringLiteral("tones.ogg"))));
        const QString song = folder.filePath(QStringLiteral("lied.txt"));
        WriteFile(song, "#TITLE:Töne\n#BPM:150\n#GAP:0\n#AUDIO:tones.ogg\n: 10 4 0 a\n: 20 4 2 b\nE\n");
        w_->form.OpenChosenFile(song);
        TPlayAlongWindow* window = Open();
        window->SoundBox->setCurrentIndex(TPlayAlongWindow::SoundOriginal);
        QVERIFY(window->MediaPlayer());
        // Real time: a sound server hands positions over in steps of up to a
        // second, which the window takes once they have settled.
        QElapsedTimer real;
        real.start();
        window->Clock = [&real] { return static_cast<double>(real.nsecsElapsed()) / 1e6; };
        window->PositionSlider->setValue(100);  // past the count-in
        Play(window);
        const auto playedOn = [&] { return window->MediaPlayer() && window->MediaPlayer()->position() > 600; };
        QTRY_VERIFY_WITH_TIMEOUT(playedOn() || !w_->errors.filter(QStringLiteral("Audiodatei")).isEmpty(), 15000);
        if (!playedOn()) QSKIP("the media backend plays nothing here");
        // The song follows the audio past 600 ms. Where the two first come
        // near, the song may still wait 250 ms past its start at 100 ms, the
        // audio's coarse first step not yet taken as settled.
        QTRY_VERIFY2_WITH_TIMEOUT(
            (window->Tick(), std::abs(window->Session().SongMs() - window->MediaPlayer()->position()) < 300 &&
                                 window->Session().SongMs() > 600),
            qPrintable(QStringLiteral("song %1 ms, audio %2 ms")
                           .arg(window->Session().SongMs())
                           .arg(window->MediaPlayer()->position())),
            10000);

        // The audio held: the song waits for it, however long real time runs on
        // (700 ms here, not a wait for anything). The window sets the audio
        // going again from the song time; once the backend has taken that
        // seek, which a busy machine delays, the song is where the audio is,
        // not 700 ms ahead.
        window->MediaPlayer()->pause();
        QTest::qWait(700);
        QTRY_VERIFY2_WITH_TIMEOUT(
            (window->Tick(), window->Session().SongMs() < window->MediaPlayer()->position() + 300),
            qPrintable(QStringLiteral("song %1 ms, audio %2 ms")
                           .arg(window->Session().SongMs())
                           .arg(window->MediaPlayer()->position())),
            10000);
    }

    // Digits of both keyboards reach the practice whichever control has the
    // focus; the space bar plays and pauses; the tempo box takes digits only
    // after a click into its text.
    void keysWhicheverControlHasTheFocus() {
        TPlayAlongWindow* window = Open();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        const DueSymbol first = FirstExpected(window, 0);

        window->LoopBox->setFocus(Qt::TabFocusReason);
        QTest::keyClick(window->LoopBox, Qt::Key_Space);
        QVERIFY(window->Session().Playing());
        QVERIFY(!window->LoopBox->isChecked());
        At(window, first.TimeMs + kCountInMs);
        QTest::keyClick(window->LoopBox, KeyOf(first.Symbol), Qt::KeypadModifier);
        QCOMPARE(window->Session().Score().Hits, 1);
        const DueSymbol second = NextAfter(window, first);

        // The play button itself: one toggle per space bar press.
        window->PlayButton->setFocus(Qt::TabFocusReason);
        QTest::keyClick(window->PlayButton, Qt::Key_Space);
        QVERIFY(!window->Session().Playing());
        QTest::keyClick(window->PlayButton, Qt::Key_Space);
        QVERIFY(window->Session().Playing());

        // Tabbed into the tempo box: digits still play.
        window->TempoBox->setFocus(Qt::TabFocusReason);
        At(window, second.TimeMs + kCountInMs);
        QTest::keyClick(window->TempoBox, KeyOf(second.Symbol));
        QCOMPARE(window->Session().Score().Hits, 2);
        QCOMPARE(window->TempoBox->value(), 100);

        // Clicked into its text: digits type a tempo until Enter.
        window->TogglePlay();
        QLineEdit* edit = window->TempoBox->findChild<QLineEdit*>();
        QTest::mouseClick(edit, Qt::LeftButton);
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(window->TempoBox, QStringLiteral("75"));
        QTest::keyClick(window->TempoBox, Qt::Key_Return);
        QCOMPARE(window->TempoBox->value(), 75);
        QCOMPARE(window->Session().Score().Faults, 0);
        QTest::keyClick(window->TempoBox, Qt::Key_4);
        QCOMPARE(window->TempoBox->value(), 75);
        // Escape keeps the old tempo and ends the typing too.
        QTest::mouseClick(edit, Qt::LeftButton);
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(window->TempoBox, QStringLiteral("13"));
        QTest::keyClick(window->TempoBox, Qt::Key_Escape);
        QCOMPARE(window->TempoBox->value(), 75);
        QCOMPARE(edit->text(), QStringLiteral("75 %"));
        QTest::keyClick(window->TempoBox, Qt::Key_4);
        QCOMPARE(edit->text(), QStringLiteral("75 %"));

        // Auto-repeat is one press.
        window->TogglePlay();
        const int faults = window->Session().Score().Faults;
        const char16_t wrong = window->Session().Schedule().Symbols.at(static_cast<std::size_t>(
                                   NextIndex(window))).Symbol == u'4' ? u'5' : u'4';
        QTest::keyPress(window->TempoBox, KeyOf(wrong));
        QKeyEvent repeat(QEvent::KeyPress, KeyOf(wrong), Qt::NoModifier, QString(QChar(wrong)), true);
        QApplication::sendEvent(window->TempoBox, &repeat);
        QTest::keyRelease(window->TempoBox, KeyOf(wrong));
        QCOMPARE(window->Session().Score().Faults, faults + 1);
    }

    // The end of the song: the summary, and the best share kept per song.
    void summaryAndBestAtTheEnd() {
        TPlayAlongWindow* window = Open();
        QVERIFY(!window->BestLabel->isVisibleTo(window));
        Play(window);
        const auto& symbols = window->Session().Schedule().Symbols;
        std::vector<DueSymbol> expected;
        for (const DueSymbol& symbol : symbols)
            if (symbol.Kind != SymbolKind::Unplayable) expected.push_back(symbol);
        QVERIFY(expected.size() >= 3);
        // Every symbol hit but the last, which is missed; one wrong key.
        for (std::size_t i = 0; i + 1 < expected.size(); ++i) {
            At(window, expected[i].TimeMs + kCountInMs - 20);
            Key(window, expected[i].Symbol);
        }
        Key(window, expected.back().Symbol == u'1' ? u'2' : u'1');
        QVERIFY(!window->SummaryBox->isVisibleTo(window));
        At(window, window->Session().Schedule().EndMs + kCountInMs + 500);
        QVERIFY(window->Session().Ended());
        QVERIFY(window->SummaryBox->isVisibleTo(window));
        QCOMPARE(window->PlayButton->text(), QStringLiteral("Abspielen"));
        const int share = 100 * (static_cast<int>(expected.size()) - 1) / static_cast<int>(expected.size());
        const QString summary = window->SummaryLabel->text();
        QVERIFY2(summary.contains(QStringLiteral("Treffer: %1 von %2, verpasst: 1, Fehler: 1")
                                      .arg(expected.size() - 1)
                                      .arg(expected.size())),
                 qPrintable(summary));
        QVERIFY2(summary.contains(QStringLiteral("Zu früh: %1, zu spät: 0").arg(expected.size() - 1)), qPrintable(summary));
        QVERIFY2(summary.contains(QStringLiteral("falschen Tasten: %1").arg(expected.back().Line + 1)), qPrintable(summary));
        QCOMPARE(window->BestLabel->text(), QStringLiteral("Bestwert: %1 %").arg(share));
        QVERIFY(window->BestLabel->isVisibleTo(window));

        // Kept for the song (artist and title) in another window.
        window->close();
        QTRY_VERIFY(!w_->form.findChild<TPlayAlongWindow*>());
        window = Open();
        QCOMPARE(window->BestLabel->text(), QStringLiteral("Bestwert: %1 %").arg(share));
        QCOMPARE(window->BestKey(), QStringLiteral("Probe - Übungslied"));
    }

    // The playhead moves through the current line with the song time: it
    // comes in during the count-in, is at each key when it is due and half
    // way to the next one half way there; waiting, it stays at the due key
    // until it is pressed. Drawn in its own colour above the keys.
    void playheadMovesWithTheSongTime_data() {
        QTest::addColumn<int>("tempo");
        QTest::addColumn<bool>("wait");
        for (const int tempo : {100, 50, 150}) {
            QTest::addRow("%d %%", tempo) << tempo << false;
            QTest::addRow("%d %%, waiting", tempo) << tempo << true;
        }
    }
    void playheadMovesWithTheSongTime() {
        QFETCH(int, tempo);
        QFETCH(bool, wait);
        TPlayAlongWindow* window = Open();
        window->TempoBox->setValue(tempo);
        if (wait) QTest::mouseClick(window->WaitBox, Qt::LeftButton);
        QCOMPARE(window->WaitBox->isChecked(), wait);
        TLineView* view = window->LineView;
        // Real time at which the song time reaches songMs after the count-in.
        const auto realAt = [tempo](double songMs) { return (songMs + kCountInMs) * 100.0 / tempo; };
        const DueSymbol first = FirstExpected(window, 0);
        const DueSymbol second = NextAfter(window, first);
        QCOMPARE((QList<double>{first.TimeMs, second.TimeMs}), (QList<double>{1000, 1500}));
        const QRect firstBox = view->SymbolRect(first.Index);
        const int firstX = firstBox.left(), secondX = view->SymbolRect(second.Index).left();
        QVERIFY(firstX < secondX);

        Play(window);
        const int start = view->PlayheadX();
        QVERIFY2(start >= 0 && start < firstX, qPrintable(QString::number(start)));
        At(window, realAt(1000 - 400));  // a quarter of the last bar before the key
        const int coming = view->PlayheadX();
        QVERIFY2(coming > start && coming < firstX, qPrintable(QString::number(coming)));
        At(window, realAt(1000));
        QVERIFY(std::abs(view->PlayheadX() - firstX) <= 1);
        const QImage picture = view->grab().toImage();
        QVERIFY(IsPlayheadBlue(picture.pixel(view->PlayheadX(), firstBox.top() - 5)));
        QVERIFY(!IsPlayheadBlue(picture.pixel(view->PlayheadX() + 30, firstBox.top() - 5)));

        At(window, realAt(1250));
        const int middle = (firstX + secondX) / 2;
        if (wait) {
            QVERIFY(std::abs(view->PlayheadX() - firstX) <= 1);
            Key(window, first.Symbol);
            At(window, realAt(1250) + realAt(250) - realAt(0));
        }
        QVERIFY2(std::abs(view->PlayheadX() - middle) <= 1,
                 qPrintable(QStringLiteral("%1 not %2").arg(view->PlayheadX()).arg(middle)));
        // Paused, it stays where the song stands.
        window->TogglePlay();
        At(window, realAt(5000));
        QVERIFY(std::abs(view->PlayheadX() - middle) <= 1);
    }

    // Octave switches: smaller digits in a frame of their own, a legend when
    // the song has any, and counted apart from the keys in the score and the
    // summary.
    void switchesDrawnAndCountedApart() {
        TPlayAlongWindow* window = Open();
        QVERIFY(window->LineView->LegendRect().isEmpty());  // kSong has no switches
        Load(kSwitches);
        const PracticeSchedule& schedule = window->Session().Schedule();
        QCOMPARE(QString::fromStdU16String(schedule.Lines.at(0).Keys), QStringLiteral("19181"));
        TLineView* view = window->LineView;
        QVERIFY(!view->LegendRect().isEmpty());
        QVERIFY(view->rect().contains(view->LegendRect()));

        // "9" (a switch) and the "1" after it (a key), neither next to press.
        const QRect switchBox = view->SymbolRect(1), keyBox = view->SymbolRect(2);
        QVERIFY(switchBox.height() < keyBox.height());
        const QImage picture = view->grab().toImage();
        // Left of the digits, half way down: the frame's ground, the paper.
        const QColor switchGround = picture.pixelColor(switchBox.left() + 2, switchBox.center().y());
        const QColor keyGround = picture.pixelColor(keyBox.left() + 1, keyBox.center().y());
        QCOMPARE(keyGround, QColor(Qt::white));
        QVERIFY2(switchGround != QColor(Qt::white) && switchGround.blue() > switchGround.green(),
                 qPrintable(switchGround.name()));
        const QColor legendGround = picture.pixelColor(view->LegendRect().left() + 2, view->LegendRect().center().y());
        QCOMPARE(legendGround.name(), switchGround.name());

        // "1" and "9" "1" hit, "8" "1" missed.
        QCOMPARE(Label(window, "ScoreLabel"), QStringLiteral("Treffer: 0 von 0, Oktavwechsel: 0 von 0, Fehler: 0"));
        Play(window);
        for (int i = 0; i < 3; ++i) {
            const DueSymbol& symbol = schedule.Symbols.at(static_cast<std::size_t>(i));
            At(window, symbol.TimeMs + kCountInMs);
            Key(window, symbol.Symbol);
        }
        QCOMPARE(Label(window, "ScoreLabel"), QStringLiteral("Treffer: 2 von 2, Oktavwechsel: 1 von 1, Fehler: 0"));
        At(window, schedule.EndMs + kCountInMs + 500);
        QVERIFY(window->Session().Ended());
        QCOMPARE(Label(window, "ScoreLabel"), QStringLiteral("Treffer: 2 von 3, Oktavwechsel: 1 von 2, Fehler: 0"));
        const QString summary = window->SummaryLabel->text();
        QVERIFY2(summary.contains(
                     QStringLiteral("Treffer: 2 von 3, verpasst: 1, Fehler: 0\nOktavwechsel: 1 von 2, verpasst: 1")),
                 qPrintable(summary));
        QVERIFY2(summary.startsWith(QStringLiteral("Ergebnis: 60 %")), qPrintable(summary));  // 3 of 5 presses
    }

    // After a whole run, starting from 0:00 (the play button after the end,
    // or the slider at the start) begins afresh and may set the best result;
    // a run begun elsewhere has a score of its own and sets none.
    void freshRunFromTheStart_data() {
        QTest::addColumn<QList<int>>("seeks");
        QTest::addColumn<bool>("rated");
        QTest::newRow("Abspielen after the end") << QList<int>{} << true;
        QTest::newRow("slider at 0:00") << QList<int>{0} << true;
        QTest::newRow("slider into the song") << QList<int>{1200} << false;
        QTest::newRow("slider away and back to 0:00") << QList<int>{2800, 0} << true;
    }
    void freshRunFromTheStart() {
        QFETCH(QList<int>, seeks);
        QFETCH(bool, rated);
        TPlayAlongWindow* window = Open();
        const double endMs = window->Session().Schedule().EndMs;
        Play(window);
        At(window, endMs + kCountInMs + 500);  // every key missed
        QVERIFY(window->Session().Ended());
        QCOMPARE(Label(window, "ScoreLabel"), QStringLiteral("Treffer: 0 von 5, Fehler: 0"));
        QCOMPARE(window->BestLabel->text(), QStringLiteral("Bestwert: 0 %"));

        for (const int ms : seeks) window->PositionSlider->setValue(ms);
        const double started = now_;
        Play(window);
        QCOMPARE(Label(window, "ScoreLabel"), QStringLiteral("Treffer: 0 von 0, Fehler: 0"));
        QVERIFY(!window->SummaryBox->isVisibleTo(window));
        const double from = window->Session().SongMs();
        QCOMPARE(from, rated ? -kCountInMs : 1200.0);
        // Every key still to come, hit.
        int hits = 0;
        for (const DueSymbol& symbol : window->Session().Schedule().Symbols) {
            if (symbol.Kind == SymbolKind::Unplayable || symbol.TimeMs < from) continue;
            At(window, started + symbol.TimeMs - from);
            Key(window, symbol.Symbol);
            ++hits;
        }
        At(window, started + endMs - from + 500);
        QVERIFY(window->Session().Ended());
        QCOMPARE(Label(window, "ScoreLabel"), QStringLiteral("Treffer: %1 von %1, Fehler: 0").arg(hits));
        QCOMPARE(hits, rated ? 5 : 4);
        QCOMPARE(window->BestLabel->text(), rated ? QStringLiteral("Bestwert: 100 %") : QStringLiteral("Bestwert: 0 %"));
        QCOMPARE(window->SummaryLabel->text().contains(QStringLiteral("Übungslauf")), !rated);
    }

    // The slider moved to 0:00 while playing: counted in again, nothing kept.
    void seekingToTheStartWhilePlaying() {
        TPlayAlongWindow* window = Open();
        Play(window);
        const DueSymbol first = FirstExpected(window, 0);
        At(window, first.TimeMs + kCountInMs);
        Key(window, first.Symbol);
        At(window, first.TimeMs + kCountInMs + 600);
        QCOMPARE(Label(window, "ScoreLabel"), QStringLiteral("Treffer: 1 von 2, Fehler: 0"));
        window->PositionSlider->setValue(0);
        QVERIFY(window->Session().Playing());
        QCOMPARE(window->Session().SongMs(), -kCountInMs);
        QCOMPARE(Label(window, "ScoreLabel"), QStringLiteral("Treffer: 0 von 0, Fehler: 0"));
        QVERIFY(window->Session().Rated());
    }

    // The window keeps its size for the next time.
    void sizeIsRemembered() {
        TPlayAlongWindow* window = Open();
        window->resize(700, 420);
        window->close();
        QTRY_VERIFY(!w_->form.findChild<TPlayAlongWindow*>());
        window = Open();
        QCOMPARE(window->size(), QSize(700, 420));
    }

    // The window while playing and at the end of the song, for a look at
    // them; under xcb with a window manager the pictures have its frame
    // (the README's pictures are made so).
    void screenshot() {
        w_->form.OpenChosenFile(QStringLiteral(LIEDTASTER_SONGS_DIR "/o-christmas-tree.txt"));
        w_->TypeInto(w_->form.SpinEdit1->Editor(), QStringLiteral("9"));  // every note playable
        QVERIFY(w_->errors.isEmpty());
        TPlayAlongWindow* window = Open();
        window->resize(900, 480);
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        std::vector<DueSymbol> expected;
        for (const DueSymbol& symbol : window->Session().Schedule().Symbols)
            if (symbol.Kind != SymbolKind::Unplayable) expected.push_back(symbol);
        QVERIFY(expected.size() > 20);
        const double countIn = 4 * window->Session().Schedule().QuarterMs;
        Play(window);
        // In the first line: the fifth key missed, a wrong key before the
        // sixth; the playhead on its way to the eighth.
        for (std::size_t i = 0; i < 7; ++i) {
            if (i == 4) continue;
            At(window, expected[i].TimeMs + countIn - 30);
            if (i == 5) Key(window, expected[i].Symbol == u'1' ? u'2' : u'1');
            Key(window, expected[i].Symbol);
        }
        At(window, expected[7].TimeMs + countIn - 0.35 * (expected[7].TimeMs - expected[6].TimeMs));
        QVERIFY(window->LineView->PlayheadX() > 0);
        QVERIFY(SaveShot(window, QStringLiteral("playalong.png")));

        // On to the end, every ninth key missed.
        for (std::size_t i = 7; i < expected.size(); ++i) {
            if (i % 9 == 0) continue;
            At(window, expected[i].TimeMs + countIn + (i % 3 == 0 ? 40 : -25));
            Key(window, expected[i].Symbol);
        }
        At(window, window->Session().Schedule().EndMs + countIn + 500);
        QVERIFY(window->SummaryBox->isVisibleTo(window));
        QVERIFY(SaveShot(window, QStringLiteral("playalong-summary.png")));
    }

private:
    static bool SaveShot(QWidget* window, const QString& name) {
        QTest::qWait(300);  // painted, also on a real screen
        const QString file = QFileInfo(QStringLiteral(LIEDTASTER_SCREENSHOT)).dir().filePath(name);
        if (QGuiApplication::platformName() != QLatin1String("xcb")) return window->grab().save(file);
        const QRect frame = window->frameGeometry();
        return window->screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height()).save(file);
    }
    void Load(const QString& song) {
        w_->form.Memo1->setPlainText(song);
        w_->form.Memo1Exit();
        w_->form.Button3Click(true);
    }
    PreviewMenu* Menu() { return w_->form.findChild<PreviewMenu*>(QStringLiteral("PreviewMenu")); }
    TPlayAlongWindow* OpenByMenu() {
        std::unique_ptr<QMenu> menu(Menu()->CreateContextMenu({10, 10}));
        QAction* entry = Menu()->PractiseAction();
        if (!entry || !menu->actions().contains(entry)) return nullptr;
        entry->trigger();
        QTest::qWait(0);
        QCoreApplication::processEvents();
        return w_->form.findChild<TPlayAlongWindow*>(QStringLiteral("Mitspielen"));
    }
    // The window with the test's clock and no audio device.
    TPlayAlongWindow* Open() {
        TPlayAlongWindow* window = OpenPlayAlongWindow(w_->form);
        window->Clock = [this] { return now_; };
        window->StartAudio = [this](int, QString& error) -> std::unique_ptr<LiveAudio> {
            ++audioStarts_;
            error = QStringLiteral("Kein Audioausgabegerät gefunden");
            return nullptr;
        };
        return window;
    }
    void Play(TPlayAlongWindow* window) {
        QTest::mouseClick(window->PlayButton, Qt::LeftButton);
    }
    void At(TPlayAlongWindow* window, double ms) {
        now_ = ms;
        window->Tick();
    }
    static Qt::Key KeyOf(char16_t digit) { return static_cast<Qt::Key>(Qt::Key_0 + (digit - u'0')); }
    void Key(TPlayAlongWindow* window, char16_t digit) {
        QWidget* target = window->focusWidget() ? window->focusWidget() : window->PlayButton;
        QTest::keyClick(target, KeyOf(digit));
    }
    static QPair<int, int> Position(TPlayAlongWindow* window) {
        return {window->LineView->property("line").toInt(), window->LineView->property("press").toInt()};
    }
    static QString Label(TPlayAlongWindow* window, const char* name) {
        return window->findChild<QLabel*>(QString::fromLatin1(name))->text();
    }
    // The first symbol the player must press on line (any line for -1).
    static DueSymbol FirstExpected(TPlayAlongWindow* window, int line) {
        for (const DueSymbol& symbol : window->Session().Schedule().Symbols)
            if (symbol.Kind != SymbolKind::Unplayable && (line < 0 || symbol.Line == line)) return symbol;
        return {};
    }
    static DueSymbol NextAfter(TPlayAlongWindow* window, const DueSymbol& before) {
        bool seen = false;
        for (const DueSymbol& symbol : window->Session().Schedule().Symbols) {
            if (seen && symbol.Kind != SymbolKind::Unplayable) return symbol;
            seen = seen || (symbol.Line == before.Line && symbol.Index == before.Index);
        }
        return {};
    }
    // Index in Symbols of the next symbol to press.
    static int NextIndex(TPlayAlongWindow* window) {
        const auto& symbols = window->Session().Schedule().Symbols;
        for (std::size_t i = 0; i < symbols.size(); ++i)
            if (symbols[i].Line == window->Session().Line() && symbols[i].Index == window->Session().PressIndex())
                return static_cast<int>(i);
        return 0;
    }
    static bool ItemEnabled(QComboBox* box, int row) {
        auto* model = qobject_cast<QStandardItemModel*>(box->model());
        return model && model->item(row)->isEnabled();
    }
    static void WriteFile(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    std::unique_ptr<Window> w_;
    double now_ = 0;
    int audioStarts_ = 0;
};

LIEDTASTER_TEST_MAIN(PlayAlongWindowTest)
#include "PlayAlongWindowTest.moc"
