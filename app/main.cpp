// The window program: one application, one main window.

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <cstdio>
#include <cstring>

#include "Extensions.h"
#include "LiedtasterVersion.h"
#include "Look.h"
#include "Unit1.h"

namespace {

constexpr char kUsage[] =
    "Aufruf: Liedtaster [QT-OPTIONEN]\n"
    "Wandelt die Melodie eines Karaoke-Liedes (UltraStar-Text oder MIDI-Datei) in\n"
    "die Tastensymbole eines Spielinstruments mit nummerierten Tasten um. Das\n"
    "Fenster \xC3\xB6" "ffnet Lieder, w\xC3\xA4hlt Vorlage und Transposition, sucht die beste\n"
    "Transposition (\"Optimieren\"), bewertet Liedsammlungen und spielt die Melodie\n"
    "zum Anh\xC3\xB6ren vor. Dieselbe Umwandlung ohne Fenster: liedtaster-cli.\n"
    "\n"
    "  --help     diese Hilfe (als einziges Argument)\n"
    "  --version  die Version ausgeben (als einziges Argument)\n"
    "\n"
    "Weitere Optionen nimmt Qt entgegen, etwa -platform NAME oder -style NAME.\n";

}  // namespace

int main(int argc, char** argv) {
    // Answered before Qt starts, so they work without a display.
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "--version") == 0)) {
        std::fputs(std::strcmp(argv[1], "--help") == 0 ? kUsage : LIEDTASTER_VERSION_LINE "\n", stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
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
