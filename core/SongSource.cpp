#include "SongSource.h"

#include <utility>

#include "MidiSong.h"

namespace liedtaster {

PreparedSong PrepareSong(std::string_view fileBytes, std::u16string_view fileName,
                         const SongSourceOptions& options) {
    PreparedSong prepared;
    // A MIDI file is known by its header, not its name: ".mid", ".kar" and
    // misnamed files alike.
    if (!IsMidiFile(fileBytes)) return prepared;
    MidiUltraStar midi = MidiToUltraStar(fileBytes, fileName, {options.voice, false});
    prepared.converted = true;
    prepared.ok = midi.status == MidiStatus::Ok;
    prepared.text = std::move(midi.text);
    return prepared;
}

}  // namespace liedtaster
