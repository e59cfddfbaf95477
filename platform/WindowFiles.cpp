#include "WindowFiles.h"

#include <cerrno>
#include <system_error>

namespace liedtaster::platform {

FileBytes ReadChosenFile(const std::filesystem::path& path, std::size_t maxBytes) {
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (!ec && std::filesystem::exists(status) && !std::filesystem::is_directory(status) &&
        !std::filesystem::is_regular_file(status)) {
        FileBytes refused;
        refused.reason = SystemErrorReason(EACCES);
        return refused;
    }
    return ReadFileBytes(path, maxBytes);
}

}  // namespace liedtaster::platform
