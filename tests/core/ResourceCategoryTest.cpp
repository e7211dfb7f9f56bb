/*
 * Checks that resourceCategoryName maps each of six single bits to a pack name and answers an
 * empty, non-null string for zero, for combined bits such as 3 (1 and 2) and for unknown values.
 */
#include "core/ResourceCategory.h"

#include <gtest/gtest.h>

namespace kelvor {
namespace {

TEST(ResourceCategoryTest, EachCategoryBitNamesItsPack) {
    const struct {
        int32_t category;
        const char* name;
    } cases[] = {
        {1, "poi"},    {2, "countries"}, {4, "text"}, {8, "sounds"}, {16, "images"},
        {32, "cdeck"}, {0, ""},          {3, ""},     {64, ""},      {-1, ""},
    };
    for (const auto& c : cases) {
        const String name = resourceCategoryName(c.category);
        EXPECT_FALSE(name.isNull()) << c.category;
        EXPECT_TRUE(name.equals(c.name)) << c.category;
    }
}

}  // namespace
}  // namespace kelvor
