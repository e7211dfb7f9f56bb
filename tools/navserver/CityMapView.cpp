/*
 * Turns places of the city into pixels of one map view and paints that view as a PNG. The
 * constructor fixes the projection's origin at the view's south-west corner, and every pixel is
 * then worked out from metres east and north of that corner. If the corner cannot be found, the
 * view stays invalid, and both the pixel conversion and the drawing return false. Drawing goes in
 * layers, later ones covering earlier ones: roads from minor to major, then the route, then the
 * marks.
 */
#include "tools/navserver/CityMapView.h"

#include "tools/navserver/MapPicture.h"

namespace kelvor {

namespace {

constexpr MapPicture::Colour kLand{236, 232, 220};
constexpr MapPicture::Colour kStreet{255, 255, 255};
constexpr MapPicture::Colour kAvenue{250, 220, 120};
constexpr MapPicture::Colour kMotorway{230, 140, 60};
constexpr MapPicture::Colour kRoute{40, 90, 220};
constexpr MapPicture::Colour kMark{200, 30, 30};

MapPicture::Colour colourOf(int32_t roadClass) {
    // The comparisons rely on class numbers rising from major roads to minor ones, as does the
    // loop in draw that counts down from streets to motorways.
    if (roadClass <= CityWorld::kClassRing) return kMotorway;
    if (roadClass <= CityWorld::kClassRoundabout) return kAvenue;
    return kStreet;
}

int32_t widthOf(int32_t roadClass) { return roadClass <= CityWorld::kClassAvenue ? 4 : 2; }

}  // namespace

CityMapView::CityMapView(const Spec& spec) : spec_(spec) {
    if (spec.spanX < 1 || spec.spanY < 1 || spec.width < 1 || spec.height < 1) {
        return;
    }
    // The corner lies half a span (span / 20 metres) west and south of the centre, found as
    // the client finds it, so that both sides agree on every pixel.
    GeoProjection centre;
    centre.setOrigin(spec.latitude, spec.longitude, spec.reference);
    if (!centre.toDegrees(-(int64_t{spec.spanX} / 20), -(int64_t{spec.spanY} / 20))) {
        return;
    }
    // The projection keeps its result with the east-west value first, so second() is the latitude
    // and first() the longitude.
    corner_.setOrigin(centre.second(), centre.first(), spec.reference);
    valid_ = true;
}

bool CityMapView::toPixel(int32_t latitude, int32_t longitude, int64_t& x, int64_t& y) const {
    if (!valid_ || !corner_.toMetres(latitude, longitude)) return false;
    const int64_t w = spec_.width;
    const int64_t h = spec_.height;
    // Spans are in tenths of a metre, hence the factor 10. With a width of 400 and a spanX of 8000
    // (800 metres), a point 200 metres east of the corner gets x = 400 * 200 * 10 / 8000 = 100.
    x = w * corner_.first() * 10 / spec_.spanX;
    // Pixel rows count downwards while metres count northwards, so the height is turned over: a
    // point level with the corner gets y = height.
    y = h - h * corner_.second() * 10 / spec_.spanY;
    return true;
}

bool CityMapView::toPixel(CityWorld::Point point, int64_t& x, int64_t& y) const {
    int32_t latitude = 0;
    int32_t longitude = 0;
    return CityWorld::toDegrees(point, latitude, longitude) && toPixel(latitude, longitude, x, y);
}

bool CityMapView::contains(CityWorld::Point point) const {
    int64_t x = 0;
    int64_t y = 0;
    // The right and bottom borders are outside: x equal to the width or y equal to the height does
    // not count.
    return toPixel(point, x, y) && x >= 0 && y >= 0 && x < spec_.width && y < spec_.height;
}

bool CityMapView::draw(const CityWorld& world, const std::vector<CityWorld::Piece>& route,
                       const std::vector<CityWorld::Point>& marks,
                       std::vector<uint8_t>& png) const {
    if (!valid_) return false;
    MapPicture picture(spec_.width, spec_.height, kLand);
    if (picture.isEmpty()) return false;
    const auto polyline = [&](const std::vector<CityWorld::Point>& shape, int32_t thickness,
                              MapPicture::Colour colour) {
        int64_t px = 0;
        int64_t py = 0;
        bool have = false;
        for (const CityWorld::Point& point : shape) {
            int64_t x = 0;
            int64_t y = 0;
            // A point that does not project breaks the line; the next good point starts a new one,
            // so no stroke is drawn across the gap.
            if (!toPixel(point, x, y)) {
                have = false;
                continue;
            }
            if (have) picture.line(px, py, x, y, thickness, colour);
            px = x;
            py = y;
            have = true;
        }
    };
    // Minor roads first, so that the major ones run over them at junctions.
    for (int32_t roadClass = CityWorld::kClassStreet; roadClass >= CityWorld::kClassMotorway;
         --roadClass) {
        // Each pass goes over all edges and draws one class, so a street whose class lies outside
        // the loop's range is not drawn.
        for (const CityWorld::Edge& edge : world.edges()) {
            const CityWorld::Street& street = world.streets()[static_cast<size_t>(edge.street)];
            if (street.roadClass == roadClass) {
                polyline(edge.shape, widthOf(roadClass), colourOf(roadClass));
            }
        }
    }
    for (const CityWorld::Piece& piece : route) {
        polyline(world.pieceShape(piece), 3, kRoute);
    }
    for (const CityWorld::Point& mark : marks) {
        int64_t x = 0;
        int64_t y = 0;
        // A mark that does not project is left out without failing the picture.
        if (toPixel(mark, x, y)) picture.dot(x, y, 7, kMark);
    }
    return picture.encodePng(png);
}

}  // namespace kelvor
