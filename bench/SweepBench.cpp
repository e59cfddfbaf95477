// The sweep over all 256 transpositions (the literal passes, the shipped
// choice and every compiled variant) and the reading of the song, all on the
// same generated song of 200,000 notes.

#include <benchmark/benchmark.h>

#include <string>
#include <utility>

#include "Conversion.h"
#include "GeneratedSong.h"
#include "KeyChanges.h"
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

// Key changes between lines: the dynamic programme against the sweep above,
// and what "Optimieren" does in the window either way (choose, then convert
// with display).
void BM_OptimiseSections(benchmark::State& state) {
    const auto settings = Settings(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(OptimiseSections(Song(), settings));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(Song().size()) * 256);
}

void BM_WindowOptimise(benchmark::State& state) {
    const auto settings = Settings(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const auto best = BestOf(Sweep(Song(), settings));
        benchmark::DoNotOptimize(Convert(Song(), settings, best.transposition, true));
    }
}

void BM_WindowOptimiseSections(benchmark::State& state) {
    const auto settings = Settings(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const auto best = OptimiseSections(Song(), settings);
        benchmark::DoNotOptimize(ConvertSections(Song(), settings, best.Plan, UnplayableChoice::X, true));
    }
}

void BM_ConvertWithDisplay(benchmark::State& state) {
    const auto settings = Settings(0);
    for (auto _ : state) benchmark::DoNotOptimize(Convert(Song(), settings, 0, true));
}

void BM_ConvertSectionsWithDisplay(benchmark::State& state) {
    const auto settings = Settings(0);
    const auto plan = OptimiseSections(Song(), settings).Plan;
    for (auto _ : state) benchmark::DoNotOptimize(ConvertSections(Song(), settings, plan, UnplayableChoice::X, true));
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

// The command line's work for --optimise without the process around it:
// the song read twice and the key text built as UTF-16 lines (the former
// route), against one read into a packed song and the UTF-8 pass.
void BM_OptimiseTwoReads(benchmark::State& state) {
    const auto settings = Settings(0);
    std::string out;
    for (auto _ : state) {
        const auto encoding = DetectSongFileEncoding(SongBytes());
        const auto best = BestOf(SweepPitches(LookedUpPitches(SongBytes(), encoding, settings), settings));
        ConversionPass pass(settings, best.transposition, true, [&](std::u16string_view line) {
            AppendUtf8(out, line);
            out += '\n';
            if (out.size() >= (1 << 16)) out.clear();
        });
        AddSongBytes(pass, SongBytes(), encoding, settings, true);
        benchmark::DoNotOptimize(pass.Finish());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(SongBytes().size()));
}

void BM_OptimiseOneRead(benchmark::State& state) {
    const auto settings = Settings(0);
    for (auto _ : state) {
        const auto encoding = DetectSongFileEncoding(SongBytes());
        const PackedSong packed(SongBytes(), encoding, settings);
        const auto best = BestOf(SweepPitches(packed.LookedUpPitches(), settings));
        Utf8ConversionPass pass(settings, best.transposition, false);
        packed.AddTo(pass, settings, std::size_t{1} << 17, [](std::string& out) { out.clear(); });
        benchmark::DoNotOptimize(pass.Finish());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(SongBytes().size()));
}

// The same for --optimise --key-changes: one read into a packed song, the
// plan from its pitches and line ends, the UTF-8 pass with a transposition
// per line.
void BM_OptimiseSectionsOneRead(benchmark::State& state) {
    const auto settings = Settings(0);
    for (auto _ : state) {
        const auto encoding = DetectSongFileEncoding(SongBytes());
        const PackedSong packed(SongBytes(), encoding, settings);
        const auto plan = OptimiseSections(LinePitches{packed.LookedUpPitches(), packed.LineEnds()}, settings).Plan;
        auto perLine = LineTranspositions(plan, packed.LineEnds().size());
        Utf8ConversionPass pass(settings, perLine.front(), false);
        pass.TransposeLines(std::move(perLine));
        packed.AddTo(pass, settings, std::size_t{1} << 17, [](std::string& out) { out.clear(); });
        benchmark::DoNotOptimize(pass.Finish());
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
BENCHMARK(BM_OptimiseSections)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowOptimise)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowOptimiseSections)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertWithDisplay)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertSectionsWithDisplay)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadSongDecoded)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadSongBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DetectEncoding)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OptimiseTwoReads)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OptimiseOneRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OptimiseSectionsOneRead)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
