/*
 * Hands out encoded bytes piece by piece; a count below the size asked for tells the caller the
 * data ended.
 */
#include "platform/wince/ImageSource.h"

#include <algorithm>
#include <cstring>

namespace kelvor {

size_t ImageSource::read(std::span<uint8_t> target) {
    const size_t count = std::min(target.size(), remaining());
    if (count > 0) {
        std::memcpy(target.data(), bytes_.data() + position_, count);
        position_ += count;
    }
    return count;
}

}  // namespace kelvor
