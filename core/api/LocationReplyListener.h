// What a caller of the core's own server requests (the device identity, the place at a point)
// hears: the place that came back, or the text of the failure. The listener of a request is
// told once and then forgotten.
#pragma once

#include "foundation/SharedRef.h"
#include "foundation/String.h"

namespace kelvor {

class Location;

class LocationReplyListener {
public:
    virtual ~LocationReplyListener() = default;

    // The place of the answer; an empty holder when the answer carried none.
    virtual void onLocation(const SharedRef<Location>& location) = 0;
    // The request failed; text says why (empty when the failure was shown already or has no
    // text).
    virtual void onLocationError(const String& text) = 0;
};

}  // namespace kelvor
