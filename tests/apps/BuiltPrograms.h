// The programs of this build that a platform run starts, and the runtime root whose packs it
// copies.
#pragma once

#include "tests/support/PlatformRun.h"

namespace kelvor {

inline PlatformRun::Programs builtPrograms() {
    return {KELVOR_KELVORNAV, KELVOR_NAVSERVER, KELVOR_DEVICESETUP, KELVOR_MEDIA_PLAYER,
            KELVOR_RUNTIME_ROOT};
}

}  // namespace kelvor
