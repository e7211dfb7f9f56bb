#pragma once
// One item of an item group that the server hands the navigation session with its session
// reply: an id, four texts, six flags and a 64-bit value.

#include <array>
#include <cstdint>

#include "foundation/String.h"

namespace kelvor {

struct SessionItem {
    int32_t id = 0;
    std::array<String, 4> texts;
    // Bit values 1, 2, 4, 8 and 16 of the item's flags, and a sixth set when 2 and 16 both are.
    std::array<uint8_t, 6> flags{};
    int64_t value = 0;

    // The first flag marks an item.
    bool isMarked() const { return flags[0] != 0; }
};

}  // namespace kelvor
