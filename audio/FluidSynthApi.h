#pragma once
// FluidSynth opened on demand, shared by the preview and the live
// instrument. Only built where FluidSynth's header is found.

#include <fluidsynth.h>

#include <filesystem>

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

}  // namespace liedtaster::audio
