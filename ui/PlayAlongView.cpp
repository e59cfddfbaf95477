#include "PlayAlongView.h"
#include "QtText.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "Transposition.h"

namespace liedtaster::ui {

namespace {

// Pixel sizes of the current line and of the next, smaller one.
constexpr int kKeyPixels[2] = {60, 30};
constexpr int kSyllablePixels[2] = {19, 13};
constexpr int kMargin = 18;
constexpr int kNoteGap = 14;
// An octave switch plays no note: a smaller digit in a frame of its own.
constexpr double kSwitchScale = 0.6;
constexpr int kSwitchPad[2] = {4, 2};
constexpr int kSwitchGap[2] = {3, 2};
constexpr int kLegendPixels = 12;

const QColor kHitColour(0, 140, 0);
const QColor kWrongColour(205, 0, 0);
const QColor kDueColour(150, 150, 150);
const QColor kComingColour(0, 0, 0);
const QColor kNeverDueColour(190, 190, 190);
const QColor kNextBackground(255, 214, 90);
const QColor kSwitchComing(110, 60, 160);
const QColor kSwitchFill(240, 232, 252);
const QColor kSwitchFrame(150, 110, 200);
const QColor kPlayheadColour(30, 120, 230);
// An adjusted note's key plays another pitch than the song's: a dashed frame.
const QColor kAdjustedFrame(225, 110, 0);
const QColor kKeyChangeColour(190, 85, 0);
const QString kAdjustedLegend = QStringLiteral("angepasst (anderer Ton als im Lied)");

// "5 (F-Dur)": a transposition with its key label, as the main window shows them.
QString TranspositionText(std::int8_t transposition, int templateItem) {
    QString text = QString::number(transposition);
    const std::u16string label = KeyLabel(transposition, templateItem);
    if (!label.empty()) text += QLatin1Char(' ') + Q(label);
    return text;
}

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
    switchSample_ = 0;
    anyAdjusted_ = false;
    setToolTip(QString());
    if (!session_) return;
    const PracticeSchedule& schedule = session_->Schedule();
    for (const PracticeLine& line : schedule.Lines)
        for (const PracticeNote& note : line.Notes) anyAdjusted_ = anyAdjusted_ || note.Adjusted;
    // Every key change of the song at a glance.
    if (schedule.Plan.size() > 1) {
        QStringList changes{QStringLiteral("Tonartwechsel: %1").arg(schedule.Plan.size() - 1)};
        for (std::size_t i = 1; i < schedule.Plan.size(); ++i)
            changes << Q(SectionText(schedule.Plan[i], schedule.Settings.TemplateItem));
        setToolTip(changes.join(QLatin1Char('\n')));
    }
    symbolAt_.resize(schedule.Lines.size());
    for (std::size_t line = 0; line < schedule.Lines.size(); ++line) {
        symbolAt_[line].assign(schedule.Lines[line].Keys.size(), -1);
        if (switchSample_) continue;
        const std::vector<char> switches = SwitchSymbols(schedule.Lines[line]);
        const auto first = std::find(switches.begin(), switches.end(), 1);
        if (first != switches.end())
            switchSample_ = schedule.Lines[line].Keys[static_cast<std::size_t>(first - switches.begin())];
    }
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

QColor TLineView::SymbolColour(int line, int index, bool current, bool isSwitch) const {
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
    const QColor coming = isSwitch ? kSwitchComing : kComingColour;
    if (current && line == line_ && index == press_) return coming;
    return symbol.TimeMs <= songMs_ ? kDueColour : coming;
}

TLineView::LineLayout TLineView::LayOut(int index, const QRect& rect, bool current) const {
    const PracticeLine& line = session_->Schedule().Lines[static_cast<std::size_t>(index)];
    const int size = current ? 0 : 1;
    const int divisor = current ? 1 : 2;
    LineLayout layout;
    layout.isSwitch = SwitchSymbols(line);
    layout.isAdjusted = AdjustedSymbols(line);
    layout.keyFont = font();
    layout.keyFont.setBold(true);
    layout.syllableFont = font();
    const auto setSizes = [&layout](int keyPixels, int syllablePixels) {
        layout.keyFont.setPixelSize(keyPixels);
        layout.switchFont = layout.keyFont;
        layout.switchFont.setPixelSize(std::max(6, static_cast<int>(std::lround(keyPixels * kSwitchScale))));
        layout.syllableFont.setPixelSize(syllablePixels);
    };
    setSizes(kKeyPixels[size], kSyllablePixels[size]);

    // A note's symbols, clipped to the line's key text: [first, end).
    const auto symbolsOf = [&line](const PracticeNote& note) {
        const std::size_t first = std::min<std::size_t>(static_cast<std::size_t>(std::max(note.FirstIndex, 0)),
                                                        line.Keys.size());
        const std::size_t count =
            std::min<std::size_t>(static_cast<std::size_t>(std::max(note.SymbolCount, 0)), line.Keys.size() - first);
        return std::pair{first, first + count};
    };
    const auto symbolWidth = [&](const QFontMetrics& keys, const QFontMetrics& switches, std::size_t k) {
        const QString symbol = Q(std::u16string_view(line.Keys).substr(k, 1));
        return layout.isSwitch[k] ? switches.horizontalAdvance(symbol) + 2 * kSwitchPad[size] + kSwitchGap[size]
                                  : keys.horizontalAdvance(symbol);
    };

    // A long line is drawn smaller until it fits the width.
    const auto naturalWidth = [&] {
        const QFontMetrics keys(layout.keyFont), switches(layout.switchFont), syllables(layout.syllableFont);
        int width = 0;
        for (const PracticeNote& note : line.Notes) {
            const auto [first, end] = symbolsOf(note);
            int symbols = 0;
            for (std::size_t k = first; k < end; ++k) symbols += symbolWidth(keys, switches, k);
            width += std::max(symbols, syllables.horizontalAdvance(Q(note.Syllable))) + kNoteGap / divisor;
        }
        return width;
    };
    const int available = std::max(1, rect.width() - 2 * kMargin);
    const int natural = naturalWidth();
    if (natural > available) {
        const double scale = static_cast<double>(available) / natural;
        setSizes(std::max(8, static_cast<int>(kKeyPixels[size] * scale)),
                 std::max(7, static_cast<int>(kSyllablePixels[size] * scale)));
    }
    const QFontMetrics keys(layout.keyFont), switches(layout.switchFont), syllables(layout.syllableFont);
    // The keys and their syllables, centred in the line's band.
    const int blockHeight = keys.height() + 2 + syllables.height();
    layout.top = rect.top() + std::max(0, (rect.height() - blockHeight) / 2);
    layout.keyBaseline = layout.top + keys.ascent();
    layout.syllableBaseline = layout.keyBaseline + keys.descent() + syllables.ascent() + 2;
    layout.bottom = layout.syllableBaseline + syllables.descent();

    layout.symbols.assign(line.Keys.size(), QRect());
    int x = rect.left() + kMargin;
    int end = x;
    for (const PracticeNote& note : line.Notes) {
        layout.noteX.push_back(x);
        const auto [first, last] = symbolsOf(note);
        int keyX = x;
        for (std::size_t k = first; k < last; ++k) {
            const int width = symbolWidth(keys, switches, k);
            if (layout.isSwitch[k]) {
                const int pad = kSwitchPad[size];
                layout.symbols[k] = QRect(keyX, layout.keyBaseline - switches.ascent() - pad,
                                          width - kSwitchGap[size], switches.height() + 2 * pad);
            } else {
                layout.symbols[k] = QRect(keyX, layout.top, width, keys.height());
            }
            keyX += width;
        }
        const int cell = std::max(keyX - x, syllables.horizontalAdvance(Q(note.Syllable)));
        end = x + cell;
        x += cell + kNoteGap / divisor;
    }
    layout.noteX.push_back(end);
    return layout;
}

int TLineView::CurrentLine() const {
    const auto count = static_cast<int>(session_->Schedule().Lines.size());
    return std::clamp(line_, 0, count - 1);
}

QRect TLineView::CurrentBand() const {
    const int bigHeight = height() * 5 / 8;
    return QRect(0, 24, width(), bigHeight - 24);
}

int TLineView::PlayheadXIn(const LineLayout& layout, const QRect& rect) const {
    const std::optional<double> playhead = session_->Playhead();
    const int notes = static_cast<int>(layout.noteX.size()) - 1;
    if (!playhead || notes <= 0) return -1;
    const double p = std::clamp(*playhead, -1.0, static_cast<double>(notes));
    if (p < 0) {
        // Coming in from the line's left edge.
        const double from = rect.left() + 4;
        return static_cast<int>(std::lround(layout.noteX[0] + p * (layout.noteX[0] - from)));
    }
    const int note = std::min(static_cast<int>(p), notes - 1);
    const double fraction = p - note;
    const auto from = static_cast<double>(layout.noteX[static_cast<std::size_t>(note)]);
    const auto to = static_cast<double>(layout.noteX[static_cast<std::size_t>(note) + 1]);
    return static_cast<int>(std::lround(from + fraction * (to - from)));
}

int TLineView::PlayheadX() const {
    if (!session_ || session_->Schedule().Lines.empty()) return -1;
    const QRect band = CurrentBand();
    return PlayheadXIn(LayOut(CurrentLine(), band, true), band);
}

QRect TLineView::SymbolRect(int index) const {
    if (!session_ || session_->Schedule().Lines.empty()) return {};
    const LineLayout layout = LayOut(CurrentLine(), CurrentBand(), true);
    if (index < 0 || static_cast<std::size_t>(index) >= layout.symbols.size()) return {};
    return layout.symbols[static_cast<std::size_t>(index)];
}

QRect TLineView::LegendRect() const {
    if (!session_ || !switchSample_) return {};
    QFont legend = font();
    legend.setPixelSize(kLegendPixels);
    QFont sample = legend;
    sample.setBold(true);
    const QFontMetrics text(legend), digit(sample);
    const int width = digit.horizontalAdvance(QChar(switchSample_)) + 2 * kSwitchPad[1] + 5 +
                      text.horizontalAdvance(QStringLiteral("Oktavwechsel (kein Ton)"));
    return QRect(this->width() - kMargin - width, 5, width, 18);
}

bool TLineView::SymbolAdjusted(int index) const {
    if (!session_ || session_->Schedule().Lines.empty()) return false;
    const std::vector<char> adjusted = AdjustedSymbols(session_->Schedule().Lines[static_cast<std::size_t>(CurrentLine())]);
    return index >= 0 && static_cast<std::size_t>(index) < adjusted.size() && adjusted[static_cast<std::size_t>(index)];
}

QRect TLineView::AdjustedLegendRect() const {
    if (!session_ || !anyAdjusted_) return {};
    QFont legend = font();
    legend.setPixelSize(kLegendPixels);
    const QFontMetrics text(legend);
    const int width = kLegendPixels + 2 * kSwitchPad[1] + 5 + text.horizontalAdvance(kAdjustedLegend);
    // Left of the switches' legend when there is one.
    const QRect switches = LegendRect();
    const int right = switches.isEmpty() ? this->width() - kMargin : switches.left() - 16;
    return QRect(right - width, 5, width, 18);
}

void TLineView::DrawAdjustedLegend(QPainter& painter) const {
    const QRect area = AdjustedLegendRect();
    if (area.isEmpty()) return;
    QFont legend = font();
    legend.setPixelSize(kLegendPixels);
    QFont sample = legend;
    sample.setBold(true);
    const QRect box(area.left(), area.top() + 1, kLegendPixels + 2 * kSwitchPad[1], area.height() - 2);
    painter.setPen(QPen(kAdjustedFrame, 1.5, Qt::DashLine));
    painter.drawRoundedRect(QRectF(box).adjusted(0.75, 0.75, -0.75, -0.75), 3, 3);
    painter.setFont(sample);
    painter.setPen(kComingColour);
    painter.drawText(box, Qt::AlignCenter, QStringLiteral("1"));
    painter.setFont(legend);
    painter.setPen(QColor(110, 110, 110));
    painter.drawText(QRect(box.right() + 6, area.top(), area.right() - box.right() - 5, area.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, kAdjustedLegend);
}

const Section* TLineView::KeyChangeAt(int index) const {
    if (!session_) return nullptr;
    const SectionPlan& plan = session_->Schedule().Plan;
    const Section* change = nullptr;
    for (std::size_t i = 1; i < plan.size(); ++i)
        if (plan[i].FirstLine == index) change = &plan[i];
    return change;
}

QString TLineView::KeyText() const {
    if (!session_ || session_->Schedule().Plan.size() <= 1 || session_->Schedule().Lines.empty()) return {};
    const PracticeSchedule& schedule = session_->Schedule();
    const int line = CurrentLine();
    const QString key = TranspositionText(TranspositionOfLine(schedule.Plan, line), schedule.Settings.TemplateItem);
    return KeyChangeAt(line) ? QStringLiteral("Tonartwechsel: ") + key : QStringLiteral("Transponieren: ") + key;
}

void TLineView::DrawLegend(QPainter& painter) const {
    const QRect area = LegendRect();
    if (area.isEmpty()) return;
    QFont legend = font();
    legend.setPixelSize(kLegendPixels);
    QFont sample = legend;
    sample.setBold(true);
    const QString digit = QChar(switchSample_);
    const QRect box(area.left(), area.top() + 1, QFontMetrics(sample).horizontalAdvance(digit) + 2 * kSwitchPad[1],
                    area.height() - 2);
    QPainterPath frame;
    frame.addRoundedRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    painter.fillPath(frame, kSwitchFill);
    painter.setPen(kSwitchFrame);
    painter.drawPath(frame);
    painter.setFont(sample);
    painter.setPen(kSwitchComing);
    painter.drawText(box, Qt::AlignCenter, digit);
    painter.setFont(legend);
    painter.setPen(QColor(110, 110, 110));
    painter.drawText(QRect(box.right() + 6, area.top(), area.right() - box.right() - 5, area.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Oktavwechsel (kein Ton)"));
}

void TLineView::DrawLine(QPainter& painter, int index, const QRect& rect, bool current) const {
    const PracticeLine& line = session_->Schedule().Lines[static_cast<std::size_t>(index)];
    const LineLayout layout = LayOut(index, rect, current);
    const bool inView = current && index == line_;
    const int size = current ? 0 : 1;

    // Grounds first: the next symbol's, the switches' frames.
    for (std::size_t k = 0; k < layout.symbols.size(); ++k) {
        const QRect& box = layout.symbols[k];
        if (box.isNull()) continue;
        const bool next = inView && static_cast<int>(k) == press_;
        QPainterPath ground;
        if (layout.isSwitch[k]) {
            ground.addRoundedRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
            painter.fillPath(ground, next ? kNextBackground : kSwitchFill);
            painter.setPen(QPen(kSwitchFrame, current ? 1.5 : 1));
            painter.drawPath(ground);
        } else if (next) {
            ground.addRoundedRect(QRectF(box.left() - 3, box.top(), box.width() + 6, box.height()), 6, 6);
            painter.fillPath(ground, kNextBackground);
        }
        if (layout.isAdjusted[k] && !layout.isSwitch[k]) {
            painter.setPen(QPen(kAdjustedFrame, current ? 2.5 : 1.5, Qt::DashLine));
            painter.drawRoundedRect(QRectF(box.left() - 3, box.top(), box.width() + 6, box.height()), 6, 6);
        }
    }

    // The playhead, under the symbols so they stay readable.
    if (inView) {
        const int x = PlayheadXIn(layout, rect);
        if (x >= 0) {
            painter.setPen(QPen(kPlayheadColour, 3, Qt::SolidLine, Qt::FlatCap));
            painter.drawLine(QPointF(x, layout.top - 2), QPointF(x, layout.bottom + 2));
            QPainterPath tip;
            tip.moveTo(x - 6, layout.top - 10);
            tip.lineTo(x + 6, layout.top - 10);
            tip.lineTo(x, layout.top - 2);
            tip.closeSubpath();
            painter.fillPath(tip, kPlayheadColour);
        }
    }

    for (std::size_t k = 0; k < layout.symbols.size(); ++k) {
        const QRect& box = layout.symbols[k];
        if (box.isNull()) continue;
        const bool isSwitch = layout.isSwitch[k] != 0;
        painter.setFont(isSwitch ? layout.switchFont : layout.keyFont);
        painter.setPen(SymbolColour(index, static_cast<int>(k), current, isSwitch));
        painter.drawText(isSwitch ? box.left() + kSwitchPad[size] : box.left(), layout.keyBaseline,
                         Q(std::u16string_view(line.Keys).substr(k, 1)));
    }
    painter.setFont(layout.syllableFont);
    painter.setPen(current ? QColor(60, 60, 60) : QColor(130, 130, 130));
    for (std::size_t n = 0; n < line.Notes.size(); ++n)
        painter.drawText(layout.noteX[n], layout.syllableBaseline, Q(line.Notes[n].Syllable));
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
    const int current = CurrentLine();
    const QString lineText = QStringLiteral("Zeile %1 von %2").arg(current + 1).arg(count);
    painter.drawText(QRect(kMargin, 6, width() - 2 * kMargin, 16), Qt::AlignLeft | Qt::AlignVCenter, lineText);
    // The key of this line, a key change here in its own colour.
    if (const QString key = KeyText(); !key.isEmpty()) {
        QFont keyFont = small;
        const bool change = KeyChangeAt(current) != nullptr;
        keyFont.setBold(change);
        painter.setFont(keyFont);
        painter.setPen(change ? kKeyChangeColour : QColor(110, 110, 110));
        const int x = kMargin + QFontMetrics(small).horizontalAdvance(lineText) + 16;
        painter.drawText(QRect(x, 6, std::max(0, width() - x - kMargin), 16), Qt::AlignLeft | Qt::AlignVCenter, key);
        painter.setFont(small);
        painter.setPen(QColor(110, 110, 110));
    }
    // Count-in: the beats still to come before the song time reaches zero.
    const double songMs = session_->SongMs();
    const double quarter = session_->Schedule().QuarterMs;
    if (session_->Playing() && songMs < 0 && quarter > 0)
        painter.drawText(QRect(kMargin, 6, width() - 2 * kMargin, 16), Qt::AlignHCenter | Qt::AlignVCenter,
                         QStringLiteral("Einzählen: %1").arg(static_cast<int>(-songMs / quarter) + 1));
    DrawLegend(painter);
    DrawAdjustedLegend(painter);

    const int bigHeight = height() * 5 / 8;
    DrawLine(painter, current, CurrentBand(), true);
    if (current + 1 < count) {
        painter.setPen(QColor(225, 225, 225));
        painter.drawLine(kMargin, bigHeight, width() - kMargin, bigHeight);
        DrawLine(painter, current + 1, QRect(0, bigHeight + 4, width(), height() - bigHeight - 8), false);
        // The key changes with the next line: the player is told before it comes.
        if (const Section* change = KeyChangeAt(current + 1)) {
            QFont note = small;
            note.setPixelSize(kLegendPixels);
            note.setBold(true);
            painter.setFont(note);
            painter.setPen(kKeyChangeColour);
            painter.drawText(QRect(kMargin, bigHeight + 3, width() - 2 * kMargin, 16), Qt::AlignRight | Qt::AlignVCenter,
                             QStringLiteral("Nächste Zeile: Tonartwechsel auf ") +
                                 TranspositionText(change->Transposition, session_->Schedule().Settings.TemplateItem));
        }
    }
}

}  // namespace liedtaster::ui
