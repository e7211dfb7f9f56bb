#include "foundation/GeoProjection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>

namespace kelvor {
namespace {

double radiansOf(int64_t microdegrees) {
    return static_cast<double>(microdegrees) * std::numbers::pi / 180e6;
}

TEST(GeoProjectionTest, NothingConvertsBeforeAnOrigin) {
    GeoProjection projection;
    EXPECT_FALSE(projection.isValid());
    EXPECT_FALSE(projection.toMetres(1000000, 1000000));
    EXPECT_FALSE(projection.toDegrees(1000, 1000));
    EXPECT_EQ(projection.first(), 0);
    EXPECT_EQ(projection.second(), 0);
    EXPECT_EQ(projection.originLatitude(), 0);
    EXPECT_EQ(projection.originX(), 0);
    EXPECT_EQ(projection.meridian(), 0);
}

TEST(GeoProjectionTest, OneDegreeNorthOfTheEquator) {
    GeoProjection projection;
    projection.setOrigin(0, 0, 0);
    ASSERT_TRUE(projection.toMetres(1000000, 0));
    EXPECT_EQ(projection.first(), 0);
    EXPECT_EQ(projection.second(), 111316);
    ASSERT_TRUE(projection.toMetres(0, -1000000));
    EXPECT_EQ(projection.first(), -111316);
    EXPECT_EQ(projection.second(), 0);
}

TEST(GeoProjectionTest, OriginIsScaledByItsCosine) {
    GeoProjection projection;
    // cos(60 degrees) is exactly one half in the fixed-point cosine.
    projection.setOrigin(60000000, 14000001, 13000000);
    EXPECT_EQ(projection.originLatitude(), 60000000);
    EXPECT_EQ(projection.meridian(), 13000000);
    EXPECT_EQ(projection.originX(), 500001);  // 500000.5 rounded away from zero
    projection.setOrigin(60000000, 11999999, 13000000);
    EXPECT_EQ(projection.originX(), -500001);
}

// Metres from the origin as the double-precision formulas give them: longitudes shrink
// with the cosine of their own latitude.
void expectNearLibm(const GeoProjection& projection, int32_t latitude, int32_t longitude,
                    int32_t originLatitude, int32_t originLongitude, int32_t meridian) {
    const double originA = (originLongitude - meridian) * std::cos(radiansOf(originLatitude));
    const double a = (longitude - meridian) * std::cos(radiansOf(latitude));
    const double x = (a - originA) * 0.111316;
    const double y = (latitude - originLatitude) * 0.111316;
    EXPECT_NEAR(projection.first(), x, 1.0) << latitude << "," << longitude;
    EXPECT_NEAR(projection.second(), y, 1.0) << latitude << "," << longitude;
}

TEST(GeoProjectionTest, MetresMatchLibmAndConvertBack) {
    struct Origin {
        int32_t latitude, longitude, meridian;
    };
    const Origin origins[] = {{52520000, 13405000, 13000000},
                              {-33868800, 151209300, 151000000},
                              {0, 0, 0},
                              {64146000, -21942000, -21000000}};
    // Offsets of about 1, 30 and 100 km in each direction.
    const int32_t offsets[][2] = {
        {0, 0},     {9000, 14000}, {270000, -450000}, {-900000, 900000}, {-270000, -1400000},
        {898000, 1}};
    for (const Origin& o : origins) {
        GeoProjection projection;
        projection.setOrigin(o.latitude, o.longitude, o.meridian);
        for (const auto& offset : offsets) {
            const int32_t latitude = o.latitude + offset[0];
            const int32_t longitude = o.longitude + offset[1];
            ASSERT_TRUE(projection.toMetres(latitude, longitude));
            expectNearLibm(projection, latitude, longitude, o.latitude, o.longitude, o.meridian);
            const int32_t x = projection.first();
            const int32_t y = projection.second();

            // Back to degrees: within the metre the forward rounding lost.
            ASSERT_TRUE(projection.toDegrees(x, y));
            EXPECT_NEAR(projection.second(), latitude, 5) << latitude;
            EXPECT_NEAR((projection.first() - longitude) * std::cos(radiansOf(latitude)), 0.0, 6.0)
                << longitude;
            // And metres survive the trip through degrees exactly.
            ASSERT_TRUE(projection.toMetres(projection.second(), projection.first()));
            EXPECT_EQ(projection.first(), x);
            EXPECT_EQ(projection.second(), y);
        }
    }
}

TEST(GeoProjectionTest, DegreesFailCleanlyWhereNoLongitudeFits) {
    struct Case {
        int32_t originLatitude;
        int64_t x, y;
    };
    const Case cases[] = {
        {89999999, 1000, 0},   // the cosine there is a few units: far beyond 180 degrees
        {90000000, -1000, 0},  // the pole itself
        {-90000000, 1000, 0},        {0, 0, 1000000000},  // latitude beyond 32-bit microdegrees
        {0, int64_t{1} << 41, 0},                         // metres beyond any map
        {0, 0, -(int64_t{1} << 62)},
    };
    for (const Case& c : cases) {
        GeoProjection projection;
        projection.setOrigin(c.originLatitude, 5000000, 0);
        ASSERT_TRUE(projection.toMetres(c.originLatitude, 5000000));
        const int32_t first = projection.first();
        const int32_t second = projection.second();
        EXPECT_FALSE(projection.toDegrees(c.x, c.y))
            << c.originLatitude << " " << c.x << " " << c.y;
        EXPECT_EQ(projection.first(), first);
        EXPECT_EQ(projection.second(), second);
    }
    // At the pole the origin's own point still converts: every longitude meets there.
    GeoProjection pole;
    pole.setOrigin(90000000, 0, 0);
    ASSERT_TRUE(pole.toDegrees(0, 0));
    EXPECT_EQ(pole.first(), 0);
    EXPECT_EQ(pole.second(), 90000000);
}

}  // namespace
}  // namespace kelvor
