#pragma once
// Starting Liedtaster.exe and the command line, and reaching the window's
// controls from outside its process as a user's actions and automation
// tools do: by class, title and control ID, with window messages.

#include <windows.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace win_testing {

using namespace std::chrono_literals;

// Polls until the condition holds; false when the limit passes first. The
// first program started in a fresh Wine prefix can take half a minute.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = 120s);

// A program started by the test, ended with it: closed politely, then killed.
class Process {
public:
    Process(const std::wstring& program, const std::vector<std::wstring>& arguments);
    // Arguments as the command line holds them, unquoted (NSIS's /D= must be).
    Process(const std::wstring& program, const std::wstring& rawArguments);
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    ~Process();
    DWORD Id() const { return info_.dwProcessId; }
    DWORD ThreadId() const { return info_.dwThreadId; }
    HANDLE Handle() const { return info_.hProcess; }
    bool Started() const { return info_.hProcess != nullptr; }
    // A top-level window of this process of that class; null if none.
    HWND Window(const wchar_t* className) const;
    bool Exited(DWORD waitMs = 0) const;

private:
    PROCESS_INFORMATION info_{};
};

// The window program, its main window shown.
class RunningWindow {
public:
    explicit RunningWindow(const std::vector<std::wstring>& arguments = {});
    RunningWindow(const std::wstring& program, const std::vector<std::wstring>& arguments);
    HWND Main() const { return main_; }
    HWND Item(int id) const { return ::GetDlgItem(main_, id); }
    std::wstring Text(int id) const;
    void SetText(int id, const std::wstring& text) const;
    void Type(int id, const std::wstring& characters) const;  // WM_CHAR for each
    void KeyDown(int id, WPARAM key) const;
    void Click(int id) const;                  // BM_CLICK: the button takes the focus first
    void PostClick(int id) const;              // the same without waiting (a modal box follows)
    void ClickInto(int id) const;              // a mouse click into a control; waits for its focus
    HWND Focus() const;                        // the control with the keyboard focus
    bool Visible(int id) const { return ::IsWindowVisible(Item(id)) != FALSE; }
    // A menu command of the main window, as choosing its menu entry sends it.
    void Command(int id) const;
    // The text a tool of the main window's tooltip shows (read in the
    // window's process, as automation tools do); "<no tooltip>" without one.
    std::wstring ToolTipText(unsigned toolId) const;
    // A popup menu of the program while one is open; null after the limit.
    HWND WaitForPopupMenu() const;
    DWORD ProcessId() const { return process_.Id(); }
    // A message box of the program, once shown; null after the limit.
    HWND WaitForMessageBox() const;

private:
    Process process_;
    HWND main_ = nullptr;
};

std::wstring WindowText(HWND hwnd);
std::wstring ClassOf(HWND hwnd);
// The text of a message box (its static control holding text).
std::wstring MessageBoxText(HWND box);

// Puts Unicode text on the clipboard.
bool SetClipboardText(const std::wstring& text);

// Runs liedtaster-cli.exe to its end; its output and error output as bytes.
struct CliRun {
    DWORD exitCode = 0;
    std::string out, err;
};
CliRun RunCli(const std::vector<std::wstring>& arguments);
// The text after label on its own line of the command line's report.
std::string ReportValue(const std::string& report, const std::string& label);

std::string Utf8(const std::wstring& text);
std::wstring Wide(const std::string& utf8);
std::wstring Wide(std::u16string_view text);

// A path under the songs folder or the test's own folder, in Windows' notation.
std::wstring SongPath(const std::wstring& name);
std::wstring TestPath(const std::wstring& name);

}  // namespace win_testing
