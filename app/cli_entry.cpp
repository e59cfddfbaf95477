// Entry point of liedtaster-cli: hands the arguments over as UTF-8.

#include <string>
#include <vector>

#include "CliMain.h"

#ifdef _WIN32

#include <fcntl.h>
#include <io.h>
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdio>
#include <string_view>

#include "TextFile.h"

// Windows hands the arguments over as UTF-16 (wmain: every character kept,
// whatever the 8-bit code page). The standard streams carry bytes unchanged,
// without LF turned into CR LF, so the output is the same as on POSIX.
int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> args;
    args.reserve(static_cast<std::size_t>(argc));
    for (int i = 0; i < argc; ++i) {
        const std::wstring_view arg(argv[i]);
        args.push_back(liedtaster::Utf16ToUtf8(std::u16string(arg.begin(), arg.end())));
    }
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    // A console shows the UTF-8 output as text while the program runs.
    const UINT consoleCodePage = ::GetConsoleOutputCP();
    if (consoleCodePage != 0) ::SetConsoleOutputCP(CP_UTF8);
    const int status = CliMain(args);
    if (consoleCodePage != 0) ::SetConsoleOutputCP(consoleCodePage);
    return status;
}

#else

int main(int argc, char** argv) {
    return CliMain(std::vector<std::string>(argv, argv + argc));
}

#endif
