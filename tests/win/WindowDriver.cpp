#include "WindowDriver.h"

#include <commctrl.h>

#include <cwchar>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

namespace win_testing {

namespace {

// Sizes as the window itself sees them, at whatever DPI it runs.
const bool kDpiAware = ::SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2) != FALSE;

std::wstring Quoted(const std::wstring& argument) { return L"\"" + argument + L"\""; }

std::wstring WindowsPath(std::wstring path) {
    for (wchar_t& c : path)
        if (c == L'/') c = L'\\';
    return path;
}

struct Found {
    DWORD processId;
    const wchar_t* className;
    HWND window = nullptr;
};

BOOL CALLBACK FindOfProcess(HWND hwnd, LPARAM parameter) {
    auto& found = *reinterpret_cast<Found*>(parameter);
    DWORD processId = 0;
    ::GetWindowThreadProcessId(hwnd, &processId);
    if (processId == found.processId && ClassOf(hwnd) == found.className && ::IsWindowVisible(hwnd)) {
        found.window = hwnd;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK CloseOfProcess(HWND hwnd, LPARAM processId) {
    DWORD owner = 0;
    ::GetWindowThreadProcessId(hwnd, &owner);
    if (owner == static_cast<DWORD>(processId)) ::PostMessageW(hwnd, WM_CLOSE, 0, 0);
    return TRUE;
}

std::string ReadAll(const std::wstring& path) {
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (condition()) return true;
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(10ms);
    }
}

namespace {

std::wstring QuotedArguments(const std::vector<std::wstring>& arguments) {
    std::wstring line;
    for (const std::wstring& argument : arguments) line += (line.empty() ? L"" : L" ") + Quoted(argument);
    return line;
}

}  // namespace

Process::Process(const std::wstring& program, const std::vector<std::wstring>& arguments)
    : Process(program, QuotedArguments(arguments)) {}

Process::Process(const std::wstring& program, const std::wstring& rawArguments) {
    std::wstring commandLine = Quoted(WindowsPath(program));
    if (!rawArguments.empty()) commandLine += L" " + rawArguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    if (!::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                          &info_))
        info_ = {};
}

Process::~Process() {
    if (!Started()) return;
    if (!Exited()) {
        ::EnumWindows(&CloseOfProcess, static_cast<LPARAM>(info_.dwProcessId));
        if (!Exited(30000)) ::TerminateProcess(info_.hProcess, 1);
        ::WaitForSingleObject(info_.hProcess, 30000);
    }
    ::CloseHandle(info_.hThread);
    ::CloseHandle(info_.hProcess);
}

HWND Process::Window(const wchar_t* className) const {
    Found found{info_.dwProcessId, className};
    ::EnumWindows(&FindOfProcess, reinterpret_cast<LPARAM>(&found));
    return found.window;
}

bool Process::Exited(DWORD waitMs) const { return ::WaitForSingleObject(info_.hProcess, waitMs) == WAIT_OBJECT_0; }

RunningWindow::RunningWindow(const std::vector<std::wstring>& arguments)
    : RunningWindow(Wide(std::string(LIEDTASTER_WINDOW)), arguments) {}

RunningWindow::RunningWindow(const std::wstring& program, const std::vector<std::wstring>& arguments)
    : process_(program, arguments) {
    if (!process_.Started()) return;
    WaitUntil([this] {
        main_ = process_.Window(L"TForm1");
        return main_ != nullptr || process_.Exited();
    });
}

std::wstring RunningWindow::Text(int id) const { return WindowText(Item(id)); }

void RunningWindow::SetText(int id, const std::wstring& text) const {
    ::SendMessageW(Item(id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

void RunningWindow::Type(int id, const std::wstring& characters) const {
    for (wchar_t c : characters) ::SendMessageW(Item(id), WM_CHAR, c, 1);
}

void RunningWindow::KeyDown(int id, WPARAM key) const {
    ::SendMessageW(Item(id), WM_KEYDOWN, key, 1);
    ::SendMessageW(Item(id), WM_KEYUP, key, 0xC0000001);
}

void RunningWindow::Click(int id) const { ::SendMessageW(Item(id), BM_CLICK, 0, 0); }

void RunningWindow::PostClick(int id) const { ::PostMessageW(Item(id), BM_CLICK, 0, 0); }

void RunningWindow::ClickInto(int id) const {
    ::PostMessageW(Item(id), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
    ::PostMessageW(Item(id), WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
    WaitUntil([this, id] { return Focus() == Item(id); }, 30s);
}

HWND RunningWindow::Focus() const {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (!::GetGUIThreadInfo(process_.ThreadId(), &info)) return nullptr;
    return info.hwndFocus;
}

void RunningWindow::Command(int id) const { ::SendMessageW(main_, WM_COMMAND, MAKEWPARAM(id, 0), 0); }

namespace {

struct FoundToolTip {
    HWND owner;
    HWND window = nullptr;
};

BOOL CALLBACK FindToolTip(HWND hwnd, LPARAM parameter) {
    auto& found = *reinterpret_cast<FoundToolTip*>(parameter);
    if (ClassOf(hwnd) == L"tooltips_class32" && ::GetWindow(hwnd, GW_OWNER) == found.owner) {
        found.window = hwnd;
        return FALSE;
    }
    return TRUE;
}

}  // namespace

std::wstring RunningWindow::ToolTipText(unsigned toolId) const {
    FoundToolTip found{main_};
    ::EnumWindows(&FindToolTip, reinterpret_cast<LPARAM>(&found));
    if (!found.window) return L"<no tooltip>";
    // The tool's description and the text buffer must lie in the window's
    // process: the tooltip writes the text where the description points.
    HANDLE process = ::OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, process_.Id());
    if (!process) return L"<no access>";
    constexpr std::size_t kChars = 4096;
    const std::size_t size = sizeof(TTTOOLINFOW) + kChars * sizeof(wchar_t);
    auto* remote = static_cast<char*>(::VirtualAllocEx(process, nullptr, size, MEM_COMMIT, PAGE_READWRITE));
    std::wstring text = L"<not read>";
    if (remote) {
        TTTOOLINFOW tool{};
        tool.cbSize = sizeof tool;
        tool.hwnd = main_;
        tool.uId = toolId;
        tool.lpszText = reinterpret_cast<wchar_t*>(remote + sizeof tool);
        const wchar_t nothing = L'\0';
        if (::WriteProcessMemory(process, remote, &tool, sizeof tool, nullptr) &&
            ::WriteProcessMemory(process, remote + sizeof tool, &nothing, sizeof nothing, nullptr)) {
            ::SendMessageW(found.window, TTM_GETTEXTW, kChars, reinterpret_cast<LPARAM>(remote));
            std::wstring buffer(kChars, L'\0');
            if (::ReadProcessMemory(process, remote + sizeof tool, buffer.data(), kChars * sizeof(wchar_t), nullptr)) {
                buffer.resize(std::wcslen(buffer.c_str()));
                text = std::move(buffer);
            }
        }
        ::VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    }
    ::CloseHandle(process);
    return text;
}

HWND RunningWindow::WaitForPopupMenu() const {
    HWND menu = nullptr;
    WaitUntil([&] { return (menu = process_.Window(L"#32768")) != nullptr; }, 30s);
    return menu;
}

HWND RunningWindow::WaitForMessageBox() const {
    HWND box = nullptr;
    WaitUntil([&] { return (box = process_.Window(L"#32770")) != nullptr; }, 60s);
    return box;
}

std::wstring WindowText(HWND hwnd) {
    const auto length = ::SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const auto got = ::SendMessageW(hwnd, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(got));
    return text;
}

std::wstring ClassOf(HWND hwnd) {
    wchar_t name[256] = {};
    ::GetClassNameW(hwnd, name, 256);
    return name;
}

std::wstring MessageBoxText(HWND box) {
    std::wstring text;
    ::EnumChildWindows(
        box,
        [](HWND child, LPARAM parameter) -> BOOL {
            if (ClassOf(child) != L"Static") return TRUE;
            std::wstring childText = WindowText(child);
            if (childText.empty()) return TRUE;
            *reinterpret_cast<std::wstring*>(parameter) = std::move(childText);
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&text));
    return text;
}

bool SetClipboardText(const std::wstring& text) {
    if (!WaitUntil([] { return ::OpenClipboard(nullptr) != FALSE; }, 30s)) return false;
    ::EmptyClipboard();
    HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
    bool set = false;
    if (memory) {
        auto* target = static_cast<wchar_t*>(::GlobalLock(memory));
        std::copy(text.c_str(), text.c_str() + text.size() + 1, target);
        ::GlobalUnlock(memory);
        set = ::SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
        if (!set) ::GlobalFree(memory);
    }
    ::CloseClipboard();
    return set;
}

CliRun RunCli(const std::vector<std::wstring>& arguments) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    const std::wstring outPath = TestPath(L"cli.out"), errPath = TestPath(L"cli.err");
    HANDLE in = ::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0,
                              nullptr);
    HANDLE out = ::CreateFileW(outPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
    HANDLE err = ::CreateFileW(errPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
    std::wstring commandLine = Quoted(WindowsPath(Wide(std::string(LIEDTASTER_CLI))));
    for (const std::wstring& argument : arguments) commandLine += L" " + Quoted(argument);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION info{};
    CliRun run;
    run.exitCode = 255;
    std::string failure;
    if (in == INVALID_HANDLE_VALUE || out == INVALID_HANDLE_VALUE || err == INVALID_HANDLE_VALUE) {
        failure = "<the test could not open the command line's input or output files: error " +
                  std::to_string(::GetLastError()) + ">";
    } else if (::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                                &info)) {
        if (::WaitForSingleObject(info.hProcess, 120000) != WAIT_OBJECT_0) {
            ::TerminateProcess(info.hProcess, 255);
            ::WaitForSingleObject(info.hProcess, 30000);
            failure = "<the command line did not end within 120 s>";
        }
        ::GetExitCodeProcess(info.hProcess, &run.exitCode);
        ::CloseHandle(info.hThread);
        ::CloseHandle(info.hProcess);
    } else {
        failure = "<the command line did not start: error " + std::to_string(::GetLastError()) + ">";
    }
    for (HANDLE handle : {in, out, err})
        if (handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
    run.out = ReadAll(outPath);
    run.err = ReadAll(errPath) + failure;
    return run;
}

std::string ReportValue(const std::string& report, const std::string& label) {
    const auto start = report.find(label);
    if (start == std::string::npos) return "<no " + label + ">";
    const auto from = start + label.size();
    const auto end = report.find_first_of("\r\n", from);
    return report.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

std::string Utf8(const std::wstring& text) {
    if (text.empty()) return {};
    const int size =
        ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), size, nullptr,
                          nullptr);
    return bytes;
}

std::wstring Wide(const std::string& utf8) {
    if (utf8.empty()) return {};
    const int size = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring text(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), text.data(), size);
    return text;
}

std::wstring Wide(std::u16string_view text) { return {reinterpret_cast<const wchar_t*>(text.data()), text.size()}; }

std::wstring SongPath(const std::wstring& name) {
    return WindowsPath(Wide(std::string(LIEDTASTER_SONGS_DIR)) + L"\\" + name);
}

std::wstring TestPath(const std::wstring& name) {
    return WindowsPath(Wide(std::string(LIEDTASTER_TEST_DIR)) + L"\\" + name);
}

}  // namespace win_testing
