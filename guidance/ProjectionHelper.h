#pragma once
// The route's local projection (metres around the origin the route header gives) bundled with
// a scratch segment shape; the main loop owns one and lends it to the tracker, the guidance
// engine, the test drive and the route session.

#include <array>
#include <cstdint>
#include <memory>

#include "foundation/GeoProjection.h"
#include "guidance/SegmentShape.h"

namespace kelvor {

class RouteData;

class ProjectionHelper {
public:
    ProjectionHelper();
    virtual ~ProjectionHelper();
    ProjectionHelper(const ProjectionHelper&) = delete;
    ProjectionHelper& operator=(const ProjectionHelper&) = delete;

    void setOrigin(int32_t latitude, int32_t longitude, int32_t meridian);
    // The origin from the route header: latitude total2, longitude total1, meridian total3.
    // False, and the origin unchanged, without a route.
    bool setOriginFromRoute();
    // (x, y) in metres; false and (-1, -1) without an origin.
    bool toMetres(int32_t latitude, int32_t longitude, std::array<int32_t, 2>& out);
    // (latitude, longitude); false and (0, 0) without an origin or for a point too far out.
    bool toDegrees(int32_t x, int32_t y, std::array<int32_t, 2>& out);

    // The route whose header gives the origin; not owned.
    void setRoute(const RouteData* route) { route_ = route; }
    const RouteData* route() const { return route_; }
    const GeoProjection& projection() const { return projection_; }
    SegmentShape& shape() { return *shape_; }

private:
    GeoProjection projection_;
    const RouteData* route_ = nullptr;
    std::unique_ptr<SegmentShape> shape_;
};

}  // namespace kelvor
