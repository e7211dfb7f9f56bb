// Feeds route records to a RouteData and walks the maneuver analyzer from the first segments in
// both directions: whatever the records say, every walk ends and every pooled object goes back,
// and a walk that reads the plain-segment table finds what one that looks at every segment does.
// Input: a series of records, each a type byte, a 16-bit big-endian length and that many bytes.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "guidance/ManeuverAnalyzer.h"
#include "guidance/ObjectSlotPool.h"
#include "guidance/PlainSegmentTable.h"
#include "guidance/PooledSegmentRecord.h"
#include "guidance/PooledSegmentShape.h"
#include "guidance/RouteData.h"
#include "guidance/SegmentLength.h"
#include "tests/guidance/WalkSummary.h"
#include "tests/support/FakeClock.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kelvor::FakeClock clock;
    kelvor::RouteData route(clock);
    std::span<const uint8_t> input(data, size);
    while (input.size() >= 3) {
        const int32_t type = input[0] % 6;
        const size_t length =
            std::min<size_t>((static_cast<size_t>(input[1]) << 8) | input[2], input.size() - 3);
        (void)route.receiveRecord(type, input.subspan(3, length));
        input = input.subspan(3 + length);
    }
    kelvor::ObjectSlotPool pool(0x40000000);
    kelvor::SegmentLength lengths;
    kelvor::PlainSegmentTable table;
    if (!table.build(route, pool.noSegmentId(), kelvor::PlainSegmentTable::kWholeRoute)) {
        std::abort();
    }
    // One pair of analyzers for all the walks, as guidance keeps its own: each walk starts
    // afresh, and what a walk leaves must not change the next.
    kelvor::ManeuverAnalyzer looking(pool, route, 0, lengths);
    kelvor::ManeuverAnalyzer reading(pool, route, 0, lengths);
    reading.setPlainTable(&table);
    for (int32_t id = 1; id <= 24; ++id) {
        for (int32_t signedId : {id, -id}) {
            for (const int32_t limit : {0x7fffffff, 300}) {
                int32_t lookingEnd = 0;
                int32_t readingEnd = 0;
                const int32_t looked = looking.analyze(signedId, 0, limit, lookingEnd);
                const int32_t read = reading.analyze(signedId, 0, limit, readingEnd);
                if (kelvor::test::walkSummary(looking, looked, lookingEnd) !=
                    kelvor::test::walkSummary(reading, read, readingEnd)) {
                    std::abort();
                }
                // Moved on along the walk a segment at a time, both still agree.
                std::vector<int32_t> along;
                for (const kelvor::SegmentRecord* record : looking.visitedSegments()) {
                    along.push_back(record->travelId);
                }
                for (const int32_t start : along) {
                    if (looking.advance(start, 0) != reading.advance(start, 0) ||
                        kelvor::test::walkSummary(looking, looked, lookingEnd) !=
                            kelvor::test::walkSummary(reading, read, readingEnd)) {
                        std::abort();
                    }
                }
            }
        }
    }
    // Nothing stays lent: once the analyzers let their last walks go, the lowest slots are
    // lent again in order.
    looking.releaseChain();
    reading.releaseChain();
    for (int32_t i = 0; i < 8; ++i) {
        auto* record = static_cast<kelvor::PooledSegmentRecord*>(pool.takeRecord());
        auto* shape = static_cast<kelvor::PooledSegmentShape*>(pool.takeShape());
        if (record->slot != i || shape->slot != i) {
            std::abort();
        }
    }
    return 0;
}
