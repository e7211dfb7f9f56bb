/*
 * Moves a simulated vehicle along the route when a caller polls for a fix or for the fix count. A
 * due poll runs one step, which starts the drive, advances it or lets it stand still. Advancing
 * turns speed and elapsed time into a distance, looks ahead along the segment links for the
 * segment where that distance ends, and places the fix there. The fix, the time of the last step
 * and the distance left are kept between polls, so each step builds on the one before. Call
 * restart first, since without it no route is known.
 */
#include "position/TestDriveSource.h"

#include <algorithm>

#include "foundation/PlaneGeometry.h"
#include "guidance/Polyline.h"
#include "guidance/ProjectionHelper.h"
#include "guidance/RouteData.h"
#include "platform/TimeServices.h"

namespace kelvor {

TestDriveSource::TestDriveSource(const RouteData& route, TimeServices& clock,
                                 ProjectionHelper& projection)
    : route_(route), clock_(clock), projection_(projection) {}

uint32_t TestDriveSource::readFix(GpsFix* out) {
    const uint32_t now = clock_.GetUptimeMillis();
    // Unsigned subtraction stays right when the uptime counter wraps: from 4294967290 to 94 is 100
    // ms, so a step is due.
    if (now - lastStep_ >= kStepIntervalMs) {
        update(now);
    }
    if (out != nullptr) {
        if (fix_.status == GpsFix::kStatusValid) {
            out->copy(fix_);
        } else {
            // Without a valid fix only the status is handed out; the caller's other fields keep
            // what they held.
            out->status = fix_.status;
        }
    }
    return fixCount_;
}

void TestDriveSource::update(uint32_t now) {
    if (!hasRoute_) {
        fix_.status = kStatusNoRoute;
        fixCount_ = 0;
        return;
    }
    // Active but not yet on the route means that the start failed, so each due step tries it
    // again.
    if (active_ && !onRoute_) {
        startAtFirstSegment(now);
    } else if (active_ && onRoute_ && !endReached_) {
        stepAlongRoute(now);
    } else {
        standStill(now);
    }
}

// A refused restart counts one missed step; the next due poll then reports no route and sets the
// count to 0.
bool TestDriveSource::restart() {
    active_ = false;
    onRoute_ = false;
    speedFactor_ = kDefaultSpeedFactor;
    const std::array<int32_t, 2> ends = route_.endIds();
    const int32_t first = route_.value13();
    const int32_t offset = route_.total4();
    const uint32_t now = clock_.GetUptimeMillis();
    // A route without ids leaves the source without a route (status 4 on every poll).
    hasRoute_ = false;
    if ((ends[0] != 0 || ends[1] != 0) && first != 0 && offset >= 0) {
        hasRoute_ = true;
        active_ = true;
        endReached_ = false;
        // The origin must be set before the first segment is entered, because entering it converts
        // route coordinates to degrees.
        projection_.setOrigin(route_.total2(), route_.total1(), route_.total3());
        endIds_ = ends;
        startAtFirstSegment(now);
    }
    if (!active_) {
        missedStep(now);
    }
    return active_;
}

// The route stays known, so later steps stand still instead of reporting that there is none. Only
// restart makes the drive active again.
void TestDriveSource::clearFixFlags() {
    active_ = false;
    onRoute_ = false;
}

void TestDriveSource::startAtFirstSegment(uint32_t now) {
    onRoute_ = false;
    const int32_t first = route_.value13();
    if (route_.fillSegment(first, current_) != RouteData::kFound) {
        missedStep(now);
        return;
    }
    enterSegment(0, first, route_.total4(), now, false);
    // The status tells whether enterSegment succeeded, as it returns nothing.
    if (fix_.status == GpsFix::kStatusValid) {
        onRoute_ = true;
    }
}

// Places the drive at offset, counted from the segment's start in driving direction, and makes the
// fix for it. Speed, segment and distance left change only when the position could be computed; on
// a failure they keep their old values, but the step still counts and time still moves on.
void TestDriveSource::enterSegment(int32_t speed, int32_t segment, int32_t offset, uint32_t now,
                                   bool atEnd) {
    if (route_.fillSegment(segment, current_) != RouteData::kFound ||
        route_.fillShape(segment, shape_) != RouteData::kFound) {
        missedStep(now);
        return;
    }
    const int32_t count = shape_.pointCount;
    // A heading needs two points; a shape without them is a segment the drive cannot enter.
    if (count < 2) {
        missedStep(now);
        return;
    }
    const bool forward = segment > 0;
    const int32_t index =
        polylineIndexAtDistance(shape_.xs.data(), shape_.ys.data(), count, offset, forward);
    // The heading runs from the point before index to index, seen in driving direction: index 3
    // gives points 2 to 3 forward, and 4 to 3 for a negative segment id.
    int32_t from = forward ? index - 1 : index + 1;
    int32_t to = index;
    // At the edge of the shape the last leg in driving direction is used, which keeps both indexes
    // inside the arrays: with 5 points 3 to 4 forward, 1 to 0 backward.
    if (from < 0 || from >= count || to < 0 || to >= count) {
        from = forward ? count - 2 : 1;
        to = forward ? count - 1 : 0;
    }
    Polyline::Point point;
    std::array<int32_t, 2> degrees{0, 0};
    if (Polyline::pointAtDistance(point, &shape_, forward, offset) == nullptr ||
        !projection_.toDegrees(point.x, point.y, degrees) || (degrees[0] == 0 && degrees[1] == 0)) {
        fix_.status = GpsFix::kStatusNone;
        advanceTime(now);
        fix_.stamp = static_cast<int32_t>(now);
        lastStep_ = now;
        ++fixCount_;
        return;
    }
    // The fix is made afresh, but the simulated clock runs on from the previous fix.
    const int32_t timeOfDay = fix_.timeOfDay;
    fix_.init();
    fix_.timeOfDay = timeOfDay;
    // Distance from here to the route's end: 1000 left at the segment's start and offset 200 give
    // 800.
    remaining_ = current_.remainingDistance - offset;
    fix_.status = GpsFix::kStatusValid;
    fix_.satellites = kSatellites;
    speed_ = speed;
    fix_.speed = speed * 10;
    currentSegment_ = segment;
    fix_.course =
        headingBetween(shape_.xs[static_cast<size_t>(from)], shape_.ys[static_cast<size_t>(from)],
                       shape_.xs[static_cast<size_t>(to)], shape_.ys[static_cast<size_t>(to)]);
    fix_.latitude = degrees[0];
    fix_.longitude = degrees[1];
    endReached_ = atEnd;
    // Must come before lastStep_ is set, since it adds the time since that step.
    advanceTime(now);
    fix_.stamp = static_cast<int32_t>(now);
    lastStep_ = now;
    ++fixCount_;
}

// Finds where the distance driven since the last step ends. In the loop, piece is the length of
// the segment in previous and passed the distance up to its start. With 30 units left in the
// current segment, 70 in the following one and 50 to travel, the loop stops at passed 30 and piece
// 70, and the drive enters the following segment at offset 20.
void TestDriveSource::stepAlongRoute(uint32_t now) {
    if (route_.fillSegment(currentSegment_, current_) != RouteData::kFound) {
        missedStep(now);
        return;
    }
    const uint32_t elapsed = now - lastStep_;
    // 64 bits: after a long pause between two polls speed x elapsed leaves 32 bits.
    const int64_t travel = int64_t{speed_} * elapsed / 1000;
    int64_t passed = 0;
    int64_t piece = 0;
    int32_t best = -1;
    int32_t previous = 0;
    int32_t segment = currentSegment_;
    // Cleared for each step, so that segments seen in an earlier look-ahead do not count as a
    // loop.
    walk_.restart();
    (void)walk_.visit(segment);
    bool firstPass = true;
    bool looped = false;
    while (route_.fillSegment(current_.nextSegment, next_) == RouteData::kFound) {
        if (passed + piece > travel || isEnd(segment)) {
            break;
        }
        passed += piece;
        // Length over driving time, both as differences of what remains: 600 units in 30 give 20.
        // The lower bound of 1 prevents a division by zero.
        const int32_t segmentSpeed = (current_.remainingDistance - next_.remainingDistance) /
                                     std::max(1, current_.remainingTime - next_.remainingTime);
        best = std::max(best, segmentSpeed);
        // Part of the current segment is already driven, so the first pass counts from remaining_
        // and not from the segment's start.
        piece =
            int64_t{firstPass ? remaining_ : current_.remainingDistance} - next_.remainingDistance;
        firstPass = false;
        previous = segment;
        segment = current_.nextSegment;
        // A segment met before means the links loop: the look-ahead ends here.
        if (walk_.visit(segment) != RouteWalk::Step::kNew) {
            looped = true;
            break;
        }
        next_.copyTo(current_);
    }
    const int64_t reached = piece + passed;
    if (reached > travel) {
        const int32_t speed = nextSpeed(best, elapsed);
        if (previous != currentSegment_) {
            // The look-ahead has overwritten current_ with a later segment, so the current one is
            // read again before its offset is worked out.
            enterSegment(speed, previous, static_cast<int32_t>(travel - passed), now, false);
        } else if (route_.fillSegment(currentSegment_, current_) == RouteData::kFound) {
            enterSegment(speed, currentSegment_,
                         static_cast<int32_t>(current_.remainingDistance - remaining_ + travel),
                         now, false);
        } else {
            missedStep(now);
        }
        return;
    }
    if (!looped && isEnd(segment)) {
        best = std::max(best, current_.remainingDistance / std::max(1, current_.remainingTime));
        // Nothing follows the end segment, so what remains at its start is its length.
        const int32_t length = current_.remainingDistance;
        if (segment != currentSegment_) {
            if (length + reached > travel) {
                enterSegment(nextSpeed(best, elapsed), segment,
                             static_cast<int32_t>(travel - reached), now, false);
            } else {
                enterSegment(nextSpeed(0, elapsed), segment, length, now, true);
            }
        } else if (remaining_ + reached > travel) {
            // With length 200, 80 left and 30 to travel, the new offset is 200 - 80 + 30 = 150.
            enterSegment(nextSpeed(best, elapsed), segment,
                         static_cast<int32_t>(length - remaining_ + travel), now, false);
        } else {
            // Travel goes past the end, so the drive is placed exactly on it; atEnd makes later
            // steps stand still.
            enterSegment(nextSpeed(0, elapsed), segment, length, now, true);
        }
        return;
    }
    // The links loop or break off before an end id within the distance to travel; position and
    // speed stay as they were.
    missedStep(now);
}

// Moves the speed towards the scaled target by at most the allowed change. Factor 100 and target
// 20 want 50; from 30 after 1000 ms the change is 5, so the result is 35. The minimum also sets a
// drive moving that started at speed 0.
int32_t TestDriveSource::nextSpeed(int32_t target, uint32_t elapsed) const {
    const int64_t desired = int64_t{speedFactor_} * target / 40;
    // 64 bits: elapsed x 5 leaves 32 bits after a long pause.
    const int64_t change = int64_t{elapsed} * kAccelerationPerSecond / 1000;
    int64_t speed = std::min(desired, int64_t{speed_} + change);
    speed = std::max(speed, int64_t{speed_} - change);
    return static_cast<int32_t>(std::clamp<int64_t>(speed, kMinSpeed, kMaxSpeed));
}

// The position is kept and the fix stays valid, so a halted or finished drive still delivers new
// fixes.
void TestDriveSource::standStill(uint32_t now) {
    speed_ = 0;
    fix_.speed = 0;
    fix_.status = GpsFix::kStatusValid;
    advanceTime(now);
    fix_.stamp = static_cast<int32_t>(now);
    lastStep_ = now;
    ++fixCount_;
}

void TestDriveSource::missedStep(uint32_t now) {
    fix_.status = kStatusMissedStep;
    advanceTime(now);
    fix_.stamp = static_cast<int32_t>(now);
    lastStep_ = now;
    ++fixCount_;
}

// Added as unsigned numbers, so an overflow wraps instead of being undefined.
void TestDriveSource::advanceTime(uint32_t now) {
    fix_.timeOfDay =
        static_cast<int32_t>(static_cast<uint32_t>(fix_.timeOfDay) + (now - lastStep_));
}

}  // namespace kelvor
