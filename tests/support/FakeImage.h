// An Image for tests: a size, the pixels it was made from, and the encoded bytes it was
// decoded from, so a test sees which bytes became which image.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Image.h"

namespace kelvor {

class FakeImage final : public Image {
public:
    FakeImage(int32_t width, int32_t height, bool isMutable = false, bool hasAlpha = false);

    Graphics* getGraphics() override { return nullptr; }
    void getRgb(std::span<uint32_t> target, int32_t offset, int32_t rowLength, int32_t x, int32_t y,
                int32_t width, int32_t height) const override;
    int32_t getHeight() const override { return height_; }
    int32_t getWidth() const override { return width_; }
    bool isMutable() const override { return mutable_; }
    bool hasAlpha() const override { return hasAlpha_; }

    // ARGB pixels, width x height of them (0 until set).
    std::vector<uint32_t>& pixels() { return pixels_; }
    // The encoded bytes the image was made from (empty for other images).
    std::vector<uint8_t>& sourceBytes() { return sourceBytes_; }
    const std::vector<uint8_t>& sourceBytes() const { return sourceBytes_; }

private:
    int32_t width_;
    int32_t height_;
    bool mutable_;
    bool hasAlpha_;
    std::vector<uint32_t> pixels_;
    std::vector<uint8_t> sourceBytes_;
};

}  // namespace kelvor
