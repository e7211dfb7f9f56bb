#pragma once
// The main loop's view of the user's settings, the configuration and the session: each value
// read where it is kept, and the last valid position written back into the settings.
//
// Values that no setting or configuration item carries take a fixed answer here: the map view's
// default overlay. The GPS reader is always asked of the device services,
// which make one of "no GPS" from a setting they cannot use.

#include <array>
#include <cstdint>

#include "navigation/session/NavigationSettings.h"

namespace kelvor {

class CustomizationDefaults;
class SessionConfig;
class Settings;

class CoreNavigationSettings final : public NavigationSettings {
public:
    // Settings tags the main loop reads.
    static constexpr int32_t kTagAutoRerouteOff = 5;
    static constexpr int32_t kTagKeepBacklight = 12;
    static constexpr int32_t kTagViewDimension = 28;
    static constexpr int32_t kTagDisplayOption = 32;
    static constexpr int32_t kTagStoredPosition = 29;
    // Configuration items.
    static constexpr int32_t kItemOnline = 2;
    static constexpr int32_t kItemIdleTime = 77;
    static constexpr int32_t kItemRouteOptions = 6;
    static constexpr int32_t kItemDriveFrom = 30;
    // The send-by-SMS commands follow location messaging alone: no configuration item
    // switches them separately.
    static constexpr bool kSmsSendCommands = true;
    // No configuration item switches the traffic switch-off off: it works in this build.
    static constexpr bool kTrafficSwitchOff = true;
    static constexpr int32_t kItemEdgeKeys = 9;
    // The display choice of the guidance screen that shows the map (text 400 "Map").
    static constexpr int32_t kMapChoiceText = 400;
    static constexpr int32_t kMapView = 1;
    static constexpr int32_t kManeuverView = 2;
    static constexpr int32_t kMapOverlayMode = 0;

    // All must outlive this object.
    CoreNavigationSettings(Settings& settings, const CustomizationDefaults& config,
                           SessionConfig& session);

    int32_t unitSetting() const override;
    int32_t keepBacklight() const override;
    bool autoRerouteOff() const override;
    bool testDriveMode() const override;
    bool gpsConfigured() const override { return true; }
    // The settings' day-colours flag, kept for the program's run only.
    bool nightMode() const override;
    void setNightMode(bool night) override;
    int32_t viewMode() const override;
    int32_t viewDimension() const override;
    int32_t displayOption() const override;
    int32_t guidanceScreenId() const override;
    bool onlineConfiguration() const override;
    bool connectionChoiceEnabled() const override;
    bool routeSessionFlag() const override;
    int32_t idleTimeMs() const override;
    int32_t reportPeriodMs() const override;
    int32_t mapOverlayMode() const override { return kMapOverlayMode; }
    // The guidance screens 400 and 401 form a group of siblings: their turn-view and map-view
    // commands switch between them.
    bool siblingScreens() const override { return true; }
    std::array<int32_t, 2> lastPosition() const override;
    void storeLastPosition(int32_t latitude, int32_t longitude) override;

    // The route session's values. Traffic is tag 25 (route flag 2), switched off together with
    // tag 37 (the traffic feature flag that follows it) when the server refuses traffic; tag
    // 38, its other follower, is the traffic detail; tag 3 the route choice; tag 18 the second
    // report option. The preference byte among the fixed values, the extra preference, the
    // sound byte and the route-update preference have no setting and keep fixed answers; the
    // first-route byte lives for the program's run.
    bool trafficOption() const override;
    bool trafficDisabled() const override;
    void switchTrafficOff() override;
    bool trafficDetail() const override;
    int32_t routePreference() const override;
    int32_t requestPreference() const override { return kRequestPreference; }
    bool extraPreference() const override { return false; }
    std::array<bool, 2> reportOptions() const override;
    bool firstRouteDone() const override { return firstRouteDone_; }
    void setFirstRouteDone(bool done) override { firstRouteDone_ = done; }
    void setViewDimension(int32_t dimension) override;
    void setDisplayOption(int32_t option) override;
    bool soundOption() const override { return false; }
    int32_t routeUpdatePreference() const override { return kRouteUpdatePreference; }
    void setReportPeriodMs(int32_t ms) override;
    void setGuidanceScreenId(int32_t screenId) override;
    // Tag 29, the one user flag that allows the stored position.
    bool storedPositionOption() const override;
    String applicationName() const override;
    // Configuration items 6 and 30 and the location messaging item; no item carries a
    // separate switch for the send commands (kSmsSendCommands).
    bool routeOptionsOffered() const override;
    bool driveFromOffered() const override;
    bool sendBySmsEnabled() const override;
    bool trafficSwitchOffAllowed() const override { return kTrafficSwitchOff; }
    int32_t routeParamsTextId() const override;
    bool edgeKeys() const override;
    // The menu's layout mode is configuration item 24, the configuration's one "mode value":
    // its default 1 is a valid mode that gives the plain menu.
    int32_t menuLayoutMode() const override;
    String serverParam(int32_t id) const override;
    // The help's second entry is item 3's (the flag that settings tag 18 exists); the other
    // three flags are among the configuration's plain feature flags (items 14 to 16).
    bool helpEntry2Enabled() const override;
    bool showImsi() const override;
    bool showImei() const override;
    bool aboutParagraphEnabled() const override;
    String versionText() const override;
    // The settings' further build text: no phone writes the text pack's version file, since the
    // synchronisations never list that pack, so a file could only ever show an empty version.
    String resourceVersionText() const override;
    int64_t storedId() const override;
    String imsi() const override;
    String imei() const override;

    // The settings screen's readers. The language row needs the language choice (item 12)
    // and at least two languages in the list (item 31); the second language flag that would
    // hide it names no configuration item and reads as clear. Settings tag 20 exists with
    // item 82. The units toggle's non-metric unit is item 26. The traffic switch-off above
    // (set in this build) also lets the session reply's restriction disable the traffic rows.
    bool languageChoiceEnabled() const;
    int32_t languageCount() const;
    bool secondLanguageFlag() const { return kSecondLanguageFlag; }
    bool featureTag20Enabled() const;
    int32_t nonMetricUnit() const;
    static constexpr bool kSecondLanguageFlag = false;

    static constexpr int32_t kItemMenuLayout = 24;
    static constexpr int32_t kItemHelpEntry2 = 3;
    static constexpr int32_t kItemShowImsi = 14;
    static constexpr int32_t kItemShowImei = 15;
    static constexpr int32_t kItemAboutParagraph = 16;

    static constexpr int32_t kTagTrafficFeature = 37;
    static constexpr int32_t kTagTrafficDetail = 38;
    static constexpr int32_t kRequestPreference = 0;
    static constexpr int32_t kRouteUpdatePreference = 1;

private:
    Settings& settings_;
    const CustomizationDefaults& config_;
    SessionConfig& session_;
    bool firstRouteDone_ = false;
};

}  // namespace kelvor
