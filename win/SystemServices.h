#pragma once
// The system's dialogs and services the window uses: the open dialog, the
// clipboard's text, and the error box.

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

#include "FormUnit.h"

namespace liedtaster::win {

// The open dialog with the song file types, the first selected, and the
// previous path in its name field; it does not insist that the file exists.
std::optional<std::u16string> ChooseSongFile(HWND owner, std::u16string_view previous);

// The clipboard's Unicode text up to its first NUL.
form::Front::Clipboard ReadClipboardText(HWND owner);

// The error box: error icon, OK, titled after the program file.
void ShowErrorBox(HWND owner, std::u16string_view message);

// A note for the user: information icon, OK, titled as the error box.
void ShowMessageBox(HWND owner, std::u16string_view message);

}  // namespace liedtaster::win
