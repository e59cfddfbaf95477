// Line starts by phrase for melodies of up to 2,000,000 notes: time grows
// with the notes, no faster.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "MidiPhrases.h"

using namespace liedtaster;

namespace {

struct Note {
    std::int64_t start, end;
    int key;
};

// Sixteenths to half notes, a rest now and then, in 4/4 then 3/4.
std::vector<Note> Melody(std::size_t count) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> length(1, 8), rest(0, 9), key(55, 79);
    std::vector<Note> notes;
    notes.reserve(count);
    std::int64_t now = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::int64_t ticks = 120 * length(random);
        notes.push_back({now, now + ticks - (rest(random) == 0 ? ticks / 2 : 0), key(random)});
        now += ticks;
    }
    return notes;
}

void BM_LineStarts(benchmark::State& state) {
    const auto notes = Melody(static_cast<std::size_t>(state.range(0)));
    const std::vector<PhraseMeter> meters{{0, 4, 2}, {notes[notes.size() / 2].start, 3, 2}};
    for (auto _ : state) {
        PhraseFinder finder(480, meters);
        for (const Note& n : notes) finder.Add(n.start, n.end, n.key);
        benchmark::DoNotOptimize(finder.LineStarts());
    }
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LineStarts)->Arg(20'000)->Arg(200'000)->Arg(2'000'000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace

BENCHMARK_MAIN();
