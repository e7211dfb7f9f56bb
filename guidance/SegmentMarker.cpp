/*
 * Clears a marker by assigning a default-constructed one, which restores the member initialisers.
 */
#include "guidance/SegmentMarker.h"

namespace kelvor {

void SegmentMarker::init() { *this = SegmentMarker{}; }

}  // namespace kelvor
