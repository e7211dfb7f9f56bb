// The guidance screen's link over the real route session: the open-panel requests of the two
// guidance screens.

#include "navigation/RouteSessionGuidance.h"

#include "tests/navigation/RouteSessionFixture.h"

namespace kelvor::test {
namespace {

class RouteSessionGuidanceTest : public RouteSessionFixture {
protected:
    RouteSessionGuidance link{routeSession};
};

TEST_F(RouteSessionGuidanceTest, EachGuidanceScreenTakesItsOwnOpenPanelRequest) {
    EXPECT_FALSE(link.openPanelRequested(400));
    routeSession.setGuidanceStartFlags();
    EXPECT_TRUE(link.openPanelRequested(400));
    EXPECT_TRUE(link.openPanelRequested(401));
    EXPECT_FALSE(link.openPanelRequested(402));
    link.clearOpenPanelRequest(401);
    EXPECT_TRUE(link.openPanelRequested(400));
    EXPECT_FALSE(link.openPanelRequested(401));
    link.clearOpenPanelRequest(402);  // no other screen's request to clear
    EXPECT_TRUE(link.openPanelRequested(400));
    link.clearOpenPanelRequest(400);
    EXPECT_FALSE(link.openPanelRequested(400));
}

}  // namespace
}  // namespace kelvor::test
