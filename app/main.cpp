// The window program: one application, one main window.

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <cstdio>
#include <cstring>

#include "Extensions.h"
#include "LaunchFiles.h"
#include "LiedtasterVersion.h"
#include "Look.h"
#include "ProcessExit.h"
#include "Unit1.h"

namespace {

// Some literals are split after an umlaut because a hex escape takes in every hex digit that
// follows: "\xB6" directly before "ffnet" would swallow both letters f. Before letters such as h
// or r no split is needed.
constexpr char kUsage[] =
    "Aufruf: Liedtaster [QT-OPTIONEN] [--] [DATEI|ORDNER]...\n"
    "Wandelt die Melodie eines Karaoke-Liedes (UltraStar-Text oder MIDI-Datei) in\n"
    "die Tastensymbole eines Spielinstruments mit nummerierten Tasten um. Das\n"
    "Fenster \xC3\xB6" "ffnet Lieder, w\xC3\xA4hlt Vorlage und Transposition, sucht die beste\n"
    "Transposition (\"Optimieren\"), bewertet Liedsammlungen und spielt die Melodie\n"
    "zum Anh\xC3\xB6ren vor. Dieselbe Umwandlung ohne Fenster: liedtaster-cli.\n"
    "\n"
    "DATEI, ein Lied (UltraStar-Text, MIDI- oder Karaoke-Datei), wird beim Start\n"
    "ge\xC3\xB6" "ffnet wie mit \"\xC3\x96" "ffnen...\"; ein ORDNER \xC3\xB6" "ffnet das Sammlungsfenster\n"
    "darauf. Von mehreren wird das erste ge\xC3\xB6" "ffnet, die \xC3\xBC" "brigen nennt eine\n"
    "Meldung. Nach -- gilt jedes Argument als Datei, auch eines mit \"-\" vorn.\n"
    "\n"
    "  --help     diese Hilfe (als einziges Argument)\n"
    "  --version  die Version ausgeben (als einziges Argument)\n"
    "\n"
    "Qt nimmt seine eigenen Optionen entgegen, etwa -platform NAME oder -style NAME;\n"
    "andere Optionen nennt die Meldung als unbekannt.\n";

}  // namespace

int main(int argc, char** argv) {
    // Answered before Qt starts, so they work without a display.
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "--version") == 0)) {
        std::fputs(std::strcmp(argv[1], "--help") == 0 ? kUsage : LIEDTASTER_VERSION_LINE "\n", stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    int code = 0;
    {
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
        // What Qt left of the arguments: its own options (-platform, -style) are gone.
        liedtaster::ui::OpenLaunchFiles(Form1, QApplication::arguments().mid(1));
        code = QApplication::exec();
    }
    // The windows have written their settings; what is left is the libraries'.
    liedtaster::ui::ExitProcess(code);
}
