/*
 * Checks a mode's arguments and hands them to CLI11, turning what goes wrong into German messages.
 * ReadModeArguments builds the app, lets the caller register options, then calls ParseArguments,
 * which walks the arguments itself first, because CLI11 alone would not keep the order of help
 * request and unknown option or the exact text of values. A message ends in UsageError with status
 * 2, a help request in status 0, and an empty result lets the mode go on.
 */
#include "CliSupport.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <iostream>
#include <vector>

#include "IntegerText.h"
#include "TextFile.h"

namespace liedtaster::cli {

std::optional<std::string> ParseArguments(CLI::App& app, std::span<const std::string> args,
                                          std::string_view helpName) {
    // Options start with "-" on every system; "/path" is a file on Windows too.
    app.allow_windows_style_options(false);
    // Positions in args decide which comes first: the help request or an
    // unknown option.
    constexpr std::size_t kNowhere = SIZE_MAX;
    // Without a help request helpAt stays at the maximum, so an unknown option at any position
    // counts as coming before it.
    std::size_t helpAt = kNowhere, unknownAt = kNowhere;
    std::vector<std::string> tokens;
    tokens.reserve(args.size() + 1);
    bool endOfOptions = false, valueNext = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // These pass through unexamined: the value of the option before, everything after "--",
        // and a lone "-" or an empty text.
        if (valueNext || endOfOptions || arg.size() < 2 || arg[0] != '-') {
            valueNext = false;
            tokens.push_back(arg);
            continue;
        }
        if (arg == "--") endOfOptions = true;
        // Only a long option is split at "="; a short one keeps its whole text as the name.
        const auto eq = arg.rfind("--", 0) == 0 ? arg.find('=') : std::string::npos;
        const std::string name = arg.substr(0, eq);
        const CLI::Option* option = name == "--" ? nullptr : app.get_option_no_throw(name);
        if (option && name == helpName && eq == std::string::npos) helpAt = std::min(helpAt, i);
        if (!option || (name == helpName && eq != std::string::npos)) {
            // CLI11 would read "-5" as an argument.
            if (arg != "--" && unknownAt == kNowhere) unknownAt = i;
            if (arg != "--" && std::isdigit(static_cast<unsigned char>(arg[1]))) continue;
        } else if (option->get_items_expected_max() == 0) {
            if (eq != std::string::npos) return name + " nimmt keinen Wert";
        } else if (eq == std::string::npos) {
            // The next argument is this option's value even if it starts with "-", so it must not
            // be looked up as an option.
            valueNext = true;
        } else if (eq + 1 == arg.size()) {
            // CLI11 would take the next argument for an empty "--name=".
            tokens.push_back(name);
            tokens.emplace_back();
            continue;
        }
        tokens.push_back(arg);
    }
    std::reverse(tokens.begin(), tokens.end());  // CLI11 takes them last first
    try {
        app.parse(tokens);
    } catch (const CLI::ArgumentMismatch& e) {
        // An option that needs a value ends the list: "--name: 1 required TEXT missing".
        const std::string what = e.what();
        // The text before the first colon is the option's name: "--name: 1 required TEXT missing"
        // becomes "--name braucht einen Wert".
        if (what.find(" missing") != std::string::npos && what.find(':') != std::string::npos)
            return what.substr(0, what.find(':')) + " braucht einen Wert";
        return std::string("ung\xC3\xBCltige Argumente: ") + what;
    } catch (const CLI::ParseError& e) {
        return std::string("ung\xC3\xBCltige Argumente: ") + e.what();
    }
    // With "--foo --help" unknownAt is 0 and helpAt 1, so "--foo" is reported; with "--help --foo"
    // the help wins. Errors CLI11 throws have already returned above.
    if (unknownAt != kNowhere && unknownAt < helpAt) return "unbekannte Option \"" + args[unknownAt] + "\"";
    return std::nullopt;
}

std::optional<int> ReadModeArguments(std::span<const std::string> args, std::string_view usage,
                                     const std::function<void(CLI::App&)>& registerOptions) {
    CLI::App app;
    // Removes CLI11's built-in help flag, which would otherwise throw out of the parse and clash
    // with the plain "--help" flag added below.
    app.set_help_flag();
    // Unknown options must get through the parse without an exception, so that ParseArguments can
    // name them or let an earlier "--help" win.
    app.allow_extras();
    bool help = false;
    registerOptions(app);
    app.add_flag("--help", help);
    if (const auto error = ParseArguments(app, args)) return UsageError(usage, *error);
    if (help) {
        std::fwrite(usage.data(), 1, usage.size(), stdout);
        return 0;
    }
    return std::nullopt;
}

int UsageError(std::string_view usage, const std::string& message) {
    std::cerr << "liedtaster-cli: " << message << "\n\n" << usage;
    return 2;
}

void WriteUtf16(std::FILE* stream, std::u16string_view text) {
    const std::string bytes = Utf16ToUtf8(text);
    std::fwrite(bytes.data(), 1, bytes.size(), stream);
}

std::optional<std::int32_t> ReadNumber(const std::string& text) { return TryStrToInt(Utf8ToUtf16(text)); }

}  // namespace liedtaster::cli
