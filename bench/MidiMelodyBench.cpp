// Choosing the melody voice of a MIDI file without lyrics, against reading
// the file: a generated file of 2,000,000 notes in 16 voices, and any MIDI
// files named on the command line.
//
//   midi_melody_bench [FILE.mid...] [--benchmark_...]
//   midi_melody_bench --write FILE.mid   writes the generated file and exits

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "MelodyVoice.h"
#include "MidiSong.h"
#include "SmfSong.h"

using namespace liedtaster;

namespace {

// 16 tracks of 125,000 notes each, one voice a track: melodies in quarters
// and eighths, broken chords in eighths, three-note chords on the beat and
// bass lines in quarters, four of each, at division 480.
std::string GeneratedFile() {
    constexpr int kVoices = 16, kNotes = 125'000;
    std::mt19937 random(2026);
    std::string tracks;
    for (int voice = 0; voice < kVoices; ++voice) {
        struct Event {
            std::uint32_t tick;
            std::uint8_t status, key;
        };
        std::vector<Event> events;
        events.reserve(2 * kNotes);
        const auto channel = static_cast<std::uint8_t>(voice % 8);
        const auto note = [&](std::uint32_t tick, std::uint32_t length, int key) {
            events.push_back({tick, static_cast<std::uint8_t>(0x90 | channel), static_cast<std::uint8_t>(key)});
            events.push_back({tick + length, static_cast<std::uint8_t>(0x80 | channel), static_cast<std::uint8_t>(key)});
        };
        std::uint32_t tick = 0;
        int key = 67;
        for (int n = 0; n < kNotes;) {
            const int root = 48 + static_cast<int>(random() % 7);
            switch (voice % 4) {
            case 0: {
                const std::uint32_t length = random() % 3 == 0 ? 480 : 240;
                key = std::clamp(key + static_cast<int>(random() % 5) - 2, 60, 76);
                note(tick, length, key);
                tick += length;
                ++n;
                break;
            }
            case 1:
                for (int step : {0, 4, 7, 4}) {
                    note(tick, 240, root + step);
                    tick += 240;
                    ++n;
                }
                break;
            case 2:
                for (int step : {0, 4, 7})
                    if (n < kNotes) {
                        note(tick, 470, root + step);
                        ++n;
                    }
                tick += 480;
                break;
            default:
                note(tick, 480, root - 12);
                tick += 480;
                ++n;
            }
        }
        std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) { return a.tick < b.tick; });
        std::string body;
        std::uint32_t now = 0;
        for (const Event& e : events) {
            body += bench::Vlq(e.tick - now);
            body += static_cast<char>(e.status);
            body += static_cast<char>(e.key);
            body += static_cast<char>(e.status >= 0x90 ? 100 : 64);
            now = e.tick;
        }
        body += std::string("\x00\xFF\x2F\x00", 4);
        tracks += "MTrk" + bench::BeBytes(static_cast<std::uint32_t>(body.size()), 4) + body;
    }
    return "MThd" + bench::BeBytes(6, 4) + bench::BeBytes(1, 2) + bench::BeBytes(kVoices, 2) + bench::BeBytes(480, 2) +
           tracks;
}

// The voices' notes as the program gathers them, for timing the choice alone.
std::vector<MelodyCandidate> Candidates(const std::string& bytes, int& division, std::int64_t& barTicks) {
    const auto song = bench::Parse(bytes);
    std::vector<MelodyCandidate> voices;
    if (!song) return voices;
    division = song->division;
    barTicks = bench::BarTicks(*song);
    for (auto& [key, notes] : bench::VoicesOf(*song)) voices.push_back({std::move(notes), false});
    return voices;
}

void Convert(benchmark::State& state, const std::string& bytes) {
    for (auto _ : state) benchmark::DoNotOptimize(MidiToUltraStar(bytes, u"lied.mid").text.size());
}

void ListVoices(benchmark::State& state, const std::string& bytes) {
    for (auto _ : state) benchmark::DoNotOptimize(ListMidiVoices(bytes, u"lied.mid").melody);
}

void Choose(benchmark::State& state, const std::string& bytes) {
    int division = 480;
    std::int64_t barTicks = 1920;
    const auto voices = Candidates(bytes, division, barTicks);
    for (auto _ : state) benchmark::DoNotOptimize(ChooseMelodyVoice(voices, division, barTicks).voice);
}

void Register(const std::string& name, const std::string& bytes) {
    benchmark::RegisterBenchmark(("MidiToUltraStar/" + name).c_str(), Convert, bytes)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("ListMidiVoices/" + name).c_str(), ListVoices, bytes)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("ChooseMelodyVoice/" + name).c_str(), Choose, bytes)->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--write") == 0) {
        std::ofstream out(argv[2], std::ios::binary);
        out << GeneratedFile();
        return out ? 0 : 1;
    }
    benchmark::Initialize(&argc, argv);
    Register("generated 2000000 notes", GeneratedFile());
    for (int i = 1; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!in && bytes.empty()) {
            std::fprintf(stderr, "cannot read %s\n", argv[i]);
            return 2;
        }
        std::string name = argv[i];
        name = name.substr(name.find_last_of('/') + 1);
        Register(name, bytes);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
