#pragma once
// What the navigation session and map display read of the user's settings and the configuration,
// and the one value the main loop writes back (the last valid position). The core implements it
// over its settings and configuration; tests fake it.

#include <array>
#include <cstdint>

#include "foundation/String.h"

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
    // Night colours for the guidance views and the map (day colours when clear).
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
    // The configuration's flag that lets the user choose the network connection.
    virtual bool connectionChoiceEnabled() const = 0;
    // The settings' run-time route-session flag: set while a route session holds the position
    // (the core's session-flag operation clears it).
    virtual bool routeSessionFlag() const = 0;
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

    // What the route session and its NavHelper read and write. Every setter marks the settings
    // to be saved.
    // Settings tag 25: the driver wants traffic information on the route.
    virtual bool trafficOption() const = 0;
    // The developer option that keeps traffic off whatever the driver chose.
    virtual bool trafficDisabled() const = 0;
    // Whether trafficDisabled may switch the map's traffic commands and keys off.
    virtual bool trafficSwitchOffAllowed() const { return true; }
    // The server refused traffic: the traffic option and the route preference byte that asks
    // for traffic go off.
    virtual void switchTrafficOff() = 0;
    // The route request's preference values, sent as they are stored: the traffic-detail flag,
    // the route preference byte (the itinerary also starts again when it changes), the
    // preference byte among the four fixed values, and the extra preference flag.
    virtual bool trafficDetail() const = 0;
    virtual int32_t routePreference() const = 0;
    virtual int32_t requestPreference() const = 0;
    virtual bool extraPreference() const = 0;
    // Settings tags 25 and 18: the two route options that ask for periodic position reports,
    // copied into the navigation session when a drive starts.
    virtual std::array<bool, 2> reportOptions() const = 0;
    // Set once the first route of this installation was computed.
    virtual bool firstRouteDone() const = 0;
    virtual void setFirstRouteDone(bool done) = 0;
    virtual void setViewDimension(int32_t dimension) = 0;
    virtual void setDisplayOption(int32_t option) = 0;
    // The guidance screens' day/night command switches nightMode; a reader without that choice
    // keeps its answer.
    virtual void setNightMode(bool night) { (void)night; }
    // The sound byte: while set, the media player's state may be asked for.
    virtual bool soundOption() const = 0;
    // 0: the route update requests ask the server for its own choice of update.
    virtual int32_t routeUpdatePreference() const = 0;
    // The session configuration's route update interval (reportPeriodMs reads it back).
    virtual void setReportPeriodMs(int32_t ms) = 0;

    // The guidance screens'. The guidance mode stored by the screen shown (400 mode 0, any
    // other id mode 1); guidanceScreenId reads it back.
    virtual void setGuidanceScreenId(int32_t screenId) = 0;
    // Session configuration values that the configuration does not carry yet; these defaults
    // are what a configuration without them means. The sibling flag: the guidance screens
    // form a group of sibling screens.
    virtual bool siblingScreens() const { return false; }
    // Pixels before the street name.
    virtual int32_t streetIndent() const { return 0; }
    // Settings tag 29: a stored position of the device may stand in for a fix (a route to an
    // object of the map, a search around the position). On by default.
    virtual bool storedPositionOption() const { return true; }
    // The application's name, which texts with "<app_name>" show.
    virtual String applicationName() const { return String(); }
    // The guidance screens and the navigation menu add the canvas' confirm command before
    // their own.
    virtual bool sharedConfirmCommand() const { return false; }
    // What the route planning screen reads. The configuration offers route options 4 to 6.
    virtual bool routeOptionsOffered() const { return true; }
    // The configuration's option byte that shows the route planning screen's "Drive from".
    virtual bool driveFromOffered() const { return true; }
    // Places may be sent by SMS: location messaging is configured and its send commands too.
    virtual bool sendBySmsEnabled() const { return true; }
    // The label of the route options row: 440 without route parameters, else 457.
    virtual int32_t routeParamsTextId() const { return 440; }
    // Configuration item 9: on the map browse screen the keys 2, 8, 4 and 6 push the cursor to
    // the middle of an edge. On by default.
    virtual bool edgeKeys() const { return true; }

    // What the navigation menu reads: the layout mode that chooses its rows (configuration
    // item 24), and a server parameter of the session (null when the session holds none).
    virtual int32_t menuLayoutMode() const { return 1; }
    virtual String serverParam(int32_t id) const {
        (void)id;
        return String();
    }
    // What the information and help screens read. The configuration's flags: the help's second
    // entry, the subscriber and device lines, the information paragraph.
    virtual bool helpEntry2Enabled() const { return true; }
    virtual bool showImsi() const { return true; }
    virtual bool showImei() const { return true; }
    virtual bool aboutParagraphEnabled() const { return true; }
    // The client version and its build text joined with ".".
    virtual String versionText() const { return String(); }
    // The version of the resources the client was built with.
    virtual String resourceVersionText() const { return String(); }
    // The stored registration id as one 64-bit value (-1 when there is none).
    virtual int64_t storedId() const { return -1; }
    // The subscriber and device identities the device's identity query stored; null until
    // then.
    virtual String imsi() const { return String(); }
    virtual String imei() const { return String(); }
};

}  // namespace kelvor
