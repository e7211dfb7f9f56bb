#pragma once
// What the guidance screen and its instrument widgets work with: the core, the navigation
// session whose display record they show, and the settings reader (navigation/ reaches the
// user's settings only through it). Also the indexes of the configuration's font set that they
// draw in.

#include <cstdint>

namespace kelvor {

class NavSession;
class NavigatorCore;
class NavigationSettings;
class NavStateRecord;

struct GuidanceScreenContext {
    // Indexes of the session configuration's font set (style, size code).
    static constexpr int32_t kPlainSmall = 0;
    static constexpr int32_t kPlainMedium = 1;
    static constexpr int32_t kPlainLarge = 2;
    static constexpr int32_t kPlainHuge = 3;  // size code 36
    static constexpr int32_t kBoldSmall = 4;
    static constexpr int32_t kBoldMedium = 5;
    static constexpr int32_t kBoldLarge = 6;

    NavigatorCore& core;
    NavSession& session;
    NavigationSettings& settings;

    // The day-colour byte is the night-mode setting negated; every reader asks here.
    bool dayColours() const;
    // Metric unless the settings' unit byte says otherwise.
    bool metricUnits() const;
    // The navigation session's display record.
    NavStateRecord& state() const;
};

}  // namespace kelvor
