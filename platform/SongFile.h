#pragma once
// Song files as the programs open them: the bytes of a file named by its
// path, or of standard input, with the system's German reason on failure.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace liedtaster {
struct FileBytes;
}

namespace liedtaster::platform {

// A song read from a pipe is held whole; past this it is refused rather
// than filling the memory (a pipe from /dev/zero never ends). Mapped files
// have no limit.
inline constexpr std::size_t MaxPipedBytes = std::size_t{512} << 20;

// The bytes of a song file: mapped when it is a regular file, read otherwise.
class SongFile {
public:
    bool ok = false;
    std::u16string reason;  // the system's German reason when !ok, without a final full stop

    SongFile() = default;
    SongFile(SongFile&& other) noexcept;
    SongFile& operator=(SongFile&&) = delete;
    ~SongFile();

    std::string_view bytes() const { return mapped_ ? std::string_view(mapped_, mappedSize_) : buffer_; }

private:
    friend SongFile OpenSongFile(const std::filesystem::path&, std::size_t);
    friend SongFile ReadStandardInput(std::size_t);
    // A file read whole (not mapped), or its failure.
    static SongFile FromRead(liedtaster::FileBytes&& read);
    std::string buffer_;
    const char* mapped_ = nullptr;
    std::size_t mappedSize_ = 0;
};

// A directory or a device is refused; what is not mappable (a pipe, an
// empty file) is read and refused past maxBytes. On Windows the file is
// opened by its UTF-16 name and others may read it but not write it
// meanwhile; the reasons are the system's for its error codes.
SongFile OpenSongFile(const std::filesystem::path& path, std::size_t maxBytes);
SongFile ReadStandardInput(std::size_t maxBytes);

// A path from a UTF-8 argument: the bytes as they are on POSIX; UTF-16 on
// Windows, never through the 8-bit code page (invalid UTF-8 becomes U+FFFD).
std::filesystem::path PathFromUtf8(std::string_view utf8);
// A path's text for messages and file names: lossless on Windows; on POSIX
// the bytes read as UTF-8, invalid ones as U+FFFD (never throws).
std::u16string PathText(const std::filesystem::path& path);

}  // namespace liedtaster::platform
