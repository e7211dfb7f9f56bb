/*
 * Draws into a 16-bit pixel surface held in memory and keeps a text line for the calls made, so
 * that a test can check both the pixels and the order of drawing. A drawing call first logs itself
 * with the colour, clip and translation in force, then works out absolute coordinates in 64 bits
 * and passes them to shared helpers. These end in plot() or blendAt(), which drop whatever lies
 * outside the clip or the surface. Colour, clip, translation and font last from call to call, so a
 * setter affects the drawing after it and not what is already on the surface.
 */
#include "tests/support/RecordingGraphics.h"

#include "foundation/StringRep.h"
#include "platform/Font.h"
#include "platform/Image.h"
#include "platform/winapi/png/PngFile.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace kelvor {

namespace {

// The mask drops the top byte, so -1 is written as 0xffffff and a colour has six digits whatever
// its sign.
std::string hexColour(int32_t rgb) {
    char text[16];
    std::snprintf(text, sizeof(text), "0x%06x", static_cast<unsigned>(rgb) & 0xFFFFFFu);
    return text;
}

// Takes 64-bit values so that 32-bit coordinates and wider ones fit the same list. The values 1,
// -2 and 3 give "1,-2,3".
std::string joined(std::initializer_list<int64_t> values) {
    std::string text;
    for (const int64_t value : values) {
        if (!text.empty()) {
            text += ',';
        }
        text += std::to_string(value);
    }
    return text;
}

// A null pointer is fine as long as length is 0, because the loop then reads nothing; drawText()
// relies on this for its log line.
std::string utf8(const char16_t* chars, int32_t length) {
    std::string text;
    for (int32_t i = 0; i < length; ++i) {
        const uint32_t unit = chars[i];
        if (unit < 0x80) {
            text += static_cast<char>(unit);
        } else if (unit < 0x800) {
            // Two bytes: the unit 0xE9 becomes 0xC3 0xA9, its upper bits in the first byte and its
            // low six bits in the second.
            text += static_cast<char>(0xC0 | (unit >> 6));
            text += static_cast<char>(0x80 | (unit & 0x3F));
        } else {
            // Surrogates are written one by one: the log only needs to tell texts apart.
            text += static_cast<char>(0xE0 | (unit >> 12));
            // Three bytes: the unit 0x20AC becomes 0xE2 0x82 0xAC.
            text += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
            text += static_cast<char>(0x80 | (unit & 0x3F));
        }
    }
    return text;
}

// Whether the pixel (i, j) of a width x height box lies inside its corners of radius r,
// measured at pixel centres.
bool insideRoundBox(int64_t i, int64_t j, int64_t width, int64_t height, int64_t r) {
    // Folds the box onto one corner by taking the distance to the nearer side, so one circle test
    // serves the four corners. A pixel at least r away from a side in either direction is outside
    // the corner squares and needs no test.
    const int64_t ci = std::min(i, width - 1 - i);
    const int64_t cj = std::min(j, height - 1 - j);
    if (ci >= r || cj >= r) {
        return true;
    }
    // Twice the distances, so that the half-pixel centre stays an integer.
    const int64_t dx = 2 * (r - ci) - 1;
    // With r = 4 the pixel (0, 0) has dx = dy = 7, and 49 + 49 = 98 exceeds 4 * 4 * 4 = 64, so it
    // is cut off. The pixel (1, 1) has dx = dy = 5, and 50 is within 64, so it stays.
    const int64_t dy = 2 * (r - cj) - 1;
    return dx * dx + dy * dy <= 4 * r * r;
}

}  // namespace

// A row is padded to a multiple of 32 bits and the stride counts 16-bit pixels: a width of 5 gives
// (80 + 31) / 32 * 2 = 6. The surface size is computed from the stride and the height, so these
// members must be declared before surface_. Negative sizes become 0, and the clip's right and
// bottom edges start at those of the surface.
RecordingGraphics::RecordingGraphics(int32_t width, int32_t height, uint16_t background)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      rowStride_(((width_ * 16 + 31) / 32) * 2),
      background_(background),
      surface_(static_cast<size_t>(rowStride_) * static_cast<size_t>(height_), background),
      clipRight_(width_),
      clipBottom_(height_),
      font_(&defaultFont_) {}

std::string RecordingGraphics::logText() const {
    std::string text;
    for (const std::string& line : ops_) {
        text += line;
        text += '\n';
    }
    return text;
}

// The check uses width_ and not the stride, so padding at the end of a row is not reachable. A
// place outside gives 0, which is also the value of a black pixel.
uint16_t RecordingGraphics::pixel(int32_t x, int32_t y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) {
        return 0;
    }
    return surface_[static_cast<size_t>(y) * static_cast<size_t>(rowStride_) +
                    static_cast<size_t>(x)];
}

int32_t RecordingGraphics::rgbAt(int32_t x, int32_t y) const { return toRgb888(pixel(x, y)); }

// One text line per row, with '#' where the pixel differs from the background. Something drawn in
// the background colour therefore looks like nothing drawn, and places outside the surface also
// give '.'.
std::string RecordingGraphics::picture(int32_t x, int32_t y, int32_t width, int32_t height) const {
    std::string text;
    for (int32_t row = 0; row < height; ++row) {
        for (int32_t column = 0; column < width; ++column) {
            const int32_t px = x + column;
            const int32_t py = y + row;
            const bool inside = px >= 0 && py >= 0 && px < width_ && py < height_;
            text += inside && pixel(px, py) != background_ ? '#' : '.';
        }
        text += '\n';
    }
    return text;
}

// Returns true when the folder variable is unset or empty, so a caller can check the result
// whether or not pictures are wanted. The stride goes along because rows may end in padding.
bool RecordingGraphics::writePngIfAsked(const std::string& name) const {
    const char* folder = std::getenv("KELVOR_TEST_PNG_DIR");
    if (folder == nullptr || *folder == '\0') {
        return true;
    }
    return writePng(std::string(folder) + "/" + name + ".png", surface_, width_, height_,
                    rowStride_);
}

// Keeps the upper 5, 6 and 5 bits of red, green and blue without rounding: 0xFF8040 becomes
// 0xFC08.
uint16_t RecordingGraphics::toRgb565(int32_t rgb) {
    const uint32_t c = static_cast<uint32_t>(rgb);
    return static_cast<uint16_t>(((c >> 8) & 0xF800) | ((c >> 5) & 0x07E0) | ((c >> 3) & 0x1F));
}

// The lost low bits come back as zeros and are not filled up, so white, 0xFFFF, reads as 0xF8FCF8.
// Expected values for rgbAt() must allow for this.
int32_t RecordingGraphics::toRgb888(uint16_t pixel) {
    const int32_t r = (pixel >> 8) & 0xF8;
    const int32_t g = (pixel >> 3) & 0xFC;
    const int32_t b = (pixel & 0x1F) << 3;
    return (r << 16) | (g << 8) | b;
}

// The two ends are handled apart because the mix below divides by 256 and not by 255. Without
// that, full alpha would turn 255 into 254, and zero alpha would darken the pixel a little at each
// call.
uint16_t RecordingGraphics::blend(uint16_t pixel, int32_t rgb, int32_t alpha) {
    if (alpha >= 255) {
        return toRgb565(rgb);
    }
    if (alpha <= 0) {
        return pixel;
    }
    const int32_t under = toRgb888(pixel);
    int32_t mixed = 0;
    for (const int32_t shift : {16, 8, 0}) {
        const int32_t c = (rgb >> shift) & 0xFF;
        const int32_t p = (under >> shift) & 0xFF;
        // Half weight on black, c = 255, p = 0 and alpha = 128, gives 32640 >> 8 = 127. The sum
        // stays below 65536, so a channel cannot spill into its neighbour.
        mixed |= ((c * alpha + p * (255 - alpha)) >> 8) << shift;
    }
    return toRgb565(mixed);
}

void RecordingGraphics::log(const std::string& call) { ops_.push_back(call); }

// Adds the state that decides what the call paints, so a line can be understood without replaying
// the setters before it. The clip is written as left, top, width and height in surface
// coordinates, although it is stored as edges.
void RecordingGraphics::logDrawing(const std::string& call) {
    ops_.push_back(call + " c=" + hexColour(color_) + " clip=" +
                   joined({clipLeft_, clipTop_, clipRight_ - clipLeft_, clipBottom_ - clipTop_}) +
                   " t=" + joined({translateX_, translateY_}));
}

// The clip may reach beyond the surface after setClip(), so both limits are tested. This check is
// what keeps the index in plot() and blendAt() within surface_. The right and bottom edges are
// exclusive.
bool RecordingGraphics::visible(int64_t x, int64_t y) const {
    return x >= std::max(clipLeft_, 0) && y >= std::max(clipTop_, 0) &&
           x < std::min(clipRight_, width_) && y < std::min(clipBottom_, height_);
}

// Takes a pixel already in surface format and replaces what is there. The coordinates are
// absolute, with the translation already added.
void RecordingGraphics::plot(int64_t x, int64_t y, uint16_t value) {
    if (visible(x, y)) {
        surface_[static_cast<size_t>(y) * static_cast<size_t>(rowStride_) +
                 static_cast<size_t>(x)] = value;
    }
}

void RecordingGraphics::blendAt(int64_t x, int64_t y, int32_t rgb, int32_t alpha) {
    if (visible(x, y)) {
        // A reference, since the new value is mixed from the old one: painting the same place
        // twice with partial alpha builds up.
        uint16_t& place = surface_[static_cast<size_t>(y) * static_cast<size_t>(rowStride_) +
                                   static_cast<size_t>(x)];
        place = blend(place, rgb, alpha);
    }
}

// Cuts the rectangle to the clip and the surface before looping, so a huge one costs no more than
// its visible part. A zero or negative size leaves an empty range and paints nothing.
void RecordingGraphics::fillAbsolute(int64_t left, int64_t top, int64_t width, int64_t height) {
    const int64_t x0 = std::max<int64_t>(left, std::max(clipLeft_, 0));
    const int64_t y0 = std::max<int64_t>(top, std::max(clipTop_, 0));
    const int64_t x1 = std::min<int64_t>(left + width, std::min(clipRight_, width_));
    const int64_t y1 = std::min<int64_t>(top + height, std::min(clipBottom_, height_));
    const uint16_t value = toRgb565(color_);
    for (int64_t y = y0; y < y1; ++y) {
        for (int64_t x = x0; x < x1; ++x) {
            plot(x, y, value);
        }
    }
}

void RecordingGraphics::lineAbsolute(int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
    // A line wholly beside the surface draws nothing; this also keeps far-off lines cheap.
    if ((x1 < 0 && x2 < 0) || (y1 < 0 && y2 < 0) || (x1 >= width_ && x2 >= width_) ||
        (y1 >= height_ && y2 >= height_)) {
        return;
    }
    const uint16_t value = toRgb565(color_);
    const int64_t dx = x2 > x1 ? x2 - x1 : x1 - x2;
    // Holds the vertical distance as a negative number, so that one error term can be compared
    // with both distances and the loop works for lines in any direction.
    const int64_t dy = y2 > y1 ? y1 - y2 : y2 - y1;
    const int64_t sx = x1 < x2 ? 1 : -1;
    const int64_t sy = y1 < y2 ? 1 : -1;
    int64_t error = dx + dy;
    int64_t x = x1;
    int64_t y = y1;
    for (;;) {
        plot(x, y, value);
        // Tested after plotting, so both end points are painted and a line of no length still sets
        // one pixel.
        if (x == x2 && y == y2) {
            return;
        }
        // Decides on a step in x, in y or in both from the same error value. From (0, 0) to (3,
        // 1), dx = 3, dy = -1 and error starts at 2; the pixels are (0, 0), (1, 0), (2, 1) and (3,
        // 1).
        const int64_t doubled = 2 * error;
        if (doubled >= dy) {
            error += dy;
            x += sx;
        }
        if (doubled <= dx) {
            error += dx;
            y += sy;
        }
    }
}

// Paints a box of exactly width x height pixels, either filled or just its rim, by testing pixels
// against insideRoundBox(). The colour is the current one.
void RecordingGraphics::roundRectAbsolute(int64_t left, int64_t top, int64_t width, int64_t height,
                                          int32_t arc, bool outline) {
    if (width <= 0 || height <= 0) {
        return;
    }
    // arc is the diameter of the corner, so 10 gives a radius of 5. The radius is held to half the
    // shorter side, so that opposite corners do not overlap; a negative arc gives square corners.
    const int64_t radius = std::min<int64_t>({std::max(arc, 0) / 2, width / 2, height / 2});
    const uint16_t value = toRgb565(color_);
    // The loops count from the box's own corner, so the clip is moved into those coordinates. With
    // left = -5 and a clip starting at 0, the first column is 5.
    const int64_t x0 = std::max<int64_t>(0, std::max(clipLeft_, 0) - left);
    const int64_t y0 = std::max<int64_t>(0, std::max(clipTop_, 0) - top);
    const int64_t x1 = std::min<int64_t>(width, std::min(clipRight_, width_) - left);
    const int64_t y1 = std::min<int64_t>(height, std::min(clipBottom_, height_) - top);
    for (int64_t j = y0; j < y1; ++j) {
        for (int64_t i = x0; i < x1; ++i) {
            if (!insideRoundBox(i, j, width, height, radius)) {
                continue;
            }
            // An outline skips a pixel whose four direct neighbours are also in the shape, which
            // leaves the rim. The tests on i and j come first: they keep pixels on the box's sides
            // and make sure that the neighbours asked about lie within the box.
            if (outline && i > 0 && j > 0 && i < width - 1 && j < height - 1 &&
                insideRoundBox(i - 1, j, width, height, radius) &&
                insideRoundBox(i + 1, j, width, height, radius) &&
                insideRoundBox(i, j - 1, width, height, radius) &&
                insideRoundBox(i, j + 1, width, height, radius)) {
                continue;
            }
            plot(left + i, top + j, value);
        }
    }
}

void RecordingGraphics::flush() {
    log("flush");
    ++flushCount_;
}

// Applies to later drawing; the top byte is dropped here as it is in the log.
void RecordingGraphics::setColor(int32_t rgb) {
    log("setColor(" + hexColour(rgb) + ")");
    color_ = rgb & 0xFFFFFF;
}

// Narrows the present clip to its overlap with the given rectangle and cannot widen it; setClip()
// is the way back to a larger one.
void RecordingGraphics::clipRect(int32_t x, int32_t y, int32_t width, int32_t height) {
    log("clipRect(" + joined({x, y, width, height}) + ")");
    const int64_t left = int64_t{x} + translateX_;
    const int64_t top = int64_t{y} + translateY_;
    // The left and top edges must be set first, because the right and bottom ones below are
    // clamped against the new values. That keeps left <= right, which std::clamp needs at the next
    // call. If the clip spans 0 to 100 and the rectangle starts at 150, both edges end at 100 and
    // the clip is empty.
    clipLeft_ = static_cast<int32_t>(std::clamp<int64_t>(left, clipLeft_, clipRight_));
    clipTop_ = static_cast<int32_t>(std::clamp<int64_t>(top, clipTop_, clipBottom_));
    clipRight_ =
        static_cast<int32_t>(std::clamp<int64_t>(left + std::max(width, 0), clipLeft_, clipRight_));
    clipBottom_ =
        static_cast<int32_t>(std::clamp<int64_t>(top + std::max(height, 0), clipTop_, clipBottom_));
}

// Replaces the clip whatever it was before. The result is held to the 32-bit range but not to the
// surface, so it may lie partly or wholly outside. A negative size counts as 0.
void RecordingGraphics::setClip(int32_t x, int32_t y, int32_t width, int32_t height) {
    log("setClip(" + joined({x, y, width, height}) + ")");
    const int64_t left = std::clamp<int64_t>(int64_t{x} + translateX_, INT32_MIN, INT32_MAX);
    const int64_t top = std::clamp<int64_t>(int64_t{y} + translateY_, INT32_MIN, INT32_MAX);
    clipLeft_ = static_cast<int32_t>(left);
    clipTop_ = static_cast<int32_t>(top);
    clipRight_ = static_cast<int32_t>(std::min<int64_t>(left + std::max(width, 0), INT32_MAX));
    clipBottom_ = static_cast<int32_t>(std::min<int64_t>(top + std::max(height, 0), INT32_MAX));
}

void RecordingGraphics::translate(int32_t dx, int32_t dy) {
    log("translate(" + joined({dx, dy}) + ")");
    // Wraps like the platform's 32-bit origin, without undefined behaviour.
    translateX_ =
        static_cast<int32_t>(static_cast<uint32_t>(translateX_) + static_cast<uint32_t>(dx));
    translateY_ =
        static_cast<int32_t>(static_cast<uint32_t>(translateY_) + static_cast<uint32_t>(dy));
}

// A null image is still logged, as "null", and paints nothing.
void RecordingGraphics::drawImage(const Image* image, int32_t x, int32_t y, int32_t anchor) {
    const std::string size =
        image == nullptr ? "null" : joined({image->getWidth(), image->getHeight()});
    logDrawing("drawImage(" + size + "," + joined({x, y, anchor}) + ")");
    if (image == nullptr) {
        return;
    }
    const int32_t width = image->getWidth();
    const int32_t height = image->getHeight();
    // Without a horizontal or vertical flag, x and y name the left and top edges. Centring halves
    // with integer division: an image 5 wide at x = 10 starts at 8. If both flags of one direction
    // are set, centring wins here, whereas drawText() prefers kRight over kHCenter.
    int64_t left = x;
    if ((anchor & kHCenter) != 0) {
        left -= width / 2;
    } else if ((anchor & kRight) != 0) {
        left -= width;
    }
    int64_t top = y;
    if ((anchor & kVCenter) != 0) {
        top -= height / 2;
    } else if ((anchor & kBottom) != 0) {
        top -= height;
    }
    drawImagePart(*image, 0, 0, width, height, left + translateX_, top + translateY_);
}

// Here x and y place the top left corner of the requested part, and there is no anchor.
void RecordingGraphics::drawRegion(const Image* image, int32_t srcX, int32_t srcY, int32_t width,
                                   int32_t height, int32_t x, int32_t y) {
    logDrawing("drawRegion(" + std::string(image == nullptr ? "null," : "") +
               joined({srcX, srcY, width, height, x, y}) + ")");
    if (image == nullptr) {
        return;
    }
    drawImagePart(*image, srcX, srcY, width, height, int64_t{x} + translateX_,
                  int64_t{y} + translateY_);
}

void RecordingGraphics::drawImagePart(const Image& image, int32_t srcX, int32_t srcY, int32_t width,
                                      int32_t height, int64_t left, int64_t top) {
    // The part is cut to the image, then read once.
    const int32_t x0 = std::max(srcX, 0);
    const int32_t y0 = std::max(srcY, 0);
    // The sum is made in 64 bits so that a large width cannot overflow before it is cut to the
    // image.
    const int32_t x1 =
        static_cast<int32_t>(std::min<int64_t>(int64_t{srcX} + width, image.getWidth()));
    const int32_t y1 =
        static_cast<int32_t>(std::min<int64_t>(int64_t{srcY} + height, image.getHeight()));
    if (x1 <= x0 || y1 <= y0) {
        return;
    }
    const int32_t partWidth = x1 - x0;
    const int32_t partHeight = y1 - y0;
    std::vector<uint32_t> argb(static_cast<size_t>(partWidth) * static_cast<size_t>(partHeight));
    image.getRgb(argb, 0, partWidth, x0, y0, partWidth, partHeight);
    const bool alpha = image.hasAlpha();
    for (int32_t row = 0; row < partHeight; ++row) {
        for (int32_t column = 0; column < partWidth; ++column) {
            const uint32_t p = argb[static_cast<size_t>(row) * static_cast<size_t>(partWidth) +
                                    static_cast<size_t>(column)];
            // Adds back what was cut off at the left, so the remaining pixels keep their place.
            // With srcX = -2 and x0 = 0, the image's first column lands at left + 2.
            const int64_t px = left + (int64_t{x0} - srcX) + column;
            const int64_t py = top + (int64_t{y0} - srcY) + row;
            const int32_t rgb = static_cast<int32_t>(p & 0xFFFFFF);
            // The top byte of a pixel counts as alpha just for images that have it; for the others
            // it is ignored and the pixel replaces what is below.
            if (alpha) {
                blendAt(px, py, rgb, static_cast<int32_t>(p >> 24));
            } else {
                plot(px, py, toRgb565(rgb));
            }
        }
    }
}

void RecordingGraphics::drawRgb565(std::span<const uint16_t> pixels, int32_t offset,
                                   int32_t rowLength, int32_t x, int32_t y, int32_t width,
                                   int32_t height) {
    logDrawing("drawRgb565(" + joined({offset, rowLength, x, y, width, height}) + ")");
    for (int32_t row = 0; row < height; ++row) {
        for (int32_t column = 0; column < width; ++column) {
            // Worked out in 64 bits and checked against the span, so a place outside the data is
            // skipped and leaves the surface as it was. The pixels are in surface format already
            // and are copied without conversion.
            const int64_t place = int64_t{offset} + int64_t{row} * rowLength + column;
            if (place < 0 || place >= static_cast<int64_t>(pixels.size())) {
                continue;
            }
            plot(int64_t{x} + translateX_ + column, int64_t{y} + translateY_ + row,
                 pixels[static_cast<size_t>(place)]);
        }
    }
}

// Paints the current colour through the mask, mixing it with what is below. As in drawRgb565(),
// places outside the span are skipped.
void RecordingGraphics::drawAlphaMask(std::span<const uint8_t> mask, int32_t offset,
                                      int32_t rowLength, int32_t x, int32_t y, int32_t width,
                                      int32_t height, int32_t opacityPercent) {
    logDrawing("drawAlphaMask(" + joined({offset, rowLength, x, y, width, height, opacityPercent}) +
               ")");
    for (int32_t row = 0; row < height; ++row) {
        for (int32_t column = 0; column < width; ++column) {
            const int64_t place = int64_t{offset} + int64_t{row} * rowLength + column;
            if (place < 0 || place >= static_cast<int64_t>(mask.size())) {
                continue;
            }
            // A mask value of 200 at 50 percent gives 100. Percentages above 100 or below 0 are
            // allowed, because the result is clamped to 0..255 before blending.
            const int64_t alpha = int64_t{mask[static_cast<size_t>(place)]} * opacityPercent / 100;
            blendAt(int64_t{x} + translateX_ + column, int64_t{y} + translateY_ + row, color_,
                    static_cast<int32_t>(std::clamp<int64_t>(alpha, 0, 255)));
        }
    }
}

// Keeps the pointer, so the font must stay alive while text is drawn with it. After null, text is
// still logged and collected but paints nothing.
void RecordingGraphics::setFont(Font* font) {
    log(font == nullptr ? std::string("setFont(null)")
                        : "setFont(kind=" + std::to_string(font->getKind()) +
                              ",h=" + std::to_string(font->getHeight()) + ")");
    font_ = font;
}

void RecordingGraphics::drawChar(char16_t ch, int32_t x, int32_t y, int32_t anchor) {
    drawText("drawChar", &ch, 1, x, y, anchor);
}

// Null text or a negative offset or length is logged as an empty string, so the call still shows
// in the log, and chars is not read.
void RecordingGraphics::drawChars(const char16_t* chars, int32_t offset, int32_t length, int32_t x,
                                  int32_t y, int32_t anchor) {
    if (chars == nullptr || offset < 0 || length < 0) {
        drawText("drawChars", nullptr, 0, x, y, anchor);
        return;
    }
    drawText("drawChars", chars + offset, length, x, y, anchor);
}

// Text without characters is passed on with length 0, so its length is not asked for.
void RecordingGraphics::drawString(const StringRep& text, int32_t x, int32_t y, int32_t anchor) {
    drawText("drawString", text.chars(), text.chars() == nullptr ? 0 : text.length(), x, y, anchor);
}

// The common end of the three text calls; name tells them apart in the log. The text is logged and
// collected before the font is looked at, so words_ also holds text that is clipped away or has no
// font.
void RecordingGraphics::drawText(const char* name, const char16_t* chars, int32_t length, int32_t x,
                                 int32_t y, int32_t anchor) {
    logDrawing(std::string(name) + "(\"" + utf8(chars, length) + "\"," + joined({x, y, anchor}) +
               ")");
    if (chars != nullptr && length > 0) {
        words_ += (words_.empty() ? "" : " ") + utf8(chars, length);
    }
    if (font_ == nullptr || length <= 0) {
        return;
    }
    // A bitmap font draws through this object, so it gets x and y without the translation, which
    // the drawing calls here add themselves.
    if (font_->getKind() == Font::kBitmapKind) {
        font_->drawChars(*this, chars, 0, length, x, y, anchor);
        return;
    }
    if (font_->getKind() != Font::kNativeKind) {
        return;
    }
    // Text in a native font is painted as blocks, one per character, so its place and extent can
    // be checked without real glyphs. A font of another kind has already returned above.
    const int32_t total = font_->charsWidth(chars, 0, length);
    const int32_t textHeight = font_->getHeight();
    int64_t left = int64_t{x} + translateX_;
    if ((anchor & kRight) != 0) {
        left -= total;
    } else if ((anchor & kHCenter) != 0) {
        left -= total / 2;
    }
    int64_t top = int64_t{y} + translateY_;
    if ((anchor & kVCenter) != 0) {
        top -= textHeight / 2;
    } else if ((anchor & kBottom) != 0) {
        top -= textHeight;
    } else if ((anchor & kBaseline) != 0) {
        // Puts the baseline at y: with a height of 12 and a descent of 3 the top is 9 pixels above
        // it.
        top -= textHeight - font_->getDescent();
    }
    for (int32_t i = 0; i < length; ++i) {
        const int32_t cell = font_->charWidth(chars[i]);
        // The block is one pixel narrower than its cell, so neighbours stay apart: cells 6 wide
        // paint 5 columns and leave 1. A space paints nothing but still moves left on.
        if (chars[i] != u' ' && cell > 1) {
            fillAbsolute(left, top, cell - 1, textHeight);
        }
        left += cell;
    }
}

void RecordingGraphics::drawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    logDrawing("drawLine(" + joined({x1, y1, x2, y2}) + ")");
    lineAbsolute(int64_t{x1} + translateX_, int64_t{y1} + translateY_, int64_t{x2} + translateX_,
                 int64_t{y2} + translateY_);
}

// The far edges lie at x + width and y + height, so the outline spans one pixel more each way than
// fillRect() with the same numbers. A 10 x 5 outline at the origin has its right side in column 10
// and its bottom in row 5; a size of 0 gives a line.
void RecordingGraphics::drawRect(int32_t x, int32_t y, int32_t width, int32_t height) {
    logDrawing("drawRect(" + joined({x, y, width, height}) + ")");
    if (width < 0 || height < 0) {
        return;
    }
    const int64_t left = int64_t{x} + translateX_;
    const int64_t top = int64_t{y} + translateY_;
    lineAbsolute(left, top, left + width, top);
    lineAbsolute(left, top + height, left + width, top + height);
    lineAbsolute(left, top, left, top + height);
    lineAbsolute(left + width, top, left + width, top + height);
}

void RecordingGraphics::drawRoundRect(int32_t x, int32_t y, int32_t width, int32_t height,
                                      int32_t arc) {
    logDrawing("drawRoundRect(" + joined({x, y, width, height, arc}) + ")");
    if (width < 0 || height < 0) {
        return;
    }
    // The added 1 gives the same extent as drawRect(), as roundRectAbsolute() takes exact pixel
    // counts.
    roundRectAbsolute(int64_t{x} + translateX_, int64_t{y} + translateY_, int64_t{width} + 1,
                      int64_t{height} + 1, arc, true);
}

// Mixes the current colour into the pixels by alpha, held to 0..255: 0 leaves them as they are and
// 255 replaces them. The range is cut first, as in fillAbsolute().
void RecordingGraphics::fillRectBlended(int32_t x, int32_t y, int32_t width, int32_t height,
                                        int32_t alpha) {
    logDrawing("fillRectBlended(" + joined({x, y, width, height, alpha}) + ")");
    const int32_t weight = std::clamp(alpha, 0, 255);
    const int64_t left = int64_t{x} + translateX_;
    const int64_t top = int64_t{y} + translateY_;
    const int64_t x0 = std::max<int64_t>(left, std::max(clipLeft_, 0));
    const int64_t y0 = std::max<int64_t>(top, std::max(clipTop_, 0));
    const int64_t x1 = std::min<int64_t>(left + width, std::min(clipRight_, width_));
    const int64_t y1 = std::min<int64_t>(top + height, std::min(clipBottom_, height_));
    for (int64_t py = y0; py < y1; ++py) {
        for (int64_t px = x0; px < x1; ++px) {
            blendAt(px, py, color_, weight);
        }
    }
}

// The right and bottom edges are exclusive: a width of 10 at x = 0 paints columns 0 to 9.
void RecordingGraphics::fillRect(int32_t x, int32_t y, int32_t width, int32_t height) {
    logDrawing("fillRect(" + joined({x, y, width, height}) + ")");
    fillAbsolute(int64_t{x} + translateX_, int64_t{y} + translateY_, width, height);
}

void RecordingGraphics::fillRoundRect(int32_t x, int32_t y, int32_t width, int32_t height,
                                      int32_t arc) {
    logDrawing("fillRoundRect(" + joined({x, y, width, height, arc}) + ")");
    roundRectAbsolute(int64_t{x} + translateX_, int64_t{y} + translateY_, width, height, arc,
                      false);
}

void RecordingGraphics::fillTriangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3,
                                     int32_t y3) {
    logDrawing("fillTriangle(" + joined({x1, y1, x2, y2, x3, y3}) + ")");
    // Pixels whose centres lie inside the triangle or on its edges, in doubled coordinates.
    const int64_t ax = 2 * (int64_t{x1} + translateX_);
    // Doubling makes a pixel's centre a whole number: the centre of column 3 is 7.
    const int64_t ay = 2 * (int64_t{y1} + translateY_);
    const int64_t bx = 2 * (int64_t{x2} + translateX_);
    const int64_t by = 2 * (int64_t{y2} + translateY_);
    const int64_t cx = 2 * (int64_t{x3} + translateX_);
    const int64_t cy = 2 * (int64_t{y3} + translateY_);
    // The corners' bounding box, cut to the clip and the surface, limits the search. The doubled
    // corners are even, so halving them is exact.
    const int64_t left = std::max<int64_t>(std::min({ax, bx, cx}) / 2, std::max(clipLeft_, 0));
    const int64_t right =
        std::min<int64_t>(std::max({ax, bx, cx}) / 2 + 1, std::min(clipRight_, width_));
    const int64_t top = std::max<int64_t>(std::min({ay, by, cy}) / 2, std::max(clipTop_, 0));
    const int64_t bottom =
        std::min<int64_t>(std::max({ay, by, cy}) / 2 + 1, std::min(clipBottom_, height_));
    // The sign tells on which side of the line from p to q the point lies; 0 means on the line.
    const auto edge = [](int64_t px, int64_t py, int64_t qx, int64_t qy, int64_t x, int64_t y) {
        return (qx - px) * (y - py) - (qy - py) * (x - px);
    };
    const uint16_t value = toRgb565(color_);
    for (int64_t py = top; py < bottom; ++py) {
        for (int64_t px = left; px < right; ++px) {
            const int64_t sx = 2 * px + 1;
            const int64_t sy = 2 * py + 1;
            const int64_t e1 = edge(ax, ay, bx, by, sx, sy);
            const int64_t e2 = edge(bx, by, cx, cy, sx, sy);
            const int64_t e3 = edge(cx, cy, ax, ay, sx, sy);
            // Equal signs mean inside, and accepting both signs makes the order of the corners
            // irrelevant. For (0, 0), (4, 0), (0, 4) the pixel (1, 1) gives 24, 16 and 24 and is
            // painted; the pixel (3, 3) gives 56, -48 and 56 and is not.
            if ((e1 >= 0 && e2 >= 0 && e3 >= 0) || (e1 <= 0 && e2 <= 0 && e3 <= 0)) {
                plot(px, py, value);
            }
        }
    }
}

}  // namespace kelvor
