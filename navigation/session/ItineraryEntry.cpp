/*
 * Blanks an itinerary entry for reuse, keeping only the sign value passed.
 */
#include "navigation/session/ItineraryEntry.h"

namespace kelvor {

void ItineraryEntry::reset(int32_t value) {
    flag = 0;
    signValue = value;
    distance = 0;
    names = String(u"");
    index = kNone;
}

}  // namespace kelvor
