// Feeds arbitrary bytes to the readers of the customization items and the settings tags: a
// corrupt file stops at a bad item or tag, never reads outside its bytes, never sizes a list
// from a count its bytes cannot hold, and leaves every ranged setting in its range.

#include "core/CustomizationDefaults.h"
#include "core/Settings.h"
#include "foundation/ByteStream.h"
#include "platform/posix/PosixSysServices.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kelvor;
    if (size < 1 || size > 65536) {
        return 0;
    }
    ByteStream stream(data + 1, static_cast<int32_t>(size - 1));
    CustomizationDefaults config;
    if ((data[0] & 1) == 0) {
        for (int32_t steps = 0; stream.available() > 0; ++steps) {
            check(steps < 65536);
            int32_t item = 0;
            if (stream.readInt(item) != ByteStream::kOk ||
                !config.applyCustomizationItem(item, stream)) {
                break;
            }
        }
        for (int32_t item : {31, 74, 90}) {
            // The built-in language list has four entries; any other list came from the bytes.
            const int32_t n = config.list(item).size();
            check(n <= 4 || n <= static_cast<int32_t>(size / 2));
        }
        return 0;
    }
    // The settings are only read from the stream here: no file is opened or written.
    PosixSysServices services("/nonexistent-fuzz-root");
    Settings settings(config, services, services, nullptr);
    for (int32_t steps = 0; stream.available() > 0; ++steps) {
        check(steps < 65536);
        int32_t tag = 0;
        if (stream.readInt(tag) != ByteStream::kOk || !settings.readTag(tag, stream)) {
            break;
        }
    }
    check(settings.value(Settings::kTagRouteChoice) >= 0 &&
          settings.value(Settings::kTagRouteChoice) <= 2);
    check(settings.value(Settings::kTagAlwaysOne) == 1);
    for (int32_t tag : {0, 1, 2, 24, 34, 35, 40, 41}) {
        check(!settings.text(tag).isNull());
    }
    return 0;
}
