/*
 * Checks an array of pointers whose slots start out null, which grows on request but does not
 * shrink, and which deletes its elements when told to free them. Indexes outside the capacity are
 * answered with false or null rather than being an error.
 */
#include "foundation/PtrArray.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace kelvor {
namespace {

struct Counted {
    // Points at a counter in the test, which outlives the element and so can still be read after
    // the element is deleted.
    int* destroyed;
    explicit Counted(int* d) : destroyed(d) {}
    ~Counted() { ++*destroyed; }
};

TEST(PtrArrayTest, ConstructionGivesNullSlots) {
    struct Case {
        int32_t requested;
        int32_t capacity;
    };
    // A negative request counts as zero: -3 gives capacity 0.
    const Case cases[] = {{4, 4}, {1, 1}, {0, 0}, {-3, 0}};
    for (const Case& c : cases) {
        const PtrArray<int> a(c.requested);
        EXPECT_EQ(a.capacity(), c.capacity) << c.requested;
        for (int32_t i = 0; i < c.capacity; ++i) {
            EXPECT_EQ(a.get(i), nullptr);
        }
    }
}

TEST(PtrArrayTest, EnsureCapacityKeepsEntriesAndNeverShrinks) {
    int a = 1;
    int b = 2;
    PtrArray<int> array(2);
    ASSERT_TRUE(array.set(0, &a));
    ASSERT_TRUE(array.set(1, &b));
    array.ensureCapacity(1);
    EXPECT_EQ(array.capacity(), 2);
    array.ensureCapacity(6);
    EXPECT_EQ(array.capacity(), 6);
    EXPECT_EQ(array.get(0), &a);
    EXPECT_EQ(array.get(1), &b);
    EXPECT_EQ(array.get(5), nullptr);
}

TEST(PtrArrayTest, OutOfRangeSlotsAreNeutral) {
    int a = 1;
    PtrArray<int> array(2);
    EXPECT_FALSE(array.set(-1, &a));
    EXPECT_FALSE(array.set(2, &a));
    EXPECT_EQ(array.get(-1), nullptr);
    EXPECT_EQ(array.get(2), nullptr);
}

TEST(PtrArrayTest, FreeAllDestroysEachElement) {
    int destroyed = 0;
    PtrArray<Counted> array(4);
    ASSERT_TRUE(array.set(0, new Counted(&destroyed)));
    // Slots 1 and 3 stay null, so freeAll has to step over gaps: four slots, two deletions.
    ASSERT_TRUE(array.set(2, new Counted(&destroyed)));
    array.freeAll();
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(array.capacity(), 0);
    EXPECT_EQ(array.get(0), nullptr);

    array.ensureCapacity(3);  // usable again after being freed
    EXPECT_EQ(array.capacity(), 3);
    EXPECT_EQ(array.get(2), nullptr);
}

}  // namespace
}  // namespace kelvor
