// What opening song files shares on every system.

#include <cstdio>
#include <utility>

#include "SongFile.h"
#include "TextFile.h"

namespace liedtaster::platform {

// Clearing the other's mapped_ leaves one owner, so the view is unmapped once. Its mappedSize_ may
// stay, as it counts only while mapped_ is set.
SongFile::SongFile(SongFile&& other) noexcept
    : ok(other.ok), reason(std::move(other.reason)), buffer_(std::move(other.buffer_)),
      mapped_(std::exchange(other.mapped_, nullptr)), mappedSize_(other.mappedSize_) {}

// mapped_ stays null, so bytes() shows the buffer and the destructor unmaps nothing.
SongFile SongFile::FromRead(FileBytes&& read) {
    SongFile file;
    file.ok = read.ok;
    file.reason = std::move(read.reason);
    file.buffer_ = std::move(read.bytes);
    return file;
}

SongFile ReadStandardInput(std::size_t maxBytes) {
    return SongFile::FromRead(ReadStreamBytes(stdin, maxBytes));
}

}  // namespace liedtaster::platform
