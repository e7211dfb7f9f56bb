/*
 * Finds a string by scanning the linked table in order; the first entry with the id wins.
 */
#include "platform/winapi/src/StringTable.h"

namespace kelvor {

const char16_t* StringTable::find(uint32_t id) {
    // A weak symbol that was not linked has a null address, so this test must come before the
    // count is read.
    if (&kelvorStringResourceCount == nullptr || kelvorStringResources == nullptr) {
        return nullptr;
    }
    for (size_t i = 0; i < kelvorStringResourceCount; ++i) {
        if (kelvorStringResources[i].id == id) {
            return kelvorStringResources[i].text;
        }
    }
    return nullptr;
}

}  // namespace kelvor
