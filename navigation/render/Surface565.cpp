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

// Runs of pixels and mask bytes are written in blocks of 16 bytes, or of 32 or 64 where the
// processor has such stores (AVX2, AVX-512 on x86-64, found at run time: the build targets
// every x86-64), each block a two-byte value over and over.
using Words16 = uint16_t __attribute__((vector_size(16)));

#if defined(__x86_64__)
#define KELVOR_WIDE_STORES 1
using Words32 = uint16_t __attribute__((vector_size(32)));
using Words64 = uint16_t __attribute__((vector_size(64)));
#endif

template <typename Block>
[[gnu::always_inline]] inline void store(uint8_t* dst, const Block& block) {
    std::memcpy(dst, &block, sizeof(Block));
}

// n >= sizeof(Block) bytes of block's pattern at dst: whole blocks, four a step, and the last
// ones ending at n, overlapping what is written already. The pattern allows that as long as
// every store starts an even number of bytes into the run: n is even, or the pattern's two
// bytes are alike.
template <typename Block>
[[gnu::always_inline]] inline void fillBlocks(uint8_t* dst, size_t n, const Block& block) {
    constexpr size_t k = sizeof(Block);
    if (n >= 4 * k) {
        size_t i = 0;
        for (; i + 4 * k <= n; i += 4 * k) {
            store(dst + i, block);
            store(dst + i + k, block);
            store(dst + i + 2 * k, block);
            store(dst + i + 3 * k, block);
        }
        if (i < n) {
            uint8_t* end = dst + n - 4 * k;
            store(end, block);
            store(end + k, block);
            store(end + 2 * k, block);
            store(end + 3 * k, block);
        }
    } else if (n > 2 * k) {
        store(dst, block);
        store(dst + k, block);
        store(dst + n - 2 * k, block);
        store(dst + n - k, block);
    } else {
        store(dst, block);
        store(dst + n - k, block);
    }
}

// Fewer than 16 bytes.
[[gnu::always_inline]] inline void fillShort(uint8_t* dst, size_t n, uint16_t value) {
    const uint64_t eight = uint64_t{value} * 0x0001000100010001ULL;
    if (n >= 8) {
        std::memcpy(dst, &eight, 8);
        std::memcpy(dst + n - 8, &eight, 8);
    } else if (n >= 4) {
        std::memcpy(dst, &eight, 4);
        std::memcpy(dst + n - 4, &eight, 4);
    } else if (n >= 2) {
        std::memcpy(dst, &eight, 2);
        std::memcpy(dst + n - 2, &eight, 2);
    } else if (n == 1) {
        std::memcpy(dst, &eight, 1);
    }
}

// n bytes of the value at dst in blocks of Words, or of 16 bytes when n is shorter.
template <typename Words>
[[gnu::always_inline]] inline void fillWith(uint8_t* dst, size_t n, uint16_t value,
                                            const Words& words) {
    if (n >= sizeof(Words)) {
        fillBlocks(dst, n, words);
    } else if (n >= 16) {
        fillBlocks(dst, n, Words16{} + value);
    } else {
        fillShort(dst, n, value);
    }
}

// n >= sizeof(Block) bytes of block's pattern at dst (see fillBlocks): the first block where
// the run starts, the others at multiples of their size (a store across two cache lines takes
// twice as long to write), and the last where the run ends.
template <typename Block>
[[gnu::always_inline]] inline void fillAligned(uint8_t* dst, size_t n, const Block& block) {
    constexpr size_t k = sizeof(Block);
    uint8_t* end = dst + n;
    store(dst, block);
    uint8_t* at = dst + (k - reinterpret_cast<uintptr_t>(dst) % k);
    for (; at + 4 * k <= end; at += 4 * k) {
        store(at, block);
        store(at + k, block);
        store(at + 2 * k, block);
        store(at + 3 * k, block);
    }
    for (; at + k <= end; at += k) {
        store(at, block);
    }
    store(end - k, block);
}

// From this many pixels a row, its pixels and mask bytes go in aligned runs of their own: the
// time saved on stores outweighs the steps more.
constexpr size_t kAlignedRun = 128;

// A box of rows of count pixels and their mask bytes, the rows stride pixels apart. Long rows
// are written as two aligned runs (fillAligned); shorter ones in steps of Words of mask bytes
// and the pixels under them, the last step of a row ending at its end; rows of fewer than
// sizeof(Words) pixels as two runs of smaller blocks.
template <typename Words>
[[gnu::always_inline]] inline void fillBoxWith(uint16_t* px, uint8_t* mk, size_t count, size_t rows,
                                               size_t stride, uint16_t colour, uint16_t mark) {
    constexpr size_t k = sizeof(Words);
    const Words colours = Words{} + colour;
    const Words marks = Words{} + mark;
    if (count < k) {
        for (size_t row = 0; row < rows; ++row, px += stride, mk += stride) {
            fillWith(reinterpret_cast<uint8_t*>(px), count * sizeof(uint16_t), colour, colours);
            fillWith(mk, count, mark, marks);
        }
        return;
    }
    if (count >= kAlignedRun) {
        for (size_t row = 0; row < rows; ++row, px += stride, mk += stride) {
            fillAligned(reinterpret_cast<uint8_t*>(px), count * sizeof(uint16_t), colours);
            fillAligned(mk, count, marks);
        }
        return;
    }
    for (size_t row = 0; row < rows; ++row, px += stride, mk += stride) {
        auto* bytes = reinterpret_cast<uint8_t*>(px);
        size_t i = 0;
        for (; i + k <= count; i += k) {
            store(bytes + 2 * i, colours);
            store(bytes + 2 * i + k, colours);
            store(mk + i, marks);
        }
        if (i < count) {
            store(bytes + 2 * (count - k), colours);
            store(bytes + 2 * (count - k) + k, colours);
            store(mk + count - k, marks);
        }
    }
}

#if KELVOR_WIDE_STORES
[[gnu::target("avx2")]] void fillBox32(uint16_t* px, uint8_t* mk, size_t count, size_t rows,
                                       size_t stride, uint16_t colour, uint16_t mark) {
    fillBoxWith<Words32>(px, mk, count, rows, stride, colour, mark);
}

[[gnu::target("avx512bw")]] void fillBox64(uint16_t* px, uint8_t* mk, size_t count, size_t rows,
                                           size_t stride, uint16_t colour, uint16_t mark) {
    fillBoxWith<Words64>(px, mk, count, rows, stride, colour, mark);
}

[[gnu::target("avx2")]] void fillRun32(uint8_t* dst, size_t n, uint16_t value) {
    fillWith(dst, n, value, Words32{} + value);
}

[[gnu::target("avx512bw")]] void fillRun64(uint8_t* dst, size_t n, uint16_t value) {
    fillWith(dst, n, value, Words64{} + value);
}
#endif

// n bytes of the two-byte value over and over at dst (see fillBlocks).
inline void storeRun(uint8_t* dst, size_t n, uint16_t value) {
#if KELVOR_WIDE_STORES
    if (n >= 64 && __builtin_cpu_supports("avx512bw")) {
        fillRun64(dst, n, value);
        return;
    }
    if (n >= 64 && __builtin_cpu_supports("avx2")) {
        fillRun32(dst, n, value);
        return;
    }
#endif
    fillWith(dst, n, value, Words16{} + value);
}

// rows rows of count pixels of the colour and their mask bytes of the mark (see fillBoxWith).
inline void storeBox(uint16_t* px, uint8_t* mk, size_t count, size_t rows, size_t stride,
                     uint16_t colour, uint16_t mark) {
    if (rows == 1 && count < 32) {
        fillWith(reinterpret_cast<uint8_t*>(px), count * sizeof(uint16_t), colour,
                 Words16{} + colour);
        fillWith(mk, count, mark, Words16{} + mark);
        return;
    }
#if KELVOR_WIDE_STORES
    if (__builtin_cpu_supports("avx512bw")) {
        fillBox64(px, mk, count, rows, stride, colour, mark);
        return;
    }
    if (__builtin_cpu_supports("avx2")) {
        fillBox32(px, mk, count, rows, stride, colour, mark);
        return;
    }
#endif
    fillBoxWith<Words16>(px, mk, count, rows, stride, colour, mark);
}

// The two mask bytes of a mark, for storeRun and storeBox.
inline uint16_t maskPair(uint8_t mark) { return static_cast<uint16_t>(mark * 0x0101u); }

// The coverage (0..256) of an edge pixel scaled by the fill alpha: 0..32.
inline uint32_t scaledCoverage(int32_t a, int32_t alphaScale) {
    return (static_cast<uint32_t>(a * alphaScale) + 1024) >> 11;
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
    storeRun(mask_.get(), total, 0);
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
    fillRows(static_cast<size_t>(from) + static_cast<size_t>(width_) * row,
             static_cast<size_t>(to - from + 1), 1);
}

void Surface565::fillRows(size_t start, size_t count, size_t rows) {
    const auto stride = static_cast<size_t>(width_);
    if (border_ || alphaScale_ != 256) {
        for (size_t row = 0; row < rows; ++row) {
            uint16_t* px = pixels_.get() + start + row * stride;
            uint8_t* mk = mask_.get() + start + row * stride;
            if (border_) {
                // A border stays out of the fill of its own layer.
                for (size_t i = 0; i < count; ++i) {
                    if (mk[i] != fillMark_) {
                        px[i] = alphaScale_ == 256 ? fill_ : blend(alpha_, fill_, px[i]);
                        mk[i] = drawMark_;
                    }
                }
                continue;
            }
            for (size_t i = 0; i < count; ++i) {
                px[i] = blend(alpha_, fill_, px[i]);
            }
            storeRun(mk, count, maskPair(fillMark_));
        }
        return;
    }
    // Spans are most of the picture: whole blocks of pixels a store.
    storeBox(pixels_.get() + start, mask_.get() + start, count, rows, stride, fill_,
             maskPair(fillMark_));
}

inline void Surface565::cover(size_t i, int32_t a) {
    // The fill alpha scales the coverage; 32 steps per channel, the three channels spread
    // apart in one word so that one multiplication blends them all.
    const uint32_t a32 = scaledCoverage(a, alphaScale_);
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
    const int32_t leftA = std::clamp(leftCoverage, 0, kFullCoverage);
    const int32_t rightA = std::clamp(rightCoverage, 0, kFullCoverage);
    bool leftIn = left >= clipMinX_ && left <= clipMaxX_;
    bool rightIn = right >= clipMinX_ && right <= clipMaxX_;
    int32_t from = left + 1;
    int32_t to = right - 1;
    // An edge pixel that its coverage leaves alone is left out, and one that an opaque fill
    // covers whole is written as the span's pixels are: a box on pixel boundaries is one span
    // a row.
    leftIn = leftIn && scaledCoverage(leftA, alphaScale_) > 0;
    rightIn = rightIn && scaledCoverage(rightA, alphaScale_) > 0;
    if (!border_ && alphaScale_ == 256) {
        if (leftIn && scaledCoverage(leftA, alphaScale_) >= 32) {
            from = left;
            leftIn = false;
        }
        if (rightIn && scaledCoverage(rightA, alphaScale_) >= 32) {
            to = right;
            rightIn = false;
        }
    }
    from = std::max(from, clipMinX_);
    to = std::min(to, clipMaxX_);
    if (first > last) {
        return;
    }
    // The edge pixels and the span are apart: the edges' columns first, then the span's box.
    if (leftIn || rightIn) {
        for (int32_t row = first; row <= last; ++row) {
            const size_t line = static_cast<size_t>(width_) * static_cast<size_t>(row);
            if (leftIn) {
                cover(line + static_cast<size_t>(left), leftA);
            }
            if (rightIn) {
                cover(line + static_cast<size_t>(right), rightA);
            }
        }
    }
    if (from <= to) {
        fillRows(static_cast<size_t>(from) + static_cast<size_t>(width_) * first,
                 static_cast<size_t>(to - from + 1), static_cast<size_t>(last - first + 1));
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
