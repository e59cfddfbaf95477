#pragma once
// FluidSynth opened on demand, shared by the preview and the live
// instrument. Only built where FluidSynth's header is found.

#include <fluidsynth.h>

#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace liedtaster::audio {

// FluidSynth is loaded when the first sound is made, not when a program
// starts: it brings about 60 shared libraries (its audio drivers), which
// would cost every run of the command line about 25 ms.
#define LIEDTASTER_FLUIDSYNTH_FUNCTIONS(X)                                                       \
    X(fluid_set_log_function) X(new_fluid_settings) X(delete_fluid_settings)                  \
    X(fluid_settings_setint) X(fluid_settings_setnum) X(new_fluid_synth) X(delete_fluid_synth) \
    X(fluid_synth_sfload) X(fluid_synth_program_change) X(fluid_synth_set_interp_method)       \
    X(fluid_synth_noteon) X(fluid_synth_noteoff) X(fluid_synth_write_s16) X(fluid_synth_write_float) X(fluid_synth_cc)    \
    X(fluid_synth_all_notes_off)

struct FluidSynth {
#define LIEDTASTER_FLUIDSYNTH_MEMBER(name) decltype(&::name) name = nullptr;
    LIEDTASTER_FLUIDSYNTH_FUNCTIONS(LIEDTASTER_FLUIDSYNTH_MEMBER)
#undef LIEDTASTER_FLUIDSYNTH_MEMBER
};

// The library's functions, or nullptr when it is not installed. Its
// reports to stderr are silenced once: its failures reach the user as our
// own messages instead.
const FluidSynth* LoadFluidSynth();

// A SoundFont 2 (or 3) file starts with a RIFF chunk of form "sfbk";
// FluidSynth's other loaders would complain about anything else on stderr.
bool LooksLikeSoundFont(const std::filesystem::path& path);

// A synthesiser with the SoundFont loaded and the template item's General
// MIDI instrument on the given channels, set up alike for the preview and
// the live instrument: no effects, no threads of its own, linear
// interpolation. Owns what it creates.
class LoadedSynth {
public:
    // On failure synth() is null and error() holds the German reason;
    // missingLibrary is the reason when FluidSynth is not installed.
    LoadedSynth(std::optional<std::filesystem::path> soundFont, int templateItem, std::initializer_list<int> channels,
                int polyphony, std::u16string_view missingLibrary);
    ~LoadedSynth();
    LoadedSynth(const LoadedSynth&) = delete;
    LoadedSynth& operator=(const LoadedSynth&) = delete;

    const FluidSynth& api() const { return *fs_; }
    fluid_synth_t* synth() const { return synth_; }
    const std::u16string& error() const { return error_; }

private:
    const FluidSynth* fs_ = nullptr;
    fluid_settings_t* settings_ = nullptr;
    fluid_synth_t* synth_ = nullptr;
    std::u16string error_;
};

}  // namespace liedtaster::audio
