/*
 * Tests a growable array and the kinds built on it, for plain values, raw pointers, shared
 * references and owned records. Growth is checked twice, first as a bare function of mode and
 * needed size and then as the row of capacities a vector goes through while it fills. Ownership is
 * checked by counting: Record adds to a counter when destroyed, and SharedRef tells how many
 * references are left. Some checks read slots beyond size() but inside the storage, to see that
 * given-up slots are cleared.
 */
#include "foundation/OwningVector.h"
#include "foundation/SharedRefVector.h"
#include "foundation/Vector.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <memory>
#include <vector>

namespace kelvor {
namespace {

// Counts its own destruction through a pointer, so the counter has to outlive the record.
// containsId is tested against id.
struct Record {
    int32_t id;
    int* destroyed;
    Record(int32_t i, int* d) : id(i), destroyed(d) {}
    ~Record() { ++*destroyed; }
};

std::vector<int32_t> contents(const Vector<int32_t>& v) {
    return std::vector<int32_t>(v.begin(), v.end());
}

// Starts from a default vector, whose capacity is 8, so the short lists used here are filled
// without growth.
Vector<int32_t> vectorOf(std::initializer_list<int32_t> items) {
    Vector<int32_t> v;
    for (int32_t item : items) {
        v.append(item);
    }
    return v;
}

// The table pins down the rule for each mode. Mode 1 doubles a need below 100 and adds 10 from
// there on: 99 gives 198, 100 gives 110. Mode 2 doubles below 1000000 and adds 100 from there on.
// Both answer 8 for a need of zero or less and stop at INT32_MAX instead of overflowing. Other
// modes return the need itself.
TEST(VectorTest, NextCapacityByMode) {
    struct Case {
        int32_t mode;
        int32_t need;
        int32_t expected;
    };
    const Case cases[] = {
        {0, -2, -2},
        {0, 0, 0},
        {0, 5, 5},
        {0, 500, 500},
        {1, -1, 8},
        {1, 0, 8},
        {1, 1, 2},
        {1, 9, 18},
        {1, 99, 198},
        {1, 100, 110},
        {1, 159, 169},
        {2, 0, 8},
        {2, 101, 202},
        {2, 999999, 1999998},
        {2, 1000000, 1000100},
        {5, 0, 0},
        {5, 42, 42},
        {-1, 42, 42},
        {1, INT32_MAX, INT32_MAX},
        {2, INT32_MAX - 50, INT32_MAX},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(nextVectorCapacity(c.mode, c.need), c.expected)
            << "mode " << c.mode << " need " << c.need;
    }
}

// A full vector asks for the capacity that suits size + 1. From 8 in mode 1, the 9th item leads to
// 18, the 19th to 38 and the 159th to 169, after which the steps are small. A starting capacity of
// 0 is raised to 1, and the second item then needs 2 and gets 4.
TEST(VectorTest, GrowthSequenceWhileAppending) {
    struct Case {
        int32_t mode;
        int32_t initialCapacity;
        int32_t appends;
        std::vector<int32_t> capacities;  // every capacity the vector takes, in order
    };
    const Case cases[] = {
        {1, 8, 181, {8, 18, 38, 78, 158, 169, 180, 191}},
        {1, 100, 101, {100, 111}},
        {2, 8, 200, {8, 18, 38, 78, 158, 318}},
        {0, 1, 4, {1, 2, 3, 4}},
        {1, 0, 3, {1, 4}},
    };
    for (const Case& c : cases) {
        Vector<int32_t> v(c.initialCapacity, c.mode);
        // Begins with the capacity before any append, so the list also shows what the constructor
        // made of the requested one.
        std::vector<int32_t> seen{v.capacity()};
        for (int32_t i = 0; i < c.appends; ++i) {
            v.append(i * 3);
            if (v.capacity() != seen.back()) {
                seen.push_back(v.capacity());
            }
        }
        EXPECT_EQ(seen, c.capacities) << "mode " << c.mode;
        ASSERT_EQ(v.size(), c.appends);
        for (int32_t i = 0; i < c.appends; ++i) {
            // Values that depend on the index reveal an item lost or moved while the storage was
            // replaced.
            ASSERT_EQ(v[i], i * 3);
        }
    }
}

TEST(VectorTest, DefaultVectorStartsSmallAndEmpty) {
    const Vector<int32_t> v;
    EXPECT_EQ(v.capacity(), 8);
    EXPECT_EQ(v.size(), 0);
    EXPECT_EQ(v.growthMode(), kGrowSmall);
}

TEST(VectorTest, RemoveAt) {
    struct Case {
        int32_t index;
        std::vector<int32_t> expected;
    };
    const Case cases[] = {
        {0, {20, 30, 40}},      {1, {10, 30, 40}},     {3, {10, 20, 30}},
        {-1, {10, 20, 30, 40}}, {4, {10, 20, 30, 40}}, {INT32_MIN, {10, 20, 30, 40}},
    };
    for (const Case& c : cases) {
        Vector<int32_t> v = vectorOf({10, 20, 30, 40});
        v.removeAt(c.index);
        EXPECT_EQ(contents(v), c.expected) << "index " << c.index;
        // Reads one slot past the items, which is still inside the capacity of 8. For an index
        // that is ignored this is slot 4, which was never filled and is zero as well.
        EXPECT_EQ(v.begin()[v.size()], 0) << "the freed slot is cleared";
    }
}

TEST(VectorTest, RemoveAtReleasesTheFreedSlot) {
    SharedRefVector<int> v;
    const SharedRef<int> first = SharedRef<int>::make(1);
    const SharedRef<int> last = SharedRef<int>::make(2);
    v.append(first);
    v.append(last);
    ASSERT_EQ(last.useCount(), 2);
    // first loses the vector's reference. last moves from slot 1 to slot 0; had slot 1 kept a
    // reference, the count would now be 3.
    v.removeAt(0);
    EXPECT_EQ(first.useCount(), 1);
    EXPECT_EQ(last.useCount(), 2);  // moved down, not copied
    v.removeAt(0);
    EXPECT_EQ(last.useCount(), 1);
}

// A capacity below 1 is taken as 1. Shrinking below the size drops items from the end, and growing
// keeps them.
TEST(VectorTest, SetCapacity) {
    struct Case {
        int32_t n;
        int32_t capacity;
        std::vector<int32_t> expected;
    };
    const Case cases[] = {
        {0, 1, {1}},    {-5, 1, {1}},      {1, 1, {1}},
        {2, 2, {1, 2}}, {3, 3, {1, 2, 3}}, {40, 40, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        Vector<int32_t> v(3);
        v.append(1);
        v.append(2);
        v.append(3);
        v.setCapacity(c.n);
        EXPECT_EQ(v.capacity(), c.capacity) << "n " << c.n;
        EXPECT_EQ(contents(v), c.expected) << "n " << c.n;
    }
}

// Pointers into the storage stay good when the capacity does not change.
TEST(VectorTest, SetCapacityToTheSameKeepsTheStorage) {
    Vector<int32_t> v = vectorOf({4, 5});
    const int32_t* before = v.begin();
    v.setCapacity(v.capacity());
    EXPECT_EQ(v.begin(), before);
}

TEST(VectorTest, ReleaseThenAppendGrowsAgain) {
    Vector<int32_t> v = vectorOf({1, 2, 3});
    v.release();
    EXPECT_EQ(v.size(), 0);
    EXPECT_EQ(v.capacity(), 0);
    EXPECT_EQ(v.indexOf(1), -1);
    v.append(9);
    EXPECT_EQ(contents(v), std::vector<int32_t>{9});
    // After release the vector grows from nothing: a need of 1 is doubled to 2, and the starting
    // capacity of 8 does not come back.
    EXPECT_EQ(v.capacity(), 2);
}

// A vector that counts kMaxSize items over storage for a few: the limit without its memory.
class FullVector : public Vector<int32_t> {
public:
    FullVector() : Vector<int32_t>(4) {
        // Size and capacity must both be at the limit: then the next item needs growth, and growth
        // is not possible. The real storage has four slots, so the items must not be read through
        // this object.
        size_ = kMaxSize;
        capacity_ = kMaxSize;
    }
    // Back to what the storage holds, so that nothing reads past it.
    ~FullVector() { size_ = 0; }
};

TEST(VectorTest, AFullVectorRefusesAnotherItem) {
    FullVector v;
    const int32_t* storage = v.begin();
    EXPECT_FALSE(v.tryAppend(7));
    // append gives no sign of the refusal; tryAppend is the call that tells. Neither may touch the
    // size or the storage.
    v.append(7);
    EXPECT_EQ(v.size(), Vector<int32_t>::kMaxSize);
    EXPECT_EQ(v.begin(), storage);

    Vector<int32_t> w;
    EXPECT_TRUE(w.tryAppend(7));
    EXPECT_EQ(contents(w), std::vector<int32_t>{7});
}

TEST(VectorTest, IndexOfAndRemoveValue) {
    // A negative start is taken as 0, and a start at the size finds nothing.
    struct Case {
        int32_t value;
        int32_t from;
        int32_t expected;
    };
    const Case cases[] = {
        {5, 0, 0}, {5, 1, 2}, {5, -4, 0}, {5, 3, -1}, {7, 0, 1}, {9, 0, -1},
    };
    const Vector<int32_t> v = vectorOf({5, 7, 5});
    for (const Case& c : cases) {
        EXPECT_EQ(v.indexOf(c.value, c.from), c.expected) << c.value << " from " << c.from;
    }

    Vector<int32_t> w = vectorOf({5, 7, 5});
    // Takes out the first match and leaves later ones, so the second 5 stays.
    EXPECT_TRUE(w.removeValue(5));
    EXPECT_EQ(contents(w), (std::vector<int32_t>{7, 5}));
    EXPECT_FALSE(w.removeValue(9));
    EXPECT_EQ(w.size(), 2);
}

TEST(VectorTest, OutOfRangeGetIsNeutral) {
    // An index outside the items yields 0 rather than an error, so a caller cannot tell it from a
    // stored 0.
    const Vector<int32_t> v = vectorOf({3});
    EXPECT_EQ(v.get(0), 3);
    EXPECT_EQ(v.get(-1), 0);
    EXPECT_EQ(v.get(1), 0);
}

TEST(VectorTest, ContainsIdAndDeleteItems) {
    int destroyed = 0;
    Vector<Record*> v;
    EXPECT_FALSE(v.containsId(0));
    v.append(new Record(4, &destroyed));
    v.append(nullptr);
    v.append(new Record(-2, &destroyed));
    EXPECT_TRUE(v.containsId(4));
    EXPECT_TRUE(v.containsId(-2));
    // The null item must be passed over, neither read nor taken for a record with id 0.
    EXPECT_FALSE(v.containsId(0));

    // Deletes the two records, accepts the null between them and shrinks the storage to one slot.
    v.deleteItems();
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(v.size(), 0);
    EXPECT_EQ(v.capacity(), 1);

    v.release();
    v.deleteItems();  // no storage: nothing to do
    EXPECT_EQ(v.capacity(), 0);
}

TEST(VectorTest, ClearEmptiesEachKind) {
    ByteVector bytes;
    bytes.push(0xAB);
    bytes.push(0xCD);
    bytes.clear();
    EXPECT_EQ(bytes.size(), 0);
    // The slots are past size() now but still in the storage, and they hold zero again.
    EXPECT_EQ(bytes.begin()[0], 0);
    EXPECT_EQ(bytes.begin()[1], 0);

    const SharedRef<int> held = SharedRef<int>::make(7);
    SharedRefVector<int> refs;
    refs.append(held);
    refs.append(held);
    ASSERT_EQ(held.useCount(), 3);
    refs.clear();
    EXPECT_EQ(refs.size(), 0);
    // The two references in the vector are gone at once, not when their slots are used again; the
    // local one remains.
    EXPECT_EQ(held.useCount(), 1);
}

// With a capacity of 1 the second append replaces the storage that its own argument lies in. The
// item has to be taken over before the old storage goes, or the new slot would be filled from
// freed memory.
TEST(VectorTest, AppendingOwnItemAcrossGrowth) {
    SharedRefVector<int> v(1, kGrowSmall);
    v.append(SharedRef<int>::make(5));
    v.append(v[0]);  // the vector grows while the argument refers into it
    ASSERT_EQ(v.size(), 2);
    EXPECT_EQ(*v[1], 5);
    EXPECT_TRUE(v[0] == v[1]);
}

// Records are destroyed one by one as the vector gives them up: the first by removeAt, two more by
// reset, and the one appended afterwards at the end of the scope. reset also puts the six fields
// back to their starting values.
TEST(VectorTest, OwningVectorDeletesItsRecords) {
    int destroyed = 0;
    {
        OwningVector<Record> v;
        v.append(std::make_unique<Record>(1, &destroyed));
        v.append(std::make_unique<Record>(2, &destroyed));
        v.append(std::make_unique<Record>(3, &destroyed));
        EXPECT_TRUE(v.containsId(2));
        v.fields() = {5, 6, 7, 8, 9, 10};

        v.removeAt(0);
        EXPECT_EQ(destroyed, 1);
        EXPECT_EQ(v[0]->id, 2);

        v.reset();
        EXPECT_EQ(destroyed, 3);
        EXPECT_EQ(v.size(), 0);
        EXPECT_EQ(v.fields(), (std::array<int32_t, 6>{0, -1, -1, 0, -1, -1}));

        v.append(std::make_unique<Record>(4, &destroyed));
    }
    EXPECT_EQ(destroyed, 4);
}

}  // namespace
}  // namespace kelvor
