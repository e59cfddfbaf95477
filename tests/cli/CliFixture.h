#pragma once
// Runs the real liedtaster-cli binary in a scratch folder and hands back its
// exit status and both output streams byte for byte.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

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

inline std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteAll(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string Quote(const std::string& arg) {
    std::string q = "'";
    for (char c : arg) q += c == '\'' ? "'\\''"s : std::string(1, c);
    return q + "'";
}

class Cli : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("liedtaster-cli-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ec;
        fs::permissions(dir_, fs::perms::owner_all, ec);
        fs::remove_all(dir_, ec);
    }

    fs::path File(const std::string& name, const std::string& bytes) {
        const auto path = dir_ / name;
        WriteAll(path, bytes);
        return path;
    }

    RunResult Exec(const std::vector<std::string>& args, const std::string& stdinBytes = {},
                   bool asNobody = false) {
        const auto in = File("stdin.bin", stdinBytes);
        std::string command = Quote(LIEDTASTER_CLI);
        if (asNobody) command = "setpriv --reuid=65534 --regid=65534 --clear-groups " + command;
        for (const auto& a : args) command += " " + Quote(a);
        command += " < " + Quote(in.string()) + " > " + Quote((dir_ / "out").string()) + " 2> " +
                   Quote((dir_ / "err").string());
        RunResult run;
        const int status = std::system(command.c_str());
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.out = ReadAll(dir_ / "out");
        run.err = ReadAll(dir_ / "err");
        return run;
    }

    fs::path dir_;
};

}  // namespace cli_testing
