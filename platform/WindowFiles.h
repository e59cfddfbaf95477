#pragma once
// A song file the user chose in the window, read whole by its name, with the
// system's reason when it cannot be.

#include <cstddef>
#include <filesystem>
#include <string>

#include "TextFile.h"

namespace liedtaster::platform {

// A folder, a device or a pipe is refused (the window would block on a
// pipe or a device); so is a file larger than maxBytes.
FileBytes ReadChosenFile(const std::filesystem::path& path, std::size_t maxBytes);

#ifdef _WIN32
// The system's message for a Windows error code, in the system's language,
// without its final full stop and line break; "Systemfehler. Code: N" when
// the system has none.
std::u16string WindowsErrorReason(unsigned long code);
#endif

}  // namespace liedtaster::platform
