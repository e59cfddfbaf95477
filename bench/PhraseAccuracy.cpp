// How well the lines found without lyrics match a karaoke file's own lines:
// for every MIDI file with lyrics in a folder, its conversion with lyrics
// gives the true line starts; the same file with its text events removed,
// converted with the same voice, gives the found ones. Prints precision,
// recall and F1 per file and over all files (counted together).
//
//   phrase_accuracy FOLDER [--lines]   (--lines: both line lists per file)

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "MidiSong.h"
#include "SmfSong.h"
#include "TextFile.h"

using namespace liedtaster;
namespace fs = std::filesystem;

namespace {

// The file without its text events (meta types 01 to 07: texts, lyrics,
// names, markers, cue points); every other event keeps its time.
std::optional<std::string> WithoutTexts(const std::string& b) {
    auto song = bench::Parse(b);
    if (!song) return std::nullopt;
    for (auto& events : song->tracks)
        events.erase(std::remove_if(events.begin(), events.end(), bench::IsText), events.end());
    return bench::Write(*song);
}

struct Lines {
    std::vector<std::int64_t> starts;  // start beat of every line's first note but the song's first
    std::size_t notes = 0;
};

Lines LinesOf(const std::string& ultraStar) {
    Lines lines;
    std::istringstream in(ultraStar);
    std::string line;
    bool breakBefore = false;
    while (std::getline(in, line)) {
        if (line.rfind("- ", 0) == 0) {
            breakBefore = true;
        } else if (line.rfind(": ", 0) == 0) {
            ++lines.notes;
            if (breakBefore) lines.starts.push_back(std::stoll(line.substr(2)));
            breakBefore = false;
        }
    }
    return lines;
}

struct Count {
    std::size_t truth = 0, found = 0, right = 0;
    double Precision() const { return found ? double(right) / double(found) : 0; }
    double Recall() const { return truth ? double(right) / double(truth) : 0; }
    double F1() const { return truth + found ? 2.0 * double(right) / double(truth + found) : 0; }
};

void PrintStarts(const char* label, const std::vector<std::int64_t>& starts) {
    std::printf("  %s:", label);
    for (const auto s : starts) std::printf(" %lld", static_cast<long long>(s));
    std::printf("\n");
}

bool IsMidiName(const fs::path& path) {
    std::string ext = path.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext == ".mid" || ext == ".midi" || ext == ".kar";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FOLDER [--lines]\n", argv[0]);
        return 2;
    }
    const bool showLines = argc > 2 && std::string(argv[2]) == "--lines";
    std::vector<fs::path> files;
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(argv[1], error))
        if (entry.is_regular_file() && IsMidiName(entry.path())) files.push_back(entry.path());
    if (error) {
        std::fprintf(stderr, "%s: %s\n", argv[1], error.message().c_str());
        return 2;
    }
    std::sort(files.begin(), files.end());

    std::printf("%-28s %6s %6s %6s %6s %9s %9s %6s %6s %6s\n", "file", "notes", "lines", "found", "right",
                "per line", "found per", "P", "R", "F1");
    Count total;
    int measured = 0;
    for (const auto& path : files) {
        std::ifstream in(path, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::u16string name = Utf8ToUtf16(path.filename().string());
        const MidiVoices voices = ListMidiVoices(bytes, name);
        if (voices.status != MidiStatus::Ok || !voices.lyrics) continue;
        const auto stripped = WithoutTexts(bytes);
        if (!stripped) {
            std::printf("%-28s unreadable without its texts\n", path.filename().string().c_str());
            continue;
        }
        const MidiOptions options{voices.melody, false};
        const MidiUltraStar withLyrics = MidiToUltraStar(bytes, name, options);
        const MidiUltraStar without = MidiToUltraStar(*stripped, name, options);
        if (withLyrics.status != MidiStatus::Ok || without.status != MidiStatus::Ok) continue;
        const Lines truth = LinesOf(withLyrics.text), found = LinesOf(without.text);
        if (truth.notes != found.notes) {
            std::printf("%-28s notes differ: %zu with lyrics, %zu without\n", path.filename().string().c_str(),
                        truth.notes, found.notes);
            continue;
        }
        const std::set<std::int64_t> trueSet(truth.starts.begin(), truth.starts.end());
        Count c;
        c.truth = truth.starts.size();
        c.found = found.starts.size();
        for (const auto s : found.starts) c.right += trueSet.count(s);
        std::printf("%-28s %6zu %6zu %6zu %6zu %9.1f %9.1f %6.2f %6.2f %6.2f\n", path.filename().string().c_str(),
                    truth.notes, c.truth, c.found, c.right, double(truth.notes) / double(c.truth + 1),
                    double(found.notes) / double(c.found + 1), c.Precision(), c.Recall(), c.F1());
        if (showLines) {
            PrintStarts("lyrics", truth.starts);
            PrintStarts("found ", found.starts);
        }
        total.truth += c.truth;
        total.found += c.found;
        total.right += c.right;
        ++measured;
    }
    std::printf("%-28s %6s %6zu %6zu %6zu %9s %9s %6.2f %6.2f %6.2f\n", ("all " + std::to_string(measured)).c_str(),
                "", total.truth, total.found, total.right, "", "", total.Precision(), total.Recall(), total.F1());
    return measured > 0 ? 0 : 1;
}
