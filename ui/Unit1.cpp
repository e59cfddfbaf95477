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
#include <optional>

#include "ErrorBox.h"
#include "QtText.h"
#include "SectionOptions.h"
#include "TextFile.h"
#include "VoiceChoice.h"

namespace liedtaster::ui {

namespace {

// Whether the song box shows the text with the same lines: its text
// document turns U+FDD0 and U+FDD1 into line breaks and may drop a U+FEFF or
// U+FFFE at the start.
bool BoxKeepsLines(std::u16string_view text) {
    return std::none_of(text.begin(), text.end(), [](char16_t c) {
        return c >= 0xFDD0 && (c <= 0xFDD1 || c == 0xFEFF || c == 0xFFFE);
    });
}

}  // namespace

// What the shared unit reads and writes: the Qt controls by control ID, and
// Qt's dialogs and clipboard.
class TForm1::QtFront final : public form::Front {
public:
    explicit QtFront(TForm1& form) : form_(form) {}

    std::u16string Text(int id) const override {
        if (id == form::MemoId(1) || id == form::MemoId(2)) {
            // Read in place: the box's raw text with U+2029 between its lines.
            return Memo(id)->RawText();
        }
        if (id == form::SpinEdit1Id) return form_.SpinEdit1->text().toStdU16String();
        if (auto* label = qobject_cast<QLabel*>(form_.Control(id))) return label->text().toStdU16String();
        if (auto* edit = qobject_cast<QLineEdit*>(form_.Control(id))) return edit->text().toStdU16String();
        return {};
    }

    void SetText(int id, std::u16string_view text) override {
        if (id == form::MemoId(1) || id == form::MemoId(2)) {
            Memo(id)->setPlainText(Q(text));
        } else if (id == form::SpinEdit1Id) {
            form_.SpinEdit1->setText(Q(text));
        } else if (auto* label = qobject_cast<QLabel*>(form_.Control(id))) {
            label->setText(Q(text));
            label->adjustSize();
        } else if (auto* edit = qobject_cast<QLineEdit*>(form_.Control(id))) {
            edit->setText(Q(text));
        }
    }

    bool Checked(int id) const override {
        auto* check = qobject_cast<QAbstractButton*>(form_.Control(id));
        return check && check->isChecked();
    }

    int ItemIndex(int id) const override {
        auto* combo = qobject_cast<QComboBox*>(form_.Control(id));
        return combo ? combo->currentIndex() : -1;
    }

    void SetVisible(int id, bool visible) override {
        if (QWidget* control = form_.Control(id)) control->setVisible(visible);
    }

    std::optional<std::u16string> ChooseSongFile(std::u16string_view previous) override {
        QFileDialog* dialog = form_.OpenDialog1;
        if (!previous.empty()) dialog->selectFile(Q(previous));
        if (dialog->exec() != QDialog::Accepted) return std::nullopt;
        const QStringList files = dialog->selectedFiles();
        if (files.isEmpty()) return std::nullopt;
        return QFileInfo(files.front()).absoluteFilePath().toStdU16String();
    }

    Clipboard ClipboardText() override {
        QClipboard* clipboard = QGuiApplication::clipboard();
        if (!clipboard) return {false, {}, SystemErrorReason(EACCES)};
        return {true, clipboard->text().toStdU16String(), {}};
    }

    void ShowError(std::u16string_view message) override {
        if (form_.ShowError) form_.ShowError(Q(message));
    }

    bool KeepsLines(std::u16string_view text) const override { return BoxKeepsLines(text); }

private:
    TMemo* Memo(int id) const { return id == form::MemoId(1) ? form_.Memo1 : form_.Memo2; }

    TForm1& form_;
};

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
    const auto& window = form::MainWindow();
    QFont font(Q(window.fontFamily));
    font.setPixelSize(window.fontPixelHeight);
    return font;
}

TForm1::TForm1(QWidget* parent) : QWidget(parent), front_(std::make_unique<QtFront>(*this)), unit_(*front_) {
    const auto& window = form::MainWindow();
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(Q(window.caption));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(window.clientWidth, window.clientHeight);
    setFont(ClassicFont());
    QPalette face = palette();
    face.setColor(QPalette::Window, QColor(240, 240, 240));  // button face
    setPalette(face);
    setAutoFillBackground(true);
    ShowError = [this](const QString& message) { ShowErrorBox(errorOwner_ ? errorOwner_.data() : this, message); };

    CreateControls();
    unit_.FormCreate();
}

TForm1::~TForm1() = default;

void TForm1::ShowErrorOver(QWidget* owner, const QString& message) {
    const QPointer<QWidget> before = errorOwner_;
    errorOwner_ = owner;
    if (ShowError) ShowError(message);
    errorOwner_ = before;
}

form::SectionOptions* TForm1::InstallSectionOptions() {
    if (!sectionOptions_) sectionOptions_ = std::make_unique<form::SectionOptions>(unit_);
    return sectionOptions_.get();
}

form::VoiceChoice* TForm1::InstallVoiceChoice() {
    if (!voiceChoice_) voiceChoice_ = std::make_unique<form::VoiceChoice>(unit_, *front_);
    return voiceChoice_.get();
}

QWidget* TForm1::Control(int id) const {
    using namespace form;
    if (IsKeyBox(id)) return Edit(id - EditId(0));
    if (id > GroupBoxId(0) && id <= GroupBoxId(11)) return GroupBox(id - GroupBoxId(0));
    switch (id) {
    case ButtonId(2): return Button2;
    case ButtonId(3): return Button3;
    case ButtonId(4): return Button4;
    case ButtonId(5): return Button5;
    case CheckBoxId(1): return CheckBox1;
    case CheckBoxId(2): return CheckBox2;
    case CheckBoxId(3): return CheckBox3;
    case ComboBox2Id: return ComboBox2;
    case SpinEdit1Id: return SpinEdit1 ? SpinEdit1->Editor() : nullptr;
    case MemoId(1): return Memo1;
    case MemoId(2): return Memo2;
    case LabelId(1): return Label1;
    case LabelId(2): return Label2;
    case LabelId(3): return Label3;
    case LabelId(4): return Label4;
    case LabelId(5): return Label5;
    case LabelId(6): return Label6;
    case LabelId(7): return Label7;
    default: return nullptr;
    }
}

void TForm1::CreateControls() {
    using form::ControlKind;
    using form::Event;
    const auto raise = [this](int id, Event event) { return [this, id, event] { unit_.Raise(id, event); }; };
    for (const form::ControlSpec& entry : form::Controls()) {
        QWidget* parentWidget = entry.parent == form::WindowId ? this : Control(entry.parent);
        const QString name = QString::fromLatin1(entry.name.data(), static_cast<qsizetype>(entry.name.size()));
        const QRect geometry(entry.left, entry.top, entry.width, entry.height);
        QWidget* made = nullptr;
        switch (entry.kind) {
        case ControlKind::GroupBox: {
            auto* box = new QGroupBox(Q(entry.caption), parentWidget);
            GroupBoxes[static_cast<std::size_t>(entry.id - form::GroupBoxId(1))] = box;
            made = box;
            break;
        }
        case ControlKind::Edit: {
            auto* edit = new TEdit(parentWidget);
            edits_[static_cast<std::size_t>(entry.id - form::EditId(1))] = edit;
            connect(edit, &TEdit::Change, this, raise(entry.id, Event::Changed));
            made = edit;
            break;
        }
        case ControlKind::ComboBox: {
            ComboBox2 = new TComboBox(parentWidget);
            for (const auto text : TemplateItemTexts) ComboBox2->addItem(Q(text));
            ComboBox2->setMaxVisibleItems(form::ComboBox2DropDownCount);
            // The dropped list is as wide as its longest item, so no item text is cut.
            ComboBox2->view()->setMinimumWidth(ComboBox2->view()->sizeHintForColumn(0) + 8);
            ComboBox2->view()->setTextElideMode(Qt::ElideNone);
            ComboBox2->setCurrentIndex(0);
            connect(ComboBox2, &TComboBox::Change, this, raise(entry.id, Event::Picked));
            made = ComboBox2;
            break;
        }
        case ControlKind::Button: {
            auto* button = new QPushButton(Q(entry.caption), parentWidget);
            if (entry.id == form::ButtonId(2)) Button2 = button;
            if (entry.id == form::ButtonId(3)) Button3 = button;
            if (entry.id == form::ButtonId(4)) Button4 = button;
            if (entry.id == form::ButtonId(5)) Button5 = button;
            connect(button, &QPushButton::clicked, this, raise(entry.id, Event::Clicked));
            made = button;
            break;
        }
        case ControlKind::CheckBox: {
            auto* check = new TCheckBox(Q(entry.caption), parentWidget);
            check->setChecked(entry.checked);
            (entry.id == form::CheckBoxId(1) ? CheckBox1 : entry.id == form::CheckBoxId(2) ? CheckBox2 : CheckBox3) =
                check;
            connect(check, &TCheckBox::clicked, this, raise(entry.id, Event::Clicked));
            made = check;
            break;
        }
        case ControlKind::SpinEdit: {
            SpinEdit1 = new TSpinEdit(parentWidget);
            SpinEdit1->setText(Q(entry.caption));
            connect(SpinEdit1, &TSpinEdit::Change, this, raise(entry.id, Event::Changed));
            connect(SpinEdit1, &TSpinEdit::Exit, this, raise(entry.id, Event::Exited));
            made = SpinEdit1;
            break;
        }
        case ControlKind::Memo: {
            auto* memo = new TMemo(parentWidget);
            (entry.id == form::MemoId(1) ? Memo1 : Memo2) = memo;
            connect(memo, &TMemo::Exit, this, raise(entry.id, Event::Exited));
            made = memo;
            break;
        }
        case ControlKind::Label: {
            auto* label = new QLabel(Q(entry.caption), parentWidget);
            const std::array labels{&Label1, &Label2, &Label3, &Label4, &Label5, &Label6, &Label7};
            *labels.at(static_cast<std::size_t>(entry.id - form::LabelId(1))) = label;
            made = label;
            break;
        }
        }
        made->setObjectName(name);
        if (entry.kind == ControlKind::Label) {
            made->move(geometry.topLeft());
            made->adjustSize();
        } else {
            made->setGeometry(geometry);
        }
        if (!entry.visible) made->hide();
        if (!entry.enabled) made->setEnabled(false);
    }

    OpenDialog1 = Named(new QFileDialog(this), QStringLiteral("OpenDialog1"));
    OpenDialog1->setOption(QFileDialog::DontUseNativeDialog);
    OpenDialog1->setAcceptMode(QFileDialog::AcceptOpen);
    OpenDialog1->setFileMode(QFileDialog::AnyFile);  // a typed name of a missing file is returned
    QStringList filters;
    for (const form::FileType& type : form::SongFileTypes(form::PatternStyle::Posix)) filters << Q(type.description);
    OpenDialog1->setNameFilters(filters);
    OpenDialog1->selectNameFilter(filters.front());
    OpenDialog1->setWindowModality(Qt::WindowModal);

    QList<QWidget*> order;
    for (const int id : form::TabOrder()) order << Control(id);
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

void TForm1::OpenChosenFile(const QString& path) {
    unit_.OpenChosenFile(QFileInfo(path).absoluteFilePath().toStdU16String());
}

void TForm1::OpenSong(const QString& path) {
    unit_.OpenSong(QFileInfo(path).absoluteFilePath().toStdU16String());
}

QString TForm1::OpenedFile() const { return Q(unit_.OpenedFile()); }

}  // namespace liedtaster::ui
