// Integer reading checked against a straightforward model of its rules.
// Each input byte is one UTF-16 unit; a 0xFF byte makes the next two bytes one
// unit, so characters past Latin-1 appear too.

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "IntegerText.h"

using namespace liedtaster;

namespace {

// Reads the text in a fixed order: spaces, one sign, one hexadecimal prefix, then digits up to the
// very end. A sign before spaces, a second sign, trailing spaces or a missing digit give nullopt.
std::optional<std::int32_t> Model(const std::u16string& text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == u' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
    int base = 10;
    // i is at most text.size(), so compare does not throw. A lone "0" matches neither form and
    // stays a decimal digit, while "0x" alone leaves no digits and fails.
    if (text.compare(i, 2, u"0x") == 0 || text.compare(i, 2, u"0X") == 0) {
        base = 16;
        i += 2;
    } else if (i < text.size() && (text[i] == u'$' || text[i] == u'x' || text[i] == u'X')) {
        base = 16;
        ++i;
    }
    std::u16string digits = text.substr(i);
    if (digits.empty()) return std::nullopt;
    for (char16_t c : digits) {
        const bool dec = c >= u'0' && c <= u'9';
        const bool hex = (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        if (!(dec || (base == 16 && hex))) return std::nullopt;
    }
    while (digits.size() > 1 && digits.front() == u'0') digits.erase(0, 1);
    // With the leading zeros gone, the length bounds the value before it is computed: ten decimal
    // digits reach at most 9999999999, which fits 64 bits, and the exact range is checked below.
    if (digits.size() > (base == 10 ? 10u : 8u)) return std::nullopt;
    std::int64_t value = 0;
    for (char16_t c : digits) {
        // Setting bit 0x20 folds upper case to lower: 'F' becomes 'f', so 5 + 10 = 15.
        const int d = c <= u'9' ? c - u'0' : (c | 0x20) - u'a' + 10;
        value = value * base + d;
    }
    if (base == 10) {
        // Negating before the range check lets "-2147483648" through while "2147483648" is
        // refused.
        if (negative) value = -value;
        if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
        return static_cast<std::int32_t>(value);
    }
    // Hexadecimal: all 32 bits, as a signed number; the sign negates it.
    std::int64_t signedValue = value >= 0x80000000LL ? value - 0x100000000LL : value;
    // "$FFFFFFFF" is -1 by now, so "-$FFFFFFFF" gives 1.
    if (negative) signedValue = -signedValue;
    if (signedValue > INT32_MAX) signedValue -= 0x100000000LL;  // -(-2^31) wraps
    return static_cast<std::int32_t>(signedValue);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::u16string text;
    for (std::size_t i = 0; i < size; ++i) {
        // A 0xFF with fewer than two bytes after it stands for itself, U+00FF.
        if (data[i] == 0xFF && i + 2 < size) {
            text.push_back(static_cast<char16_t>(data[i + 1] << 8 | data[i + 2]));
            i += 2;
        } else {
            text.push_back(static_cast<char16_t>(data[i]));
        }
    }
    const auto got = TryStrToInt(text);
    if (got != Model(text)) std::abort();
    if (StrToIntDef(text, -128) != got.value_or(-128)) std::abort();
    // Each number read must survive being printed and read again, INT32_MIN included.
    if (got && TryStrToInt(IntToStr(*got)) != got) std::abort();
    return 0;
}
