#include "CliPreview.h"

#include "PreviewRenderer.h"
#include "SongFile.h"
#include "TextFile.h"
#include "TimedSong.h"

using namespace liedtaster;

std::u16string WritePreviewWav(std::string_view songBytes, const ConversionSettings& settings,
                               std::int8_t Transposition, const std::string& outPath) {
    const DecodedText decoded = DecodeSongFile(songBytes);
    const auto lines = SongBoxLines(UpToFirstNul(decoded.text));
    const TimedSong song = ReadTimedSong(lines);
    if (!song.Bpm) return audio::NoBpmMessage();
    return audio::WritePreviewWav(PreviewNotes(song, settings, Transposition), settings.TemplateItem,
                                  platform::PathFromUtf8(outPath));
}
