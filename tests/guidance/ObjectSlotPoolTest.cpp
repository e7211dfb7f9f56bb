#include "guidance/ObjectSlotPool.h"

#include <gtest/gtest.h>

#include <vector>

namespace kelvor {
namespace {

TEST(ObjectSlotPoolTest, LendsTheLowestFreeObject) {
    ObjectSlotPool pool(-1);
    SegmentRecord* first = pool.takeRecord();
    SegmentRecord* second = pool.takeRecord();
    SegmentRecord* third = pool.takeRecord();
    EXPECT_EQ(pool.lowestFreeRecord(), 3);
    first->successorCount = 2;
    pool.giveRecord(first);
    EXPECT_EQ(pool.lowestFreeRecord(), 0);
    EXPECT_EQ(first->successorCount, 0);  // reset on give-back
    EXPECT_EQ(pool.takeRecord(), first);
    // After slot 0 the next free object is above the two still lent.
    EXPECT_EQ(pool.lowestFreeRecord(), 3);
    EXPECT_NE(second, third);
}

// Objects made ahead are lent like the others, the lowest free first; a lent object stays lent
// and unchanged; every shape has a name element ready.
TEST(ObjectSlotPoolTest, MakesObjectsAhead) {
    ObjectSlotPool pool(-1);
    SegmentRecord* lent = pool.takeRecord();
    lent->successorCount = 2;
    SegmentShape* lentShape = pool.takeShape();
    pool.reserve(120, 3);
    EXPECT_EQ(pool.recordSlotCount(), 120);
    EXPECT_EQ(pool.lowestFreeRecord(), 1);
    EXPECT_EQ(lent->successorCount, 2);
    SegmentRecord* next = pool.takeRecord();
    EXPECT_NE(next, lent);
    EXPECT_EQ(pool.lowestFreeRecord(), 2);
    pool.giveRecord(lent);
    EXPECT_EQ(pool.takeRecord(), lent);
    std::vector<SegmentShape*> shapes{lentShape, pool.takeShape(), pool.takeShape()};
    for (const SegmentShape* shape : shapes) {
        ASSERT_GE(shape->elementCapacity(), SegmentShape::kUsualNames);
        EXPECT_NE(shape->elements[0], nullptr);
    }
    EXPECT_EQ(pool.lowestFreeShape(), 3);
}

TEST(ObjectSlotPoolTest, GrowsBySlotRuns) {
    ObjectSlotPool pool(-1);
    std::vector<SegmentShape*> shapes;
    for (int32_t i = 0; i < 20; ++i) {
        shapes.push_back(pool.takeShape());
    }
    EXPECT_EQ(pool.shapeSlotCount(), 40);
    EXPECT_EQ(pool.lowestFreeShape(), 20);
    for (int32_t i = 0; i < 100; ++i) {
        (void)pool.takeRecord();
    }
    EXPECT_EQ(pool.recordSlotCount(), 200);
    pool.giveAllShapes();
    EXPECT_EQ(pool.lowestFreeShape(), 0);
    EXPECT_EQ(pool.takeShape(), shapes[0]);
}

TEST(ObjectSlotPoolTest, IgnoresObjectsItDidNotLend) {
    ObjectSlotPool pool(-1);
    ObjectSlotPool other(-1);
    SegmentRecord* lent = pool.takeRecord();
    SegmentRecord* foreign = other.takeRecord();
    foreign->successorCount = 1;
    SegmentRecord plain;
    plain.successorCount = 1;
    SegmentShape plainShape;
    pool.giveRecord(nullptr);
    pool.giveRecord(&plain);   // not a pooled object
    pool.giveRecord(foreign);  // slot 0 of another pool: not the object in this pool's slot 0
    pool.giveShape(&plainShape);
    EXPECT_EQ(pool.lowestFreeRecord(), 1);
    EXPECT_EQ(foreign->successorCount, 1);
    EXPECT_EQ(plain.successorCount, 1);
    pool.giveRecord(lent);
    pool.giveRecord(lent);  // a second give-back changes nothing
    EXPECT_EQ(pool.lowestFreeRecord(), 0);
    EXPECT_EQ(pool.takeRecord(), lent);
    EXPECT_EQ(pool.lowestFreeRecord(), 1);
}

}  // namespace
}  // namespace kelvor
