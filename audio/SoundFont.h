#pragma once
// Where the General MIDI SoundFont for the preview comes from.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace liedtaster::audio {

// The environment variable that names a SoundFont file to use instead.
inline constexpr const char* SoundFontVariable = "LIEDTASTER_SOUNDFONT";

// The folders searched, in order, and the files looked for in each, in
// order of preference.
std::vector<std::filesystem::path> SoundFontFolders();
std::vector<std::string> SoundFontNames();

// The SoundFont named by LIEDTASTER_SOUNDFONT when it is set (even when it
// does not exist, so a wrong setting is reported rather than passed over),
// else the first preferred file found in the folders.
std::optional<std::filesystem::path> FindSoundFont();

// "Keine SoundFont-Datei gefunden ..." with what to install.
std::u16string NoSoundFontMessage();

}  // namespace liedtaster::audio
