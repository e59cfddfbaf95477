// The single-file mode: prints what the window's output box would show for
// a song file and the same settings.

#include <CLI/CLI.hpp>

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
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
#include "KeyChanges.h"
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
    "  --key-changes       mit --optimise: jede Zeile darf eine eigene Transposition\n"
    "                      haben (Tonartwechsel zwischen Zeilen)\n"
    "  --unplayable WAHL   was aus Noten ohne Taste wird: x (\"X\", Vorgabe), down\n"
    "                      (Halbton tiefer), up (Halbton h\xC3\xB6her) oder near\n"
    "                      (n\xC3\xA4" "chste Taste)\n"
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
    "Noten und Oktavenwechsel auf der Standardfehlerausgabe, mit --key-changes\n"
    "danach die Tonartwechsel (\"Zeile N: T\": ab Zeile N Transposition T), mit\n"
    "--unplayable down, up oder near zuletzt die angepassten Noten.\n"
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
    bool keyChanges = false;  // with optimise: a transposition per line
    UnplayableChoice unplayable = UnplayableChoice::X;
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
    std::optional<std::string> templateItem, transpose, keys, wav, voice, unplayable;
    bool optimise = false, keyChanges = false, noOctaveSwitch = false, noLyrics = false, noTildes = false, crlf = false;
    std::vector<std::string> files;

    void Register(CLI::App& app) {
        // A repeated option counts with its last value.
        const auto last = CLI::MultiOptionPolicy::TakeLast;
        app.add_option("--template", templateItem)->multi_option_policy(last);
        app.add_option("--keys", keys)->multi_option_policy(last);
        app.add_option("--transpose", transpose)->multi_option_policy(last);
        app.add_flag("--optimise", optimise);
        app.add_flag("--key-changes", keyChanges);
        app.add_option("--unplayable", unplayable)->multi_option_policy(last);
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
    if (given.keyChanges && !given.optimise) return UsageError(kUsage, "--key-changes geht nur mit --optimise");
    options.keyChanges = given.keyChanges;
    if (given.unplayable) {
        const auto choice = UnplayableChoiceFromName(*given.unplayable);
        if (!choice)
            return UsageError(kUsage, "--unplayable: \"" + *given.unplayable + "\" ist keines von x, down, up, near");
        options.unplayable = *choice;
    }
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

// The key text goes out as UTF-8 in large pieces.
constexpr std::size_t kFlushAt = std::size_t{1} << 17;

void WriteOut(std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    text.clear();
}

// A song read once from its bytes for the conversion by sections with
// adjusted notes: the pitches and line ends the plan needs, and every record
// as its pitch and the place of its syllable in the bytes, so the pass is
// fed without reading the text again.
class SectionSong {
public:
    SectionSong(std::string_view bytes, const SongFileEncoding& encoding, const ConversionSettings& settings)
        : bytes_(bytes), encoding_(encoding.encoding) {
        lines_.Pitches.reserve(bytes.size() / 16);  // note lines are rarely shorter
        records_.reserve(bytes.size() / 14);
        SongByteReader reader(bytes, encoding);
        SongRecord record;
        while (reader.Next(record)) {
            Record packed{0, 0, record.Pitch, Kind::None};
            if (record.Pitch == LineBreakMark) {
                lines_.Ends.push_back(static_cast<std::uint32_t>(lines_.Pitches.size()));
                records_.push_back(packed);
                continue;
            }
            const bool tilde = record.HasTilde();
            if (settings.Tildes || !tilde) lines_.Pitches.push_back(record.Pitch);
            if (!settings.Lyrics) {
                // Unseen, the syllable matters only for "Tilden".
                packed.kind = tilde ? Kind::Tilde : Kind::None;
            } else if (!record.decoded && record.syllableBytes.empty()) {
                packed.kind = Kind::None;
            } else if (!record.decoded && Within(record.syllableBytes, bytes)) {
                packed.kind = Kind::InBytes;
                packed.offset = static_cast<std::size_t>(record.syllableBytes.data() - bytes.data());
                packed.length = static_cast<std::uint32_t>(record.syllableBytes.size());
                encoding_ = record.encoding;
            } else {
                packed.kind = Kind::Kept;
                packed.offset = kept_.size();
                kept_.emplace_back();
                record.SyllableTo(kept_.back());
            }
            records_.push_back(packed);
        }
        lines_.Ends.push_back(static_cast<std::uint32_t>(lines_.Pitches.size()));
    }

    const LinePitches& Lines() const { return lines_; }

    // Feeds every record to the pass, in song order.
    void AddTo(SectionPass& pass) const {
        TLine line;  // reused, so its syllable keeps its capacity
        SongRecord record;
        record.encoding = encoding_;
        for (const Record& packed : records_) {
            line.Pitch = packed.pitch;
            switch (packed.kind) {
            case Kind::None: line.Syllable.clear(); break;
            case Kind::Tilde: line.Syllable.assign(u"~"); break;
            case Kind::InBytes:
                record.syllableBytes = bytes_.substr(packed.offset, packed.length);
                record.SyllableTo(line.Syllable);
                break;
            case Kind::Kept: line.Syllable = kept_[packed.offset]; break;
            }
            pass.Add(line);
        }
    }

private:
    // Whether part lies in whole: the reader's views of plain lines point
    // into the file's bytes; others are kept as text.
    static bool Within(std::string_view part, std::string_view whole) {
        const std::less_equal<const char*> notAfter;
        return notAfter(whole.data(), part.data()) && notAfter(part.data() + part.size(), whole.data() + whole.size());
    }

    enum class Kind : std::uint8_t { None, Tilde, InBytes, Kept };
    struct Record {
        std::size_t offset;    // InBytes: in the bytes; Kept: in kept_
        std::uint32_t length;  // InBytes: the syllable's bytes
        std::int8_t pitch;
        Kind kind;
    };
    std::string_view bytes_;
    TextEncoding encoding_;
    LinePitches lines_;
    std::vector<Record> records_;
    std::vector<std::u16string> kept_;  // syllables of lines the song box cut
};

// The transposition per line: the best plan with --key-changes, else one
// transposition for the whole song (the optimisers pick by the notes before
// adjusting, so the choice for unplayable notes never changes it).
SectionPlan PlanFor(const Options& options, const ConversionSettings& settings, const SectionSong& song) {
    SectionPlan plan;
    if (options.keyChanges)
        plan = OptimiseSections(song.Lines(), settings).Plan;
    else if (options.optimise)
        plan = WholeSong(BestOf(SweepPitches(song.Lines().Pitches, settings)).transposition);
    else
        plan = WholeSong(options.transpose);
    if (plan.empty()) plan = WholeSong(0);
    return plan;
}

// Converts by sections and with the choice for unplayable notes: each line
// the pass finishes goes out as UTF-8 under the same line-end rules as the
// plain pass.
SectionResult ConvertBySections(const Options& options, const ConversionSettings& settings, const SectionPlan& plan,
                                const SectionSong& song) {
    std::string out;
    bool firstLine = true;
    const auto sink = [&](std::u16string_view line) {
        if (options.crlf && !firstLine) out += "\r\n";
        firstLine = false;
        AppendUtf8(out, line);
        if (!options.crlf) out += '\n';
        if (out.size() >= kFlushAt) WriteOut(out);
    };
    SectionPass pass(settings, plan, options.unplayable, true, sink);
    song.AddTo(pass);
    SectionResult result = pass.Finish();
    WriteOut(out);
    return result;
}

std::u16string TranspositionLine(std::int8_t Transposition, int templateItem) {
    std::u16string text = u"Transponieren: " + IntToStr(Transposition);
    if (const auto label = KeyLabel(Transposition, templateItem); !label.empty()) text += u" " + label;
    return text + u"\n";
}

// "Tonartwechsel: N", then the sections the song reached, after the first.
std::u16string KeyChangeLines(const SectionPlan& plan, std::int32_t keyChanges, int templateItem) {
    std::u16string lines = u"Tonartwechsel: " + IntToStr(keyChanges) + u"\n";
    const auto reached = std::min(plan.size(), static_cast<std::size_t>(keyChanges) + 1);
    for (std::size_t i = 1; i < reached; ++i) lines += SectionText(plan[i], templateItem) + u"\n";
    return lines;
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

    SectionPlan plan;
    std::u16string report;
    if (options.unplayable != UnplayableChoice::X) {
        const SectionSong sectionSong(songBytes, encoding, settings);
        plan = PlanFor(options, settings, sectionSong);
        const SectionResult result = ConvertBySections(options, settings, plan, sectionSong);
        report = TranspositionLine(plan.front().Transposition, options.templateItem);
        report += u"Unspielbare Noten: " + IntToStr(result.UnplayableCount);
        report += u"\nOktavenwechsel: " + IntToStr(result.OctaveChangeCount) + u"\n";
        if (options.keyChanges) report += KeyChangeLines(plan, result.KeyChangeCount, options.templateItem);
        report += u"Angepasste Noten: " + IntToStr(result.AdjustedCount) + u"\n";
    } else {
        // With --optimise the song is read once: the sweep or the plan takes
        // its pitches, the key text its packed records (syllables stay in the
        // file's bytes, so a large song needs little memory). Unplayable
        // notes stay "X", so the UTF-8 pass prints the sections' key text
        // too, each line with its own transposition.
        std::int8_t Transposition = options.transpose;
        std::optional<PackedSong> packed;
        std::vector<std::int8_t> perLine;
        if (options.keyChanges) {
            packed.emplace(songBytes, encoding, settings);
            plan = OptimiseSections(LinePitches{packed->LookedUpPitches(), packed->LineEnds()}, settings).Plan;
            if (plan.empty()) plan = WholeSong(0);
            perLine = LineTranspositions(plan, packed->LineEnds().size());
            Transposition = plan.front().Transposition;
        } else if (options.optimise) {
            packed.emplace(songBytes, encoding, settings);
            Transposition = BestOf(SweepPitches(packed->LookedUpPitches(), settings)).transposition;
        }
        // The changes between lines the song reaches.
        std::int32_t keyChanges = 0;
        for (std::size_t line = 1; line < perLine.size(); ++line) keyChanges += perLine[line] != perLine[line - 1];
        Utf8ConversionPass pass(settings, Transposition, options.crlf);
        if (!perLine.empty()) pass.TransposeLines(std::move(perLine));
        if (packed)
            packed->AddTo(pass, settings, kFlushAt, WriteOut);
        else
            AddSongBytes(pass, songBytes, encoding, settings, kFlushAt, WriteOut);
        const ConversionResult result = pass.Finish();
        WriteOut(pass.Output());
        report = TranspositionLine(Transposition, options.templateItem);
        report += u"Unspielbare Noten: " + IntToStr(result.UnplayableCount);
        report += u"\nOktavenwechsel: " + IntToStr(result.OctaveChangeCount) + u"\n";
        if (options.keyChanges)
            report += KeyChangeLines(plan, keyChanges, options.templateItem);
        else
            plan = WholeSong(Transposition);
    }
    WriteUtf16(stderr, report);
    // The preview plays what the key text says: per section, adjusted notes
    // on their keys.
    if (options.wav)
        if (const auto error = WritePreviewWav(songBytes, settings, plan, options.unplayable, *options.wav);
            !error.empty()) {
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
