#include "LiveSynth.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <mutex>
#include <utility>
#include <vector>

#include "FluidSynthApi.h"
#include "PreviewRenderer.h"
#include "SoundFont.h"
#include "TextFile.h"

namespace liedtaster::audio {

namespace {

constexpr int kPlayerChannel = 0;
constexpr int kMelodyChannel = 1;
constexpr int kVelocity = 127;
constexpr int kVolumeController = 7;
// General MIDI's default channel volume: the player's channel keeps it.
constexpr int kFullVolume = 100;
constexpr int kDefaultMelodyPercent = 35;

// A channel's volume controller attenuates by 40 log10(value / 127) dB, so
// the amplitude goes with its square: the percent is of the amplitude.
int MelodyController(int percent) {
    const double share = std::clamp(percent, 0, 100) / 100.0;
    return static_cast<int>(std::lround(kFullVolume * std::sqrt(share)));
}

// Frames synthesised at a time: more than any audio output pulls at once.
constexpr std::size_t kChunk = 8192;

// Rounded to 16 bits without FluidSynth's dither, so silence is zeros and
// the first sound of a key can be found in the samples.
std::int16_t ToSample(float value) {
    return static_cast<std::int16_t>(std::lround(std::clamp(value * 32768.0f, -32768.0f, 32767.0f)));
}

// Commands waiting for a Render that does not come (the output has
// stopped) are dropped beyond this, and all notes are let go instead.
constexpr std::size_t kMaxPending = 4096;

struct Command {
    enum class Kind { On, Off, AllOff } kind;
    int channel;
    int value;
};

}  // namespace

struct LiveSynth::Impl {
    const FluidSynth& fs;
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;

    // Commands from any thread wait here until the next Render applies
    // them; the lock is held only to append or to swap the lists, never
    // while synthesising.
    std::mutex mutex;
    std::vector<Command> pending;
    std::atomic<int> melodyController{MelodyController(kDefaultMelodyPercent)};

    // Only the rendering thread touches these (and the synth).
    std::vector<Command> applying;
    std::array<std::array<int, 128>, 2> sounding{};  // holders of each key, per channel
    std::vector<float> mix;  // left and right interleaved, before rounding
    int appliedController = -1;

    explicit Impl(const FluidSynth& api) : fs(api) {
        pending.reserve(64);
        applying.reserve(64);
        mix.resize(2 * kChunk);
    }
    ~Impl() {
        if (synth) fs.delete_fluid_synth(synth);
        if (settings) fs.delete_fluid_settings(settings);
    }

    void Post(Command command) {
        const std::lock_guard lock(mutex);
        if (pending.size() >= kMaxPending) {
            pending.clear();
            pending.push_back({Command::Kind::AllOff, 0, 0});
        }
        pending.push_back(command);
    }

    void Apply(const Command& c) {
        switch (c.kind) {
        case Command::Kind::On: {
            // A key held twice (two presses of the same pitch) sounds again
            // and stops only when both have let go.
            ++sounding[static_cast<std::size_t>(c.channel)][static_cast<std::size_t>(c.value)];
            fs.fluid_synth_noteon(synth, c.channel, c.value, kVelocity);
            break;
        }
        case Command::Kind::Off: {
            int& count = sounding[static_cast<std::size_t>(c.channel)][static_cast<std::size_t>(c.value)];
            if (count > 0 && --count == 0) fs.fluid_synth_noteoff(synth, c.channel, c.value);
            break;
        }
        case Command::Kind::AllOff:
            for (int channel : {kPlayerChannel, kMelodyChannel}) fs.fluid_synth_all_notes_off(synth, channel);
            sounding = {};
            break;
        }
    }
};

LiveSynth::LiveSynth(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
LiveSynth::~LiveSynth() = default;

LiveSynth::Created LiveSynth::Create(int templateItem, std::optional<std::filesystem::path> soundFont) {
    if (!soundFont) soundFont = FindSoundFont();
    if (!soundFont) return {nullptr, NoSoundFontMessage()};
    std::error_code error;
    if (!std::filesystem::is_regular_file(*soundFont, error))
        return {nullptr, u"SoundFont-Datei " + FullPathText(*soundFont) + u" nicht gefunden"};
    const std::u16string unreadable = u"SoundFont-Datei " + FullPathText(*soundFont) + u" kann nicht gelesen werden";
    if (!LooksLikeSoundFont(*soundFont)) return {nullptr, unreadable};

    const FluidSynth* fs = LoadFluidSynth();
    if (!fs) return {nullptr, u"FluidSynth (Paket libfluidsynth3) ist nicht installiert; ohne es erklingt kein Instrument"};
    auto impl = std::make_unique<Impl>(*fs);
    impl->settings = fs->new_fluid_settings();
    if (!impl->settings) return {nullptr, u"Zu wenig Arbeitsspeicher"};
    // The audio output's thread drives it: no threads of its own, no
    // effects (as the preview), voices for a melody and a player's chords.
    fs->fluid_settings_setnum(impl->settings, "synth.sample-rate", SampleRate);
    fs->fluid_settings_setint(impl->settings, "synth.reverb.active", 0);
    fs->fluid_settings_setint(impl->settings, "synth.chorus.active", 0);
    fs->fluid_settings_setint(impl->settings, "synth.threadsafe-api", 0);
    fs->fluid_settings_setint(impl->settings, "synth.cpu-cores", 1);
    fs->fluid_settings_setint(impl->settings, "synth.polyphony", 64);
    fs->fluid_settings_setint(impl->settings, "synth.dynamic-sample-loading", 1);
    fs->fluid_settings_setnum(impl->settings, "synth.gain", 1.5);
    impl->synth = fs->new_fluid_synth(impl->settings);
    if (!impl->synth) return {nullptr, u"Zu wenig Arbeitsspeicher"};
    if (fs->fluid_synth_sfload(impl->synth, soundFont->string().c_str(), 1) == FLUID_FAILED)
        return {nullptr, unreadable};
    // Selecting the program loads its samples now, not on the first key.
    for (int channel : {kPlayerChannel, kMelodyChannel})
        fs->fluid_synth_program_change(impl->synth, channel, GeneralMidiProgram(templateItem));
    fs->fluid_synth_set_interp_method(impl->synth, -1, FLUID_INTERP_LINEAR);
    fs->fluid_synth_cc(impl->synth, kPlayerChannel, kVolumeController, kFullVolume);
    return {std::unique_ptr<LiveSynth>(new LiveSynth(std::move(impl))), {}};
}

namespace {
bool IsKey(int midiNote) { return midiNote >= 0 && midiNote <= 127; }
}  // namespace

void LiveSynth::PlayerNoteOn(int midiNote) {
    if (IsKey(midiNote)) impl_->Post({Command::Kind::On, kPlayerChannel, midiNote});
}
void LiveSynth::PlayerNoteOff(int midiNote) {
    if (IsKey(midiNote)) impl_->Post({Command::Kind::Off, kPlayerChannel, midiNote});
}
void LiveSynth::MelodyNoteOn(int midiNote) {
    if (IsKey(midiNote)) impl_->Post({Command::Kind::On, kMelodyChannel, midiNote});
}
void LiveSynth::MelodyNoteOff(int midiNote) {
    if (IsKey(midiNote)) impl_->Post({Command::Kind::Off, kMelodyChannel, midiNote});
}
void LiveSynth::AllNotesOff() { impl_->Post({Command::Kind::AllOff, 0, 0}); }
void LiveSynth::SetMelodyVolume(int percent) { impl_->melodyController = MelodyController(percent); }

void LiveSynth::Render(std::int16_t* interleaved, std::size_t frames) {
    Impl& d = *impl_;
    {
        const std::lock_guard lock(d.mutex);
        std::swap(d.pending, d.applying);
    }
    for (const Command& command : d.applying) d.Apply(command);
    d.applying.clear();
    if (const int controller = d.melodyController; controller != d.appliedController) {
        d.fs.fluid_synth_cc(d.synth, kMelodyChannel, kVolumeController, controller);
        d.appliedController = controller;
    }
    for (std::size_t done = 0; done < frames;) {
        const std::size_t n = std::min(kChunk, frames - done);
        d.fs.fluid_synth_write_float(d.synth, static_cast<int>(n), d.mix.data(), 0, 2, d.mix.data(), 1, 2);
        std::transform(d.mix.begin(), d.mix.begin() + static_cast<std::ptrdiff_t>(2 * n), interleaved + 2 * done, ToSample);
        done += n;
    }
}

}  // namespace liedtaster::audio
