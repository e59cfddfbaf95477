#include "PreviewRenderer.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "FluidSynthApi.h"
#include "SoundFont.h"
#include "TextFile.h"

namespace liedtaster::audio {

namespace {

constexpr int kChannel = 0;
constexpr int kVelocity = 100;

struct Event {
    std::uint32_t frame;
    bool on;
    int key;
};

}  // namespace

struct PreviewRenderer::Impl {
    const FluidSynth& fs;
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    std::vector<Event> events;
    std::size_t nextEvent = 0;
    std::uint32_t position = 0;
    std::uint32_t total = 0;
    std::array<int, 128> sounding{};  // notes holding each key, for overlapping notes

    explicit Impl(const FluidSynth& api) : fs(api) {}
    ~Impl() {
        if (synth) fs.delete_fluid_synth(synth);
        if (settings) fs.delete_fluid_settings(settings);
    }

    void Fire(const Event& event) {
        int& count = sounding[static_cast<std::size_t>(event.key)];
        if (event.on) {
            ++count;
            fs.fluid_synth_noteon(synth, kChannel, event.key, kVelocity);
        } else if (count > 0 && --count == 0) {
            fs.fluid_synth_noteoff(synth, kChannel, event.key);
        }
    }
};

PreviewRenderer::PreviewRenderer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
PreviewRenderer::~PreviewRenderer() = default;

PreviewRenderer::Created PreviewRenderer::Create(std::vector<PreviewNote> notes, int templateItem,
                                                 std::optional<std::filesystem::path> soundFont) {
    if (PreviewEnd(notes) > MaxPreviewSeconds)
        return {nullptr, u"Die Vorschau wäre länger als eine Stunde und wird nicht erzeugt"};
    if (!soundFont) soundFont = FindSoundFont();
    if (!soundFont) return {nullptr, NoSoundFontMessage()};
    std::error_code error;
    if (!std::filesystem::is_regular_file(*soundFont, error))
        return {nullptr, u"SoundFont-Datei " + FullPathText(*soundFont) + u" nicht gefunden"};
    const std::u16string unreadable = u"SoundFont-Datei " + FullPathText(*soundFont) + u" kann nicht gelesen werden";
    if (!LooksLikeSoundFont(*soundFont)) return {nullptr, unreadable};

    const FluidSynth* fs = LoadFluidSynth();
    if (!fs) return {nullptr, u"FluidSynth (Paket libfluidsynth3) ist nicht installiert; ohne es gibt es keine Vorschau"};
    auto impl = std::make_unique<Impl>(*fs);
    impl->settings = fs->new_fluid_settings();
    if (!impl->settings) return {nullptr, u"Zu wenig Arbeitsspeicher"};
    // Offline and one voice at a time: no effects, no threads of its own,
    // and only the samples of the instrument in use are loaded.
    fs->fluid_settings_setnum(impl->settings, "synth.sample-rate", SampleRate);
    fs->fluid_settings_setint(impl->settings, "synth.reverb.active", 0);
    fs->fluid_settings_setint(impl->settings, "synth.chorus.active", 0);
    fs->fluid_settings_setint(impl->settings, "synth.threadsafe-api", 0);
    fs->fluid_settings_setint(impl->settings, "synth.cpu-cores", 1);
    fs->fluid_settings_setint(impl->settings, "synth.polyphony", 16);
    fs->fluid_settings_setint(impl->settings, "synth.dynamic-sample-loading", 1);
    fs->fluid_settings_setnum(impl->settings, "synth.gain", 1.5);
    impl->synth = fs->new_fluid_synth(impl->settings);
    if (!impl->synth) return {nullptr, u"Zu wenig Arbeitsspeicher"};
    if (fs->fluid_synth_sfload(impl->synth, soundFont->string().c_str(), 1) == FLUID_FAILED)
        return {nullptr, unreadable};
    fs->fluid_synth_program_change(impl->synth, kChannel, GeneralMidiProgram(templateItem));
    fs->fluid_synth_set_interp_method(impl->synth, -1, FLUID_INTERP_LINEAR);

    for (const PreviewNote& note : notes) {
        if (!note.Sounds()) continue;
        const std::uint32_t on = PreviewFrameAt(note.Start), off = PreviewFrameAt(note.Start + note.Duration);
        if (off <= on) continue;
        impl->events.push_back({on, true, note.MidiNote});
        impl->events.push_back({off, false, note.MidiNote});
    }
    // At the same frame a note ends before the next one starts, so a
    // repeated key sounds again.
    std::stable_sort(impl->events.begin(), impl->events.end(), [](const Event& a, const Event& b) {
        return a.frame != b.frame ? a.frame < b.frame : (!a.on && b.on);
    });
    impl->total = PreviewFrames(notes);
    return {std::unique_ptr<PreviewRenderer>(new PreviewRenderer(std::move(impl))), {}};
}

std::uint32_t PreviewRenderer::TotalFrames() const { return impl_->total; }
std::uint32_t PreviewRenderer::Position() const { return impl_->position; }

std::size_t PreviewRenderer::Render(std::int16_t* interleaved, std::size_t frames) {
    Impl& d = *impl_;
    std::size_t done = 0;
    while (done < frames && d.position < d.total) {
        while (d.nextEvent < d.events.size() && d.events[d.nextEvent].frame <= d.position) d.Fire(d.events[d.nextEvent++]);
        std::uint32_t until = d.total;
        if (d.nextEvent < d.events.size()) until = std::min(until, d.events[d.nextEvent].frame);
        const auto n = static_cast<int>(std::min<std::size_t>(frames - done, until - d.position));
        std::int16_t* out = interleaved + 2 * done;
        d.fs.fluid_synth_write_s16(d.synth, n, out, 0, 2, out, 1, 2);
        d.position += static_cast<std::uint32_t>(n);
        done += static_cast<std::size_t>(n);
    }
    return done;
}

}  // namespace liedtaster::audio
