/*
 * Checks the conversion between microdegrees and whole metres around an origin, which must be set,
 * directly or from a route's header, before either direction works. The tests cover the missing
 * origin, the origin read from the header, and a round trip compared with the same projection done
 * in doubles. Positions go in latitude first, but metres come out east first and north second.
 */
#include "guidance/ProjectionHelper.h"

#include <gtest/gtest.h>

#include <cmath>

#include "guidance/RouteData.h"
#include "tests/guidance/RouteFixtures.h"
#include "tests/support/FakeClock.h"

namespace kelvor {
namespace {

// One degree of latitude is 111316 m at this scale, so 10000 microdegrees make 1113 m, the value
// expected in the header test.
constexpr double kMetresPerMicrodegree = 0.111316;
constexpr double kPi = 3.14159265358979323846;

double cosOf(int32_t microdegrees) { return std::cos(microdegrees / 1e6 * kPi / 180.0); }

// The failing calls still write their outputs, and differently: toMetres leaves -1 in both places,
// toDegrees leaves 0. Callers have to go by the returned bool, as (0, 0) is also the origin's own
// position in metres.
TEST(ProjectionHelperTest, WithoutAnOriginNothingIsProjected) {
    ProjectionHelper helper;
    std::array<int32_t, 2> out{5, 5};
    EXPECT_FALSE(helper.toMetres(52000000, 13000000, out));
    EXPECT_EQ(out, (std::array<int32_t, 2>{-1, -1}));
    out = {5, 5};
    EXPECT_FALSE(helper.toDegrees(100, 100, out));
    EXPECT_EQ(out, (std::array<int32_t, 2>{0, 0}));
    EXPECT_FALSE(helper.setOriginFromRoute());
    EXPECT_EQ(helper.shape().pointCount, 0);
}

TEST(ProjectionHelperTest, TheRouteHeaderGivesTheOrigin) {
    FakeClock clock;
    RouteData route(clock);
    test::Graph g = test::straightRoad();
    g.total1 = 13400000;  // longitude
    g.total2 = 52500000;  // latitude
    g.total3 = 13400000;  // meridian
    ASSERT_EQ(test::load(route, g), RouteData::kTaken);
    ProjectionHelper helper;
    helper.setRoute(&route);
    ASSERT_TRUE(helper.setOriginFromRoute());
    std::array<int32_t, 2> out{};
    ASSERT_TRUE(helper.toMetres(52500000, 13400000, out));
    EXPECT_EQ(out, (std::array<int32_t, 2>{0, 0}));
    ASSERT_TRUE(helper.toMetres(52510000, 13400000, out));
    EXPECT_EQ(out, (std::array<int32_t, 2>{0, 1113}));
}

TEST(ProjectionHelperTest, RoundTripsAgreeWithDoubleMathsWithinAMetreOver50Km) {
    struct Origin {
        int32_t latitude;
        int32_t longitude;
        int32_t meridian;
    };
    for (const Origin& o :
         {Origin{52500000, 13400000, 13400000}, Origin{-33900000, 151200000, 151000000},
          Origin{0, 0, 0}, Origin{60000000, -120000000, -121000000}}) {
        ProjectionHelper helper;
        helper.setOrigin(o.latitude, o.longitude, o.meridian);
        // East is measured from the meridian and scaled by the cosine of latitude, so an origin
        // off its meridian has an x of its own to subtract. For the second origin that is 200000 *
        // cos(33.9°), about 166000.
        const double originX = (o.longitude - o.meridian) * cosOf(o.latitude);
        // Points on a grid out to 50 km each way (450000 microdegrees of latitude).
        for (int32_t dy = -450000; dy <= 450000; dy += 90000) {
            for (int32_t dx = -450000; dx <= 450000; dx += 90000) {
                const int32_t latitude = o.latitude + dy;
                // Dividing by the cosine keeps the grid about 50 km wide at every latitude; at 60
                // degrees 450000 becomes 900000 microdegrees of longitude.
                const int32_t longitude =
                    o.longitude + static_cast<int32_t>(dx / cosOf(o.latitude));
                std::array<int32_t, 2> metres{};
                ASSERT_TRUE(helper.toMetres(latitude, longitude, metres));
                // The cosine is taken at the point's latitude, not the origin's; over 50 km north
                // or south the two differ enough to break the one metre limit.
                const double x =
                    ((longitude - o.meridian) * cosOf(latitude) - originX) * kMetresPerMicrodegree;
                const double y = (latitude - o.latitude) * kMetresPerMicrodegree;
                EXPECT_NEAR(metres[0], x, 1.0) << latitude << "," << longitude;
                EXPECT_NEAR(metres[1], y, 1.0) << latitude << "," << longitude;
                std::array<int32_t, 2> back{};
                ASSERT_TRUE(helper.toDegrees(metres[0], metres[1], back));
                // Errors are turned back into metres before they are judged, the longitude one
                // with the cosine, since a microdegree of longitude shrinks away from the equator.
                EXPECT_NEAR((back[0] - latitude) * kMetresPerMicrodegree, 0.0, 1.0);
                EXPECT_NEAR((back[1] - longitude) * cosOf(latitude) * kMetresPerMicrodegree, 0.0,
                            1.0);
            }
        }
    }
}

}  // namespace
}  // namespace kelvor
