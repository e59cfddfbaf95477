/*
 * Qt widgets that act like the controls of a classic Windows form and report changes and leaving
 * through signals of their own. One shared test on the focus reason decides what counts as
 * leaving. In the spin box the arrows merely report press, pointer and release; the box around
 * them moves the focus, runs the repeat timer and changes the text. Which keys are accepted and
 * how a text is stepped or clamped is decided by functions of the form namespace.
 */
#include "ClassicControls.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>
#include <QTextDocument>
#include <algorithm>


namespace liedtaster::ui {

// False when the window was switched or a popup took the keyboard. A context menu opened over a
// memo therefore sends no Exit.
bool IsMoveWithinWindow(Qt::FocusReason reason) {
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
}

// ---------------------------------------------------------------- TEdit

TEdit::TEdit(QWidget* parent) : QLineEdit(parent) {
    setAcceptDrops(false);
    // QLineEdit also sends textChanged for setText, so changes made from code arrive here as well,
    // such as those by Step.
    connect(this, &QLineEdit::textChanged, this, [this](const QString& text) {
        // Qt also reports retyping a selection with the same text.
        if (changes_.Changed(text.toStdU16String())) emit Change();
    });
}

void TEdit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    // Entered from another control by keyboard or from code; coming back
    // from another window or a popup keeps the selection as it was.
    const auto reason = event->reason();
    // A mouse click is not in the list, so it leaves the cursor where the user clicked.
    if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason ||
        reason == Qt::OtherFocusReason)
        selectAll();
}

// ---------------------------------------------------------------- TMemo

TMemo::TMemo(QWidget* parent) : QPlainTextEdit(parent) {
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTabChangesFocus(true);
}

QString TMemo::Text() const {
    // The raw text keeps no-break spaces, which toPlainText would turn into plain ones. Each
    // paragraph separator becomes two characters.
    QString text = document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
    return text;
}

std::u16string TMemo::RawText() const {
    // A line break stays one character here, so offsets match the document's positions, unlike
    // those in Text().
    return document()->toRawText().toStdU16String();
}

void TMemo::focusOutEvent(QFocusEvent* event) {
    QPlainTextEdit::focusOutEvent(event);
    if (IsMoveWithinWindow(event->reason())) emit Exit();
}

// ---------------------------------------------------------------- TComboBox

TComboBox::TComboBox(QWidget* parent) : QComboBox(parent) {
    // A list that drops below the box instead of lying over it.
    setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
    // activated comes from a user's pick only, so selecting an item from code sends no Change.
    connect(this, &QComboBox::activated, this, &TComboBox::Change);
}

// ---------------------------------------------------------------- TCheckBox

bool TCheckBox::hitButton(const QPoint& pos) const {
    return rect().contains(pos);
}

// ---------------------------------------------------------------- TSpinText

TSpinText::TSpinText(TSpinEdit* spin) : TEdit(spin), spin_(spin) {}

void TSpinText::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
        spin_->Step(event->key() == Qt::Key_Up ? spin_->Increment : -spin_->Increment);
        return;
    }
    // Keys without text, such as Left or Home, skip the check and go straight to the line edit.
    const QString typed = event->text();
    if (!typed.isEmpty()) {
        form::TypedKey key;
        key.character = typed.front().unicode();
        key.enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        // Ctrl+letter types a control character (Ctrl+C, Ctrl+V, ...).
        key.control = (event->modifiers() & Qt::ControlModifier) != 0;
        if (!form::SpinAcceptsKey(key, QLocale().decimalPoint().toStdU16String())) {
            QApplication::beep();
            // Accepted, so that a refused key does not travel on to the parent widget.
            event->accept();
            return;
        }
    }
    TEdit::keyPressEvent(event);
}

void TSpinText::focusOutEvent(QFocusEvent* event) {
    TEdit::focusOutEvent(event);
    // The focus sits in this field and not in the spin box around it, so the field sends the outer
    // control's Exit.
    if (IsMoveWithinWindow(event->reason())) emit spin_->Exit();
}

// ---------------------------------------------------------------- TSpinButton

TSpinButton::TSpinButton(int direction, QWidget* parent) : QWidget(parent), direction_(direction) {
    // The arrow must not take the focus itself; ArrowPressed puts it into the text field.
    setFocusPolicy(Qt::NoFocus);
}

void TSpinButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QStyleOptionButton button;
    button.initFrom(this);
    button.state |= IsDown() ? QStyle::State_Sunken : QStyle::State_Raised;
    style()->drawPrimitive(QStyle::PE_PanelButtonBevel, &button, &painter, this);
    QStyleOption arrow;
    arrow.initFrom(this);
    arrow.rect = rect().adjusted(3, 2, -3, -2);
    if (IsDown()) arrow.rect.translate(1, 1);
    style()->drawPrimitive(direction_ > 0 ? QStyle::PE_IndicatorArrowUp : QStyle::PE_IndicatorArrowDown, &arrow,
                           &painter, this);
}

void TSpinButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    down_ = true;
    over_ = true;
    update();
    emit Pressed();
}

void TSpinButton::mouseMoveEvent(QMouseEvent* event) {
    if (!down_) return;
    const bool over = rect().contains(event->position().toPoint());
    // Reports crossings of the edge, not every move.
    if (over == over_) return;
    over_ = over;
    update();
    emit OverChanged(over);
}

void TSpinButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !down_) return;
    const bool over = rect().contains(event->position().toPoint());
    // Reset before the signal, so whoever handles Released finds the button already up.
    down_ = false;
    over_ = false;
    update();
    emit Released(over);
}

// ---------------------------------------------------------------- TSpinEdit

TSpinEdit::TSpinEdit(QWidget* parent)
    : QWidget(parent), text_(new TSpinText(this)), up_(new TSpinButton(+1, this)), down_(new TSpinButton(-1, this)) {
    text_->setObjectName(QStringLiteral("Text"));
    up_->setObjectName(QStringLiteral("UpButton"));
    down_->setObjectName(QStringLiteral("DownButton"));
    repeat_.setTimerType(Qt::PreciseTimer);
    connect(&repeat_, &QTimer::timeout, this, &TSpinEdit::RepeatTick);
    connect(text_, &TEdit::Change, this, &TSpinEdit::Change);
    // The lambdas copy the pointer, as the loop variable is gone when they run.
    for (TSpinButton* button : {up_, down_}) {
        connect(button, &TSpinButton::Pressed, this, [this, button] { ArrowPressed(button); });
        connect(button, &TSpinButton::Released, this, [this, button](bool over) { ArrowReleased(button, over); });
        connect(button, &TSpinButton::OverChanged, this, [this](bool over) { arrows_.PointerOver(over); });
    }
}

void TSpinEdit::resizeEvent(QResizeEvent*) {
    // The arrow buttons sit inside the right edge of the text box.
    constexpr int buttonWidth = 15;
    text_->setGeometry(rect());
    text_->setTextMargins(0, 0, buttonWidth, 0);
    // At height 23 half is 10, and the lower arrow gets 23 - 2 - 10 = 11 pixels, taking up the odd
    // one.
    const int half = (height() - 2) / 2;
    up_->setGeometry(width() - buttonWidth - 1, 1, buttonWidth, half);
    down_->setGeometry(width() - buttonWidth - 1, 1 + half, buttonWidth, height() - 2 - half);
}

void TSpinEdit::Step(int delta) {
    // Without a result the text stays as typed and no Change follows.
    if (const auto stepped = form::SpinSteppedText(text_->text().toStdU16String(), delta))
        text_->setText(QString::fromStdU16String(*stepped));
}

void TSpinEdit::ClampOnLeaving() {
    if (const auto clamped = form::SpinClampedText(text_->text().toStdU16String()))
        text_->setText(QString::fromStdU16String(*clamped));
}

void TSpinEdit::ArrowPressed(TSpinButton* button) {
    // The press moves the focus into the box first; the step follows on release.
    if (!text_->hasFocus()) text_->setFocus(Qt::OtherFocusReason);
    text_->selectAll();
    held_ = button;
    // Press returns the delay before the first repeat.
    repeat_.start(arrows_.Press(button->Direction()));
}

void TSpinEdit::ArrowReleased(TSpinButton*, bool over) {
    // Stopped first, so no tick can add a step after the release.
    repeat_.stop();
    held_ = nullptr;
    if (const int step = arrows_.Release(over)) Step(step);
}

void TSpinEdit::RepeatTick() {
    const form::SpinArrows::Tick tick = arrows_.TimerFired();
    // Each tick sets the delay to the next one; without a delay the repeat ends until another
    // press.
    if (tick.nextDelayMs > 0)
        repeat_.setInterval(tick.nextDelayMs);
    else
        repeat_.stop();
    if (tick.step != 0) Step(tick.step);
}

}  // namespace liedtaster::ui
