#pragma once
// Map from text to a pointer the map does not own; a miss answers the missing pointer (null
// unless another was given).

#include "foundation/StringMap.h"

namespace kelvor {

template <typename T>
using StringPtrMap = HashMap<String, T*, TextKeyPolicy>;

}  // namespace kelvor
