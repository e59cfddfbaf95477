#pragma once
// Ends a window program once its windows are gone, without the process's
// exit handlers: Qt 6.4 Multimedia's PulseAudio teardown among them races
// with its own thread.

namespace liedtaster::ui {

// Flushes the standard streams and ends the process with code. Qt 6.4's
// PulseAudio engine is torn down by an exit handler that disconnects and
// frees its server connection without holding its main loop's lock while
// that loop's thread still runs; a reply or event from the sound server
// arriving just then (closing a stream sends one) makes libpulse abort in
// that thread. Nothing of the program's is left to write by then: the
// windows and the application are destroyed first, and every QSettings
// writes what it holds when it is destroyed. The handlers registered with
// std::at_quick_exit still run. In a build with LeakSanitizer the leak
// check the exit handlers would make is made here.
[[noreturn]] void ExitProcess(int code);

}  // namespace liedtaster::ui
