#include "CollectionWindow.h"

#include <commctrl.h>
#include <shobjidl.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <exception>
#include <new>

#include "FormControls.h"
#include "SongFile.h"
#include "SongScan.h"
#include "WideText.h"
#include "ChildControls.h"
#include "ChildFocus.h"
#include "WindowProcedure.h"

namespace liedtaster::win {

namespace {

constexpr UINT kProgress = WM_APP + 1;  // wParam: the scan's generation; lParam: done << 32 | total
constexpr UINT kFinished = WM_APP + 2;  // wParam: the scan's generation; the outcome waits in finished_
constexpr DWORD kWindowStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
constexpr DWORD kWindowExStyle = WS_EX_CONTROLPARENT;

// Places at 96 dpi.
constexpr int kMargin = 8;
constexpr int kSpacing = 6;
constexpr int kButtonHeight = 23;
constexpr int kFolderButtonWidth = 110;
constexpr int kCancelWidth = 90;
constexpr int kFilterWidth = 170;
constexpr int kWideTextColumn = 220;  // artist and title beyond this are cut
// Beside a cell's text: the list view's margins.
constexpr int kCellExtra = 14;
// As Qt's table sizes a column to its contents: the first rows are measured.
constexpr std::size_t kMeasuredRows = 1000;
constexpr int kWidth = 980, kHeight = 560;

std::string Utf8(std::wstring_view text) {
    if (text.empty()) return {};
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                           nullptr, nullptr);
    std::string out(static_cast<std::size_t>(std::max(size, 0)), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
    return out;
}

// The folder as an absolute path without a separator at its end (a drive's
// root keeps its own).
std::wstring AbsoluteFolder(std::u16string_view folder) {
    const std::wstring given = Wide(folder);
    const DWORD size = ::GetFullPathNameW(given.c_str(), 0, nullptr, nullptr);
    if (size == 0) return given;
    std::wstring full(size, L'\0');
    full.resize(::GetFullPathNameW(given.c_str(), size, full.data(), nullptr));
    while (full.size() > 3 && (full.back() == L'\\' || full.back() == L'/')) full.pop_back();
    return full;
}

// Texts in the German order, case ignored, "Lied 9" before "Lied 10".
int GermanCompare(std::u16string_view a, std::u16string_view b) {
    const auto compare = [&](DWORD flags) {
        return ::CompareStringEx(L"de-DE", flags, reinterpret_cast<const wchar_t*>(a.data()),
                                 static_cast<int>(a.size()), reinterpret_cast<const wchar_t*>(b.data()),
                                 static_cast<int>(b.size()), nullptr, nullptr, 0);
    };
    int result = compare(LINGUISTIC_IGNORECASE | SORT_DIGITSASNUMBERS);
    if (result == 0) result = compare(LINGUISTIC_IGNORECASE);
    if (result == 0) return a.compare(b);
    return result - CSTR_EQUAL;
}

// For tests driving the window from another process: where the variable
// names an event, the scan waits at its start (the listing done, no song read
// yet) until the event is set or the scan is cancelled.
HANDLE OpenScanGate() {
    wchar_t name[256] = {};
    const DWORD length = ::GetEnvironmentVariableW(L"LIEDTASTER_SCAN_GATE", name, 256);
    if (length == 0 || length >= 256) return nullptr;
    return ::OpenEventW(SYNCHRONIZE, FALSE, name);
}

void WaitAtGate(HANDLE gate, const std::stop_token& stop) {
    while (!stop.stop_requested() && ::WaitForSingleObject(gate, 10) == WAIT_TIMEOUT) {
    }
}

LPARAM PackProgress(std::size_t done, std::size_t total) {
    const auto clamp = [](std::size_t value) { return static_cast<std::uint64_t>(std::min<std::size_t>(value, 0xFFFFFFFFu)); };
    return static_cast<LPARAM>(clamp(done) << 32 | clamp(total));
}

void RegisterClassOnce(HINSTANCE instance, WNDPROC procedure) {
    static bool registered = false;
    if (registered) return;
    registered = true;
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
    ::InitCommonControlsEx(&controls);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = instance;
    windowClass.hIcon = ::LoadIconW(instance, MAKEINTRESOURCEW(1));
    windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = CollectionWindow::ClassName;
    ::RegisterClassExW(&windowClass);
}

}  // namespace

std::optional<std::u16string> ChooseFolder(HWND owner, std::u16string_view start) {
    const HRESULT initialised = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    std::optional<std::u16string> chosen;
    IFileOpenDialog* dialog = nullptr;
    if (SUCCEEDED(::CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&dialog)))) {
        FILEOPENDIALOGOPTIONS options = 0;
        dialog->GetOptions(&options);
        dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST);
        dialog->SetTitle(Wide(form::CollectionFolderDialogTitle).c_str());
        if (!start.empty()) {
            IShellItem* folder = nullptr;
            if (SUCCEEDED(::SHCreateItemFromParsingName(Wide(start).c_str(), nullptr, IID_PPV_ARGS(&folder)))) {
                dialog->SetFolder(folder);
                folder->Release();
            }
        }
        IShellItem* result = nullptr;
        if (SUCCEEDED(dialog->Show(owner)) && SUCCEEDED(dialog->GetResult(&result))) {
            PWSTR path = nullptr;
            if (SUCCEEDED(result->GetDisplayName(SIGDN_FILESYSPATH, &path)) && path) {
                chosen = Utf16(path);
                ::CoTaskMemFree(path);
            }
            result->Release();
        }
        dialog->Release();
    }
    if (SUCCEEDED(initialised)) ::CoUninitialize();
    return chosen;
}

CollectionWindow::CollectionWindow(HINSTANCE instance, CollectionMain main) : instance_(instance), main_(std::move(main)) {
    RegisterClassOnce(instance_, &CollectionWindow::Procedure);
}

CollectionWindow::~CollectionWindow() {
    StopAndWait();
    if (hwnd_) ::DestroyWindow(hwnd_);
    if (font_) ::DeleteObject(font_);
}

bool CollectionWindow::Create() {
    hwnd_ = ::CreateWindowExW(kWindowExStyle, ClassName, Wide(form::CollectionTitle).c_str(), kWindowStyle,
                              CW_USEDEFAULT, CW_USEDEFAULT, kWidth, kHeight, nullptr, nullptr, instance_, this);
    if (!hwnd_) return false;
    dpi_ = ::GetDpiForWindow(hwnd_);
    MakeFont();
    CreateControls();
    // The described size at this DPI, beside the main window where the screen has room.
    RECT frame{0, 0, Scaled(kWidth), Scaled(kHeight)};
    ::AdjustWindowRectExForDpi(&frame, kWindowStyle, FALSE, kWindowExStyle, dpi_);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    ::GetMonitorInfoW(::MonitorFromWindow(main_.window ? main_.window : hwnd_, MONITOR_DEFAULTTOPRIMARY), &monitor);
    const int width = frame.right - frame.left, height = frame.bottom - frame.top;
    const RECT& work = monitor.rcWork;
    ::SetWindowPos(hwnd_, nullptr, work.left + std::max(0L, (work.right - work.left - width) / 2),
                   work.top + std::max(0L, (work.bottom - work.top - height) / 2), width, height,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    PlaceControls();
    view_ = {};
    ShowView();
    return true;
}

void CollectionWindow::MakeFont() {
    const form::WindowSpec& window = form::MainWindow();
    HFONT old = font_;
    font_ = ::CreateFontW(-Scaled(window.fontPixelHeight), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                          OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                          Wide(window.fontFamily).c_str());
    if (hwnd_)
        for (HWND child = ::GetWindow(hwnd_, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
            ::SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font_), TRUE);
    if (old) ::DeleteObject(old);
}

void CollectionWindow::CreateControls() {
    constexpr DWORD focusable = WS_TABSTOP | WS_GROUP;
    // In tab order: the folder button, "Abbrechen", the filter, the table, the error list.
    const ChildControl children[] = {
        {CollectionFolderButtonId, WC_BUTTONW, form::CollectionFolderButtonText, BS_PUSHBUTTON | focusable, 0},
        {CollectionFolderLabelId, WC_STATICW, u"", SS_LEFT | SS_NOPREFIX | SS_PATHELLIPSIS, 0},
        {CollectionProgressId, PROGRESS_CLASSW, u"", 0, 0},
        {CollectionCancelId, WC_BUTTONW, form::CollectionCancelText, BS_PUSHBUTTON | focusable | WS_DISABLED, 0},
        {CollectionFilterLabelId, WC_STATICW, form::CollectionFilterLabelText, SS_LEFT | SS_CENTERIMAGE, 0},
        {CollectionFilterId, WC_COMBOBOXW, u"", CBS_DROPDOWNLIST | WS_VSCROLL | focusable, 0},
        {CollectionStatusId, WC_STATICW, u"", SS_RIGHT | SS_NOPREFIX | SS_ENDELLIPSIS | SS_CENTERIMAGE, 0},
        {CollectionListId, WC_LISTVIEWW, u"",
         LVS_REPORT | LVS_OWNERDATA | LVS_SINGLESEL | LVS_SHOWSELALWAYS | focusable, WS_EX_CLIENTEDGE},
        {CollectionErrorListId, WC_LISTBOXW, u"", LBS_NOINTEGRALHEIGHT | LBS_NOSEL | WS_VSCROLL | WS_HSCROLL | focusable,
         WS_EX_CLIENTEDGE},
    };
    for (const ChildControl& child : children)
        CreateChildControl(hwnd_, instance_, child, child.id != CollectionErrorListId, font_);
    HWND filter = Control(CollectionFilterId);
    for (const form::FilterItem& item : form::TemplateFilterItems()) {
        const auto index = ::SendMessageW(filter, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(item.text).c_str()));
        ::SendMessageW(filter, CB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(item.templateItem));
    }
    ::SendMessageW(filter, CB_SETCURSEL, 0, 0);

    HWND list = Control(CollectionListId);
    ListView_SetExtendedListViewStyle(list, LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER | LVS_EX_INFOTIP);
    for (int c = 0; c < static_cast<int>(form::CollectionColumns.size()); ++c) {
        std::wstring heading = Wide(form::CollectionHeading(c));
        LVCOLUMNW column{};
        column.mask = LVCF_FMT | LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
        column.fmt = form::CollectionRightAligned(c) && c > 0 ? LVCFMT_RIGHT : LVCFMT_LEFT;
        column.pszText = heading.data();
        column.cx = Scaled(80);
        column.iSubItem = c;
        ListView_InsertColumn(list, c, &column);
    }
    FitColumns();
}

void CollectionWindow::PlaceControls() {
    RECT client;
    ::GetClientRect(hwnd_, &client);
    const int margin = Scaled(kMargin), spacing = Scaled(kSpacing), height = Scaled(kButtonHeight);
    const int right = client.right - margin;
    const auto place = [this](int id, int left, int top, int width, int h) {
        ::SetWindowPos(Control(id), nullptr, left, top, std::max(width, 0), std::max(h, 0), SWP_NOZORDER | SWP_NOACTIVATE);
    };
    int top = margin;
    const int folderButton = Scaled(kFolderButtonWidth);
    place(CollectionFolderButtonId, margin, top, folderButton, height);
    place(CollectionFolderLabelId, margin + folderButton + spacing, top + Scaled(5),
          right - margin - folderButton - spacing, height - Scaled(5));
    top += height + spacing;
    const int cancel = Scaled(kCancelWidth);
    place(CollectionProgressId, margin, top + Scaled(2), right - margin - cancel - spacing, height - Scaled(4));
    place(CollectionCancelId, right - cancel, top, cancel, height);
    top += height + spacing;

    HDC dc = ::GetDC(hwnd_);
    HGDIOBJ old = ::SelectObject(dc, font_);
    const std::wstring caption = Wide(form::CollectionFilterLabelText);
    SIZE size{};
    ::GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &size);
    ::SelectObject(dc, old);
    ::ReleaseDC(hwnd_, dc);
    place(CollectionFilterLabelId, margin, top, size.cx, height);
    const int filterLeft = margin + size.cx + spacing, filterWidth = Scaled(kFilterWidth);
    place(CollectionFilterId, filterLeft, top, filterWidth, height + Scaled(16) * 7);
    place(CollectionStatusId, filterLeft + filterWidth + spacing, top, right - filterLeft - filterWidth - spacing, height);
    top += height + spacing;

    HWND errors = Control(CollectionErrorListId);
    int errorHeight = 0;
    if (errorCount_ > 0) {
        // As high as its lines, up to a few; more scroll.
        const int lines = static_cast<int>(std::min(errorCount_, form::ErrorListLines));
        const int line = std::max(1, static_cast<int>(::SendMessageW(errors, LB_GETITEMHEIGHT, 0, 0)));
        errorHeight = lines * line + 2 * ::GetSystemMetrics(SM_CYEDGE) + ::GetSystemMetrics(SM_CYHSCROLL);
    }
    const int bottom = client.bottom - margin - (errorHeight > 0 ? errorHeight + spacing : 0);
    place(CollectionListId, margin, top, right - margin, bottom - top);
    place(CollectionErrorListId, margin, bottom + spacing, right - margin, errorHeight);
    ::ShowWindow(errors, errorCount_ > 0 ? SW_SHOWNA : SW_HIDE);
}

void CollectionWindow::MeasureColumns() {
    HWND list = Control(CollectionListId);
    const std::size_t columns = form::CollectionColumns.size();
    columnWidths_.assign(columns, 0);
    HDC dc = ::GetDC(list);
    const HGDIOBJ old = ::SelectObject(dc, font_);
    const auto width = [dc](std::u16string_view text) {
        SIZE size{};
        if (!text.empty())
            ::GetTextExtentPoint32W(dc, reinterpret_cast<const wchar_t*>(text.data()), static_cast<int>(text.size()),
                                    &size);
        return static_cast<int>(size.cx);
    };
    // Beside a heading's text: the header's margins on both sides (three
    // edges each) and a little; the sorted column's also room for the sort
    // arrow where the header draws it beside the text (Wine's: two margins
    // and twice 4/13 of its height), which FitColumns adds.
    RECT headerPlace{};
    ::GetWindowRect(ListView_GetHeader(list), &headerPlace);
    TEXTMETRICW metrics{};
    ::GetTextMetricsW(dc, &metrics);
    const int headerHeight = std::max<int>(headerPlace.bottom - headerPlace.top, metrics.tmHeight + Scaled(6));
    const int headerMargin = 3 * ::GetSystemMetricsForDpi(SM_CXEDGE, dpi_);
    const int headingExtra = 2 * headerMargin + Scaled(4);
    sortArrowWidth_ = 2 * headerMargin + 2 * ((headerHeight - 2) * 4 / 13);
    for (std::size_t c = 0; c < columns; ++c) {
        const RankColumn column = form::CollectionColumns[c];
        const int heading = width(form::CollectionHeading(static_cast<int>(c))) + headingExtra;
        int pixels = heading;
        if (column != RankColumn::Path) {
            const std::size_t measured = std::min(rows_.size(), kMeasuredRows);
            for (std::size_t r = 0; r < measured; ++r)
                pixels = std::max(pixels, width(form::CollectionCell(rows_[r], static_cast<int>(c), scanned_)) +
                                              Scaled(kCellExtra));
            // Long artists and titles are cut, so the path keeps its room.
            if (column == RankColumn::Artist || column == RankColumn::Title)
                pixels = std::min(pixels, std::max(Scaled(kWideTextColumn), heading));
        }
        columnWidths_[c] = pixels;
    }
    ::SelectObject(dc, old);
    ::ReleaseDC(list, dc);
}

void CollectionWindow::FitColumns() {
    HWND list = Control(CollectionListId);
    if (columnWidths_.size() != form::CollectionColumns.size()) MeasureColumns();
    int used = 0, pathColumn = -1;
    for (int c = 0; c < static_cast<int>(form::CollectionColumns.size()); ++c) {
        if (form::CollectionColumns[static_cast<std::size_t>(c)] == RankColumn::Path) {
            pathColumn = c;
            continue;
        }
        const int pixels = columnWidths_[static_cast<std::size_t>(c)] + (c == sort_.column ? sortArrowWidth_ : 0);
        if (ListView_GetColumnWidth(list, c) != pixels) ListView_SetColumnWidth(list, c, pixels);
        used += pixels;
    }
    if (pathColumn < 0) return;
    // The path, the last column, takes the width that is left, at least its own.
    RECT client;
    ::GetClientRect(list, &client);
    ListView_SetColumnWidth(list, pathColumn,
                            std::max<int>(columnWidths_[static_cast<std::size_t>(pathColumn)] +
                                              (pathColumn == sort_.column ? sortArrowWidth_ : 0),
                                          client.right - used));
}

void CollectionWindow::Browse(HWND owner) {
    std::u16string start = lastFolder_;
    if (start.empty()) {
        wchar_t profile[MAX_PATH] = {};
        if (::GetEnvironmentVariableW(L"USERPROFILE", profile, MAX_PATH) > 0) start = Utf16(profile);
    }
    if (const auto folder = ChooseFolder(owner, start)) Open(*folder);
}

void CollectionWindow::Open(std::u16string_view folder) {
    if (!hwnd_ && !Create()) return;
    if (::IsIconic(hwnd_)) ::ShowWindow(hwnd_, SW_RESTORE);
    ::ShowWindow(hwnd_, SW_SHOW);
    ::SetForegroundWindow(hwnd_);
    if (!folder.empty()) {
        lastFolder_ = std::u16string(folder);
        StartScan(folder);
    }
}

bool CollectionWindow::DialogMessage(MSG& message) {
    if (!hwnd_ || (message.hwnd != hwnd_ && !::IsChild(hwnd_, message.hwnd))) return false;
    // Enter on the table takes its focused row, as a double-click does (the
    // list view itself only reports Enter).
    if (message.message == WM_KEYDOWN && message.wParam == VK_RETURN && message.hwnd == Control(CollectionListId)) {
        TakeRow(ListView_GetNextItem(message.hwnd, -1, LVNI_FOCUSED));
        return true;
    }
    return ::IsDialogMessageW(hwnd_, &message) != FALSE;
}

void CollectionWindow::StartScan(std::u16string_view folder) {
    StopAndWait();
    const unsigned generation = ++generation_;
    const std::wstring absolute = AbsoluteFolder(folder);
    scanned_ = Utf16(absolute);

    // The main window's options, so a taken row converts as ranked.
    const form::Front& front = *main_.front;
    const ScanOptions options = form::CollectionScanOptions(
        front.Checked(form::CheckBoxId(1)), front.Checked(form::CheckBoxId(3)),
        main_.sections && main_.sections->KeyChanges(),
        main_.sections ? main_.sections->Unplayable() : UnplayableChoice::X);
    rankedKeyChanges_ = options.keyChanges;

    rows_.clear();
    errorCount_ = 0;
    ::SendMessageW(Control(CollectionErrorListId), LB_RESETCONTENT, 0, 0);
    Reorder();
    PlaceControls();
    MeasureColumns();
    FitColumns();
    ::SetWindowTextW(Control(CollectionFolderLabelId), absolute.c_str());
    view_.Started(options.templates.size());
    ShowView();

    std::vector<std::string> arguments{Utf8(absolute)};
    HWND window = hwnd_;
    scan_ = std::jthread([this, window, generation, arguments = std::move(arguments), options](std::stop_token stop) {
        // Only posts to the window and fills finished_ from here: the window
        // waits for this thread before it goes.
        Finished finished;
        finished.generation = generation;
        HANDLE gate = OpenScanGate();
        platform::ScanProgress last;
        try {
            const auto show = [&](const platform::ScanProgress& progress) {
                ::PostMessageW(window, kProgress, generation, PackProgress(progress.done, progress.total));
                if (gate && progress.done == 0) WaitAtGate(gate, stop);
            };
            platform::ScanOutcome outcome = platform::ScanPathsShown(arguments, options, stop, show, last);
            finished.rows = std::move(outcome.rows);
            finished.errors = std::move(outcome.errors);
            finished.stopped = outcome.stopped;
        } catch (const std::bad_alloc&) {
            finished.failure = std::u16string(form::OutOfMemoryText);
        } catch (const std::exception& error) {
            // The runtime's texts are in the system's code page.
            const std::string what = error.what();
            std::wstring text(what.size(), L'\0');
            text.resize(static_cast<std::size_t>(std::max(
                0, ::MultiByteToWideChar(CP_ACP, 0, what.data(), static_cast<int>(what.size()), text.data(),
                                         static_cast<int>(text.size())))));
            finished.failure = Utf16(text);
        }
        if (gate) ::CloseHandle(gate);
        finished.done = last.done;
        finished.total = last.total;
        {
            const std::lock_guard lock(finishedLock_);
            finished_ = std::move(finished);
        }
        ::PostMessageW(window, kFinished, generation, 0);
    });
}

void CollectionWindow::CancelScan() {
    if (!scan_.joinable()) return;
    scan_.request_stop();
    if (view_.Cancelling()) ShowView();
}

void CollectionWindow::StopAndWait() {
    if (!scan_.joinable()) return;
    scan_.request_stop();
    scan_.join();
    // What it posted on the way out belongs to a scan nobody waits for.
    ++generation_;
    {
        const std::lock_guard lock(finishedLock_);
        finished_.reset();
    }
    view_.Stopped();
    if (hwnd_) ::EnableWindow(Control(CollectionCancelId), FALSE);
}

void CollectionWindow::ShowView() {
    HWND progress = Control(CollectionProgressId);
    const LONG_PTR style = ::GetWindowLongPtrW(progress, GWL_STYLE);
    if (view_.busy) {
        if (!(style & PBS_MARQUEE)) ::SetWindowLongPtrW(progress, GWL_STYLE, style | PBS_MARQUEE);
        ::SendMessageW(progress, PBM_SETMARQUEE, TRUE, 0);
    } else {
        ::SendMessageW(progress, PBM_SETMARQUEE, FALSE, 0);
        if (style & PBS_MARQUEE) ::SetWindowLongPtrW(progress, GWL_STYLE, style & ~LONG_PTR{PBS_MARQUEE});
        const auto clamp = [](std::size_t value) { return static_cast<int>(std::min<std::size_t>(value, INT_MAX)); };
        ::SendMessageW(progress, PBM_SETRANGE32, 0, clamp(view_.maximum));
        ::SendMessageW(progress, PBM_SETPOS, static_cast<WPARAM>(clamp(view_.value)), 0);
    }
    HWND cancel = Control(CollectionCancelId);
    // A disabled "Abbrechen" keeps no focus: it goes on to the next control
    // (by hand: this is no dialog, WM_NEXTDLGCTL would do nothing).
    if (!view_.cancelEnabled && ::GetFocus() == cancel) ::SetFocus(::GetNextDlgTabItem(hwnd_, cancel, FALSE));
    ::EnableWindow(cancel, view_.cancelEnabled);
    ::SetWindowTextW(Control(CollectionStatusId), Wide(view_.status).c_str());
}

void CollectionWindow::ShowProgress(unsigned generation, std::size_t done, std::size_t total) {
    if (generation != generation_) return;
    view_.Progressed(done, total);
    ShowView();
}

void CollectionWindow::ShowOutcome(unsigned generation) {
    if (generation != generation_) return;
    std::optional<Finished> finished;
    {
        const std::lock_guard lock(finishedLock_);
        finished.swap(finished_);
    }
    if (!finished || finished->generation != generation) return;
    if (scan_.joinable()) scan_.join();  // its last act was posting this

    view_.Ended(finished->rows.size(), finished->errors, finished->stopped, finished->done, finished->total,
                finished->failure);
    ShowView();
    rows_ = std::move(finished->rows);
    HWND errors = Control(CollectionErrorListId);
    for (const std::u16string& error : finished->errors)
        ::SendMessageW(errors, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(error).c_str()));
    errorCount_ = finished->errors.size();
    Reorder();
    PlaceControls();
    MeasureColumns();
    FitColumns();
}

void CollectionWindow::Reorder() {
    HWND list = Control(CollectionListId);
    // The selected row stays selected where the filter keeps it.
    const int selected = ListView_GetNextItem(list, -1, LVNI_SELECTED);
    const std::optional<std::size_t> row =
        selected >= 0 && static_cast<std::size_t>(selected) < order_.size()
            ? std::optional<std::size_t>(order_[static_cast<std::size_t>(selected)])
            : std::nullopt;
    order_ = form::CollectionViewOrder(rows_, scanned_, templateItem_, sort_, GermanCompare);
    ListView_SetItemState(list, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    ListView_SetItemCountEx(list, static_cast<int>(order_.size()), 0);
    if (row) {
        const auto at = std::find(order_.begin(), order_.end(), *row);
        if (at != order_.end()) {
            const int index = static_cast<int>(at - order_.begin());
            ListView_SetItemState(list, index, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
            ListView_EnsureVisible(list, index, FALSE);
        }
    }
    ::InvalidateRect(list, nullptr, TRUE);
    ShowSortArrows();
}

void CollectionWindow::ShowSortArrows() {
    HWND header = ListView_GetHeader(Control(CollectionListId));
    if (!header) return;
    for (int c = 0; c < static_cast<int>(form::CollectionColumns.size()); ++c) {
        HDITEMW item{};
        item.mask = HDI_FORMAT;
        if (!Header_GetItem(header, c, &item)) continue;
        item.fmt &= ~(HDF_SORTUP | HDF_SORTDOWN);
        if (c == sort_.column) item.fmt |= sort_.descending ? HDF_SORTDOWN : HDF_SORTUP;
        Header_SetItem(header, c, &item);
    }
}

void CollectionWindow::TakeRow(int viewRow) {
    if (viewRow < 0 || static_cast<std::size_t>(viewRow) >= order_.size() || !main_.unit || !main_.front) return;
    // Copies: the error box runs a message loop that may start another scan.
    const RankRow row = rows_[order_[static_cast<std::size_t>(viewRow)]];
    const bool rankedKeyChanges = rankedKeyChanges_;
    form::Unit1& unit = *main_.unit;
    form::Front& front = *main_.front;
    HWND mainWindow = main_.window;
    const auto errorsShown = main_.errorsShown;

    form::TakeSteps steps;
    steps.open = [&unit, &errorsShown](std::u16string_view path) {
        const unsigned before = errorsShown ? errorsShown() : 0;
        // As "Öffnen..." opens a chosen file: the dialog preselects it next time.
        unit.OpenChosenFile(path);
        return !errorsShown || errorsShown() == before;
    };
    steps.pickTemplate = [&unit, mainWindow](int item) {
        // As the user's choice: the template goes into the key boxes.
        ::SendMessageW(::GetDlgItem(mainWindow, form::ComboBox2Id), CB_SETCURSEL, static_cast<WPARAM>(item), 0);
        unit.Raise(form::ComboBox2Id, form::Event::Picked);
    };
    steps.optimise = [&unit] { unit.Raise(form::ButtonId(4), form::Event::Clicked); };
    steps.transposition = [&front] { return front.Text(form::SpinEdit1Id); };
    steps.setTransposition = [&front](std::u16string_view text) { front.SetText(form::SpinEdit1Id, text); };
    steps.transpositionChanged = [&unit] { unit.Raise(form::SpinEdit1Id, form::Event::Changed); };
    steps.raise = [mainWindow] {
        if (::IsIconic(mainWindow)) ::ShowWindow(mainWindow, SW_RESTORE);
        ::SetForegroundWindow(mainWindow);
    };
    form::TakeRow(row, rankedKeyChanges, main_.sections && main_.sections->KeyChanges(), steps);
}

LRESULT CollectionWindow::Notify(const NMHDR& header) {
    if (header.idFrom != CollectionListId) return 0;
    switch (header.code) {
    case LVN_GETDISPINFOW: {
        auto& info = reinterpret_cast<NMLVDISPINFOW&>(const_cast<NMHDR&>(header));
        LVITEMW& item = info.item;
        if (!(item.mask & LVIF_TEXT) || !item.pszText || item.cchTextMax <= 0) return 0;
        if (item.iItem < 0 || static_cast<std::size_t>(item.iItem) >= order_.size()) {
            item.pszText[0] = L'\0';
            return 0;
        }
        const std::wstring text =
            Wide(form::CollectionCell(rows_[order_[static_cast<std::size_t>(item.iItem)]], item.iSubItem, scanned_));
        ::lstrcpynW(item.pszText, text.c_str(), item.cchTextMax);
        return 0;
    }
    case LVN_GETINFOTIPW: {
        // A row's tooltip: its whole path, which the table shows from below the folder.
        auto& tip = reinterpret_cast<NMLVGETINFOTIPW&>(const_cast<NMHDR&>(header));
        if (!tip.pszText || tip.cchTextMax <= 0 || tip.iItem < 0 ||
            static_cast<std::size_t>(tip.iItem) >= order_.size())
            return 0;
        const RankRow& row = rows_[order_[static_cast<std::size_t>(tip.iItem)]];
        const std::wstring text = Wide(form::CollectionTip(row, static_cast<int>(
            std::find(form::CollectionColumns.begin(), form::CollectionColumns.end(), RankColumn::Path) -
            form::CollectionColumns.begin())));
        ::lstrcpynW(tip.pszText, text.c_str(), tip.cchTextMax);
        return 0;
    }
    case NM_SETFOCUS:
        // Reached without a row to act on (with Tab), the first row becomes
        // the current one, not selected, as in Qt's table: Enter takes it.
        if (!order_.empty() && ListView_GetNextItem(header.hwndFrom, -1, LVNI_FOCUSED) < 0)
            ListView_SetItemState(header.hwndFrom, 0, LVIS_FOCUSED, LVIS_FOCUSED);
        return 0;
    case LVN_COLUMNCLICK: {
        const auto& click = reinterpret_cast<const NMLISTVIEW&>(header);
        sort_ = form::NextSort(sort_, click.iSubItem);
        Reorder();
        FitColumns();  // the sorted column has room for its arrow
        return 0;
    }
    case LVN_ITEMACTIVATE: {
        // A double-click on a row.
        const auto& activate = reinterpret_cast<const NMITEMACTIVATE&>(header);
        int row = activate.iItem;
        if (row < 0) row = ListView_GetNextItem(header.hwndFrom, -1, LVNI_FOCUSED);
        TakeRow(row);
        return 0;
    }
    default: return 0;
    }
}

LRESULT CALLBACK CollectionWindow::Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return ForwardToWindow(&CollectionWindow::hwnd_, &CollectionWindow::Handle, hwnd, message, wParam, lParam);
}

LRESULT CollectionWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case CollectionFolderButtonId:
            if (HIWORD(wParam) == BN_CLICKED) Browse(hwnd_);
            return 0;
        case CollectionCancelId:
            if (HIWORD(wParam) == BN_CLICKED) CancelScan();
            return 0;
        case CollectionFilterId:
            if (HIWORD(wParam) == CBN_SELCHANGE) {
                HWND filter = Control(CollectionFilterId);
                const LRESULT index = ::SendMessageW(filter, CB_GETCURSEL, 0, 0);
                const int item = index == CB_ERR ? -1
                                                 : static_cast<int>(::SendMessageW(
                                                       filter, CB_GETITEMDATA, static_cast<WPARAM>(index), 0));
                if (item != templateItem_) {
                    templateItem_ = item;
                    Reorder();
                }
            }
            return 0;
        default: return 0;
        }
    case WM_NOTIFY: return Notify(*reinterpret_cast<const NMHDR*>(lParam));
    case kProgress:
        ShowProgress(static_cast<unsigned>(wParam), static_cast<std::size_t>(static_cast<std::uint64_t>(lParam) >> 32),
                     static_cast<std::size_t>(static_cast<std::uint64_t>(lParam) & 0xFFFFFFFFu));
        return 0;
    case kFinished: ShowOutcome(static_cast<unsigned>(wParam)); return 0;
    case WM_SIZE:
        PlaceControls();
        FitColumns();
        return 0;
    case WM_GETMINMAXINFO: {
        auto& limits = *reinterpret_cast<MINMAXINFO*>(lParam);
        limits.ptMinTrackSize = {Scaled(480), Scaled(300)};
        return 0;
    }
    case WM_DPICHANGED: {
        dpi_ = HIWORD(wParam);
        const RECT& suggested = *reinterpret_cast<const RECT*>(lParam);
        MakeFont();
        MeasureColumns();
        ::SetWindowPos(hwnd_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                       suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
        PlaceControls();
        FitColumns();
        return 0;
    }
    case WM_ACTIVATE:
        // The focus comes back to the control that had it, at first "Ordner
        // wählen..." (as in the Qt window), never to the window itself.
        if (KeepChildFocus(hwnd_, wParam, lastFocus_, Control(CollectionFolderButtonId))) return 0;
        break;
    case WM_CLOSE:
        // Closing stops the scan; the window comes back with the next folder.
        StopAndWait();
        ::ShowWindow(hwnd_, SW_HIDE);
        return 0;
    default: break;
    }
    return ::DefWindowProcW(hwnd_, message, wParam, lParam);
}

}  // namespace liedtaster::win
