/*
 * Decides how the controls react and leaves drawing, timers and writing text to the caller. The
 * spin functions take the box's text and return a replacement, or nothing when it should stay.
 * SpinArrows keeps the state of one held arrow from Press through TimerFired to Release and
 * returns deltas meant for stepping the text.
 */
#include "ControlRules.h"

#include <algorithm>
#include <cstdint>

#include "FormControls.h"
#include "IntegerText.h"

namespace liedtaster::form {

bool TextChangeFilter::Changed(std::u16string_view text) {
    if (text == last_) return false;
    last_.assign(text);
    return true;
}

bool SpinAcceptsKey(const TypedKey& key, std::u16string_view decimalSeparator) {
    const char16_t c = key.character;
    // Enter is tested first, because its character would otherwise pass as a control character
    // below.
    if (key.enter || c == u'\r') return false;
    if (c == 0) return true;  // no character: a navigation or editing key
    const bool control = c < 0x20 || c == 0x7F || key.control;
    if (control) return true;
    if ((c >= u'0' && c <= u'9') || c == u'+' || c == u'-') return true;
    return decimalSeparator.size() == 1 && decimalSeparator.front() == c;
}

std::optional<std::u16string> SpinSteppedText(std::u16string_view text, int delta) {
    const std::int64_t value = TryStrToInt(text).value_or(SpinEdit1Min);
    // The sum is formed in 64 bits, so a large typed number plus delta cannot overflow before it
    // is limited.
    const std::int64_t next = std::clamp<std::int64_t>(value + delta, SpinEdit1Min, SpinEdit1Max);
    std::u16string written = IntToStr(static_cast<std::int32_t>(next));
    // The comparison is by text, so another spelling of the same number is still rewritten.
    if (written == text) return std::nullopt;
    return written;
}

std::optional<std::u16string> SpinClampedText(std::u16string_view text) {
    const auto value = TryStrToInt(text);
    if (!value || (*value >= SpinEdit1Min && *value <= SpinEdit1Max)) return std::nullopt;
    return IntToStr(std::clamp<std::int32_t>(*value, SpinEdit1Min, SpinEdit1Max));
}

int SpinArrows::Press(int direction) {
    direction_ = direction < 0 ? -1 : 1;
    over_ = true;
    return RepeatPauseMs;
}

void SpinArrows::PointerOver(bool over) {
    // Pointer moves without a press are ignored, so over_ stays false while nothing is held.
    if (Held()) over_ = over;
}

SpinArrows::Tick SpinArrows::TimerFired() {
    if (!Held()) return {};
    // Off the button the repeat pauses but the timer goes on, so coming back
    // while still held repeats again.
    return {over_ ? direction_ * SpinEdit1Increment : 0, RepeatIntervalMs};
}

int SpinArrows::Release(bool over) {
    // The direction is saved before the reset. Press itself applies no step, so a click shorter
    // than the pause gets its single step here.
    const int direction = direction_;
    direction_ = 0;
    over_ = false;
    return over ? direction * SpinEdit1Increment : 0;
}

std::u16string ApplicationTitle(std::u16string_view programPath) {
    const auto slash = programPath.find_last_of(u"/\\");
    std::u16string_view name = slash == std::u16string_view::npos ? programPath : programPath.substr(slash + 1);
    // Without a "." find gives npos and substr keeps the whole name.
    name = name.substr(0, name.find(u'.'));
    std::u16string title(name);
    // Starting at 1 keeps the first character and also leaves an empty title alone. 0xD7 is the
    // multiplication sign and has no lower case.
    for (std::size_t i = 1; i < title.size(); ++i) {
        char16_t& c = title[i];
        // ASCII and Latin-1 letters: the names a program file carries.
        if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) c = static_cast<char16_t>(c + 32);
    }
    return title;
}

}  // namespace liedtaster::form
