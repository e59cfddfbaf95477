/*
 * Turns a template list choice into key box texts, and box texts into the pitch tables of the
 * three layouts. An item index picks a layout and perhaps a built-in template, whose values are
 * written as decimal text; reading parses every box back into its layout's table. Both directions
 * place a layout's boxes by ShapeOf, so they stay in step.
 */
#include "KeyLayouts.h"

#include "IntegerText.h"
#include "SongReader.h"

namespace liedtaster {

// The span points into this object and must not outlive it.
std::span<const std::int8_t> KeyTables::table(KeyLayout layout) const {
    switch (layout) {
    case KeyLayout::Layout2x8: return Keys2x8;
    case KeyLayout::Layout3x8: return Keys3x8;
    case KeyLayout::Layout3x7: break;
    }
    return Keys3x7;
}

std::span<std::int8_t> KeyTables::table(KeyLayout layout) {
    switch (layout) {
    case KeyLayout::Layout2x8: return Keys2x8;
    case KeyLayout::Layout3x8: return Keys3x8;
    case KeyLayout::Layout3x7: break;
    }
    return Keys3x7;
}

std::optional<KeyLayout> LayoutOfItem(int itemIndex) {
    static constexpr KeyLayout layouts[TemplateItemCount] = {
        KeyLayout::Layout3x7, KeyLayout::Layout2x8, KeyLayout::Layout3x8,
        KeyLayout::Layout3x8, KeyLayout::Layout2x8, KeyLayout::Layout3x7,
        KeyLayout::Layout2x8, KeyLayout::Layout3x8, KeyLayout::Layout2x8};
    if (itemIndex < 0 || itemIndex >= TemplateItemCount) return std::nullopt;
    return layouts[itemIndex];
}

std::span<const std::int8_t> TemplateOfItem(int itemIndex) {
    switch (itemIndex) {
    case 0: return Template3x7Major;
    case 1:
    case 4: return Template2x8Major;
    case 2: return Template3x8Dorian;
    case 3: return Template3x8Major;
    default: return {};
    }
}

std::int8_t KeyBoxValue(std::u16string_view text) {
    // Keeps only the low 8 bits, so "300" becomes 44 rather than being rejected.
    return LowByte(StrToIntDef(text, LineBreakMark));
}

std::array<std::u16string, KeyBoxCount> KeyBoxesAfterChoosing(int itemIndex) {
    std::array<std::u16string, KeyBoxCount> boxes;
    const auto fill = [&](KeyLayout layout, std::span<const std::int8_t> values) {
        // Box numbers start at 1, the array at 0: 2x8 starts at box 22, thus index 21, and fills
        // up to index 36.
        const int first = ShapeOf(layout).firstBox - 1;
        for (std::size_t k = 0; k < values.size(); ++k) boxes[first + k] = IntToStr(values[k]);
    };
    fill(KeyLayout::Layout3x7, Template3x7Major);
    // Items 5 to 8 have an empty template, so their fill writes nothing.
    if (const auto layout = LayoutOfItem(itemIndex)) fill(*layout, TemplateOfItem(itemIndex));
    return boxes;
}

KeyTables ReadKeyBoxes(std::span<const std::u16string, KeyBoxCount> boxTexts) {
    KeyTables tables;
    for (KeyLayout layout : {KeyLayout::Layout3x7, KeyLayout::Layout2x8, KeyLayout::Layout3x8}) {
        const auto shape = ShapeOf(layout);
        auto table = tables.table(layout);
        for (int k = 0; k < shape.keyCount(); ++k) table[k] = KeyBoxValue(boxTexts[shape.firstBox - 1 + k]);
    }
    return tables;
}

}  // namespace liedtaster
