#pragma once
// A menu's entries read back with the system's menu calls, for the tests of
// the window's menus (Wine reads no other process's menus, so the tests
// build the menus in their own process).

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace win_testing {

struct MenuItem {
    std::wstring text;
    UINT id = 0;
    UINT type = 0;
    UINT state = 0;
    HMENU submenu = nullptr;
};

inline MenuItem ItemAt(HMENU menu, int position) {
    wchar_t text[256] = {};
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_STRING;
    info.dwTypeData = text;
    info.cch = 256;
    EXPECT_TRUE(::GetMenuItemInfoW(menu, static_cast<UINT>(position), TRUE, &info));
    return {text, info.wID, info.fType, info.fState, info.hSubMenu};
}

inline bool Checked(const MenuItem& item) { return (item.state & MFS_CHECKED) != 0; }
inline bool Grayed(const MenuItem& item) { return (item.state & MFS_GRAYED) != 0; }
inline bool Separator(const MenuItem& item) { return (item.type & MFT_SEPARATOR) != 0; }

}  // namespace win_testing
