#pragma once
// A vector of shared references; clearing it releases every reference.

#include "foundation/SharedRef.h"
#include "foundation/Vector.h"

namespace kelvor {

template <typename T>
using SharedRefVector = Vector<SharedRef<T>>;

}  // namespace kelvor
