#include "PlayAlong.h"

#include <gtest/gtest.h>

#include "TestHelpers.h"

namespace liedtaster {
namespace {

TEST(SongParts, PartLines) {
    const std::u16string text = testing::U("#BPM:100\nP1\n: 0 1 0 a\n- 2\nP 2\n: 0 1 0 b\n");
    const auto lines = SongBoxLines(text);
    const auto parts = SongParts(lines);
    EXPECT_EQ(parts, (std::vector<int>{1, 1, 2}));
    EXPECT_TRUE(IsDuet(parts));
}

}  // namespace
}  // namespace liedtaster
