#pragma once
// What the navigation session and map display read of the user's settings and the configuration,
// and the one value the main loop writes back (the last valid position). The core implements it
// over its settings and configuration; tests fake it.

#include <array>
#include <cstdint>

namespace kelvor {

class NavigationSettings {
public:
    virtual ~NavigationSettings() = default;

    // Settings tag 6: 0 metric.
    virtual int32_t unitSetting() const = 0;
    // Settings tag 12: 0 off, 1 while navigating, any other value leaves the backlight alone.
    virtual int32_t keepBacklight() const = 0;
    // Settings tag 5: set when the driver switched automatic rerouting off.
    virtual bool autoRerouteOff() const = 0;
    virtual bool testDriveMode() const = 0;
    // A GPS receiver is configured.
    virtual bool gpsConfigured() const = 0;
    virtual bool nightMode() const = 0;
    // 1 map view, else the maneuver view.
    virtual int32_t viewMode() const = 0;
    // Settings tag 28: 0 2D.
    virtual int32_t viewDimension() const = 0;
    // Settings tag 32.
    virtual int32_t displayOption() const = 0;
    // 400 or 401, by the guidance screen mode.
    virtual int32_t guidanceScreenId() const = 0;
    // The configuration's online (traffic) flag.
    virtual bool onlineConfiguration() const = 0;
    // The idle time after which the network session closes; 0 never.
    virtual int32_t idleTimeMs() const = 0;
    // The route update interval of the session configuration.
    virtual int32_t reportPeriodMs() const = 0;
    // The map view's overlay mode for showMap.
    virtual int32_t mapOverlayMode() const = 0;
    // The last position kept in the settings (microdegrees).
    virtual std::array<int32_t, 2> lastPosition() const = 0;
    // Keeps a new last position and marks the settings to be saved.
    virtual void storeLastPosition(int32_t latitude, int32_t longitude) = 0;
};

}  // namespace kelvor
