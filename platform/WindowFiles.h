#pragma once
// A song file the user chose in the window, read whole by its name, with the
// system's reason when it cannot be.

#include <cstddef>
#include <filesystem>

#include "TextFile.h"

namespace liedtaster::platform {

// A folder, a device or a pipe is refused (the window would block on a
// pipe or a device); so is a file larger than maxBytes.
FileBytes ReadChosenFile(const std::filesystem::path& path, std::size_t maxBytes);

}  // namespace liedtaster::platform
