#pragma once
// The spin box's arrow buttons: a small window inside the spin box's edit
// that steps it, with hold-to-repeat driven by a timer through the form
// layer's SpinArrows.

#include <windows.h>

#include <functional>

#include "ControlRules.h"

namespace liedtaster::win {

class SpinButtons {
public:
    using StepFunction = std::function<void(int delta)>;

    static void RegisterClass(HINSTANCE instance);
    // A child of edit with the control ID id; step applies a delta to the box.
    SpinButtons(HWND edit, int id, StepFunction step);
    SpinButtons(const SpinButtons&) = delete;
    SpinButtons& operator=(const SpinButtons&) = delete;

    HWND Handle() const { return hwnd_; }

private:
    static LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
    int DirectionAt(POINT point) const;
    bool OverHeld(POINT point) const;
    void StartTimer(int delayMs);
    void StopTimer();
    void Paint();

    HWND edit_;
    HWND hwnd_ = nullptr;
    StepFunction step_;
    form::SpinArrows arrows_;
};

}  // namespace liedtaster::win
