#include "SystemServices.h"

#include <commdlg.h>

#include <vector>

#include "ControlRules.h"
#include "FormControls.h"
#include "Messages.h"
#include "WideText.h"
#include "WindowFiles.h"

namespace liedtaster::win {

std::optional<std::u16string> ChooseSongFile(HWND owner, std::u16string_view previous) {
    // "description\0pattern\0" for each type, then one more NUL.
    std::wstring filter;
    for (const form::FileType& type : form::SongFileTypes(form::PatternStyle::Windows)) {
        filter += Wide(type.description);
        filter.push_back(L'\0');
        filter += Wide(type.patterns);
        filter.push_back(L'\0');
    }
    std::vector<wchar_t> name(32768, L'\0');
    if (previous.size() < name.size()) Wide(previous).copy(name.data(), previous.size());

    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = filter.c_str();
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = name.data();
    dialog.nMaxFile = static_cast<DWORD>(name.size());
    dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ENABLESIZING;
    if (!::GetOpenFileNameW(&dialog)) return std::nullopt;
    return Utf16(name.data());
}

form::Front::Clipboard ReadClipboardText(HWND owner) {
    form::Front::Clipboard clipboard;
    if (!::OpenClipboard(owner)) {
        clipboard.opened = false;
        clipboard.reason = platform::WindowsErrorReason(::GetLastError());
        return clipboard;
    }
    if (HANDLE data = ::GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* text = static_cast<const wchar_t*>(::GlobalLock(data))) {
            // The block may lack its NUL: never read past its size.
            const std::size_t units = ::GlobalSize(data) / sizeof(wchar_t);
            std::size_t length = 0;
            while (length < units && text[length] != L'\0') ++length;
            clipboard.text = Utf16({text, length});
            ::GlobalUnlock(data);
        }
    }
    ::CloseClipboard();
    return clipboard;
}

namespace {

std::wstring BoxTitle() {
    std::vector<wchar_t> path(32768, L'\0');
    const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    return Wide(form::ApplicationTitle(Utf16({path.data(), length})));
}

}  // namespace

void ShowErrorBox(HWND owner, std::u16string_view message) {
    ::MessageBoxW(owner, Wide(ErrorBoxText(message)).c_str(), BoxTitle().c_str(), MB_ICONERROR | MB_OK);
}

void ShowMessageBox(HWND owner, std::u16string_view message) {
    ::MessageBoxW(owner, Wide(message).c_str(), BoxTitle().c_str(), MB_ICONINFORMATION | MB_OK);
}

}  // namespace liedtaster::win
