#pragma once
// The rules the window's controls obey whatever toolkit draws them: change
// events only on real changes, the spin box's typing, stepping, clamping and
// hold-to-repeat, and the error box's title and text.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace liedtaster::form {

// A text box reports a change only when its text really differs from the
// last one it reported; toolkits also report writing the same text.
class TextChangeFilter {
public:
    // initial: the text the box starts with.
    explicit TextChangeFilter(std::u16string_view initial = {}) : last_(initial) {}
    // Whether text is a change; remembers it.
    bool Changed(std::u16string_view text);

private:
    std::u16string last_;
};

// A key typed into the spin box: digits, "+", "-" and the locale's decimal
// separator, and control characters other than Enter (backspace, the copy,
// cut and paste keys). Anything else is refused with a beep.
struct TypedKey {
    char16_t character = 0;   // the character the key types, 0 for none
    bool enter = false;       // the Enter or Return key
    bool control = false;     // held with Ctrl (types a control character)
};
bool SpinAcceptsKey(const TypedKey& key, std::u16string_view decimalSeparator);

// Stepping by an arrow or the Up and Down keys: the text read as an integer
// (unreadable counts as the minimum), plus delta, limited and written as
// decimal. Empty when the text stays as it is (up at the maximum).
std::optional<std::u16string> SpinSteppedText(std::u16string_view text, int delta);

// Leaving the box for another control of the window: a readable number
// outside the limits becomes the nearer limit; anything else stays as typed.
std::optional<std::u16string> SpinClampedText(std::u16string_view text);

// Hold-to-repeat of an arrow button, driven by the front's timer: a press
// starts the pause, then the step repeats while the button is held with the
// pointer over it; the release over the button adds one more step. Entering
// the box by an arrow moves the focus into it and selects its text, before
// any step.
class SpinArrows {
public:
    static constexpr int RepeatPauseMs = 400;
    static constexpr int RepeatIntervalMs = 100;

    // A press on the arrow of direction +1 or -1; returns the delay to start
    // the timer with.
    int Press(int direction);
    void PointerOver(bool over);
    // The timer fired. step: the delta to apply now (0: none, the pointer is
    // off the button); nextDelayMs: the timer's next delay, 0 to stop it.
    struct Tick {
        int step = 0;
        int nextDelayMs = 0;
    };
    Tick TimerFired();
    // The button let go: the delta to apply (0 when released off it or when
    // nothing was held); the timer stops.
    int Release(bool over);

    bool Held() const { return direction_ != 0; }
    int HeldDirection() const { return direction_; }
    bool Over() const { return over_; }

private:
    int direction_ = 0;
    bool over_ = false;
};

// The application title the error box carries: the program file's name
// without its folder, up to its first ".", first character unchanged and
// the rest in lower case ("LIEDTASTER.EXE" gives "Liedtaster").
std::u16string ApplicationTitle(std::u16string_view programPath);

}  // namespace liedtaster::form
