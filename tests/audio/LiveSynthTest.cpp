// Plays the live instrument as the audio output would pull it and measures
// the blocks it renders.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <thread>
#include <vector>

#include "LiveSynth.h"
#include "PreviewRenderer.h"
#include "SoundFont.h"
#include "TextFile.h"

namespace liedtaster::audio {
namespace {

constexpr int kA4 = 69;

// Rendered frames as mono samples from -1 to 1.
std::vector<double> Mono(const std::vector<std::int16_t>& interleaved) {
    std::vector<double> mono(interleaved.size() / 2);
    for (std::size_t i = 0; i < mono.size(); ++i) mono[i] = (interleaved[2 * i] + interleaved[2 * i + 1]) / 65536.0;
    return mono;
}

double Rms(const std::vector<double>& mono, std::size_t from = 0, std::size_t to = SIZE_MAX) {
    to = std::min(to, mono.size());
    double sum = 0;
    for (std::size_t i = from; i < to; ++i) sum += mono[i] * mono[i];
    return to > from ? std::sqrt(sum / static_cast<double>(to - from)) : 0;
}

// The first frame above the threshold, or -1.
long Onset(const std::vector<double>& mono, double threshold = 0.001) {
    const auto at = std::find_if(mono.begin(), mono.end(), [&](double v) { return std::abs(v) > threshold; });
    return at == mono.end() ? -1 : static_cast<long>(at - mono.begin());
}

// The frequency of the strongest partial between 50 Hz and 5 kHz, from a
// Hann-windowed DFT of 8192 frames starting at `from`.
double SpectrumPeak(const std::vector<double>& mono, std::size_t from) {
    constexpr std::size_t kWindow = 8192;
    if (from + kWindow > mono.size()) return 0;
    const double binHz = static_cast<double>(SampleRate) / kWindow;
    double best = 0, bestHz = 0;
    for (auto bin = static_cast<std::size_t>(50 / binHz); bin < static_cast<std::size_t>(5000 / binHz); ++bin) {
        double re = 0, im = 0;
        for (std::size_t i = 0; i < kWindow; ++i) {
            const double w = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i) / kWindow);
            const double phase = 2 * std::numbers::pi * static_cast<double>(bin * i) / kWindow;
            re += w * mono[from + i] * std::cos(phase);
            im -= w * mono[from + i] * std::sin(phase);
        }
        if (const double power = re * re + im * im; power > best) best = power, bestHz = static_cast<double>(bin) * binHz;
    }
    return bestHz;
}

// A live instrument for a template item; the test is skipped where no
// SoundFont or FluidSynth is installed.
class Live : public ::testing::Test {
protected:
    void SetUp() override {
        if (!FindSoundFont()) GTEST_SKIP() << "no SoundFont installed";
        Use(1);
    }

    void Use(int item) {
        auto created = LiveSynth::Create(item);
        if (!created.synth) GTEST_SKIP() << Utf16ToUtf8(created.error);
        synth_ = std::move(created.synth);
    }

    std::vector<double> Render(double seconds) {
        std::vector<std::int16_t> out(2 * static_cast<std::size_t>(seconds * SampleRate), 12345);
        synth_->Render(out.data(), out.size() / 2);
        return Mono(out);
    }

    std::unique_ptr<LiveSynth> synth_;
};

// Nothing played: every frame is rendered, and all are silent (the buffer
// starts filled with garbage).
TEST_F(Live, SilentUntilPlayedAndAlwaysFilled) {
    const auto mono = Render(0.5);
    EXPECT_EQ(Onset(mono, 0), -1);
    for (int bad : {-1, 128, 1000}) synth_->PlayerNoteOn(bad);  // out of MIDI's range: ignored
    EXPECT_EQ(Onset(Render(0.1), 0), -1);
    synth_->Render(nullptr, 0);
}

// A press between two pulls of the output sounds from the start of the
// next block, for each template's instrument.
TEST_F(Live, PressSoundsInTheNextBlock) {
    for (int item : {0, 1, 2, 3, 4, 5, 6, 7, 8, -1}) {
        SCOPED_TRACE(item);
        Use(item);
        Render(0.02);
        synth_->PlayerNoteOn(kA4);
        const long onset = Onset(Render(0.02), 0);
        EXPECT_GE(onset, 0);
        // Within FluidSynth's 64-frame steps and the SoundFont's own start
        // (up to 6.6 ms of the piano sample are silent); a press held back
        // to the following block would not be in this one at all.
        EXPECT_LE(onset, 441);
    }
}

// The flute held half a second, then let go: its release fades out.
TEST_F(Live, ReleasedNoteFades) {
    synth_->PlayerNoteOn(kA4);
    const double held = Rms(Render(0.5), 4410);
    synth_->PlayerNoteOff(kA4);
    const auto after = Render(2.0);
    EXPECT_GT(held, 0.01);
    EXPECT_LT(Rms(after, after.size() - 4410), held / 1000);
}

// The same key from two holders (say the melody's note and a press of the
// same pitch on the player's channel, or the player twice) stops only when
// both have let go.
TEST_F(Live, KeyHeldTwiceStopsWithItsLastHolder) {
    synth_->PlayerNoteOn(kA4);
    synth_->PlayerNoteOn(kA4);
    synth_->PlayerNoteOff(kA4);
    const double held = Rms(Render(1.0), 4410);
    synth_->PlayerNoteOff(kA4);
    const auto after = Render(2.0);
    EXPECT_GT(held, 0.01);
    EXPECT_LT(Rms(after, after.size() - 4410), held / 1000);
}

// The melody's note against the player's same note: its loudness is the
// set share of the player's (35 % unless set).
TEST_F(Live, MelodyPlaysAtItsShareOfThePlayersLoudness) {
    synth_->PlayerNoteOn(kA4);
    const double player = Rms(Render(0.5), 4410);
    synth_->AllNotesOff();
    Render(2.0);
    struct Row {
        int percent;  // -1: never set
        double share;
    };
    for (const Row row : {Row{-1, 0.35}, Row{100, 1.0}, Row{50, 0.5}, Row{10, 0.1}, Row{0, 0.0}, Row{250, 1.0}}) {
        SCOPED_TRACE(row.percent);
        if (row.percent >= 0) synth_->SetMelodyVolume(row.percent);
        synth_->MelodyNoteOn(kA4);
        const double melody = Rms(Render(0.5), 4410);
        synth_->MelodyNoteOff(kA4);
        Render(2.0);
        EXPECT_NEAR(melody / player, row.share, 0.03);
    }
}

// Melody and player sounding together: all of it stops.
TEST_F(Live, AllNotesOffSilencesBothChannels) {
    synth_->PlayerNoteOn(kA4);
    synth_->PlayerNoteOn(kA4 + 4);
    synth_->MelodyNoteOn(kA4 - 5);
    const double held = Rms(Render(0.3), 4410);
    synth_->AllNotesOff();
    const auto after = Render(2.0);
    EXPECT_GT(held, 0.01);
    EXPECT_LT(Rms(after, after.size() - 4410), held / 1000);
    // Nothing is left holding a key: a new press and release fade as usual.
    synth_->PlayerNoteOn(kA4);
    Render(0.2);
    synth_->PlayerNoteOff(kA4);
    const auto again = Render(2.0);
    EXPECT_LT(Rms(again, again.size() - 4410), held / 1000);
}

// A4 through the preview and through the live instrument, for each
// template item: the strongest partial is the same, so is the instrument.
// Organ, flute, bells and harp differ in it, so a wrong program shows.
TEST_F(Live, InstrumentIsThePreviews) {
    std::vector<double> peaks;
    for (int item : {0, 1, 2, 3, -1}) {
        SCOPED_TRACE(item);
        auto preview = PreviewRenderer::Create({PreviewNote{0, 1.0, 1, kA4}}, item);
        ASSERT_NE(preview.renderer, nullptr) << Utf16ToUtf8(preview.error);
        std::vector<std::int16_t> previewOut(2 * preview.renderer->TotalFrames());
        preview.renderer->Render(previewOut.data(), preview.renderer->TotalFrames());

        Use(item);
        synth_->PlayerNoteOn(kA4);
        const double peak = SpectrumPeak(Render(1.0), 8820);
        EXPECT_NEAR(peak, SpectrumPeak(Mono(previewOut), 8820), 6.0);
        peaks.push_back(peak);
    }
    std::sort(peaks.begin(), peaks.end());
    EXPECT_GT(std::unique(peaks.begin(), peaks.end()) - peaks.begin(), 1);
}

// The window plays keys and melody from its own thread while the output
// pulls blocks on another (the thread sanitizer build checks the handover).
TEST_F(Live, PlayedFromAnotherThreadWhileRendering) {
    std::atomic<bool> done{false};
    std::thread renderer([&] {
        std::vector<std::int16_t> block(2 * 256);
        while (!done.load()) synth_->Render(block.data(), 256);
    });
    for (int i = 0; i < 2000; ++i) {
        const int key = 48 + i % 24;
        synth_->PlayerNoteOn(key);
        synth_->MelodyNoteOn(key + 12);
        synth_->SetMelodyVolume(i % 101);
        synth_->PlayerNoteOff(key);
        synth_->MelodyNoteOff(key + 12);
        if (i % 100 == 0) synth_->AllNotesOff();
    }
    done = true;
    renderer.join();
    synth_->PlayerNoteOn(kA4);
    EXPECT_GE(Onset(Render(0.02), 0), 0);
}

}  // namespace
}  // namespace liedtaster::audio
