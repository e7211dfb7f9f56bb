#include "tools/routecodec/TileTreeBuilder.h"

#include <gtest/gtest.h>

#include <vector>

#include "tools/routecodec/RouteRecordWriter.h"

namespace kelvor {
namespace {

using Bytes = std::vector<uint8_t>;
using T = TileTreeBuilder;
using W = RouteRecordWriter;

TEST(TileTreeBuilderTest, NodeBytesFollowTheLayout) {
    T::TileIds ids;
    ids.a0 = 4;
    ids.a1 = 2;
    ids.a2 = -1;
    ids.a3 = 0;
    ids.listA = {9};
    ids.listB = {0x1234, 7};
    Bytes leaves;
    ASSERT_EQ(T::appendKeyedLeaf(1, 2, 0x0102, &ids, leaves), W::kOk);
    ASSERT_EQ(T::appendKeyedLeaf(1, 3, 5, nullptr, leaves), W::kOk);
    ASSERT_EQ(T::appendLeaf(1, 1, leaves), W::kOk);
    Bytes tree;
    ASSERT_EQ(T::appendInner(0, 0, leaves, tree), W::kOk);
    const Bytes expected = {
        0x00, 0x00, 0x00, 0x1B,  // root: level 0, inner, 27 bytes
        0x1B, 0x01, 0x02, 0x01,  // level 1, quadrant 2, keyed; key; ids follow
        0x00, 0x01, 0x00, 0x02,  // A, B
        0x00, 0x04, 0x00, 0x02, 0xFF, 0xFF, 0x00, 0x00,  // a0..a3
        0x00, 0x09, 0x12, 0x34, 0x00, 0x07,              // list A, list B
        0x1F, 0x00, 0x05, 0x00,                          // quadrant 3, keyed, no ids
        0x16,                                            // quadrant 1, a leaf without a key
    };
    EXPECT_EQ(tree, expected);
}

TEST(TileTreeBuilderTest, RefusesWhatTheTreeCannotCarry) {
    Bytes out;
    EXPECT_EQ(T::appendLeaf(16, 0, out), W::kBadValue);
    EXPECT_EQ(T::appendLeaf(0, 4, out), W::kBadValue);
    EXPECT_EQ(T::appendInner(1, 0, Bytes(0x1000000), out), W::kTooLarge);
    EXPECT_TRUE(out.empty());
    T::Result result;
    EXPECT_EQ(T::build({0, 0, 10, 10}, {}, {{11, 5}}, 4, 2, result), W::kBadValue);
    EXPECT_EQ(T::build({0, 0, 10, 10}, {}, {}, 17, 2, result), W::kBadValue);
    // More than 8191 points before a tile: its byte offset leaves 16 bits.
    std::vector<T::Point> many(8300, T::Point{9, 9});
    many.push_back({1, 1});
    EXPECT_EQ(T::build({0, 0, 10, 10}, {}, many, 2, 1, result), W::kTooLarge);
}

TEST(TileTreeBuilderTest, TheRouteWriterBuildsTheTreeAndItsPointTable) {
    W::Route route;
    W::Segment a;
    a.id = 1;
    a.points = {{100, 100}, {120, 100}};
    W::Segment b;
    b.id = 2;
    b.points = {{300, 300}, {310, 310}};
    route.segments = {a, b};
    route.tileLevels = 3;
    route.idsPerTile = 1;
    route.tilePoints = {{50, 50}};
    W writer(route);
    ASSERT_EQ(writer.status(), W::kOk);
    // The area grows to hold the points of interest; the tiles split as deep as allowed.
    const W::HeaderFields& h = writer.headerFields();
    EXPECT_EQ(h.minX, 50);
    EXPECT_EQ(h.minY, 50);
    EXPECT_EQ(h.maxX, 310);
    EXPECT_EQ(h.treeDepth, 3);
    EXPECT_GT(h.treeSize, 0u);
    ASSERT_GE(writer.pointTable().size(), 4u);
    EXPECT_EQ(writer.pointTable()[3], 1) << "one point";
    // Without tile levels no tree and no table are made.
    route.tileLevels = 0;
    W plain(route);
    EXPECT_EQ(plain.headerFields().treeSize, 0u);
    EXPECT_TRUE(plain.pointTable().empty());
    // A narrow area gets a square root box from its lower left corner; one whose square would
    // leave 32 bits is refused.
    route.tileLevels = 3;
    route.tilePoints.clear();
    route.segments = {a};
    W narrow(route);
    ASSERT_EQ(narrow.status(), W::kOk);
    EXPECT_EQ(narrow.headerFields().minY, 100);
    EXPECT_EQ(narrow.headerFields().maxX, 120);
    EXPECT_EQ(narrow.headerFields().maxY, 120);
    route.tilePoints = {{-2147483600, 100}};
    EXPECT_EQ(W(route).status(), W::kBadValue);
}

}  // namespace
}  // namespace kelvor
