/*
 * Opens a file or standard input, then prepares its bytes as a song. Both results stay together in
 * one heap object the caller owns. If either step fails, its message is printed and null returned,
 * so callers only need to exit.
 */
#include "CliSong.h"

#include "CliSupport.h"
#include "Messages.h"
#include "TextFile.h"

namespace liedtaster::cli {

std::unique_ptr<OpenedSong> OpenSong(const std::string& file, const SongSourceOptions& options) {
    auto song = std::make_unique<OpenedSong>();
    if (file != "-") {
        const auto path = platform::PathFromUtf8(file);
        song->shownPath = FullPathText(path);
        song->fileName = platform::PathText(path.filename());
        song->file.emplace(platform::OpenSongFile(path, platform::MaxPipedBytes));
    } else {
        // The shown path stays "-" and the file name empty here.
        song->file.emplace(platform::ReadStandardInput(platform::MaxPipedBytes));
    }
    if (!song->file->ok) {
        WriteUtf16(stderr, ErrorBoxText(FileOpenErrorMessage(song->shownPath, song->file->reason)) + u"\n");
        return nullptr;
    }
    song->prepared = PrepareSong(song->file->bytes(), song->fileName, options);
    if (!song->prepared.ok) {
        WriteUtf16(stderr, ErrorBoxText(MidiFileErrorMessage(song->shownPath)) + u"\n");
        return nullptr;
    }
    return song;
}

}  // namespace liedtaster::cli
