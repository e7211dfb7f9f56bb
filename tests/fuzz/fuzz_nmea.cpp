// Arbitrary receiver bytes, fed in pieces whose sizes the input chooses, must never crash the
// parser, and every completed fix must be one the parser could have made.
#include "foundation/GpsFix.h"
#include "position/NmeaParser.h"
#include "tests/support/FakeClock.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kelvor::FakeClock clock{1};  // so that every completed fix carries a positive stamp
    kelvor::NmeaParser parser(clock);
    size_t at = 0;
    while (at < size) {
        // The first byte of each piece sets the length of the piece that follows it.
        const size_t piece = data[at] % 64;
        ++at;
        const size_t n = piece < size - at ? piece : size - at;
        const uint32_t before = parser.fixCount();
        parser.feed(data + at, static_cast<int32_t>(n));
        at += n;
        kelvor::GpsFix fix;
        const uint32_t count = parser.lastFix(fix);
        if (count != parser.fixCount() || count - before > n) {
            std::abort();
        }
        // A fix is stamped when completed; "no value" stays out of the stamped words.
        if (count != 0 && (fix.stamp <= 0 || fix.status < 0 || fix.status > 2)) {
            std::abort();
        }
    }
    return 0;
}
