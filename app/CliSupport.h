#pragma once
// What the command line's modes share: reading arguments with CLI11 and
// reporting its findings in German, usage errors, UTF-16 output.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace CLI {
class App;
}

namespace liedtaster::cli {

// Parses a mode's arguments (without the program and mode names) into the
// options registered on app. Values keep their text exactly: "--name=" is an
// empty value, not a request for the next argument. Returns the German
// message for a usage error; none when the help flag (helpName, registered
// on app) comes before any unknown option.
std::optional<std::string> ParseArguments(CLI::App& app, std::span<const std::string> args,
                                          std::string_view helpName = "--help");

// Reads a mode's arguments into the options registerOptions puts on a fresh
// app, plus "--help". Returns the exit status when the mode ends here: 2
// after a usage error, 0 after the help text (usage on standard output).
std::optional<int> ReadModeArguments(std::span<const std::string> args, std::string_view usage,
                                     const std::function<void(CLI::App&)>& registerOptions);

// "liedtaster-cli: <message>", an empty line and the usage text on standard
// error; returns the exit status 2.
int UsageError(std::string_view usage, const std::string& message);

void WriteUtf16(std::FILE* stream, std::u16string_view text);

// A number in an argument, read as the window reads a number.
std::optional<std::int32_t> ReadNumber(const std::string& text);

}  // namespace liedtaster::cli
