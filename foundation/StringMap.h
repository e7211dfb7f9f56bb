#pragma once
// Map from text to text (XML attributes, server-driven screen parameters), and the bucket rule
// that every text-keyed map shares.

#include <cstdint>

#include "foundation/HashMap.h"
#include "foundation/String.h"

namespace kelvor {

// djb2 over the key's UTF-16 units up to its first NUL unit: h = 5381, then h = h x 33 + unit,
// in unsigned 32-bit arithmetic. A null key hashes to 0.
[[nodiscard]] uint32_t hashText(const String& key);

struct TextKeyPolicy {
    // hashText(key) mod the bucket count.
    [[nodiscard]] static uint32_t bucket(const String& key, const BucketDivisor& divisor) {
        return divisor.remainder(hashText(key));
    }
    // Keys compare as C strings, so two keys that differ only after a NUL unit are one key.
    [[nodiscard]] static bool equal(const String& a, const String& b) { return a.equals(b); }
};

using StringMap = HashMap<String, String, TextKeyPolicy>;

}  // namespace kelvor
