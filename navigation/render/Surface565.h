#pragma once
// The offscreen picture of the map and maneuver views: w x h RGB565 pixels with a parallel
// buffer of mask bytes that records how each pixel was last written. The rasterizer writes
// spans and anti-aliased edge pixels into it; the views blend icons into it.
//
// Mask bytes: 4 filled by a span, 6 edge pixel of the first pass, 2 edge pixel of the second
// pass, 1 neighbour pixel of the first pass, 0 clear or neighbour pixel of the second pass.
//
// Mask selectors. A pixel's mask matches a selector when (mask & selector) != 0; a selector
// holds the bits that stop a pixel from being drawn over:
//  - 0 (mask test off) stops nothing: a polygon's straight spans and edges always draw, and
//    its neighbour pixels blend against their own colours;
//  - 4 (edge and neighbour selectors of an opaque stroke) keeps pixels that the first pass
//    filled (spans 4 and edges 6) from being blended again by edges and neighbours;
//  - 7 (second-pass selector of an opaque stroke) keeps every pixel already written (1, 2, 4,
//    6) away from the second pass, which draws the caps and joins.
//
// "The row above" a row r is row r - 1 (the row drawn just before it on the screen).
//
// Every operation does nothing on a surface without buffers (before a successful resize).

#include <cstdint>
#include <memory>

namespace kelvor {

class Surface565 {
public:
    static constexpr int32_t kOk = 0;
    // resize: a width or height below 1, or more pixels than kMaxPixels.
    static constexpr int32_t kErrSize = -1;
    // resize: the buffers could not be allocated.
    static constexpr int32_t kErrNoMemory = -2;
    // The largest surface: 16 Mi pixels (48 MiB with the mask), far above any phone screen.
    static constexpr int64_t kMaxPixels = int64_t{1} << 24;

    // The colour word that stands for "no colour".
    static constexpr uint32_t kNoColour = 0xFF000000u;
    // Flag bits of edgeRun, edgeEnds and coverSpan.
    static constexpr int32_t kSecondPass = 0x100;
    static constexpr int32_t kKindMask = 0xF0;
    static constexpr int32_t kKindAbove = 0x10;  // neighbour on the row above
    static constexpr int32_t kKindBelow = 0x20;  // neighbour on the row below
    static constexpr int32_t kKindLeftEnd = 0x40;
    static constexpr int32_t kKindRightEnd = 0x80;

    // An ARGB picture placed by its centre (drawImage).
    struct Image {
        int32_t centreX = 0;
        int32_t centreY = 0;
        int32_t width = 0;
        int32_t height = 0;
        const uint32_t* pixels = nullptr;  // 0xAARRGGBB, row-major, width x height
    };

    Surface565();
    virtual ~Surface565();
    Surface565(const Surface565&) = delete;
    Surface565& operator=(const Surface565&) = delete;

    // Frees both buffers and allocates w x h pixels and mask bytes; the clip rectangle becomes
    // the whole surface and the contents are undefined until cleared. On an error the surface
    // keeps no buffers (and a size of 0 x 0).
    [[nodiscard]] int32_t resize(int32_t w, int32_t h);

    // Fills the surface with diagonal stripes of four shades between colour and second
    // (0xRRGGBB), zeroes the mask and stores the curve flag.
    void clear(uint32_t colour, uint32_t second, uint8_t curveFlag);
    // Fill colour, second colour (kNoColour for none) and fill alpha (0 and 255: opaque);
    // all selectors 0.
    void setColour(uint32_t colour, uint32_t second, int32_t alpha);
    // As setColour with alpha 0 and the selectors 4, 4 and 7.
    void setColourOpaque(uint32_t colour, uint32_t second);
    // Selectors 4, 4 and 7 when both are set, else 0, 0 and 0.
    void setMaskTest(bool on, bool second);

    // Blends new over old (RGB565) by alpha; equal colours come back unchanged.
    [[nodiscard]] static uint16_t blend(int32_t alpha, uint16_t newColour, uint16_t oldColour) {
        return newColour == oldColour ? newColour : blendColours(alpha, newColour, oldColour);
    }
    // Blends an ARGB colour into the pixel at index (x + w * y) by its alpha.
    void blendPixel(uint32_t argb, int32_t index);
    // Fills columns x0..x1 of a row inside the clip rectangle, never its outermost rows and
    // columns; mask 4.
    void fillSpan(int32_t row, int32_t x0, int32_t x1);
    // The anti-aliased pixels of a shallow edge along a row from x0 towards x1, the coverage
    // growing by step per column.
    void edgeRun(int32_t row, int32_t x0, int32_t x1, int32_t coverage, int32_t step,
                 int32_t flags);
    // The two anti-aliased end pixels of a span; the coverage of each end is in bits 16..23
    // of its flags, its kind in bits 4..7.
    void edgeEnds(int32_t row, int32_t left, int32_t leftFlags, int32_t right, int32_t rightFlags);
    // The neighbour row of a straight (single-row) edge x0..x1.
    void coverSpan(int32_t row, int32_t x0, int32_t x1, int32_t coverage, int32_t flags);
    // Blends an image whose top-left corner is (centre - size / 2 + 1), clipped.
    void drawImage(const Image& image);

    // 0xRRGGBB to RGB565.
    [[nodiscard]] static uint16_t toRgb565(uint32_t rgb);

    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    bool hasBuffers() const { return pixels_ != nullptr; }
    int32_t clipMinX() const { return clipMinX_; }
    int32_t clipMaxX() const { return clipMaxX_; }
    int32_t clipMinY() const { return clipMinY_; }
    int32_t clipMaxY() const { return clipMaxY_; }
    uint16_t pixel(int32_t x, int32_t y) const { return pixels_[x + width_ * y]; }
    uint8_t mask(int32_t x, int32_t y) const { return mask_[x + width_ * y]; }
    const uint16_t* pixels() const { return pixels_.get(); }
    const uint8_t* maskBytes() const { return mask_.get(); }
    // Writable buffers, for a view that saves and restores the pixels under a moving marker.
    uint16_t* pixelBuffer() { return pixels_.get(); }
    uint8_t* maskBuffer() { return mask_.get(); }
    uint16_t coverageTable(int32_t i) const { return table_[i]; }
    uint8_t curveFlag() const { return curveFlag_; }
    uint8_t mode3d() const { return mode3d_; }
    void setMode3d(uint8_t mode) { mode3d_ = mode; }
    uint16_t fillColour() const { return fill_; }
    int32_t edgeSelector() const { return edgeSelector_; }
    int32_t neighbourSelector() const { return neighbourSelector_; }
    int32_t secondPassSelector() const { return secondPassSelector_; }

private:
    [[nodiscard]] static uint16_t blendColours(int32_t alpha, uint16_t newColour,
                                               uint16_t oldColour);
    // The curves of a coverage: the main value and its complement.
    int32_t mainValue(int32_t coverage) const;
    int32_t complementValue(int32_t coverage) const;
    uint16_t base() const { return hasSecond_ ? second_ : fill_; }
    void drawEndPixel(int32_t row, int32_t x, int32_t flags);

    int32_t clipMinX_ = 0;
    int32_t clipMaxX_ = -1;
    int32_t clipMinY_ = 0;
    int32_t clipMaxY_ = -1;
    int32_t edgeSelector_ = 0;
    int32_t neighbourSelector_ = 0;
    int32_t secondPassSelector_ = 0;
    int32_t width_ = 0;
    int32_t height_ = 0;
    uint8_t curveFlag_ = 1;
    std::unique_ptr<uint8_t[]> mask_;
    int32_t alpha_ = 0;
    uint32_t colourWord_ = kNoColour;
    uint16_t fill_ = 0;
    uint16_t second_ = 0;
    bool hasSecond_ = false;
    std::unique_ptr<uint16_t[]> pixels_;
    uint8_t mode3d_ = 0;
    uint16_t table_[256];
};

}  // namespace kelvor
