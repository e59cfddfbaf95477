#pragma once
// Controls that behave like the classic Windows ones where Qt's own differ:
// change events only on actual changes, exit events only when the focus
// moves within the window, check boxes clickable over their whole rectangle,
// and a spin box with its own typing filter, stepping and clamping.

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>
#include <QWidget>
#include <string>

#include "ControlRules.h"
#include "FormControls.h"

namespace liedtaster::ui {

// Whether a focus change moves the focus to another control of the same
// window (and not to another program, a popup or a modal box).
bool IsMoveWithinWindow(Qt::FocusReason reason);

// One-line edit box. Change comes only when the text really changes, typed
// or set from code; entering the box other than by a mouse press selects
// its whole text.
class TEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TEdit(QWidget* parent = nullptr);

signals:
    void Change();

protected:
    void focusInEvent(QFocusEvent* event) override;

private:
    form::TextChangeFilter changes_;
};

// Multi-line text box. Exit comes when the focus moves to another control of
// the window; the Tab key leaves the box.
class TMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TMemo(QWidget* parent = nullptr);

    // The text as lines separated by CR LF, as the box holds them.
    QString Text() const;
    // The text with the box's own paragraph separators (U+2029) between
    // lines: cheaper to take for a long song.
    std::u16string RawText() const;

signals:
    void Exit();

protected:
    void focusOutEvent(QFocusEvent* event) override;
};

// Drop-down list; Change comes only on the user's choice.
class TComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TComboBox(QWidget* parent = nullptr);

signals:
    void Change();
};

// Check box that toggles on a click anywhere in its rectangle.
class TCheckBox : public QCheckBox {
    Q_OBJECT
public:
    using QCheckBox::QCheckBox;

protected:
    bool hitButton(const QPoint& pos) const override;
};

class TSpinEdit;

// The text part of the spin box.
class TSpinText : public TEdit {
    Q_OBJECT
public:
    explicit TSpinText(TSpinEdit* spin);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    TSpinEdit* spin_;
};

// One arrow button of the spin box; it never takes the focus.
class TSpinButton : public QWidget {
    Q_OBJECT
public:
    TSpinButton(int direction, QWidget* parent);
    int Direction() const { return direction_; }
    bool IsDown() const { return down_ && over_; }

signals:
    void Pressed();
    void Released(bool over);
    void OverChanged(bool over);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int direction_;
    bool down_ = false;
    bool over_ = false;
};

// Spin box: a one-line text box with up and down arrow buttons.
class TSpinEdit : public QWidget {
    Q_OBJECT
public:
    static constexpr int RepeatPauseMs = form::SpinArrows::RepeatPauseMs;
    static constexpr int RepeatIntervalMs = form::SpinArrows::RepeatIntervalMs;

    explicit TSpinEdit(QWidget* parent = nullptr);

    QString text() const { return text_->text(); }
    void setText(const QString& text) { text_->setText(text); }
    TSpinText* Editor() const { return text_; }
    TSpinButton* UpButton() const { return up_; }
    TSpinButton* DownButton() const { return down_; }

    static constexpr int MinValue = form::SpinEdit1Min;
    static constexpr int MaxValue = form::SpinEdit1Max;
    static constexpr int Increment = form::SpinEdit1Increment;

    // Reads the text (unreadable counts as MinValue), adds delta, limits the
    // result and writes it back.
    void Step(int delta);
    // Replaces a readable number outside the limits by the nearer limit.
    void ClampOnLeaving();
    // The hold-to-repeat timer of the arrows, for tests to read its delay.
    const QTimer& RepeatTimer() const { return repeat_; }

signals:
    void Change();
    // The focus moved from the box to another control of the window.
    void Exit();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void ArrowPressed(TSpinButton* button);
    void ArrowReleased(TSpinButton* button, bool over);
    void RepeatTick();

    TSpinText* text_;
    TSpinButton* up_;
    TSpinButton* down_;
    TSpinButton* held_ = nullptr;
    form::SpinArrows arrows_;
    QTimer repeat_;
};

}  // namespace liedtaster::ui
