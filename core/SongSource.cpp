#include "SongSource.h"

namespace liedtaster {

PreparedSong PrepareSong(std::string_view fileBytes, std::u16string_view fileName,
                         const SongSourceOptions& options) {
    (void)fileBytes;
    (void)fileName;
    (void)options;
    return {};
}

}  // namespace liedtaster
