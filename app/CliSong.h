#pragma once
// Opening a song named on the command line as the window opens a chosen
// file: the bytes, then the song source step (MIDI songs become UltraStar
// text). Shared by the modes that read one song.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "SongFile.h"
#include "SongSource.h"

namespace liedtaster::cli {

struct OpenedSong {
    std::u16string shownPath = u"-";  // as error texts name the file
    std::u16string fileName;          // without folders; empty for standard input
    std::optional<platform::SongFile> file;
    PreparedSong prepared;
    // The bytes the song pipeline reads.
    std::string_view bytes() const { return prepared.Bytes(file->bytes()); }
};

// Opens FILE ("-": standard input) and runs the song source step. On failure
// the error box text has gone to standard error and the result is empty.
std::unique_ptr<OpenedSong> OpenSong(const std::string& file, const SongSourceOptions& options);

}  // namespace liedtaster::cli
