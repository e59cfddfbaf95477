#include "GameView.h"

#include <windowsx.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "LinesColours.h"
#include "WideText.h"
#include "WindowProcedure.h"

namespace liedtaster::win {

namespace {

// HKEY_CURRENT_USER\Software\Liedtaster\Liedtaster\GameView: the settings as
// text (REG_SZ), named as form::StoreGameViewSettings names them after
// "GameView/": "Opacity", "Size", "Place", "Hotkey1" to "Hotkey4".
constexpr wchar_t kSettingsKey[] = L"Software\\Liedtaster\\Liedtaster\\GameView";
constexpr char kPrefix[] = "GameView/";

constexpr UINT_PTR kTimer = 1;
constexpr UINT kTickMs = 25;
constexpr int kMargin = 12, kGrip = 18;
constexpr DWORD kStyle = WS_POPUP;
constexpr DWORD kExStyle = WS_EX_TOPMOST | WS_EX_NOACTIVATE | WS_EX_LAYERED | WS_EX_TRANSPARENT;

// The menu's commands.
constexpr UINT kActionCommand = 100;   // + hotkey ID
constexpr UINT kOpacityCommand = 110;  // + percent / 20
constexpr UINT kSizeCommand = 120;     // + 0, 1, 2

using Colours = form::GameViewColours;
constexpr COLORREF ToColorRef(form::Rgb colour) { return RGB(colour.Red, colour.Green, colour.Blue); }

COLORREF LookColour(form::SymbolLook look, bool isSwitch) { return ToColorRef(Colours::Look(look, isSwitch)); }

UINT VirtualKey(form::HotkeyKey key) {
    using K = form::HotkeyKey;
    const int k = static_cast<int>(key);
    if (key >= K::A && key <= K::Z) return 'A' + static_cast<UINT>(k - static_cast<int>(K::A));
    if (key >= K::Digit0 && key <= K::Digit9) return '0' + static_cast<UINT>(k - static_cast<int>(K::Digit0));
    if (key >= K::F1 && key <= K::F12) return VK_F1 + static_cast<UINT>(k - static_cast<int>(K::F1));
    switch (key) {
    case K::Space: return VK_SPACE;
    case K::PageUp: return VK_PRIOR;
    case K::PageDown: return VK_NEXT;
    case K::End: return VK_END;
    case K::Home: return VK_HOME;
    case K::Insert: return VK_INSERT;
    case K::Delete: return VK_DELETE;
    case K::Left: return VK_LEFT;
    case K::Right: return VK_RIGHT;
    case K::Up: return VK_UP;
    case K::Down: return VK_DOWN;
    default: return 0;
    }
}

UINT HotkeyModifiers(unsigned modifiers) {
    UINT mods = MOD_NOREPEAT;  // a held chord acts once
    if (modifiers & form::ModCtrl) mods |= MOD_CONTROL;
    if (modifiers & form::ModShift) mods |= MOD_SHIFT;
    if (modifiers & form::ModAlt) mods |= MOD_ALT;
    if (modifiers & form::ModMeta) mods |= MOD_WIN;
    return mods;
}

form::GameViewSettings ReadStored() {
    std::vector<std::pair<std::string, std::u16string>> stored;
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
        form::GameViewSettings all;
        all.Place = std::pair{0, 0};
        for (const auto& [name, unused] : form::StoreGameViewSettings(all)) {
            const std::string value = name.substr(sizeof kPrefix - 1);
            const std::wstring wideName(value.begin(), value.end());
            std::array<wchar_t, 128> buffer{};
            DWORD type = 0, bytes = sizeof(wchar_t) * (buffer.size() - 1);
            if (::RegQueryValueExW(key, wideName.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()),
                                   &bytes) == ERROR_SUCCESS &&
                type == REG_SZ)
                stored.emplace_back(name, Utf16(std::wstring_view(buffer.data(), ::wcsnlen(buffer.data(), bytes / 2))));
        }
        ::RegCloseKey(key);
    }
    return form::ReadGameViewSettings(stored);
}

HFONT MakeFont(int pixels, bool bold) {
    return ::CreateFontW(-std::max(6, pixels), 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
                         DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                         DEFAULT_PITCH | FF_SWISS, L"Segoe UI");
}

int DigitWidth(HDC dc, HFONT font) {
    const HGDIOBJ old = ::SelectObject(dc, font);
    SIZE size{};
    ::GetTextExtentPoint32W(dc, L"0", 1, &size);
    ::SelectObject(dc, old);
    return size.cx;
}

// Draws a line of the picture in band, as the Qt front does: keys coloured
// by their looks, the key to press on a yellow ground, the playhead, the
// syllables below.
void DrawLine(HDC dc, const form::GameViewLine& line, const RECT& band, int due, std::optional<double> playhead,
              bool withSyllables) {
    if (line.Keys.empty()) return;
    const int height = band.bottom - band.top, width = band.right - band.left;
    const int keyBand = withSyllables ? height * 2 / 3 : height;
    int keyPixels = std::max(8, keyBand * 3 / 4);
    HFONT keyFont = MakeFont(keyPixels, true);
    double cell = DigitWidth(dc, keyFont) * 0.6;
    const double fit = static_cast<double>(width) / std::max(line.Columns, 1);
    if (cell > fit && cell > 0) {
        ::DeleteObject(keyFont);
        keyPixels = std::max(6, static_cast<int>(keyPixels * fit / cell));
        keyFont = MakeFont(keyPixels, true);
        cell = fit;
    }
    HFONT switchFont = MakeFont(keyPixels * 2 / 3, true);
    const double left = band.left + std::max(0.0, (width - cell * line.Columns) / 2);
    ::SetBkMode(dc, TRANSPARENT);

    if (playhead) {
        const int x = static_cast<int>(std::lround(left + *playhead * cell));
        const HBRUSH blue = ::CreateSolidBrush(ToColorRef(Colours::Playhead));
        const RECT bar{x - 1, band.top, x + 2, band.top + keyBand};
        ::FillRect(dc, &bar, blue);
        ::DeleteObject(blue);
    }
    const HGDIOBJ oldFont = ::SelectObject(dc, keyFont);
    for (std::size_t k = 0; k < line.Keys.size(); ++k) {
        RECT box{static_cast<int>(left + line.SymbolColumn[k] * cell), band.top,
                 static_cast<int>(left + (line.SymbolColumn[k] + 2) * cell), band.top + keyBand};
        const bool isSwitch = line.Switch[k] != 0;
        const bool isDue = static_cast<int>(k) == due;
        if (isDue) {
            const HBRUSH yellow = ::CreateSolidBrush(ToColorRef(Colours::DueFill));
            RECT fill = box;
            ::InflateRect(&fill, -1, -2);
            ::FillRect(dc, &fill, yellow);
            ::DeleteObject(yellow);
        }
        ::SelectObject(dc, isSwitch ? switchFont : keyFont);
        ::SetTextColor(dc, isDue ? ToColorRef(Colours::DueText) : LookColour(line.Looks[k], isSwitch));
        const wchar_t symbol = static_cast<wchar_t>(line.Keys[k]);
        ::DrawTextW(dc, &symbol, 1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    if (withSyllables) {
        HFONT syllableFont = MakeFont(std::min(height - keyBand, static_cast<int>(cell * 1.6)), false);
        ::SelectObject(dc, syllableFont);
        ::SetTextColor(dc, ToColorRef(Colours::Syllable));
        for (const form::GameViewNote& note : line.Notes) {
            if (note.Syllable.empty()) continue;
            RECT box{static_cast<int>(left + (note.Column - 1) * cell), band.top + keyBand,
                     static_cast<int>(left + (note.Column + note.Width + 1) * cell), band.bottom};
            const std::wstring text = Wide(note.Syllable);
            ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &box,
                        DT_CENTER | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
        }
        ::SelectObject(dc, oldFont);
        ::DeleteObject(syllableFont);
    }
    ::SelectObject(dc, oldFont);
    ::DeleteObject(keyFont);
    ::DeleteObject(switchFont);
}

}  // namespace

void GameViewWindow::RegisterClass(HINSTANCE instance) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &GameViewWindow::Procedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = ::LoadCursorW(nullptr, IDC_SIZEALL);
    windowClass.lpszClassName = ClassName;
    ::RegisterClassExW(&windowClass);
}

GameViewWindow::GameViewWindow(HINSTANCE instance, HWND owner, Source source)
    : instance_(instance), owner_(owner), source_(std::move(source)) {}

GameViewWindow::~GameViewWindow() {
    if (hwnd_) ::DestroyWindow(hwnd_);
}

void GameViewWindow::Open() {
    if (hwnd_) {
        ::ShowWindow(hwnd_, SW_SHOWNOACTIVATE);
        return;
    }
    const PracticeSession* session = source_.Session ? source_.Session() : nullptr;
    if (!session) return;
    settings_ = ReadStored();

    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    form::ViewRect screen{0, 0, 1024, 768};
    if (::GetMonitorInfoW(::MonitorFromWindow(owner_, MONITOR_DEFAULTTONEAREST), &monitor))
        screen = {monitor.rcWork.left, monitor.rcWork.top, monitor.rcWork.right - monitor.rcWork.left,
                  monitor.rcWork.bottom - monitor.rcWork.top};
    const form::ViewRect place = settings_.PlaceOn(screen);
    picture_ = form::PictureOf(*session, source_.ShowText && source_.ShowText());
    // Not owned by the main window: minimizing that while the game runs
    // leaves the view where it is; the main window's end destroys it.
    hwnd_ = ::CreateWindowExW(kExStyle, ClassName, Wide(picture_.Title).c_str(), kStyle, place.X, place.Y,
                              place.Width, place.Height, nullptr, nullptr, instance_, this);
    if (!hwnd_) return;
    ApplyOpacity();
    RegisterHotkeys();
    ::SetTimer(hwnd_, kTimer, kTickMs, nullptr);
    ::ShowWindow(hwnd_, SW_SHOWNOACTIVATE);
}

void GameViewWindow::ApplyOpacity() { Render(); }

void GameViewWindow::Render() {
    if (!hwnd_) return;
    RECT place{};
    ::GetWindowRect(hwnd_, &place);
    const int width = std::max<LONG>(place.right - place.left, 1), height = std::max<LONG>(place.bottom - place.top, 1);
    // A 32-bit picture with an alpha per pixel: the background at the set
    // opacity, the keys, syllables and playhead whole.
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC screen = ::GetDC(nullptr);
    HDC buffer = ::CreateCompatibleDC(screen);
    HBITMAP bitmap = ::CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!buffer || !bitmap || !bits) {
        if (bitmap) ::DeleteObject(bitmap);
        if (buffer) ::DeleteDC(buffer);
        ::ReleaseDC(nullptr, screen);
        return;
    }
    const HGDIOBJ old = ::SelectObject(buffer, bitmap);
    const RECT area{0, 0, width, height};
    Paint(buffer, area);
    ::GdiFlush();
    // GDI leaves alpha at 0: the ground's colour gets the opacity (its
    // colour premultiplied by it), everything drawn over it is opaque.
    const auto alpha = static_cast<std::uint32_t>(std::clamp(settings_.OpacityPercent * 255 / 100, 0, 255));
    constexpr form::Rgb kGround = Colours::Ground;
    const std::uint32_t ground = (std::uint32_t{kGround.Red} << 16) | (std::uint32_t{kGround.Green} << 8) | kGround.Blue;
    const std::uint32_t groundPixel = (alpha << 24) | ((kGround.Red * alpha / 255) << 16) |
                                      ((kGround.Green * alpha / 255) << 8) | (kGround.Blue * alpha / 255);
    auto* pixel = static_cast<std::uint32_t*>(bits);
    for (std::size_t i = 0, n = static_cast<std::size_t>(width) * static_cast<std::size_t>(height); i < n; ++i)
        pixel[i] = (pixel[i] & 0xFFFFFFu) == ground ? groundPixel : (pixel[i] | 0xFF000000u);
    POINT at{place.left, place.top}, origin{0, 0};
    SIZE size{width, height};
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    ::UpdateLayeredWindow(hwnd_, screen, &at, &size, buffer, &origin, 0, &blend, ULW_ALPHA);
    ::SelectObject(buffer, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(buffer);
    ::ReleaseDC(nullptr, screen);
}

void GameViewWindow::RegisterHotkeys() {
    std::wstring taken;
    for (const form::GameAction action : form::GameActions) {
        const form::Hotkey& hotkey = settings_.HotkeyOf(action);
        if (::RegisterHotKey(hwnd_, form::HotkeyId(action), HotkeyModifiers(hotkey.Modifiers), VirtualKey(hotkey.Key)))
            continue;
        if (!taken.empty()) taken += L", ";
        taken += Wide(form::HotkeyText(hotkey));
    }
    // Said once, in the view; its menu works whatever the keys do.
    if (!taken.empty())
        notice_ = L"Tastenkürzel von einem anderen Programm belegt: " + taken +
                  L". Das Kontextmenü der Spielansicht (Strg+Umschalt halten, rechte Maustaste) geht weiter.";
}

void GameViewWindow::UnregisterHotkeys() {
    for (const form::GameAction action : form::GameActions) ::UnregisterHotKey(hwnd_, form::HotkeyId(action));
}

void GameViewWindow::Store() const {
    HKEY key = nullptr;
    if (::RegCreateKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return;
    for (const auto& [name, value] : form::StoreGameViewSettings(settings_)) {
        const std::string shortName = name.substr(sizeof kPrefix - 1);
        const std::wstring wideName(shortName.begin(), shortName.end());
        const std::wstring text = Wide(value);
        ::RegSetValueExW(key, wideName.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                         static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    }
    ::RegCloseKey(key);
}

void GameViewWindow::Retitle() {
    const PracticeSession* session = source_.Session ? source_.Session() : nullptr;
    if (!session) return;
    form::GameViewPicture picture = form::PictureOf(*session, source_.ShowText && source_.ShowText());
    const bool retitle = picture.Title != picture_.Title;
    picture_ = std::move(picture);
    if (retitle) ::SetWindowTextW(hwnd_, Wide(picture_.Title).c_str());
    Render();
}

void GameViewWindow::Tick() {
    // It goes with the practice window.
    if (!source_.Session || !source_.Session()) {
        ::DestroyWindow(hwnd_);
        return;
    }
    Retitle();
    if (sizing_) return;
    // Strg+Umschalt held with the mouse over the view: it takes the mouse.
    const bool held = ::GetAsyncKeyState(VK_CONTROL) < 0 && ::GetAsyncKeyState(VK_SHIFT) < 0;
    POINT cursor{};
    RECT place{};
    ::GetCursorPos(&cursor);
    ::GetWindowRect(hwnd_, &place);
    if (held && ::PtInRect(&place, cursor) && !moving_) SetMoving(true);
    if (!held && moving_) SetMoving(false);
}

void GameViewWindow::SetMoving(bool moving) {
    moving_ = moving;
    LONG_PTR style = ::GetWindowLongPtrW(hwnd_, GWL_EXSTYLE);
    style = moving ? (style & ~static_cast<LONG_PTR>(WS_EX_TRANSPARENT)) : (style | WS_EX_TRANSPARENT);
    ::SetWindowLongPtrW(hwnd_, GWL_EXSTYLE, style);
    Render();
}

void GameViewWindow::Do(form::GameAction action) {
    const PracticeSession* session = source_.Session ? source_.Session() : nullptr;
    switch (action) {
    case form::GameAction::PlayPause:
        // Said in the view: the practice window's message box would take the focus from the game.
        if (const std::u16string_view reason = session ? form::CannotPlay(*session) : std::u16string_view();
            !reason.empty())
            problem_ = Wide(reason);
        else if (source_.PlayPause)
            source_.PlayPause();
        break;
    case form::GameAction::LineBack:
    case form::GameAction::LineForward:
        // The practice moves as a move of its position does, playing on when it plays.
        if (session && source_.Seek)
            if (const auto target = session->LineTarget(action == form::GameAction::LineBack ? -1 : 1))
                source_.Seek(static_cast<int>(std::lround(*target)));
        break;
    case form::GameAction::Close:
        ::DestroyWindow(hwnd_);
        return;
    }
    Retitle();
}

void GameViewWindow::ShowMenu(POINT at) {
    HMENU menu = ::CreatePopupMenu();
    if (!menu) return;
    for (const form::GameAction action : form::GameActions)
        ::AppendMenuW(menu, MF_STRING, kActionCommand + static_cast<UINT>(form::HotkeyId(action)),
                      (Wide(form::GameActionText(action)) + L"\t" + Wide(form::HotkeyText(settings_.HotkeyOf(action))))
                          .c_str());
    ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    HMENU opacity = ::CreatePopupMenu();
    for (const int percent : {20, 40, 60, 80, 100})
        ::AppendMenuW(opacity, MF_STRING | (settings_.OpacityPercent == percent ? MF_CHECKED : MF_UNCHECKED),
                      kOpacityCommand + static_cast<UINT>(percent / 20), (std::to_wstring(percent) + L" %").c_str());
    ::AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(opacity), L"Deckkraft");
    HMENU size = ::CreatePopupMenu();
    ::AppendMenuW(size, MF_STRING, kSizeCommand + 0, L"Klein (480 × 140)");
    ::AppendMenuW(size, MF_STRING, kSizeCommand + 1, L"Mittel (720 × 200)");
    ::AppendMenuW(size, MF_STRING, kSizeCommand + 2, L"Groß (1080 × 300)");
    ::AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(size), L"Größe");
    ::AppendMenuW(menu, MF_STRING | MF_GRAYED, 0, L"Verschieben: Strg+Umschalt halten und ziehen");
    const UINT chosen = static_cast<UINT>(
        ::TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD | TPM_NONOTIFY, at.x,
                         at.y, 0, hwnd_, nullptr));
    ::DestroyMenu(menu);
    if (chosen > kActionCommand && chosen <= kActionCommand + form::GameActionCount) {
        if (const auto action = form::ActionOfHotkeyId(static_cast<int>(chosen - kActionCommand))) Do(*action);
    } else if (chosen > kOpacityCommand && chosen <= kOpacityCommand + 5) {
        settings_.SetOpacity(static_cast<int>(chosen - kOpacityCommand) * 20);
        ApplyOpacity();
        Store();
    } else if (chosen >= kSizeCommand && chosen < kSizeCommand + 3) {
        static constexpr std::array<SIZE, 3> sizes{{{480, 140}, {720, 200}, {1080, 300}}};
        const SIZE pixels = sizes[chosen - kSizeCommand];
        settings_.SetSize(pixels.cx, pixels.cy);
        ::SetWindowPos(hwnd_, nullptr, 0, 0, settings_.Width, settings_.Height,
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        Store();
    }
}

void GameViewWindow::Paint(HDC dc, const RECT& area) {
    const HBRUSH ground = ::CreateSolidBrush(ToColorRef(Colours::Ground));
    ::FillRect(dc, &area, ground);
    ::DeleteObject(ground);
    if (moving_) {
        const HBRUSH blue = ::CreateSolidBrush(ToColorRef(Colours::Playhead));
        ::FrameRect(dc, &area, blue);
        const RECT grip{area.right - kGrip + 4, area.bottom - kGrip + 4, area.right - 3, area.bottom - 3};
        ::FillRect(dc, &grip, blue);
        ::DeleteObject(blue);
    }
    RECT inner = area;
    ::InflateRect(&inner, -kMargin, -kMargin / 2);
    const int height = inner.bottom - inner.top;
    const std::wstring said = problem_.empty() ? notice_ : notice_.empty() ? problem_ : problem_ + L" " + notice_;
    const int noticeHeight = said.empty() ? 0 : std::max(12, height / 8);
    const int lines = height - noticeHeight;
    const RECT current{inner.left, inner.top, inner.right, inner.top + lines * 62 / 100};
    const RECT next{inner.left, current.bottom + (lines - (current.bottom - inner.top)) / 8, inner.right,
                    inner.top + lines};
    const auto hasText = [](const form::GameViewLine& line) {
        return std::any_of(line.Notes.begin(), line.Notes.end(),
                           [](const form::GameViewNote& n) { return !n.Syllable.empty(); });
    };
    const bool text = hasText(picture_.Current) || hasText(picture_.Next);
    if (picture_.HasLine) {
        DrawLine(dc, picture_.Current, current, picture_.Due, picture_.Playhead, text);
        DrawLine(dc, picture_.Next, next, -1, std::nullopt, text);
    }
    if (noticeHeight > 0) {
        HFONT small = MakeFont(noticeHeight - 3, false);
        const HGDIOBJ old = ::SelectObject(dc, small);
        ::SetBkMode(dc, TRANSPARENT);
        ::SetTextColor(dc, ToColorRef(Colours::Notice));
        RECT box{inner.left, inner.bottom - noticeHeight, inner.right, inner.bottom};
        ::DrawTextW(dc, said.c_str(), static_cast<int>(said.size()), &box,
                    DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
        ::SelectObject(dc, old);
        ::DeleteObject(small);
    }
}

LRESULT CALLBACK GameViewWindow::Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return ForwardToWindow(&GameViewWindow::hwnd_, &GameViewWindow::Handle, hwnd, message, wParam, lParam);
}

LRESULT GameViewWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_HOTKEY:
        if (const auto action = form::ActionOfHotkeyId(static_cast<int>(wParam))) Do(*action);
        return 0;
    case WM_TIMER:
        if (wParam == kTimer) Tick();
        return 0;
    case WM_MOUSEACTIVATE:
        return MA_NOACTIVATE;
    case WM_NCHITTEST: {
        if (!moving_) return HTTRANSPARENT;
        POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        RECT place{};
        ::GetWindowRect(hwnd_, &place);
        return at.x >= place.right - kGrip && at.y >= place.bottom - kGrip ? HTBOTTOMRIGHT : HTCAPTION;
    }
    case WM_CONTEXTMENU: {
        POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ShowMenu(at);
        return 0;
    }
    case WM_ENTERSIZEMOVE:
        sizing_ = true;
        return 0;
    case WM_EXITSIZEMOVE: {
        sizing_ = false;
        RECT place{};
        ::GetWindowRect(hwnd_, &place);
        settings_.Place = std::pair{static_cast<int>(place.left), static_cast<int>(place.top)};
        settings_.SetSize(place.right - place.left, place.bottom - place.top);
        Store();
        return 0;
    }
    case WM_GETMINMAXINFO: {
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        info->ptMinTrackSize = {form::GameViewSettings::MinWidth, form::GameViewSettings::MinHeight};
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT: {
        // The picture is handed to the system whole (Render); nothing to paint here.
        PAINTSTRUCT paint;
        ::BeginPaint(hwnd_, &paint);
        ::EndPaint(hwnd_, &paint);
        return 0;
    }
    case WM_SIZE:
        Render();
        return 0;
    case WM_DESTROY:
        ::KillTimer(hwnd_, kTimer);
        UnregisterHotkeys();
        return 0;
    case WM_NCDESTROY:  // the handle is let go by ForwardToWindow
        moving_ = sizing_ = false;
        notice_.clear();
        problem_.clear();
        return 0;
    default:
        return ::DefWindowProcW(hwnd_, message, wParam, lParam);
    }
}

}  // namespace liedtaster::win
