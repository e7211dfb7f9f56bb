#include "guidance/NavSession.h"

#include "foundation/AppLocation.h"
#include "guidance/NavSessionSettings.h"
#include "platform/TimeServices.h"

namespace kelvor {

NavSession::NavSession(TimeServices& time, LocationContext& places,
                       const NavSessionSettings& settings)
    : time_(time), places_(places) {
    startLocation = SharedRef<Location>(newPlace(kKindCurrentPosition));
    origin = startLocation;
    destination = SharedRef<Location>(newPlace(Location::kKindUnknown));
    lastFix.emplace();
    lastFix->stamp = static_cast<int32_t>(time_.GetUptimeMillis());
    previousFix = settings.lastKnownPosition();
    createdAt = time_.GetUptimeMillis();
    route = std::make_unique<RouteData>(time_);
    if (settings.alternativeRoutesEnabled()) {
        alternativeRoute = std::make_unique<RouteData>(time_);
        hasAlternativeRoute = 1;
    }
}

NavSession::~NavSession() = default;

std::unique_ptr<Location> NavSession::newPlace(int32_t kind) const {
    return std::make_unique<AppLocation>(places_, kind);
}

void NavSession::currentFix(GpsFix& out, uint32_t maxAgeSeconds, int32_t minFixCount) const {
    if (!lastFix) {
        return;
    }
    out.copy(*lastFix);
    if (out.status != GpsFix::kStatusValid && previousFix) {
        out.copy(*previousFix);
    }
    // A valid fix ages too: a receiver that falls silent sends no record that says so.
    if (maxAgeSeconds != kNoAgeLimit && (out.status == GpsFix::kStatusValid || previousFix)) {
        // The uptime clock wraps, so the age is an unsigned difference; the limit in ms does
        // not fit 32 bits for every age in seconds.
        const uint32_t ageMs = time_.GetUptimeMillis() - static_cast<uint32_t>(out.stamp);
        if (uint64_t{ageMs} > uint64_t{maxAgeSeconds} * 1000) {
            out.status = GpsFix::kStatusNone;
        }
    }
    if (fixCount < minFixCount) {
        out.status = GpsFix::kStatusNone;
    }
}

bool NavSession::hasStoredPosition() const {
    if (!storedPosition) {
        return false;
    }
    // "Later than now" on a wrapping clock: the unsigned difference read as signed.
    const uint32_t ahead = static_cast<uint32_t>(storedPosition->time) - time_.GetUptimeMillis();
    return static_cast<int32_t>(ahead) > 0;
}

void NavSession::clearRouteData() {
    route->clear();
    if (alternativeRoute) {
        alternativeRoute->clear();
    }
}

void NavSession::takeEndPoints(SharedRef<Location>& first, SharedRef<Location>& second) {
    if (first) {
        origin.assign(first);
    }
    if (second) {
        destination.assign(second);
    }
    first.reset();
    second.reset();
}

void NavSession::adoptPendingTarget() {
    origin.assign(startLocation);
    destination = SharedRef<Location>(newPlace(Location::kKindUnknown));
}

}  // namespace kelvor
