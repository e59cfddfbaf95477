#include "Look.h"

#include <QApplication>
#include <QColor>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

#include "Unit1.h"

namespace liedtaster::ui {

void ApplyClassicLook(QApplication& app) {
    // The "Windows" style is built into qtbase, so it exists on every
    // platform; create() gives null only for a Qt built without it.
    if (QStyle* style = QStyleFactory::create(QStringLiteral("Windows"))) app.setStyle(style);
    app.setFont(ClassicFont());
}

void SetUpSideWindow(QWidget& window) {
    window.setAttribute(Qt::WA_DeleteOnClose);
    window.setAttribute(Qt::WA_QuitOnClose, false);  // closing the main window ends the program
    window.setFont(ClassicFont());
    QPalette face = window.palette();
    face.setColor(QPalette::Window, QColor(240, 240, 240));  // button face, as the main window
    window.setPalette(face);
    window.setAutoFillBackground(true);
}

}  // namespace liedtaster::ui
