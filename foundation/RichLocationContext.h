#pragma once
// What a place from a server-driven screen reaches of the application beyond what every
// place does: the pictures that the screen content holds by name. The core implements it;
// tests fake it.

#include "foundation/LocationContext.h"
#include "foundation/SharedRef.h"
#include "foundation/String.h"

namespace kelvor {

class RichLocationContext : public LocationContext {
public:
    // Sets out to the picture the screen content holds under name (looked up lower-cased),
    // or to an empty reference when there is none.
    virtual void getCdeckImage(SharedRef<Image>& out, const String& name) = 0;
};

}  // namespace kelvor
