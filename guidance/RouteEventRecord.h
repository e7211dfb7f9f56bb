#pragma once
// One event entry of a route (what the server reports along the route, with a text and the
// stretch of remaining distance it applies to).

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
