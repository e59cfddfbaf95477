#include "Look.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

#include "Unit1.h"

namespace liedtaster::ui {

void ApplyClassicLook(QApplication& app) {
    // The "Windows" style is built into qtbase, so it exists on every
    // platform; create() gives null only for a Qt built without it.
    if (QStyle* style = QStyleFactory::create(QStringLiteral("Windows"))) app.setStyle(style);
    app.setFont(ClassicFont());
}

}  // namespace liedtaster::ui
