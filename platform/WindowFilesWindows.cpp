#include "WindowFiles.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>

namespace liedtaster::platform {

std::u16string WindowsErrorReason(unsigned long code) {
    wchar_t* buffer = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
        reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::u16string reason;
    if (length != 0 && buffer) reason.assign(reinterpret_cast<const char16_t*>(buffer), length);
    if (buffer) ::LocalFree(buffer);
    while (!reason.empty() && (reason.back() == u'\r' || reason.back() == u'\n' || reason.back() == u' '))
        reason.pop_back();
    if (!reason.empty() && reason.back() == u'.') reason.pop_back();
    if (reason.empty()) {
        reason = u"Systemfehler. Code: ";
        for (const char c : std::to_string(code)) reason.push_back(static_cast<char16_t>(c));
    }
    return reason;
}

FileBytes ReadChosenFile(const std::filesystem::path& path, std::size_t maxBytes) {
    // Opened as the reading below opens it: others may read meanwhile but not
    // write. A folder is refused (no backup semantics), and so is a device.
    const HANDLE handle = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD error = ERROR_SUCCESS;
    if (handle == INVALID_HANDLE_VALUE) {
        error = ::GetLastError();
    } else {
        if (::GetFileType(handle) == FILE_TYPE_CHAR) error = ERROR_ACCESS_DENIED;
        ::CloseHandle(handle);
    }
    if (error != ERROR_SUCCESS) {
        FileBytes refused;
        refused.reason = WindowsErrorReason(error);
        return refused;
    }
    return ReadFileBytes(path, maxBytes);
}

}  // namespace liedtaster::platform
