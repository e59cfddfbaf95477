#pragma once
// A window's child controls made from a table of their IDs, classes, texts
// and styles, placed later by the window's layout.

#include <windows.h>

#include <string_view>

#include "WideText.h"

namespace liedtaster::win {

struct ChildControl {
    int id;
    const wchar_t* className;
    std::u16string_view text;
    DWORD style;  // besides WS_CHILD and WS_VISIBLE
    DWORD exStyle;
};

// Makes the control as a child of parent, shown when visible, in font.
inline HWND CreateChildControl(HWND parent, HINSTANCE instance, const ChildControl& child, bool visible,
                               HFONT font) {
    const DWORD style = WS_CHILD | child.style | (visible ? WS_VISIBLE : 0);
    HWND control = ::CreateWindowExW(child.exStyle, child.className, Wide(child.text).c_str(), style, 0, 0, 0, 0,
                                     parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(child.id)), instance,
                                     nullptr);
    ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return control;
}

}  // namespace liedtaster::win
