// Liedtaster.exe: the main window and its message loop.

#include <windows.h>

#include <commctrl.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "Form1Window.h"
#include "WideText.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand) {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
    ::InitCommonControlsEx(&controls);
    liedtaster::win::Form1Window::RegisterClasses(instance);

    liedtaster::win::Form1Window form1(instance);
    if (!form1.Create(showCommand)) return 1;
    // A song named on the command line (Explorer's "Open with") opens as a
    // chosen file does.
    int count = 0;
    if (wchar_t** arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count)) {
        std::vector<std::u16string> given;
        for (int i = 1; i < count; ++i) given.push_back(liedtaster::win::Utf16(arguments[i]));
        ::LocalFree(arguments);
        form1.OpenWhenShown(given);
    }

    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (form1.DialogMessage(message)) continue;
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    return static_cast<int>(message.wParam);
}
