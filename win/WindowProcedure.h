#pragma once
// The window procedure's step from a window handle to its C++ object: the
// object given to CreateWindowExW (lpParam) is kept in GWLP_USERDATA at
// WM_NCCREATE, learns its handle there, and gets every message from then on;
// after its WM_NCDESTROY, the window's last message, it holds no handle.

#include <windows.h>

namespace liedtaster::win {

// Called from each window class's static procedure, which names its own
// handle member and message handler (they may be private).
template <typename Window>
LRESULT ForwardToWindow(HWND Window::*handle, LRESULT (Window::*handler)(UINT, WPARAM, LPARAM), HWND hwnd,
                        UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* self = static_cast<Window*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        self->*handle = hwnd;
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<Window*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!self) return ::DefWindowProcW(hwnd, message, wParam, lParam);
    const LRESULT result = (self->*handler)(message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        self->*handle = nullptr;
    }
    return result;
}

}  // namespace liedtaster::win
