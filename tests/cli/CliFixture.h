#pragma once
// Runs the real liedtaster-cli binary in a scratch folder and hands back its
// exit status and both output streams byte for byte. On POSIX through the
// shell; on Windows with CreateProcessW and the streams redirected to files,
// so no shell sees the arguments.

#include <gtest/gtest.h>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace cli_testing {

namespace fs = std::filesystem;
using namespace std::string_literals;

struct RunResult {
    int exitCode = -1;
    std::string out, err;
};

// Test texts are UTF-8; paths are made from them and shown as them the same
// way on every system (never through Windows' 8-bit code page).
inline fs::path PathOf(const std::string& utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())); }
inline std::string Utf8(const fs::path& path) {
    const auto text = path.u8string();
    return std::string(text.begin(), text.end());
}

inline std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteAll(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

#ifdef _WIN32

inline std::wstring Wide(const std::string& utf8) {
    return PathOf(utf8).native();
}

// One argument quoted as the C runtime splits a command line: backslashes
// count only in front of a quote.
inline std::wstring QuoteArgument(const std::wstring& arg) {
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, L'\\');
    return quoted + L"\"";
}

inline unsigned long ProcessId() { return ::GetCurrentProcessId(); }

#else

inline std::string Quote(const std::string& arg) {
    std::string q = "'";
    for (char c : arg) q += c == '\'' ? "'\\''"s : std::string(1, c);
    return q + "'";
}

inline long ProcessId() { return static_cast<long>(::getpid()); }

#endif

class Cli : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("liedtaster-cli-" + std::to_string(ProcessId()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ec;
        fs::permissions(dir_, fs::perms::owner_all, ec);
        fs::remove_all(dir_, ec);
    }

    // name is UTF-8.
    fs::path File(const std::string& name, const std::string& bytes) {
        const auto path = dir_ / PathOf(name);
        WriteAll(path, bytes);
        return path;
    }

    // Arguments are UTF-8, as CliMain gets them. asNobody (POSIX only) runs
    // the program as user nobody.
    RunResult Exec(const std::vector<std::string>& args, const std::string& stdinBytes = {},
                   bool asNobody = false) {
        const auto in = File("stdin.bin", stdinBytes);
        RunResult run;
#ifdef _WIN32
        EXPECT_FALSE(asNobody) << "no user nobody on Windows";
        std::wstring command = QuoteArgument(Wide(LIEDTASTER_CLI));
        for (const auto& a : args) command += L" " + QuoteArgument(Wide(a));
        SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        const auto open = [&](const fs::path& path, bool write) {
            return ::CreateFileW(path.c_str(), write ? GENERIC_WRITE : GENERIC_READ, FILE_SHARE_READ, &inheritable,
                                 write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        };
        const HANDLE handles[3] = {open(in, false), open(dir_ / "out", true), open(dir_ / "err", true)};
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = handles[0];
        startup.hStdOutput = handles[1];
        startup.hStdError = handles[2];
        PROCESS_INFORMATION process{};
        const BOOL started = ::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                              &startup, &process);
        for (const HANDLE h : handles)
            if (h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
        EXPECT_TRUE(started) << "CreateProcessW failed: " << ::GetLastError();
        if (started) {
            DWORD code = 0;
            ::WaitForSingleObject(process.hProcess, INFINITE);
            if (::GetExitCodeProcess(process.hProcess, &code)) run.exitCode = static_cast<int>(code);
            ::CloseHandle(process.hThread);
            ::CloseHandle(process.hProcess);
        }
#else
        std::string command = Quote(LIEDTASTER_CLI);
        if (asNobody) command = "setpriv --reuid=65534 --regid=65534 --clear-groups " + command;
        for (const auto& a : args) command += " " + Quote(a);
        command += " < " + Quote(in.string()) + " > " + Quote((dir_ / "out").string()) + " 2> " +
                   Quote((dir_ / "err").string());
        const int status = std::system(command.c_str());
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
        run.out = ReadAll(dir_ / "out");
        run.err = ReadAll(dir_ / "err");
        return run;
    }

    fs::path dir_;
};

}  // namespace cli_testing
