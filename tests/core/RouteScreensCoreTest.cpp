// The route screens on the real core: the program's table builds each of the route lists and
// summaries for the handler that asks for it (the planning handler's alternatives, steps and
// summary; the itinerary handler's itinerary; the NavHelper's route summary and traffic list;
// the navigation handler's update time).
#include <gtest/gtest.h>

#include "core/CustomizationDefaults.h"
#include "navigation/session/ItineraryHandler.h"
#include "navigation/session/NavHelper.h"
#include "navigation/session/NavigationHandler.h"
#include "navigation/session/RoutePlanHandler.h"
#include "navigation/session/RouteSession.h"
#include "screens/ItineraryScreen.h"
#include "screens/RouteTrafficScreen.h"
#include "screens/Screen404.h"
#include "screens/Screen503.h"
#include "screens/Screen504.h"
#include "screens/Screen505.h"
#include "screens/UpdateTimeScreen.h"
#include "tests/core/ItemWriter.h"
#include "tests/core/RealCoreFixture.h"

namespace kelvor {
namespace {

TEST(RouteScreensCoreTest, EachRouteScreenIsBuiltForItsHandler) {
    // The traffic list and the update time come with the online traffic features.
    ItemWriter items;
    items.int32(CustomizationDefaults::kItemTrafficFeatures).byte(1);
    realcore::RealCore rig(items.bytes());
    NavigatorCoreImpl* core = rig.core.get();

    auto* plan = dynamic_cast<RoutePlanHandler*>(core->createHandler(505));
    ASSERT_NE(plan, nullptr);
    // Another handler does not get the planning screens.
    EXPECT_EQ(core->createComponent(Screen505::kScreenId, core->createHandler(405)), nullptr);
    EXPECT_NE(dynamic_cast<Screen505*>(core->createComponent(Screen505::kScreenId, plan)), nullptr);
    EXPECT_NE(dynamic_cast<Screen504*>(core->createComponent(Screen504::kScreenId, plan)), nullptr);
    EXPECT_NE(dynamic_cast<Screen503*>(core->createComponent(Screen503::kScreenId, plan)), nullptr);

    auto* itinerary = dynamic_cast<ItineraryHandler*>(core->createHandler(405));
    ASSERT_NE(itinerary, nullptr);
    EXPECT_EQ(core->createComponent(ItineraryScreen::kScreenId, plan), nullptr);
    EXPECT_NE(dynamic_cast<ItineraryScreen*>(
                  core->createComponent(ItineraryScreen::kScreenId, itinerary)),
              nullptr);

    auto* session = dynamic_cast<RouteSession*>(core->registry()->routeSession());
    ASSERT_NE(session, nullptr);
    session->ensureHelper();
    NavHelper* helper = session->helper();
    ASSERT_NE(helper, nullptr);
    EXPECT_EQ(core->createComponent(Screen404::kScreenId, plan), nullptr);
    EXPECT_NE(dynamic_cast<Screen404*>(helper->itineraryListScreen()), nullptr);
    EXPECT_NE(dynamic_cast<RouteTrafficScreen*>(
                  core->createComponent(RouteTrafficScreen::kScreenId, helper)),
              nullptr);

    auto* navigation = dynamic_cast<NavigationHandler*>(core->createHandler(499));
    ASSERT_NE(navigation, nullptr);
    EXPECT_NE(dynamic_cast<UpdateTimeScreen*>(navigation->updateTimeScreen()), nullptr);
    core->resetScreens(false, true);
}

}  // namespace
}  // namespace kelvor
