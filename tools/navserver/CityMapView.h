#pragma once
// One map view of the stand-in server's city: the view's centre, reference meridian, spans and
// size, its projection from the world to the view's pixels (the one the client's map view
// projection inverts: metres from the view's corner, north up), and its picture: the city's
// roads in the view, the route over them and marks at places.

#include <cstdint>
#include <vector>

#include "foundation/GeoProjection.h"
#include "tools/navserver/CityWorld.h"

namespace kelvor {

class CityMapView {
public:
    struct Spec {
        int32_t latitude = 0;  // the centre, microdegrees
        int32_t longitude = 0;
        int32_t reference = 0;  // the projection's meridian
        int32_t spanX = 0;      // tenths of a metre
        int32_t spanY = 0;
        int32_t width = 0;  // pixels
        int32_t height = 0;
    };

    explicit CityMapView(const Spec& spec);

    // False when the view has no corner: a span or a side below 1, or a centre the projection
    // cannot take.
    bool isValid() const { return valid_; }
    const Spec& spec() const { return spec_; }

    // The pixel of a point (microdegrees); false for an invalid view or a point the
    // projection cannot take.
    [[nodiscard]] bool toPixel(int32_t latitude, int32_t longitude, int64_t& x, int64_t& y) const;
    // The pixel of a point of the world (metres).
    [[nodiscard]] bool toPixel(CityWorld::Point point, int64_t& x, int64_t& y) const;
    // Whether a point of the world lies in the view.
    bool contains(CityWorld::Point point) const;

    // The picture as PNG bytes: the roads, the route's pieces and a mark at each place.
    // False for an invalid view or a size the server does not draw.
    [[nodiscard]] bool draw(const CityWorld& world, const std::vector<CityWorld::Piece>& route,
                            const std::vector<CityWorld::Point>& marks,
                            std::vector<uint8_t>& png) const;

private:
    Spec spec_;
    bool valid_ = false;
    // Metres from the view's corner; toMetres keeps its result in the projection.
    mutable GeoProjection corner_;
};

}  // namespace kelvor
