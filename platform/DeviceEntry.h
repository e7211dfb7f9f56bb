// One (kind, text) pair of the device's identity or sound format lists, as the session
// request sends them to the server.
#pragma once

#include <cstdint>

#include "foundation/String.h"

namespace kelvor {

struct DeviceEntry {
    // Identity kinds: 5 and 12 the own phone number, 7 the IMEI, 9 the IMSI of a registered
    // subscriber, 10 an IMSI otherwise. Sound format entries carry their own ids.
    uint8_t kind = 0;
    String text;
};

}  // namespace kelvor
