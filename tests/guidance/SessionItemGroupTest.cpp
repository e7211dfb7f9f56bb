/*
 * Checks that a group of fixed capacity takes ownership of an item only when it has room, and that
 * its counts follow what it holds through filling, refusing, clearing and filling again.
 */
#include "guidance/SessionItemGroup.h"

#include <gtest/gtest.h>

#include <memory>

namespace kelvor {
namespace {

std::unique_ptr<SessionItem> item(int32_t id, bool marked) {
    auto made = std::make_unique<SessionItem>();
    made->id = id;
    // countMarked follows this flag: item 10 marked and item 11 unmarked count as 1.
    made->flags[0] = marked ? 1 : 0;
    return made;
}

TEST(SessionItemGroupTest, AFullGroupRefusesAndKeepsWhatItHolds) {
    SessionItemGroup group(1, 2, String("one"), String("two"), 2);
    EXPECT_TRUE(group.add(item(10, true)));
    EXPECT_TRUE(group.add(item(11, false)));
    std::unique_ptr<SessionItem> third = item(12, true);
    EXPECT_FALSE(group.add(std::move(third)));
    ASSERT_TRUE(third) << "a refused item stays the caller's";
    EXPECT_EQ(group.count(), 2);
    EXPECT_EQ(group.itemAt(1)->id, 11);
    EXPECT_EQ(group.itemAt(2), nullptr);
    EXPECT_EQ(group.countMarked(), 1);
    EXPECT_FALSE(group.add(nullptr));
    group.clearItems();
    EXPECT_EQ(group.count(), 0);
    EXPECT_EQ(group.countMarked(), 0);
    // The item refused above goes in once the group is empty, so the refusal left it usable.
    EXPECT_TRUE(group.add(std::move(third)));
    EXPECT_EQ(group.countMarked(), 1);
    // Capacity travels in a byte.
    EXPECT_EQ(SessionItemGroup(0, 0, String(), String(), 1000).capacity(), 255);
    EXPECT_EQ(SessionItemGroup(0, 0, String(), String(), -1).capacity(), 0);
}

}  // namespace
}  // namespace kelvor
