// Karaoke MIDI files opened in the window: the song box shows the UltraStar
// text they are read as.

#include <QApplication>
#include <QFileDialog>
#include <QPushButton>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "../core/MidiBuilder.h"
#include "UiTesting.h"

using namespace liedtaster;
using namespace liedtaster::ui;
using namespace liedtaster::ui::testing;
using namespace midi_testing;

namespace {

// Builds a small karaoke MIDI file in memory, writes it to a temporary folder and opens it in the
// window, whole through the dialog and cut short through OpenSong. KaraokeSong supplies the bytes
// for both tests, so the broken file differs from the good one only in its missing end. Writing
// takes the length from the string, since MIDI data contains zero bytes, and the file is closed on
// return, before the window reads it.
QString WriteFile(const QTemporaryDir& dir, const QString& name, const std::string& bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    return path;
}

// Notes are given as start tick, length and key, at 480 ticks to the quarter. The words sit in a
// second track and meet their notes only by equal ticks: 0, 240 and 720. "@T" carries the title,
// and the leading "/" starts a new line.
std::string KaraokeSong() {
    Track melody;
    melody.Note(0, 240, 60).Note(240, 240, 64).Note(720, 240, 72);
    Track words;
    words.Text(0, "@THallo Welt").Text(0, "Hal").Text(240, "lo ").Text(720, "/Welt");
    return Smf(1, 480, {melody, words});
}

// A line break yields an empty string, so the list also shows where breaks fall.
QStringList Syllables(const TForm1& form) {
    QStringList out;
    for (const auto& line : form.SongLines) out << QString::fromStdU16String(line.Syllable);
    return out;
}

}  // namespace

class MidiWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        UseOwnSettings();
        UseProgramLook();
    }

    void openingAKarFileShowsItsUltraStarText() {
        QTemporaryDir dir;
        const QString path = WriteFile(dir, QStringLiteral("hallo.kar"), KaraokeSong());
        Window w;
        w.form.Memo2->setPlainText(QStringLiteral("keep"));
        // The name typed into the dialog, whose one file type stays "*.txt".
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            // The UltraStar type first and selected; MIDI and karaoke files, and all files, beside it.
            QCOMPARE(dialog->nameFilters(), (QStringList{QStringLiteral("UltraStar Deluxe (*.txt)"),
                                                         QStringLiteral("MIDI-Dateien (*.mid *.midi *.kar *.rmi)"),
                                                         QStringLiteral("Alle Dateien (*)")}));
            QCOMPARE(dialog->selectedNameFilter(), QStringLiteral("UltraStar Deluxe (*.txt)"));
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QVERIFY(name);
            name->setText(path);
            static_cast<QDialog*>(dialog)->accept();
        });
        w.Click(w.form.Button2);
        QVERIFY(w.errors.isEmpty());
        // At 120 ticks to an UltraStar beat, tick 720 becomes beat 6 and a length of 240 becomes
        // 2. Pitches count from key 60, so 64 gives 4 and 72 gives 12. The break takes the beat of
        // the note after it.
        QCOMPARE(w.form.Memo1->Text(), QStringLiteral("#TITLE:Hallo Welt\r\n#BPM:120\r\n#GAP:0\r\n: 0 2 0 Hal\r\n"
                                                      ": 2 2 4 lo \r\n- 6\r\n: 6 2 12 Welt\r\nE\r\n"));
        QCOMPARE(Syllables(w.form), (QStringList{"Hal", "lo ", "", "Welt"}));
        QCOMPARE(w.form.SongLines[2].Pitch, LineBreakMark);
        QCOMPARE(w.form.SongLines[3].Pitch, 12);
        QCOMPARE(w.Output(), QStringLiteral("keep"));  // opening converts nothing
    }

    void aBrokenMidiFileChangesNothing() {
        QTemporaryDir dir;
        const std::string song = KaraokeSong();
        // Without its last five bytes the final track is shorter than the length its header
        // states.
        const QString path = WriteFile(dir, QStringLiteral("kaputt.mid"), song.substr(0, song.size() - 5));
        Window w;
        w.form.Memo1->setPlainText(QStringLiteral(": 0 1 5 bleibt"));
        // Reads the text into SongLines, so the failed opening has a parsed song to leave alone.
        w.form.Memo1Exit();
        w.form.Memo2->setPlainText(QStringLiteral("keep"));
        w.form.OpenSong(path);
        QCOMPARE(w.errors, QStringList{QStringLiteral("Datei %1 ist keine gültige MIDI-Datei").arg(path)});
        QCOMPARE(w.form.Memo1->Text(), QStringLiteral(": 0 1 5 bleibt"));
        QCOMPARE(Syllables(w.form), QStringList{QStringLiteral("bleibt")});
        QCOMPARE(w.Output(), QStringLiteral("keep"));
    }
};

LIEDTASTER_TEST_MAIN(MidiWindowTest)
#include "MidiWindowTest.moc"
