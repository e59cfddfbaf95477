// The sweep over all 256 transpositions (the literal passes, the shipped
// choice and every compiled variant) and the reading of the song, all on the
// same generated song of 200,000 notes.

#include <benchmark/benchmark.h>

#include <string>

#include "Conversion.h"
#include "GeneratedSong.h"
#include "SongBytes.h"
#include "TextFile.h"
#include "Transposition.h"

using namespace liedtaster;

namespace {

const std::string& SongBytes() {
    static const std::string bytes = bench::GeneratedSongText(200000);
    return bytes;
}

const TSongLines& Song() {
    static const TSongLines song = [] {
        const auto decoded = DecodeSongFile(SongBytes());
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

std::vector<std::int8_t> Pitches(const ConversionSettings& settings) {
    std::vector<std::int8_t> pitches;
    for (const auto& line : Song())
        if (IsLookedUp(line, settings)) pitches.push_back(line.Pitch);
    return pitches;
}

// Arguments: template item 0 (3 x 7) or 2 (3 x 8).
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

void BM_SweepVariant(benchmark::State& state, SweepVariant variant) {
    const auto settings = Settings(static_cast<int>(state.range(0)));
    const auto pitches = Pitches(settings);
    for (auto _ : state) benchmark::DoNotOptimize(SweepPitchesWith(variant, pitches, settings));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(pitches.size()) * 256);
}

void BM_ConvertWithDisplay(benchmark::State& state) {
    const auto settings = Settings(0);
    for (auto _ : state) benchmark::DoNotOptimize(Convert(Song(), settings, 0, true));
}

// Decoding the whole text, then reading the song box's lines.
void BM_ReadSongDecoded(benchmark::State& state) {
    for (auto _ : state) {
        const auto decoded = DecodeSongFile(SongBytes());
        benchmark::DoNotOptimize(ReadSongText(UpToFirstNul(decoded.text)));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(SongBytes().size()));
}

// What the command line reads before a sweep: detection and the pitches
// straight from the bytes.
void BM_ReadSongBytes(benchmark::State& state) {
    const auto settings = Settings(0);
    for (auto _ : state) {
        const auto encoding = DetectSongFileEncoding(SongBytes());
        benchmark::DoNotOptimize(LookedUpPitches(SongBytes(), encoding, settings));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(SongBytes().size()));
}

void BM_DetectEncoding(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(DetectSongFileEncoding(SongBytes()));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(SongBytes().size()));
}

const bool kVariantsRegistered = [] {
    for (const auto variant : SweepVariantsHere()) {
        std::string name = "BM_SweepVariant/";
        for (const char16_t c : SweepVariantName(variant)) name += static_cast<char>(c);
        benchmark::RegisterBenchmark(name.c_str(), BM_SweepVariant, variant)
            ->Arg(0)
            ->Arg(2)
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

}  // namespace

BENCHMARK(BM_SweepLiteral)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sweep)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertWithDisplay)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadSongDecoded)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadSongBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DetectEncoding)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
