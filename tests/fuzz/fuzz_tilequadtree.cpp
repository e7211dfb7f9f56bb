// Walks a tile quadtree and a point tile table made of the input and asks every area query of
// a route that carries them; then a kept walk asks rectangles that drift over the route, as the
// tracker does, and must answer each as a walk from the root does. Input: a depth byte, a 16-bit
// big-endian length L, L bytes of the point tile table, then the tree bytes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "foundation/MapAreaQuery.h"
#include "guidance/RouteData.h"
#include "guidance/TileQuadtree.h"
#include "tests/support/FakeClock.h"
#include "tools/routecodec/RouteRecordWriter.h"

namespace {

// The count an area query answered, its ids and flag words and, for a walk that read the tree,
// the tile keys and id sets it collected.
std::vector<int32_t> answerOf(int32_t count, const kelvor::MapAreaQuery& query,
                              const kelvor::TileQuadtree* walk) {
    std::vector<int32_t> answer{count};
    for (int32_t i = 0; i < query.count(); ++i) {
        answer.push_back(query.idAt(i));
        answer.push_back(query.flagsAt(i));
    }
    if (walk != nullptr) {
        answer.push_back(walk->resultCount());
        for (int32_t i = 0; i < walk->keyCount(); ++i) {
            answer.push_back(walk->keyAt(i));
        }
    }
    return answer;
}

void expectKeptWalkAnswersAsFresh(const kelvor::RouteData& route, kelvor::MapAreaQuery& query) {
    kelvor::TileQuadtree kept;
    for (int32_t k = 0; k < 24; ++k) {
        const int32_t x = 100 + (k * 9) % 150;
        const int32_t y = 100 + (k * 7) % 120;
        const int32_t half = (k % 4 == 3) ? 40 : 1 + k % 4 * 3;
        query.setRect(x - half, y - half, x + half, y + half);
        query.setKind(1 + k % 2, k % 2);
        for (const bool points : {false, true}) {
            // A point query of a route without points walks nothing: its keys are the last
            // walk's, so only a segment query's keys are compared.
            kelvor::TileQuadtree fresh;
            const int32_t first =
                points ? fresh.queryPoints(route, query) : fresh.querySegments(route, query);
            const std::vector<int32_t> expected = answerOf(first, query, points ? nullptr : &fresh);
            const int32_t second =
                points ? kept.queryPoints(route, query) : kept.querySegments(route, query);
            if (answerOf(second, query, points ? nullptr : &kept) != expected) {
                std::abort();
            }
        }
    }
}

}  // namespace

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
    expectKeptWalkAnswersAsFresh(route, *query);
    return 0;
}
