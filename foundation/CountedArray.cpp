/*
 * Plain-function forms of the counted array's construction and resizing for fixed element types; a
 * resize never keeps old elements, even when the count grows.
 */
#include "foundation/CountedArray.h"

namespace kelvor {

ByteArray newByteArray(int32_t count) { return ByteArray(count); }

ShortArray newShortArray(int32_t count) { return ShortArray(count); }

void resizeShortArray(ShortArray& array, int32_t count) { array.resize(count); }

void resizeIntArray(IntArray& array, int32_t count) { array.resize(count); }

LongArray newLongArray(int32_t count) { return LongArray(count); }

void resizeLongArray(LongArray& array, int32_t count) { array.resize(count); }

}  // namespace kelvor
