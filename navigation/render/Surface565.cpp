#include "navigation/render/Surface565.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace kelvor {

namespace {

// The 8-bit channels of an RGB565 colour, with zero low bits.
inline int32_t red8(uint16_t c) { return (c >> 8) & 0xF8; }
inline int32_t green8(uint16_t c) { return (c >> 3) & 0xFC; }
inline int32_t blue8(uint16_t c) { return (c << 3) & 0xF8; }

inline uint16_t pack(int32_t r, int32_t g, int32_t b) {
    return static_cast<uint16_t>(((r & 0xF8) << 8) | ((g & 0xFC) << 3) | ((b & 0xFF) >> 3));
}

// One shade of the background: (a x colour + b x second) >> 8 per channel.
uint16_t shade(uint32_t colour, uint32_t second, int32_t a, int32_t b) {
    auto mix = [&](int shift) {
        const int32_t c = static_cast<int32_t>((colour >> shift) & 0xFF);
        const int32_t s = static_cast<int32_t>((second >> shift) & 0xFF);
        return (a * c + b * s) >> 8;
    };
    return pack(mix(16), mix(8), mix(0));
}

}  // namespace

Surface565::Surface565() {
    for (int32_t i = 0; i <= 126; ++i) {
        table_[i] = static_cast<uint16_t>((192 * i + 63) / 126);
    }
    for (int32_t i = 127; i <= 255; ++i) {
        table_[i] = static_cast<uint16_t>(192 + (63 * i - 7874) / 129);
    }
}

Surface565::~Surface565() = default;

uint16_t Surface565::toRgb565(uint32_t rgb) {
    const int32_t r = static_cast<int32_t>((rgb >> 16) & 0xFF);
    const int32_t g = static_cast<int32_t>((rgb >> 8) & 0xFF);
    const int32_t b = static_cast<int32_t>(rgb & 0xFF);
    return pack(r, g, b);
}

int32_t Surface565::resize(int32_t w, int32_t h, bool spare) {
    pixels_.reset();
    spare_.reset();
    mask_.reset();
    width_ = 0;
    height_ = 0;
    clipMinX_ = 0;
    clipMaxX_ = -1;
    clipMinY_ = 0;
    clipMaxY_ = -1;
    if (w < 1 || h < 1 || int64_t{w} * int64_t{h} > kMaxPixels) {
        return kErrSize;
    }
    const size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
    std::unique_ptr<uint16_t[]> pixels(new (std::nothrow) uint16_t[count]);
    std::unique_ptr<uint8_t[]> mask(new (std::nothrow) uint8_t[count]);
    std::unique_ptr<uint16_t[]> second(spare ? new (std::nothrow) uint16_t[count] : nullptr);
    if (!pixels || !mask || (spare && !second)) {
        return kErrNoMemory;
    }
    pixels_ = std::move(pixels);
    spare_ = std::move(second);
    mask_ = std::move(mask);
    width_ = w;
    height_ = h;
    clipMaxX_ = w - 1;
    clipMaxY_ = h - 1;
    return kOk;
}

bool Surface565::swapSpare() {
    if (!spare_) {
        return false;
    }
    pixels_.swap(spare_);
    return true;
}

void Surface565::clear(uint32_t colour, uint32_t second, uint8_t curveFlag) {
    curveFlag_ = curveFlag;
    if (!pixels_) {
        return;
    }
    const uint16_t shades[4] = {shade(colour, second, 256, 0), shade(colour, second, 239, 16),
                                shade(colour, second, 247, 8), shade(colour, second, 237, 18)};
    const int32_t patternRows = std::min(height_, 4);
    for (int32_t k = 0; k < patternRows; ++k) {
        uint16_t* row = pixels_.get() + static_cast<size_t>(k) * static_cast<size_t>(width_);
        for (int32_t x = 0; x < width_; ++x) {
            row[x] = shades[(k + x) & 3];
        }
    }
    const size_t patternSize = static_cast<size_t>(patternRows) * static_cast<size_t>(width_);
    const size_t total = static_cast<size_t>(width_) * static_cast<size_t>(height_);
    for (size_t done = patternSize; done < total; done += patternSize) {
        std::memcpy(pixels_.get() + done, pixels_.get(),
                    std::min(patternSize, total - done) * sizeof(uint16_t));
    }
    std::memset(mask_.get(), 0, total);
    layer_ = 0;
    updateMarks();
}

void Surface565::setColour(uint32_t colour, int32_t alpha) {
    fill_ = toRgb565(colour);
    alpha_ = alpha;
    alphaScale_ = alpha >= 1 && alpha <= 254 ? alpha + 1 : 256;
}

void Surface565::beginLayer() {
    // 31 layers fit the mask byte; a picture has far fewer stroke classes, and clear starts
    // again from the first.
    layer_ = layer_ % 31 + 1;
    border_ = false;
    updateMarks();
}

uint16_t Surface565::blendColours(int32_t alpha, uint16_t newColour, uint16_t oldColour) {
    const int32_t keep = 255 - alpha;
    return pack((red8(newColour) * alpha + red8(oldColour) * keep) >> 8,
                (green8(newColour) * alpha + green8(oldColour) * keep) >> 8,
                (blue8(newColour) * alpha + blue8(oldColour) * keep) >> 8);
}

void Surface565::blendPixel(uint32_t argb, int32_t index) {
    if (!pixels_ || index < 0 || int64_t{index} >= int64_t{width_} * int64_t{height_}) {
        return;
    }
    const int32_t alpha = static_cast<int32_t>(argb >> 24);
    if (alpha == 0) {
        return;
    }
    if (alpha == 255) {
        pixels_[index] = toRgb565(argb);
        return;
    }
    const uint16_t old = pixels_[index];
    const int32_t keep = 255 - alpha;
    const int32_t r = static_cast<int32_t>((argb >> 16) & 0xFF);
    const int32_t g = static_cast<int32_t>((argb >> 8) & 0xFF);
    const int32_t b = static_cast<int32_t>(argb & 0xFF);
    pixels_[index] =
        pack((alpha * r + red8(old) * keep) >> 8, (alpha * g + green8(old) * keep) >> 8,
             (alpha * b + blue8(old) * keep) >> 8);
}

void Surface565::fillSpan(int32_t row, int32_t x0, int32_t x1) {
    if (!pixels_ || row < clipMinY_ || row > clipMaxY_) {
        return;
    }
    const int32_t from = std::max(x0, clipMinX_);
    const int32_t to = std::min(x1, clipMaxX_);
    if (from > to) {
        return;
    }
    const size_t start = static_cast<size_t>(from) + static_cast<size_t>(width_) * row;
    const size_t count = static_cast<size_t>(to - from + 1);
    uint16_t* px = pixels_.get() + start;
    uint8_t* mk = mask_.get() + start;
    if (border_) {
        // A border stays out of the fill of its own layer.
        for (size_t i = 0; i < count; ++i) {
            if (mk[i] != fillMark_) {
                px[i] = alphaScale_ == 256 ? fill_ : blend(alpha_, fill_, px[i]);
                mk[i] = drawMark_;
            }
        }
        return;
    }
    if (alphaScale_ != 256) {
        for (size_t i = 0; i < count; ++i) {
            px[i] = blend(alpha_, fill_, px[i]);
        }
    } else {
        // Four pixels per store: spans are most of the picture.
        const uint64_t four = uint64_t{fill_} * 0x0001000100010001ULL;
        size_t i = 0;
        for (; i + 16 <= count; i += 16) {
            std::memcpy(px + i, &four, 8);
            std::memcpy(px + i + 4, &four, 8);
            std::memcpy(px + i + 8, &four, 8);
            std::memcpy(px + i + 12, &four, 8);
        }
        for (; i + 4 <= count; i += 4) {
            std::memcpy(px + i, &four, 8);
        }
        for (; i < count; ++i) {
            px[i] = fill_;
        }
    }
    std::memset(mk, fillMark_, count);
}

inline void Surface565::cover(size_t i, int32_t a) {
    // The fill alpha scales the coverage; 32 steps per channel, the three channels spread
    // apart in one word so that one multiplication blends them all.
    const uint32_t a32 = (static_cast<uint32_t>(a * alphaScale_) + 1024) >> 11;
    if (a32 == 0) {
        return;
    }
    if (border_ && mask_[i] == fillMark_) {
        return;
    }
    mask_[i] = drawMark_;
    if (a32 >= 32) {
        pixels_[i] = fill_;
        return;
    }
    const uint32_t o = pixels_[i];
    const uint32_t spreadOld = (o | (o << 16)) & 0x07E0F81Fu;
    const uint32_t spreadNew = (uint32_t{fill_} | (uint32_t{fill_} << 16)) & 0x07E0F81Fu;
    const uint32_t mixed = (spreadOld + (((spreadNew - spreadOld) * a32) >> 5)) & 0x07E0F81Fu;
    pixels_[i] = static_cast<uint16_t>(mixed | (mixed >> 16));
}

void Surface565::coverPixel(int32_t row, int32_t x, int32_t coverage) {
    if (!pixels_ || row < clipMinY_ || row > clipMaxY_ || x < clipMinX_ || x > clipMaxX_) {
        return;
    }
    cover(static_cast<size_t>(x) + static_cast<size_t>(width_) * row,
          std::clamp(coverage, 0, kFullCoverage));
}

void Surface565::fillUprightRows(int32_t fromRow, int32_t toRow, int32_t left, int32_t right,
                                 int32_t leftCoverage, int32_t rightCoverage) {
    if (!pixels_) {
        return;
    }
    const int32_t first = std::max(fromRow, clipMinY_);
    const int32_t last = std::min(toRow, clipMaxY_);
    const bool leftIn = left >= clipMinX_ && left <= clipMaxX_;
    const bool rightIn = right >= clipMinX_ && right <= clipMaxX_;
    for (int32_t row = first; row <= last; ++row) {
        const size_t line = static_cast<size_t>(width_) * row;
        if (leftIn) {
            cover(line + static_cast<size_t>(left), std::clamp(leftCoverage, 0, kFullCoverage));
        }
        if (rightIn) {
            cover(line + static_cast<size_t>(right),
                  std::clamp(rightCoverage, 0, kFullCoverage));
        }
        fillSpan(row, left + 1, right - 1);
    }
}

void Surface565::coverRun(int32_t row, int32_t x0, int32_t x1, int64_t coverage, int64_t step) {
    if (!pixels_ || row < clipMinY_ || row > clipMaxY_) {
        return;
    }
    const int32_t dir = x1 >= x0 ? 1 : -1;
    int32_t from = x0;
    int32_t to = x1;
    // Columns before the clip only move the coverage on.
    if (dir > 0 ? from < clipMinX_ : from > clipMaxX_) {
        const int32_t skipped = dir > 0 ? clipMinX_ - from : from - clipMaxX_;
        coverage += step * skipped;
        from = dir > 0 ? clipMinX_ : clipMaxX_;
    }
    to = dir > 0 ? std::min(to, clipMaxX_) : std::max(to, clipMinX_);
    if (dir > 0 ? from > to : from < to) {
        return;
    }
    const size_t line = static_cast<size_t>(width_) * row;
    for (int32_t x = from;; x += dir) {
        const int64_t c = std::clamp<int64_t>(coverage >> 8, 0, kFullCoverage);
        cover(line + static_cast<size_t>(x), static_cast<int32_t>(c));
        if (x == to) {
            break;
        }
        coverage += step;
    }
}

void Surface565::drawImage(const Image& image) {
    if (!pixels_ || image.pixels == nullptr || image.width < 1 || image.height < 1) {
        return;
    }
    const int64_t left = int64_t{image.centreX} - image.width / 2 + 1;
    const int64_t top = int64_t{image.centreY} - image.height / 2 + 1;
    const int64_t x0 = std::max<int64_t>(left, clipMinX_);
    const int64_t x1 = std::min<int64_t>(left + image.width - 1, clipMaxX_);
    const int64_t y0 = std::max<int64_t>(top, clipMinY_);
    const int64_t y1 = std::min<int64_t>(top + image.height - 1, clipMaxY_);
    for (int64_t y = y0; y <= y1; ++y) {
        const uint32_t* src = image.pixels + (y - top) * image.width;
        for (int64_t x = x0; x <= x1; ++x) {
            blendPixel(src[x - left], static_cast<int32_t>(x + width_ * y));
        }
    }
}

}  // namespace kelvor
