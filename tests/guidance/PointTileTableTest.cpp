/*
 * Checks the table that maps tile keys to ranges of points, first on its own and then as part of
 * the route data. Records go in through read, or through receiveRecord on a loaded route, and
 * points come back from pointAt as two 32-bit words. The first test holds the reader and the
 * writePointTable writer to the same bytes, which matters because the other tests build their
 * well-formed records with that writer. A refused record must leave the table already held in
 * place.
 */
#include "guidance/PointTileTable.h"

#include <gtest/gtest.h>

#include <vector>

#include "guidance/RouteData.h"
#include "tests/guidance/RouteFixtures.h"
#include "tests/support/FakeClock.h"
#include "tools/routecodec/TileTreeBuilder.h"

namespace kelvor {
namespace {

using test::Bytes;
using T = TileTreeBuilder;

// The record is 16 bytes, high byte first: two 16-bit counts (one tile, one point), the tile's key
// 5 and start offset 0, then 8 bytes for the point. The point's first word begins at its third
// byte, 03 04 05 06; the second takes 07 08 and then the leading 01 02.
TEST(PointTileTableTest, PointBytesBecomeTwoWordsInTheirOwnOrder) {
    const Bytes record = {0x00, 0x01, 0x00, 0x01, 0x00, 0x05, 0x00, 0x00,
                          0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
    PointTileTable table;
    ASSERT_EQ(table.read(record), PointTileTable::kTaken);
    TilePoint p;
    ASSERT_EQ(table.pointAt(0, p), 1);
    EXPECT_EQ(static_cast<uint32_t>(p.first), 0x03040506u);
    EXPECT_EQ(static_cast<uint32_t>(p.second), 0x07080102u);
    // The writer lays the words out the same way.
    Bytes written;
    ASSERT_EQ(T::writePointTable({{5, 0}}, {{0x03040506u, 0x07080102u}}, written), 0);
    EXPECT_EQ(written, record);
}

// Start offsets count bytes, 8 to a point, and are cut to the point count: 800 / 8 = 100 becomes
// 4. Tile 7 gets 3 - 0 = 3 points. Tile 8 starts at 3 but the next start is 1, so its count is 0,
// not -2. The last tile runs to the point count.
TEST(PointTileTableTest, TilesOwnThePointsUpToTheNextTileStart) {
    // Byte offsets 0, 24, 8 and one past the points: starts 0, 3, 1 and 4 (the point count).
    Bytes record;
    ASSERT_EQ(T::writePointTable({{7, 0}, {8, 24}, {9, 8}, {10, 800}},
                                 std::vector<T::PointWords>(4), record),
              0);
    PointTileTable table;
    ASSERT_EQ(table.read(record), PointTileTable::kTaken);
    EXPECT_EQ(table.tileCount(), 4);
    struct Case {
        int32_t key;
        bool found;
        int32_t start;
        int32_t count;
    };
    // Key 7 + 0x10000 finds tile 7, because only the low 16 bits of a key are compared. For the
    // unknown key 11 both outputs are still written, as 0 over the -1 set before the call.
    for (const Case& c :
         {Case{7, true, 0, 3}, Case{8, true, 3, 0}, Case{9, true, 1, 3}, Case{10, true, 4, 0},
          Case{11, false, 0, 0}, Case{7 + 0x10000, true, 0, 3}}) {
        int32_t start = -1;
        int32_t count = -1;
        EXPECT_EQ(table.pointRange(c.key, start, count), c.found) << c.key;
        EXPECT_EQ(start, c.start) << c.key;
        EXPECT_EQ(count, c.count) << c.key;
    }
}

TEST(PointTileTableTest, RecordsThatDisagreeWithTheirCountsAreRefused) {
    Bytes good;
    ASSERT_EQ(T::writePointTable({{1, 0}, {2, 8}}, {{1, 2}, {3, 4}}, good), 0);
    PointTileTable table;
    ASSERT_EQ(table.read(good), PointTileTable::kTaken);
    Bytes longer = good;
    longer.push_back(0);
    const Bytes shorter(good.begin(), good.end() - 1);
    Bytes moreTiles = good;
    // Two tiles and two points take 4 + 2 * 4 + 2 * 8 = 28 bytes; a tile count of 3 would need 32,
    // so the length no longer fits.
    moreTiles[1] = 3;
    for (const Bytes& bad : {Bytes{}, Bytes{0x00, 0x01}, longer, shorter, moreTiles}) {
        EXPECT_EQ(table.read(bad), PointTileTable::kMalformed);
        // The table held stays.
        TilePoint p;
        EXPECT_EQ(table.pointAt(1, p), 1);
        EXPECT_EQ(p.first, 3);
        EXPECT_EQ(p.second, 4);
    }
}

// Before a header is loaded the table is turned away with kNotLoaded. The malformed record sent
// after the good one must not disturb it, since the lookups below still expect its points.
TEST(PointTileTableTest, TheRouteTakesItsTableAfterTheHeader) {
    FakeClock clock;
    RouteData route(clock);
    Bytes record;
    ASSERT_EQ(T::writePointTable({{1, 0}}, {{10, 20}, {30, 40}}, record), 0);
    EXPECT_EQ(route.receiveRecord(RouteData::kPointTable, record), RouteData::kNotLoaded);
    ASSERT_EQ(test::load(route, test::straightRoad()), RouteData::kTaken);
    TilePoint p;
    EXPECT_EQ(route.pointAt(0, p), -1);
    ASSERT_EQ(route.receiveRecord(RouteData::kPointTable, record), RouteData::kTaken);
    EXPECT_EQ(route.receiveRecord(RouteData::kPointTable, Bytes{0, 1}), RouteData::kMalformed);
    struct Case {
        int32_t index;
        int32_t result;
        int32_t first;
        int32_t second;
    };
    for (const Case& c :
         {Case{0, 1, 10, 20}, Case{1, 1, 30, 40}, Case{2, -1, TilePoint::kNone, TilePoint::kNone},
          Case{-1, -1, TilePoint::kNone, TilePoint::kNone}}) {
        // Set to values no case expects, so a failed lookup has to write kNone itself to pass.
        p = TilePoint{7, 7};
        EXPECT_EQ(route.pointAt(c.index, p), c.result) << c.index;
        EXPECT_EQ(p.first, c.first) << c.index;
        EXPECT_EQ(p.second, c.second) << c.index;
    }
    // A copy of the route has the table too; a cleared route has none.
    RouteData copy(clock);
    copy.copyFrom(route);
    EXPECT_EQ(copy.pointAt(1, p), 1);
    EXPECT_EQ(p.first, 30);
    route.clear();
    EXPECT_EQ(route.pointAt(0, p), -1);
    EXPECT_TRUE(route.pointTable().empty());
}

}  // namespace
}  // namespace kelvor
