// The installer under Wine: a silent per-user install into a folder puts the
// programs, the Start menu entry and the installed-apps entry there, the
// installed window starts, and the silent uninstall removes them again.

#include <gtest/gtest.h>

#include <shlobj.h>

#include <string>

#include "LiedtasterVersion.h"
#include "WindowDriver.h"

using namespace win_testing;

namespace {

const std::wstring kFolder = L"C:\\Liedtaster Test\\Liedtaster";
const wchar_t kUninstallKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Liedtaster";
const wchar_t* const kInstalled[] = {L"Liedtaster.exe", L"liedtaster-cli.exe", L"LIESMICH.txt", L"LICENSE"};

bool Exists(const std::wstring& path) { return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::wstring StartMenuEntry() {
    wchar_t programs[MAX_PATH] = {};
    ::SHGetFolderPathW(nullptr, CSIDL_PROGRAMS, nullptr, SHGFP_TYPE_CURRENT, programs);
    return std::wstring(programs) + L"\\Liedtaster.lnk";
}

// An entry's value under the installed apps; empty when there is none.
std::wstring UninstallValue(const wchar_t* name) {
    wchar_t value[1024] = {};
    DWORD size = sizeof value;
    if (::RegGetValueW(HKEY_CURRENT_USER, kUninstallKey, name, RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS)
        return {};
    return value;
}

DWORD RunToEnd(const std::wstring& program, const std::wstring& arguments) {
    Process process(program, arguments);
    if (!process.Started() || !process.Exited(300000)) return 255;
    DWORD code = 255;
    ::GetExitCodeProcess(process.Handle(), &code);
    return code;
}

void RemoveLeftovers() {
    for (const wchar_t* name : kInstalled) ::DeleteFileW((kFolder + L"\\" + name).c_str());
    ::DeleteFileW((kFolder + L"\\Uninstall.exe").c_str());
    ::RemoveDirectoryW(kFolder.c_str());
}

TEST(Installer, InstallsStartsAndUninstallsForTheUserAlone) {
    RemoveLeftovers();
    // /D= comes last and unquoted, as NSIS wants it.
    ASSERT_EQ(RunToEnd(Wide(std::string(LIEDTASTER_SETUP)), L"/S /D=" + kFolder), 0u);
    for (const wchar_t* name : kInstalled) EXPECT_TRUE(Exists(kFolder + L"\\" + name)) << Utf8(name);
    const std::wstring uninstaller = kFolder + L"\\Uninstall.exe";
    ASSERT_TRUE(Exists(uninstaller));
    EXPECT_TRUE(Exists(StartMenuEntry())) << Utf8(StartMenuEntry());
    EXPECT_EQ(UninstallValue(L"DisplayName"), L"Liedtaster");
    EXPECT_EQ(UninstallValue(L"DisplayVersion"), Wide(std::string(LIEDTASTER_VERSION)));
    EXPECT_EQ(UninstallValue(L"Publisher"), L"Liedtaster-Team");
    EXPECT_EQ(UninstallValue(L"UninstallString"), L"\"" + uninstaller + L"\"");

    {
        const RunningWindow installed(kFolder + L"\\Liedtaster.exe", {});
        EXPECT_TRUE(installed.Main()) << "the installed window did not appear";
    }  // closed here

    // Run in place (_?=): it returns when done instead of copying itself away.
    EXPECT_EQ(RunToEnd(uninstaller, L"/S _?=" + kFolder), 0u);
    for (const wchar_t* name : kInstalled) EXPECT_FALSE(Exists(kFolder + L"\\" + name)) << Utf8(name);
    EXPECT_FALSE(Exists(StartMenuEntry()));
    EXPECT_EQ(UninstallValue(L"DisplayName"), L"");
    RemoveLeftovers();  // the uninstaller run in place leaves itself
}

}  // namespace
