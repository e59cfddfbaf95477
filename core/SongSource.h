#pragma once
// A song file's bytes as the song pipeline reads them: UltraStar text as it
// is; other song formats turned into UltraStar text first.

#include <string>
#include <string_view>

namespace liedtaster {

struct SongSourceOptions {
    int voice = 0;  // 0: the melody voice chosen automatically; N: the N-th voice
};

struct PreparedSong {
    bool ok = true;          // false: the file is in a song format but broken
    bool converted = false;  // text holds UltraStar text (UTF-8) made from the file
    std::string text;
    // The bytes the pipeline reads: the converted text, or the file's own bytes.
    std::string_view Bytes(std::string_view fileBytes) const {
        return converted ? std::string_view(text) : fileBytes;
    }
};

// fileName (without folders) may decide details of a conversion.
PreparedSong PrepareSong(std::string_view fileBytes, std::u16string_view fileName,
                         const SongSourceOptions& options = {});

}  // namespace liedtaster
