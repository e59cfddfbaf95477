#include "ProcessExit.h"

#include <cstdio>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#define LIEDTASTER_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
#define LIEDTASTER_LEAK_CHECK 1
#endif
#endif
#ifdef LIEDTASTER_LEAK_CHECK
#include <sanitizer/lsan_interface.h>
#endif

namespace liedtaster::ui {

void ExitProcess(int code) {
    std::fflush(nullptr);
#ifdef LIEDTASTER_LEAK_CHECK
    // Ends the process with LeakSanitizer's exit code when it finds a leak.
    __lsan_do_leak_check();
#endif
    std::quick_exit(code);
}

}  // namespace liedtaster::ui
