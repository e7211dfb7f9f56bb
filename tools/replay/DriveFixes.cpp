/*
 * Produces the list of fixes for a drive, either computed from a path or collected from a capture.
 * alongPath walks the path in equal steps of distance, turning each position into degrees and
 * advancing the time of day by one interval per fix. The two capture methods drain a CaptureReader
 * until next returns false, and the file version then checks whether that was the end or a
 * failure.
 */
#include "tools/replay/DriveFixes.h"

#include "foundation/PlaneGeometry.h"
#include "tools/replay/CaptureReader.h"

#include <cmath>

namespace kelvor {

std::vector<GpsFix> DriveFixes::alongPath(std::span<const Point> path, GeoProjection projection,
                                          const Motion& motion) {
    std::vector<GpsFix> fixes;
    if (path.empty() || !projection.isValid()) {
        return fixes;
    }
    int32_t timeOfDay = motion.startTimeOfDay;
    auto emit = [&](double x, double y, int32_t course, int32_t speed) {
        // A position that has no degrees gives no fix and does not advance the time of day.
        if (!projection.toDegrees(std::llround(x), std::llround(y))) {
            return;
        }
        GpsFix fix;
        fix.longitude = projection.first();
        fix.latitude = projection.second();
        fix.speed = speed;
        fix.course = course;
        fix.satellites = motion.satellites;
        fix.dilution = 10;
        fix.altitude = 0;
        fix.timeOfDay = timeOfDay;
        fix.status = GpsFix::kStatusValid;
        fixes.push_back(fix);
        // Wraps at midnight: 86399500 plus an interval of 1000 gives 500.
        timeOfDay = (timeOfDay + motion.intervalMs) % (24 * 3600 * 1000);
    };
    // Reads point i + 1 as well, so i must stay below the last index.
    const auto heading = [&](size_t i) {
        return headingBetween(path[i].x, path[i].y, path[i + 1].x, path[i + 1].y);
    };
    // A step of 0 or less would keep the walk below from ever leaving a piece, so these cases end
    // here with a single fix of speed 0.
    if (path.size() < 2 || motion.speed <= 0 || motion.intervalMs <= 0) {
        emit(path[0].x, path[0].y, path.size() < 2 ? 0 : heading(0), 0);
        return fixes;
    }
    // Decimetres per second times milliseconds, divided by 10000, gives metres: 139 at 1000 ms is
    // a step of 13.9 m.
    const double step = static_cast<double>(motion.speed) * motion.intervalMs / 10000.0;
    double along = 0;  // distance of the next fix from the start of piece i
    for (size_t i = 0; i + 1 < path.size(); ++i) {
        const double dx = path[i + 1].x - path[i].x;
        const double dy = path[i + 1].y - path[i].y;
        const double length = std::hypot(dx, dy);
        // A piece of length 0 never enters this loop, which also keeps the division by length from
        // meeting zero. The strict comparison leaves a fix that falls exactly on a corner to the
        // next piece, so it is sent once.
        while (along < length) {
            const double f = along / length;
            emit(path[i].x + dx * f, path[i].y + dy * f, heading(i), motion.speed);
            along += step;
        }
        // Carries the overshoot into the next piece, so spacing along the path stays even across
        // corners. With 20 m pieces and a 13.9 m step, the fixes lie at 0 and 13.9, along reaches
        // 27.8, and the next piece starts at 7.8.
        along -= length;
    }
    // The drive ends at the path's end.
    emit(path.back().x, path.back().y, heading(path.size() - 2), motion.speed);
    return fixes;
}

std::vector<GpsFix> DriveFixes::fromNmea(std::span<const uint8_t> capture) {
    std::vector<GpsFix> fixes;
    CaptureReader reader(capture);
    GpsFix fix;
    while (reader.next(fix)) {
        fixes.push_back(fix);
    }
    return fixes;
}

bool DriveFixes::readCapture(const std::string& path, std::vector<GpsFix>& out) {
    CaptureReader reader(path);
    if (!reader.isOpen()) {
        return false;
    }
    // Collected apart from out, which keeps its old contents when reading fails partway. A
    // readable capture without fixes succeeds with an empty list.
    std::vector<GpsFix> fixes;
    GpsFix fix;
    while (reader.next(fix)) {
        fixes.push_back(fix);
    }
    if (reader.failed()) {
        return false;
    }
    out = std::move(fixes);
    return true;
}

}  // namespace kelvor
