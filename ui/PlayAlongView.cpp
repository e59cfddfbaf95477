#include "PlayAlongView.h"
#include "QtText.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace liedtaster::ui {

namespace {

// Pixel sizes of the current line and of the next, smaller one.
constexpr int kKeyPixels[2] = {60, 30};
constexpr int kSyllablePixels[2] = {19, 13};
constexpr int kMargin = 18;
constexpr int kNoteGap = 14;

const QColor kHitColour(0, 140, 0);
const QColor kWrongColour(205, 0, 0);
const QColor kDueColour(150, 150, 150);
const QColor kComingColour(0, 0, 0);
const QColor kNeverDueColour(190, 190, 190);
const QColor kNextBackground(255, 214, 90);

}  // namespace

TLineView::TLineView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("LineView"));
    setAutoFillBackground(true);
    QPalette paper = palette();
    paper.setColor(QPalette::Window, Qt::white);
    setPalette(paper);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

QSize TLineView::sizeHint() const { return {820, 230}; }
QSize TLineView::minimumSizeHint() const { return {320, 150}; }

void TLineView::SetSession(const PracticeSession* session) {
    session_ = session;
    IndexSymbols();
    Refresh();
}

void TLineView::IndexSymbols() {
    symbolAt_.clear();
    if (!session_) return;
    const PracticeSchedule& schedule = session_->Schedule();
    symbolAt_.resize(schedule.Lines.size());
    for (std::size_t line = 0; line < schedule.Lines.size(); ++line)
        symbolAt_[line].assign(schedule.Lines[line].Keys.size(), -1);
    for (std::size_t i = 0; i < schedule.Symbols.size(); ++i) {
        const DueSymbol& symbol = schedule.Symbols[i];
        if (symbol.Line < 0 || static_cast<std::size_t>(symbol.Line) >= symbolAt_.size()) continue;
        auto& row = symbolAt_[static_cast<std::size_t>(symbol.Line)];
        if (symbol.Index >= 0 && static_cast<std::size_t>(symbol.Index) < row.size())
            row[static_cast<std::size_t>(symbol.Index)] = static_cast<int>(i);
    }
}

void TLineView::Refresh() {
    if (session_) {
        line_ = session_->Line();
        press_ = session_->PressIndex();
        songMs_ = session_->SongMs();
    } else {
        line_ = press_ = 0;
        songMs_ = 0;
    }
    update();
}

QColor TLineView::SymbolColour(int line, int index, bool current) const {
    if (line < 0 || static_cast<std::size_t>(line) >= symbolAt_.size()) return kNeverDueColour;
    const auto& row = symbolAt_[static_cast<std::size_t>(line)];
    if (index < 0 || static_cast<std::size_t>(index) >= row.size() || row[static_cast<std::size_t>(index)] < 0)
        return kNeverDueColour;
    const auto symbolIndex = static_cast<std::size_t>(row[static_cast<std::size_t>(index)]);
    const DueSymbol& symbol = session_->Schedule().Symbols[symbolIndex];
    if (symbol.Kind == SymbolKind::Unplayable) return kNeverDueColour;
    const auto& states = session_->States();
    if (symbolIndex < states.size()) {
        const SymbolState& state = states[symbolIndex];
        if (state.Result == SymbolResult::Missed || state.Faulted) return kWrongColour;
        if (state.Result == SymbolResult::Hit) return kHitColour;
    }
    if (current && line == line_ && index == press_) return kComingColour;
    return symbol.TimeMs <= songMs_ ? kDueColour : kComingColour;
}

void TLineView::DrawLine(QPainter& painter, int index, const QRect& rect, bool current) const {
    const PracticeLine& line = session_->Schedule().Lines[static_cast<std::size_t>(index)];
    const int size = current ? 0 : 1;
    const int divisor = current ? 1 : 2;
    QFont keyFont = font();
    keyFont.setBold(true);
    keyFont.setPixelSize(kKeyPixels[size]);
    QFont syllableFont = font();
    syllableFont.setPixelSize(kSyllablePixels[size]);

    // A note's keys, clipped to the line's key text.
    const auto keysOf = [&line](const PracticeNote& note) {
        const std::size_t first = std::min<std::size_t>(static_cast<std::size_t>(std::max(note.FirstIndex, 0)),
                                                        line.Keys.size());
        const std::size_t count =
            std::min<std::size_t>(static_cast<std::size_t>(std::max(note.SymbolCount, 0)), line.Keys.size() - first);
        return std::u16string_view(line.Keys).substr(first, count);
    };

    // A long line is drawn smaller until it fits the width.
    const auto widthAt = [&](const QFont& keys, const QFont& syllables) {
        const QFontMetrics keyMetrics(keys), syllableMetrics(syllables);
        int width = 0;
        for (const PracticeNote& note : line.Notes)
            width += std::max(keyMetrics.horizontalAdvance(Q(keysOf(note))),
                              syllableMetrics.horizontalAdvance(Q(note.Syllable))) +
                     kNoteGap / divisor;
        return width;
    };
    const int available = std::max(1, rect.width() - 2 * kMargin);
    const int natural = widthAt(keyFont, syllableFont);
    if (natural > available) {
        const double scale = static_cast<double>(available) / natural;
        keyFont.setPixelSize(std::max(8, static_cast<int>(keyFont.pixelSize() * scale)));
        syllableFont.setPixelSize(std::max(7, static_cast<int>(syllableFont.pixelSize() * scale)));
    }
    const QFontMetrics keyMetrics(keyFont), syllableMetrics(syllableFont);
    // The keys and their syllables, centred in the line's band.
    const int blockHeight = keyMetrics.height() + 2 + syllableMetrics.height();
    const int top = rect.top() + std::max(0, (rect.height() - blockHeight) / 2);
    const int keyBaseline = top + keyMetrics.ascent();
    const int syllableBaseline = keyBaseline + keyMetrics.descent() + syllableMetrics.ascent() + 2;

    int x = rect.left() + kMargin;
    for (const PracticeNote& note : line.Notes) {
        const std::u16string_view keys = keysOf(note);
        const QString syllable = Q(note.Syllable);
        const int keysWidth = keyMetrics.horizontalAdvance(Q(keys));
        const int cell = std::max(keysWidth, syllableMetrics.horizontalAdvance(syllable));
        int keyX = x;
        painter.setFont(keyFont);
        for (std::size_t k = 0; k < keys.size(); ++k) {
            const int symbolIndex = note.FirstIndex + static_cast<int>(k);
            const QString symbol = Q(keys.substr(k, 1));
            const int width = keyMetrics.horizontalAdvance(symbol);
            if (current && index == line_ && symbolIndex == press_) {
                QPainterPath box;
                box.addRoundedRect(QRectF(keyX - 3, top, width + 6, keyMetrics.height()), 6, 6);
                painter.fillPath(box, kNextBackground);
            }
            painter.setPen(SymbolColour(index, symbolIndex, current));
            painter.drawText(keyX, keyBaseline, symbol);
            keyX += width;
        }
        painter.setFont(syllableFont);
        painter.setPen(current ? QColor(60, 60, 60) : QColor(130, 130, 130));
        painter.drawText(x, syllableBaseline, syllable);
        x += cell + kNoteGap / divisor;
    }
}

void TLineView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (!session_) return;
    const auto& lines = session_->Schedule().Lines;
    const int count = static_cast<int>(lines.size());
    QFont small = font();
    painter.setFont(small);
    painter.setPen(QColor(110, 110, 110));
    if (count == 0) {
        painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("Keine Tastenzeilen"));
        return;
    }
    const int current = std::clamp(line_, 0, count - 1);
    painter.drawText(QRect(kMargin, 6, width() - 2 * kMargin, 16), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("Zeile %1 von %2").arg(current + 1).arg(count));
    // Count-in: the beats still to come before the song time reaches zero.
    const double songMs = session_->SongMs();
    const double quarter = session_->Schedule().QuarterMs;
    if (session_->Playing() && songMs < 0 && quarter > 0)
        painter.drawText(QRect(kMargin, 6, width() - 2 * kMargin, 16), Qt::AlignRight | Qt::AlignVCenter,
                         QStringLiteral("Einzählen: %1").arg(static_cast<int>(-songMs / quarter) + 1));

    const int bigHeight = height() * 5 / 8;
    DrawLine(painter, current, QRect(0, 24, width(), bigHeight - 24), true);
    if (current + 1 < count) {
        painter.setPen(QColor(225, 225, 225));
        painter.drawLine(kMargin, bigHeight, width() - kMargin, bigHeight);
        DrawLine(painter, current + 1, QRect(0, bigHeight + 4, width(), height() - bigHeight - 8), false);
    }
}

}  // namespace liedtaster::ui
