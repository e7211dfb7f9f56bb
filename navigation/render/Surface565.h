#pragma once
// The offscreen picture of the map and maneuver views: w x h RGB565 pixels with a parallel
// buffer of mask bytes that records how each pixel was last written. The rasterizer writes
// spans and anti-aliased edge pixels into it; the views blend icons into it.
//
// Mask bytes: the low three bits say how a pixel was last written (4 filled, 2 border of a
// stroke with an outline, 0 clear); the bits above hold the layer that wrote it. Each stroke
// class (one beginStroke, one road class of the map) is a layer of its own: its roads merge
// into one shape with one border round it, because a border never paints over the fill of its
// own layer, while a later layer (the route over the roads) paints over everything.
//
// Edge pixels carry the part of the pixel that the exact edge leaves inside the shape
// (coverage 0..256) and nothing spills outside it, so a shape is as wide as its outline.
//
// A surface may have a spare pixel buffer of its size (resize with spare set): a view moves its
// finished picture there by exchanging the two buffers, not by copying it, so that the picture
// can still be shown while the next one is drawn. The mask stays with the drawing pixels.
//
// Every operation does nothing on a surface without buffers (before a successful resize).

#include <cstddef>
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
    // The low bits of a mask byte.
    static constexpr uint8_t kMaskFill = 4;
    static constexpr uint8_t kMaskBorder = 2;
    static constexpr uint8_t kMaskKind = 7;
    // Full coverage of a pixel.
    static constexpr int32_t kFullCoverage = 256;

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

    // Frees the buffers and allocates w x h pixels and mask bytes, and with spare a second
    // w x h pixels; the clip rectangle becomes the whole surface and the contents are undefined
    // until cleared. On an error the surface keeps no buffers (and a size of 0 x 0).
    [[nodiscard]] int32_t resize(int32_t w, int32_t h, bool spare = false);
    // Exchanges the drawing pixels with the spare ones; false (and nothing done) without a
    // spare.
    bool swapSpare();

    // Fills the surface with diagonal stripes of four shades between colour and second
    // (0xRRGGBB), zeroes the mask and stores the curve flag.
    void clear(uint32_t colour, uint32_t second, uint8_t curveFlag);
    // The colour (0xRRGGBB) and alpha (0 and 255: opaque) of what is drawn next.
    void setColour(uint32_t colour, int32_t alpha);
    // Starts a new layer: what follows merges with the fills of its own layer only.
    void beginLayer();
    // Border mode: pixels are drawn as border (mask 2) and never over a fill of this layer;
    // otherwise as fill (mask 4), over anything.
    void setBorder(bool border) {
        border_ = border;
        updateMarks();
    }

    // Blends new over old (RGB565) by alpha; equal colours come back unchanged.
    [[nodiscard]] static uint16_t blend(int32_t alpha, uint16_t newColour, uint16_t oldColour) {
        return newColour == oldColour ? newColour : blendColours(alpha, newColour, oldColour);
    }
    // Blends an ARGB colour into the pixel at index (x + w * y) by its alpha.
    void blendPixel(uint32_t argb, int32_t index);
    // Fills columns x0..x1 of a row, clipped.
    void fillSpan(int32_t row, int32_t x0, int32_t x1);
    // One pixel of an edge, coverage 0..256.
    void coverPixel(int32_t row, int32_t x, int32_t coverage);
    // The pixels of an edge along a row from x0 towards x1 (either way); the coverage is in
    // 1/65536 of a pixel and grows by step per column.
    void coverRun(int32_t row, int32_t x0, int32_t x1, int64_t coverage, int64_t step);
    // Rows fromRow..toRow of a shape between two upright edges in columns left and right
    // (left < right): the edge pixels covered by leftCoverage and rightCoverage (0..256) and
    // everything between.
    void fillUprightRows(int32_t fromRow, int32_t toRow, int32_t left, int32_t right,
                         int32_t leftCoverage, int32_t rightCoverage);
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
    // The spare pixels (w x h), or null without a spare.
    const uint16_t* sparePixels() const { return spare_.get(); }
    const uint8_t* maskBytes() const { return mask_.get(); }
    // Writable buffers, for a view that saves and restores the pixels under a moving marker.
    uint16_t* pixelBuffer() { return pixels_.get(); }
    uint8_t* maskBuffer() { return mask_.get(); }
    uint16_t coverageTable(int32_t i) const { return table_[i]; }
    uint8_t curveFlag() const { return curveFlag_; }
    uint8_t mode3d() const { return mode3d_; }
    void setMode3d(uint8_t mode) { mode3d_ = mode; }
    uint16_t fillColour() const { return fill_; }
    int32_t alpha() const { return alpha_; }
    int32_t layer() const { return layer_; }
    bool border() const { return border_; }

private:
    [[nodiscard]] static uint16_t blendColours(int32_t alpha, uint16_t newColour,
                                               uint16_t oldColour);
    void updateMarks() {
        fillMark_ = static_cast<uint8_t>(kMaskFill | (layer_ << 3));
        drawMark_ = border_ ? static_cast<uint8_t>(kMaskBorder | (layer_ << 3)) : fillMark_;
    }
    // Covers pixel i by a (0..256, before the fill alpha).
    void cover(size_t i, int32_t a);
    // Fills count pixels from index start, within one row of the clip rectangle, and the
    // same columns of the rows - 1 rows after it.
    void fillRows(size_t start, size_t count, size_t rows);

    int32_t clipMinX_ = 0;
    int32_t clipMaxX_ = -1;
    int32_t clipMinY_ = 0;
    int32_t clipMaxY_ = -1;
    int32_t width_ = 0;
    int32_t height_ = 0;
    uint8_t curveFlag_ = 1;
    std::unique_ptr<uint8_t[]> mask_;
    int32_t alpha_ = 0;
    int32_t alphaScale_ = 256;  // coverage scale of the fill alpha, 1..256
    uint16_t fill_ = 0;
    int32_t layer_ = 0;  // 0..31
    bool border_ = false;
    uint8_t fillMark_ = kMaskFill;  // the mask of this layer's fill
    uint8_t drawMark_ = kMaskFill;  // the mask of what is drawn now
    std::unique_ptr<uint16_t[]> pixels_;
    std::unique_ptr<uint16_t[]> spare_;
    uint8_t mode3d_ = 0;
    uint16_t table_[256];
};

}  // namespace kelvor
