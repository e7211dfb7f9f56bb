// The data of the "ItemRefArray" clipboard format in which the Contacts application's site names
// the chosen item: pointer-sized words, the first the item count, the second pointing at the
// item's type id, the third the item's object id.
#pragma once

#include <objbase.h>

#include <cstdint>

namespace kelvor {

struct ItemRefArray {
    uintptr_t count;
    const GUID* type;
    uintptr_t objectId;
};

}  // namespace kelvor
