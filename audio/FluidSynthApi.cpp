#include "FluidSynthApi.h"

#include <dlfcn.h>

#include <fstream>
#include <string_view>

#include "PreviewRenderer.h"
#include "SoundFont.h"
#include "TextFile.h"

namespace liedtaster::audio {

const FluidSynth* LoadFluidSynth() {
    static const FluidSynth* const loaded = []() -> const FluidSynth* {
        void* library = nullptr;
        for (const char* name : {"libfluidsynth.so.3", "libfluidsynth.so"})
            if ((library = ::dlopen(name, RTLD_NOW | RTLD_LOCAL))) break;
        if (!library) return nullptr;
        static FluidSynth api;
        bool complete = true;
#define LIEDTASTER_FLUIDSYNTH_RESOLVE(name)                                        \
    api.name = reinterpret_cast<decltype(&::name)>(::dlsym(library, #name)); \
    complete = complete && api.name;
        LIEDTASTER_FLUIDSYNTH_FUNCTIONS(LIEDTASTER_FLUIDSYNTH_RESOLVE)
#undef LIEDTASTER_FLUIDSYNTH_RESOLVE
        if (!complete) return nullptr;
        for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
            api.fluid_set_log_function(level, nullptr, nullptr);
        return &api;
    }();
    return loaded;
}

bool LooksLikeSoundFont(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    char head[12] = {};
    in.read(head, sizeof head);
    return in && std::string_view(head, 4) == "RIFF" && std::string_view(head + 8, 4) == "sfbk";
}

LoadedSynth::LoadedSynth(std::optional<std::filesystem::path> soundFont, int templateItem,
                         std::initializer_list<int> channels, int polyphony, std::u16string_view missingLibrary) {
    if (!soundFont) soundFont = FindSoundFont();
    if (!soundFont) {
        error_ = NoSoundFontMessage();
        return;
    }
    std::error_code error;
    if (!std::filesystem::is_regular_file(*soundFont, error)) {
        error_ = u"SoundFont-Datei " + FullPathText(*soundFont) + u" nicht gefunden";
        return;
    }
    const std::u16string unreadable = u"SoundFont-Datei " + FullPathText(*soundFont) + u" kann nicht gelesen werden";
    if (!LooksLikeSoundFont(*soundFont)) {
        error_ = unreadable;
        return;
    }
    fs_ = LoadFluidSynth();
    if (!fs_) {
        error_ = missingLibrary;
        return;
    }
    settings_ = fs_->new_fluid_settings();
    if (!settings_) {
        error_ = u"Zu wenig Arbeitsspeicher";
        return;
    }
    // Whoever renders drives it: no threads of its own, no effects, and
    // only the samples of the instrument in use are loaded.
    fs_->fluid_settings_setnum(settings_, "synth.sample-rate", SampleRate);
    fs_->fluid_settings_setint(settings_, "synth.reverb.active", 0);
    fs_->fluid_settings_setint(settings_, "synth.chorus.active", 0);
    fs_->fluid_settings_setint(settings_, "synth.threadsafe-api", 0);
    fs_->fluid_settings_setint(settings_, "synth.cpu-cores", 1);
    fs_->fluid_settings_setint(settings_, "synth.polyphony", polyphony);
    fs_->fluid_settings_setint(settings_, "synth.dynamic-sample-loading", 1);
    fs_->fluid_settings_setnum(settings_, "synth.gain", 1.5);
    fluid_synth_t* synth = fs_->new_fluid_synth(settings_);
    if (!synth) {
        error_ = u"Zu wenig Arbeitsspeicher";
        return;
    }
    if (fs_->fluid_synth_sfload(synth, soundFont->string().c_str(), 1) == FLUID_FAILED) {
        fs_->delete_fluid_synth(synth);
        error_ = unreadable;
        return;
    }
    // Selecting the program loads its samples now, not on the first key.
    for (const int channel : channels) fs_->fluid_synth_program_change(synth, channel, GeneralMidiProgram(templateItem));
    fs_->fluid_synth_set_interp_method(synth, -1, FLUID_INTERP_LINEAR);
    synth_ = synth;
}

LoadedSynth::~LoadedSynth() {
    if (synth_) fs_->delete_fluid_synth(synth_);
    if (settings_) fs_->delete_fluid_settings(settings_);
}

}  // namespace liedtaster::audio
