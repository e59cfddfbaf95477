// The collection window of Liedtaster.exe, driven from this process: a folder
// named on the command line ranked as `liedtaster-cli scan` ranks it, the
// table sorted and filtered, a double-click taking a row into the main
// window, "Abbrechen", and "Liedsammlung durchsuchen..." asking for a folder.
// The list view's texts are read in the window's process, as automation
// tools do.

#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "Collection.h"
#include "CollectionView.h"
#include "CollectionWindow.h"
#include "FormControls.h"
#include "KeyLayouts.h"
#include "SongMenu.h"
#include "WindowDriver.h"

using namespace win_testing;
namespace form = liedtaster::form;
namespace win = liedtaster::win;
using liedtaster::RankColumn;
using liedtaster::RankRow;

namespace {

// On Windows wchar_t and char16_t are both 16-bit units, so the text is reinterpreted and not
// converted. The length is passed along, which keeps embedded nulls.
std::u16string U16(const std::wstring& text) { return {reinterpret_cast<const char16_t*>(text.data()), text.size()}; }

// The position in form::CollectionColumns is also the list view's column number. A column missing
// from that array gives kColumns, one past the last valid number.
int ColumnOf(RankColumn column) {
    return static_cast<int>(std::find(form::CollectionColumns.begin(), form::CollectionColumns.end(), column) -
                            form::CollectionColumns.begin());
}
constexpr int kColumns = static_cast<int>(form::CollectionColumns.size());

// Memory in the window's process for the list view's and header's messages
// that carry pointers.
class Remote {
public:
    // Either call can fail. data_ then stays null, and Write and Read report false from then on.
    // Structures are laid out with this process's pointer size, so both processes need the same
    // one.
    Remote(DWORD processId, std::size_t size) : size_(size) {
        process_ = ::OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, processId);
        if (process_) data_ = static_cast<char*>(::VirtualAllocEx(process_, nullptr, size, MEM_COMMIT, PAGE_READWRITE));
    }
    // A copy would free the same memory and close the same handle a second time.
    Remote(const Remote&) = delete;
    Remote& operator=(const Remote&) = delete;
    ~Remote() {
        // MEM_RELEASE demands a size of 0 and frees the whole block. It needs the process handle,
        // so the handle is closed afterwards.
        if (data_) ::VirtualFreeEx(process_, data_, 0, MEM_RELEASE);
        if (process_) ::CloseHandle(process_);
    }
    // An address in the other process: it may go into a message or a structure sent there, but
    // must not be dereferenced here.
    char* At(std::size_t offset = 0) const { return data_ + offset; }
    bool Write(const void* bytes, std::size_t size, std::size_t offset = 0) const {
        // Checked against the size asked for, not against the whole pages the system hands out.
        return data_ && offset + size <= size_ && ::WriteProcessMemory(process_, data_ + offset, bytes, size, nullptr);
    }
    bool Read(void* bytes, std::size_t size, std::size_t offset = 0) const {
        return data_ && offset + size <= size_ && ::ReadProcessMemory(process_, data_ + offset, bytes, size, nullptr);
    }

private:
    HANDLE process_ = nullptr;
    char* data_ = nullptr;
    std::size_t size_;
};

// The collection window of a running Liedtaster.exe and its table.
class Collection {
public:
    // Only the process id is taken from main. window_ stays null until Wait has found the window,
    // so Wait has to succeed before the other methods are of use.
    explicit Collection(const RunningWindow& main) : processId_(main.ProcessId()) {}

    // Looks through the top-level windows again and again until the process shows its collection
    // window, for at most 60 seconds. False means that none appeared in that time.
    bool Wait() {
        struct Found {
            DWORD processId;
            HWND window = nullptr;
        } found{processId_};
        WaitUntil([&] {
            ::EnumWindows(
                [](HWND hwnd, LPARAM parameter) -> BOOL {
                    // The callback has to be a plain function pointer and so captures nothing; its
                    // input and its result travel through the LPARAM.
                    auto& f = *reinterpret_cast<Found*>(parameter);
                    DWORD owner = 0;
                    ::GetWindowThreadProcessId(hwnd, &owner);
                    // The process id keeps the window of another running instance from being taken
                    // for this one.
                    if (owner == f.processId && ClassOf(hwnd) == L"TCollectionWindow" && ::IsWindowVisible(hwnd)) {
                        f.window = hwnd;
                        // Ends the enumeration. EnumWindows then returns FALSE as well, so success
                        // is read from found.window and not from its result.
                        return FALSE;
                    }
                    return TRUE;
                },
                reinterpret_cast<LPARAM>(&found));
            return found.window != nullptr;
        }, 60s);
        window_ = found.window;
        return window_ != nullptr;
    }
    HWND Window() const { return window_; }
    HWND Item(int id) const { return ::GetDlgItem(window_, id); }
    HWND List() const { return Item(win::CollectionListId); }
    std::wstring Status() const { return WindowText(Item(win::CollectionStatusId)); }
    bool CancelEnabled() const { return ::IsWindowEnabled(Item(win::CollectionCancelId)) != FALSE; }
    // The scan has ended: "Abbrechen" is off and the status says how it went.
    bool WaitForEnd() const {
        // Button and status are both asked, since neither is enough alone: an empty status means
        // nothing has been reported yet, and the three texts below belong to a scan under way or
        // still being cancelled. Gives up after 120 seconds.
        return WaitUntil([&] {
            const std::wstring status = Status();
            return !CancelEnabled() && !status.empty() && status != L"Ordner wird durchsucht..." &&
                   status != L"Lieder werden bewertet..." && status != L"Wird abgebrochen...";
        }, 120s);
    }

    int Rows() const { return static_cast<int>(::SendMessageW(List(), LVM_GETITEMCOUNT, 0, 0)); }
    // The remote block holds an LVITEMW at offset 0 and the text buffer directly behind it. The
    // list view fills the buffer in its own process, and the text is then copied back from there.
    std::wstring Cell(int row, int column) const {
        constexpr std::size_t kChars = 1024;
        Remote remote(processId_, sizeof(LVITEMW) + kChars * sizeof(wchar_t));
        LVITEMW item{};
        // The column goes into the structure, while the row is the message's WPARAM.
        item.iSubItem = column;
        // This pointer is followed by the window's process, so it must be a remote address; that
        // of a local buffer would mean nothing there.
        item.pszText = reinterpret_cast<wchar_t*>(remote.At(sizeof item));
        item.cchTextMax = kChars;
        // A failed transfer comes back as a text no real cell has, so that a comparison fails
        // visibly instead of passing on an empty string.
        if (!remote.Write(&item, sizeof item)) return L"<not written>";
        const auto length = ::SendMessageW(List(), LVM_GETITEMTEXTW, static_cast<WPARAM>(row),
                                           reinterpret_cast<LPARAM>(remote.At()));
        std::wstring text(kChars, L'\0');
        if (!remote.Read(text.data(), kChars * sizeof(wchar_t), sizeof item)) return L"<not read>";
        // The message returns the number of characters without the closing null, which cuts off
        // the unused rest of the 1024.
        text.resize(static_cast<std::size_t>(length));
        return text;
    }
    // Gives the texts from top to bottom as the table stands now, so the result reflects the
    // current sorting and filter.
    std::vector<std::wstring> ColumnTexts(RankColumn column) const {
        std::vector<std::wstring> out;
        for (int row = 0; row < Rows(); ++row) out.push_back(Cell(row, ColumnOf(column)));
        return out;
    }
    // Laid out like the block in Cell: the structure first, the text behind it.
    std::wstring Heading(int column) const {
        constexpr std::size_t kChars = 256;
        Remote remote(processId_, sizeof(LVCOLUMNW) + kChars * sizeof(wchar_t));
        LVCOLUMNW info{};
        // The list view fills in only the members named in the mask; without LVCF_TEXT no text
        // would come back.
        info.mask = LVCF_TEXT;
        info.pszText = reinterpret_cast<wchar_t*>(remote.At(sizeof info));
        info.cchTextMax = kChars;
        remote.Write(&info, sizeof info);
        if (!::SendMessageW(List(), LVM_GETCOLUMNW, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(remote.At())))
            return L"<none>";
        std::wstring text(kChars, L'\0');
        remote.Read(text.data(), kChars * sizeof(wchar_t), sizeof info);
        // Unlike LVM_GETITEMTEXTW, this message returns only success or failure, so the length has
        // to be found from the closing null.
        text.resize(std::wcslen(text.c_str()));
        return text;
    }
    int ColumnWidth(int column) const {
        return static_cast<int>(::SendMessageW(List(), LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(column), 0));
    }
    // A heading's text in the window's type (Tahoma, 8 points at the screen's DPI), in pixels.
    int HeadingTextWidth(int column) const {
        const form::WindowSpec& mainWindow = form::MainWindow();
        const int dpi = static_cast<int>(::GetDpiForSystem());
        // The negative height asks for the height of the characters rather than of the whole line
        // cell. MulDiv scales from 96 DPI: a height of 12 becomes 18 on a screen of 144 DPI.
        HFONT font = ::CreateFontW(-::MulDiv(mainWindow.fontPixelHeight, dpi, 96), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                                   DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                   DEFAULT_PITCH | FF_DONTCARE, Wide(mainWindow.fontFamily).c_str());
        // A memory DC is enough for measuring, as nothing is drawn.
        HDC dc = ::CreateCompatibleDC(nullptr);
        // Kept so that it can be selected back: a font must not be deleted while a DC still holds
        // it.
        const HGDIOBJ old = ::SelectObject(dc, font);
        const std::wstring text = Heading(column);
        SIZE size{};
        ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
        ::SelectObject(dc, old);
        ::DeleteDC(dc);
        ::DeleteObject(font);
        return static_cast<int>(size.cx);
    }
    // The control that has the keyboard focus in the window's thread.
    HWND Focus() const {
        // GetFocus would only know the focus of the calling thread, so the window's thread is
        // asked for its state instead.
        GUITHREADINFO info{};
        // GetGUIThreadInfo fails unless the size is set beforehand.
        info.cbSize = sizeof info;
        if (!::GetGUIThreadInfo(::GetWindowThreadProcessId(window_, nullptr), &info)) return nullptr;
        return info.hwndFocus;
    }
    // A click on a column's heading, as the mouse gives it.
    void ClickHeading(RankColumn column) const {
        // The header is a window of its own inside the list view. Both the rectangle and the click
        // are in its client coordinates, so the mouse messages go to it and not to the list.
        HWND header = reinterpret_cast<HWND>(::SendMessageW(List(), LVM_GETHEADER, 0, 0));
        Remote remote(processId_, sizeof(RECT));
        RECT place{};
        ::SendMessageW(header, HDM_GETITEMRECT, static_cast<WPARAM>(ColumnOf(column)),
                       reinterpret_cast<LPARAM>(remote.At()));
        remote.Read(&place, sizeof place);
        // The middle of the heading keeps clear of the dividers at its edges, where a press would
        // start a change of width. A heading from 100 to 180 across and 0 to 24 down is clicked at
        // 140, 12. The two messages are sent, so the header has handled them before this method
        // returns.
        const LPARAM at = MAKELPARAM((place.left + place.right) / 2, (place.top + place.bottom) / 2);
        ::SendMessageW(header, WM_LBUTTONDOWN, MK_LBUTTON, at);
        ::SendMessageW(header, WM_LBUTTONUP, 0, at);
    }
    // A double-click on a row, as the mouse gives it (posted: it may end in an error box).
    void DoubleClickRow(int row) const {
        // The row is scrolled into view before its rectangle is asked for, since a row outside the
        // visible part would give a point that no mouse could hit.
        Remote remote(processId_, sizeof(RECT));
        // LVM_GETITEMRECT reads from the left member which part of the item is wanted and then
        // overwrites the rectangle. The structure therefore has to be written across before the
        // message as well as read after it.
        RECT place{LVIR_LABEL, 0, 0, 0};
        remote.Write(&place, sizeof place);
        ::SendMessageW(List(), LVM_ENSUREVISIBLE, static_cast<WPARAM>(row), FALSE);
        ::SendMessageW(List(), LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(remote.At()));
        remote.Read(&place, sizeof place);
        // A point 4 pixels inside the label, at half the row's height. The posted messages carry
        // only this point and no remote address, so the remote memory may be freed before they are
        // handled. Callers have to wait for the effect themselves.
        const LPARAM at = MAKELPARAM(place.left + 4, (place.top + place.bottom) / 2);
        ::PostMessageW(List(), WM_LBUTTONDOWN, MK_LBUTTON, at);
        ::PostMessageW(List(), WM_LBUTTONUP, 0, at);
        ::PostMessageW(List(), WM_LBUTTONDBLCLK, MK_LBUTTON, at);
        ::PostMessageW(List(), WM_LBUTTONUP, 0, at);
    }
    // Picks a template filter item as the user does.
    void Filter(int index) const {
        // CB_SETCURSEL changes the selection without notifying the parent window, so the
        // CBN_SELCHANGE a user's choice would cause is sent by hand. Index 0 shows all templates,
        // and index n + 1 shows template n.
        HWND filter = Item(win::CollectionFilterId);
        ::SendMessageW(filter, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
        ::SendMessageW(window_, WM_COMMAND, MAKEWPARAM(win::CollectionFilterId, CBN_SELCHANGE),
                       reinterpret_cast<LPARAM>(filter));
    }

private:
    DWORD processId_;
    HWND window_ = nullptr;
};

// RFC 4180 fields of the command line's CSV, one vector per line after the header.
std::vector<std::vector<std::string>> CsvRows(const std::string& text) {
    // One pass over the characters with a single state, inside or outside quotes. A row is stored
    // when its newline is reached, so text after the last newline gives no row.
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            // Inside quotes a doubled quote stands for one: "a""b" gives a"b. The second one is
            // skipped so that it does not end the field.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                fields.back() += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                // Commas and line breaks between quotes are part of the text: "Hey, du",x gives
                // the two fields Hey, du and x.
                fields.back() += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields.emplace_back();
        } else if (c == '\n') {
            rows.push_back(std::move(fields));
            // The vector has just been moved from and must get a known content again: one empty
            // field, to which the next line's characters are added.
            fields.assign(1, std::string());
        } else if (c != '\r') {
            fields.back() += c;
        }
    }
    // Takes off the header line. Erasing the first element of an empty vector would be undefined,
    // hence the check for output without any line.
    if (!rows.empty()) rows.erase(rows.begin());
    return rows;
}

// Gives the reference rows for the window by running the command line on the same folder and
// keeping its order. The exit code is not looked at here; a run that fails shows up as a wrong
// number of rows in the caller's assertion.
std::vector<RankRow> ScanRows(const std::wstring& folder) {
    const CliRun cli = RunCli({L"scan", L"--format", L"csv", folder});
    std::vector<RankRow> rows;
    for (const auto& fields : CsvRows(cli.out)) {
        // Nine fields are read below, so a shorter line is passed over. std::stoi throws on a
        // field that is not a number, which fails the test.
        if (fields.size() < 9) continue;
        RankRow row;
        row.path = U16(Wide(fields[0]));
        row.artist = U16(Wide(fields[1]));
        row.title = U16(Wide(fields[2]));
        row.templateItem = std::stoi(fields[3]);
        row.notes = std::stoi(fields[4]);
        row.transposition = std::stoi(fields[5]);
        row.key = U16(Wide(fields[6]));
        row.unplayable = std::stoi(fields[7]);
        row.octaveChanges = std::stoi(fields[8]);
        rows.push_back(std::move(row));
    }
    return rows;
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    // Binary mode keeps the bytes as they are. In text mode each newline would become CR LF, which
    // would alter the line ends and break the UTF-16 song.
    std::ofstream(path, std::ios::binary) << bytes;
}

// A file that cannot be opened gives an empty string.
std::string ReadFile(const std::wstring& path) {
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A folder of the fixture songs (one in a subfolder) and a file that is no
// valid song, made anew for each test.
struct SongFolder {
    std::wstring path;
    explicit SongFolder(const std::wstring& name) : path(TestPath(name)) {
        // Clears what an interrupted run may have left, since an extra song would change the
        // expected counts. A folder that does not exist is no error here.
        std::filesystem::remove_all(std::filesystem::path(path));
        const std::filesystem::path root(path);
        for (const wchar_t* song : {L"o-christmas-tree.txt", L"utf16le-bom-crlf.txt", L"no-space-after-type.txt"})
            WriteFile(root / song, ReadFile(SongPath(song)));
        WriteFile(root / L"Unterordner" / L"duett.txt", ReadFile(SongPath(L"multiple-spaces-duet.txt")));
        // The mark at the front announces UTF-8, but the lone byte E4 before the newline begins a
        // sequence that is not continued, so the text cannot be decoded. The tests expect it as
        // the one failed file.
        WriteFile(root / L"kaputt.txt", "\xEF\xBB\xBF: 0 1 0 \xE4\n");
        // It has a title line but not the extension of a song. The expected totals of 4 songs and
        // 1 error leave it out.
        WriteFile(root / L"liesmich.md", "#TITLE:kein Lied\n");
    }
    ~SongFolder() {
        // The form of remove_all without an error code throws on failure, and an exception leaving
        // a destructor would end the whole test program.
        std::error_code ignored;
        std::filesystem::remove_all(std::filesystem::path(path), ignored);
    }
};

// A window of the process of that class and title; null if none.
HWND ProcessWindow(DWORD processId, const std::wstring& className, const std::wstring& title) {
    struct Found {
        DWORD processId;
        const std::wstring& className;
        const std::wstring& title;
        HWND window = nullptr;
    } found{processId, className, title};
    ::EnumWindows(
        [](HWND hwnd, LPARAM parameter) -> BOOL {
            auto& f = *reinterpret_cast<Found*>(parameter);
            DWORD owner = 0;
            ::GetWindowThreadProcessId(hwnd, &owner);
            if (owner == f.processId && ::IsWindowVisible(hwnd) && ClassOf(hwnd) == f.className &&
                WindowText(hwnd) == f.title) {
                f.window = hwnd;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found.window;
}

}  // namespace

TEST(CollectionWindow, FolderOnTheCommandLineShowsTheRowsOfTheScan) {
    // Declared before the running window and so destroyed after it: the folder is removed only
    // when main's destructor has run.
    const SongFolder songs(L"sammlung-zeilen");
    const std::vector<RankRow> expected = ScanRows(songs.path);
    // Each of the four readable songs gives one row for each template. The broken file and the .md
    // file give none.
    ASSERT_EQ(expected.size(), std::size_t{4 * liedtaster::RankTemplateCount});

    const RunningWindow main({songs.path});
    ASSERT_TRUE(main.Main());
    Collection collection(main);
    ASSERT_TRUE(collection.Wait()) << "no collection window";
    EXPECT_EQ(WindowText(collection.Window()), L"Liedsammlung");
    for (const int id : {win::CollectionListId, win::CollectionProgressId, win::CollectionCancelId,
                         win::CollectionFilterId})
        EXPECT_TRUE(collection.Item(id)) << id;
    EXPECT_EQ(ClassOf(collection.List()), L"SysListView32");
    EXPECT_EQ(ClassOf(collection.Item(win::CollectionProgressId)), L"msctls_progress32");
    EXPECT_EQ(WindowText(collection.Item(win::CollectionCancelId)), L"Abbrechen");
    ASSERT_TRUE(collection.WaitForEnd()) << Utf8(collection.Status());

    // Every row of the scan, in its order, each cell as the table format
    // writes it, the path from below the folder.
    EXPECT_EQ(collection.Status(), L"4 Lieder bewertet, 1 Fehler");
    // Has to stop the test on a difference, because the loop below uses the table's row numbers as
    // indexes into expected.
    ASSERT_EQ(collection.Rows(), static_cast<int>(expected.size()));
    for (int row = 0; row < collection.Rows(); ++row)
        for (int c = 0; c < kColumns; ++c)
            EXPECT_EQ(U16(collection.Cell(row, c)),
                      form::CollectionCell(expected[static_cast<std::size_t>(row)], c, U16(songs.path)))
                << "row " << row << ", column " << c;
    const auto paths = collection.ColumnTexts(RankColumn::Path);
    EXPECT_NE(std::find(paths.begin(), paths.end(), L"Unterordner\\duett.txt"), paths.end());
    for (int c = 0; c < kColumns; ++c) EXPECT_EQ(U16(collection.Heading(c)), form::CollectionHeading(c));
    // Each column holds its heading whole: its text and the header's margins
    // (three edges on each side).
    const auto headingFits = [&](int c) {
        // With an edge of 2 pixels the margins come to 12 pixels.
        const int needed = collection.HeadingTextWidth(c) + 6 * ::GetSystemMetrics(SM_CXEDGE);
        const int width = collection.ColumnWidth(c);
        // Carries the measured numbers into the failure message, which a plain comparison inside
        // EXPECT_TRUE would not show.
        return ::testing::AssertionResult(width >= needed)
               << "column " << c << ": " << width << " px for " << needed << " px";
    };
    for (int c = 0; c < kColumns; ++c) EXPECT_TRUE(headingFits(c));
    // The broken file in the error list.
    HWND errors = collection.Item(win::CollectionErrorListId);
    EXPECT_TRUE(::IsWindowVisible(errors));
    EXPECT_EQ(::SendMessageW(errors, LB_GETCOUNT, 0, 0), 1);
    // The progress counts files and not rows: the four songs and the broken file, which is done
    // with as well although it failed.
    EXPECT_EQ(::SendMessageW(collection.Item(win::CollectionProgressId), PBM_GETPOS, 0, 0), 5);
    EXPECT_FALSE(collection.CancelEnabled());

    // Numbers sort as numbers, ascending, then descending, then the ranking again.
    const auto ranked = collection.ColumnTexts(RankColumn::Path);
    // Compared as integers because texts would sort differently: "10" comes before "9".
    const auto numbers = [&](RankColumn column) {
        std::vector<int> out;
        for (const std::wstring& text : collection.ColumnTexts(column)) out.push_back(std::stoi(text));
        return out;
    };
    // Has to be measured before the click, as the sorted column is expected to grow.
    const int unsortedWidth = collection.ColumnWidth(ColumnOf(RankColumn::Notes));
    collection.ClickHeading(RankColumn::Notes);
    // The sorted column has room for its arrow beside the heading.
    EXPECT_GT(collection.ColumnWidth(ColumnOf(RankColumn::Notes)), unsortedWidth);
    auto notes = numbers(RankColumn::Notes);
    EXPECT_TRUE(std::is_sorted(notes.begin(), notes.end()));
    // Makes sure the values differ. If all were equal, the ascending and the descending check
    // would both pass without any sorting.
    EXPECT_LT(notes.front(), notes.back());
    collection.ClickHeading(RankColumn::Notes);
    notes = numbers(RankColumn::Notes);
    // Read from the back, a descending column is ascending.
    EXPECT_TRUE(std::is_sorted(notes.rbegin(), notes.rend()));
    collection.ClickHeading(RankColumn::Notes);
    EXPECT_EQ(collection.ColumnTexts(RankColumn::Path), ranked);
    // Texts in any case.
    collection.ClickHeading(RankColumn::Title);
    auto titles = collection.ColumnTexts(RankColumn::Title);
    // The order is the German one with case ignored, in which a title with Ä stands near A;
    // comparing character codes would put it after Z. Titles that compare as equal may stand in
    // either order.
    EXPECT_TRUE(std::is_sorted(titles.begin(), titles.end(), [](const std::wstring& a, const std::wstring& b) {
        return ::CompareStringEx(L"de-DE", LINGUISTIC_IGNORECASE, a.c_str(), -1, b.c_str(), -1, nullptr, nullptr, 0) ==
               CSTR_LESS_THAN;
    }));

    // The filter: "Alle Vorlagen", then each template keeping its rows only.
    HWND filter = collection.Item(win::CollectionFilterId);
    // One item more than there are templates, for "Alle Vorlagen" at index 0.
    ASSERT_EQ(::SendMessageW(filter, CB_GETCOUNT, 0, 0), liedtaster::RankTemplateCount + 1);
    const auto itemText = [&](int index) {
        // The reported length leaves out the closing null that CB_GETLBTEXT also writes, so one
        // more character is reserved and then cut off. No remote memory is needed, since the
        // system itself carries the text of combo box messages between processes.
        std::wstring text(static_cast<std::size_t>(::SendMessageW(filter, CB_GETLBTEXTLEN, index, 0)) + 1, L'\0');
        text.resize(static_cast<std::size_t>(
            ::SendMessageW(filter, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text.data()))));
        return text;
    };
    EXPECT_EQ(itemText(0), L"Alle Vorlagen");
    for (int item = 0; item < liedtaster::RankTemplateCount; ++item) {
        const std::wstring name = Wide(liedtaster::TemplateItemTexts[static_cast<std::size_t>(item)]);
        EXPECT_EQ(itemText(item + 1), name);
        collection.Filter(item + 1);
        // Four songs with one row each for this template. Comparing the whole vector checks both
        // the number of rows and that no other template is left among them.
        EXPECT_EQ(collection.ColumnTexts(RankColumn::Template), std::vector<std::wstring>(4, name));
    }
    collection.Filter(0);
    // Going back to index 0 must bring back the rows that the filters had hidden.
    EXPECT_EQ(collection.Rows(), static_cast<int>(expected.size()));
}

TEST(CollectionWindow, DoubleClickTakesTheRowIntoTheMainWindow) {
    const SongFolder songs(L"sammlung-nehmen");
    const RunningWindow main({songs.path});
    ASSERT_TRUE(main.Main());
    Collection collection(main);
    ASSERT_TRUE(collection.Wait());
    ASSERT_TRUE(collection.WaitForEnd());

    // A row of another template than the main window's first, whose
    // transposition is not 0 where the ranking has one.
    int chosen = -1;
    for (int row = 0; row < collection.Rows() && chosen < 0; ++row)
        if (collection.Cell(row, ColumnOf(RankColumn::Title)) == L"O Christmas Tree" &&
            collection.Cell(row, ColumnOf(RankColumn::Template)) != Wide(liedtaster::TemplateItemTexts[0]))
            chosen = row;
    ASSERT_GE(chosen, 0);
    const std::wstring templateText = collection.Cell(chosen, ColumnOf(RankColumn::Template));
    // The table shows the template's text, while the combo box and the command line work with its
    // number, so the text is looked up again.
    int templateItem = -1;
    for (int item = 0; item < liedtaster::RankTemplateCount; ++item)
        if (Wide(liedtaster::TemplateItemTexts[static_cast<std::size_t>(item)]) == templateText) templateItem = item;
    const std::wstring transposition = collection.Cell(chosen, ColumnOf(RankColumn::Transposition));
    const std::wstring song = songs.path + L"\\o-christmas-tree.txt";

    collection.DoubleClickRow(chosen);
    // The double-click was only posted, so its effect has to be awaited. The output memo is empty
    // until something is converted, which makes its first text the sign that the row has been
    // taken.
    ASSERT_TRUE(WaitUntil([&] { return !main.Text(form::MemoId(2)).empty(); }, 60s)) << "nothing converted";
    EXPECT_EQ(::SendMessageW(main.Item(form::ComboBox2Id), CB_GETCURSEL, 0, 0), templateItem);
    EXPECT_EQ(main.Text(form::SpinEdit1Id), transposition);
    EXPECT_NE(main.Text(form::MemoId(1)).find(L"#TITLE:O Christmas Tree"), std::wstring::npos);
    // What the command line converts for the song, template and transposition.
    const CliRun cli = RunCli({L"--crlf", L"--template", std::to_wstring(templateItem), L"--transpose", transposition,
                               song});
    ASSERT_EQ(cli.exitCode, 0u) << cli.err;
    EXPECT_EQ(Utf8(main.Text(form::MemoId(2))), cli.out);
    EXPECT_EQ(Utf8(main.Text(form::LabelId(4))), ReportValue(cli.err, "Unspielbare Noten: "));
    // The figure ranked in the table must equal the one the main window gets by converting the
    // song itself.
    EXPECT_EQ(Utf8(main.Text(form::LabelId(4))), Utf8(collection.Cell(chosen, ColumnOf(RankColumn::Unplayable))));
    EXPECT_EQ(Utf8(main.Text(form::LabelId(6))), Utf8(collection.Cell(chosen, ColumnOf(RankColumn::OctaveChanges))));

    // A song gone since the scan: its error box, and nothing else changes.
    const std::wstring gone = songs.path + L"\\utf16le-bom-crlf.txt";
    // The table keeps its rows although the file is gone, so the song can still be double-clicked.
    ASSERT_TRUE(::DeleteFileW(gone.c_str()));
    int goneRow = -1;
    // The first template is chosen on purpose: the main window now has a different one, so a row
    // wrongly taken over would show in the combo box.
    for (int row = 0; row < collection.Rows() && goneRow < 0; ++row)
        if (collection.Cell(row, ColumnOf(RankColumn::Path)) == L"utf16le-bom-crlf.txt" &&
            collection.Cell(row, ColumnOf(RankColumn::Template)) == Wide(liedtaster::TemplateItemTexts[0]))
            goneRow = row;
    ASSERT_GE(goneRow, 0);
    // Taken before the double-click, to compare with once the error box is closed.
    const std::wstring output = main.Text(form::MemoId(2));
    collection.DoubleClickRow(goneRow);
    const HWND box = main.WaitForMessageBox();
    ASSERT_TRUE(box) << "no error box";
    // The box names the full path, while the table shows only the part below the folder.
    EXPECT_NE(MessageBoxText(box).find(gone), std::wstring::npos) << Utf8(MessageBoxText(box));
    ::PostMessageW(box, WM_COMMAND, IDOK, 0);
    // The box is answered with a posted message, so the main window is checked only after the box
    // has really gone.
    ASSERT_TRUE(WaitUntil([&] { return !::IsWindow(box); }, 30s));
    EXPECT_EQ(::SendMessageW(main.Item(form::ComboBox2Id), CB_GETCURSEL, 0, 0), templateItem);
    EXPECT_EQ(main.Text(form::SpinEdit1Id), transposition);
    EXPECT_EQ(main.Text(form::MemoId(2)), output);
}

// The keys are posted straight to the list view, so the window need not be in the foreground. In
// their LPARAM the 1 is a repeat count of one; 0xC0000001 adds bits 30 and 31, which mark the key
// as held before and now released.
TEST(CollectionWindow, EnterTakesTheSelectedRow) {
    const SongFolder songs(L"sammlung-eingabe");
    const RunningWindow main({songs.path});
    ASSERT_TRUE(main.Main());
    Collection collection(main);
    ASSERT_TRUE(collection.Wait());
    ASSERT_TRUE(collection.WaitForEnd());
    // Home selects the first row, Enter takes it, as the keyboard gives them.
    ::PostMessageW(collection.List(), WM_KEYDOWN, VK_HOME, 1);
    ::PostMessageW(collection.List(), WM_KEYUP, VK_HOME, 0xC0000001);
    ::PostMessageW(collection.List(), WM_KEYDOWN, VK_RETURN, 1);
    ::PostMessageW(collection.List(), WM_KEYUP, VK_RETURN, 0xC0000001);
    ASSERT_TRUE(WaitUntil([&] { return !main.Text(form::MemoId(2)).empty(); }, 60s)) << "nothing converted";
    EXPECT_EQ(main.Text(form::SpinEdit1Id), collection.Cell(0, ColumnOf(RankColumn::Transposition)));
    EXPECT_EQ(main.Text(form::LabelId(4)), collection.Cell(0, ColumnOf(RankColumn::Unplayable)));
}

TEST(CollectionWindow, TabReachesTheTableAtItsFirstRowAndEnterTakesIt) {
    const SongFolder songs(L"sammlung-tab");
    const RunningWindow main({songs.path});
    ASSERT_TRUE(main.Main());
    Collection collection(main);
    ASSERT_TRUE(collection.Wait());
    ASSERT_TRUE(collection.WaitForEnd());
    // The focus starts at "Ordner wählen...", as in the Qt window; Tab, as
    // the keyboard gives it, goes through the controls in their order
    // ("Abbrechen" is off after the scan) into the table.
    ASSERT_TRUE(WaitUntil([&] { return collection.Focus() == collection.Item(win::CollectionFolderButtonId); }, 30s));
    // Each Tab goes to the control that has the focus at that moment, and the next one waits until
    // the focus has arrived. The keys are posted so that they pass through the window's message
    // loop; a sent one would go directly to the control's window procedure.
    for (const int id : {win::CollectionFilterId, win::CollectionListId}) {
        HWND from = collection.Focus();
        ::PostMessageW(from, WM_KEYDOWN, VK_TAB, 1);
        ::PostMessageW(from, WM_KEYUP, VK_TAB, 0xC0000001);
        ASSERT_TRUE(WaitUntil([&] { return collection.Focus() == collection.Item(id); }, 30s)) << "control " << id;
    }
    // The first row is the current one, not selected; Enter takes it.
    EXPECT_EQ(::SendMessageW(collection.List(), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED), 0);
    // The search starts at -1, before the first row. The answer is a row number, or -1 if no row
    // has the state.
    EXPECT_EQ(::SendMessageW(collection.List(), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), -1);
    ::PostMessageW(collection.List(), WM_KEYDOWN, VK_RETURN, 1);
    ::PostMessageW(collection.List(), WM_KEYUP, VK_RETURN, 0xC0000001);
    ASSERT_TRUE(WaitUntil([&] { return !main.Text(form::MemoId(2)).empty(); }, 60s)) << "nothing converted";
    EXPECT_EQ(main.Text(form::SpinEdit1Id), collection.Cell(0, ColumnOf(RankColumn::Transposition)));
}

TEST(CollectionWindow, CancelStopsTheScanWhileTheMainWindowWorks) {
    const SongFolder songs(L"sammlung-abbrechen");
    // The scan waits at its start for this event, or for "Abbrechen".
    const std::wstring gateName = L"LiedtasterTestScanGate" + std::to_wstring(::GetCurrentProcessId());
    // A manual-reset event that starts unsignalled. This test does not set it, so the scan it
    // holds back can end only through "Abbrechen".
    HANDLE gate = ::CreateEventW(nullptr, TRUE, FALSE, gateName.c_str());
    ASSERT_TRUE(gate);
    ::SetEnvironmentVariableW(L"LIEDTASTER_SCAN_GATE", gateName.c_str());
    // A process gets its environment when it starts, so the variable is set just before and
    // removed right after; programs started later must not wait at the gate.
    const RunningWindow main({songs.path});
    ::SetEnvironmentVariableW(L"LIEDTASTER_SCAN_GATE", nullptr);
    ASSERT_TRUE(main.Main());
    Collection collection(main);
    ASSERT_TRUE(collection.Wait());
    ASSERT_TRUE(WaitUntil([&] { return collection.Status() == L"Lieder werden bewertet..."; }, 60s))
        << Utf8(collection.Status());
    EXPECT_TRUE(collection.CancelEnabled());

    // The main window answers meanwhile.
    main.SetText(form::MemoId(1), L"#BPM:300\r\n: 0 2 0 la\r\n: 2 2 2 le\r\nE\r\n");
    main.Click(form::ButtonId(3));
    // Output appearing here shows that the main window still handles its messages while the scan
    // is held back.
    EXPECT_TRUE(WaitUntil([&] { return !main.Text(form::MemoId(2)).empty(); }, 30s));

    ::SendMessageW(collection.Item(win::CollectionCancelId), BM_CLICK, 0, 0);
    ASSERT_TRUE(collection.WaitForEnd()) << Utf8(collection.Status());
    // Nothing was rated because the scan was still waiting at its start, but the files had already
    // been counted: four songs and the broken one.
    EXPECT_EQ(collection.Status(), L"Abgebrochen nach 0 von 5 Dateien");
    EXPECT_EQ(collection.Rows(), 0);
    EXPECT_FALSE(collection.CancelEnabled());
    ::CloseHandle(gate);
}

TEST(CollectionWindow, MenuCommandAsksForAFolder) {
    const SongFolder songs(L"sammlung-gewaehlt");
    // Started without a folder, so no collection window is open before the command is given.
    const RunningWindow main;
    ASSERT_TRUE(main.Main());
    const auto openDialog = [&] {
        // The command comes from the menu after it has closed: posted.
        ::PostMessageW(main.Main(), WM_COMMAND, MAKEWPARAM(win::CollectionCommandId, 0), 0);
        // A sent command would not return until the dialog was closed, and the test could then
        // never answer it. If no dialog comes within 60 seconds the result is null, which the
        // callers assert on.
        HWND dialog = nullptr;
        WaitUntil([&] {
            // The class #32770 is shared by all standard dialogs, message boxes among them, so the
            // title is needed to tell this one apart.
            return (dialog = ProcessWindow(main.ProcessId(), L"#32770", L"Liedsammlung durchsuchen")) != nullptr;
        }, 60s);
        return dialog;
    };

    // Cancelled: no collection window.
    HWND dialog = openDialog();
    ASSERT_TRUE(dialog) << "no folder dialog";
    ::PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    ASSERT_TRUE(WaitUntil([&] { return !::IsWindow(dialog); }, 30s));
    EXPECT_FALSE(ProcessWindow(main.ProcessId(), L"TCollectionWindow", L"Liedsammlung"));

    // A folder typed into the dialog's name box (edt1, as in the system's
    // file dialogs), then OK: the collection window ranks it.
    dialog = openDialog();
    ASSERT_TRUE(dialog) << "no folder dialog";
    HWND name = ::GetDlgItem(dialog, 0x480);
    // WM_SETTEXT below can carry a local pointer, because the system copies its text into the
    // other process; the list view's messages get no such help.
    ASSERT_TRUE(name);
    ::SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(songs.path.c_str()));
    ::PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    Collection collection(main);
    ASSERT_TRUE(collection.Wait()) << "no collection window";
    ASSERT_TRUE(collection.WaitForEnd());
    EXPECT_EQ(collection.Status(), L"4 Lieder bewertet, 1 Fehler");
    // The label gives the whole path, unlike the table's cells, which start below the folder.
    EXPECT_EQ(WindowText(collection.Item(win::CollectionFolderLabelId)), songs.path);
    EXPECT_EQ(collection.Rows(), 4 * liedtaster::RankTemplateCount);
}
