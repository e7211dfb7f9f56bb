/*
 * Checks how a segment shape chooses among its name elements, copies itself into another shape and
 * resets for reuse. Elements are heap objects held in the shape's slots and elementCount says how
 * many slots are in use, so the tests look at the identity of those objects as well as their
 * values. Points sit in two parallel coordinate arrays with a count and a capacity of their own.
 */
#include "guidance/SegmentShape.h"

#include <gtest/gtest.h>

#include <memory>

namespace kelvor {
namespace {

// Fills the slots in list order and makes an element only where a slot is empty; one already there
// keeps its identity and its other fields.
void setElements(SegmentShape& shape,
                 std::initializer_list<std::pair<int32_t, int32_t>> kindsAndPositions) {
    shape.ensureElementCapacity(static_cast<int32_t>(kindsAndPositions.size()));
    int32_t i = 0;
    for (const auto& [kind, position] : kindsAndPositions) {
        auto& slot = shape.elements[static_cast<size_t>(i++)];
        if (!slot) {
            slot = std::make_unique<NameElement>(&shape);
        }
        slot->kind = kind;
        slot->namePosition = position;
    }
    shape.elementCount = static_cast<int16_t>(kindsAndPositions.size());
}

TEST(SegmentShapeTest, PreferredNameElementByRoadClass) {
    struct Case {
        const char* what;
        int32_t roadClass;
        std::initializer_list<std::pair<int32_t, int32_t>> elements;
        int32_t preferred;  // index, -1 none
    };
    // The road class decides which kind wins. On class 1 the list {0, 5}, {1, 7}, {1, 9} gives
    // index 1, the first of kind 1; with only {0, 5}, {0, 7} there is no such name and the last
    // one stands in.
    const Case cases[] = {
        {"major road takes its first kind-1 name", 1, {{0, 5}, {1, 7}, {1, 9}}, 1},
        {"minor road takes its first kind-0 name", 5, {{1, 5}, {0, 7}, {0, 9}}, 1},
        {"only kind 0 on a major road: the last one", 1, {{0, 5}, {0, 7}}, 1},
        {"a name without position is never preferred", 1, {{1, -1}, {0, 3}}, 1},
        {"an element without kind is never preferred", 5, {{-1, 3}}, -1},
        {"no elements", 5, {}, -1},
    };
    for (const Case& c : cases) {
        SegmentShape shape;
        shape.roadClass = c.roadClass;
        setElements(shape, c.elements);
        NameElement* expected =
            c.preferred < 0 ? nullptr : shape.elements[static_cast<size_t>(c.preferred)].get();
        EXPECT_EQ(shape.preferredNameElement(), expected) << c.what;
    }
}

TEST(SegmentShapeTest, CopyToRegrowsTheTargetsElementsAndKeepsItsGraph) {
    SegmentShape source;
    source.id = 9;
    source.roadClass = 2;
    source.ensurePointCapacity(7);
    source.pointCount = 7;
    for (int32_t i = 0; i < 7; ++i) {
        source.xs[static_cast<size_t>(i)] = i;
        source.ys[static_cast<size_t>(i)] = -i;
    }
    setElements(source, {{1, 4}, {0, 8}, {0, -1}});
    source.elements[0]->small = 3;
    SegmentShape target;
    // One element beforehand makes the copy grow the slots from 1 to 3, and the owner check proves
    // that the elements belong to the target.
    setElements(target, {{0, 1}});
    source.copyTo(target);
    EXPECT_EQ(target.id, 9);
    EXPECT_EQ(target.pointCount, 7);
    EXPECT_EQ(target.xs[6], 6);
    EXPECT_EQ(target.ys[6], -6);
    ASSERT_EQ(target.elementCount, 3);
    EXPECT_EQ(target.elementCapacity(), 3);
    EXPECT_EQ(target.elements[0]->owner(), &target);
    EXPECT_EQ(target.elements[0]->kind, 1);
    EXPECT_EQ(target.elements[0]->small, -1);  // small is not copied
    EXPECT_EQ(target.elements[2]->namePosition, -1);
    EXPECT_EQ(target.graph, nullptr);
}

TEST(SegmentShapeTest, ResetKeepsStorageAndRecyclesElements) {
    SegmentShape shape;
    shape.ensurePointCapacity(12);
    shape.pointCount = 12;
    shape.word2 = 77;
    setElements(shape, {{1, 4}});
    // Held to show that the same object is still in the slot after the reset.
    NameElement* element = shape.elements[0].get();
    shape.reset();
    EXPECT_EQ(shape.pointCapacity(), 12);
    EXPECT_EQ(shape.pointCount, 0);
    EXPECT_EQ(shape.word2, 77);
    EXPECT_EQ(shape.elementCount, 0);
    EXPECT_EQ(shape.elements[0].get(), element);
    EXPECT_EQ(element->kind, -1);
    EXPECT_EQ(element->namePosition, -1);
    EXPECT_EQ(shape.findElement(1), nullptr);
}

}  // namespace
}  // namespace kelvor
