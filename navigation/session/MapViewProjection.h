#pragma once
// The projection of a received map view: the geographic projection around the view's corner,
// plus the view's size in pixels, its spans and its rotation, so that screen points of the view
// and map coordinates convert both ways.

#include <array>
#include <cstdint>

#include "foundation/GeoProjection.h"

namespace kelvor {

class MapViewProjection : public GeoProjection {
public:
    // Zoom levels: span 200 x 2^index for index 0..12.
    static constexpr int32_t kZoomLevels = 13;
    static constexpr int32_t kBaseSpan = 200;
    // A request at a zoom index asks for this many times its span in both directions.
    static constexpr int32_t kRequestFactor = 10;
    // One in the units of the stored cosine and sine.
    static constexpr int32_t kUnitShift = 9;
    static constexpr int32_t kUnit = 1 << kUnitShift;

    // The span of a zoom index; 0 for an index outside 0..12.
    static int32_t zoomSpan(int32_t index);
    // The span a request at a zoom index asks for; 0 outside 0..12.
    static int32_t requestSpan(int32_t index) { return zoomSpan(index) * kRequestFactor; }
    // The angle the view is turned back by: the negated view angle brought into 0..359.
    static int32_t rotationFor(int32_t viewAngle);

    // Origin (the view's corner), spans in tenths of a metre, and the view's angle in degrees.
    void setView(int32_t latitude, int32_t longitude, int32_t reference, int32_t spanX,
                 int32_t spanY, int32_t angle);
    void setSize(int32_t width, int32_t height) {
        width_ = width;
        height_ = height;
    }

    // The map point (latitude, longitude) of a screen point of the view, stored as the last
    // point. False, and the last point (-1, -1), without an origin, with a span or a size of 0,
    // or for a point that has no coordinates.
    [[nodiscard]] bool screenToMap(int32_t x, int32_t y);
    // The screen point (x, y) of a map point, stored as the last point; true when it lies at
    // least margin pixels inside the view. False, and (-1, -1), without an origin or with a span
    // or a size of 0.
    [[nodiscard]] bool mapToScreen(int32_t latitude, int32_t longitude, int32_t margin);

    const std::array<int32_t, 2>& lastPoint() const { return last_; }
    int32_t rotation() const { return rotation_; }
    int32_t cosine() const { return cos_; }
    int32_t sine() const { return sin_; }
    int32_t spanX() const { return spanX_; }
    int32_t spanY() const { return spanY_; }
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }

private:
    bool fail();

    int32_t spanX_ = 0;
    int32_t spanY_ = 0;
    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t rotation_ = 0;
    int32_t cos_ = kUnit;
    int32_t sin_ = 0;
    std::array<int32_t, 2> last_{-1, -1};
};

}  // namespace kelvor
