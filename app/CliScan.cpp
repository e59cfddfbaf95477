// The scan mode: ranks every song of a collection under the built-in
// templates and prints the rows sorted, as a table, CSV or JSON.

#include <CLI/CLI.hpp>

#include <chrono>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "CliModes.h"
#include "CliSupport.h"
#include "Collection.h"
#include "KeyChanges.h"
#include "SongScan.h"

using namespace liedtaster;
using namespace liedtaster::cli;

namespace {

constexpr std::string_view kUsage =
    "Aufruf: liedtaster-cli scan [OPTIONEN] PFAD...\n"
    "Bewertet eine Liedsammlung: f\xC3\xBCr jedes Lied und jede Vorlage die beste\n"
    "Transposition mit ihren unspielbaren Noten und Oktavenwechseln, am besten\n"
    "spielbare zuerst. PFAD: Lieddateien (gelesen, wie immer sie hei\xC3\x9F" "en) oder\n"
    "Ordner; Ordner werden samt Unterordnern nach Dateien mit den Endungen .txt,\n"
    ".mid, .midi, .kar und .rmi (gro\xC3\x9F oder klein geschrieben) durchsucht.\n"
    "\n"
    "  --template N        Vorlage 0 bis 4, mehrfach m\xC3\xB6glich (Vorgabe: alle)\n"
    "  --no-octave-switch  \"Oktavenwechsel\" aus\n"
    "  --no-tildes         \"Tilden\" aus\n"
    "  --key-changes       jede Zeile darf eine eigene Transposition haben\n"
    "                      (Tonartwechsel; Spalte \"Tonartwechsel\")\n"
    "  --unplayable WAHL   was aus Noten ohne Taste wird: x (Vorgabe), down, up oder\n"
    "                      near (Spalte \"Angepasst\")\n"
    "  --format FORMAT     table (Tabelle, Vorgabe), csv oder json\n"
    "  --jobs N            so viele Lieder gleichzeitig lesen (Vorgabe: alle Kerne)\n"
    "  --help              diese Hilfe\n"
    "\n"
    "Reihenfolge: je weniger unspielbare Noten, dann angepasste Noten, dann\n"
    "Tonartwechsel, dann Oktavenwechsel, desto weiter oben; dann nach Pfad und\n"
    "Vorlage.\n"
    "\n"
    "Ausgabe: die Zeilen auf der Standardausgabe; je eine Zeile f\xC3\xBCr jede Datei\n"
    "und jeden Ordner, die nicht gelesen werden k\xC3\xB6nnen, auf der\n"
    "Standardfehlerausgabe (Exit-Status 1; die \xC3\xBC" "brigen werden trotzdem bewertet).\n"
    "\n"
    "Exit-Status: 0 bei Erfolg, 1 bei nicht lesbaren Dateien, 2 bei falschen\n"
    "Argumenten.\n";

enum class Format { Table, Csv, Json };

struct ScanSettings {
    ScanOptions options;
    Format format = Format::Table;
    unsigned jobs = 0;
    std::vector<std::string> paths;
};

// More threads than this gain nothing and may not be granted.
constexpr int kMaxJobs = 1024;

struct Arguments {
    std::vector<std::string> templates;
    std::optional<std::string> format, jobs, unplayable;
    bool noOctaveSwitch = false, noTildes = false, keyChanges = false;
    std::vector<std::string> paths;

    void Register(CLI::App& app) {
        const auto last = CLI::MultiOptionPolicy::TakeLast;
        app.add_option("--template", templates)
            ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
            ->expected(1)
            ->allow_extra_args(false);
        app.add_option("--format", format)->multi_option_policy(last);
        app.add_option("--jobs", jobs)->multi_option_policy(last);
        app.add_flag("--no-octave-switch", noOctaveSwitch);
        app.add_flag("--no-tildes", noTildes);
        app.add_flag("--key-changes", keyChanges);
        app.add_option("--unplayable", unplayable)->multi_option_policy(last);
        app.add_option("PFAD", paths);
    }
};

// The settings, or the exit status of a usage error or of the help text.
std::variant<ScanSettings, int> ReadSettings(std::span<const std::string> args) {
    Arguments given;
    if (const auto status = ReadModeArguments(args, kUsage, [&given](CLI::App& app) { given.Register(app); }))
        return *status;

    ScanSettings settings;
    if (!given.templates.empty()) {
        settings.options.templates.clear();
        for (const std::string& text : given.templates) {
            const auto n = ReadNumber(text);
            if (!n || *n < 0 || *n >= RankTemplateCount)
                return UsageError(kUsage, "--template: \"" + text + "\" ist keine Vorlage von 0 bis 4");
            settings.options.templates.push_back(*n);
        }
    }
    settings.options.octaveSwitch = !given.noOctaveSwitch;
    settings.options.tildes = !given.noTildes;
    settings.options.keyChanges = given.keyChanges;
    if (given.unplayable) {
        const auto choice = UnplayableChoiceFromName(*given.unplayable);
        if (!choice)
            return UsageError(kUsage, "--unplayable: \"" + *given.unplayable + "\" ist keines von x, down, up, near");
        settings.options.unplayable = *choice;
    }
    if (given.format) {
        if (*given.format == "table") settings.format = Format::Table;
        else if (*given.format == "csv") settings.format = Format::Csv;
        else if (*given.format == "json") settings.format = Format::Json;
        else return UsageError(kUsage, "--format: \"" + *given.format + "\" ist keines von table, csv, json");
    }
    if (given.jobs) {
        const auto n = ReadNumber(*given.jobs);
        if (!n || *n < 1 || *n > kMaxJobs)
            return UsageError(kUsage, "--jobs: \"" + *given.jobs + "\" ist keine Zahl von 1 bis " +
                                          std::to_string(kMaxJobs));
        settings.jobs = static_cast<unsigned>(*n);
    }
    if (given.paths.empty()) return UsageError(kUsage, "PFAD fehlt");
    settings.paths = std::move(given.paths);
    return settings;
}

bool StandardErrorIsTerminal() {
#ifdef _WIN32
    return _isatty(_fileno(stderr)) != 0;
#else
    return ::isatty(STDERR_FILENO) != 0;
#endif
}

// One line on a terminal: files done of total, songs per second, time left;
// redrawn at most ten times a second and wiped at the end.
class ProgressLine {
public:
    void Update(const platform::ScanProgress& progress) {
        const auto now = Clock::now();
        if (shown_ > 0 && now - lastDraw_ < std::chrono::milliseconds(100)) return;
        lastDraw_ = now;
        const double seconds = std::chrono::duration<double>(now - start_).count();
        std::string text = std::to_string(progress.done) + " von " + std::to_string(progress.total) + " Dateien";
        if (progress.done > 0 && seconds > 0.05) {
            const double rate = static_cast<double>(progress.done) / seconds;
            const auto left = static_cast<long long>(static_cast<double>(progress.total - progress.done) / rate + 0.5);
            const std::string secondsText = std::to_string(left % 60);
            text += ", " + std::to_string(static_cast<long long>(rate + 0.5)) + " Lieder/s, noch " +
                    std::to_string(left / 60) + ":" + (secondsText.size() < 2 ? "0" : "") + secondsText;
        }
        Draw(text);
    }
    void Clear() {
        if (shown_ > 0) Draw({});
        std::fflush(stderr);
    }

private:
    using Clock = std::chrono::steady_clock;
    void Draw(const std::string& text) {
        // Carriage return, then spaces over what the last line left behind.
        std::string line = "\r" + text;
        if (text.size() < shown_) line += std::string(shown_ - text.size(), ' ') + "\r" + text;
        shown_ = text.size();
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fflush(stderr);
    }
    Clock::time_point start_ = Clock::now(), lastDraw_{};
    std::size_t shown_ = 0;
};

std::string OutputText(const std::vector<RankRow>& rows, const ScanSettings& settings) {
    switch (settings.format) {
    case Format::Csv: return CsvText(rows, settings.options);
    case Format::Json: return JsonText(rows, settings.options);
    case Format::Table: break;
    }
    return TableText(rows, settings.options);
}

int Scan(const ScanSettings& settings) {
    std::optional<ProgressLine> progressLine;
    if (StandardErrorIsTerminal()) progressLine.emplace();
    platform::ScanControl control;
    control.jobs = settings.jobs;
    if (progressLine) control.progress = [&](const platform::ScanProgress& p) { progressLine->Update(p); };
    const platform::ScanOutcome outcome = platform::ScanPaths(settings.paths, settings.options, control);
    if (progressLine) progressLine->Clear();

    for (const std::u16string& error : outcome.errors) WriteUtf16(stderr, OneLine(error) + u"\n");
    const std::string text = OutputText(outcome.rows, settings);
    std::fwrite(text.data(), 1, text.size(), stdout);
    if (std::fflush(stdout) != 0) return 1;
    return outcome.errors.empty() ? 0 : 1;
}

}  // namespace

int CliScan(std::span<const std::string> args) {
    const auto read = ReadSettings(args);
    if (const int* status = std::get_if<int>(&read)) return *status;
    return Scan(std::get<ScanSettings>(read));
}
