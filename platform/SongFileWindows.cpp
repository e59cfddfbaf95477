#include "SongFile.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <utility>

#include "TextFile.h"

namespace liedtaster::platform {

namespace {

// The German reason for a Windows error code: for the situations the POSIX
// build knows, the same text as there.
std::u16string ReasonFor(DWORD code) {
    switch (code) {
    case ERROR_FILE_NOT_FOUND: return SystemErrorReason(ENOENT);
    case ERROR_PATH_NOT_FOUND:
    case ERROR_DIRECTORY: return SystemErrorReason(ENOTDIR);
    case ERROR_ACCESS_DENIED: return SystemErrorReason(EACCES);
    case ERROR_SHARING_VIOLATION: return SystemErrorReason(EBUSY);
    case ERROR_LOCK_VIOLATION:
        return u"Der Prozess kann nicht auf die Datei zugreifen, da ein anderer Prozess einen Teil der Datei gesperrt hat";
    case ERROR_FILENAME_EXCED_RANGE: return SystemErrorReason(ENAMETOOLONG);
    case ERROR_CANT_RESOLVE_FILENAME: return SystemErrorReason(ELOOP);
    case ERROR_TOO_MANY_OPEN_FILES: return SystemErrorReason(EMFILE);
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return SystemErrorReason(ENOMEM);
    case ERROR_IO_DEVICE:
    case ERROR_CRC: return SystemErrorReason(EIO);
    case ERROR_INVALID_NAME:
        return u"Die Syntax für den Dateinamen, Verzeichnisnamen oder die Datenträgerbezeichnung ist falsch";
    case ERROR_INVALID_DRIVE: return u"Das System kann das angegebene Laufwerk nicht finden";
    case ERROR_NOT_READY: return u"Das Gerät ist nicht bereit";
    default: {
        std::u16string text = u"Systemfehler. Code: ";
        for (char c : std::to_string(code)) text.push_back(static_cast<char16_t>(c));
        return text;
    }
    }
}

struct HandleCloser {
    HANDLE handle;
    ~HandleCloser() { ::CloseHandle(handle); }
};

// Reads what is left of a pipe or a file that could not be mapped.
void ReadRest(HANDLE handle, std::size_t maxBytes, std::string& bytes, bool& ok, std::u16string& reason) {
    char buffer[1 << 16];
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(handle, buffer, sizeof buffer, &got, nullptr)) {
            const DWORD error = ::GetLastError();
            if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) break;  // the writer is done
            std::string().swap(bytes);
            reason = ReasonFor(error);
            return;
        }
        if (got == 0) break;
        if (got > maxBytes - bytes.size()) {
            std::string().swap(bytes);
            reason = SystemErrorReason(ENOMEM);
            return;
        }
        bytes.append(buffer, got);
    }
    ok = true;
}

}  // namespace

SongFile::~SongFile() {
    if (mapped_) ::UnmapViewOfFile(mapped_);
}

SongFile OpenSongFile(const std::filesystem::path& path, std::size_t maxBytes) {
    SongFile file;
    // Others may read the file meanwhile but not write it. A folder cannot be
    // opened this way (no backup semantics): access is denied, as on POSIX.
    const HANDLE handle = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        file.reason = ReasonFor(::GetLastError());
        return file;
    }
    const HandleCloser closer{handle};
    const DWORD type = ::GetFileType(handle);
    if (type == FILE_TYPE_CHAR) {
        // A device (NUL, CON, a serial port) is no song file.
        file.reason = ReasonFor(ERROR_ACCESS_DENIED);
        return file;
    }
    LARGE_INTEGER size{};
    if (type == FILE_TYPE_DISK && ::GetFileSizeEx(handle, &size) && size.QuadPart > 0 &&
        static_cast<unsigned long long>(size.QuadPart) <= SIZE_MAX) {
        if (const HANDLE mapping = ::CreateFileMappingW(handle, nullptr, PAGE_READONLY, 0, 0, nullptr)) {
            // The view keeps the mapping alive once its handle is closed.
            const void* view = ::MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
            ::CloseHandle(mapping);
            if (view) {
                file.mapped_ = static_cast<const char*>(view);
                file.mappedSize_ = static_cast<std::size_t>(size.QuadPart);
                file.ok = true;
                return file;
            }
        }
    }
    // Not mappable (a pipe, an empty file): read it the plain way.
    ReadRest(handle, maxBytes, file.buffer_, file.ok, file.reason);
    return file;
}

}  // namespace liedtaster::platform
