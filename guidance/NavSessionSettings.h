#pragma once
// What the navigation session reads of the build configuration and the user's settings. The
// core implements it over its configuration and settings; tests and the drive replay fake it.

#include "foundation/GpsFix.h"

namespace kelvor {

class NavSessionSettings {
public:
    virtual ~NavSessionSettings() = default;

    // The configuration's online-traffic flag (customization item 2): traffic alternatives
    // arrive into a second route, so the session keeps one.
    virtual bool alternativeRoutesEnabled() const = 0;
    // The position stored in the settings by the last run (settings tag 15); a cleared fix
    // when there is none.
    virtual GpsFix lastKnownPosition() const = 0;
};

}  // namespace kelvor
