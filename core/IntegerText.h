#pragma once
// Reading and writing 32-bit integers as the window's boxes hold them.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace liedtaster {

// Raised by the strict reading; Message is the German text for the error box.
class EConvertError : public std::runtime_error {
public:
    explicit EConvertError(std::u16string message);
    const std::u16string& Message() const { return message_; }

private:
    std::u16string message_;
};

// Leading U+0020 spaces, an optional sign, then decimal digits or hex digits
// after "$", "x", "X", "0x" or "0X"; nothing may follow. Empty when the text
// does not match or the value does not fit.
std::optional<std::int32_t> TryStrToInt(std::u16string_view text);

std::int32_t StrToIntDef(std::u16string_view text, std::int32_t defaultValue);

// Throws EConvertError("''<text>'' ist kein gültiger Integer-Wert").
std::int32_t StrToInt(std::u16string_view text);

std::u16string IntToStr(std::int32_t value);

// The low 8 bits as a signed byte (two's complement wrap-around).
constexpr std::int8_t LowByte(std::int32_t value) {
    return static_cast<std::int8_t>(static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) & 0xFFu));
}

}  // namespace liedtaster
