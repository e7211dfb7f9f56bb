/*
 * Turns a text key into the number its bucket is taken from; "a" gives 5381 x 33 + 97 = 177670.
 */
#include "foundation/StringMap.h"

#include <cstdint>

namespace kelvor {

uint32_t hashText(const String& key) {
    const char16_t* units = key.chars();
    if (units == nullptr) {
        return 0;
    }
    uint32_t h = 5381;
    for (; *units != 0; ++units) {
        h = h * 33u + static_cast<uint32_t>(*units);
    }
    return h;
}

}  // namespace kelvor
