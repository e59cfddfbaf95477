// What the preview needs with or without FluidSynth.

#include "PreviewRenderer.h"

#include <algorithm>
#include <cmath>

#include "WavFile.h"

namespace liedtaster::audio {

std::uint32_t PreviewFrameAt(double seconds) {
    return static_cast<std::uint32_t>(std::llround(std::clamp(seconds, 0.0, MaxPreviewSeconds + 60.0) * SampleRate));
}

int GeneralMidiProgram(int templateItem) {
    constexpr int kChurchOrgan = 19, kFlute = 73, kTubularBells = 14, kOrchestralHarp = 46, kPiano = 0;
    switch (templateItem) {
    case 0:
    case 5: return kChurchOrgan;
    case 1:
    case 4:
    case 6:
    case 8: return kFlute;
    case 2: return kTubularBells;
    case 3:
    case 7: return kOrchestralHarp;
    default: return kPiano;
    }
}

std::uint32_t PreviewFrames(std::span<const PreviewNote> notes) {
    return PreviewFrameAt(PreviewEnd(notes)) + PreviewFrameAt(ReleaseSeconds);
}

std::u16string WritePreviewWav(std::vector<PreviewNote> notes, int templateItem, const std::filesystem::path& path,
                               std::optional<std::filesystem::path> soundFont) {
    auto created = PreviewRenderer::Create(std::move(notes), templateItem, std::move(soundFont));
    if (!created.renderer) return created.error;
    PreviewRenderer& renderer = *created.renderer;
    return WriteWavFile(path, SampleRate, renderer.TotalFrames(),
                        [&](std::int16_t* out, std::size_t frames) { return renderer.Render(out, frames); });
}

std::u16string NoBpmMessage() {
    return u"Das Lied hat keine gültige #BPM-Angabe; ohne sie kann es nicht angehört werden";
}

}  // namespace liedtaster::audio
