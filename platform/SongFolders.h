#pragma once
// The song files a collection scan reads: files named directly, and song
// files found in folders, searched recursively. No Qt.

#include <filesystem>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "SongFile.h"  // PathFromUtf8, PathText

namespace liedtaster::platform {

// One item of a listing, in a fixed order: a song file to read, or a folder
// that could not be read.
struct SongListEntry {
    std::filesystem::path file;  // what to open
    std::u16string path;         // as rows show it: the argument joined with the path inside the folder
    std::u16string error;        // not empty: the folder's error box text; nothing to read
};

// Name endings of the song files a folder search picks up, compared in any
// case: UltraStar text and MIDI (karaoke) files, also RIFF-wrapped ones.
inline constexpr std::string_view SongExtensions[] = {".txt", ".mid", ".midi", ".kar", ".rmi"};

bool HasSongExtension(const std::filesystem::path& name, std::span<const std::string_view> extensions);

// Arguments in order; a file argument is listed whatever its name (and read
// even when it does not exist, so its error is reported). A folder is
// searched recursively, entries in byte order of their names: regular files
// and links to files with a song extension are listed; links to folders are
// not followed, so a link loop ends. A link whose target is missing or loops
// is listed as a file and fails when opened. A folder (or a part of it)
// that cannot be read gives an error entry, and the search goes on.
// Stops early when stop is requested.
std::vector<SongListEntry> ListSongFiles(std::span<const std::string> arguments,
                                         std::span<const std::string_view> extensions = SongExtensions,
                                         std::stop_token stop = {});

}  // namespace liedtaster::platform
