#include "Form1Window.h"

#include <commctrl.h>
#include <shellapi.h>
#include <windowsx.h>

#include "KeyLayouts.h"
#include "OutputMenu.h"
#include "Preview.h"
#include "SongMenu.h"
#include "StoredOptions.h"
#include "SystemServices.h"
#include "WideText.h"
#include "WindowProcedure.h"

namespace liedtaster::win {

namespace {

using form::ControlKind;
using form::ControlSpec;

// Not WS_CLIPCHILDREN: the window paints the inside of its group boxes,
// which draw only their frame and caption.
constexpr DWORD kWindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr DWORD kWindowExStyle = WS_EX_CONTROLPARENT;
constexpr UINT kOpenStartFile = WM_APP + 1;
constexpr UINT_PTR kEditSubclassId = 1;
constexpr int kSpinButtonsWidth = 15;  // at 96 dpi
constexpr int kToolTipWidth = 360;     // at 96 dpi; longer lines wrap

// Class, style and extended style of each kind of control. Every control
// is its own group, so the arrow keys never move the focus between them.
struct Look {
    const wchar_t* className;
    DWORD style;
    DWORD exStyle;
};
Look LookOf(ControlKind kind) {
    constexpr DWORD focusable = WS_TABSTOP | WS_GROUP;
    switch (kind) {
    // Drawn behind the controls inside it, which are its siblings.
    case ControlKind::GroupBox: return {WC_BUTTONW, BS_GROUPBOX | WS_CLIPSIBLINGS, 0};
    case ControlKind::Edit: return {WC_EDITW, ES_AUTOHSCROLL | focusable, WS_EX_CLIENTEDGE};
    case ControlKind::ComboBox: return {WC_COMBOBOXW, CBS_DROPDOWNLIST | WS_VSCROLL | focusable, 0};
    case ControlKind::Button: return {WC_BUTTONW, BS_PUSHBUTTON | focusable, 0};
    case ControlKind::CheckBox: return {WC_BUTTONW, BS_AUTOCHECKBOX | focusable, 0};
    case ControlKind::SpinEdit: return {WC_EDITW, ES_AUTOHSCROLL | WS_CLIPCHILDREN | focusable, WS_EX_CLIENTEDGE};
    case ControlKind::Memo:
        return {WC_EDITW, ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_WANTRETURN | WS_VSCROLL | focusable,
                WS_EX_CLIENTEDGE};
    case ControlKind::Label: return {WC_STATICW, SS_LEFT | SS_NOPREFIX, 0};
    }
    return {WC_STATICW, 0, 0};
}

bool IsFolder(const std::u16string& path) {
    const DWORD attributes = ::GetFileAttributesW(Wide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::u16string DecimalSeparator() {
    wchar_t separator[8] = {};
    if (::GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, separator, 8) <= 0) return u".";
    return Utf16(separator);
}

}  // namespace

void Form1Window::RegisterClasses(HINSTANCE instance) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &Form1Window::Procedure;
    windowClass.hInstance = instance;
    windowClass.hIcon = ::LoadIconW(instance, MAKEINTRESOURCEW(1));
    windowClass.hIconSm = static_cast<HICON>(::LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON,
                                                           ::GetSystemMetrics(SM_CXSMICON),
                                                           ::GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
    windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = ClassName;
    ::RegisterClassExW(&windowClass);
    SpinButtons::RegisterClass(instance);
    PlayAlongWindow::RegisterClass(instance);
    GameViewWindow::RegisterClass(instance);
}

Form1Window::Form1Window(HINSTANCE instance) : instance_(instance) {}

Form1Window::~Form1Window() {
    if (hwnd_) ::DestroyWindow(hwnd_);
    if (accelerators_) ::DestroyAcceleratorTable(accelerators_);
    if (font_) ::DeleteObject(font_);
}

int Form1Window::Scaled(int pixels) const { return ::MulDiv(pixels, static_cast<int>(dpi_), 96); }

HWND Form1Window::Control(int id) const {
    const auto found = controls_.find(id);
    return found == controls_.end() ? nullptr : found->second;
}

bool Form1Window::Create(int showCommand) {
    const form::WindowSpec& window = form::MainWindow();
    hwnd_ = ::CreateWindowExW(kWindowExStyle, ClassName, Wide(window.caption).c_str(), kWindowStyle, 0, 0, 0, 0,
                              nullptr, nullptr, instance_, this);
    if (!hwnd_) return false;
    // No sizing and no maximising: take them off the system menu too.
    if (HMENU menu = ::GetSystemMenu(hwnd_, FALSE)) {
        ::DeleteMenu(menu, SC_SIZE, MF_BYCOMMAND);
        ::DeleteMenu(menu, SC_MAXIMIZE, MF_BYCOMMAND);
    }
    dpi_ = ::GetDpiForWindow(hwnd_);
    MakeFont();
    CreateControls();
    CreateToolTip();
    PlaceControls();
    // The options as the last run left them; nothing is converted yet.
    const StoredOptions stored = ReadStoredOptions();
    sectionOptions_.Restore(stored.keyChanges, stored.unplayable);
    sectionOptions_.Changed = [this] {
        ShowSummary();
        if (playAlong_) playAlong_->OptionsChanged();
    };
    accelerators_ = CreateOutputMenuAccelerators();

    // Client area of the described size at this DPI, centred on the screen.
    RECT frame{0, 0, Scaled(window.clientWidth), Scaled(window.clientHeight)};
    ::AdjustWindowRectExForDpi(&frame, kWindowStyle, FALSE, kWindowExStyle, dpi_);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    ::GetMonitorInfoW(::MonitorFromWindow(hwnd_, MONITOR_DEFAULTTOPRIMARY), &monitor);
    const int width = frame.right - frame.left, height = frame.bottom - frame.top;
    const RECT& screen = monitor.rcMonitor;
    ::SetWindowPos(hwnd_, nullptr, screen.left + (screen.right - screen.left - width) / 2,
                   screen.top + (screen.bottom - screen.top - height) / 2, width, height,
                   SWP_NOZORDER | SWP_NOACTIVATE);

    ready_ = true;
    unit_.FormCreate();
    ::DragAcceptFiles(hwnd_, TRUE);
    ::ShowWindow(hwnd_, showCommand);
    ::UpdateWindow(hwnd_);
    HWND first = Control(form::EditId(1));
    ::SetFocus(first);
    ::SendMessageW(first, EM_SETSEL, 0, -1);
    lastFocus_ = first;
    return true;
}

void Form1Window::CreateControls() {
    // Created in the table's order: the order of siblings is the tab order.
    for (const ControlSpec& entry : form::Controls()) {
        const Look look = LookOf(entry.kind);
        ownVisible_[entry.id] = entry.visible;
        DWORD style = WS_CHILD | look.style;
        if (ShownNow(entry)) style |= WS_VISIBLE;
        if (!entry.enabled) style |= WS_DISABLED;
        HWND control = ::CreateWindowExW(look.exStyle, look.className, Wide(entry.caption).c_str(), style, 0, 0, 0,
                                         0, hwnd_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(entry.id)),
                                         instance_, nullptr);
        controls_[entry.id] = control;
        ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
        switch (entry.kind) {
        case ControlKind::GroupBox:
            ::SetWindowPos(control, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
            break;
        case ControlKind::ComboBox:
            for (const std::u16string_view item : TemplateItemTexts)
                ::SendMessageW(control, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(item).c_str()));
            ::SendMessageW(control, CB_SETMINVISIBLE, TemplateItemCount, 0);
            ::SendMessageW(control, CB_SETCURSEL, 0, 0);
            break;
        case ControlKind::CheckBox:
            ::SendMessageW(control, BM_SETCHECK, entry.checked ? BST_CHECKED : BST_UNCHECKED, 0);
            break;
        case ControlKind::Edit:
        case ControlKind::SpinEdit:
        case ControlKind::Memo:
            // No limit beyond memory (the default stops at 30000 characters).
            ::SendMessageW(control, EM_SETLIMITTEXT, 0, 0);
            changeFilters_.try_emplace(entry.id, entry.caption);
            ::SetWindowSubclass(control, &Form1Window::EditSubclass, kEditSubclassId,
                                reinterpret_cast<DWORD_PTR>(this));
            break;
        default: break;
        }
        if (entry.kind == ControlKind::SpinEdit)
            spinButtons_ = std::make_unique<SpinButtons>(control, form::SpinEdit1ArrowsId,
                                                         [this](int delta) { Step(delta); });
    }
}

void Form1Window::MakeFont() {
    const form::WindowSpec& window = form::MainWindow();
    HFONT old = font_;
    font_ = ::CreateFontW(-Scaled(window.fontPixelHeight), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                          OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                          Wide(window.fontFamily).c_str());
    for (const auto& [id, control] : controls_)
        ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_), TRUE);
    if (old) ::DeleteObject(old);
}

void Form1Window::PlaceControls() {
    for (const ControlSpec& entry : form::Controls()) {
        HWND control = Control(entry.id);
        const form::Place place = form::PlaceInWindow(entry);
        int height = Scaled(entry.height);
        // A drop-down list's height includes its open list; the list
        // itself is sized to show every item.
        if (entry.kind == ControlKind::ComboBox) height = Scaled(entry.height + 14 * (TemplateItemCount + 1));
        ::SetWindowPos(control, nullptr, Scaled(place.left), Scaled(place.top), Scaled(entry.width), height,
                       SWP_NOZORDER | SWP_NOACTIVATE);
        if (entry.kind == ControlKind::Label) SizeLabel(entry.id);
    }
    // Narrow margins, so that "-12" fits a key box 24 pixels wide.
    for (const ControlSpec& entry : form::Controls())
        if (entry.kind == ControlKind::Edit || entry.kind == ControlKind::SpinEdit)
            ::SendMessageW(Control(entry.id), EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN,
                           MAKELPARAM(Scaled(1), Scaled(1)));
    if (spinButtons_) {
        HWND edit = Control(form::SpinEdit1Id);
        RECT client;
        ::GetClientRect(edit, &client);
        const int width = Scaled(kSpinButtonsWidth);
        ::SetWindowPos(spinButtons_->Handle(), nullptr, client.right - width, 0, width, client.bottom,
                       SWP_NOZORDER | SWP_NOACTIVATE);
        // The typed text stays clear of the arrows.
        ::SendMessageW(edit, EM_SETMARGINS, EC_RIGHTMARGIN, MAKELPARAM(0, width + Scaled(2)));
    }
    PlaceToolTip();
}

void Form1Window::SizeLabel(int id) {
    // A label is as large as its text.
    HWND label = Control(id);
    const std::wstring text = WindowText(label);
    HDC dc = ::GetDC(label);
    HGDIOBJ old = ::SelectObject(dc, font_);
    SIZE size{};
    ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    TEXTMETRICW metrics{};
    ::GetTextMetricsW(dc, &metrics);
    ::SelectObject(dc, old);
    ::ReleaseDC(label, dc);
    ::SetWindowPos(label, nullptr, 0, 0, size.cx, metrics.tmHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool Form1Window::ShownNow(const ControlSpec& entry) const {
    const auto own = [this](int id) {
        const auto found = ownVisible_.find(id);
        return found == ownVisible_.end() || found->second;
    };
    return own(entry.id) && (entry.parent == form::WindowId || own(entry.parent));
}

void Form1Window::OpenWhenShown(const std::vector<std::u16string>& arguments) {
    launch_ = form::PlanLaunch(arguments, [](const std::u16string& path) { return IsFolder(path); });
    if (!launch_->open.empty() || !launch_->message.empty()) ::PostMessageW(hwnd_, kOpenStartFile, 0, 0);
}

bool Form1Window::DialogMessage(MSG& message) {
    if (collection_ && collection_->DialogMessage(message)) return true;
    if (!hwnd_) return false;
    if (playAlong_ && playAlong_->PreTranslate(message)) return true;
    // The menu's keys anywhere in the window, before the controls see them.
    if (accelerators_ && (message.hwnd == hwnd_ || ::IsChild(hwnd_, message.hwnd)) &&
        ::TranslateAcceleratorW(hwnd_, accelerators_, &message))
        return true;
    return ::IsDialogMessageW(hwnd_, &message) != FALSE;
}

CollectionWindow& Form1Window::Collection() {
    if (!collection_)
        collection_ = std::make_unique<CollectionWindow>(
            instance_, CollectionMain{hwnd_, &unit_, this, &sectionOptions_, [this] { return errorsShown_; }});
    return *collection_;
}

// Front

std::u16string Form1Window::Text(int id) const {
    HWND control = Control(id);
    return control ? Utf16(WindowText(control)) : std::u16string();
}

void Form1Window::SetText(int id, std::u16string_view text) {
    HWND control = Control(id);
    if (!control) return;
    // The next conversion writes the output box anew and ends the preview
    // (a multi-line edit reports no change for a text written from code).
    if (id == form::MemoId(2)) sound_.StopPreview();
    const ControlSpec* entry = form::FindControl(id);
    if (!entry || entry->kind != ControlKind::Label) {
        // An edit box reports the change (EN_CHANGE) before this returns.
        ::SetWindowTextW(control, Wide(text).c_str());
        // Each conversion shown is taken over by the practice window.
        if (id == form::MemoId(2) && playAlong_) playAlong_->Rebuild();
        return;
    }
    // A see-through label leaves its old text behind unless the window
    // paints that place again.
    const auto repaintPlace = [this, control] {
        RECT place;
        ::GetWindowRect(control, &place);
        ::MapWindowPoints(nullptr, hwnd_, reinterpret_cast<POINT*>(&place), 2);
        ::RedrawWindow(hwnd_, &place, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    };
    repaintPlace();
    ::SetWindowTextW(control, Wide(text).c_str());
    SizeLabel(id);
    repaintPlace();
    // The counts' tooltip covers them as wide as they are.
    if (id == form::LabelId(4) || id == form::LabelId(6)) PlaceToolTip();
}

bool Form1Window::Checked(int id) const {
    return ::SendMessageW(Control(id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

int Form1Window::ItemIndex(int id) const {
    const LRESULT index = ::SendMessageW(Control(id), CB_GETCURSEL, 0, 0);
    return index == CB_ERR ? -1 : static_cast<int>(index);
}

void Form1Window::SetVisible(int id, bool visible) {
    ownVisible_[id] = visible;
    // The group box's children are its siblings here: they follow it.
    for (const ControlSpec& entry : form::Controls())
        if (entry.id == id || entry.parent == id)
            ::ShowWindow(Control(entry.id), ShownNow(entry) ? SW_SHOWNA : SW_HIDE);
}

std::optional<std::u16string> Form1Window::ChooseSongFile(std::u16string_view previous) {
    return win::ChooseSongFile(hwnd_, previous);
}

form::Front::Clipboard Form1Window::ClipboardText() { return ReadClipboardText(hwnd_); }

void Form1Window::ShowError(std::u16string_view message) {
    ++errorsShown_;
    ShowErrorBox(hwnd_, message);
}

// Messages

LRESULT CALLBACK Form1Window::Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return ForwardToWindow(&Form1Window::hwnd_, &Form1Window::Handle, hwnd, message, wParam, lParam);
}

LRESULT Form1Window::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND:
        if (lParam != 0)
            Command(LOWORD(wParam), HIWORD(wParam));
        else if (HIWORD(wParam) == 0 || HIWORD(wParam) == 1)  // a menu or a key of its table
            MenuCommand(LOWORD(wParam));
        return 0;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: {
        auto dc = reinterpret_cast<HDC>(wParam);
        const int id = ::GetDlgCtrlID(reinterpret_cast<HWND>(lParam));
        // Labels are see-through: the count labels stand closer than their
        // text is high, and neither may cut off the other's letters.
        if (id >= form::LabelId(1) && id <= form::LabelId(7)) {
            ::SetBkMode(dc, TRANSPARENT);
            ::SetTextColor(dc, ::GetSysColor(COLOR_BTNTEXT));
            return reinterpret_cast<LRESULT>(::GetStockObject(NULL_BRUSH));
        }
        // Check boxes and group box captions on the button face.
        ::SetBkColor(dc, ::GetSysColor(COLOR_BTNFACE));
        ::SetTextColor(dc, ::GetSysColor(COLOR_BTNTEXT));
        return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_BTNFACE));
    }
    case WM_ACTIVATE:
        // Back from another program or a message box: the focus returns to
        // the control that had it, which does not count as entering it.
        if (LOWORD(wParam) == WA_INACTIVE) {
            HWND focus = ::GetFocus();
            if (focus && ::IsChild(hwnd_, focus)) lastFocus_ = focus;
        } else if (lastFocus_ && ::IsWindowVisible(lastFocus_) && !::IsIconic(hwnd_)) {
            ::SetFocus(lastFocus_);
            return 0;
        }
        break;
    case WM_DROPFILES: {
        auto drop = reinterpret_cast<HDROP>(wParam);
        std::wstring path(::DragQueryFileW(drop, 0, nullptr, 0) + 1, L'\0');
        path.resize(::DragQueryFileW(drop, 0, path.data(), static_cast<UINT>(path.size())));
        ::DragFinish(drop);
        // A folder is a collection to rank, a file a song to open.
        if (!path.empty() && IsFolder(Utf16(path)))
            Collection().Open(Utf16(path));
        else if (!path.empty())
            unit_.OpenChosenFile(Utf16(path));
        return 0;
    }
    case kOpenStartFile:
        if (launch_) {
            const form::LaunchPlan plan = std::move(*launch_);
            launch_.reset();
            if (plan.openFolder)
                Collection().Open(plan.open);
            else if (!plan.open.empty())
                unit_.OpenChosenFile(plan.open);
            if (!plan.message.empty()) ShowMessageBox(hwnd_, plan.message);
        }
        return 0;
    case WM_GETMINMAXINFO: {
        // The size is fixed, also where the screen is smaller than the window.
        RECT frame{0, 0, Scaled(form::MainWindow().clientWidth), Scaled(form::MainWindow().clientHeight)};
        ::AdjustWindowRectExForDpi(&frame, kWindowStyle, FALSE, kWindowExStyle, dpi_);
        auto& limits = *reinterpret_cast<MINMAXINFO*>(lParam);
        limits.ptMinTrackSize = limits.ptMaxTrackSize = {frame.right - frame.left, frame.bottom - frame.top};
        return 0;
    }
    case WM_DPICHANGED: {
        dpi_ = HIWORD(wParam);
        const RECT& suggested = *reinterpret_cast<const RECT*>(lParam);
        MakeFont();
        ::SetWindowPos(hwnd_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                       suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
        PlaceControls();
        ::InvalidateRect(hwnd_, nullptr, TRUE);
        return 0;
    }
    case WM_DESTROY:
        ready_ = false;
        sound_.StopPreview();
        gameView_.reset();  // a window of its own: it goes with the main window
        ::PostQuitMessage(0);
        return 0;
    default: break;
    }
    return ::DefWindowProcW(hwnd_, message, wParam, lParam);
}

void Form1Window::Command(int id, int code) {
    if (!ready_) return;
    const ControlSpec* entry = form::FindControl(id);
    if (!entry) return;
    switch (entry->kind) {
    case ControlKind::Edit:
    case ControlKind::SpinEdit:
        // Windows reports writing the same text too.
        if (code == EN_CHANGE && changeFilters_[id].Changed(Text(id))) unit_.Raise(id, form::Event::Changed);
        break;
    case ControlKind::ComboBox:
        if (code == CBN_SELCHANGE) unit_.Raise(id, form::Event::Picked);
        break;
    case ControlKind::Button:
    case ControlKind::CheckBox:
        if (code == BN_CLICKED) unit_.Raise(id, form::Event::Clicked);
        break;
    default: break;
    }
}

void Form1Window::Step(int delta) {
    if (const auto stepped = form::SpinSteppedText(Text(form::SpinEdit1Id), delta))
        SetText(form::SpinEdit1Id, *stepped);
}

LRESULT CALLBACK Form1Window::EditSubclass(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                           DWORD_PTR self) {
    if (message == WM_NCDESTROY) ::RemoveWindowSubclass(hwnd, &Form1Window::EditSubclass, kEditSubclassId);
    return reinterpret_cast<Form1Window*>(self)->HandleEdit(hwnd, ::GetDlgCtrlID(hwnd), message, wParam, lParam);
}

LRESULT Form1Window::HandleEdit(HWND edit, int id, UINT message, WPARAM wParam, LPARAM lParam) {
    const bool memo = id == form::MemoId(1) || id == form::MemoId(2);
    const bool spin = id == form::SpinEdit1Id;
    switch (message) {
    case WM_GETDLGCODE: {
        LRESULT code = ::DefSubclassProc(edit, message, wParam, lParam);
        const auto* keyMessage = reinterpret_cast<const MSG*>(lParam);
        if (keyMessage && keyMessage->message == WM_KEYDOWN) {
            // Tab leaves a text box; Escape is no text box's to take.
            if (memo && (keyMessage->wParam == VK_TAB || keyMessage->wParam == VK_ESCAPE))
                code &= ~(DLGC_WANTALLKEYS | DLGC_WANTTAB | DLGC_WANTMESSAGE);
            // Enter reaches the spin box, whose typing rule refuses it.
            if (spin && keyMessage->wParam == VK_RETURN) code |= DLGC_WANTALLKEYS;
        }
        return code;
    }
    case WM_CHAR:
        if (spin) {
            form::TypedKey key;
            key.character = static_cast<char16_t>(wParam);
            key.enter = wParam == L'\r';
            // AltGr is Ctrl+Alt: what it types is a character, not a control key.
            key.control = ::GetKeyState(VK_CONTROL) < 0 && ::GetKeyState(VK_MENU) >= 0;
            if (!form::SpinAcceptsKey(key, DecimalSeparator())) {
                ::MessageBeep(MB_OK);
                return 0;
            }
        }
        break;
    case WM_KEYDOWN:
        if (spin && (wParam == VK_UP || wParam == VK_DOWN)) {
            Step(wParam == VK_UP ? 1 : -1);
            return 0;
        }
        break;
    case WM_CONTEXTMENU:
        if (id == form::MemoId(2)) {
            ShowOutputMenu(edit, lParam);
            return 0;
        }
        if (id == form::MemoId(1)) {
            ShowSongMenu(edit, lParam);
            return 0;
        }
        break;
    case WM_KILLFOCUS: {
        const LRESULT result = ::DefSubclassProc(edit, message, wParam, lParam);
        // Only a move to another control of this window leaves the box;
        // another program or a message box taking the focus does not.
        auto next = reinterpret_cast<HWND>(wParam);
        if (ready_ && next && ::IsChild(hwnd_, next)) unit_.Raise(id, form::Event::Exited);
        return result;
    }
    default: break;
    }
    return ::DefSubclassProc(edit, message, wParam, lParam);
}

// The output box's menu

void Form1Window::TrackMenu(HWND edit, LPARAM where, HMENU menu) {
    if (!menu) return;
    POINT at{GET_X_LPARAM(where), GET_Y_LPARAM(where)};
    if (where == -1) {
        // From the keyboard (Shift+F10, the menu key): at the caret.
        if (!::GetCaretPos(&at)) at = {0, 0};
        ::ClientToScreen(edit, &at);
    }
    // The chosen entry comes as WM_COMMAND to the window, as from any other program.
    ::TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON, at.x, at.y, 0, hwnd_, nullptr);
    ::DestroyMenu(menu);
}

void Form1Window::ShowOutputMenu(HWND edit, LPARAM where) {
    // As the edit's own menu: it takes the focus first.
    if (::GetFocus() != edit) ::SetFocus(edit);
    OutputMenuState state;
    state.keyChanges = sectionOptions_.KeyChanges();
    state.unplayable = sectionOptions_.Unplayable();
    state.summary = sectionOptions_.Summary();
    state.previewPlaying = sound_.PreviewPlaying();
    ReadEditState(edit, state);
    TrackMenu(edit, where, CreateOutputMenu(state));
}

void Form1Window::ShowSongMenu(HWND edit, LPARAM where) {
    if (::GetFocus() != edit) ::SetFocus(edit);
    OutputMenuState state;
    ReadEditState(edit, state);
    TrackMenu(edit, where, CreateSongMenu(state, voiceChoice_.Items()));
}

void Form1Window::MenuCommand(int id) {
    if (!ready_) return;
    HWND memo = Control(form::MemoId(2));
    if (id == CollectionCommandId) {
        Collection().Browse(hwnd_);
        return;
    }
    if (const auto voice = VoiceOfCommand(id)) {
        voiceChoice_.Choose(*voice);
        return;
    }
    if (const auto edit = EditCommandOfSongCommand(id)) {
        // The song box's own entries act on it.
        memo = Control(form::MemoId(1));
        id = *edit;
    }
    if (id == PreviewPlayCommandId) {
        PlayPreview();
        return;
    }
    if (id == GameViewCommandId) {
        OpenGameView();
        return;
    }
    if (id == PreviewStopCommandId) {
        sound_.StopPreview();
        return;
    }
    if (id == PlayAlongCommandId) {
        OpenPlayAlong();
        return;
    }
    if (id == KeyChangesCommandId) {
        sectionOptions_.SetKeyChanges(!sectionOptions_.KeyChanges());
        StoreOptions();
        return;
    }
    if (const auto choice = UnplayableChoiceOfCommand(id)) {
        if (*choice == sectionOptions_.Unplayable()) return;
        // Remembered first: converting may end in the error box.
        WriteStoredOptions({sectionOptions_.KeyChanges(), *choice});
        sectionOptions_.SetUnplayable(*choice);
        return;
    }
    switch (id) {
    case UndoCommandId: ::SendMessageW(memo, WM_UNDO, 0, 0); break;
    case CutCommandId: ::SendMessageW(memo, WM_CUT, 0, 0); break;
    case CopyCommandId: ::SendMessageW(memo, WM_COPY, 0, 0); break;
    case PasteCommandId: ::SendMessageW(memo, WM_PASTE, 0, 0); break;
    case DeleteCommandId: ::SendMessageW(memo, WM_CLEAR, 0, 0); break;
    case SelectAllCommandId: ::SendMessageW(memo, EM_SETSEL, 0, -1); break;
    default: break;
    }
}

void Form1Window::OpenGameView() {
    // The view follows the practice window's session: that is opened first.
    OpenPlayAlong();
    if (!gameView_) {
        GameViewWindow::Source source;
        source.Session = [this]() -> const PracticeSession* { return playAlong_ ? playAlong_->Session() : nullptr; };
        source.PlayPause = [this] {
            if (playAlong_) playAlong_->PlayPause();
        };
        source.Seek = [this](int songMs) {
            if (playAlong_) playAlong_->SeekTo(songMs);
        };
        source.ShowText = [this] { return Checked(form::CheckBoxId(2)); };
        gameView_ = std::make_unique<GameViewWindow>(instance_, hwnd_, std::move(source));
    }
    gameView_->Open();
}

void Form1Window::PlayPreview() {
    unit_.Handle([this] {
        sound_.StopPreview();
        const form::Preview preview = form::PreviewOfWindow(unit_, Text(form::MemoId(1)), &sectionOptions_);
        if (!preview.Error.empty()) {
            ShowError(preview.Error);
            return;
        }
        sound_.PlayPreview(preview);
    });
}

void Form1Window::OpenPlayAlong() {
    if (!playAlong_) {
        PlayAlongWindow::Source source;
        source.unit = &unit_;
        source.options = &sectionOptions_;
        source.songText = [this] { return Text(form::MemoId(1)); };
        source.sound = [this]() -> MidiSound& { return sound_.Sound(); };
        source.openGameView = [this] { OpenGameView(); };
        playAlong_ = std::make_unique<PlayAlongWindow>(instance_, hwnd_, std::move(source));
    }
    playAlong_->Show();
}

void Form1Window::StoreOptions() { WriteStoredOptions({sectionOptions_.KeyChanges(), sectionOptions_.Unplayable()}); }

void Form1Window::CreateToolTip() {
    toolTip_ = ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                                 CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hwnd_, nullptr,
                                 instance_, nullptr);
    if (!toolTip_) return;
    // A place in the window, not the labels: they let the mouse through to it.
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_SUBCLASS;
    tool.hwnd = hwnd_;
    tool.uId = SummaryToolId;
    tool.lpszText = toolTipText_.data();
    ::SendMessageW(toolTip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    // Long enough to read a few sections.
    ::SendMessageW(toolTip_, TTM_SETDELAYTIME, TTDT_AUTOPOP, 30000);
}

void Form1Window::PlaceToolTip() {
    if (!toolTip_) return;
    // Over the count labels and their captions, as wide as the widest.
    RECT area{};
    for (const int label : {form::LabelId(3), form::LabelId(4), form::LabelId(5), form::LabelId(6)}) {
        RECT place;
        ::GetWindowRect(Control(label), &place);
        ::MapWindowPoints(nullptr, hwnd_, reinterpret_cast<POINT*>(&place), 2);
        ::UnionRect(&area, &area, &place);
    }
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.hwnd = hwnd_;
    tool.uId = SummaryToolId;
    tool.rect = area;
    ::SendMessageW(toolTip_, TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&tool));
    ::SendMessageW(toolTip_, TTM_SETMAXTIPWIDTH, 0, Scaled(kToolTipWidth));
}

void Form1Window::ShowSummary() {
    if (!toolTip_) return;
    // Empty: the tooltip does not appear at all.
    toolTipText_.clear();
    for (const char16_t c : sectionOptions_.Summary()) {
        if (c == u'\n') toolTipText_ += L"\r\n";
        else if (c != u'\r') toolTipText_.push_back(static_cast<wchar_t>(c));
    }
    while (!toolTipText_.empty() && (toolTipText_.back() == L'\n' || toolTipText_.back() == L'\r'))
        toolTipText_.pop_back();
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.hwnd = hwnd_;
    tool.uId = SummaryToolId;
    tool.lpszText = toolTipText_.data();
    ::SendMessageW(toolTip_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
    PlaceToolTip();
}

}  // namespace liedtaster::win
