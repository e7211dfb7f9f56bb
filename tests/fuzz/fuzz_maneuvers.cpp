// Feeds route records to a RouteData and walks the maneuver analyzer from the first segments in
// both directions: whatever the records say, every walk ends and every pooled object goes back.
// Input: a series of records, each a type byte, a 16-bit big-endian length and that many bytes.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "guidance/ManeuverAnalyzer.h"
#include "guidance/ObjectSlotPool.h"
#include "guidance/PooledSegmentRecord.h"
#include "guidance/PooledSegmentShape.h"
#include "guidance/RouteData.h"
#include "guidance/SegmentLength.h"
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
    for (int32_t id = 1; id <= 24; ++id) {
        for (int32_t signedId : {id, -id}) {
            kelvor::ManeuverAnalyzer analyzer(pool, route, 0, lengths);
            int32_t endValue = 0;
            if (analyzer.analyze(signedId, 0, 0x7fffffff, endValue) ==
                kelvor::ManeuverAnalyzer::kFound) {
                (void)analyzer.maneuverCode(false);
                (void)analyzer.maneuverCode(true);
            }
        }
    }
    // Nothing stays lent: the lowest slots are lent again in order.
    for (int32_t i = 0; i < 8; ++i) {
        auto* record = static_cast<kelvor::PooledSegmentRecord*>(pool.takeRecord());
        auto* shape = static_cast<kelvor::PooledSegmentShape*>(pool.takeShape());
        if (record->slot != i || shape->slot != i) {
            std::abort();
        }
    }
    return 0;
}
