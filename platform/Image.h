// A picture the core draws: icons, splash and backgrounds, POI logos, pictures sent by the
// server. Made by the platform services from encoded bytes, from pixels, or empty and mutable.
#pragma once

#include <cstdint>
#include <span>

namespace kelvor {

class Graphics;

// The two image descriptions agree except in these points:
//
// | Operation | The core                          | The phone layer          | Here |
// |-----------|-----------------------------------|--------------------------|----------------------|
// | getRgb    | (buffer, offset, row length, x,   | the same                 | the buffer is a
// span,| |           | y, width, height)                 |                          | so no pixel
// lands    | |           |                                   |                          | outside
// it           | | base      | —                                 | shares the File slots    | no
// common base       |
class Image {
public:
    virtual ~Image() = default;

    // The surface of a mutable image, which the core draws into; null for other images.
    virtual Graphics* getGraphics() = 0;
    // Writes the 32-bit ARGB pixels of the rectangle (x, y, width, height), cut to the image,
    // into target from offset, one row every rowLength entries. A pixel whose place would lie
    // outside target is not written.
    virtual void getRgb(std::span<uint32_t> target, int32_t offset, int32_t rowLength, int32_t x,
                        int32_t y, int32_t width, int32_t height) const = 0;
    virtual int32_t getHeight() const = 0;
    virtual int32_t getWidth() const = 0;
    virtual bool isMutable() const = 0;
    // True for an image made from pixels with the alpha flag.
    virtual bool hasAlpha() const = 0;
};

}  // namespace kelvor
