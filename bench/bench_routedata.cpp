// Decoding a long route and walking its graph: a 50 km route of 5000 segments, received as a
// header and data blocks, then every segment's successors filled in both directions.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "guidance/RouteData.h"
#include "guidance/SegmentRecord.h"
#include "guidance/SegmentShape.h"
#include "tools/replay/ReplayServices.h"
#include "tools/routecodec/RouteRecordWriter.h"

namespace {

using kelvor::RouteData;
using kelvor::RouteRecordWriter;

// Builds a chain of segments and encodes it once, outside the timing, as a header and data blocks.
// One benchmark then decodes those records into a cleared route on each iteration; the other
// decodes them once and times only the successor lookups. Both hand over the header before the
// blocks, count the records taken and stop with an error if the count falls short.
constexpr int32_t kSegments = 5000;
constexpr int32_t kSegmentLength = 10;  // metres: 5000 x 10 m = 50 km

struct Records {
    std::vector<uint8_t> header;
    std::vector<std::vector<uint8_t>> blocks;
    size_t bytes = 0;
};

Records makeRoute() {
    RouteRecordWriter::Route route;
    route.shift1 = 2;
    route.shift2 = 1;
    int32_t x = 100000;
    int32_t y = 100000;
    for (int32_t id = 1; id <= kSegments; ++id) {
        RouteRecordWriter::Segment s;
        // The integer division flips the slope every 100 ids: 1 to 99 climb by 2, 100 to 199 fall
        // by 2.
        s.id = id;
        // A gentle zig-zag so that shapes are not all alike.
        const int32_t dy = (id / 100) % 2 == 0 ? 2 : -2;
        // x and y then advance to this last point, so the next segment starts exactly where this
        // one ends.
        s.points = {{x, y}, {x + 5, y + dy / 2}, {x + kSegmentLength, y + dy}};
        x += kSegmentLength;
        y += dy;
        s.roadClass = id % 8;
        RouteRecordWriter::Name name;
        // Neighbours share a name: ids 1 to 49 get "Street 0", 50 to 99 "Street 1".
        name.text = "Street " + std::to_string(id / 50);
        s.names = {name};
        // Includes the segment itself: 50000 for id 1, 10 for id 5000.
        const int32_t remaining = (kSegments - id + 1) * kSegmentLength;
        // The modulo keeps the two extra links within 1 to kSegments: id 4992 links to 5000, id
        // 4993 wraps to 1. A negative id means the segment travelled in reverse.
        s.forward.successors = {{id < kSegments ? id + 1 : 0, true, false},
                                {(id + 7) % kSegments + 1, false, true},
                                {-((id + 13) % kSegments + 1), false, false}};
        // The last segment has no next one, so its placeholder id 0 must go before encoding; the
        // two extra links stay.
        if (id == kSegments) {
            s.forward.successors.erase(s.forward.successors.begin());
        }
        // Index 0 is the link to id + 1 in the list above; -1 marks the end of the route.
        s.forward.nextIndex = id < kSegments ? 0 : -1;
        s.forward.hasRemaining = true;
        s.forward.remainingDistance = remaining;
        s.forward.remainingTime = remaining / 14;
        // Segment 1 wraps to -5000, so every segment has one successor in reverse.
        s.reverse.successors = {{-(id > 1 ? id - 1 : kSegments), true, false}};
        route.segments.push_back(std::move(s));
    }
    RouteRecordWriter writer(route);
    Records records;
    records.header = writer.header();
    (void)writer.dataBlocks(1000, records.blocks);
    records.bytes = records.header.size();
    for (const std::vector<uint8_t>& block : records.blocks) {
        records.bytes += block.size();
    }
    return records;
}

// One for a record the route took, so that a sum counts them.
int32_t taken(RouteData::RecordResult result) {
    return result == RouteData::RecordResult::kTaken ? 1 : 0;
}

void BM_DecodeRoute(benchmark::State& state) {
    const Records records = makeRoute();
    kelvor::ReplayServices clock;  // the routes need only a time of day
    RouteData route(clock);
    for (auto _ : state) {
        // Empties the route so that each iteration decodes from the start; the clearing is timed
        // too.
        route.clear();
        int32_t status = taken(route.receiveRecord(RouteData::kHeaderRecord, records.header));
        for (const std::vector<uint8_t>& block : records.blocks) {
            status += taken(route.receiveRecord(RouteData::kDataBlock, block));
        }
        // The extra one is the header.
        if (status != static_cast<int32_t>(records.blocks.size()) + 1) {
            state.SkipWithError("route not taken");
            return;
        }
        benchmark::DoNotOptimize(status);
    }
    state.counters["record_bytes"] = static_cast<double>(records.bytes);
    state.counters["blocks"] = static_cast<double>(records.blocks.size());
}
BENCHMARK(BM_DecodeRoute)->Unit(benchmark::kMillisecond);

void BM_WalkAllSuccessors(benchmark::State& state) {
    const Records records = makeRoute();
    kelvor::ReplayServices clock;  // the routes need only a time of day
    RouteData route(clock);
    int32_t status = taken(route.receiveRecord(RouteData::kHeaderRecord, records.header));
    for (const std::vector<uint8_t>& block : records.blocks) {
        status += taken(route.receiveRecord(RouteData::kDataBlock, block));
    }
    if (status != static_cast<int32_t>(records.blocks.size()) + 1) {
        state.SkipWithError("route not taken");
        return;
    }
    kelvor::SegmentRecord record;
    kelvor::SegmentShape shape;
    int64_t points = 0;
    for (auto _ : state) {
        for (int32_t id = 1; id <= kSegments; ++id) {
            // The sign selects the direction of travel, so each segment is looked up twice.
            for (int32_t travel : {id, -id}) {
                if (route.fillSegment(travel, record) != RouteData::kFound) {
                    continue;
                }
                for (int32_t k = 0; k < record.successorCount; ++k) {
                    // Successor ids are passed on with their sign. The route as built holds 4999 x
                    // 3 + 2 forward and 5000 reverse links, 19999 in all per iteration.
                    if (route.fillShapeAndNames(record.successors[static_cast<size_t>(k)], shape) ==
                        RouteData::kFound) {
                        points += shape.pointCount;
                    }
                }
            }
        }
        benchmark::DoNotOptimize(points);
    }
    state.counters["record_bytes"] = static_cast<double>(records.bytes);
}
BENCHMARK(BM_WalkAllSuccessors)->Unit(benchmark::kMillisecond);

}  // namespace
