// Screen 101 on the real core: the canvas' position command opens it with its handler from the
// program's table, and each position update the core forwards shows the session's new fix.
#include "position/screens/GpsInfoScreen.h"

#include "foundation/GpsFix.h"
#include "foundation/TextTable.h"
#include "guidance/NavSession.h"
#include "position/screens/GpsInfoHandler.h"
#include "tests/core/RealCoreFixture.h"
#include "ui/Command.h"
#include "ui/text/TextFormatter.h"

#include <gtest/gtest.h>

namespace kelvor {
namespace {

using realcore::RealCore;
using realcore::text;

TEST(GpsInfoCoreTest, ThePositionCommandOpensItAndForwardedUpdatesShowTheNewFix) {
    RealCore rig;
    rig.device.gpsChoiceText = String("GPS source");
    rig.core->openPositionInfo(0);
    GpsInfoScreen* screen = rig.current<GpsInfoScreen>();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(&screen->handler(), rig.core->createHandler(GpsInfoHandler::kHandlerId));
    EXPECT_EQ(text(screen->title()), text(rig.core->textTable().getText(179)));
    ASSERT_NE(screen->setupCommand(), nullptr);
    EXPECT_EQ(text(screen->setupCommand()->label()), "GPS source");
    EXPECT_EQ(text(String(screen->latitudeText())), "----");

    NavSession& session = *rig.core->navSession();
    GpsFix fix;
    fix.status = GpsFix::kStatusValid;
    fix.latitude = 48117300;
    fix.longitude = 11516666;
    fix.stamp = static_cast<int32_t>(rig.services.GetUptimeMillis());
    session.lastFix = fix;
    session.fixCount = 1;
    rig.core->forwardToCurrentScreen(0, 0);
    EXPECT_EQ(text(String(screen->latitudeText())),
              text(rig.core->textFormatter().formatCoordinate(fix.latitude, 0)));
    EXPECT_NE(text(String(screen->latitudeText())), "----");
}

}  // namespace
}  // namespace kelvor
