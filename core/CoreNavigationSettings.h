#pragma once
// The main loop's view of the user's settings, the configuration and the session: each value
// read where it is kept, and the last valid position written back into the settings.
//
// Values that no setting or configuration item carries take a fixed answer here: day colours,
// and the map view's default overlay. The GPS reader is always asked of the device services,
// which make one of "no GPS" from a setting they cannot use.

#include <array>
#include <cstdint>

#include "navigation/NavigationSettings.h"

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
    // Configuration items.
    static constexpr int32_t kItemOnline = 2;
    static constexpr int32_t kItemIdleTime = 77;
    // The display choice of the guidance screen that shows the map (text 400 "Map").
    static constexpr int32_t kMapChoiceText = 400;
    static constexpr int32_t kMapView = 1;
    static constexpr int32_t kManeuverView = 2;
    // No setting holds a night choice: the guidance views draw in day colours.
    static constexpr bool kNightMode = false;
    static constexpr int32_t kMapOverlayMode = 0;

    // All three must outlive this object.
    CoreNavigationSettings(Settings& settings, const CustomizationDefaults& config,
                           const SessionConfig& session);

    int32_t unitSetting() const override;
    int32_t keepBacklight() const override;
    bool autoRerouteOff() const override;
    bool testDriveMode() const override;
    bool gpsConfigured() const override { return true; }
    bool nightMode() const override { return kNightMode; }
    int32_t viewMode() const override;
    int32_t viewDimension() const override;
    int32_t displayOption() const override;
    int32_t guidanceScreenId() const override;
    bool onlineConfiguration() const override;
    int32_t idleTimeMs() const override;
    int32_t reportPeriodMs() const override;
    int32_t mapOverlayMode() const override { return kMapOverlayMode; }
    std::array<int32_t, 2> lastPosition() const override;
    void storeLastPosition(int32_t latitude, int32_t longitude) override;

private:
    Settings& settings_;
    const CustomizationDefaults& config_;
    const SessionConfig& session_;
};

}  // namespace kelvor
