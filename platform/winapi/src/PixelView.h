#pragma once
// A window onto pixel rows in one of the drawing layer's formats: 1 bit (the memory context's
// first bitmap), 16 bits RGB565, 24 bits blue-green-red, 32 bits blue-green-red-unused. Rows
// follow each other by pitch bytes from the top row, so a bottom-up bitmap has a negative pitch.
// Colours cross formats as 0x00BBGGRR values with 8-bit channels: an RGB565 pixel widens by
// repeating its top bits, and narrows by dropping the low bits, so a copy from one RGB565
// surface to another through a colour value keeps every pixel.

#include <windows.h>

#include <cstdint>

namespace kelvor {

struct PixelView {
    uint8_t* top = nullptr;
    ptrdiff_t pitch = 0;
    int width = 0;
    int height = 0;
    int bitsPerPixel = 16;

    bool empty() const { return top == nullptr || width <= 0 || height <= 0; }
    RECT bounds() const { return RECT{0, 0, width, height}; }
    uint8_t* row(int y) const { return top + pitch * y; }

    // (x, y) must be inside.
    COLORREF get(int x, int y) const;
    void set(int x, int y, COLORREF color) const;
    // The colour over the pixel with coverage 0..255 (255: the colour itself, 0: unchanged).
    void blend(int x, int y, COLORREF color, unsigned coverage) const;
    // blend over columns left..right - 1 of row y, coverage[i] for column left + i (inside the
    // view). Sets first and last to the first and last column that any colour went to, and
    // leaves them alone when none did. A glyph's row at a time: text is most of what a screen
    // blends.
    void blendRow(int y, int left, int right, const uint8_t* coverage, COLORREF color, int& first,
                  int& last) const;
    // A rectangle inside the view.
    void fill(const RECT& area, COLORREF color) const;

    static uint16_t rgb565Of(COLORREF color);
    static COLORREF colorOfRgb565(uint16_t pixel);
};

// The overlap of two rectangles; false (and an empty result) when they do not overlap.
bool intersectRects(const RECT& a, const RECT& b, RECT& out);

}  // namespace kelvor
