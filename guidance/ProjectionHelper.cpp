/*
 * Converts between degrees and local metres by handing each request to one GeoProjection and
 * copying its pair of results into the caller's array. An origin has to be set first, directly or
 * through setRoute followed by setOriginFromRoute.
 */
#include "guidance/ProjectionHelper.h"

#include "guidance/RouteData.h"

namespace kelvor {

ProjectionHelper::ProjectionHelper() : shape_(std::make_unique<SegmentShape>()) {}

// The shape goes first, then the projection (members in reverse order).
ProjectionHelper::~ProjectionHelper() = default;

void ProjectionHelper::setOrigin(int32_t latitude, int32_t longitude, int32_t meridian) {
    projection_.setOrigin(latitude, longitude, meridian);
}

bool ProjectionHelper::setOriginFromRoute() {
    if (route_ == nullptr) {
        return false;
    }
    setOrigin(route_->total2(), route_->total1(), route_->total3());
    return true;
}

bool ProjectionHelper::toMetres(int32_t latitude, int32_t longitude, std::array<int32_t, 2>& out) {
    // first() and second() are read only after the conversion succeeded; a failure writes the
    // fixed pair instead of an older result.
    if (!projection_.toMetres(latitude, longitude)) {
        out = {-1, -1};
        return false;
    }
    out = {projection_.first(), projection_.second()};
    return true;
}

bool ProjectionHelper::toDegrees(int32_t x, int32_t y, std::array<int32_t, 2>& out) {
    if (!projection_.toDegrees(int64_t{x}, int64_t{y})) {
        out = {0, 0};
        return false;
    }
    // The projection answers longitude first.
    out = {projection_.second(), projection_.first()};
    return true;
}

}  // namespace kelvor
