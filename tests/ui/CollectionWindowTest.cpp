// The collection window: scanning a folder off the window's thread, cancelling,
// sorting and filtering the rows, and taking a row into the main window.

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <chrono>
#include <thread>

#include "CollectionWindow.h"
#include "KeyLayouts.h"
#include "SectionOptions.h"
#include "SongScan.h"
#include "UiTesting.h"

using namespace liedtaster;
using namespace liedtaster::ui;
using namespace liedtaster::ui::testing;

namespace {

constexpr int kScanTimeoutMs = 120000;  // the sanitizer build on a loaded machine is slow

QString Q(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

int ColumnOf(RankColumn column) {
    return static_cast<int>(std::find(RankColumns.begin(), RankColumns.end(), column) - RankColumns.begin());
}

// An UltraStar song: the pitches as notes of two beats, a line break after every eight.
QByteArray Song(const QByteArray& artist, const QByteArray& title, const QList<int>& pitches) {
    QByteArray text = "#ARTIST:" + artist + "\n#TITLE:" + title + "\n#BPM:300\n#GAP:0\n";
    for (int i = 0; i < pitches.size(); ++i) {
        if (i > 0 && i % 8 == 0) text += "- " + QByteArray::number(2 * i) + "\n";
        text += ": " + QByteArray::number(2 * i) + " 2 " + QByteArray::number(pitches[i]) + " la\n";
    }
    return text + "E\n";
}

QList<int> Pitches(int count, int step, int range) {
    QList<int> out;
    for (int i = 0; i < count; ++i) out << (i * step) % range;
    return out;
}

void Write(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Three songs whose note counts sort differently as numbers (9 < 10 < 100) and
// as text, whose titles sort differently with and without case, a broken
// file, and a file that is no song file.
struct SmallCollection {
    QTemporaryDir dir;
    QString broken;
    SmallCollection() {
        Write(dir.filePath("apfel.txt"), Song("Xaver", "apfel", {0, 2, 4, 5, 7, 9, 11, 12, 14}));
        Write(dir.filePath("sub/birne.TXT"), Song("Bert", "Birne", Pitches(10, 1, 12)));
        Write(dir.filePath("zebra.txt"), Song("Anna", "Zebra", Pitches(100, 7, 30)));
        broken = dir.filePath("kaputt.txt");
        Write(broken, "\xEF\xBB\xBF: 0 1 0 \xE4\n");
        Write(dir.filePath("liesmich.md"), Song("x", "x", {0}));
    }
    QString path() const { return dir.path(); }
};

// The main window with the collection entry installed and the folder dialog
// replaced by a given answer.
struct Fixture {
    Window w;
    TCollectionHost& host;
    QString answer;
    QWidget* askedWith = nullptr;
    Fixture() : host(CollectionHost(w.form)) {
        InstallCollection(w.form);
        host.ChooseFolder = [this](QWidget* parent, const QString&) {
            askedWith = parent;
            return answer;
        };
    }
    TCollectionWindow* Collection() const { return host.Window(); }
    QAbstractItemModel* View() const { return Collection()->RankTable->model(); }
    QString Cell(int row, RankColumn column) const {
        return View()->index(row, ColumnOf(column)).data().toString();
    }
    QStringList ColumnTexts(RankColumn column) const {
        QStringList out;
        for (int row = 0; row < View()->rowCount(); ++row) out << Cell(row, column);
        return out;
    }
    bool WaitForScan() const {
        return QTest::qWaitFor([this] { return !Collection()->Scanning(); }, kScanTimeoutMs);
    }
    void ClickHeader(RankColumn column) const {
        QHeaderView* header = Collection()->RankTable->horizontalHeader();
        const int c = ColumnOf(column);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(c) + header->sectionSize(c) / 2,
                                 header->height() / 2));
    }
    // The view row of a song's row for a template item.
    int RowOf(const QString& title, int templateItem) const {
        for (int row = 0; row < View()->rowCount(); ++row)
            if (Cell(row, RankColumn::Title) == title &&
                Cell(row, RankColumn::Template) == Q(TemplateItemTexts[static_cast<std::size_t>(templateItem)]))
                return row;
        return -1;
    }
    void DoubleClickRow(int row) const {
        QTableView* table = Collection()->RankTable;
        const QModelIndex index = table->model()->index(row, ColumnOf(RankColumn::Title));
        table->scrollTo(index);
        const QPoint at = table->visualRect(index).center();
        // As the system delivers a double-click: press, release, double-click, release.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(table->viewport(), Qt::LeftButton, {}, at);
    }
};

// A collection large enough that a scan is still running when it is cancelled.
struct LargeCollection {
    QTemporaryDir dir;
    static constexpr int kSongs = 300;
    LargeCollection() {
        const QByteArray body = Song("Viele", "Lied", Pitches(3000, 5, 40));
        for (int i = 0; i < kSongs; ++i)
            Write(dir.filePath(QStringLiteral("lied%1.txt").arg(i, 3, 10, QChar(u'0'))), body);
    }
};

// Runs action once, at the first progress step after the listing: the scan
// has just begun reading songs.
void WhenListed(TCollectionWindow* window, const std::function<void()>& action) {
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(window, &TCollectionWindow::Progressed, window,
                                   [connection, action](qsizetype, qsizetype total) {
                                       if (total == 0) return;
                                       QObject::disconnect(*connection);
                                       action();
                                   });
}

}  // namespace

class CollectionWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        UseOwnSettings();
        UseProgramLook();
    }

    void scanShowsRowsAndErrors() {
        SmallCollection songs;
        Fixture f;
        OpenCollectionWindow(f.w.form, songs.path());
        TCollectionWindow* window = f.Collection();
        QVERIFY(window);
        QVERIFY(window->isVisible() && window->isWindow());
        QVERIFY(f.WaitForScan());

        // Every row the scan gives, in ranking order, each cell as the table format writes it.
        const std::vector<std::string> arguments{QFileInfo(songs.path()).absoluteFilePath().toStdString()};
        const platform::ScanOutcome expected = platform::ScanPaths(arguments, ScanOptions{});
        QCOMPARE(expected.rows.size(), std::size_t{15});
        QCOMPARE(f.View()->rowCount(), 15);
        const int pathColumn = ColumnOf(RankColumn::Path);
        for (int row = 0; row < 15; ++row) {
            const RankRow& rank = expected.rows[static_cast<std::size_t>(row)];
            for (int c = 0; c < RankColumnCount; ++c)
                if (c != pathColumn)
                    QCOMPARE(f.View()->index(row, c).data().toString(), Q(CellText(rank, RankColumns[c])));
            // The path from below the folder, whole in the tooltip.
            QCOMPARE(f.View()->index(row, pathColumn).data(Qt::ToolTipRole).toString(), Q(rank.path));
            QCOMPARE(songs.dir.filePath(f.Cell(row, RankColumn::Path)), Q(rank.path));
        }
        QVERIFY(f.ColumnTexts(RankColumn::Path).contains(QStringLiteral("sub/birne.TXT")));
        for (int c = 0; c < RankColumnCount; ++c)
            QCOMPARE(f.View()->headerData(c, Qt::Horizontal).toString(), Q(ColumnHeading(RankColumns[c])));
        QCOMPARE(f.View()->index(0, ColumnOf(RankColumn::Notes)).data(Qt::TextAlignmentRole).value<int>() &
                     Qt::AlignRight, Qt::AlignRight);

        // The broken file in the list and the status line, without a box.
        const QString error = QStringLiteral("Datei %1 enthält kein gültiges UTF-8.").arg(songs.broken);
        QVERIFY(window->ErrorList->isVisible());
        QCOMPARE(window->ErrorList->count(), 1);
        QCOMPARE(window->ErrorList->item(0)->text(), error);
        QCOMPARE(window->StatusLabel->text(), QStringLiteral("3 Lieder bewertet, 1 Fehler"));
        QCOMPARE(window->StatusLabel->toolTip(), error);
        QVERIFY(f.w.errors.isEmpty());
        QVERIFY(!window->CancelButton->isEnabled());
        QCOMPARE(window->ProgressBar->value(), 4);
        QCOMPARE(window->ProgressBar->maximum(), 4);

        // A second scan into the same window replaces the rows.
        QTemporaryDir empty;
        f.answer = empty.path();
        window->FolderButton->click();
        QCOMPARE(f.askedWith, static_cast<QWidget*>(window));
        QCOMPARE(f.Collection(), window);
        QVERIFY(f.WaitForScan());
        QCOMPARE(f.View()->rowCount(), 0);
        QVERIFY(!window->ErrorList->isVisible());
        QCOMPARE(window->StatusLabel->text(), QStringLiteral("Keine Lieder gefunden"));
    }

    void controlsAreNamedInTheClassicFont() {
        Fixture f;
        TCollectionWindow* window = f.host.Open(QString());
        QCOMPARE(window->windowTitle(), QStringLiteral("Liedsammlung"));
        QVERIFY(!window->testAttribute(Qt::WA_QuitOnClose));
        const std::pair<const char*, QString> captions[] = {
            {"FolderButton", QStringLiteral("Ordner wählen...")},
            {"CancelButton", QStringLiteral("Abbrechen")},
            {"FilterLabel", QStringLiteral("Vorlage:")},
        };
        for (const auto& [name, caption] : captions) {
            auto* control = window->findChild<QWidget*>(QString::fromLatin1(name));
            QVERIFY2(control, name);
            if (auto* button = qobject_cast<QPushButton*>(control)) QCOMPARE(button->text(), caption);
            if (auto* label = qobject_cast<QLabel*>(control)) QCOMPARE(label->text(), caption);
        }
        for (const char* name : {"FolderButton", "FolderLabel", "ProgressBar", "CancelButton", "FilterLabel",
                                 "TemplateFilter", "StatusLabel", "RankTable", "ErrorList"}) {
            auto* control = window->findChild<QWidget*>(QString::fromLatin1(name));
            QVERIFY2(control, name);
            QCOMPARE(control->font().family(), QStringLiteral("Tahoma"));
            QCOMPARE(control->font().pixelSize(), 11);
        }
        QStringList items;
        for (int i = 0; i < window->TemplateFilter->count(); ++i) items << window->TemplateFilter->itemText(i);
        QStringList expected{QStringLiteral("Alle Vorlagen")};
        for (int item = 0; item < RankTemplateCount; ++item)
            expected << Q(TemplateItemTexts[static_cast<std::size_t>(item)]);
        QCOMPARE(items, expected);
        // No heading is cut.
        QHeaderView* header = window->RankTable->horizontalHeader();
        for (int c = 0; c < RankColumnCount; ++c) {
            const QString heading = Q(ColumnHeading(RankColumns[c]));
            QVERIFY2(header->sectionSize(c) >= header->fontMetrics().horizontalAdvance(heading), qPrintable(heading));
        }
    }

    void sortingAndFiltering() {
        SmallCollection songs;
        Fixture f;
        TCollectionWindow* window = f.host.Open(songs.path());
        QVERIFY(f.WaitForScan());
        const QStringList ranked = f.ColumnTexts(RankColumn::Path);

        // Numbers as numbers: 9 < 10 < 100, where text would put "100" before "9".
        f.ClickHeader(RankColumn::Notes);
        QStringList notes = f.ColumnTexts(RankColumn::Notes);
        QCOMPARE(notes.first(), QStringLiteral("9"));
        QCOMPARE(notes.mid(4, 2), (QStringList{"9", "10"}));
        QCOMPARE(notes.last(), QStringLiteral("100"));
        f.ClickHeader(RankColumn::Notes);
        notes = f.ColumnTexts(RankColumn::Notes);
        QCOMPARE(notes.first(), QStringLiteral("100"));
        QCOMPARE(notes.last(), QStringLiteral("9"));

        // The share of playable notes by its value, not its text ("100,0 %" above "9,0 %").
        f.ClickHeader(RankColumn::Playable);
        QList<double> shares;
        for (QString text : f.ColumnTexts(RankColumn::Playable))
            shares << text.remove(QStringLiteral(" %")).replace(u',', u'.').toDouble();
        QVERIFY(std::is_sorted(shares.begin(), shares.end()));
        QVERIFY(shares.first() < shares.last());

        // Text in any case: apfel, Birne, Zebra; ties keep the ranking order.
        f.ClickHeader(RankColumn::Title);
        const QStringList titles = f.ColumnTexts(RankColumn::Title);
        QCOMPARE(titles.mid(0, 5), QStringList(5, QStringLiteral("apfel")));
        QCOMPARE(titles.mid(5, 5), QStringList(5, QStringLiteral("Birne")));
        QCOMPARE(titles.mid(10, 5), QStringList(5, QStringLiteral("Zebra")));
        f.ClickHeader(RankColumn::Title);
        QCOMPARE(f.Cell(0, RankColumn::Title), QStringLiteral("Zebra"));
        // The third click gives the ranking back.
        f.ClickHeader(RankColumn::Title);
        QCOMPARE(f.ColumnTexts(RankColumn::Path), ranked);

        // The filter shows one template's rows; the sorting stays.
        f.ClickHeader(RankColumn::Notes);
        for (int item = 0; item < RankTemplateCount; ++item) {
            window->TemplateFilter->setCurrentIndex(item + 1);
            QCOMPARE(f.ColumnTexts(RankColumn::Template),
                     QStringList(3, Q(TemplateItemTexts[static_cast<std::size_t>(item)])));
            QCOMPARE(f.ColumnTexts(RankColumn::Notes), (QStringList{"9", "10", "100"}));
        }
        window->TemplateFilter->setCurrentIndex(0);
        QCOMPARE(f.View()->rowCount(), 15);
    }

    // With key changes allowed the ranking gives each line its transposition,
    // and taking a row shows those sections, as "Optimieren" would.
    void keyChangesRankAndTakeTheSections() {
        QTemporaryDir dir;
        // Two lines of eight notes in C major, two in F sharp major.
        Write(dir.filePath("wechsel.txt"),
              Song("A", "Wechsel", {0, 2, 4, 5, 7, 9, 11, 12, 0, 2, 4, 5, 7, 9, 11, 12,
                                    6, 8, 10, 11, 13, 15, 17, 18, 6, 8, 10, 11, 13, 15, 17, 18}));
        Fixture f;
        form::SectionOptions* sections = f.w.form.InstallSectionOptions();
        sections->SetKeyChanges(true);
        f.host.Open(dir.path());
        QVERIFY(f.WaitForScan());
        const int row = f.RowOf(QStringLiteral("Wechsel"), 0);
        QVERIFY(row >= 0);
        QCOMPARE(f.Cell(row, RankColumn::Unplayable), QStringLiteral("0"));

        f.DoubleClickRow(row);
        QVERIFY(f.w.errors.isEmpty());
        QVERIFY(sections->HasKeyChanges());
        QCOMPARE(f.w.form.Label4->text(), QStringLiteral("0"));
        QCOMPARE(f.w.form.Label6->text(), f.Cell(row, RankColumn::OctaveChanges));
        QCOMPARE(f.w.form.SpinEdit1->text(), f.Cell(row, RankColumn::Transposition));
    }

    // A double-click does what the user would do by hand: open the song,
    // choose the template, type the transposition.
    void doubleClickTakesTheRow() {
        SmallCollection songs;
        Fixture f;
        TCollectionWindow* window = f.host.Open(songs.path());
        QVERIFY(f.WaitForScan());
        int row = -1;
        for (int item = 1; item < RankTemplateCount && row < 0; ++item) {
            const int candidate = f.RowOf(QStringLiteral("Zebra"), item);
            if (f.Cell(candidate, RankColumn::Transposition) != QStringLiteral("0")) row = candidate;
        }
        QVERIFY2(row >= 0, "a row with another template and a transposition other than 0");
        const QString path = songs.dir.filePath(f.Cell(row, RankColumn::Path));
        const QString transposition = f.Cell(row, RankColumn::Transposition);
        const int item = window->TemplateFilter->findText(f.Cell(row, RankColumn::Template)) - 1;

        f.DoubleClickRow(row);
        TForm1& form = f.w.form;
        QVERIFY(f.w.errors.isEmpty());
        QCOMPARE(form.ComboBox2->currentIndex(), item);
        QCOMPARE(form.SpinEdit1->text(), transposition);
        QCOMPARE(form.Label4->text(), f.Cell(row, RankColumn::Unplayable));
        QCOMPARE(form.Label6->text(), f.Cell(row, RankColumn::OctaveChanges));
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(&form));

        Window byHand;
        byHand.form.OpenSong(path);
        byHand.form.ComboBox2->setFocus(Qt::TabFocusReason);
        for (int i = 0; i < item; ++i) QTest::keyClick(byHand.form.ComboBox2, Qt::Key_Down);
        byHand.TypeInto(byHand.form.SpinEdit1->Editor(), transposition);
        QCOMPARE(byHand.form.ComboBox2->currentIndex(), item);
        QVERIFY(!byHand.Output().isEmpty());
        QCOMPARE(f.w.Output(), byHand.Output());
        QCOMPARE(form.Memo1->Text(), byHand.form.Memo1->Text());
        for (int number = 1; number <= KeyBoxCount; ++number)
            QCOMPARE(form.Edit(number)->text(), byHand.form.Edit(number)->text());
        QCOMPARE(form.Label7->text(), byHand.form.Label7->text());

        // The same row again converts again, though the spin box text stays.
        form.Memo2->setPlainText(QStringLiteral("alt"));
        window->activateWindow();
        f.DoubleClickRow(row);
        QCOMPARE(f.w.Output(), byHand.Output());

        // A song that cannot be opened any more: the error, and template and transposition stay.
        QVERIFY(QFile::remove(songs.dir.filePath("apfel.txt")));
        const int other = f.RowOf(QStringLiteral("apfel"), item == 1 ? 2 : 1);
        const QString keys = form.Edit(1)->text();
        window->OpenRow(other);
        QCOMPARE(f.w.errors,
                 QStringList{QStringLiteral("Datei %1 kann nicht geöffnet werden. Das System kann die angegebene "
                                            "Datei nicht finden").arg(songs.dir.filePath("apfel.txt"))});
        QCOMPARE(form.ComboBox2->currentIndex(), item);
        QCOMPARE(form.SpinEdit1->text(), transposition);
        QCOMPARE(form.Edit(1)->text(), keys);
        QCOMPARE(f.w.Output(), byHand.Output());
        // The form's error box is its own again.
        form.OpenSong(songs.dir.filePath("fehlt.txt"));
        QCOMPARE(f.w.errors.size(), 2);
    }

    void cancellingAndClosingEndTheScan() {
        LargeCollection large;
        SmallCollection small;
        Fixture f;

        // Cancelled at its first step, while the main window is used. The
        // scan waits at that step until the click: on its own it would read
        // the 300 songs in a few milliseconds, before a busy window got there.
        bool stepped = false;
        std::atomic<bool> clicked{false};
        TCollectionWindow* window = f.host.Open(QString());
        window->ScanStepSent = [&clicked](const platform::ScanProgress& step) {
            if (step.done != 0 || step.total == 0) return;
            const QDeadlineTimer deadline(kScanTimeoutMs);
            while (!clicked && !deadline.hasExpired()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        };
        WhenListed(window, [&] {
            stepped = true;
            QVERIFY(window->Scanning());
            QVERIFY(window->CancelButton->isEnabled());
            f.w.TypeInto(f.w.form.SpinEdit1->Editor(), QStringLiteral("3"));
            QCOMPARE(f.w.form.Transposition, 3);
            QTest::mouseClick(window->CancelButton, Qt::LeftButton);
            clicked = true;
        });
        window->StartScan(large.dir.path());
        QVERIFY(f.WaitForScan());
        window->ScanStepSent = nullptr;
        QVERIFY(stepped);
        const QString status = window->StatusLabel->text();
        QVERIFY2(status.startsWith(QStringLiteral("Abgebrochen nach ")), qPrintable(status));
        QVERIFY2(status.endsWith(QStringLiteral(" von 300 Dateien")), qPrintable(status));
        QVERIFY(window->ProgressBar->value() < LargeCollection::kSongs);
        QVERIFY(!window->CancelButton->isEnabled());

        // The window is usable again.
        f.answer = small.path();
        QTest::mouseClick(window->FolderButton, Qt::LeftButton);
        QVERIFY(f.WaitForScan());
        QCOMPARE(f.View()->rowCount(), 15);

        // Closing during a scan stops it and the window goes.
        const QPointer<TCollectionWindow> closed = window;
        WhenListed(window, [&] { QVERIFY(window->close()); });
        window->StartScan(large.dir.path());
        QTRY_VERIFY_WITH_TIMEOUT(!closed, kScanTimeoutMs);
        QVERIFY(!f.host.Window());

        // A scan still running when the main window goes is stopped with it.
        {
            Fixture last;
            last.host.Open(large.dir.path());
            QTRY_COMPARE_WITH_TIMEOUT(last.Collection()->ProgressBar->maximum(), LargeCollection::kSongs,
                                      kScanTimeoutMs);
        }
        // The folder dialog again opens a new window.
        f.answer = small.path();
        f.host.Browse(&f.w.form);
        QVERIFY(f.Collection());
        QVERIFY(f.WaitForScan());
        QCOMPARE(f.View()->rowCount(), 15);
    }

    void songBoxContextMenu() {
        SmallCollection songs;
        Fixture f;
        TMemo* memo = f.w.form.Memo1;
        const QPoint at(20, 20);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, memo->viewport()->mapToGlobal(at));
        QApplication::sendEvent(memo->viewport(), &event);
        QMenu* menu = nullptr;
        QTRY_VERIFY((menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())));
        QCOMPARE(menu->objectName(), QStringLiteral("Memo1Menu"));

        // Qt's own entries, then a separator and the entry.
        const QList<QAction*> actions = menu->actions();
        QStringList names;
        for (const QAction* action : actions) names << action->objectName();
        for (const char* standard : {"edit-undo", "edit-cut", "edit-copy", "edit-paste", "select-all"})
            QVERIFY2(names.contains(QString::fromLatin1(standard)), standard);
        QAction* entry = actions.last();
        QCOMPARE(entry->objectName(), QStringLiteral("CollectionEntry"));
        QCOMPARE(entry->text(), QStringLiteral("Liedsammlung durchsuchen..."));
        QVERIFY(actions.at(actions.size() - 2)->isSeparator());

        // Choosing it asks for a folder and scans it; cancelling the dialog opens nothing.
        f.answer.clear();
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry).center());
        QTRY_COMPARE(f.askedWith, static_cast<QWidget*>(&f.w.form));
        QVERIFY(!f.Collection());

        QApplication::sendEvent(memo->viewport(), &event);
        QTRY_VERIFY((menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())));
        f.answer = songs.path();
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(menu->actions().last()).center());
        QTRY_VERIFY(f.Collection());
        QVERIFY(f.WaitForScan());
        QCOMPARE(f.View()->rowCount(), 15);
    }

    // The window after a scan of the real songs, for a look at it.
    void screenshot() {
        Fixture f;
        TCollectionWindow* window = f.host.Open(QStringLiteral(LIEDTASTER_SONGS_DIR));
        QVERIFY(f.WaitForScan());
        QVERIFY(f.View()->rowCount() > 0);
        const QString file = QFileInfo(QStringLiteral(LIEDTASTER_SCREENSHOT)).dir().filePath("collection.png");
        QVERIFY(window->grab().save(file));
    }
};

LIEDTASTER_TEST_MAIN(CollectionWindowTest)
#include "CollectionWindowTest.moc"
