/*
 * Checks how a template item leads to a layout and its built-in pitches, and how the texts of the
 * key boxes become the three key tables. The boxes form one long row that ReadKeyBoxes divides
 * among the tables, turning each text into a signed byte on the way.
 */
#include <gtest/gtest.h>

#include "IntegerText.h"
#include "KeyLayouts.h"
#include "TestHelpers.h"

using namespace liedtaster;
using liedtaster::testing::U;

namespace {

TEST(KeyLayouts, ItemsSelectLayoutsAndTemplates) {
    // The position in this list is the item number. Numbers outside 0 to 8 give no layout at all,
    // which the two checks after the loop cover.
    const KeyLayout layouts[] = {KeyLayout::Layout3x7, KeyLayout::Layout2x8, KeyLayout::Layout3x8,
                                 KeyLayout::Layout3x8, KeyLayout::Layout2x8, KeyLayout::Layout3x7,
                                 KeyLayout::Layout2x8, KeyLayout::Layout3x8, KeyLayout::Layout2x8};
    for (int item = 0; item < TemplateItemCount; ++item) EXPECT_EQ(LayoutOfItem(item), layouts[item]) << item;
    EXPECT_EQ(LayoutOfItem(-1), std::nullopt);
    EXPECT_EQ(LayoutOfItem(9), std::nullopt);

    EXPECT_TRUE(std::ranges::equal(TemplateOfItem(0), Template3x7Major));
    EXPECT_TRUE(std::ranges::equal(TemplateOfItem(1), Template2x8Major));
    EXPECT_TRUE(std::ranges::equal(TemplateOfItem(2), Template3x8Dorian));
    EXPECT_TRUE(std::ranges::equal(TemplateOfItem(3), Template3x8Major));
    EXPECT_TRUE(std::ranges::equal(TemplateOfItem(4), Template2x8Major));
    for (int item = 5; item < TemplateItemCount; ++item) EXPECT_TRUE(TemplateOfItem(item).empty()) << item;
}

TEST(KeyLayouts, ItemTextsUseTheRightSigns) {
    EXPECT_EQ(TemplateItemTexts[0], u"3\u00D77 Dur (Pfeifenorgel)");
    // The escape takes exactly four hex digits, so the 9 or 0 after 02C2 is a character of its
    // own. These digits are the switch symbols: item 6 goes up with 0 and item 8 with 9.
    EXPECT_EQ(TemplateItemTexts[6], u"2\u00D78 benutzerdefiniert (\u02C29|\u02C30)");
    EXPECT_EQ(TemplateItemTexts[8], u"2\u00D78 benutzerdefiniert (\u02C29|\u02C39)");
}

TEST(KeyLayouts, BoxTextsBecomeSignedBytes) {
    // Text that can't be read gives -128, and a number keeps just its low byte: 300 becomes 44,
    // and -$80000000 becomes 0. Typing 128 or 384 therefore has the same effect as leaving the box
    // empty.
    const std::pair<const char*, int> cases[] = {
        {"x", -128}, {"300", 44},  {" 7", 7},    {"-200", 56}, {"", -128},  {"128", -128}, {"-128", -128},
        {"$80", -128}, {"384", -128}, {"99999999999", -128}, {"$", -128}, {"-$80000000", 0}, {"\xD9\xA3", -128},
    };
    for (const auto& [text, value] : cases) EXPECT_EQ(KeyBoxValue(U(text)), value) << '"' << text << '"';
}

TEST(KeyLayouts, EachBoxFeedsItsOwnEntry) {
    std::array<std::u16string, KeyBoxCount> boxes;
    // Each box holds its own number, so a shifted boundary shows at once: 3 x 7 takes 1 to 21, 2 x
    // 8 takes 22 to 37 and 3 x 8 takes 38 to 61.
    for (int box = 1; box <= KeyBoxCount; ++box) boxes[box - 1] = IntToStr(box);
    const KeyTables tables = ReadKeyBoxes(boxes);
    for (int k = 0; k < 21; ++k) EXPECT_EQ(tables.Keys3x7[k], k + 1);
    for (int k = 0; k < 16; ++k) EXPECT_EQ(tables.Keys2x8[k], k + 22);
    for (int k = 0; k < 24; ++k) EXPECT_EQ(tables.Keys3x8[k], k + 38);

    const KeyTables empty = ReadKeyBoxes(std::array<std::u16string, KeyBoxCount>{});
    for (auto v : empty.Keys2x8) EXPECT_EQ(v, -128);
}

}  // namespace

namespace {

TEST(KeyLayouts, BoxesAfterAFreshStartAndAChoice) {
    for (int item = 0; item < TemplateItemCount; ++item) {
        const KeyTables tables = ReadKeyBoxes(KeyBoxesAfterChoosing(item));
        EXPECT_EQ(tables.Keys3x7, Template3x7Major) << item;  // the start-up fill stays
        const auto values = TemplateOfItem(item);
        if (!values.empty()) {
            EXPECT_TRUE(std::ranges::equal(tables.table(*LayoutOfItem(item)), values)) << item;
        }
    }
    // Item 6 has no template to fill its 2 x 8 boxes, so all 16 stay without a pitch.
    EXPECT_EQ(ReadKeyBoxes(KeyBoxesAfterChoosing(6)).Keys2x8, (std::array<std::int8_t, 16>{
        -128, -128, -128, -128, -128, -128, -128, -128, -128, -128, -128, -128, -128, -128, -128, -128}));
}

}  // namespace
