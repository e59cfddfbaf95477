// The live instrument of a build without FluidSynth (the Windows
// cross-build): it says it is not there; the practice goes on silently.

#include <algorithm>

#include "LiveSynth.h"

namespace liedtaster::audio {

struct LiveSynth::Impl {};

LiveSynth::LiveSynth(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
LiveSynth::~LiveSynth() = default;

LiveSynth::Created LiveSynth::Create(int, std::optional<std::filesystem::path>) {
    return {nullptr, u"Das Instrument ist in dieser Ausgabe nicht eingebaut (ohne FluidSynth)"};
}

void LiveSynth::PlayerNoteOn(int) {}
void LiveSynth::PlayerNoteOff(int) {}
void LiveSynth::MelodyNoteOn(int) {}
void LiveSynth::MelodyNoteOff(int) {}
void LiveSynth::AllNotesOff() {}
void LiveSynth::SetMelodyVolume(int) {}
void LiveSynth::Render(std::int16_t* interleaved, std::size_t frames) { std::fill_n(interleaved, 2 * frames, 0); }

}  // namespace liedtaster::audio
