#pragma once

#include <cstdint>

namespace kelvor {

// How each configuration item's value is stored in res/customization.bin. The program reads the
// file with this table and the resource builder writes it with the same one.
enum class CustomizationItemType {
    kFlag,     // one byte
    kByte,     // one byte
    kCount,    // a stream count: 32-bit in this file
    kInt,      // 32-bit
    kString,   // 16-bit byte length and UTF-8
    kList,     // a count, then that many strings
    kRecord,   // the connection record of item 75
    kDropInt,  // read and dropped
    kDropFlag,
    kDropString,
};

constexpr CustomizationItemType customizationItemType(int32_t item) {
    if (item <= 19) {
        return CustomizationItemType::kFlag;
    }
    switch (item) {
        case 20:
        case 21:
        case 22:
        case 23:
        case 28:
        case 29:
        case 33:
        case 34:
        case 91:
        case 92:
        case 93:
        case 94:
            return CustomizationItemType::kString;
        case 24:
        case 27:
        case 32:
        case 37:
        case 58:
        case 77:
            return CustomizationItemType::kCount;
        case 25:
        case 26:
        case 30:
            return CustomizationItemType::kByte;
        case 31:
        case 74:
        case 90:
            return CustomizationItemType::kList;
        case 39:
            return CustomizationItemType::kDropInt;
        case 63:
        case 64:
        case 67:
        case 68:
        case 69:
        case 70:
        case 71:
        case 72:
            return CustomizationItemType::kDropString;
        case 65:
        case 66:
            return CustomizationItemType::kDropFlag;
        case 75:
            return CustomizationItemType::kRecord;
        case 79:
            return CustomizationItemType::kInt;
        default:
            break;
    }
    if (item >= 35 && item <= 62) {
        return CustomizationItemType::kInt;  // colours
    }
    return CustomizationItemType::kFlag;  // 73, 76, 78, 80 to 89
}

}  // namespace kelvor
