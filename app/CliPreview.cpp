#include "CliPreview.h"

#include <filesystem>

#include "PreviewRenderer.h"
#include "TextFile.h"
#include "TimedSong.h"

using namespace liedtaster;

std::u16string WritePreviewWav(std::string_view songBytes, const ConversionSettings& settings,
                               std::int8_t Transposition, const std::string& outPath) {
    const DecodedText decoded = DecodeSongFile(songBytes);
    const auto lines = SongBoxLines(UpToFirstNul(decoded.text));
    const TimedSong song = ReadTimedSong(lines);
    if (!song.Bpm) return audio::NoBpmMessage();
    // The path's bytes are taken as they are: a UTF-8 name on POSIX.
    return audio::WritePreviewWav(PreviewNotes(song, settings, Transposition), settings.TemplateItem,
                                  std::filesystem::path(outPath));
}
