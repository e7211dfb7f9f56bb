#pragma once
// One event entry of a route (what the server reports along the route, with a text and the
// stretch of remaining distance it applies to).
//
// What the fields mean to the screens that list events (the route's traffic list, the route
// summary's delay line) and to the update-time block's entries:
//   index2  where the event lies: the remaining distance to the route's end at the event (the
//           value eventEntryBelow compares; greater than the vehicle's remaining distance means
//           the event lies behind the vehicle);
//   word1   the event's kind (the traffic image's id);
//   text    the event's text;
//   word2   flags; bit 0: the event was updated by the last traffic update;
//   value1  the delay the event causes, in minutes (0: none).
// The accessors below read those fields by these names; every other field is kept as read.

#include <cstdint>

#include "foundation/String.h"

namespace kelvor {

class RouteEventRecord {
public:
    RouteEventRecord();
    RouteEventRecord(const RouteEventRecord&) = delete;
    RouteEventRecord& operator=(const RouteEventRecord&) = delete;

    // Words and values 0, indexes -1, the text emptied (null).
    void reset();
    // Copies every field; the text is shared.
    void assign(const RouteEventRecord& other);

    int32_t remainingDistance() const { return index2; }
    int32_t kind() const { return word1; }
    bool updated() const { return (word2 & 1) != 0; }
    int32_t delayMinutes() const { return value1; }

    int32_t word1 = 0;
    int32_t word2 = 0;
    // index1 and index2 are remaining distances (shifted by the route's distance shift);
    // eventEntryBelow compares index2.
    int32_t index1 = -1;
    int32_t index2 = -1;
    int32_t index3 = -1;
    int32_t index4 = -1;
    String text;
    int32_t value1 = 0;
    int32_t value2 = 0;
    int32_t value3 = 0;
};

}  // namespace kelvor
