/*
 * Checks the object through which navigation code reads and changes its options, whose values live
 * in the persistent settings, the customization defaults and the session configuration. The
 * fixture loads a small customization pack from fake files and sets one reader over the three
 * stores. The tests write a value on one side and read it on the other, which shows where it is
 * kept and how it is converted. Where a change must mark the settings as unsaved, they are saved
 * first, so that the dirty flag can only come from the call under test.
 */
#include "core/CoreNavigationSettings.h"

#include "core/CustomizationDefaults.h"
#include "core/SessionConfig.h"
#include "core/Settings.h"
#include "foundation/CountedArray.h"
#include "foundation/String.h"
#include "tests/core/ItemWriter.h"
#include "tests/support/FakeSysServices.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace kelvor {
namespace {

class CoreNavigationSettingsTest : public testing::Test {
protected:
    // Runs after the member initialisers, so the settings, the session and the reader already
    // refer to the configuration when the pack is loaded into it. They still have to see its
    // values: the 5000 written here comes back as idleTimeMs.
    CoreNavigationSettingsTest() {
        ItemWriter items;
        items.int32(77).int32(5000).int32(2).byte(1);
        services.files().put(String("res/customization.bin"), items.bytes());
        EXPECT_TRUE(config.loadCustomization(services));
    }

    FakeSysServices services;
    // The order of these members matters: each is constructed from the ones above it, and they are
    // destroyed in reverse.
    CustomizationDefaults config;
    Settings settings{config, services, services, nullptr};
    SessionConfig session{config};
    CoreNavigationSettings reader{settings, config, session};
};

TEST_F(CoreNavigationSettingsTest, DisplayChoiceGivesTheViewAndTheGuidanceScreen) {
    struct Case {
        int32_t choice;  // settings tag 21
        int32_t view;
        int32_t screen;
    };
    const Case cases[] = {{0, CoreNavigationSettings::kMapView, 400},
                          {1, CoreNavigationSettings::kManeuverView, 401}};
    // One reader serves both rounds, so it has to follow a changed setting rather than keep the
    // first answer. The trace names the choice that failed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.choice);
        settings.setValue(Settings::kTagDisplayMode, c.choice);
        EXPECT_EQ(reader.viewMode(), c.view);
        EXPECT_EQ(reader.guidanceScreenId(), c.screen);
    }
}

TEST_F(CoreNavigationSettingsTest, TheRouteSessionsTrafficAndRouteValues) {
    settings.setValue(Settings::kTagTraffic, 1);
    settings.setValue(CoreNavigationSettings::kTagTrafficFeature, 1);
    settings.setValue(Settings::kTagRouteChoice, 2);
    settings.setValue(Settings::kTagRouteFlag, 0);
    EXPECT_TRUE(reader.trafficOption());
    EXPECT_EQ(reader.routePreference(), 2);
    // Traffic is on and the route flag is 0 at this point, which gives the pair true, false.
    EXPECT_EQ(reader.reportOptions(), (std::array<bool, 2>{true, false}));
    (void)settings.save();
    // Has to clear the stored feature tag, not just the reader's answer, and leave the settings
    // dirty so that the change gets saved.
    reader.switchTrafficOff();
    EXPECT_FALSE(reader.trafficOption());
    EXPECT_EQ(settings.value(CoreNavigationSettings::kTagTrafficFeature), 0);
    EXPECT_TRUE(settings.isDirty());
    // The period is kept in the session configuration, not in the settings, and is unsigned there.
    reader.setReportPeriodMs(60000);
    EXPECT_EQ(session.routeUpdateIntervalMs(), 60000u);
    reader.setViewDimension(0);
    EXPECT_EQ(reader.viewDimension(), 0);
}

TEST_F(CoreNavigationSettingsTest, ReadsTheSettingsAndTheConfiguration) {
    settings.setValue(Settings::kTagTestDrive, 1);
    settings.setValue(CoreNavigationSettings::kTagAutoRerouteOff, 1);
    settings.setValue(CoreNavigationSettings::kTagKeepBacklight, 0);
    // The opposite direction to setReportPeriodMs: the value is set on the session and read
    // through the reader, which returns it signed.
    session.setRouteUpdateIntervalMs(90000);
    EXPECT_TRUE(reader.testDriveMode());
    EXPECT_TRUE(reader.autoRerouteOff());
    EXPECT_EQ(reader.keepBacklight(), 0);
    EXPECT_EQ(reader.idleTimeMs(), 5000);
    EXPECT_TRUE(reader.onlineConfiguration());
    EXPECT_EQ(reader.reportPeriodMs(), 90000);
}

TEST_F(CoreNavigationSettingsTest, NightModeIsTheSettingsDayColoursFlag) {
    // Set before the night mode changes and read again afterwards, to show that switching colours
    // leaves the display option alone.
    settings.setValue(CoreNavigationSettings::kTagDisplayOption, 1);
    EXPECT_FALSE(reader.nightMode());
    reader.setNightMode(true);
    EXPECT_TRUE(reader.nightMode());
    EXPECT_FALSE(settings.dayColours());
    EXPECT_EQ(reader.displayOption(), 1);
    // Night mode is the inverse of this flag with no copy of its own, so a change made directly in
    // the settings shows in the reader at once.
    settings.setDayColours(true);
    EXPECT_FALSE(reader.nightMode());
}

TEST_F(CoreNavigationSettingsTest, LastPositionIsKeptInTheSettings) {
    (void)settings.save();
    // Latitude comes first, then longitude, and lastPosition returns them in the same order.
    reader.storeLastPosition(52500000, 13400000);
    EXPECT_TRUE(settings.isDirty());
    EXPECT_EQ(settings.storedFix().latitude, 52500000);
    EXPECT_EQ(reader.lastPosition(), (std::array<int32_t, 2>{52500000, 13400000}));
}

}  // namespace
}  // namespace kelvor

namespace kelvor {
namespace {

TEST_F(CoreNavigationSettingsTest, TheInformationScreensValuesComeFromWhereTheyAreKept) {
    EXPECT_EQ(reader.menuLayoutMode(), 1);
    // An id with no stored parameter gives a null string, not an empty one.
    EXPECT_TRUE(reader.serverParam(7).isNull());
    CountedArray<int16_t> ids(1);
    CountedArray<String> values(1);
    // Ids and values are parallel arrays: the text at index 0 belongs to the id at index 0.
    ids[0] = 7;
    values[0] = String("About");
    session.setServerParams(std::move(ids), std::move(values));
    EXPECT_TRUE(reader.serverParam(7).equals(String("About")));

    EXPECT_TRUE(reader.versionText().equals(String("4.57.42.01.08")));
    // The two 32-bit numbers are the high and low halves of one 64-bit id. The low half must be
    // widened as unsigned: -1 counts as 0xffffffff, giving 0x7fffffffffffffff. Sign extension
    // would spoil the high half.
    settings.setRegistration(0x7fffffff, -1, String());
    EXPECT_EQ(reader.storedId(), INT64_MAX);
    // High half 1 and low half 2 give 4294967296 + 2 = 4294967298.
    settings.setRegistration(1, 2, String());
    EXPECT_EQ(reader.storedId(), (int64_t{1} << 32) + 2);

    EXPECT_TRUE(reader.imsi().isNull());
    settings.setImsi(String("23410"));
    EXPECT_TRUE(reader.imsi().equals(String("23410")));

    // The resources' version is the one the client was built with.
    EXPECT_TRUE(reader.resourceVersionText().equals(String("21")));
}

}  // namespace
}  // namespace kelvor
