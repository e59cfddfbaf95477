// Song files dragged onto the window open as "Öffnen..." opens a chosen file.

#include <QApplication>
#include <QDropEvent>
#include <QFileDialog>
#include <QGroupBox>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <memory>

#include "Extensions.h"
#include "SongDrop.h"
#include "UiTesting.h"

using namespace liedtaster;
using namespace liedtaster::ui;
using namespace liedtaster::ui::testing;

namespace {

QWidget* FindTopLevel(const QString& name) {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == name) return widget;
    return nullptr;
}

QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qWarning("cannot write %s", qPrintable(path));
    return path;
}

std::unique_ptr<QMimeData> FileDrag(const QStringList& paths) {
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const QString& path : paths) urls << QUrl::fromLocalFile(path);
    data->setUrls(urls);
    // File managers also offer the addresses as text, which a text box would insert.
    QStringList lines;
    for (const QUrl& url : urls) lines << url.toString();
    data->setText(lines.join(u'\n'));
    return data;
}

// Drags data over target and drops it at its centre, as a drag from another
// program does (enter, move, drop), then lets queued work run. Returns
// whether the drop was taken.
bool Drop(QWidget* target, const QMimeData* data,
          Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction) {
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, actions, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at, actions, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QDropEvent drop(QPointF(at), actions, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    QCoreApplication::processEvents();
    return drop.isAccepted();
}

// The window as the program builds it, with the drop installed.
struct DropWindow : Window {
    DropWindow() {
        Extend(form);
        form.Memo1->setPlainText(QStringLiteral(": 0 1 5 bleibt"));
        form.Memo1Exit();
        form.Memo2->setPlainText(QStringLiteral("keep"));
    }
    QWidget* Target(const QString& name) {
        if (name == "song box") return form.Memo1->viewport();
        if (name == "output box") return form.Memo2->viewport();
        if (name == "key box") return form.Edit(1);
        if (name == "group box") return form.GroupBox(5);
        if (name == "button") return form.Button4;
        return &form;  // the window background
    }
    void ExpectUnchanged() {
        QCOMPARE(form.Memo1->Text(), QStringLiteral(": 0 1 5 bleibt"));
        QCOMPARE(Syllables(), QStringList{QStringLiteral("bleibt")});
        QCOMPARE(Output(), QStringLiteral("keep"));
    }
};

const char* const kTargets[] = {"song box", "output box", "key box", "group box", "button", "background"};

}  // namespace

class DropTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        UseOwnSettings();
        UseProgramLook();
    }

    void songOpens_data() {
        QTest::addColumn<QString>("target");
        for (const char* target : kTargets) QTest::newRow(target) << QString::fromLatin1(target);
    }
    void songOpens() {
        QFETCH(QString, target);
        QTemporaryDir dir;
        const QString song = WriteFile(dir, QStringLiteral("lied ä.txt"), ": 0 1 0 Hal\n: 1 1 2 lo\n");
        DropWindow w;
        const auto data(FileDrag({song}));
        QVERIFY(Drop(w.Target(target), data.get()));
        QVERIFY(w.errors.isEmpty());
        QCOMPARE(w.form.Memo1->Text(), QStringLiteral(": 0 1 0 Hal\r\n: 1 1 2 lo\r\n"));
        QCOMPARE(w.Syllables(), (QStringList{"Hal", "lo"}));
        QCOMPARE(w.Output(), QStringLiteral("keep"));  // no conversion
        QCOMPARE(w.Preselected(), QStringList{song});
    }

    void severalFilesOpenTheFirst() {
        QTemporaryDir dir;
        const QString first = WriteFile(dir, QStringLiteral("eins.txt"), ": 0 1 0 eins\n");
        const QString second = WriteFile(dir, QStringLiteral("zwei.txt"), ": 0 1 0 zwei\n");
        DropWindow w;
        const auto data(FileDrag({first, second}));
        QVERIFY(Drop(w.Target(QStringLiteral("song box")), data.get()));
        QCOMPARE(w.Syllables(), QStringList{QStringLiteral("eins")});
        QCOMPARE(w.Preselected(), QStringList{first});
    }

    // The same error box texts as "Öffnen..." gives; nothing the user had is lost.
    void errorsLoseNothing_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("target");
        for (const char* kind : {"directory", "missing file", "utf8 mark with invalid bytes"})
            for (const char* target : {"song box", "background"})
                QTest::addRow("%s on %s", kind, target) << QString::fromLatin1(kind) << QString::fromLatin1(target);
    }
    void errorsLoseNothing() {
        QFETCH(QString, kind);
        QFETCH(QString, target);
        QTemporaryDir dir;
        QString path, expected;
        if (kind == "directory") {
            path = dir.path();
            expected = QStringLiteral("Datei %1 kann nicht geöffnet werden. Zugriff verweigert").arg(path);
        } else if (kind == "missing file") {
            path = dir.filePath(QStringLiteral("fehlt.txt"));
            expected = QStringLiteral("Datei %1 kann nicht geöffnet werden. Das System kann die angegebene Datei "
                                      "nicht finden").arg(path);
        } else {
            path = WriteFile(dir, QStringLiteral("kaputt.txt"), "\xEF\xBB\xBF: 0 1 0 \xE4\n");
            expected = QStringLiteral("Datei %1 enthält kein gültiges UTF-8").arg(path);
        }
        DropWindow w;
        // Without a taker for folders (the collection window takes them in
        // the program) a folder is opened like any chosen path.
        SongDrop::Of(w.form)->TakeFolder = nullptr;
        const auto data(FileDrag({path}));
        QVERIFY(Drop(w.Target(target), data.get()));
        QCOMPARE(w.errors, QStringList{expected});
        w.ExpectUnchanged();

        // Opening the same path as a chosen file says the same.
        DropWindow chosen;
        chosen.form.OpenChosenFile(path);
        QCOMPARE(chosen.errors, w.errors);
    }

    // In the program a dropped folder is a collection to rank.
    void folderOpensCollectionWindow() {
        QTemporaryDir dir;
        WriteFile(dir, QStringLiteral("lied.txt"), "#TITLE:Lied\n: 0 1 0 a\n");
        DropWindow w;
        const auto data(FileDrag({dir.path()}));
        QVERIFY(Drop(w.Target(QStringLiteral("background")), data.get()));
        QWidget* collection = nullptr;
        QTRY_VERIFY((collection = FindTopLevel(QStringLiteral("CollectionWindow"))) && collection->isVisible());
        QVERIFY(w.errors.isEmpty());
        w.ExpectUnchanged();
        collection->close();
    }

    void foldersGoToTheirTaker() {
        QTemporaryDir dir;
        DropWindow w;
        SongDrop* drop = SongDrop::Of(w.form);
        QVERIFY(drop);
        QStringList taken;
        drop->TakeFolder = [&taken](const QString& folder) {
            taken << folder;
            return true;
        };
        const auto data(FileDrag({dir.path()}));
        QVERIFY(Drop(w.Target(QStringLiteral("background")), data.get()));
        QCOMPARE(taken, QStringList{dir.path()});
        QVERIFY(w.errors.isEmpty());
        w.ExpectUnchanged();

        // A taker that declines leaves the folder to be opened as a file.
        drop->TakeFolder = [](const QString&) { return false; };
        QVERIFY(Drop(w.Target(QStringLiteral("song box")), data.get()));
        QCOMPARE(w.errors.size(), 1);
        w.ExpectUnchanged();

        // A song file never goes to the taker.
        taken.clear();
        drop->TakeFolder = [&taken](const QString& folder) {
            taken << folder;
            return true;
        };
        const auto song(FileDrag({WriteFile(dir, QStringLiteral("a.txt"), ": 0 1 0 a\n")}));
        QVERIFY(Drop(w.Target(QStringLiteral("song box")), song.get()));
        QVERIFY(taken.isEmpty());
        QCOMPARE(w.Syllables(), QStringList{QStringLiteral("a")});
    }

    // Taking a file by a move would let the dragging program delete it.
    void onlyCopiesOrLinks() {
        QTemporaryDir dir;
        const QString song = WriteFile(dir, QStringLiteral("lied.txt"), ": 0 1 0 a\n");
        const auto data(FileDrag({song}));
        DropWindow w;
        for (const char* target : {"song box", "background"})
            QVERIFY2(!Drop(w.Target(QString::fromLatin1(target)), data.get(), Qt::MoveAction), target);
        w.ExpectUnchanged();
        QVERIFY(Drop(w.Target(QStringLiteral("song box")), data.get(), Qt::MoveAction | Qt::LinkAction));
        QCOMPARE(w.Syllables(), QStringList{QStringLiteral("a")});
        QVERIFY(w.errors.isEmpty());
    }

    // Text that names no local file is the controls' own business: the song
    // box inserts it as typed text, the background takes nothing.
    void otherTextAsInATextBox() {
        DropWindow w;
        QMimeData text;
        text.setText(QStringLiteral(": 1 1 7 neu\n"));
        QVERIFY(Drop(w.Target(QStringLiteral("song box")), &text));
        QVERIFY2(w.form.Memo1->Text().contains(QStringLiteral(": 1 1 7 neu")), qPrintable(w.form.Memo1->Text()));
        QVERIFY(w.form.Memo1->Text().contains(QStringLiteral("bleibt")));
        QCOMPARE(w.Syllables(), QStringList{QStringLiteral("bleibt")});  // read on leaving the box, as typing
        QVERIFY(w.errors.isEmpty());

        DropWindow background;
        QVERIFY(!Drop(background.Target(QStringLiteral("background")), &text));
        background.ExpectUnchanged();

        // A web address is text too.
        QMimeData web;
        web.setUrls({QUrl(QStringLiteral("https://example.org/lied.txt"))});
        web.setText(QStringLiteral("https://example.org/lied.txt"));
        QVERIFY(!Drop(background.Target(QStringLiteral("background")), &web));
        background.ExpectUnchanged();
        QVERIFY(background.errors.isEmpty());
    }
};

LIEDTASTER_TEST_MAIN(DropTest)
#include "DropTest.moc"
