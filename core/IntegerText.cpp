/*
 * Converts between UTF-16 text and signed 32-bit integers. TryStrToInt does all the parsing;
 * StrToIntDef and StrToInt differ only in turning its empty result into a default value or a
 * thrown EConvertError. IntToStr goes the other way and writes decimal only.
 */
#include "IntegerText.h"

#include "Messages.h"

namespace liedtaster {

// what() gives only the fixed narrow text; the UTF-16 message is reached through Message().
EConvertError::EConvertError(std::u16string message)
    : std::runtime_error("conversion error"), message_(std::move(message)) {}

namespace {

int HexDigit(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

}  // namespace

std::optional<std::int32_t> TryStrToInt(std::u16string_view text) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && text[i] == u' ') ++i;
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    bool hex = false;
    if (i < n && (text[i] == u'$' || text[i] == u'x' || text[i] == u'X')) {
        hex = true;
        ++i;
    } else if (i + 1 < n && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        hex = true;
        i += 2;
    }
    // With no digits left, as in "", "-" or "0x", the loop below would not run and the result
    // would be 0.
    if (i == n) return std::nullopt;

    // Magnitude in 64 bits; any value past the 32-bit limits is refused
    // before it could overflow.
    std::uint64_t magnitude = 0;
    // Negative decimals reach one further: "-2147483648" fits, "2147483648" does not. Hex has one
    // limit for both signs, so "$FFFFFFFF" is read as -1.
    const std::uint64_t limit = hex ? 0xFFFFFFFFull : (negative ? 2147483648ull : 2147483647ull);
    for (; i < n; ++i) {
        const int digit = hex ? HexDigit(text[i]) : (text[i] >= u'0' && text[i] <= u'9' ? text[i] - u'0' : -1);
        if (digit < 0) return std::nullopt;
        magnitude = magnitude * (hex ? 16 : 10) + static_cast<std::uint64_t>(digit);
        if (magnitude > limit) return std::nullopt;
    }
    // Hex uses all 32 bits as a signed number; the sign then negates with
    // wrap-around ("-$80000000" is -2147483648).
    std::uint32_t bits = static_cast<std::uint32_t>(magnitude);
    if (negative) bits = 0u - bits;
    return static_cast<std::int32_t>(bits);
}

std::int32_t StrToIntDef(std::u16string_view text, std::int32_t defaultValue) {
    return TryStrToInt(text).value_or(defaultValue);
}

std::int32_t StrToInt(std::u16string_view text) {
    if (auto value = TryStrToInt(text)) return *value;
    throw EConvertError(ConvertErrorMessage(text));
}

std::u16string IntToStr(std::int32_t value) {
    std::u16string out;
    // Negating as unsigned keeps -2147483648 defined, since its magnitude does not fit a signed
    // 32-bit value.
    std::uint32_t magnitude = value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
    // Digits come out lowest first, so each goes in front; the body runs once even for 0, giving
    // "0".
    do {
        out.insert(out.begin(), static_cast<char16_t>(u'0' + magnitude % 10));
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) out.insert(out.begin(), u'-');
    return out;
}

}  // namespace liedtaster
