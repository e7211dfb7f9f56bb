// Feeds arbitrary bytes to the UTF-8 decoders and the encoder. Targets are sized exactly, so
// the sanitizers catch any access past them; the round trip must be stable.
#include "foundation/Utf8.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

std::vector<char16_t> decode(const char* bytes, int32_t count) {
    int32_t units = 0;
    if (!kelvor::utf8ToWideLength(bytes, count, units)) {
        std::abort();  // a non-empty input always gives at least one unit
    }
    std::vector<char16_t> out(static_cast<size_t>(units));
    if (units > 0 && !kelvor::utf8ToWide(bytes, count, out.data(), units)) {
        std::abort();
    }
    return out;
}

std::vector<char> encode(const char16_t* units, int32_t count) {
    int32_t bytes = 0;
    if (!kelvor::wideToUtf8Length(units, count, bytes)) {
        std::abort();
    }
    std::vector<char> out(static_cast<size_t>(bytes));
    if (bytes > 0 && !kelvor::wideToUtf8(units, count, out.data(), bytes)) {
        std::abort();
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 65536) {
        return 0;
    }
    const int32_t count = static_cast<int32_t>(size);
    // An exact copy, so that a read past the input is caught.
    std::vector<char> bytes(data, data + size);

    const std::vector<char16_t> units = decode(bytes.data(), count);
    const std::vector<char> utf8 = encode(units.data(), static_cast<int32_t>(units.size()));
    if (decode(utf8.data(), static_cast<int32_t>(utf8.size())) != units) {
        std::abort();
    }

    // The same bytes taken as UTF-16 units (lone surrogates included).
    std::vector<char16_t> wide(size / 2);
    if (!wide.empty()) {
        std::memcpy(wide.data(), data, wide.size() * 2);
    }
    (void)encode(wide.data(), static_cast<int32_t>(wide.size()));

    // Length-prefixed texts at every small offset, with and without the count.
    for (int32_t offset = 0; offset < 4 && offset <= count; ++offset) {
        for (bool withCount : {false, true}) {
            const kelvor::SharedString s =
                kelvor::decodeUtf8String(data, count, offset, offset, withCount);
            if (!s.isNull() && s.chars()[s.length()] != 0) {
                std::abort();
            }
        }
    }
    return 0;
}
