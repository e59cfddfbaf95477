// Command-line companion: prints what the window's output box would show for
// a song file and the same settings.

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "CliMain.h"
#include "CliPreview.h"
#include "Conversion.h"
#include "IntegerText.h"
#include "KeyLayouts.h"
#include "Messages.h"
#include "SongBytes.h"
#include "SongFile.h"
#include "SongReader.h"
#include "SongSource.h"
#include "TextFile.h"
#include "Transposition.h"

using namespace liedtaster;

namespace {

constexpr std::string_view kUsage =
    "Aufruf: liedtaster-cli [OPTIONEN] [DATEI]\n"
    "Wandelt ein UltraStar-Lied in Tastensymbole um. Ohne DATEI oder mit - wird\n"
    "die Standardeingabe gelesen.\n"
    "\n"
    "  --template N        Vorlage 0 bis 8 aus der Vorlagenliste (Vorgabe 0)\n"
    "  --keys LISTE        Texte der Tastenfelder, tiefste Taste zuerst, durch Kommas\n"
    "                      getrennt (21, 16 oder 24 Eintr\xC3\xA4ge)\n"
    "  --transpose N       Transposition -128 bis 127 (Vorgabe 0)\n"
    "  --optimise          beste Transposition suchen (\"Optimieren\")\n"
    "  --no-octave-switch  \"Oktavenwechsel\" aus\n"
    "  --no-lyrics         \"Text\" aus\n"
    "  --no-tildes         \"Tilden\" aus\n"
    "  --crlf              Ausgabe mit CR LF, ohne Zeilenende nach der letzten Zeile\n"
    "  --wav DATEI         die Vorschau zum Anh\xC3\xB6ren als WAV-Datei schreiben\n"
    "  --help              diese Hilfe\n"
    "\n"
    "Ausgabe: der Tastentext auf der Standardausgabe; Transposition, unspielbare\n"
    "Noten und Oktavenwechsel auf der Standardfehlerausgabe.\n";

int UsageError(const std::string& message) {
    std::cerr << "liedtaster-cli: " << message << "\n\n" << kUsage;
    return 2;
}

void WriteUtf16(std::FILE* stream, std::u16string_view text) {
    const std::string bytes = Utf16ToUtf8(text);
    std::fwrite(bytes.data(), 1, bytes.size(), stream);
}

struct Options {
    int templateItem = 0;
    std::optional<std::vector<std::u16string>> keys;
    std::int8_t transpose = 0;
    bool optimise = false;
    bool octaveSwitch = true, lyrics = true, tildes = true, crlf = false;
    std::string file = "-";
    std::optional<std::string> wav;
};

// A song read from a pipe is held whole; past this it is refused rather
// than filling the memory (a pipe from /dev/zero never ends).
constexpr std::size_t kMaxPipedBytes = std::size_t{512} << 20;

struct OutputBuffer {
    std::string text;
    void FlushIfFull() {
        if (text.size() >= (1 << 16)) Flush();
    }
    void Flush() {
        std::fwrite(text.data(), 1, text.size(), stdout);
        text.clear();
    }
};

std::optional<std::int32_t> ReadNumber(const std::string& text) {
    return TryStrToInt(Utf8ToUtf16(text));
}

}  // namespace

int CliMain(const std::vector<std::string>& argv) {
    const int argc = static_cast<int>(argv.size());
    Options options;
    bool fileGiven = false, endOfOptions = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (!endOfOptions && arg.size() > 1 && arg[0] == '-') {
            if (arg == "--") {
                endOfOptions = true;
                continue;
            }
            std::string name = arg, value;
            bool hasValue = false;
            if (const auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
                name = arg.substr(0, eq);
                value = arg.substr(eq + 1);
                hasValue = true;
            }
            const auto takeValue = [&]() -> bool {
                if (hasValue) return true;
                if (i + 1 >= argc) return false;
                value = argv[++i];
                return true;
            };
            const auto flag = [&](bool& target, bool setTo) {
                if (hasValue) return false;
                target = setTo;
                return true;
            };
            if (name == "--help" && !hasValue) {
                std::cout << kUsage;
                return 0;
            } else if (name == "--template") {
                if (!takeValue()) return UsageError("--template braucht einen Wert");
                const auto n = ReadNumber(value);
                if (!n || *n < 0 || *n >= TemplateItemCount)
                    return UsageError("--template: \"" + value + "\" ist keine Vorlage von 0 bis 8");
                options.templateItem = *n;
            } else if (name == "--transpose") {
                if (!takeValue()) return UsageError("--transpose braucht einen Wert");
                const auto n = ReadNumber(value);
                if (!n || *n < -128 || *n > 127)
                    return UsageError("--transpose: \"" + value + "\" ist keine Zahl von -128 bis 127");
                options.transpose = static_cast<std::int8_t>(*n);
            } else if (name == "--keys") {
                if (!takeValue()) return UsageError("--keys braucht einen Wert");
                std::vector<std::u16string> keys;
                const std::u16string list = Utf8ToUtf16(value);
                std::size_t start = 0;
                for (;;) {
                    const auto comma = list.find(u',', start);
                    keys.push_back(list.substr(start, comma == std::u16string::npos ? std::u16string::npos : comma - start));
                    if (comma == std::u16string::npos) break;
                    start = comma + 1;
                }
                options.keys = std::move(keys);
            } else if (name == "--optimise") {
                if (!flag(options.optimise, true)) return UsageError("--optimise nimmt keinen Wert");
            } else if (name == "--no-octave-switch") {
                if (!flag(options.octaveSwitch, false)) return UsageError("--no-octave-switch nimmt keinen Wert");
            } else if (name == "--no-lyrics") {
                if (!flag(options.lyrics, false)) return UsageError("--no-lyrics nimmt keinen Wert");
            } else if (name == "--no-tildes") {
                if (!flag(options.tildes, false)) return UsageError("--no-tildes nimmt keinen Wert");
            } else if (name == "--wav") {
                if (!takeValue()) return UsageError("--wav braucht einen Wert");
                options.wav = value;
            } else if (name == "--crlf") {
                if (!flag(options.crlf, true)) return UsageError("--crlf nimmt keinen Wert");
            } else {
                return UsageError("unbekannte Option \"" + arg + "\"");
            }
        } else {
            if (fileGiven) return UsageError("nur eine Datei ist erlaubt");
            options.file = arg;
            fileGiven = true;
        }
    }

    std::array<std::u16string, KeyBoxCount> boxes = KeyBoxesAfterChoosing(options.templateItem);
    const KeyLayout layout = *LayoutOfItem(options.templateItem);
    if (options.keys) {
        const auto shape = ShapeOf(layout);
        if (static_cast<int>(options.keys->size()) != shape.keyCount())
            return UsageError("--keys: die Vorlage braucht genau " + std::to_string(shape.keyCount()) +
                              " Eintr\xC3\xA4ge, nicht " + std::to_string(options.keys->size()));
        for (int k = 0; k < shape.keyCount(); ++k) boxes[shape.firstBox - 1 + k] = (*options.keys)[k];
    }

    ConversionSettings settings;
    settings.Layout = layout;
    settings.Tables = ReadKeyBoxes(boxes);
    settings.OctaveSwitch = options.octaveSwitch;
    settings.Lyrics = options.lyrics;
    settings.Tildes = options.tildes;
    settings.TemplateItem = options.templateItem;

    // Read and decode the song exactly as the window opens a file.
    std::u16string shownPath = u"-";
    if (options.file != "-") shownPath = FullPathText(platform::PathFromUtf8(options.file));
    const platform::SongFile song = options.file == "-" ? platform::ReadStandardInput(kMaxPipedBytes)
                                                        : platform::OpenSongFile(platform::PathFromUtf8(options.file), kMaxPipedBytes);
    if (!song.ok) {
        WriteUtf16(stderr, ErrorBoxText(FileOpenErrorMessage(shownPath, song.reason)) + u"\n");
        return 1;
    }
    const PreparedSong prepared =
        PrepareSong(song.bytes(), options.file == "-" ? std::u16string() : platform::PathText(platform::PathFromUtf8(options.file).filename()));
    if (!prepared.ok) {
        WriteUtf16(stderr, ErrorBoxText(MidiFileErrorMessage(shownPath)) + u"\n");
        return 1;
    }
    const std::string_view songBytes = prepared.Bytes(song.bytes());
    const auto encoding = DetectSongFileEncoding(songBytes);
    if (!encoding.ok) {
        WriteUtf16(stderr, ErrorBoxText(FileUtf8ErrorMessage(shownPath)) + u"\n");
        return 1;
    }

    // The song is read from its bytes twice (for the sweep, then for the key
    // text) rather than held whole: a large song needs little memory.
    std::int8_t Transposition = options.transpose;
    if (options.optimise)
        Transposition = BestOf(SweepPitches(LookedUpPitches(songBytes, encoding, settings), settings)).transposition;

    OutputBuffer out;
    bool firstLine = true;
    ConversionPass pass(settings, Transposition, true, [&](std::u16string_view line) {
        if (options.crlf && !firstLine) out.text += "\r\n";
        firstLine = false;
        AppendUtf8(out.text, line);
        if (!options.crlf) out.text += '\n';
        out.FlushIfFull();
    });
    AddSongBytes(pass, songBytes, encoding, settings, true);
    const ConversionResult result = pass.Finish();
    out.Flush();

    std::u16string report = u"Transponieren: " + IntToStr(Transposition);
    if (const auto label = KeyLabel(Transposition, options.templateItem); !label.empty()) report += u" " + label;
    report += u"\nUnspielbare Noten: " + IntToStr(result.UnplayableCount);
    report += u"\nOktavenwechsel: " + IntToStr(result.OctaveChangeCount) + u"\n";
    WriteUtf16(stderr, report);
    if (options.wav)
        if (const auto error = WritePreviewWav(songBytes, settings, Transposition, *options.wav); !error.empty()) {
            WriteUtf16(stderr, ErrorBoxText(error) + u"\n");
            return 1;
        }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
