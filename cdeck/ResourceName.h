// The one check that every path the server-driven screens build passes: names of pages,
// pictures and history files come from documents and from the server, and each must stay
// inside the folder it is put after.
#pragma once

#include <cstdint>

#include "foundation/String.h"

namespace kelvor {

// The longest name accepted: with its folder and suffix a path stays within the phone's
// 260-character path limit.
inline constexpr int32_t kMaxResourceNameLength = 200;

// True only for a plain relative name: letters, digits, '_', '-' and '.' in components
// separated by single '/', none of them empty, "." or "..", at most kMaxResourceNameLength
// characters. Null and empty names fail.
[[nodiscard]] bool isPlainResourceName(const String& name);

}  // namespace kelvor
