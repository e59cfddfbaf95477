#include "Unit1.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <algorithm>
#include <cerrno>
#include <new>

#include "ErrorBox.h"
#include "IntegerText.h"
#include "Messages.h"
#include "QtText.h"
#include "SongBytes.h"
#include "SongSource.h"
#include "TextFile.h"
#include "Transposition.h"

namespace liedtaster::ui {

namespace {

struct KeyGroup {
    int number;
    const char16_t* caption;
    int left, width;
    int firstBox, boxCount, boxWidth, boxStep;
};

// The three layouts share the top row; only the active one is visible.
constexpr KeyGroup kKeyGroups[] = {
    {1, u"Untere Oktave", 8, 232, 1, 7, 24, 32},     {2, u"Mittlere Oktave", 248, 232, 8, 7, 24, 32},
    {3, u"Obere Oktave", 488, 232, 15, 7, 24, 32},   {7, u"Untere Oktave", 8, 352, 22, 8, 35, 43},
    {8, u"Obere Oktave", 368, 352, 30, 8, 35, 43},   {9, u"Untere Oktave", 8, 232, 38, 8, 20, 28},
    {10, u"Mittlere Oktave", 248, 232, 46, 8, 20, 28}, {11, u"Obere Oktave", 488, 232, 54, 8, 20, 28},
};

// Whether the song box shows the text with the same lines: its text
// document turns U+FDD0 and U+FDD1 into line breaks and may drop a U+FEFF or
// U+FFFE at the start.
bool BoxKeepsLines(std::u16string_view text) {
    return std::none_of(text.begin(), text.end(), [](char16_t c) {
        return c >= 0xFDD0 && (c <= 0xFDD1 || c == 0xFEFF || c == 0xFFFE);
    });
}

}  // namespace

QFont ClassicFont() {
    static const bool loaded = [] {
        if (QFontDatabase::families().contains(QStringLiteral("Tahoma"))) return true;
        for (const char* file : {"/usr/share/wine/fonts/tahoma.ttf", "/usr/share/fonts/truetype/wine/tahoma.ttf"})
            if (QFile::exists(QString::fromLatin1(file)) &&
                QFontDatabase::addApplicationFont(QString::fromLatin1(file)) >= 0)
                return true;
        return false;
    }();
    (void)loaded;
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    return font;
}

TForm1::TForm1(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Liedtaster v2.1"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(904, 528);
    setFont(ClassicFont());
    QPalette face = palette();
    face.setColor(QPalette::Window, QColor(240, 240, 240));  // button face
    setPalette(face);
    setAutoFillBackground(true);
    ShowError = [this](const QString& message) { ShowErrorBox(this, message); };

    CreateControls();
    ComboBox2Change();  // the create event
}

TForm1::~TForm1() = default;

void TForm1::CreateControls() {
    const auto group = [this](int number, const QString& caption, QRect geometry) {
        auto* box = Named(new QGroupBox(caption, this), QStringLiteral("GroupBox%1").arg(number));
        box->setGeometry(geometry);
        GroupBoxes[static_cast<std::size_t>(number - 1)] = box;
        return box;
    };
    for (const auto& g : kKeyGroups) {
        QGroupBox* box = group(g.number, Q(g.caption), QRect(g.left, 8, g.width, 45));
        for (int i = 0; i < g.boxCount; ++i) {
            const int number = g.firstBox + i;
            auto* edit = Named(new TEdit(box), QStringLiteral("Edit%1").arg(number));
            edit->setGeometry(8 + i * g.boxStep, 16, g.boxWidth, 21);
            edits_[static_cast<std::size_t>(number - 1)] = edit;
            connect(edit, &TEdit::Change, this, [this] { Handle([this] { EditChange(); }); });
        }
    }

    QGroupBox* box4 = group(4, QStringLiteral("Oktaven- und Tonleitervorlagen"), QRect(728, 8, 168, 45));
    ComboBox2 = Named(new TComboBox(box4), QStringLiteral("ComboBox2"));
    for (const auto text : TemplateItemTexts) ComboBox2->addItem(Q(text));
    ComboBox2->setGeometry(8, 16, 152, 21);
    ComboBox2->setMaxVisibleItems(1337);
    // The dropped list is as wide as its longest item, so no item text is cut.
    ComboBox2->view()->setMinimumWidth(ComboBox2->view()->sizeHintForColumn(0) + 8);
    ComboBox2->view()->setTextElideMode(Qt::ElideNone);
    ComboBox2->setCurrentIndex(0);
    connect(ComboBox2, &TComboBox::Change, this, [this] { Handle([this] { ComboBox2Change(); }); });

    QGroupBox* box5 = group(5, QStringLiteral("UltraStar-Datei"), QRect(8, 61, 192, 459));
    Button2 = Named(new QPushButton(QStringLiteral("Öffnen..."), box5), QStringLiteral("Button2"));
    Button2->setGeometry(8, 16, 84, 23);
    Button5 = Named(new QPushButton(QStringLiteral("Einfügen"), box5), QStringLiteral("Button5"));
    Button5->setGeometry(100, 16, 84, 23);
    Memo1 = Named(new TMemo(box5), QStringLiteral("Memo1"));
    Memo1->setGeometry(8, 46, 176, 405);
    connect(Button2, &QPushButton::clicked, this, [this] { Handle([this] { Button2Click(); }); });
    connect(Button5, &QPushButton::clicked, this, [this] { Handle([this] { Button5Click(); }); });
    connect(Memo1, &TMemo::Exit, this, [this] { Handle([this] { Memo1Exit(); }); });

    QGroupBox* box6 = group(6, QStringLiteral("Ausgabe"), QRect(208, 61, 688, 459));
    const auto label = [box6](int number, const QString& text, QPoint at) {
        auto* l = Named(new QLabel(text, box6), QStringLiteral("Label%1").arg(number));
        l->move(at);
        l->adjustSize();
        return l;
    };
    Label1 = label(1, QStringLiteral("Transponieren:"), {8, 19});
    SpinEdit1 = Named(new TSpinEdit(box6), QStringLiteral("SpinEdit1"));
    SpinEdit1->setGeometry(88, 16, 48, 22);
    SpinEdit1->setText(QStringLiteral("0"));
    Label2 = label(2, QStringLiteral(" Halbtöne"), {136, 19});
    Label7 = label(7, QStringLiteral("C-Dur"), {192, 19});
    Label7->setEnabled(false);
    CheckBox1 = Named(new TCheckBox(QStringLiteral("Oktavenwechsel"), box6), QStringLiteral("CheckBox1"));
    CheckBox1->setGeometry(256, 16, 104, 22);
    CheckBox2 = Named(new TCheckBox(QStringLiteral("Text"), box6), QStringLiteral("CheckBox2"));
    CheckBox2->setGeometry(368, 16, 48, 22);
    CheckBox3 = Named(new TCheckBox(QStringLiteral("Tilden"), box6), QStringLiteral("CheckBox3"));
    CheckBox3->setGeometry(424, 16, 48, 22);
    Button4 = Named(new QPushButton(QStringLiteral("Optimieren"), box6), QStringLiteral("Button4"));
    Button4->setGeometry(480, 16, 64, 22);
    Label3 = label(3, QStringLiteral("Unspielbare Noten:"), {560, 15});
    Label4 = label(4, QStringLiteral("0"), {660, 15});
    Label5 = label(5, QStringLiteral("Oktavenwechsel:"), {560, 26});
    Label6 = label(6, QStringLiteral("0"), {660, 26});
    Memo2 = Named(new TMemo(box6), QStringLiteral("Memo2"));
    Memo2->setGeometry(8, 46, 672, 405);
    Button3 = Named(new QPushButton(QStringLiteral("Los geht’s!"), box6), QStringLiteral("Button3"));
    Button3->setGeometry(616, 440, 72, 22);
    Button3->hide();
    for (TCheckBox* check : {CheckBox1, CheckBox2, CheckBox3}) {
        check->setChecked(true);
        connect(check, &TCheckBox::clicked, this, [this] { Handle([this] { Button3Click(true); }); });
    }
    connect(Button3, &QPushButton::clicked, this, [this] { Handle([this] { Button3Click(true); }); });
    connect(Button4, &QPushButton::clicked, this, [this] { Handle([this] { Button4Click(); }); });
    connect(SpinEdit1, &TSpinEdit::Change, this, [this] { Handle([this] { SpinEdit1Change(); }); });

    OpenDialog1 = Named(new QFileDialog(this), QStringLiteral("OpenDialog1"));
    OpenDialog1->setOption(QFileDialog::DontUseNativeDialog);
    OpenDialog1->setAcceptMode(QFileDialog::AcceptOpen);
    OpenDialog1->setFileMode(QFileDialog::AnyFile);  // a typed name of a missing file is returned
    OpenDialog1->setNameFilter(QStringLiteral("UltraStar Deluxe (*.txt)"));
    OpenDialog1->setWindowModality(Qt::WindowModal);

    // Tab order: key boxes of GroupBox1..3, GroupBox4, 5 and 6, then GroupBox7..11.
    QList<QWidget*> order;
    for (int number = 1; number <= 21; ++number) order << Edit(number);
    order << ComboBox2 << Button2 << Memo1 << Button5;
    order << SpinEdit1->Editor() << CheckBox1 << Button3 << Memo2 << Button4 << CheckBox2 << CheckBox3;
    for (int number = 22; number <= KeyBoxCount; ++number) order << Edit(number);
    for (int i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
    setTabOrder(order.back(), order.front());
}

void TForm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (shownOnce_) return;
    shownOnce_ = true;
    if (const QScreen* screen = this->screen()) move(screen->availableGeometry().center() - rect().center());
    Edit(1)->setFocus(Qt::OtherFocusReason);
    Edit(1)->selectAll();  // the window may become active only later
}

void TForm1::Handle(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const EConvertError& error) {
        ShowError(Q(error.Message()));
    } catch (const std::bad_alloc&) {
        ShowError(QStringLiteral("Zu wenig Arbeitsspeicher"));
    } catch (const std::exception& error) {
        ShowError(QString::fromLocal8Bit(error.what()));
    }
}

ConversionSettings TForm1::CurrentSettings() const {
    ConversionSettings settings;
    settings.Layout = KeyLayout;
    settings.Tables.Keys3x7 = Keys3x7;
    settings.Tables.Keys2x8 = Keys2x8;
    settings.Tables.Keys3x8 = Keys3x8;
    settings.OctaveSwitch = CheckBox1->isChecked();
    settings.Lyrics = CheckBox2->isChecked();
    settings.Tildes = CheckBox3->isChecked();
    settings.TemplateItem = ComboBox2->currentIndex();
    return settings;
}

void TForm1::ShowLayoutBoxes() {
    for (int number : {1, 2, 3}) GroupBox(number)->setVisible(KeyLayout == liedtaster::KeyLayout::Layout3x7);
    for (int number : {7, 8}) GroupBox(number)->setVisible(KeyLayout == liedtaster::KeyLayout::Layout2x8);
    for (int number : {9, 10, 11}) GroupBox(number)->setVisible(KeyLayout == liedtaster::KeyLayout::Layout3x8);
}

void TForm1::ComboBox2Change() {
    const int index = ComboBox2->currentIndex();
    if (const auto layout = LayoutOfItem(index)) KeyLayout = *layout;
    ShowLayoutBoxes();
    const auto values = TemplateOfItem(index);
    const int firstBox = ShapeOf(KeyLayout).firstBox;
    // Each write that changes a box runs EditChange before it returns.
    for (std::size_t i = 0; i < values.size(); ++i)
        Edit(firstBox + static_cast<int>(i))->setText(Q(IntToStr(values[i])));
}

void TForm1::EditChange() {
    std::array<std::u16string, KeyBoxCount> texts;
    for (int number = 1; number <= KeyBoxCount; ++number)
        texts[static_cast<std::size_t>(number - 1)] = Edit(number)->text().toStdU16String();
    const KeyTables tables = ReadKeyBoxes(texts);
    Keys3x7 = tables.Keys3x7;
    Keys2x8 = tables.Keys2x8;
    Keys3x8 = tables.Keys3x8;
}

void TForm1::Memo1Exit() {
    // Read in place: the box's raw text with U+2029 between its lines.
    const QString text = Memo1->document()->toRawText();
    SongLines = ReadSongText(std::u16string_view(QStringView(text).utf16(), static_cast<std::size_t>(text.size())));
}

void TForm1::Button3Click(bool ShowResult) {
    ConversionResult result = Convert(SongLines, CurrentSettings(), Transposition, ShowResult);
    UnplayableCount = result.UnplayableCount;
    OctaveChangeCount = result.OctaveChangeCount;
    if (!ShowResult) return;
    Memo2->setPlainText(Q(result.OutputText));
    Label4->setText(QString::number(UnplayableCount));
    Label4->adjustSize();
    Label6->setText(QString::number(OctaveChangeCount));
    Label6->adjustSize();
}

void TForm1::SpinEdit1Change() {
    Transposition = LowByte(StrToIntDef(SpinEdit1->text().toStdU16String(), 0));
    Label7->setText(Q(KeyLabel(Transposition, ComboBox2->currentIndex())));
    Label7->adjustSize();
    Button3Click(true);
}

void TForm1::Button4Click() {
    const std::int8_t before = Transposition;
    const SweepCounts counts = Sweep(SongLines, CurrentSettings());
    const SweepBest best = BestOf(counts);
    // The sweep leaves the counts of its last pass (127), and its 8-bit
    // counter wraps past 127 to -128.
    UnplayableCount = counts.back().UnplayableCount;
    OctaveChangeCount = counts.back().OctaveChangeCount;
    Transposition = -128;
    std::int32_t current = 0;
    try {
        current = StrToInt(SpinEdit1->text().toStdU16String());
    } catch (const EConvertError&) {
        Transposition = before;  // keep converting at what the spin box last applied
        throw;
    }
    if (current == best.transposition)
        SpinEdit1Change();
    else
        SpinEdit1->setText(Q(IntToStr(best.transposition)));
}

void TForm1::LoadSongText(const QString& text) {
    Memo1->setPlainText(text);
    Memo1Exit();
}

void TForm1::Button2Click() {
    if (!lastOpened_.isEmpty()) OpenDialog1->selectFile(lastOpened_);
    if (OpenDialog1->exec() != QDialog::Accepted) return;
    const QStringList files = OpenDialog1->selectedFiles();
    if (files.isEmpty()) return;
    OpenChosenFile(files.front());
}

void TForm1::OpenChosenFile(const QString& path) {
    lastOpened_ = QFileInfo(path).absoluteFilePath();
    Handle([this, chosen = lastOpened_] { OpenSong(chosen); });
}

void TForm1::OpenSong(const QString& path) {
    const QFileInfo info(path);
    const QString fullPath = info.absoluteFilePath();
    // A device or a pipe could block the window or never end; a file far
    // larger than any song would exhaust it.
    constexpr std::size_t kMaxSongFileSize = std::size_t{64} << 20;
    if (info.exists() && !info.isDir() && !info.isFile()) {
        ShowError(Q(FileOpenErrorMessage(fullPath.toStdU16String(), SystemErrorReason(EACCES))));
        return;
    }
    const std::string utf8Path = Utf16ToUtf8(fullPath.toStdU16String());  // every character, on every system
    const FileBytes file =
        ReadFileBytes(std::filesystem::path(std::u8string(utf8Path.begin(), utf8Path.end())), kMaxSongFileSize);
    if (!file.ok) {
        ShowError(Q(FileOpenErrorMessage(fullPath.toStdU16String(), file.reason)));
        return;
    }
    const PreparedSong prepared = PrepareSong(file.bytes, info.fileName().toStdU16String());
    if (!prepared.ok) {
        ShowError(Q(MidiFileErrorMessage(fullPath.toStdU16String())));
        return;
    }
    const std::string_view songBytes = prepared.Bytes(file.bytes);
    DecodedText decoded = DecodeSongFile(songBytes);
    if (!decoded.ok) {
        ShowError(Q(FileUtf8ErrorMessage(fullPath.toStdU16String())));
        return;
    }
    const std::u16string_view text = UpToFirstNul(decoded.text);
    const bool boxKeepsLines = BoxKeepsLines(text);
    const QString shown = Q(text);
    std::u16string().swap(decoded.text);
    openedFile_ = fullPath;
    if (!boxKeepsLines) {
        LoadSongText(shown);
        return;
    }
    // The box holds the file's lines as they are, so the song is read from
    // the file's bytes: much faster than taking a long text back out of it.
    Memo1->setPlainText(shown);
    SongLines = ReadSongBytes(songBytes, SongFileEncoding{decoded.ok, decoded.encoding});
}

void TForm1::Button5Click() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) {
        ShowError(Q(ClipboardErrorMessage(SystemErrorReason(EACCES))));
        return;
    }
    const QString text = clipboard->text();
    openedFile_.clear();
    LoadSongText(Q(UpToFirstNul(text.toStdU16String())));
}

}  // namespace liedtaster::ui
