// Walks a tile quadtree and a point tile table made of the input and asks every area query of
// a route that carries them. Input: a depth byte, a 16-bit big-endian length L, L bytes of the
// point tile table, then the tree bytes.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "foundation/MapAreaQuery.h"
#include "guidance/RouteData.h"
#include "guidance/TileQuadtree.h"
#include "tests/support/FakeClock.h"
#include "tools/routecodec/RouteRecordWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) {
        return 0;
    }
    std::span<const uint8_t> input(data, size);
    const uint8_t depth = input[0];
    const size_t tableLength =
        std::min<size_t>((static_cast<size_t>(input[1]) << 8) | input[2], size - 3);
    const std::span<const uint8_t> table = input.subspan(3, tableLength);
    const std::span<const uint8_t> tree = input.subspan(3 + tableLength);

    kelvor::RouteRecordWriter::Route graph;
    for (int32_t id = 1; id <= 40; ++id) {
        kelvor::RouteRecordWriter::Segment s;
        s.id = id;
        s.points = {{100 + 20 * (id % 8), 100 + 20 * (id / 8)},
                    {110 + 20 * (id % 8), 120 + 20 * (id / 8)}};
        s.forward.flagD = id % 2 == 0;
        graph.segments.push_back(s);
    }
    graph.treeDepth = depth;
    graph.treeBytes.assign(tree.begin(), tree.end());
    kelvor::RouteRecordWriter writer(graph);
    std::vector<std::vector<uint8_t>> blocks;
    if (writer.status() != kelvor::RouteRecordWriter::kOk ||
        writer.dataBlocks(8, blocks) != kelvor::RouteRecordWriter::kOk) {
        return 0;
    }
    kelvor::FakeClock clock;
    kelvor::RouteData route(clock);
    (void)route.receiveRecord(kelvor::RouteData::kHeaderRecord, writer.header());
    for (const std::vector<uint8_t>& block : blocks) {
        (void)route.receiveRecord(kelvor::RouteData::kDataBlock, block);
    }
    (void)route.receiveRecord(kelvor::RouteData::kPointTable, table);

    const auto query = route.createAreaQuery();
    const int32_t rects[][4] = {
        {0, 0, 1000, 1000}, {100, 100, 150, 150}, {160, 90, 170, 300}, {-5, -5, 0, 0}};
    for (const auto& r : rects) {
        for (const int32_t kind : {1, 2, 3, 11}) {
            for (const int32_t level : {0, 1}) {
                query->setRect(r[0], r[1], r[2], r[3]);
                query->setKind(kind, level);
                (void)route.querySegments(query.get());
                (void)route.queryPoints(query.get());
                for (int32_t i = 0; i < query->count(); ++i) {
                    kelvor::TilePoint p;
                    (void)route.pointAt(query->idAt(i), p);
                }
            }
        }
    }
    return 0;
}
