/*
 * Checks how SharedRef counts its holders and when the object it points at is destroyed. Probe
 * objects add one to a counter in the test's own frame as they die, so a test can read useCount()
 * for the holders and the counter for the deaths. The counter is declared ahead of the references,
 * because locals die in reverse order and the last destructor still writes to it.
 */
#include "foundation/SharedRef.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>

namespace kelvor {
namespace {

struct Probe {
    int* destroyed;
    SharedRef<Probe> next;
    explicit Probe(int* d) : destroyed(d) {}
    ~Probe() { ++*destroyed; }
};

TEST(SharedRefTest, CopiesShareAndTheLastOneDestroysTheObject) {
    int destroyed = 0;
    {
        const SharedRef<Probe> a = SharedRef<Probe>::make(&destroyed);
        EXPECT_EQ(a.useCount(), 1);
        {
            const SharedRef<Probe> b = a;
            EXPECT_EQ(a.useCount(), 2);
            EXPECT_TRUE(a == b);
            EXPECT_EQ(b.get(), a.get());
        }
        EXPECT_EQ(a.useCount(), 1);
        EXPECT_EQ(destroyed, 0);
    }
    EXPECT_EQ(destroyed, 1);
}

TEST(SharedRefTest, SelfAssignmentKeepsTheObject) {
    int destroyed = 0;
    SharedRef<Probe> a = SharedRef<Probe>::make(&destroyed);
    a.assign(a);
    const SharedRef<Probe>& alias = a;
    a = alias;
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(a.useCount(), 1);
    ASSERT_NE(a.get(), nullptr);
    EXPECT_EQ(a->destroyed, &destroyed);
}

TEST(SharedRefTest, AssigningAReferenceHeldByTheOldObject) {
    // The old object is the only holder of the new one: taking the new reference before
    // letting go of the old keeps the new object alive.
    int destroyed = 0;
    SharedRef<Probe> head = SharedRef<Probe>::make(&destroyed);
    head->next = SharedRef<Probe>::make(&destroyed);
    Probe* second = head->next.get();
    // The argument lives inside the object that head lets go of, so it may be gone before the call
    // ends. The second object's count goes from 1 to 2, then back to 1 when the first Probe's next
    // dies.
    head.assign(head->next);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(head.get(), second);
    EXPECT_EQ(head.useCount(), 1);
}

TEST(SharedRefTest, AssignReleasesTheOldObject) {
    int destroyedA = 0;
    int destroyedB = 0;
    SharedRef<Probe> a = SharedRef<Probe>::make(&destroyedA);
    const SharedRef<Probe> b = SharedRef<Probe>::make(&destroyedB);
    a = b;
    EXPECT_EQ(destroyedA, 1);
    EXPECT_EQ(b.useCount(), 2);
    a.reset();
    EXPECT_TRUE(a.isEmpty());
    EXPECT_EQ(a.get(), nullptr);
    EXPECT_EQ(b.useCount(), 1);
    EXPECT_EQ(destroyedB, 0);
}

TEST(SharedRefTest, EmptyReferences) {
    int destroyed = 0;
    const SharedRef<Probe> empty;
    // Braces make this an object; with empty parentheses the line would declare a function.
    const SharedRef<Probe> fromNull(std::unique_ptr<Probe>{});
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_TRUE(fromNull.isEmpty());
    EXPECT_TRUE(empty == fromNull);
    EXPECT_EQ(empty.useCount(), 0);

    SharedRef<Probe> a = SharedRef<Probe>::make(&destroyed);
    EXPECT_FALSE(a == empty);
    a = empty;
    EXPECT_EQ(destroyed, 1);
    EXPECT_TRUE(a.isEmpty());
}

TEST(SharedRefTest, MoveTransfersTheReference) {
    int destroyed = 0;
    SharedRef<Probe> a = SharedRef<Probe>::make(&destroyed);
    SharedRef<Probe> b = std::move(a);
    EXPECT_EQ(b.useCount(), 1);
    SharedRef<Probe> c = SharedRef<Probe>::make(&destroyed);
    // The count moves along with the pointer and stays 1; the one death is the object c held
    // before.
    c = std::move(b);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(c.useCount(), 1);
}

}  // namespace
}  // namespace kelvor
