#pragma once
// Flat projection between microdegrees and metres around an origin: 111316 metres per
// degree, longitudes scaled by the fixed-point cosine of their latitude.

#include <cstdint>

namespace kelvor {

class GeoProjection {
public:
    static constexpr int64_t kMetresPerDegree = 111316;

    GeoProjection() = default;
    virtual ~GeoProjection() = default;
    GeoProjection(const GeoProjection&) = default;
    GeoProjection& operator=(const GeoProjection&) = default;

    // Latitude and longitude of the origin; meridian is the reference longitude that
    // longitudes are measured from (all microdegrees).
    virtual void setOrigin(int32_t latitude, int32_t longitude, int32_t meridian);

    // Metres east (first) and north (second) of the origin. False, and nothing changed,
    // before an origin is set.
    [[nodiscard]] virtual bool toMetres(int32_t latitude, int32_t longitude);

    // Longitude (first) and latitude (second) of a point in metres from the origin. False,
    // and nothing changed, before an origin is set and for a point too far out for 32-bit
    // microdegrees (as beside a pole, where the cosine is a few units).
    [[nodiscard]] virtual bool toDegrees(int64_t x, int64_t y);

    int32_t first() const { return first_; }
    int32_t second() const { return second_; }
    int32_t originLatitude() const { return originLatitude_; }
    int32_t originX() const { return originX_; }
    int32_t meridian() const { return meridian_; }
    bool isValid() const { return valid_; }

private:
    int32_t first_ = 0;
    int32_t second_ = 0;
    int32_t originLatitude_ = 0;
    int32_t originX_ = 0;
    int32_t meridian_ = 0;
    bool valid_ = false;
};

}  // namespace kelvor
