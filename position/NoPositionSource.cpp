/*
 * Resets the caller's fix, so no earlier position stays in it, and answers count 0.
 */
#include "position/NoPositionSource.h"

namespace kelvor {

uint32_t NoPositionSource::getFix(GpsFix& out) {
    out.init();
    out.status = GpsFix::kStatusNone;
    return 0;
}

}  // namespace kelvor
