#pragma once
// The categories of resource packs under "res/", each a bit value with the pack name under
// which the server keeps it current.

#include <array>
#include <cstdint>

#include "foundation/String.h"

namespace kelvor {

namespace ResourceCategory {
inline constexpr int32_t kPoi = 1;
inline constexpr int32_t kCountries = 2;
inline constexpr int32_t kText = 4;
inline constexpr int32_t kSounds = 8;
inline constexpr int32_t kImages = 16;
inline constexpr int32_t kScreens = 32;

// The packs whose version files the start-up check looks for, in the order in which the check
// and a synchronisation list them.
inline constexpr std::array<const char*, 4> kBasicPacks = {"images", "sounds", "countries", "poi"};
}  // namespace ResourceCategory

// The pack name of one category bit; an empty text for any other value (two bits included).
String resourceCategoryName(int32_t category);

}  // namespace kelvor
