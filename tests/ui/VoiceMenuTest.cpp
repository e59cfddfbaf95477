// "Stimme" in the song box's context menu, as a user reaches it: the voices
// of the MIDI file opened, the melody checked; another voice opens the file
// again with it; a file gone gives the error box; other songs have nothing
// to choose.

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QMenu>
#include <QPointer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "../core/MidiBuilder.h"
#include "Extensions.h"
#include "MidiSong.h"
#include "SongReader.h"
#include "UiTesting.h"

using namespace liedtaster;
using namespace liedtaster::ui;
using namespace liedtaster::ui::testing;
using namespace midi_testing;

namespace {

// The sung line (with the lyrics) on channel 3 played by a flute, an
// accompaniment without an instrument (a piano) and a bass.
std::string ThreeVoices() {
    Track melody, accompaniment, bass;
    // Channels count from 0 here and from 1 in the menu: the 2 in these notes is listed as "Kanal
    // 3". The lyrics stand at ticks 0 and 240, and a voice is listed with as many syllables as it
    // has notes starting there: two for the bass with its three notes, one for the accompaniment.
    melody.Name("Melodie").Program(0, 73, 2).Note(0, 240, 60, 2).Note(240, 240, 62, 2).Lyric(0, "la").Lyric(240, "le");
    accompaniment.Name("Klavier & Gitarre").Note(0, 480, 48, 0);
    bass.Name("Bass").Program(0, 33, 1).Note(0, 240, 36, 1).Note(240, 240, 38, 1).Note(480, 240, 40, 1);
    return Smf(1, 480, {melody, accompaniment, bass});
}

// The song box's text for a voice: the UltraStar text with CR LF.
QString BoxText(const std::string& bytes, int voice) {
    // Voice 0 gives the text a freshly opened file starts with; the voices in the menu count from
    // 1.
    return QString::fromStdString(MidiToUltraStar(bytes, u"drei.mid", {voice, true}).text);
}

// Returns an empty path if the file can't be opened. QFile's destructor flushes and closes it, so
// the bytes are on disk when the caller gets the path.
QString WriteFile(const QTemporaryDir& dir, const QString& name, const std::string& bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return {};
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    return path;
}

}  // namespace

class VoiceMenuTest : public QObject {
    Q_OBJECT

    QPointer<QMenu> open_;

    // The song box's menu as a right click opens it.
    QMenu* SongMenu(Window& w) {
        TMemo* memo = w.form.Memo1;
        const QPoint at(20, 20);
        // Goes to the viewport, as a scroll area gets its mouse and context menu events there,
        // with the same point in local and in global coordinates.
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, memo->viewport()->mapToGlobal(at));
        QApplication::sendEvent(memo->viewport(), &event);
        QMenu* menu = nullptr;
        // A failing QTRY_VERIFY leaves the enclosing function by a return without a value, which
        // this function can't have. The lambda takes that return; menu then stays null, and
        // VoiceMenu passes the null on to the caller's check.
        [&] { QTRY_VERIFY((menu = qobject_cast<QMenu*>(QApplication::activePopupWidget()))); }();
        return open_ = menu;
    }
    // open_ is a QPointer and turns null when the menu is deleted elsewhere, so calling this
    // twice, as Choose and then cleanup do, is harmless.
    void CloseMenu() {
        if (open_) open_->close();
        open_ = nullptr;
    }
    static QMenu* VoiceMenu(QMenu* menu) { return menu ? menu->findChild<QMenu*>(QStringLiteral("VoiceMenu")) : nullptr; }
    // A list rather than one number, so that a comparison also fails when no voice or more than
    // one is checked.
    static QList<int> Checked(const QMenu& voices) {
        QList<int> checked;
        for (const QAction* action : voices.actions())
            if (action->isChecked()) checked << action->data().toInt();
        return checked;
    }
    static QAction* VoiceAction(const QMenu& voices, int number) {
        for (QAction* action : voices.actions())
            if (action->data().toInt() == number) return action;
        return nullptr;
    }
    // Chooses a voice in the menu and waits for the menu to go.
    void Choose(Window& w, int number) {
        QMenu* voices = VoiceMenu(SongMenu(w));
        QVERIFY(voices);
        QAction* action = VoiceAction(*voices, number);
        QVERIFY(action);
        // Triggering the action doesn't close the popup as a click on its row would, hence
        // CloseMenu. Callers wait for the new text with QTRY_COMPARE and so don't depend on the
        // file being open again when this returns.
        action->trigger();
        CloseMenu();
    }

private slots:
    void initTestCase() {
        UseOwnSettings();
        UseProgramLook();
    }
    void cleanup() { CloseMenu(); }

    void listsTheVoicesTheMelodyChecked() {
        QTemporaryDir dir;
        const std::string bytes = ThreeVoices();
        const QString path = WriteFile(dir, QStringLiteral("drei.mid"), bytes);
        Window w;
        Extend(w.form);
        w.form.OpenChosenFile(path);
        QVERIFY(w.errors.isEmpty());

        QMenu* menu = SongMenu(w);
        QVERIFY(menu);
        QCOMPARE(menu->objectName(), QStringLiteral("Memo1Menu"));
        QMenu* voices = VoiceMenu(menu);
        QVERIFY(voices);
        QCOMPARE(voices->title(), QStringLiteral("Stimme"));
        QVERIFY(voices->menuAction()->isEnabled());
        // Qt's own entries, then the voices, then the collection entry, each after a separator.
        const QList<QAction*> actions = menu->actions();
        const auto at = actions.indexOf(voices->menuAction());
        // At least two entries come before the voices: one of Qt's own and the separator. Two
        // follow, a separator and the collection entry, so with the voices at index 9 the menu
        // would have 12 entries.
        QVERIFY(at > 1);
        QVERIFY(actions.at(at - 1)->isSeparator());
        QVERIFY(actions.at(at + 1)->isSeparator());
        QCOMPARE(actions.at(at + 2)->objectName(), QStringLiteral("CollectionEntry"));
        QCOMPARE(actions.size(), at + 3);

        QStringList texts;
        QList<int> numbers;
        for (const QAction* action : voices->actions()) {
            QVERIFY(action->isCheckable());
            texts << action->text();
            numbers << action->data().toInt();
            // toInt would also accept a number stored as a string, so the type is checked on its
            // own.
            QCOMPARE(action->data().typeId(), QMetaType::Int);
        }
        // The doubled ampersand is how an action's text shows a plain one; a single "&" would mark
        // the next character as the shortcut.
        QCOMPARE(texts,
                 (QStringList{QStringLiteral("1: Melodie – Querflöte (Kanal 3, 2 Noten, 2 Silben) – Melodie"),
                              QStringLiteral("2: Klavier && Gitarre – Akustischer Flügel (Kanal 1, 1 Note, 1 Silbe)"),
                              QStringLiteral("3: Bass – E-Bass (Finger) (Kanal 2, 3 Noten, 2 Silben)")}));
        QCOMPARE(numbers, (QList<int>{1, 2, 3}));
        QCOMPARE(Checked(*voices), QList<int>{1});
    }

    void anotherVoiceOpensTheFileAgainWithIt() {
        QTemporaryDir dir;
        const std::string bytes = ThreeVoices();
        const QString path = WriteFile(dir, QStringLiteral("drei.mid"), bytes);
        Window w;
        Extend(w.form);
        w.form.OpenChosenFile(path);
        // Stands in the output box as a marker: a conversion while the file is opened again would
        // replace it.
        w.form.Memo2->setPlainText(QStringLiteral("keep"));
        QCOMPARE(w.form.Memo1->Text(), BoxText(bytes, 0));

        Choose(w, 2);
        QTRY_COMPARE(w.form.Memo1->Text(), BoxText(bytes, 2));
        QVERIFY(w.errors.isEmpty());
        // The song held by the window has to follow the new voice as well, not just the text in
        // the box, so it is compared with a fresh reading of that text.
        const TSongLines expected = ReadSongText(BoxText(bytes, 2).toStdU16String());
        QCOMPARE(w.form.SongLines.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            QCOMPARE(w.form.SongLines[i].Pitch, expected[i].Pitch);
            QCOMPARE(w.form.SongLines[i].Syllable, expected[i].Syllable);
        }
        QCOMPARE(w.Output(), QStringLiteral("keep"));  // nothing converted
        QCOMPARE(w.form.OpenedFile(), path);
        QMenu* voices = VoiceMenu(SongMenu(w));
        QVERIFY(voices);
        QCOMPARE(Checked(*voices), QList<int>{2});
        CloseMenu();

        // Opened again, the file starts with its melody voice.
        w.form.OpenChosenFile(path);
        QCOMPARE(w.form.Memo1->Text(), BoxText(bytes, 0));
        voices = VoiceMenu(SongMenu(w));
        QVERIFY(voices);
        QCOMPARE(Checked(*voices), QList<int>{1});
    }

    void aFileGoneGivesTheErrorBoxAndChangesNothing() {
        QTemporaryDir dir;
        const std::string bytes = ThreeVoices();
        const QString path = WriteFile(dir, QStringLiteral("drei.mid"), bytes);
        Window w;
        Extend(w.form);
        w.form.OpenChosenFile(path);
        // Voice 3 and not the melody, so that falling back to voice 1 after the failed opening
        // would show in the text, the syllables and the checked entry.
        Choose(w, 3);
        QTRY_COMPARE(w.form.Memo1->Text(), BoxText(bytes, 3));
        const QStringList syllables = w.Syllables();
        QVERIFY(QFile::remove(path));

        Choose(w, 1);
        // Exactly one error, and only its beginning is compared, up to the path and the full stop
        // after it.
        QTRY_COMPARE(w.errors.size(), 1);
        QVERIFY2(w.errors[0].startsWith(QStringLiteral("Datei %1 kann nicht geöffnet werden. ").arg(path)),
                 qPrintable(w.errors[0]));
        QCOMPARE(w.form.Memo1->Text(), BoxText(bytes, 3));
        QCOMPARE(w.Syllables(), syllables);
        QMenu* voices = VoiceMenu(SongMenu(w));
        QVERIFY(voices);
        QCOMPARE(Checked(*voices), QList<int>{3});
    }

    void otherSongsHaveNothingToChoose() {
        QTemporaryDir dir;
        const std::string bytes = ThreeVoices();
        const QString midi = WriteFile(dir, QStringLiteral("drei.mid"), bytes);
        const QString text = WriteFile(dir, QStringLiteral("lied.txt"), ": 0 1 0 la\n");
        Window w;
        Extend(w.form);
        // The submenu has to exist, be disabled and be empty; a missing one counts as not
        // disabled. The menu is closed again, so that each call looks at one opened afresh.
        const auto disabled = [&] {
            QMenu* voices = VoiceMenu(SongMenu(w));
            const bool off = voices && !voices->menuAction()->isEnabled() && voices->actions().isEmpty();
            CloseMenu();
            return off;
        };
        QVERIFY(disabled());  // no song yet

        w.form.OpenChosenFile(text);
        QVERIFY(disabled());

        // The song box's text edited: choosing would throw the edits away.
        w.form.OpenChosenFile(midi);
        // Shows that the MIDI file did enable the submenu, so the next check can only be met by
        // the typing.
        QVERIFY(!disabled());
        w.TypeInto(w.form.Memo1, QStringLiteral(": 0 1 0 neu"));
        QVERIFY(disabled());
        QVERIFY(w.errors.isEmpty());
    }
};

LIEDTASTER_TEST_MAIN(VoiceMenuTest)
#include "VoiceMenuTest.moc"
