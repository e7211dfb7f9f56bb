#include "core/NavigationRequestParser.h"

#include <cstdint>

namespace kelvor {

namespace {

// In slot order, which is also the order in which a field is tried against them.
const char16_t* const kKeys[NavigationRequestListener::kFieldCount] = {
    u"VERSION", u"ACTION", u"LAT",      u"LON",      u"STATE", u"COUNTRY",
    u"CITY",    u"STREET", u"HOUSE_NO", u"ZIP_CODE", u"TEL",   u"DESCRIPTION",
};

int32_t keyLength(const char16_t* key) {
    int32_t length = 0;
    while (key[length] != 0) {
        ++length;
    }
    return length;
}

// True when the field [begin, end) of text begins with key.
bool fieldStartsWith(const String& text, int32_t begin, int32_t end, const char16_t* key) {
    const int32_t length = keyLength(key);
    if (end - begin < length) {
        return false;
    }
    for (int32_t i = 0; i < length; ++i) {
        if (text.charAt(begin + i) != key[i]) {
            return false;
        }
    }
    return true;
}

}  // namespace

void parseNavigationRequest(const String& text, NavigationRequestListener::Fields& fields) {
    const int32_t length = text.length();
    int32_t position = 0;
    while (position < length) {
        const int32_t bar = text.indexOf(u'|', position);
        if (bar < 0) {
            return;
        }
        for (int32_t slot = 0; slot < NavigationRequestListener::kFieldCount; ++slot) {
            if (!fieldStartsWith(text, position, bar, kKeys[slot])) {
                continue;
            }
            // The one character after the key is the separator, skipped unseen.
            const int32_t valueBegin = position + keyLength(kKeys[slot]) + 1;
            fields[static_cast<size_t>(slot)] =
                valueBegin < bar ? text.substring(valueBegin, bar) : String(u"");
            break;
        }
        position = bar + 1;
    }
}

}  // namespace kelvor
