#include "SoundFont.h"

#include <cstdlib>
#include <system_error>

namespace liedtaster::audio {

std::vector<std::filesystem::path> SoundFontFolders() {
    std::vector<std::filesystem::path> folders;
    if (const char* home = std::getenv("HOME"); home && *home) {
        folders.emplace_back(std::filesystem::path(home) / ".local/share/soundfonts");
        folders.emplace_back(std::filesystem::path(home) / ".local/share/sounds/sf2");
    }
    for (const char* folder : {"/usr/share/sounds/sf2", "/usr/share/soundfonts", "/usr/local/share/soundfonts",
                               "/usr/local/share/sounds/sf2", "/usr/share/sounds/sf3"})
        folders.emplace_back(folder);
    return folders;
}

std::vector<std::string> SoundFontNames() {
    // The small TimGM6mb loads and renders fastest; the others are taken
    // when it is missing.
    return {"TimGM6mb.sf2", "default-GM.sf2", "FluidR3_GM.sf2", "FluidR3_GM.sf3", "default-GM.sf3"};
}

std::optional<std::filesystem::path> FindSoundFont() {
    if (const char* chosen = std::getenv(SoundFontVariable); chosen && *chosen) return std::filesystem::path(chosen);
    for (const auto& name : SoundFontNames())
        for (const auto& folder : SoundFontFolders()) {
            std::error_code error;
            const auto path = folder / name;
            if (std::filesystem::is_regular_file(path, error)) return path;
        }
    return std::nullopt;
}

std::u16string NoSoundFontMessage() {
    return u"Keine SoundFont-Datei zum Anhören gefunden: bitte das Paket timgm6mb-soundfont "
           u"installieren oder LIEDTASTER_SOUNDFONT auf eine .sf2-Datei setzen";
}

}  // namespace liedtaster::audio
