// The sweep over all 256 transpositions, the literal way and the shipped way,
// on the same generated song of 200,000 notes.

#include <benchmark/benchmark.h>

#include "Conversion.h"
#include "GeneratedSong.h"
#include "TextFile.h"
#include "Transposition.h"

using namespace liedtaster;

namespace {

const TSongLines& Song() {
    static const TSongLines song = [] {
        const auto decoded = DecodeSongFile(bench::GeneratedSongText(200000));
        return ReadSongText(decoded.text);
    }();
    return song;
}

ConversionSettings Settings(int item) {
    ConversionSettings s;
    s.TemplateItem = item;
    s.Layout = *LayoutOfItem(item);
    s.Tables.Keys3x7 = Template3x7Major;
    const auto values = TemplateOfItem(item);
    std::copy(values.begin(), values.end(), s.Tables.table(s.Layout).begin());
    return s;
}

void BM_SweepLiteral(benchmark::State& state) {
    const auto settings = Settings(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(SweepLiteral(Song(), settings));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(Song().size()) * 256);
}

void BM_Sweep(benchmark::State& state) {
    const auto settings = Settings(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(Sweep(Song(), settings));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(Song().size()) * 256);
}

void BM_ConvertWithDisplay(benchmark::State& state) {
    const auto settings = Settings(0);
    for (auto _ : state) benchmark::DoNotOptimize(Convert(Song(), settings, 0, true));
}

void BM_ReadSong(benchmark::State& state) {
    const auto text = DecodeSongFile(bench::GeneratedSongText(200000)).text;
    for (auto _ : state) benchmark::DoNotOptimize(ReadSongText(text));
}

}  // namespace

BENCHMARK(BM_SweepLiteral)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sweep)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertWithDisplay)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadSong)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
