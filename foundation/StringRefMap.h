#pragma once
// Map from text to a shared object; a miss answers the map's missing reference (empty unless
// another was given).

#include "foundation/SharedRef.h"
#include "foundation/StringMap.h"

namespace kelvor {

template <typename T>
using StringRefMap = HashMap<String, SharedRef<T>, TextKeyPolicy>;

}  // namespace kelvor
