#pragma once
// The fixes of a drive to replay: made up along a path in the route's metres, or read from a
// GPS receiver's NMEA capture.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "foundation/GeoProjection.h"
#include "foundation/GpsFix.h"
#include "tools/routecodec/RouteRecordWriter.h"

namespace kelvor {

class DriveFixes {
public:
    using Point = RouteRecordWriter::Point;

    struct Motion {
        int32_t speed = 139;  // decimetres per second (50 km/h)
        int32_t intervalMs = 1000;
        int32_t startTimeOfDay = 10 * 3600 * 1000;  // ms since midnight
        int32_t satellites = 8;
    };

    // A valid fix every interval along the path (metres in the projection's frame), from its
    // first point to its last, each with the heading of the piece it lies on as its course.
    // A path of one point, or a speed of 0 or less, gives one fix at the first point; an empty
    // path or a projection without origin gives none.
    static std::vector<GpsFix> alongPath(std::span<const Point> path, GeoProjection projection,
                                         const Motion& motion);

    // The fixes that the NMEA parser completes over a capture, in order; lines that start with
    // "#" are comments. Stamps are left to the replay. (CaptureReader reads them one at a time.)
    static std::vector<GpsFix> fromNmea(std::span<const uint8_t> capture);
    // The same from a capture file; false when it cannot be read.
    [[nodiscard]] static bool readCapture(const std::string& path, std::vector<GpsFix>& out);
};

}  // namespace kelvor
