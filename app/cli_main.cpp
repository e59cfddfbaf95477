// Command-line companion: picks the mode by the first argument; without a
// mode name the arguments belong to the single-file mode.

#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "CliMain.h"
#include "CliModes.h"
#include "LiedtasterVersion.h"

namespace {

struct Mode {
    std::string_view name;
    int (*run)(std::span<const std::string> args);
};

// A new mode is one more line here and a CliXxx.cpp of its own.
constexpr Mode kModes[] = {
    {"scan", CliScan},
    {"voices", CliVoices},
    {"ultrastar", CliUltraStar},
};

}  // namespace

int CliMain(const std::vector<std::string>& argv) {
    const std::span<const std::string> args = argv.empty() ? std::span<const std::string>() : std::span(argv).subspan(1);
    // Only as the one argument, the way packaging tools ask; elsewhere the
    // modes report it as an unknown option.
    if (args.size() == 1 && args.front() == "--version") {
        std::fputs(LIEDTASTER_VERSION_LINE "\n", stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (!args.empty())
        for (const Mode& mode : kModes)
            if (args.front() == mode.name) return mode.run(args.subspan(1));
    return CliSingle(args);
}
