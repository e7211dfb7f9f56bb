#pragma once
// A vector of texts; its items start, and are cleared to, null strings.

#include "foundation/String.h"
#include "foundation/Vector.h"

namespace kelvor {

using StringList = Vector<String>;

}  // namespace kelvor
