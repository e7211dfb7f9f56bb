#pragma once
// Replays a drive fix by fix against a navigation session, as the main loop would take the
// fixes of a receiver: the route is handed to the session's route data as records written by
// RouteRecordWriter, a clock is stepped by each fix's time, and each fix becomes the session's
// newest fix before an observer (the route tracker) sees it. It can print one line per fix:
// the fix and the tracker status it produced. Tests, benchmarks and the replaydrive tool share it.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>

#include "foundation/GeoProjection.h"
#include "foundation/GpsFix.h"
#include "guidance/NavSession.h"
#include "guidance/RouteData.h"
#include "tools/replay/ReplayServices.h"
#include "tools/routecodec/RouteRecordWriter.h"

namespace kelvor {

class CaptureReader;
class DriveObserver;
class LocationContext;
class NavSessionSettings;

class DriveReplay {
public:
    // The clock's step for a fix that carries no usable time of day.
    static constexpr uint32_t kDefaultStepMs = 1000;

    // loadRoute's answer: each side's own code. The route data's answer counts only when the
    // writer encoded the route.
    struct RouteLoad {
        int32_t writerStatus = RouteRecordWriter::kOk;
        RouteData::RecordResult record =
            RouteData::kTaken;  // the first record refused, else kTaken
        [[nodiscard]] bool loaded() const {
            return writerStatus == RouteRecordWriter::kOk && record == RouteData::kTaken;
        }
    };

    explicit DriveReplay(uint32_t startMs = 0);
    ~DriveReplay();
    DriveReplay(const DriveReplay&) = delete;
    DriveReplay& operator=(const DriveReplay&) = delete;

    // Clears the session's route and hands it the route's header, data blocks and point table
    // (when the route builds its tile quadtree); also sets
    // the projection to the route's origin.
    [[nodiscard]] RouteLoad loadRoute(const RouteRecordWriter::Route& route,
                                      int32_t segmentsPerBlock = 16);

    // Takes one fix: the clock moves on by the time since the previous fix (across midnight
    // too; kDefaultStepMs when either has no time of day or the time went back, as where a
    // capture joins two recordings), the fix is stamped, becomes the session's newest fix and,
    // when valid, its last valid one; the fix count rises, the tracker status moves to the
    // previous one, and the observer sees the session.
    void step(const GpsFix& fix);
    // Steps through the fixes; with out, prints the header and one line per fix.
    void run(std::span<const GpsFix> fixes, std::FILE* out);
    // The same for the fixes a capture reader hands out, one at a time.
    void run(CaptureReader& capture, std::FILE* out);

    void setObserver(DriveObserver* observer) { observer_ = observer; }
    NavSession& session() { return *session_; }
    ReplayServices& services() { return services_; }
    // Degrees to and from the loaded route's metres.
    const GeoProjection& projection() const { return projection_; }
    int32_t fixesTaken() const { return taken_; }

    static void printHeader(std::FILE* out);
    // The fix and the session's tracker status as one line.
    void printLine(std::FILE* out) const;

private:
    ReplayServices services_;
    std::unique_ptr<LocationContext> places_;
    std::unique_ptr<NavSessionSettings> settings_;
    std::unique_ptr<NavSession> session_;
    GeoProjection projection_;
    DriveObserver* observer_ = nullptr;
    int32_t taken_ = 0;
    int32_t lastTimeOfDay_ = -1;
};

}  // namespace kelvor
