/*
 * Picks the Location subclass for a kind and hands the caller a new object to own and fill.
 */
#include "places/LocationFactory.h"

#include "foundation/AppLocation.h"
#include "foundation/Location.h"
#include "foundation/RichLocation.h"
#include "foundation/RichLocationContext.h"
#include "foundation/StoredLocation.h"

namespace kelvor {

std::unique_ptr<Location> LocationFactory::makeForKind(int32_t kind, RichLocationContext& places) {
    if (kind == Location::kKindStored) {
        return std::make_unique<StoredLocation>(places);
    }
    if (kind == RichLocation::kKindRich) {
        return std::make_unique<RichLocation>(places);
    }
    // No kind is refused, so the result is never null: -1 gives an AppLocation too.
    return std::make_unique<AppLocation>(places, kind);
}

}  // namespace kelvor
