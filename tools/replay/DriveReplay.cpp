/*
 * Drives a navigation session through a recorded track without a receiver. A route is encoded into
 * records and fed to the session's route data, whose origin then sets the projection used for
 * printing. Each fix passes through step, which moves the clock, stores the fix in the session,
 * shifts the old tracker status aside and finally calls the observer; both run overloads only loop
 * over step and printLine. The clock, the fix count and the last time of day carry over from one
 * run to the next, so a second run continues the first.
 */
#include "tools/replay/DriveReplay.h"

#include "tools/replay/CaptureReader.h"

#include "foundation/LocationContext.h"
#include "guidance/NavSessionSettings.h"
#include "guidance/RouteData.h"
#include "platform/Image.h"
#include "tools/replay/DriveObserver.h"

#include <cinttypes>
#include <vector>

namespace kelvor {

namespace {

// 86,400,000, which still fits 32 signed bits; times of day here are milliseconds.
constexpr int32_t kMsPerDay = 24 * 3600 * 1000;

// Places of a replay: no texts, formatter or images.
class ReplayPlaces : public LocationContext {
public:
    int32_t contextValue() const override { return 0; }
    const TextSource* textSource() const override { return nullptr; }
    const CoordinateFormatter* coordinateFormatter() const override { return nullptr; }
    void getImage(SharedRef<Image>& out, int32_t, int32_t) override { out.reset(); }
};

// A replay starts without a position from an earlier run and keeps one route.
class ReplaySettings : public NavSessionSettings {
public:
    bool alternativeRoutesEnabled() const override { return false; }
    GpsFix lastKnownPosition() const override { return GpsFix(); }
};

}  // namespace

// The session is built from references to the services, places and settings, so these members must
// stay declared before session_: they are then built first and destroyed last.
DriveReplay::DriveReplay(uint32_t startMs)
    : services_(startMs),
      places_(std::make_unique<ReplayPlaces>()),
      settings_(std::make_unique<ReplaySettings>()),
      session_(std::make_unique<NavSession>(services_, *places_, *settings_)) {}

// Defined here because the header only forward-declares the place and settings types, and
// unique_ptr needs them complete to delete them.
DriveReplay::~DriveReplay() = default;

DriveReplay::RouteLoad DriveReplay::loadRoute(const RouteRecordWriter::Route& route,
                                              int32_t segmentsPerBlock) {
    // The old route goes first, so a route that fails to encode leaves the session with a cleared
    // one.
    RouteData& data = *session_->route;
    data.clear();
    RouteLoad result;
    RouteRecordWriter writer(route);
    std::vector<std::vector<uint8_t>> blocks;
    result.writerStatus = writer.status();
    if (result.writerStatus == RouteRecordWriter::kOk) {
        result.writerStatus = writer.dataBlocks(segmentsPerBlock, blocks);
    }
    if (result.writerStatus != RouteRecordWriter::kOk) {
        return result;
    }
    result.record = data.receiveRecord(RouteData::kHeaderRecord, writer.header());
    // The header record goes before the blocks, and the loop stops at the first refusal so that
    // result.record keeps that answer and no later record overwrites it.
    for (size_t i = 0; i < blocks.size() && result.record == RouteData::kTaken; ++i) {
        result.record = data.receiveRecord(RouteData::kDataBlock, blocks[i]);
    }
    if (result.record == RouteData::kTaken && !writer.pointTable().empty()) {
        result.record = data.receiveRecord(RouteData::kPointTable, writer.pointTable());
    }
    if (result.loaded()) {
        // The order is latitude, longitude, meridian: total2 holds the latitude and total1 the
        // longitude, as TrackRoute fills them. A failed load leaves the former projection in
        // place.
        projection_.setOrigin(data.total2(), data.total1(), data.total3());
    }
    return result;
}

void DriveReplay::step(const GpsFix& fix) {
    // The first fix leaves the clock at its start value, as there is no earlier fix to measure
    // from.
    if (taken_ > 0) {
        uint32_t stepMs = kDefaultStepMs;
        if (fix.timeOfDay >= 0 && lastTimeOfDay_ >= 0) {
            const int32_t delta = fix.timeOfDay - lastTimeOfDay_;
            if (delta >= 0) {
                stepMs = static_cast<uint32_t>(delta);
            } else if (delta < -kMsPerDay / 2) {
                stepMs = static_cast<uint32_t>(delta + kMsPerDay);  // across midnight
            }
            // A smaller step back is a capture that joins recordings: the default step.
        }
        services_.advance(stepMs);
    }
    // Stored even when negative, so the fix after one without a time also takes the default step.
    lastTimeOfDay_ = fix.timeOfDay;
    if (fix.timeOfDay >= 0) {
        services_.setSecondsOfDay(fix.timeOfDay / 1000);
    }
    NavSession& session = *session_;
    GpsFix taken = fix;
    // The stamp is the replay clock, not the fix's own time, so it must be taken after the clock
    // has advanced.
    taken.stamp = static_cast<int32_t>(services_.GetUptimeMillis());
    session.lastFix = taken;
    if (taken.status == GpsFix::kStatusValid) {
        session.previousFix = taken;
    }
    ++session.fixCount;
    // Saved before the observer runs, since the observer writes the new status into trackerStatus.
    session.previousTrackerStatus.assign(session.trackerStatus);
    ++taken_;
    if (observer_ != nullptr) {
        observer_->onFix(taken_ - 1, session);
    }
}

void DriveReplay::run(std::span<const GpsFix> fixes, std::FILE* out) {
    if (out != nullptr) {
        printHeader(out);
    }
    for (const GpsFix& fix : fixes) {
        step(fix);
        if (out != nullptr) {
            printLine(out);
        }
    }
}

void DriveReplay::run(CaptureReader& capture, std::FILE* out) {
    if (out != nullptr) {
        printHeader(out);
    }
    GpsFix fix;
    while (capture.next(fix)) {
        step(fix);
        if (out != nullptr) {
            printLine(out);
        }
    }
}

void DriveReplay::printHeader(std::FILE* out) {
    // The names follow the argument order of printLine; a column added to one must be added to the
    // other at the same place.
    std::fprintf(out,
                 "fix,clock,latitude,longitude,fixX,fixY,speed,course,satellites,fixStatus,"
                 "status,segment,distanceIn,x,y,heading,trackSpeed,remainingDistance,remainingTime,"
                 "bearingToRoute,distanceToRoute\n");
}

void DriveReplay::printLine(std::FILE* out) const {
    const NavSession& session = *session_;
    GpsFix fix;
    if (session.lastFix) {
        fix = *session.lastFix;
    }
    int32_t fixX = -1;
    int32_t fixY = -1;
    // A copy, because toMetres leaves its result in the projection and this method is const. Both
    // columns stay -1 when the fix has no coordinates or cannot be projected.
    GeoProjection projection = projection_;
    if (fix.latitude != GpsFix::kNoCoordinate && fix.longitude != GpsFix::kNoCoordinate &&
        projection.toMetres(fix.latitude, fix.longitude)) {
        fixX = projection.first();
        fixY = projection.second();
    }
    const TrackerStatus& s = session.trackerStatus;
    std::fprintf(out,
                 "%" PRId32 ",%" PRIu32 ",%" PRId32 ",%" PRId32 ",%" PRId32 ",%" PRId32 ",%" PRId32
                 ",%" PRId32 ",%" PRId32 ",%" PRId32 ",%" PRId32 ",%" PRId32 ",%" PRId32 ",%" PRId32
                 ",%" PRId32 ",%" PRId32 ",%" PRId32 ",%" PRId32 ",%" PRId32 ",%" PRId32 ",%" PRId32
                 "\n",
                 taken_ - 1, services_.GetUptimeMillis(), fix.latitude, fix.longitude, fixX, fixY,
                 fix.speed, fix.course, fix.satellites, fix.status, static_cast<int32_t>(s.status),
                 s.segmentId, s.distanceIn, s.x, s.y, s.heading, s.speed, s.remainingDistance,
                 s.remainingTime, s.bearingToRoute, s.distanceToRoute);
}

}  // namespace kelvor
