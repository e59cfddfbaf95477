/*
 * Opens a song file by mapping it read-only, or by reading it whole when it cannot be mapped. A
 * mapping belongs to the SongFile, whose destructor releases it, while the descriptor is closed
 * before OpenSongFile returns. ok stays false until the bytes are there.
 */
#include "SongFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>

#include "TextFile.h"

namespace liedtaster::platform {

SongFile::~SongFile() {
    if (mapped_) ::munmap(const_cast<char*>(mapped_), mappedSize_);
}

SongFile OpenSongFile(const std::filesystem::path& path, std::size_t maxBytes) {
    SongFile file;
    // Zeroed so that no type test below matches if fstat fails; the file then goes to plain
    // reading.
    struct stat info {};
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        file.reason = SystemErrorReason(errno);
        return file;
    }
    if (::fstat(fd, &info) == 0 && (S_ISDIR(info.st_mode) || S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode))) {
        // A directory or a device (such as /dev/zero) is no song file.
        ::close(fd);
        // Opening a directory read-only succeeds on POSIX, so it has to be refused here.
        file.reason = SystemErrorReason(S_ISDIR(info.st_mode) ? EISDIR : EACCES);
        return file;
    }
    if (S_ISREG(info.st_mode) && info.st_size > 0) {
        void* map = ::mmap(nullptr, static_cast<std::size_t>(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        if (map != MAP_FAILED) {
            ::close(fd);
            file.mapped_ = static_cast<const char*>(map);
            file.mappedSize_ = static_cast<std::size_t>(info.st_size);
            file.ok = true;
            return file;
        }
    }
    ::close(fd);
    // Not mappable (a pipe, an empty file): read it the plain way.
    return SongFile::FromRead(ReadFileBytes(path, maxBytes));
}

}  // namespace liedtaster::platform
