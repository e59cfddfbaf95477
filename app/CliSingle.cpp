// The single-file mode: prints what the window's output box would show for
// a song file and the same settings.

#include <CLI/CLI.hpp>

#include <array>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "CliModes.h"
#include "CliPreview.h"
#include "CliSong.h"
#include "CliSupport.h"
#include "Conversion.h"
#include "IntegerText.h"
#include "KeyLayouts.h"
#include "Messages.h"
#include "SongBytes.h"
#include "TextFile.h"
#include "Transposition.h"

using namespace liedtaster;
using namespace liedtaster::cli;

namespace {

constexpr std::string_view kUsage =
    "Aufruf: liedtaster-cli [OPTIONEN] [DATEI]\n"
    "Wandelt die Melodie eines Karaoke-Liedes (UltraStar-Text oder MIDI-Datei) in\n"
    "die Tastensymbole eines Spielinstruments mit nummerierten Tasten um, wie das\n"
    "Ausgabefeld des Fensters Liedtaster sie zeigt. Ohne DATEI oder mit - wird die\n"
    "Standardeingabe gelesen.\n"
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
    "  --voice N           Stimme N einer MIDI-Datei statt der Melodiestimme\n"
    "  --help              diese Hilfe\n"
    "  --version           die Version ausgeben (als einziges Argument)\n"
    "\n"
    "Ausgabe: der Tastentext auf der Standardausgabe; Transposition, unspielbare\n"
    "Noten und Oktavenwechsel auf der Standardfehlerausgabe.\n"
    "\n"
    "Exit-Status: 0 bei Erfolg; 1, wenn die Datei nicht gelesen oder entschl\xC3\xBCsselt\n"
    "oder die Vorschau nicht geschrieben werden kann; 2 bei falschen Argumenten.\n"
    "\n"
    "Weitere Aufrufe:\n"
    "  liedtaster-cli scan [OPTIONEN] PFAD...   Liedsammlung bewerten (scan --help)\n"
    "  liedtaster-cli voices DATEI              Stimmen einer MIDI-Datei auflisten\n"
    "  liedtaster-cli ultrastar [--voice N] DATEI\n"
    "                                           das Lied als UltraStar-Text ausgeben\n";

struct Options {
    int templateItem = 0;
    std::optional<std::vector<std::u16string>> keys;
    std::int8_t transpose = 0;
    bool optimise = false;
    bool octaveSwitch = true, lyrics = true, tildes = true, crlf = false;
    std::string file = "-";
    std::optional<std::string> wav;  // preview file
    int voice = 0;                   // MIDI voice; 0: the melody voice
};

std::vector<std::u16string> SplitAtCommas(const std::string& value) {
    std::vector<std::u16string> keys;
    const std::u16string list = Utf8ToUtf16(value);
    std::size_t start = 0;
    for (;;) {
        const auto comma = list.find(u',', start);
        keys.push_back(list.substr(start, comma == std::u16string::npos ? std::u16string::npos : comma - start));
        if (comma == std::u16string::npos) break;
        start = comma + 1;
    }
    return keys;
}

// The arguments as the option texts they hold; values are checked after.
struct Arguments {
    std::optional<std::string> templateItem, transpose, keys, wav, voice;
    bool optimise = false, noOctaveSwitch = false, noLyrics = false, noTildes = false, crlf = false;
    std::vector<std::string> files;

    void Register(CLI::App& app) {
        // A repeated option counts with its last value.
        const auto last = CLI::MultiOptionPolicy::TakeLast;
        app.add_option("--template", templateItem)->multi_option_policy(last);
        app.add_option("--keys", keys)->multi_option_policy(last);
        app.add_option("--transpose", transpose)->multi_option_policy(last);
        app.add_flag("--optimise", optimise);
        app.add_flag("--no-octave-switch", noOctaveSwitch);
        app.add_flag("--no-lyrics", noLyrics);
        app.add_flag("--no-tildes", noTildes);
        app.add_flag("--crlf", crlf);
        app.add_option("--wav", wav)->multi_option_policy(last);
        app.add_option("--voice", voice)->multi_option_policy(last);
        app.add_option("DATEI", files);
    }
};

// The options, or the exit status of a usage error or of the help text.
std::variant<Options, int> ReadOptions(std::span<const std::string> args) {
    Arguments given;
    if (const auto status = ReadModeArguments(args, kUsage, [&given](CLI::App& app) { given.Register(app); }))
        return *status;

    Options options;
    if (given.templateItem) {
        const auto n = ReadNumber(*given.templateItem);
        if (!n || *n < 0 || *n >= TemplateItemCount)
            return UsageError(kUsage, "--template: \"" + *given.templateItem + "\" ist keine Vorlage von 0 bis 8");
        options.templateItem = *n;
    }
    if (given.transpose) {
        const auto n = ReadNumber(*given.transpose);
        if (!n || *n < -128 || *n > 127)
            return UsageError(kUsage, "--transpose: \"" + *given.transpose + "\" ist keine Zahl von -128 bis 127");
        options.transpose = static_cast<std::int8_t>(*n);
    }
    if (given.keys) options.keys = SplitAtCommas(*given.keys);
    if (given.voice) {
        const auto n = ReadNumber(*given.voice);
        if (!n || *n < 1) return UsageError(kUsage, "--voice: \"" + *given.voice + "\" ist keine Stimmennummer ab 1");
        options.voice = *n;
    }
    if (given.wav) {
        if (given.wav->empty()) return UsageError(kUsage, "--wav braucht einen Dateinamen");
        options.wav = *given.wav;
    }
    options.optimise = given.optimise;
    options.octaveSwitch = !given.noOctaveSwitch;
    options.lyrics = !given.noLyrics;
    options.tildes = !given.noTildes;
    options.crlf = given.crlf;
    if (given.files.size() > 1) return UsageError(kUsage, "nur eine Datei ist erlaubt");
    if (!given.files.empty()) options.file = given.files.front();
    return options;
}

// The key boxes as after choosing the template, then --keys in the active
// layout's boxes; empty when --keys has the wrong number of entries.
std::optional<ConversionSettings> SettingsFor(const Options& options, std::string& error) {
    std::array<std::u16string, KeyBoxCount> boxes = KeyBoxesAfterChoosing(options.templateItem);
    const KeyLayout layout = *LayoutOfItem(options.templateItem);
    if (options.keys) {
        const auto shape = ShapeOf(layout);
        if (static_cast<int>(options.keys->size()) != shape.keyCount()) {
            error = "--keys: die Vorlage braucht genau " + std::to_string(shape.keyCount()) +
                    " Eintr\xC3\xA4ge, nicht " + std::to_string(options.keys->size());
            return std::nullopt;
        }
        for (int k = 0; k < shape.keyCount(); ++k) boxes[shape.firstBox - 1 + k] = (*options.keys)[k];
    }

    ConversionSettings settings;
    settings.Layout = layout;
    settings.Tables = ReadKeyBoxes(boxes);
    settings.OctaveSwitch = options.octaveSwitch;
    settings.Lyrics = options.lyrics;
    settings.Tildes = options.tildes;
    settings.TemplateItem = options.templateItem;
    return settings;
}

// Reads the song and writes its key text and counts (and the preview).
int ConvertSongFile(const Options& options, const ConversionSettings& settings) {
    const auto song = OpenSong(options.file, SongSourceOptions{options.voice});
    if (!song) return 1;
    const std::string_view songBytes = song->bytes();
    const auto encoding = DetectSongFileEncoding(songBytes);
    if (!encoding.ok) {
        WriteUtf16(stderr, ErrorBoxText(FileUtf8ErrorMessage(song->shownPath)) + u"\n");
        return 1;
    }

    // The key text goes out as UTF-8 straight from the pass, in large pieces.
    const auto write = [](std::string& text) {
        std::fwrite(text.data(), 1, text.size(), stdout);
        text.clear();
    };
    constexpr std::size_t kFlushAt = std::size_t{1} << 17;
    std::int8_t Transposition = options.transpose;
    // With --optimise the song is read once: the sweep takes its pitches,
    // the key text its packed records (syllables stay in the file's bytes,
    // so a large song needs little memory).
    std::optional<PackedSong> packed;
    if (options.optimise) {
        packed.emplace(songBytes, encoding, settings);
        Transposition = BestOf(SweepPitches(packed->LookedUpPitches(), settings)).transposition;
    }
    Utf8ConversionPass pass(settings, Transposition, options.crlf);
    if (packed)
        packed->AddTo(pass, settings, kFlushAt, write);
    else
        AddSongBytes(pass, songBytes, encoding, settings, kFlushAt, write);
    const ConversionResult result = pass.Finish();
    write(pass.Output());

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

}  // namespace

int CliSingle(std::span<const std::string> args) {
    const auto read = ReadOptions(args);
    if (const int* status = std::get_if<int>(&read)) return *status;
    const Options& options = std::get<Options>(read);
    std::string error;
    const auto settings = SettingsFor(options, error);
    if (!settings) return UsageError(kUsage, error);
    return ConvertSongFile(options, *settings);
}
