// The window program: one application, one main window.

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "Extensions.h"
#include "Look.h"
#include "Unit1.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    liedtaster::ui::ApplyClassicLook(app);
    // The system's own dialogs (file dialog, message box buttons) in German.
    QTranslator qtTranslator;
    if (qtTranslator.load(QLocale(QLocale::German), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTranslator);

    liedtaster::ui::TForm1 Form1;
    liedtaster::ui::Extend(Form1);
    Form1.show();
    return QApplication::exec();
}
