/*
 * Empties a record for reuse and asks its vector to release the memory.
 */
#include "guidance/BoundedRecord.h"

namespace kelvor {

void BoundedRecord::clear() {
    count = 0;
    ids[0] = ids[1] = kNone;
    minX = minY = maxX = maxY = kEmptyCorner;
    indexes[0] = indexes[1] = kNone;
    items.clear();
    items.shrink_to_fit();
}

}  // namespace kelvor
