/*
 * Checks the reading of integers from text, the writing back, the narrowing to a signed byte and
 * the wording of the error messages. TryStrToInt reports a bad text as an empty optional,
 * StrToIntDef replaces it with a default, and StrToInt throws an EConvertError whose message then
 * goes through ErrorBoxText.
 */
#include <gtest/gtest.h>

#include "IntegerText.h"
#include "Messages.h"
#include "TestHelpers.h"

using namespace liedtaster;
using liedtaster::testing::S;
using liedtaster::testing::U;

namespace {

struct ReadCase {
    const char* text;
    std::optional<std::int32_t> expected;
};

TEST(IntegerText, ReadsByTheBoxRules) {
    // Decimal numbers must fit the signed 32-bit range, while hexadecimal ones may fill all 32
    // bits, so $FFFFFFFF is -1. Negating $80000000 gives INT32_MIN again. Spaces are accepted in
    // front but not behind, a tab nowhere, and a sign has to come before the $ prefix.
    const ReadCase cases[] = {
        {"0", 0},
        {"012", 12},
        {"  7", 7},
        {"+5", 5},
        {"-12", -12},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"99999999999", std::nullopt},
        {"$10", 16},
        {"x1f", 31},
        {"X1F", 31},
        {"0x7f", 127},
        {"0XfF", 255},
        {"-$10", -16},
        {"+$10", 16},
        {"$FFFFFFFF", -1},
        {"$80000000", INT32_MIN},
        {"-$80000000", INT32_MIN},
        {"$100000000", std::nullopt},
        {"$", std::nullopt},
        {"0x", std::nullopt},
        {"-", std::nullopt},
        {"+", std::nullopt},
        {"", std::nullopt},
        {" ", std::nullopt},
        {"7 ", std::nullopt},
        {"\t7", std::nullopt},
        {"--1", std::nullopt},
        {"1e3", std::nullopt},
        {"$-1", std::nullopt},
        {"\xD9\xA3", std::nullopt},  // ARABIC-INDIC DIGIT THREE
        {"00000000000000000000000000000042", 42},
    };
    for (const auto& c : cases) EXPECT_EQ(TryStrToInt(U(c.text)), c.expected) << "text: \"" << c.text << '"';
}

TEST(IntegerText, DefaultAndStrictForms) {
    EXPECT_EQ(StrToIntDef(u"x", -128), -128);
    EXPECT_EQ(StrToIntDef(u"", 0), 0);
    EXPECT_EQ(StrToIntDef(u"300", -128), 300);
    EXPECT_EQ(StrToInt(u"-7"), -7);
    // FAIL leaves the test at once, so a call that returns normally can't slip past the message
    // checks.
    try {
        StrToInt(u"");
        FAIL() << "no error raised";
    } catch (const EConvertError& e) {
        // The rejected text stands between doubled quotes, so an empty one shows as four in a row.
        EXPECT_EQ(S(e.Message()), "'''' ist kein gültiger Integer-Wert");
        EXPECT_EQ(S(ErrorBoxText(e.Message())), "'''' ist kein gültiger Integer-Wert.");
    }
    try {
        StrToInt(u"-");
        FAIL() << "no error raised";
    } catch (const EConvertError& e) {
        EXPECT_EQ(S(e.Message()), "''-'' ist kein gültiger Integer-Wert");
    }
}

TEST(IntegerText, WritesPlainDecimal) {
    EXPECT_EQ(IntToStr(0), u"0");
    EXPECT_EQ(IntToStr(-12), u"-12");
    EXPECT_EQ(IntToStr(127), u"127");
    EXPECT_EQ(IntToStr(INT32_MIN), u"-2147483648");
    EXPECT_EQ(IntToStr(INT32_MAX), u"2147483647");
}

TEST(IntegerText, LowByteWrapsToSignedByte) {
    // Only the low eight bits count: 300 - 256 = 44, -200 + 256 = 56 and 384 - 512 = -128.
    EXPECT_EQ(LowByte(300), 44);
    EXPECT_EQ(LowByte(-200), 56);
    EXPECT_EQ(LowByte(128), -128);
    EXPECT_EQ(LowByte(384), -128);
    EXPECT_EQ(LowByte(130), -126);
    EXPECT_EQ(LowByte(-130), 126);
}

TEST(ErrorBox, AppendsFullStopOnlyAfterHigherCharacters) {
    EXPECT_EQ(ErrorBoxText(u"abc"), u"abc.");
    EXPECT_EQ(ErrorBoxText(u"abc."), u"abc.");
    EXPECT_EQ(ErrorBoxText(u"abc!"), u"abc!");  // '!' lies below '.'
    // The slash comes directly after the full stop in character order, which makes it the closest
    // case that still gets one.
    EXPECT_EQ(ErrorBoxText(u"abc/"), u"abc/.");
    EXPECT_EQ(ErrorBoxText(u""), u"");
}

}  // namespace
