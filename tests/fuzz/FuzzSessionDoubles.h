// What the fuzz targets that drive the route session's handlers share: a place context without
// texts or pictures and session settings without alternatives or a stored position.
#pragma once

#include "foundation/GpsFix.h"
#include "foundation/LocationContext.h"
#include "guidance/NavSessionSettings.h"

namespace kelvor::fuzz {

class Places final : public LocationContext {
public:
    int32_t contextValue() const override { return 0; }
    const TextSource* textSource() const override { return nullptr; }
    const CoordinateFormatter* coordinateFormatter() const override { return nullptr; }
    void getImage(SharedRef<Image>& out, int32_t, int32_t) override { out.reset(); }
};

class NoStoredPosition final : public NavSessionSettings {
public:
    bool alternativeRoutesEnabled() const override { return false; }
    GpsFix lastKnownPosition() const override { return GpsFix(); }
};

}  // namespace kelvor::fuzz
