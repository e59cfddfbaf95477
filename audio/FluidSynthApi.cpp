/*
 * Opens FluidSynth at run time as a table of function pointers, and checks a file's header before
 * the library is asked to load it.
 */
#include "FluidSynthApi.h"

#include <dlfcn.h>

#include <fstream>
#include <string_view>

namespace liedtaster::audio {

const FluidSynth* LoadFluidSynth() {
    // The static initialiser runs once, even with several threads calling. A failure is kept as
    // well, so a library installed later is found only after a restart.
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
        // One missing function rejects the whole table, so callers need no check per pointer.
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
    // A file shorter than 12 bytes fails the read and gives false. Bytes 4 to 7 hold the chunk's
    // size and are not looked at.
    return in && std::string_view(head, 4) == "RIFF" && std::string_view(head + 8, 4) == "sfbk";
}

}  // namespace liedtaster::audio
