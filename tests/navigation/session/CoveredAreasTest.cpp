#include "navigation/session/CoveredAreas.h"

#include <gtest/gtest.h>

namespace kelvor::test {
namespace {

TEST(CoveredAreasTest, KeepsWhatCoversSomethingUpToItsRoom) {
    CoveredAreas areas;
    // Empty rectangles cover nothing and take no room.
    EXPECT_TRUE(areas.add(5, 5, 5, 10));
    EXPECT_TRUE(areas.add(5, 10, 9, 10));
    EXPECT_EQ(areas.count(), 0);
    EXPECT_FALSE(areas.meets(0, 0, 100, 100));
    for (int32_t i = 0; i < CoveredAreas::kMax; ++i) {
        EXPECT_TRUE(areas.add(10 * i, 0, 10 * i + 5, 5)) << i;
    }
    // A rectangle past the room is refused, not written past the end.
    EXPECT_FALSE(areas.add(200, 200, 210, 210));
    EXPECT_EQ(areas.count(), CoveredAreas::kMax);
    EXPECT_FALSE(areas.meets(200, 200, 209, 210));
    // The last one kept still counts.
    const int32_t last = 10 * (CoveredAreas::kMax - 1);
    EXPECT_TRUE(areas.meets(last + 4, 4, last + 4, 5));
    EXPECT_FALSE(areas.meets(last + 5, 0, last + 8, 5));
}

}  // namespace
}  // namespace kelvor::test
