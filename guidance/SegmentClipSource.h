#pragma once
// Gives the bytes of a recorded road name that the route data carries, for the sound ids whose
// top byte is not 0 (0x01KKSSSS: element kind KK | 0x100 over the segment's low 16 bits). The
// core answers it from the current route; the prompt player only joins the bytes.

#include <cstdint>
#include <span>

namespace kelvor {

class SegmentClipSource {
public:
    virtual ~SegmentClipSource() = default;
    // The clip bytes of that sound id; empty when the route holds none for it (any id that is
    // not a road-name clip included). The bytes stay valid until the next call.
    virtual std::span<const uint8_t> getSegmentClip(int32_t soundId) = 0;
};

}  // namespace kelvor
