/*
 * Hands drawing calls on to the target graphics and gathers notes about them in one open frame.
 * Text calls go through noteText, images and opaque fills through notePicture, while triangles are
 * noted where they are drawn; lines, outlines and blended fills are forwarded without a note.
 * Positions are worked out from the target's own clip and translation, so a note has to be taken
 * while those of the drawing still hold. The first setClip of a run decides whether the run
 * counts, and flush then either moves the open frame, with its pixels, to the last frame or drops
 * it, and starts afresh.
 */
#include "apps/screencheck/ObservedGraphics.h"

#include <algorithm>

#include "platform/Image.h"
#include "platform/winapi/src/DrawnTextLog.h"
#include "platform/wince/WinGraphics.h"

namespace kelvor {

namespace {

// A 0xRRGGBB colour as the back buffer holds it.
uint16_t rgb565(int32_t rgb) {
    // Keeps the top 5 bits of red, 6 of green and 5 of blue: 0xFF8040 gives 0xF800 | 0x0400 |
    // 0x0008 = 0xFC08.
    return static_cast<uint16_t>(((rgb >> 8) & 0xf800) | ((rgb >> 5) & 0x07e0) |
                                 ((rgb >> 3) & 0x1f));
}

}  // namespace

// Only a reference is kept, so the target must outlive this object.
ObservedGraphics::ObservedGraphics(WinGraphics& target) : target_(target) {}

RECT ObservedGraphics::clip() const {
    // The target gives its clip relative to the translation, so that is added back: clip x 10,
    // width 100 and translation 5 give left 15 and right 115, the right edge being exclusive.
    const int32_t left = target_.getClipX() + target_.getTranslateX();
    const int32_t top = target_.getClipY() + target_.getTranslateY();
    return RECT{left, top, left + target_.getClipWidth(), top + target_.getClipHeight()};
}

void ObservedGraphics::notePicture(int32_t x, int32_t y, int32_t width, int32_t height,
                                   bool image) {
    const RECT c = clip();
    const int32_t left = x + target_.getTranslateX();
    const int32_t top = y + target_.getTranslateY();
    // LONG is named outright because int32_t and LONG can be different types, which std::max and
    // std::min would not deduce together.
    const RECT area{std::max<LONG>(left, c.left), std::max<LONG>(top, c.top),
                    std::min<LONG>(left + width, c.right), std::min<LONG>(top + height, c.bottom)};
    const bool shows = area.left < area.right && area.top < area.bottom;
    // An image drawn wholly outside its box or the screen shows nothing, and is noted all the
    // same: the check must see it to say it went missing. A fill that shows nothing hides
    // nothing.
    if (shows || image) {
        // Where clip and block do not meet, the intersection comes out inverted (a block from 120
        // against a clip ending at 100 has left 120, right 100), so an empty RECT is stored in its
        // place.
        open_.pictures.push_back(Picture{shows ? area : RECT{}, DrawnTextLog::newest(), image,
                                         RECT{left, top, left + width, top + height}, c});
    }
}

template <typename Draw>
void ObservedGraphics::noteText(Draw draw) {
    // The log's newest number is read on both sides of the call, and what lies between belongs to
    // it: 7 before and 9 after give entries 8 to 9. A call that logs nothing leaves the number as
    // it was and gets no note.
    const uint64_t before = DrawnTextLog::newest();
    draw();
    const uint64_t after = DrawnTextLog::newest();
    if (after > before) {
        open_.texts.push_back(TextCall{before + 1, after, clip()});
    }
}

void ObservedGraphics::flush() {
    target_.flush();
    if (runStarted_ && wholeRun_) {
        const int32_t width = target_.width();
        const int32_t height = target_.height();
        open_.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
        for (int32_t row = 0; row < height; ++row) {
            // The stride is counted in pixels and may differ from the width, so rows are copied
            // one by one. In the packed copy, pixel (x, y) is at y * width + x.
            const uint16_t* from = target_.pixels() + static_cast<ptrdiff_t>(row) * getRowStride();
            std::copy(from, from + width,
                      open_.pixels.begin() + static_cast<ptrdiff_t>(row) * width);
        }
        last_ = std::move(open_);
        ++frames_;
    }
    // Reset whether or not the run was kept, so that notes of a partial repaint do not run into
    // the next frame; it also gives the moved-from frame a known state.
    open_ = Frame{};
    runStarted_ = false;
    wholeRun_ = false;
}

int32_t ObservedGraphics::getColor() const { return target_.getColor(); }
void ObservedGraphics::setColor(int32_t rgb) { target_.setColor(rgb); }
int32_t ObservedGraphics::getClipX() const { return target_.getClipX(); }
int32_t ObservedGraphics::getClipY() const { return target_.getClipY(); }
int32_t ObservedGraphics::getClipHeight() const { return target_.getClipHeight(); }
int32_t ObservedGraphics::getClipWidth() const { return target_.getClipWidth(); }
void ObservedGraphics::clipRect(int32_t x, int32_t y, int32_t width, int32_t height) {
    target_.clipRect(x, y, width, height);
}
void ObservedGraphics::setClip(int32_t x, int32_t y, int32_t width, int32_t height) {
    target_.setClip(x, y, width, height);
    // Later calls in the same run do not change the verdict. On a 240 x 320 screen a run opening
    // with 0, 0, 240, 320 counts even if it narrows the clip afterwards, and one opening at y 20
    // does not, even if it widens it. clipRect does not start a run.
    if (!runStarted_) {
        runStarted_ = true;
        const RECT c = clip();
        wholeRun_ =
            c.left <= 0 && c.top <= 0 && c.right >= target_.width() && c.bottom >= target_.height();
    }
}
int32_t ObservedGraphics::getTranslateX() const { return target_.getTranslateX(); }
int32_t ObservedGraphics::getTranslateY() const { return target_.getTranslateY(); }
void ObservedGraphics::translate(int32_t dx, int32_t dy) { target_.translate(dx, dy); }

void ObservedGraphics::drawImage(const Image* image, int32_t x, int32_t y, int32_t anchor) {
    target_.drawImage(image, x, y, anchor);
    if (image == nullptr) {
        return;
    }
    const int32_t width = image->getWidth();
    const int32_t height = image->getHeight();
    // The target has already drawn with the caller's values; from here x and y are moved to the
    // image's top left corner, which notePicture expects. An image 31 wide centred on x 100 starts
    // at 100 - 15 = 85. Without a flag for an axis, that coordinate stays as it is.
    if ((anchor & kHCenter) != 0) {
        x -= width / 2;
    } else if ((anchor & kRight) != 0) {
        x -= width;
    }
    if ((anchor & kVCenter) != 0) {
        y -= height / 2;
    } else if ((anchor & kBottom) != 0) {
        y -= height;
    }
    notePicture(x, y, width, height, true);
}

void ObservedGraphics::drawRegion(const Image* image, int32_t srcX, int32_t srcY, int32_t width,
                                  int32_t height, int32_t x, int32_t y) {
    target_.drawRegion(image, srcX, srcY, width, height, x, y);
    // The block noted is the one on the screen; the source offset plays no part in it.
    notePicture(x, y, width, height, true);
}

void ObservedGraphics::drawRgb565(std::span<const uint16_t> pixels, int32_t offset,
                                  int32_t rowLength, int32_t x, int32_t y, int32_t width,
                                  int32_t height) {
    target_.drawRgb565(pixels, offset, rowLength, x, y, width, height);
    notePicture(x, y, width, height, true);
}

void ObservedGraphics::drawAlphaMask(std::span<const uint8_t> mask, int32_t offset,
                                     int32_t rowLength, int32_t x, int32_t y, int32_t width,
                                     int32_t height, int32_t opacityPercent) {
    target_.drawAlphaMask(mask, offset, rowLength, x, y, width, height, opacityPercent);
    // The whole block is noted, whatever the mask's values or the opacity.
    notePicture(x, y, width, height, true);
}

void ObservedGraphics::setFont(Font* font) { target_.setFont(font); }
Font* ObservedGraphics::getFont() const { return target_.getFont(); }

void ObservedGraphics::drawChar(char16_t ch, int32_t x, int32_t y, int32_t anchor) {
    noteText([&] { target_.drawChar(ch, x, y, anchor); });
}

void ObservedGraphics::drawChars(const char16_t* chars, int32_t offset, int32_t length, int32_t x,
                                 int32_t y, int32_t anchor) {
    noteText([&] { target_.drawChars(chars, offset, length, x, y, anchor); });
}

void ObservedGraphics::drawString(const StringRep& text, int32_t x, int32_t y, int32_t anchor) {
    noteText([&] { target_.drawString(text, x, y, anchor); });
}

void ObservedGraphics::drawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    target_.drawLine(x1, y1, x2, y2);
}
void ObservedGraphics::drawRect(int32_t x, int32_t y, int32_t width, int32_t height) {
    target_.drawRect(x, y, width, height);
}
void ObservedGraphics::drawRoundRect(int32_t x, int32_t y, int32_t width, int32_t height,
                                     int32_t arc) {
    target_.drawRoundRect(x, y, width, height, arc);
}
void ObservedGraphics::fillRectBlended(int32_t x, int32_t y, int32_t width, int32_t height,
                                       int32_t alpha) {
    target_.fillRectBlended(x, y, width, height, alpha);
}
// An opaque fill hides what it is drawn over as a picture does.
void ObservedGraphics::fillRect(int32_t x, int32_t y, int32_t width, int32_t height) {
    target_.fillRect(x, y, width, height);
    notePicture(x, y, width, height, false);
}
void ObservedGraphics::fillRoundRect(int32_t x, int32_t y, int32_t width, int32_t height,
                                     int32_t arc) {
    target_.fillRoundRect(x, y, width, height, arc);
    // The note covers the full rectangle, rounded corners included.
    notePicture(x, y, width, height, false);
}

void ObservedGraphics::fillTriangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3,
                                    int32_t y3) {
    target_.fillTriangle(x1, y1, x2, y2, x3, y3);
    const int32_t dx = target_.getTranslateX();
    const int32_t dy = target_.getTranslateY();
    const RECT c = clip();
    // The box around the three corners, with 1 added at the right and bottom because RECT excludes
    // those edges: corners at x 10, 14 and 18 give 10 to 19.
    const RECT area{std::max<LONG>(std::min({x1, x2, x3}) + dx, c.left),
                    std::max<LONG>(std::min({y1, y2, y3}) + dy, c.top),
                    std::min<LONG>(std::max({x1, x2, x3}) + dx + 1, c.right),
                    std::min<LONG>(std::max({y1, y2, y3}) + dy + 1, c.bottom)};
    if (area.left < area.right && area.top < area.bottom) {
        // The colour is converted to the form of the frame's pixels so that the two can be
        // compared directly.
        open_.triangles.push_back(Triangle{area, rgb565(target_.getColor())});
    }
}

// Pixels written through this pointer leave no note.
uint16_t* ObservedGraphics::getPixelBuffer() { return target_.getPixelBuffer(); }
int32_t ObservedGraphics::getRowStride() const { return target_.getRowStride(); }

}  // namespace kelvor
