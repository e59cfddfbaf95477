/*
 * Turns a song's bytes into a preview WAV: decode, split into lines, read the timing, choose the
 * notes, render. A song without a tempo returns its message before any file is written.
 */
#include "CliPreview.h"

#include <utility>

#include "PreviewRenderer.h"
#include "SongFile.h"
#include "TextFile.h"
#include "TimedSong.h"

using namespace liedtaster;

std::u16string WritePreviewWav(std::string_view songBytes, const ConversionSettings& settings,
                               const SectionPlan& plan, UnplayableChoice choice, const std::string& outPath) {
    const DecodedText decoded = DecodeSongFile(songBytes);
    const auto lines = SongBoxLines(UpToFirstNul(decoded.text));
    const TimedSong song = ReadTimedSong(lines);
    if (!song.Bpm) return audio::NoBpmMessage();
    // One transposition without adjusting: the plain conversion's notes.
    const bool plain = plan.size() <= 1 && choice == UnplayableChoice::X;
    // An empty plan counts as transposition 0. Two or more sections, or a choice other than X,
    // need the overload that also takes the lines.
    auto notes = plain ? PreviewNotes(song, settings, plan.empty() ? std::int8_t{0} : plan.front().Transposition)
                       : PreviewNotes(song.Lines, song, settings, plan, choice);
    return audio::WritePreviewWav(std::move(notes), settings.TemplateItem,
                                  platform::PathFromUtf8(outPath));
}
