// Songs and folders named when the window program starts (a command line, or
// the file manager's "open with") open as "Öffnen..." and a dropped folder do.

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "../core/MidiBuilder.h"
#include "CollectionWindow.h"
#include "Extensions.h"
#include "LaunchFiles.h"
#include "UiTesting.h"

using namespace liedtaster;
using namespace liedtaster::ui;
using namespace liedtaster::ui::testing;

namespace {

QString WriteFile(const QTemporaryDir& dir, const QString& name, const std::string& bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes.data(), static_cast<qint64>(bytes.size())) !=
                                                static_cast<qint64>(bytes.size()))
        qWarning("cannot write %s", qPrintable(path));
    return path;
}

// The window as the program builds it, holding a song of its own, with the
// launch message recorded.
struct LaunchWindow : Window {
    QStringList messages;
    LaunchWindow() {
        Extend(form);
        form.Memo1->setPlainText(QStringLiteral(": 0 1 5 bleibt"));
        form.Memo1Exit();
    }
    void Launch(const QStringList& arguments) {
        OpenLaunchFiles(form, arguments, [this](const QString& message) { messages << message; });
    }
};

TCollectionWindow* ShownCollectionWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<TCollectionWindow*>(widget); window && window->isVisible()) return window;
    return nullptr;
}

}  // namespace

class LaunchFilesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        UseOwnSettings();
        UseProgramLook();
    }

    // An UltraStar song and a karaoke MIDI file, named as a command line
    // names them: relative to the folder the program started in, which the
    // test leaves again before the event loop runs.
    void songOpens_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("syllables");
        QTest::newRow("UltraStar text") << QStringLiteral("lied ä.txt") << QByteArray(": 0 1 0 Hal\n: 1 1 2 lo\n")
                                       << QStringList{"Hal", "lo"};
        midi_testing::Track melody, words;
        melody.Note(0, 240, 60).Note(240, 240, 64);
        words.Text(0, "Hal").Text(240, "lo");
        const std::string midi = midi_testing::Smf(1, 480, {melody, words});
        QTest::newRow("karaoke MIDI") << QStringLiteral("lied.kar") << QByteArray::fromStdString(midi)
                                      << QStringList{"Hal", "lo"};
    }
    void songOpens() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, syllables);
        QTemporaryDir dir;
        const QString path = WriteFile(dir, name, bytes.toStdString());
        const QString previous = QDir::currentPath();
        QDir::setCurrent(dir.path());
        LaunchWindow w;
        w.Launch({name});
        QDir::setCurrent(previous);
        // Nothing before the event loop runs: the window comes first.
        QCOMPARE(w.Syllables(), QStringList{QStringLiteral("bleibt")});
        QTRY_COMPARE(w.Syllables(), syllables);
        QVERIFY(w.errors.isEmpty());
        QVERIFY(w.messages.isEmpty());
        QCOMPARE(w.form.OpenedFile(), path);
        QCOMPARE(w.Preselected(), QStringList{path});
        QVERIFY(!ShownCollectionWindow());
    }

    // The first opens; the rest and an unknown option are named in one message.
    void severalOpenTheFirst() {
        QTemporaryDir dir;
        const QString first = WriteFile(dir, QStringLiteral("eins.txt"), ": 0 1 0 eins\n");
        const QString second = WriteFile(dir, QStringLiteral("zwei.txt"), ": 0 1 0 zwei\n");
        LaunchWindow w;
        w.Launch({first, QStringLiteral("-x"), second, dir.path()});
        QTRY_COMPARE(w.messages.size(), 1);
        QCOMPARE(w.Syllables(), QStringList{QStringLiteral("eins")});
        QCOMPARE(w.messages[0], QStringLiteral("Geöffnet wird nur %1. Nicht geöffnet:\n%2\n%3\n\n"
                                               "Unbekannte Option:\n-x")
                                    .arg(first, second, dir.path()));
        QVERIFY(w.errors.isEmpty());
        QVERIFY(!ShownCollectionWindow());
    }

    // As "Öffnen..." says it, in the error box; the song box keeps its song.
    void errorsLoseNothing() {
        QTemporaryDir dir;
        const QString missing = dir.filePath(QStringLiteral("fehlt.txt"));
        LaunchWindow w;
        w.Launch({missing});
        QTRY_COMPARE(w.errors.size(), 1);
        LaunchWindow chosen;
        chosen.form.OpenChosenFile(missing);
        QCOMPARE(w.errors, chosen.errors);
        QCOMPARE(w.Syllables(), QStringList{QStringLiteral("bleibt")});
        QVERIFY(w.messages.isEmpty());
    }

    // A folder, also a relative one, is a collection to rank.
    void folderOpensCollectionWindow() {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("Lieder")));
        WriteFile(dir, QStringLiteral("Lieder/lied.txt"), "#TITLE:Lied\n: 0 1 0 a\n");
        const QString previous = QDir::currentPath();
        QDir::setCurrent(dir.path());
        LaunchWindow w;
        w.Launch({QStringLiteral("Lieder")});
        QDir::setCurrent(previous);
        TCollectionWindow* collection = nullptr;
        QTRY_VERIFY((collection = ShownCollectionWindow()));
        QCOMPARE(collection->FolderLabel->text(), QDir::toNativeSeparators(dir.filePath(QStringLiteral("Lieder"))));
        QTRY_VERIFY_WITH_TIMEOUT(!collection->Scanning(), 60000);  // a sanitizer build on a busy machine
        QVERIFY(collection->Model()->rowCount() > 0);  // a row per template
        QCOMPARE(QString::fromStdU16String(collection->Model()->Row(0).title), QStringLiteral("Lied"));
        QVERIFY(w.errors.isEmpty());
        QCOMPARE(w.Syllables(), QStringList{QStringLiteral("bleibt")});
        collection->close();
    }

    void nothingNamedDoesNothing() {
        LaunchWindow w;
        w.Launch({QString()});
        QTest::qWait(20);
        QVERIFY(w.messages.isEmpty());
        QVERIFY(w.errors.isEmpty());
        QCOMPARE(w.Syllables(), QStringList{QStringLiteral("bleibt")});
    }

    // Without the seam the message is an information box over the window.
    void messageBox() {
        QTemporaryDir dir;
        const QString first = WriteFile(dir, QStringLiteral("eins.txt"), ": 0 1 0 eins\n");
        Window w;
        OpenLaunchFiles(w.form, {first, QStringLiteral("zwei.mid")});
        const ModalSeen seen = CloseModalDuring([] { QTest::qWait(200); });
        QCOMPARE(seen.title, QStringLiteral("Launchfilestest"));
        QCOMPARE(seen.text, QStringLiteral("Geöffnet wird nur %1. Nicht geöffnet:\nzwei.mid").arg(first));
        QVERIFY(w.errors.isEmpty());
    }
};

LIEDTASTER_TEST_MAIN(LaunchFilesTest)
#include "LaunchFilesTest.moc"
