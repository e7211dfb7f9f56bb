/*
 * Checks that StringList slots hold null strings before use and again once removeAt() or clear()
 * has freed them.
 */
#include "foundation/StringList.h"

#include <gtest/gtest.h>

namespace kelvor {
namespace {

TEST(StringListTest, ItemsAreNullUntilSetAndAfterClearing) {
    StringList list;
    EXPECT_EQ(list.capacity(), 8);
    EXPECT_TRUE(list.begin()[0].isNull());

    list.append(String("a"));
    list.append(String(""));
    list.append(String("c"));
    EXPECT_EQ(list.indexOf(String("")), 1);
    EXPECT_EQ(list.indexOf(String()), -1) << "a null string is not an empty one";

    // The later items move down and size drops to 2, so begin()[2] reads behind the items but
    // still within the capacity of 8.
    list.removeAt(0);
    EXPECT_TRUE(list[0].equals(""));
    EXPECT_TRUE(list[1].equals("c"));
    EXPECT_TRUE(list.begin()[2].isNull()) << "the freed slot holds a null string again";
    EXPECT_TRUE(list.get(7).isNull());

    list.clear();
    EXPECT_EQ(list.size(), 0);
    EXPECT_TRUE(list.begin()[0].isNull());
    EXPECT_TRUE(list.begin()[1].isNull());
}

}  // namespace
}  // namespace kelvor
