#pragma once
// The instrument played live: the player's key presses and the practice
// melody, synthesised by FluidSynth as the audio output pulls samples.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace liedtaster::audio {

class LiveSynth {
public:
    struct Created;
    // The template item's General MIDI instrument (as the preview's) on two
    // channels: the player's and the quieter melody's. On failure the German
    // reason; a build without FluidSynth always fails here.
    static Created Create(int templateItem, std::optional<std::filesystem::path> soundFont = std::nullopt);

    ~LiveSynth();
    LiveSynth(const LiveSynth&) = delete;
    LiveSynth& operator=(const LiveSynth&) = delete;

    // Any thread; heard from the next rendered frame on.
    void PlayerNoteOn(int midiNote);
    void PlayerNoteOff(int midiNote);
    void MelodyNoteOn(int midiNote);
    void MelodyNoteOff(int midiNote);
    void AllNotesOff();
    void SetMelodyVolume(int percent);  // 0 to 100 of the player's amplitude; 35 until set

    // The audio thread: the next frames, 16-bit stereo at SampleRate,
    // left and right interleaved. Always fills all frames.
    void Render(std::int16_t* interleaved, std::size_t frames);

private:
    struct Impl;
    explicit LiveSynth(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

struct LiveSynth::Created {
    std::unique_ptr<LiveSynth> synth;
    std::u16string error;  // set when synth is null
};

}  // namespace liedtaster::audio
