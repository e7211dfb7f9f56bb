// Splits arbitrary UTF-16 text as a navigation request: every slot holds either what the
// caller put there or a piece of the text, and the parse ends.

#include "core/NavigationRequestParser.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kelvor;
    // The queue carries at most 8192 bytes.
    if (size > 8192) {
        return 0;
    }
    std::vector<char16_t> units(size / 2);
    if (!units.empty()) {
        std::memcpy(units.data(), data, units.size() * 2);
    }
    const String text(units.data(), 0, static_cast<int32_t>(units.size()));
    NavigationRequestListener::Fields fields;
    const String marker(u"\u0001");
    fields.fill(marker);
    parseNavigationRequest(text, fields);
    for (const String& field : fields) {
        check(!field.isNull());
        check(field.equals(marker) || field.length() == 0 || text.indexOfString(field, 0) >= 0);
    }
    return 0;
}
