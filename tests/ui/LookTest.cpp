// Under the program's look every caption fits its control and no frame line
// or label runs into a neighbouring control, with the window's fixed layout.

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOption>
#include <QTest>

#include "UiTesting.h"

using namespace liedtaster::ui;
using namespace liedtaster::ui::testing;

namespace {

QString Describe(const QRect& r) {
    return QStringLiteral("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Where the style draws text inside area, as its controls draw captions.
QRect TextRect(const QWidget* widget, const QRect& area, const QString& text, int alignment) {
    return widget->style()->itemTextRect(widget->fontMetrics(), area, alignment, widget->isEnabled(), text);
}

// The room the font gives the caption's letters where the style places it.
QRect LetterRect(const QWidget* widget, const QRect& area, const QString& text, int alignment) {
    const QRect placed = TextRect(widget, area, text, alignment);
    return QRect(placed.left(), placed.top(), widget->fontMetrics().horizontalAdvance(text), placed.height());
}

// The row of the group box frame's top line: the first row, below the top
// edge, at the given column of the empty box as the style draws it.
int FrameLineRow(const QGroupBox* box, int column) {
    QGroupBox probe(box->title());
    probe.setFont(box->font());
    probe.resize(box->size());
    const QImage image = probe.grab().toImage();
    for (int y = 1; y < image.height(); ++y)
        if (image.pixel(column, y) != image.pixel(column, 0)) return y;
    return -1;
}

QStyleOptionGroupBox GroupBoxOption(const QGroupBox* box) {
    QStyleOptionGroupBox option;
    option.initFrom(box);
    option.text = box->title();
    option.textAlignment = box->alignment();
    option.lineWidth = 1;
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    return option;
}

// The labels of the output group box, each with the control that follows it
// on its row (null: the group box's own right edge).
struct LabelRow {
    const char* label;
    const char* next;
};
constexpr LabelRow kLabelRows[] = {
    {"Label1", "SpinEdit1"}, {"Label2", "Label7"}, {"Label7", "CheckBox1"},
    {"Label3", "Label4"},    {"Label4", nullptr},  {"Label5", "Label6"}, {"Label6", nullptr},
};

}  // namespace

class LookTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        UseOwnSettings();
        UseProgramLook();
    }

    void checkBoxCaptionsFit() {
        Window w;
        for (const char* name : {"CheckBox1", "CheckBox2", "CheckBox3"}) {
            auto* check = w.Control<QCheckBox>(QString::fromLatin1(name));
            QStyleOptionButton option;
            option.initFrom(check);
            option.text = check->text();
            option.state |= QStyle::State_On;
            const QRect contents = check->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, check);
            const QRect text = LetterRect(check, contents, check->text(), Qt::AlignLeft | Qt::AlignVCenter);
            QVERIFY2(contents.contains(text) && check->rect().contains(contents),
                     qPrintable(QStringLiteral("%1 \"%2\": text %3 outside %4")
                                    .arg(QLatin1String(name), check->text(), Describe(text), Describe(contents))));
        }
    }

    void pushButtonCaptionsFit() {
        Window w;
        for (const char* name : {"Button2", "Button3", "Button4", "Button5"}) {
            auto* button = w.Control<QPushButton>(QString::fromLatin1(name));
            QStyleOptionButton option;
            option.initFrom(button);
            option.text = button->text();
            const QRect contents = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
            const QRect text = TextRect(button, contents, button->text(), Qt::AlignCenter);
            QVERIFY2(contents.contains(text),
                     qPrintable(QStringLiteral("%1 \"%2\": text %3 outside %4")
                                    .arg(QLatin1String(name), button->text(), Describe(text), Describe(contents))));
        }
    }

    // The caption sits inside the box, and the frame's top line passes above
    // the controls in it instead of through them.
    void groupBoxTitlesFit() {
        Window w;
        for (QGroupBox* box : w.form.GroupBoxes) {
            const QStyleOptionGroupBox option = GroupBoxOption(box);
            QStyle* style = box->style();
            const QRect label = style->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
            const QRect frame = style->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxFrame, box);
            const QRect text = TextRect(box, label, box->title(), Qt::AlignLeft | Qt::AlignVCenter);
            const QString where = box->objectName() + QStringLiteral(" \"") + box->title() + QStringLiteral("\"");
            QVERIFY2(label.contains(text) && box->rect().contains(label) && label.right() < frame.right(),
                     qPrintable(where + QStringLiteral(": title %1 in %2, frame %3")
                                            .arg(Describe(text), Describe(label), Describe(frame))));
            const int line = FrameLineRow(box, std::min(label.right() + 3, box->width() - 3));
            for (QWidget* child : box->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                if (child->isHidden()) continue;
                QVERIFY2(line >= 0 && line < child->y() && !child->geometry().intersects(label),
                         qPrintable(where + QStringLiteral(": frame line at row %1 and title %2 meet %3 %4")
                                                .arg(line)
                                                .arg(Describe(label), child->objectName(),
                                                     Describe(child->geometry()))));
            }
        }
    }

    void labelsStayOffTheirNeighbours() {
        Window w;
        const auto check = [&w](const LabelRow& row) {
            auto* label = w.Control<QLabel>(QString::fromLatin1(row.label));
            const int right = label->x() + label->sizeHint().width();
            int limit = w.form.GroupBox(6)->contentsRect().right() + 1;
            if (row.next) limit = w.Control(QString::fromLatin1(row.next))->x();
            QVERIFY2(label->width() >= label->sizeHint().width() && right <= limit,
                     qPrintable(QStringLiteral("%1 \"%2\" ends at %3, next control at %4")
                                    .arg(QLatin1String(row.label), label->text())
                                    .arg(right)
                                    .arg(limit)));
        };
        for (const LabelRow& row : kLabelRows) {
            check(row);
            if (QTest::currentTestFailed()) return;
        }

        // The key label with every text it shows: the major keys of item 0
        // and the Dorian ones of item 2, "(Fis-Dur)" and "(dis-Dorisch)" among them.
        QStringList seen;
        for (const int item : {0, 2}) {
            w.form.ComboBox2->setCurrentIndex(item);
            w.form.ComboBox2Change();
            for (int t = 1; t <= 12; ++t) {
                w.form.SpinEdit1->setText(QString::number(t));
                seen << w.form.Label7->text();
                check(kLabelRows[2]);
                if (QTest::currentTestFailed()) return;
            }
        }
        QVERIFY(seen.contains(QStringLiteral("(Fis-Dur)")));
        QVERIFY(seen.contains(QStringLiteral("(dis-Dorisch)")));
    }
};

LIEDTASTER_TEST_MAIN(LookTest)
#include "LookTest.moc"
