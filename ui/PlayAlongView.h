#pragma once
// The practice window's picture of the song: the current line's key symbols
// in large type with each note's syllable below, coloured by how the player
// did, and the next line smaller underneath.

#include <QWidget>
#include <vector>

#include "PlayAlong.h"

namespace liedtaster::ui {

class TLineView : public QWidget {
    Q_OBJECT
    // Index of the current line among the key text's lines.
    Q_PROPERTY(int line READ Line)
    // Index, within that line's key symbols, of the next symbol to press.
    Q_PROPERTY(int press READ Press)

public:
    explicit TLineView(QWidget* parent = nullptr);

    // The session drawn (null for none); it must outlive the view or be
    // replaced first. Called again after the session's schedule changed.
    void SetSession(const PracticeSession* session);
    // Takes the session's position and repaints.
    void Refresh();

    int Line() const { return line_; }
    int Press() const { return press_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void IndexSymbols();
    // Draws line index within rect; big for the current line.
    void DrawLine(QPainter& painter, int index, const QRect& rect, bool current) const;
    QColor SymbolColour(int line, int index, bool current) const;

    const PracticeSession* session_ = nullptr;
    // Per line, per key symbol: its index in the schedule's Symbols, -1 when never due.
    std::vector<std::vector<int>> symbolAt_;
    int line_ = 0, press_ = 0;
    double songMs_ = 0;
};

}  // namespace liedtaster::ui
