#pragma once
// The three instrument layouts, the template list, the built-in templates and
// the key tables read from the 61 key boxes.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace liedtaster {

enum class KeyLayout : std::uint8_t { Layout3x7 = 0, Layout2x8 = 1, Layout3x8 = 2 };

struct LayoutShape {
    int octaves;
    int keysPerOctave;
    int firstBox;     // number of the key box of table entry 0 ("Edit" + number)
    int startOctave;  // CurrentOctave at the start of a conversion
    int keyCount() const { return octaves * keysPerOctave; }
};

constexpr LayoutShape ShapeOf(KeyLayout layout) {
    switch (layout) {
    case KeyLayout::Layout2x8: return {2, 8, 22, 0};
    case KeyLayout::Layout3x8: return {3, 8, 38, 1};
    case KeyLayout::Layout3x7: break;
    }
    return {3, 7, 1, 1};
}

constexpr int KeyBoxCount = 61;

struct KeyTables {
    std::array<std::int8_t, 21> Keys3x7{};
    std::array<std::int8_t, 16> Keys2x8{};
    std::array<std::int8_t, 24> Keys3x8{};

    std::span<const std::int8_t> table(KeyLayout layout) const;
    std::span<std::int8_t> table(KeyLayout layout);
    bool operator==(const KeyTables&) const = default;
};

inline constexpr std::array<std::int8_t, 21> Template3x7Major{
    -12, -10, -8, -7, -5, -3, -1, 0, 2, 4, 5, 7, 9, 11, 12, 14, 16, 17, 19, 21, 23};
inline constexpr std::array<std::int8_t, 16> Template2x8Major{
    0, 2, 4, 5, 7, 9, 11, 12, 12, 14, 16, 17, 19, 21, 23, 24};
inline constexpr std::array<std::int8_t, 24> Template3x8Dorian{
    -12, -10, -9, -7, -5, -3, -2, 0, 0, 2, 3, 5, 7, 9, 10, 12, 12, 14, 15, 17, 19, 21, 22, 24};
inline constexpr std::array<std::int8_t, 24> Template3x8Major{
    -12, -10, -8, -7, -5, -3, -1, 0, 0, 2, 4, 5, 7, 9, 11, 12, 12, 14, 16, 17, 19, 21, 23, 24};

constexpr int TemplateItemCount = 9;
inline constexpr std::array<std::u16string_view, TemplateItemCount> TemplateItemTexts{
    u"3\u00D77 Dur (Pfeifenorgel)",
    u"2\u00D78 Dur (Flöte)",
    u"3\u00D78 Dorisch (Glocke)",
    u"3\u00D78 Dur (Horn, Harfe, Laute)",
    u"2\u00D78 Dur (Großherzige Glocke)",
    u"3\u00D77 benutzerdefiniert",
    u"2\u00D78 benutzerdefiniert (\u02C29|\u02C30)",
    u"3\u00D78 benutzerdefiniert",
    u"2\u00D78 benutzerdefiniert (\u02C29|\u02C39)",
};

// The layout an item selects; empty for an index outside 0..8 (no selection).
std::optional<KeyLayout> LayoutOfItem(int itemIndex);

// The built-in template an item writes into its boxes; empty for items 5 to 8.
std::span<const std::int8_t> TemplateOfItem(int itemIndex);

// One key box text as a table entry: lenient reading, default -128, low 8 bits.
std::int8_t KeyBoxValue(std::u16string_view text);

// The texts of Edit1..Edit61 after a fresh start and choosing the item: the
// start-up fills the 3 x 7 boxes, a built-in template then fills its own.
std::array<std::u16string, KeyBoxCount> KeyBoxesAfterChoosing(int itemIndex);

// Fills all three tables from the texts of Edit1..Edit61 (index 0 is Edit1).
KeyTables ReadKeyBoxes(std::span<const std::u16string, KeyBoxCount> boxTexts);

}  // namespace liedtaster
