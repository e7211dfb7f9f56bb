// Feeds route records to a RouteData and then asks every map-graph question of it. Input: a
// series of records, each a type byte, a 16-bit big-endian length and that many bytes.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "guidance/NameElement.h"
#include "guidance/RouteData.h"
#include "guidance/RouteWalk.h"
#include "guidance/SegmentRecord.h"
#include "guidance/SegmentShape.h"
#include "tests/support/FakeClock.h"

namespace {

void askEverything(const kelvor::RouteData& route) {
    kelvor::SegmentShape shape;
    kelvor::SegmentRecord record;
    // The low primary ids and the first secondary ids: a header may announce tens of thousands
    // of ids, and every one of them is read the same way.
    std::vector<int32_t> ids;
    for (int32_t id = -2; id <= 200; ++id) {
        ids.push_back(id);
        ids.push_back(route.firstSecondaryId() + id);
    }
    for (int32_t id : ids) {
        for (int32_t signedId : {id, -id}) {
            if (route.fillShapeAndNames(signedId, shape) == kelvor::RouteData::kFound) {
                for (int16_t k = 0; k < shape.elementCount; ++k) {
                    const kelvor::NameElement& element = *shape.elements[static_cast<size_t>(k)];
                    (void)element.text();
                    (void)element.clipLength();
                    (void)route.nameText(element.namePosition);
                }
                (void)shape.preferredNameElement();
            }
            if (route.fillSegment(signedId, record) == kelvor::RouteData::kFound) {
                (void)record.countSecondFlags();
            }
            (void)(route.endX(signedId) + route.endY(signedId) + route.roadType(signedId));
        }
    }
    kelvor::RouteWalk walk;
    (void)walk.followNext(route, route.endIds()[0], record,
                          [](const kelvor::SegmentRecord&) { return true; });
    std::vector<kelvor::RouteMark> marks;
    route.marksBetween(1000, 0, marks);
    kelvor::RouteMark mark;
    (void)route.markAtDistance(&mark, 500);
    kelvor::RouteEventRecord event;
    (void)route.eventEntryBelow(1000, &event);
    for (int32_t i = 0; i < route.eventCount(); ++i) {
        (void)route.eventEntryAt(i, &event);
    }
    (void)route.lastPrimaryId();
}

}  // namespace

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
    askEverything(route);
    kelvor::RouteData copy(clock);
    copy.copyFrom(route);
    askEverything(copy);
    return 0;
}
