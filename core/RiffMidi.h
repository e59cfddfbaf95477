#pragma once
// RIFF MIDI files (".rmi"): a Standard MIDI File wrapped in a RIFF file of
// form type "RMID", its "data" chunk. Pure: bytes in, a view into them out.

#include <optional>
#include <string_view>

namespace liedtaster {

// A RIFF file of form type "RMID", whatever it holds.
bool IsRiffMidi(std::string_view bytes);

// The Standard MIDI File in a RIFF MIDI file's first "data" chunk; nothing
// when bytes are no RIFF MIDI file or hold no Standard MIDI File (no data
// chunk, its contents not starting with "MThd", the file cut before it).
// Sizes are not trusted beyond the file: a data chunk longer than the file
// ends with it, and the RIFF size is not needed (files whose size fields
// are wrong are common and otherwise whole).
std::optional<std::string_view> RiffMidiData(std::string_view bytes);

// The bytes a MIDI reader reads: a RIFF MIDI file's Standard MIDI File, an
// empty view for a RIFF MIDI file without one (a broken MIDI file), any
// other bytes as they are.
std::string_view UnwrapRiffMidi(std::string_view bytes);

}  // namespace liedtaster
