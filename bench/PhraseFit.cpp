// Fits the lines-by-phrase model (core/MidiPhrases) on karaoke files and
// measures it by cross-validation, folds by file. For every MIDI file with
// lyrics under the folders, its conversion with lyrics gives the sung
// voice's notes (in sixteenths, as its UltraStar text has them) and the
// notes that start a line. The weights are learned by an averaged
// structured perceptron on the other files of a fold: the lines the
// programme finds with the weights so far (with a margin: a wrong start
// worth more, a true one less) against the true ones, the weights moved by
// the difference of their features; the finder's design melodies
// (Designs) are learned beside every fold's files. The lines found on
// the files left out are counted against theirs. Prints precision, recall
// and F1 over the files left out (counted together), the same with a start
// a note away from a true one counted right (each true start matched once,
// exact matches first), and the model fitted on all files as the code
// writes it.
//
//   phrase_fit [--folds N] [--epochs N] [--margin X] [--miss X] [--near X] [--designs N] [--off K,...]
//              [-v] [--show NAME] FOLDER...
//   --folds: files dealt into N folds in name order (default 0: a file a fold);
//   --epochs: passes of the perceptron over the files (default 20);
//   --margin, --miss, --near: while learning, a start the truth lacks counts X more (default 50),
//     a true start X less (100), one a note from a true start margin x X more (0.5);
//   --designs: copies of the design melodies learned (default 30);
//   --off: these weights (by place: the boundary terms from 0, then the bar bins, the note bins,
//     the two place bonuses) kept at 0, to measure the model without them; -v: a line per file;
//   --show NAME: that file's notes with their true and found line starts.

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "MidiPhrases.h"
#include "MidiSong.h"
#include "SmfSong.h"
#include "TextFile.h"

using namespace liedtaster;
namespace fs = std::filesystem;

namespace {

struct File {
    std::string name;
    std::vector<PhraseNote> notes;  // ticks are sixteenths: division 4
    std::vector<PhraseMeter> meters;
    std::set<std::size_t> starts;  // true line starts, never note 0
    std::vector<std::array<double, kBoundaryTerms>> terms;
};

constexpr std::int64_t kDivision = 4;

std::vector<PhraseMeter> MetersOf(const bench::Song& song) {
    std::vector<PhraseMeter> meters;
    for (const auto& track : song.tracks)
        for (const auto& e : track)
            if (e.bytes.size() >= 5 && static_cast<std::uint8_t>(e.bytes[0]) == 0xFF &&
                static_cast<std::uint8_t>(e.bytes[1]) == 0x58)
                meters.push_back({(std::int64_t{e.tick} * 4 + song.division / 2) / song.division,
                                  static_cast<std::uint8_t>(e.bytes[3]), static_cast<std::uint8_t>(e.bytes[4])});
    std::stable_sort(meters.begin(), meters.end(), [](const auto& a, const auto& b) { return a.tick < b.tick; });
    return meters;
}

bool IsMidiName(const fs::path& path) {
    std::string ext = path.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext == ".mid" || ext == ".midi" || ext == ".kar";
}

std::vector<File> Load(const std::vector<fs::path>& folders) {
    std::vector<fs::path> paths;
    for (const auto& folder : folders) {
        std::error_code error;
        for (const auto& entry : fs::recursive_directory_iterator(folder, error))
            if (entry.is_regular_file() && IsMidiName(entry.path())) paths.push_back(entry.path());
    }
    std::sort(paths.begin(), paths.end());
    std::vector<File> files;
    for (const auto& path : paths) {
        std::ifstream in(path, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::u16string name = Utf8ToUtf16(path.filename().string());
        const MidiVoices voices = ListMidiVoices(bytes, name);
        const auto song = bench::Parse(bytes);
        if (voices.status != MidiStatus::Ok || !voices.lyrics || !song) continue;
        const MidiUltraStar text = MidiToUltraStar(bytes, name, MidiOptions{voices.melody, false});
        if (text.status != MidiStatus::Ok) continue;
        File f;
        f.name = path.filename().string();
        f.meters = MetersOf(*song);
        std::istringstream lines(text.text);
        std::string line;
        bool breakBefore = false;
        while (std::getline(lines, line)) {
            if (line.rfind("- ", 0) == 0) {
                breakBefore = true;
            } else if (line.rfind(": ", 0) == 0) {
                std::istringstream fields(line.substr(2));
                long long start = 0, length = 0, pitch = 0;
                fields >> start >> length >> pitch;
                if (breakBefore && !f.notes.empty()) f.starts.insert(f.notes.size());
                f.notes.push_back({start, start + length, static_cast<int>(pitch + 60)});
                breakBefore = false;
            }
        }
        f.terms = BoundaryTerms(f.notes, kDivision, f.meters);
        files.push_back(std::move(f));
    }
    return files;
}

// Melodies written out with the lines they should get: the finder's design
// cases (tests/core/MidiPhrasesTest.cpp), learned beside every fold's files
// and never judged. An even run of equal notes in lines of two bars, motifs
// of four joined in pairs, phrases parted by rests, a long one split in
// whole bars. Sixteenths (division 4).
std::vector<File> Designs(int copies) {
    std::vector<File> designs;
    const auto run = [](File& f, int count, std::int64_t interval, std::int64_t& now) {
        for (int i = 0; i < count; ++i, now += interval) f.notes.push_back({now, now + interval, 60 + i % 5});
    };
    struct Even {
        int numerator, power, interval, notes, lineNotes;
    };
    for (const Even e : {Even{4, 2, 2, 96, 16}, Even{4, 2, 4, 96, 8}, Even{3, 2, 4, 90, 6}, Even{6, 3, 2, 96, 12}}) {
        File f;
        f.name = "design: even run";
        f.meters.push_back({0, e.numerator, e.power});
        std::int64_t now = 0;
        run(f, e.notes, e.interval, now);
        for (int at = e.lineNotes; at < e.notes; at += e.lineNotes) f.starts.insert(static_cast<std::size_t>(at));
        designs.push_back(f);
    }
    // Phrases of eighths, a quarter rest after each, and their lines.
    struct Phrases {
        std::vector<int> notes;
        std::set<std::size_t> starts;
    };
    for (const Phrases& p : {Phrases{{4, 4, 4, 4}, {8}}, Phrases{{8, 24, 6}, {8, 24, 32}},
                             Phrases{{7, 10, 9, 6}, {7, 17, 26}}}) {
        File f;
        f.name = "design: phrases";
        std::int64_t now = 0;
        for (const int n : p.notes) {
            run(f, n, 2, now);
            now += 4;
        }
        f.starts = p.starts;
        designs.push_back(f);
    }
    std::vector<File> out;
    for (int c = 0; c < copies; ++c)
        for (File f : designs) {
            f.terms = BoundaryTerms(f.notes, kDivision, f.meters);
            out.push_back(std::move(f));
        }
    return out;
}

struct Count {
    std::size_t truth = 0, found = 0, right = 0;
    std::size_t near = 0;  // right within a note: exact matches first, then one note either side, one to one
    double Precision() const { return found ? double(right) / double(found) : 0; }
    double Recall() const { return truth ? double(right) / double(truth) : 0; }
    double F1() const { return truth + found ? 2.0 * double(right) / double(truth + found) : 0; }
    double NearPrecision() const { return found ? double(near) / double(found) : 0; }
    double NearRecall() const { return truth ? double(near) / double(truth) : 0; }
    double NearF1() const { return truth + found ? 2.0 * double(near) / double(truth + found) : 0; }
    void Add(const Count& c) {
        truth += c.truth;
        found += c.found;
        right += c.right;
        near += c.near;
    }
};

Count Judge(const File& f, const PhraseModel& model) {
    Count c;
    const auto found = FindLineStarts(f.notes, kDivision, f.meters, model);
    c.truth = f.starts.size();
    c.found = found.size();
    std::set<std::size_t> unmatched = f.starts;
    std::vector<std::size_t> off;
    for (const std::size_t s : found) {
        if (unmatched.erase(s)) ++c.right;
        else off.push_back(s);
    }
    c.near = c.right;
    for (const std::size_t s : off)
        if ((s > 0 && unmatched.erase(s - 1)) || unmatched.erase(s + 1)) ++c.near;
    return c;
}

// The model's weights as one vector: the boundary terms', the bar and note
// bins' and the two bonuses for the place in the bar (offset 0, bar and note
// weights 1: the score is then linear in the vector).
constexpr std::size_t kWeights = kBoundaryTerms + kBarBins + kNoteBins + 2;
using Weights = std::array<double, kWeights>;

PhraseModel ModelOf(const Weights& w) {
    PhraseModel m;
    std::size_t i = 0;
    for (auto& x : m.boundary) x = w[i++];
    for (auto& x : m.bars) x = w[i++];
    for (auto& x : m.notes) x = w[i++];
    m.barWeight = m.noteWeight = 1;
    m.samePlace = w[i++];
    m.sameHalf = w[i++];
    return m;
}

// The lines' features: their score under each unit weight.
bool FeaturesOf(const File& f, const std::vector<std::size_t>& starts, Weights& out) {
    for (std::size_t k = 0; k < kWeights; ++k) {
        Weights unit{};
        unit[k] = 1;
        out[k] = LinesScore(f.notes, kDivision, f.meters, starts, ModelOf(unit));
        if (!std::isfinite(out[k])) return false;
    }
    return true;
}

// The true lines as the finder can give them: a line start too close to
// the one before it (or to the end) left out, a line too long split.
std::vector<std::size_t> Reachable(const File& f) {
    std::vector<std::size_t> starts;
    std::size_t last = 0;
    const std::size_t count = f.notes.size();
    std::vector<std::size_t> wanted(f.starts.begin(), f.starts.end());
    wanted.push_back(count);
    for (const std::size_t s : wanted) {
        while (s - last > kMaxLineNotes) {
            last += std::min(kMaxLineNotes, (s - last) / 2);
            starts.push_back(last);
        }
        if (s == count) break;
        if (s - last < kMinLineNotes || count - s < kMinLineNotes) continue;
        starts.push_back(s);
        last = s;
    }
    return starts;
}

int gEpochs = 20;
double gMargin = 50, gMiss = 100, gNear = 0.5;
int gDesigns = 30;
std::set<std::size_t> gOff;  // weights kept at 0 (--off)

// An averaged structured perceptron: each file's lines found with the
// weights so far; where they differ from the true lines, the weights move
// by the difference of the two lines' features.
PhraseModel Fit(const std::vector<const File*>& files) {
    std::vector<std::pair<const File*, Weights>> truths;
    for (const File* f : files) {
        Weights phi{};
        if (f->notes.size() >= 2 * kMinLineNotes && FeaturesOf(*f, Reachable(*f), phi)) truths.push_back({f, phi});
    }
    Weights w{}, sum{};
    std::size_t steps = 0;
    std::uint32_t order = 12345;
    for (int epoch = 0; epoch < gEpochs; ++epoch) {
        // Files in a new order each time (a fixed sequence).
        for (std::size_t i = truths.size(); i > 1; --i) {
            order = order * 1103515245u + 12345u;
            std::swap(truths[i - 1], truths[(order >> 8) % i]);
        }
        for (const auto& [f, truth] : truths) {
            // Cost-augmented: a wrong start is worth gMargin more, a true one missed gMargin.
            std::vector<double> bonus;
            if (gMargin > 0 || gMiss > 0) {
                bonus.assign(f->notes.size(), gMargin);
                for (const std::size_t s : f->starts) {
                    if (s > 0) bonus[s - 1] = std::min(bonus[s - 1], gMargin * gNear);
                    if (s + 1 < bonus.size()) bonus[s + 1] = std::min(bonus[s + 1], gMargin * gNear);
                }
                for (const std::size_t s : f->starts) bonus[s] = -gMiss;
            }
            const auto found = FindLineStarts(f->notes, kDivision, f->meters, ModelOf(w), bonus);
            Weights phi{};
            if (FeaturesOf(*f, found, phi))
                for (std::size_t k = 0; k < kWeights; ++k)
                    if (!gOff.count(k)) w[k] += truth[k] - phi[k];
            for (std::size_t k = 0; k < kWeights; ++k) sum[k] += w[k];
            ++steps;
        }
    }
    for (auto& x : sum) x /= static_cast<double>(std::max<std::size_t>(1, steps));
    return ModelOf(sum);
}

double F1On(const std::vector<const File*>& files, const PhraseModel& model) {
    Count all;
    for (const File* f : files) all.Add(Judge(*f, model));
    return all.F1();
}

void Print(const PhraseModel& m) {
    std::printf("const PhraseModel kPhraseModel = {\n    {");
    for (std::size_t t = 0; t < kBoundaryTerms; ++t) std::printf("%s%.3f", t ? ", " : "", m.boundary[t]);
    std::printf("},\n    %.2f,\n    {", m.offset);
    for (std::size_t i = 0; i < kBarBins; ++i) std::printf("%s%.3f", i ? ", " : "", m.bars[i]);
    std::printf("},\n    {");
    for (std::size_t i = 0; i < kNoteBins; ++i) std::printf("%s%.3f", i ? ", " : "", m.notes[i]);
    std::printf("},\n    %.2f,\n    %.2f,\n    %.2f,\n    %.2f};\n", m.barWeight, m.noteWeight, m.samePlace,
                m.sameHalf);
    for (std::size_t t = 0; t < kBoundaryTerms; ++t)
        std::printf("  %-12s %7.3f\n", kBoundaryTermNames[t], m.boundary[t]);
}

}  // namespace

int main(int argc, char** argv) {
    int folds = 0;
    bool verbose = false;
    std::string show;
    std::vector<fs::path> folders;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--folds" && i + 1 < argc) folds = std::atoi(argv[++i]);
        else if (a == "--epochs" && i + 1 < argc) gEpochs = std::atoi(argv[++i]);
        else if (a == "--margin" && i + 1 < argc) gMargin = std::atof(argv[++i]);
        else if (a == "--miss" && i + 1 < argc) gMiss = std::atof(argv[++i]);
        else if (a == "--near" && i + 1 < argc) gNear = std::atof(argv[++i]);
        else if (a == "--designs" && i + 1 < argc) gDesigns = std::atoi(argv[++i]);
        else if (a == "--off" && i + 1 < argc) {
            std::istringstream list(argv[++i]);
            std::string k;
            while (std::getline(list, k, ',')) gOff.insert(static_cast<std::size_t>(std::atoi(k.c_str())));
        } else if (a == "-v") verbose = true;
        else if (a == "--show" && i + 1 < argc) show = argv[++i];
        else folders.emplace_back(a);
    }
    if (folders.empty()) {
        std::fprintf(stderr,
                     "usage: phrase_fit [--folds N] [--epochs N] [--margin X] [--miss X] [--near X] [--designs N] "
                     "[--off K,...] [-v] [--show NAME] FOLDER...\n");
        return 2;
    }
    const std::vector<File> files = Load(folders);
    const std::vector<File> designs = Designs(gDesigns);
    if (files.empty()) return 1;
    const std::size_t n = files.size();
    const std::size_t foldCount = folds <= 0 ? n : std::min<std::size_t>(n, static_cast<std::size_t>(folds));
    Count total, shipped;
    for (std::size_t fold = 0; fold < foldCount; ++fold) {
        std::vector<const File*> train;
        for (std::size_t i = 0; i < n; ++i)
            if (i % foldCount != fold && !files[i].starts.empty()) train.push_back(&files[i]);
        for (const File& d : designs) train.push_back(&d);
        const PhraseModel model = Fit(train);
        for (std::size_t i = fold; i < n; i += foldCount) {
            const Count c = Judge(files[i], model);
            const Count s = Judge(files[i], kPhraseModel);
            total.Add(c);
            shipped.Add(s);
            if (verbose)
                std::printf("%-40s notes %4zu lines %4zu found %4zu right %4zu  F1 %.2f  (the code's model: %.2f)\n",
                            files[i].name.c_str(), files[i].notes.size(), c.truth, c.found, c.right, c.F1(), s.F1());
        }
    }
    std::printf("cross-validated, %zu files: precision %.3f recall %.3f F1 %.3f (lines %zu, found %zu, right %zu)\n", n,
                total.Precision(), total.Recall(), total.F1(), total.truth, total.found, total.right);
    std::printf("the code's model on the same files: precision %.3f recall %.3f F1 %.3f\n", shipped.Precision(),
                shipped.Recall(), shipped.F1());
    std::printf("cross-validated, a line start within a note of a true one counted right (one to one): precision "
                "%.3f recall %.3f F1 %.3f\n",
                total.NearPrecision(), total.NearRecall(), total.NearF1());
    std::vector<const File*> all;
    for (const auto& f : files)
        if (!f.starts.empty()) all.push_back(&f);
    const std::size_t judged = all.size();
    for (const File& d : designs) all.push_back(&d);
    const PhraseModel model = Fit(all);
    std::printf("fitted on all files: F1 %.3f\n",
                F1On(std::vector<const File*>(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(judged)), model));
    for (std::size_t i = judged; i < all.size(); ++i) {
        const auto found = FindLineStarts(all[i]->notes, kDivision, all[i]->meters, model);
        const std::vector<std::size_t> want(all[i]->starts.begin(), all[i]->starts.end());
        if (found != want) std::printf("  %s (%zu notes): other lines\n", all[i]->name.c_str(), all[i]->notes.size());
    }
    Print(model);
    // A file's notes with their true and found line starts and the
    // evidence for each (the model fitted on all files).
    for (const auto& f : files) {
        if (f.name != show) continue;
        const auto found = FindLineStarts(f.notes, kDivision, f.meters, model);
        const std::set<std::size_t> foundSet(found.begin(), found.end());
        for (std::size_t z = 0; z < f.notes.size(); ++z) {
            double logit = model.offset;
            for (std::size_t t = 0; t < kBoundaryTerms; ++t) logit += model.boundary[t] * f.terms[z][t];
            std::printf("%4zu %6lld %3lld key %3d  %s %s  %6.2f\n", z, static_cast<long long>(f.notes[z].start),
                        static_cast<long long>(f.notes[z].end - f.notes[z].start), f.notes[z].key,
                        f.starts.count(z) ? "L" : ".", foundSet.count(z) ? "F" : ".", logit);
        }
    }
    return 0;
}
