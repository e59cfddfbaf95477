// Songs coming in through "Öffnen..." and "Einfügen", and the errors on the way.

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QMimeData>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <sys/stat.h>
#include <unistd.h>

#include "UiTesting.h"

using namespace liedtaster;
using namespace liedtaster::ui;
using namespace liedtaster::ui::testing;

namespace {

const QString kSongsDir = QStringLiteral(LIEDTASTER_SONGS_DIR);

QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
}

// Clicks "Öffnen..." and, once the dialog shows, picks path (or cancels).
// Returns the dialog's preselected files as it opened.
QStringList OpenThroughDialog(Window& w, const QString& path) {
    QStringList preselected;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        QCOMPARE(dialog->objectName(), QStringLiteral("OpenDialog1"));
        preselected = dialog->selectedFiles();
        if (path.isEmpty()) {
            dialog->reject();
            return;
        }
        // Type the name as a user would; the dialog also takes names of missing files.
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        name->setText(path);
        static_cast<QDialog*>(dialog)->accept();  // as the dialog's own Open button does
    });
    w.Click(w.form.Button2);
    return preselected;
}

QStringList Syllables(const TForm1& form) {
    QStringList out;
    for (const auto& line : form.SongLines) out << QString::fromStdU16String(line.Syllable);
    return out;
}

}  // namespace

class LoadingTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        UseOwnSettings();
        UseProgramLook();
    }

    void openThroughTheDialog() {
        QTemporaryDir dir;
        const QString path = WriteFile(dir, QStringLiteral("lied.txt"), ": 0 1 0 Hal\n: 1 1 2 lo\n");
        Window w;
        w.form.Memo2->setPlainText(QStringLiteral("keep"));
        auto* dialog = w.form.OpenDialog1;
        // The UltraStar type first and selected; MIDI and karaoke files, and all files, beside it.
        QCOMPARE(dialog->nameFilters(), (QStringList{QStringLiteral("UltraStar Deluxe (*.txt)"),
                                                     QStringLiteral("MIDI-Dateien (*.mid *.midi *.kar *.rmi)"),
                                                     QStringLiteral("Alle Dateien (*)")}));
        QCOMPARE(dialog->selectedNameFilter(), QStringLiteral("UltraStar Deluxe (*.txt)"));

        OpenThroughDialog(w, path);
        QCOMPARE(w.form.Memo1->Text(), QStringLiteral(": 0 1 0 Hal\r\n: 1 1 2 lo\r\n"));
        QCOMPARE(Syllables(w.form), (QStringList{"Hal", "lo"}));
        QCOMPARE(w.Output(), QStringLiteral("keep"));  // no conversion

        // The next time the previous file is preselected; cancel changes nothing.
        const QStringList preselected = OpenThroughDialog(w, QString());
        QCOMPARE(preselected, QStringList{path});
        QCOMPARE(Syllables(w.form), (QStringList{"Hal", "lo"}));
        QVERIFY(w.errors.isEmpty());

        // A typed name of a missing file comes back and fails to open.
        const QString missing = dir.filePath(QStringLiteral("fehlt.txt"));
        OpenThroughDialog(w, missing);
        QCOMPARE(w.errors, QStringList{QStringLiteral("Datei %1 kann nicht geöffnet werden. Das System kann die "
                                                      "angegebene Datei nicht finden").arg(missing)});
        QCOMPARE(Syllables(w.form), (QStringList{"Hal", "lo"}));
        QCOMPARE(w.form.Memo1->Text(), QStringLiteral(": 0 1 0 Hal\r\n: 1 1 2 lo\r\n"));
    }

    void openErrorsLoseNothing_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("directory") << "directory";
        QTest::newRow("missing folder") << "missing folder";
        QTest::newRow("no read permission") << "no read permission";
        QTest::newRow("utf8 mark with invalid bytes") << "invalid utf8";
        QTest::newRow("device") << "device";
        QTest::newRow("pipe") << "pipe";
        QTest::newRow("far too large") << "too large";
    }
    void openErrorsLoseNothing() {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        QString path, expected;
        if (kind == "directory") {
            path = dir.path();
            expected = QStringLiteral("Datei %1 kann nicht geöffnet werden. Zugriff verweigert").arg(path);
        } else if (kind == "missing folder") {
            path = dir.filePath(QStringLiteral("nicht da/lied.txt"));
            expected = QStringLiteral("Datei %1 kann nicht geöffnet werden. Das System kann die angegebene Datei "
                                      "nicht finden").arg(path);
        } else if (kind == "no read permission") {
            if (::geteuid() == 0) QSKIP("root reads every file");
            path = WriteFile(dir, QStringLiteral("gesperrt.txt"), ": 0 1 0 a\n");
            QFile::setPermissions(path, QFileDevice::WriteOwner);
            expected = QStringLiteral("Datei %1 kann nicht geöffnet werden. Zugriff verweigert").arg(path);
        } else if (kind == "device") {
            path = QStringLiteral("/dev/zero");
            expected = QStringLiteral("Datei %1 kann nicht geöffnet werden. Zugriff verweigert").arg(path);
        } else if (kind == "pipe") {
            path = dir.filePath(QStringLiteral("rohr.txt"));
            QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
            expected = QStringLiteral("Datei %1 kann nicht geöffnet werden. Zugriff verweigert").arg(path);
        } else if (kind == "too large") {
            path = dir.filePath(QStringLiteral("riesig.txt"));
            QFile big(path);
            QVERIFY(big.open(QIODevice::WriteOnly) && big.resize(qint64{65} << 20));  // sparse
            expected = QStringLiteral("Datei %1 kann nicht geöffnet werden. Nicht genügend Speicher verfügbar, "
                                      "um diesen Befehl zu verarbeiten").arg(path);
        } else {
            path = WriteFile(dir, QStringLiteral("kaputt.txt"), "\xEF\xBB\xBF: 0 1 0 \xE4\n");
            expected = QStringLiteral("Datei %1 enthält kein gültiges UTF-8").arg(path);
        }
        Window w;
        w.form.Memo1->setPlainText(QStringLiteral(": 0 1 5 bleibt"));
        w.form.Memo1Exit();
        w.form.Memo2->setPlainText(QStringLiteral("keep"));
        w.form.OpenSong(path);
        QCOMPARE(w.errors, QStringList{expected});
        QCOMPARE(w.form.Memo1->Text(), QStringLiteral(": 0 1 5 bleibt"));
        QCOMPARE(Syllables(w.form), QStringList{QStringLiteral("bleibt")});
        QCOMPARE(w.Output(), QStringLiteral("keep"));
    }

    void marksAndCodePages_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("windows-1252 e4") << QByteArray("\xE4") << QStringLiteral("ä");
        QTest::newRow("utf-8 without mark") << QByteArray(": 0 1 0 \xC3\xA4") << QStringLiteral(": 0 1 0 ä");
        QTest::newRow("utf-8 mark") << QByteArray("\xEF\xBB\xBF: 0 1 0 a") << QStringLiteral(": 0 1 0 a");
        QTest::newRow("utf-16le odd byte") << QByteArray("\xFF\xFE:\0 \0x", 7) << QStringLiteral(": ");
        QTest::newRow("utf-16be") << QByteArray("\xFE\xFF\0a\0\n\0b", 8) << QStringLiteral("a\r\nb");
        QTest::newRow("lone LF") << QByteArray("a\nb") << QStringLiteral("a\r\nb");
        QTest::newRow("lone CR") << QByteArray("a\rb\r") << QStringLiteral("a\r\nb\r\n");
        QTest::newRow("NUL ends the text") << QByteArray("a\nb\0c", 5) << QStringLiteral("a\r\nb");
        QTest::newRow("only a mark") << QByteArray("\xEF\xBB\xBF") << QString();
        QTest::newRow("empty file") << QByteArray() << QString();
    }
    void marksAndCodePages() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QTemporaryDir dir;
        Window w;
        w.form.OpenSong(WriteFile(dir, QStringLiteral("mein Lied \u00E4\u00DF.txt"), bytes));
        QVERIFY(w.errors.isEmpty());
        QCOMPARE(w.form.Memo1->Text(), text);
    }

    // Opening reads the song from the file's bytes; the box itself turns a
    // few characters into line breaks or drops them, and then what leaving
    // the box reads must be what opening gave.
    void openedSongEqualsTheBoxsLines_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("plain") << QByteArray(": 0 1 0 a\n: 1 1 2 b\n");
        QTest::newRow("U+FDD0 in a syllable") << QByteArray(": 0 1 0 a\xEF\xB7\x90" "b\n: 1 1 2 c\n");
        QTest::newRow("U+FDD1 before a note") << QByteArray("\xEF\xB7\x91: 0 1 0 a\n");
        QTest::newRow("U+FEFF at the start") << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF: 0 1 0 a\n");
    }
    void openedSongEqualsTheBoxsLines() {
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        Window w;
        w.form.OpenSong(WriteFile(dir, QStringLiteral("lied.txt"), bytes));
        QVERIFY(w.errors.isEmpty());
        const TSongLines opened = w.form.SongLines;
        w.form.Memo1Exit();
        QCOMPARE(opened.size(), w.form.SongLines.size());
        for (std::size_t i = 0; i < opened.size(); ++i) {
            QCOMPARE(opened[i].Pitch, w.form.SongLines[i].Pitch);
            QVERIFY(opened[i].Syllable == w.form.SongLines[i].Syllable);
        }
    }

    void realSongs() {
        Window w;
        w.form.OpenSong(kSongsDir + QStringLiteral("/o-christmas-tree.txt"));
        QVERIFY(w.errors.isEmpty());
        QVERIFY(w.form.Memo1->Text().startsWith(QStringLiteral("#TITLE:O Christmas Tree\r\n")));
        QCOMPARE(w.form.SongLines.front().Syllable, std::u16string(u"O"));
        const auto fromUtf8 = w.form.SongLines.size();
        QVERIFY(fromUtf8 > 100);

        w.form.OpenSong(kSongsDir + QStringLiteral("/utf16le-bom-crlf.txt"));
        QVERIFY(w.errors.isEmpty());
        QVERIFY(w.form.Memo1->Text().startsWith(QStringLiteral("#TITLE:TestTitle___ä___ß___'___Ж\r\n")));
        QCOMPARE(w.form.SongLines.front().Pitch, -128);  // "- 0" before the first note
    }

    void pasting_data() {
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QStringList>("syllables");
        QTest::newRow("CR LF") << QStringLiteral(": 0 1 0 a\r\n: 1 1 0 b") << QStringList{"a", "b"};
        QTest::newRow("lone LF") << QStringLiteral(": 0 1 0 a\n: 1 1 0 b\n") << QStringList{"a", "b"};
        QTest::newRow("lone CR") << QStringLiteral(": 0 1 0 a\r: 1 1 0 b") << QStringList{"a", "b"};
        QTest::newRow("LF CR") << QStringLiteral(": 0 1 0 a\n\r: 1 1 0 b") << QStringList{"a", "b"};
        QTest::newRow("NUL ends the text") << QStringLiteral(": 0 1 0 a\n: 1 1 0 b").replace(u'\n', QChar(0))
                                           << QStringList{"a"};
        QTest::newRow("no break space kept") << QStringLiteral(": 0 1 0 \u00A0a") << QStringList{"\u00A0a"};
    }
    void pasting() {
        QFETCH(QString, clipboard);
        QFETCH(QStringList, syllables);
        Window w;
        w.form.Memo2->setPlainText(QStringLiteral("keep"));
        QApplication::clipboard()->setText(clipboard);
        w.Click(w.form.Button5);
        QCOMPARE(Syllables(w.form), syllables);
        QCOMPARE(w.Output(), QStringLiteral("keep"));
    }

    void pastingWithAnEmptyClipboard() {
        Window w;
        w.form.Memo1->setPlainText(QStringLiteral(": 0 1 0 a"));
        w.form.Memo1Exit();
        QApplication::clipboard()->clear();
        w.Click(w.form.Button5);
        QCOMPARE(w.form.Memo1->Text(), QString());
        QVERIFY(w.form.SongLines.empty());
        QVERIFY(w.errors.isEmpty());
    }

    void binaryAndLargeFiles() {
        QTemporaryDir dir;
        // Every byte value, many times: decodes as Windows-1252 text.
        QByteArray binary;
        for (int i = 0; i < 200000; ++i) binary.append(static_cast<char>((i * 7919) & 0xFF));
        Window w;
        w.form.OpenSong(WriteFile(dir, QStringLiteral("bild.png"), binary));
        QVERIFY(w.errors.isEmpty());
        w.Click(w.form.Button4);

        // A song of about 20 MB opens whole.
        QByteArray large;
        large.reserve(21 << 20);
        int notes = 0;
        while (large.size() < (20 << 20)) {
            static const int playable[] = {0, 2, 4, 5, 7, 9, 11, 12};
            large += ": " + QByteArray::number(notes) + " 2 " + QByteArray::number(playable[notes % 8]) + " la\n";
            if (++notes % 8 == 0) large += "- 1\n";
        }
        w.form.OpenSong(WriteFile(dir, QStringLiteral("gross.txt"), large));
        QVERIFY(w.errors.isEmpty());
        QCOMPARE(w.form.SongLines.size(), static_cast<std::size_t>(notes + notes / 8));
        w.Click(w.form.Button4);
        QCOMPARE(w.form.Label4->text(), QStringLiteral("0"));
    }
};

LIEDTASTER_TEST_MAIN(LoadingTest)
#include "LoadingTest.moc"
