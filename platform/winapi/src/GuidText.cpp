/*
 * Converts between a GUID and its 38-character braced text. Both directions treat the first three
 * fields as whole numbers and Data4 as eight separate bytes, so the text does not depend on the
 * machine's byte order.
 */
#include "platform/winapi/src/GuidText.h"

#include <cstdio>

namespace kelvor {

std::string GuidText::format(const GUID& guid) {
    // Holds the 38 characters and the terminating zero.
    char text[40];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<unsigned>(guid.Data1), static_cast<unsigned>(guid.Data2),
                  static_cast<unsigned>(guid.Data3), guid.Data4[0], guid.Data4[1], guid.Data4[2],
                  guid.Data4[3], guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
    return text;
}

bool GuidText::parse(const std::string& text, GUID& guid) {
    // Positions of the hex digits in "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
    if (text.size() != 38 || text[0] != '{' || text[37] != '}' || text[9] != '-' ||
        text[14] != '-' || text[19] != '-' || text[24] != '-') {
        return false;
    }
    // Positions 1 to 36 without the four hyphens give exactly 32 digits, so the array is full when
    // the loop ends. guid is written only after that, so a refused text leaves it unchanged.
    uint8_t digits[32];
    size_t count = 0;
    for (size_t i = 1; i < 37; ++i) {
        if (i == 9 || i == 14 || i == 19 || i == 24) {
            continue;
        }
        const char c = text[i];
        int value = -1;
        if (c >= '0' && c <= '9') value = c - '0';
        if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
        if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
        if (value < 0) {
            return false;
        }
        digits[count++] = static_cast<uint8_t>(value);
    }
    auto number = [&](size_t from, size_t length) {
        uint32_t value = 0;
        for (size_t i = 0; i < length; ++i) value = value << 4 | digits[from + i];
        return value;
    };
    guid.Data1 = number(0, 8);
    guid.Data2 = static_cast<WORD>(number(8, 4));
    guid.Data3 = static_cast<WORD>(number(12, 4));
    // The last 16 digits, two to a byte: "A041..." gives Data4[0] = 0xA0 from digits 16 and 17,
    // and Data4[1] = 0x41.
    for (size_t i = 0; i < 8; ++i) {
        guid.Data4[i] = static_cast<BYTE>(number(16 + 2 * i, 2));
    }
    return true;
}

}  // namespace kelvor
