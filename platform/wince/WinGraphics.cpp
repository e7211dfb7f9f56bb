/*
 * Draws shapes, images and text into a 16-bit bitmap in memory, which flush() copies to the
 * window. Shapes and pixel blocks write straight into the bitmap through bits_ and stride_, while
 * native text goes through GDI on the context that holds the same bitmap. Coordinates get the
 * running translation added in 64 bits and are cut to the clip, which is kept twice: in fields for
 * the direct writes and as a GDI region for the text. Objects come from create(), and the drawing
 * methods rely on its bitmap and context without testing them.
 */
#include "platform/wince/WinGraphics.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "foundation/StringRep.h"
#include "platform/wince/WinFont.h"
#include "platform/wince/WinImage.h"

namespace kelvor {

namespace {

// The input is 0xRRGGBB, but a COLORREF keeps red in its lowest byte: 0xff8000 becomes 0x000080ff.
COLORREF toColorRef(int32_t rgb) {
    return RGB(static_cast<BYTE>((rgb >> 16) & 0xff), static_cast<BYTE>((rgb >> 8) & 0xff),
               static_cast<BYTE>(rgb & 0xff));
}

// Both limits must fit int32_t, as the result is narrowed, and low must not exceed high, which
// std::clamp requires.
int32_t clampInt(int64_t value, int64_t low, int64_t high) {
    return static_cast<int32_t>(std::clamp(value, low, high));
}

// a / b rounded half away from zero; b > 0.
int64_t roundDiv(int64_t a, int64_t b) {
    // Doubling both sides adds the half without fractions: 5 / 2 gives (10 + 2) / 4 = 3. A
    // negative a is negated first, so -5 / 2 gives -3, where plain division would cut it to -2.
    return a >= 0 ? (2 * a + b) / (2 * b) : -((-2 * a + b) / (2 * b));
}

// How far row j of a round shape height rows high starts in from its side, for corners of
// radius r.
int64_t cornerInset(int64_t j, int64_t height, double r) {
    if (r <= 0) {
        return 0;
    }
    double dy = 0;
    if (j < r) {
        // The distance is taken from the row's centre, hence the 0.5. With r = 8, row 0 has dy =
        // 7.5 and starts 8 - sqrt(64 - 56.25) = 5.2, rounded to 5 pixels in; row 1 has dy = 6.5
        // and starts 3 in.
        dy = r - (static_cast<double>(j) + 0.5);
    } else if (j >= static_cast<double>(height) - r) {
        dy = static_cast<double>(j) + 0.5 - (static_cast<double>(height) - r);
    } else {
        return 0;
    }
    return std::lround(r - std::sqrt(std::max(0.0, r * r - dy * dy)));
}

// Four pixels a store where the row allows: a screen-wide fill is most of a frame's pixels.
void fillPixels(uint16_t* row, int64_t count, uint16_t colour) {
    int64_t x = 0;
    // Single pixels are stored until the address is a multiple of 8, at most three of them, so
    // that the wide stores below are aligned.
    for (; x < count && (reinterpret_cast<uintptr_t>(row + x) & 7) != 0; ++x) {
        row[x] = colour;
    }
    // The multiplication repeats the colour in all four 16-bit lanes: 0xf800 becomes
    // 0xf800f800f800f800.
    const uint64_t four = uint64_t{colour} * 0x0001000100010001u;
    for (; x + 4 <= count; x += 4) {
        // memcpy writes the eight bytes without the aliasing trouble of a uint64_t pointer into
        // 16-bit pixels.
        std::memcpy(row + x, &four, sizeof(four));
    }
    for (; x < count; ++x) {
        row[x] = colour;
    }
}

}  // namespace

std::unique_ptr<WinGraphics> WinGraphics::create(HWND window, int32_t width, int32_t height,
                                                 bool onScreen) {
    if (width <= 0 || height <= 0) {
        return nullptr;
    }
    // From here on a failing step just returns: g is destroyed, and the destructor tests each
    // handle before it releases it.
    std::unique_ptr<WinGraphics> g(new (std::nothrow) WinGraphics());
    if (!g) {
        return nullptr;
    }
    g->window_ = window;
    g->onScreen_ = onScreen;
    g->width_ = width;
    g->height_ = height;
    HDC windowDc = window != nullptr ? GetDC(window) : nullptr;
    // The window's context serves only as the model for the memory context and is given back at
    // once. Without a window the memory context is made to match the screen.
    g->dc_ = CreateCompatibleDC(windowDc);
    if (windowDc != nullptr) {
        ReleaseDC(window, windowDc);
    }
    if (g->dc_ == nullptr) {
        return nullptr;
    }
    // BI_BITFIELDS expects the three channel masks directly behind the header, so they are laid
    // out together here.
    struct {
        BITMAPINFOHEADER header;
        DWORD masks[3];
    } info{};
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = width;
    // A negative height makes the bitmap top-down: row 0 comes first in memory, which every bits_
    // + y * stride_ relies on.
    info.header.biHeight = -height;
    info.header.biPlanes = 1;
    info.header.biBitCount = 16;
    info.header.biCompression = BI_BITFIELDS;
    info.masks[0] = 0xf800;
    info.masks[1] = 0x07e0;
    info.masks[2] = 0x001f;
    void* bits = nullptr;
    g->bitmap_ = CreateDIBSection(g->dc_, reinterpret_cast<const BITMAPINFO*>(&info),
                                  DIB_RGB_COLORS, &bits, nullptr, 0);
    if (g->bitmap_ == nullptr || bits == nullptr) {
        return nullptr;
    }
    g->previousBitmap_ = SelectObject(g->dc_, g->bitmap_);
    if (g->previousBitmap_ == nullptr) {
        return nullptr;
    }
    g->bits_ = static_cast<uint16_t*>(bits);
    // Bitmap rows are padded to four bytes, and the stride is counted in pixels, not bytes: a
    // width of 5 gives (80 + 31) / 32 = 3 double words, so 6 pixels.
    g->stride_ = ((width * 16 + 31) / 32) * 2;
    // The right and bottom edges are exclusive. They must be set before applyClipRegion(), which
    // builds the region from the fields.
    g->clipRight_ = width;
    g->clipBottom_ = height;
    g->applyClipRegion();
    g->defaultFont_ = WinFont::create(0, Font::kSizeSmall);
    if (!g->defaultFont_) {
        return nullptr;
    }
    g->setFont(g->defaultFont_.get());
    // Called directly because setColor() does nothing when the colour is unchanged, and the
    // context needs its pen, brush and text colour from the start.
    g->makePenAndBrush(0);
    return g;
}

WinGraphics::~WinGraphics() {
    // The context's original objects are selected back before anything is deleted, because GDI
    // does not delete a pen, brush or bitmap properly while a context still holds it. A null
    // previous handle means that nothing of that kind was ever selected.
    if (dc_ != nullptr) {
        if (previousFont_ != nullptr) {
            SelectObject(dc_, previousFont_);
        }
        if (previousPen_ != nullptr) {
            SelectObject(dc_, previousPen_);
        }
        if (previousBrush_ != nullptr) {
            SelectObject(dc_, previousBrush_);
        }
        if (previousBitmap_ != nullptr) {
            SelectObject(dc_, previousBitmap_);
        }
        DeleteDC(dc_);
    }
    if (pen_ != nullptr) {
        DeleteObject(pen_);
    }
    if (brush_ != nullptr) {
        DeleteObject(brush_);
    }
    if (bitmap_ != nullptr) {
        DeleteObject(bitmap_);
    }
}

void WinGraphics::makePenAndBrush(int32_t rgb) {
    const HPEN pen = CreatePen(PS_SOLID, 1, toColorRef(rgb));
    const HBRUSH brush = CreateSolidBrush(toColorRef(rgb));
    if (pen != nullptr) {
        const HGDIOBJ old = SelectObject(dc_, pen);
        // Only the first call gets back the context's original pen, which is kept for the
        // destructor. Later calls get back the pen already in pen_, which can be deleted because
        // the new one has just replaced it. If the new pen cannot be made, the old one stays in
        // use. The brush below follows the same steps.
        if (previousPen_ == nullptr) {
            previousPen_ = old;
        }
        if (pen_ != nullptr) {
            DeleteObject(pen_);
        }
        pen_ = pen;
    }
    if (brush != nullptr) {
        const HGDIOBJ old = SelectObject(dc_, brush);
        if (previousBrush_ == nullptr) {
            previousBrush_ = old;
        }
        if (brush_ != nullptr) {
            DeleteObject(brush_);
        }
        brush_ = brush;
    }
    SetTextColor(dc_, toColorRef(rgb));
}

void WinGraphics::setColor(int32_t rgb) {
    if (rgb == color_) {
        return;
    }
    color_ = rgb;
    makePenAndBrush(rgb);
}

void WinGraphics::flush() {
    if (!onScreen_ || window_ == nullptr) {
        return;
    }
    const HDC windowDc = GetDC(window_);
    if (windowDc == nullptr) {
        return;
    }
    // Only the clip rectangle is copied, at the same place in the window, so what was drawn under
    // an earlier clip reaches the screen only where the current clip covers it.
    BitBlt(windowDc, clipLeft_, clipTop_, clipRight_ - clipLeft_, clipBottom_ - clipTop_, dc_,
           clipLeft_, clipTop_, SRCCOPY);
    ReleaseDC(window_, windowDc);
}

void WinGraphics::applyClipRegion() {
    const HRGN region = CreateRectRgn(clipLeft_, clipTop_, clipRight_, clipBottom_);
    if (region != nullptr) {
        // SelectClipRgn works with a copy of the region, so ours can be deleted right away.
        SelectClipRgn(dc_, region);
        DeleteObject(region);
    }
}

void WinGraphics::setClip(int32_t x, int32_t y, int32_t width, int32_t height) {
    // The painter hands its dirty rectangle unclamped: the clip never leaves the surface, so no
    // drawing below can write outside the pixels.
    const int64_t left = int64_t{x} + translateX_;
    const int64_t top = int64_t{y} + translateY_;
    clipLeft_ = clampInt(left, 0, width_);
    clipTop_ = clampInt(top, 0, height_);
    // A negative size counts as zero, and the right edge is never less than the left one, so an
    // empty clip has equal edges and later widths never turn negative.
    clipRight_ = std::max(clipLeft_, clampInt(left + std::max(0, width), 0, width_));
    clipBottom_ = std::max(clipTop_, clampInt(top + std::max(0, height), 0, height_));
    applyClipRegion();
}

void WinGraphics::clipRect(int32_t x, int32_t y, int32_t width, int32_t height) {
    const int64_t left = int64_t{x} + translateX_;
    const int64_t top = int64_t{y} + translateY_;
    const int64_t right = left + std::max(0, width);
    const int64_t bottom = top + std::max(0, height);
    // Unlike setClip(), this intersects with the current clip and so can only shrink it.
    // Rectangles that do not meet leave an empty clip.
    clipLeft_ = clampInt(std::max<int64_t>(left, clipLeft_), 0, width_);
    clipTop_ = clampInt(std::max<int64_t>(top, clipTop_), 0, height_);
    clipRight_ = std::max(clipLeft_, clampInt(std::min<int64_t>(right, clipRight_), 0, width_));
    clipBottom_ = std::max(clipTop_, clampInt(std::min<int64_t>(bottom, clipBottom_), 0, height_));
    applyClipRegion();
}

void WinGraphics::translate(int32_t dx, int32_t dy) {
    // Translations add up, and an opposite call undoes one. The clip is held in surface
    // coordinates, so it stays where it is when the origin moves.
    translateX_ += dx;
    translateY_ += dy;
}

// ---- Shapes ----

void WinGraphics::fillSpan(int64_t x0, int64_t x1, int64_t y, uint16_t colour) {
    // Expects surface coordinates with the translation already added, and x1 is exclusive. The
    // callers lean on the clipping done here and may pass spans partly or wholly outside.
    if (y < clipTop_ || y >= clipBottom_) {
        return;
    }
    x0 = std::max<int64_t>(x0, clipLeft_);
    x1 = std::min<int64_t>(x1, clipRight_);
    if (x0 < x1) {
        fillPixels(bits_ + y * stride_ + x0, x1 - x0, colour);
    }
}

void WinGraphics::fillBox(int64_t left, int64_t top, int64_t right, int64_t bottom,
                          uint16_t colour) {
    // The edges are cut before any address is formed, so the row copies below stay inside the
    // clip. As in fillSpan(), right and bottom are exclusive.
    top = std::max<int64_t>(top, clipTop_);
    bottom = std::min<int64_t>(bottom, clipBottom_);
    left = std::max<int64_t>(left, clipLeft_);
    right = std::min<int64_t>(right, clipRight_);
    if (top >= bottom || left >= right) {
        return;
    }
    // The screen's backgrounds are boxes as wide as the screen: one row is filled, the others
    // are copies of it.
    const uint16_t* first = bits_ + top * stride_ + left;
    fillPixels(bits_ + top * stride_ + left, right - left, colour);
    const auto bytes = static_cast<size_t>(right - left) * sizeof(uint16_t);
    for (int64_t y = top + 1; y < bottom; ++y) {
        std::memcpy(bits_ + y * stride_ + left, first, bytes);
    }
}

void WinGraphics::drawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    int64_t ax = int64_t{x1} + translateX_, ay = int64_t{y1} + translateY_;
    int64_t bx = int64_t{x2} + translateX_, by = int64_t{y2} + translateY_;
    const uint16_t colour = toRgb565(color_);
    const int64_t dx = bx - ax, dy = by - ay;
    // Only the part of the major axis inside the clip is walked, so a line of any length
    // costs at most the clip's size.
    if (std::abs(dx) >= std::abs(dy)) {
        // Going from the smaller to the larger coordinate makes a line cover the same pixels
        // whichever end is given first.
        if (ax > bx) {
            std::swap(ax, bx);
            std::swap(ay, by);
        }
        // Both ends of a line are drawn, so the last column is clipRight_ - 1, and the run below
        // adds 1 for the exclusive end.
        const int64_t from = std::max<int64_t>(ax, clipLeft_);
        const int64_t to = std::min<int64_t>(bx, int64_t{clipRight_} - 1);
        if (ay == by) {
            // The frames' rules: one run.
            fillSpan(from, to + 1, ay, colour);
            return;
        }
        for (int64_t x = from; x <= to; ++x) {
            // The height is worked out from the line's true start, not from the clipped one, so a
            // clip does not shift the pixels. From (0,0) to (4,2) the rows are 0, 1, 1, 2, 2.
            const int64_t y = ax == bx ? ay : ay + roundDiv((x - ax) * (by - ay), bx - ax);
            fillSpan(x, x + 1, y, colour);
        }
    } else {
        if (ay > by) {
            std::swap(ax, bx);
            std::swap(ay, by);
        }
        const int64_t from = std::max<int64_t>(ay, clipTop_);
        const int64_t to = std::min<int64_t>(by, int64_t{clipBottom_} - 1);
        // Steep lines step through the rows instead, one pixel each, since stepping through
        // columns would leave gaps.
        for (int64_t y = from; y <= to; ++y) {
            const int64_t x = ax + roundDiv((y - ay) * (bx - ax), by - ay);
            fillSpan(x, x + 1, y, colour);
        }
    }
}

void WinGraphics::drawRect(int32_t x, int32_t y, int32_t width, int32_t height) {
    if (width < 0 || height < 0) {
        return;
    }
    const int64_t left = int64_t{x} + translateX_, top = int64_t{y} + translateY_;
    // right and bottom are themselves drawn, so the frame covers width + 1 by height + 1 pixels,
    // one more each way than fillRect(). A width of 0 still gives a vertical line.
    const int64_t right = left + width, bottom = top + height;
    const uint16_t colour = toRgb565(color_);
    fillSpan(left, right + 1, top, colour);
    fillSpan(left, right + 1, bottom, colour);
    fillBox(left, top, left + 1, bottom + 1, colour);
    fillBox(right, top, right + 1, bottom + 1, colour);
}

void WinGraphics::fillRect(int32_t x, int32_t y, int32_t width, int32_t height) {
    if (width <= 0 || height <= 0) {
        return;
    }
    const int64_t left = int64_t{x} + translateX_, top = int64_t{y} + translateY_;
    fillBox(left, top, left + width, top + height, toRgb565(color_));
}

void WinGraphics::roundShape(int64_t left, int64_t top, int64_t width, int64_t height, int32_t arc,
                             bool outline) {
    if (width <= 0 || height <= 0) {
        return;
    }
    // arc is the corner's diameter, so it is held to the shorter side and halved: an arc of 50 on
    // a shape 30 by 20 gives r = 10.
    const double r = static_cast<double>(std::clamp<int64_t>(arc, 0, std::min(width, height))) / 2;
    const uint16_t colour = toRgb565(color_);
    // Only rows inside the clip are visited, however tall the shape is. j counts from the shape's
    // own top, because cornerInset() needs it that way.
    const int64_t first = std::max<int64_t>(0, clipTop_ - top);
    const int64_t last = std::min<int64_t>(height, clipBottom_ - top);
    for (int64_t j = first; j < last; ++j) {
        const int64_t inset = cornerInset(j, height, r);
        const int64_t a = left + inset, b = left + width - inset;
        if (!outline || j == 0 || j == height - 1) {
            fillSpan(a, b, top + j, colour);
            continue;
        }
        // A pixel of the outline has a neighbour outside the shape: the runs reach in as far
        // as the rows above and below start.
        const int64_t reach =
            std::max({cornerInset(j - 1, height, r), cornerInset(j + 1, height, r), inset + 1});
        // With r = 8 and enough height, row 1 starts 3 in and row 0 starts 5 in, so columns 3 and
        // 4 are filled and the edge has no gap. inset + 1 keeps straight sides one pixel wide, and
        // the limits a and b keep the runs inside a narrow shape.
        fillSpan(a, std::min(left + reach, b), top + j, colour);
        fillSpan(std::max(left + width - reach, a), b, top + j, colour);
    }
}

void WinGraphics::drawRoundRect(int32_t x, int32_t y, int32_t width, int32_t height, int32_t arc) {
    if (width < 0 || height < 0) {
        return;
    }
    // The extra pixel each way gives the outline the same extent as drawRect().
    roundShape(int64_t{x} + translateX_, int64_t{y} + translateY_, int64_t{width} + 1,
               int64_t{height} + 1, arc, true);
}

void WinGraphics::fillRoundRect(int32_t x, int32_t y, int32_t width, int32_t height, int32_t arc) {
    roundShape(int64_t{x} + translateX_, int64_t{y} + translateY_, width, height, arc, false);
}

void WinGraphics::fillTriangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3,
                               int32_t y3) {
    const double px[3] = {static_cast<double>(int64_t{x1} + translateX_),
                          static_cast<double>(int64_t{x2} + translateX_),
                          static_cast<double>(int64_t{x3} + translateX_)};
    const double py[3] = {static_cast<double>(int64_t{y1} + translateY_),
                          static_cast<double>(int64_t{y2} + translateY_),
                          static_cast<double>(int64_t{y3} + translateY_)};
    const double minY = std::min({py[0], py[1], py[2]});
    const double maxY = std::max({py[0], py[1], py[2]});
    const uint16_t colour = toRgb565(color_);
    // The rows are limited to the clip before the loop, so a huge triangle costs no more than the
    // visible rows.
    const int64_t first = std::max<int64_t>(clipTop_, static_cast<int64_t>(std::floor(minY)));
    const int64_t last = std::min<int64_t>(clipBottom_, static_cast<int64_t>(std::ceil(maxY)));
    // Pixels whose centres lie inside the triangle (edges half open, as scan fills keep them).
    for (int64_t y = first; y < last; ++y) {
        const double cy = static_cast<double>(y) + 0.5;
        double lo = 0, hi = 0;
        bool any = false;
        for (int e = 0; e < 3; ++e) {
            const int f = (e + 1) % 3;
            const double ya = py[e], yb = py[f];
            // Counting only one end of each edge keeps a corner that lies exactly on cy from being
            // taken twice. A horizontal edge meets neither test, so the division below never has
            // yb - ya = 0.
            if ((ya <= cy && cy < yb) || (yb <= cy && cy < ya)) {
                const double cx = px[e] + (cy - ya) * (px[f] - px[e]) / (yb - ya);
                lo = any ? std::min(lo, cx) : cx;
                hi = any ? std::max(hi, cx) : cx;
                any = true;
            }
        }
        if (any) {
            // Turns crossings into pixels whose centres lie between them: lo = 2.5 starts at pixel
            // 2, whose centre is 2.5, and hi = 5.5 ends before pixel 5, whose centre lies on the
            // edge.
            fillSpan(static_cast<int64_t>(std::ceil(lo - 0.5)),
                     static_cast<int64_t>(std::ceil(hi - 0.5)), y, colour);
        }
    }
}

void WinGraphics::fillRectBlended(int32_t x, int32_t y, int32_t width, int32_t height,
                                  int32_t alpha) {
    alpha = std::clamp(alpha, 0, 255);
    if (alpha == 0 || width <= 0 || height <= 0) {
        return;
    }
    // This loop reads and writes the pixels itself rather than through fillBox(), so it has to cut
    // the rectangle to the clip here. When nothing is left, the loops do not run.
    const int64_t left = std::max<int64_t>(int64_t{x} + translateX_, clipLeft_);
    const int64_t top = std::max<int64_t>(int64_t{y} + translateY_, clipTop_);
    const int64_t right = std::min<int64_t>(int64_t{x} + translateX_ + width, clipRight_);
    const int64_t bottom = std::min<int64_t>(int64_t{y} + translateY_ + height, clipBottom_);
    for (int64_t row = top; row < bottom; ++row) {
        uint16_t* line = bits_ + row * stride_;
        for (int64_t col = left; col < right; ++col) {
            line[col] = blend(line[col], color_, alpha);
        }
    }
}

// ---- Pixel blocks ----

template <typename T, typename Put>
void WinGraphics::forEachBlockRow(std::span<const T> values, int32_t offset, int32_t rowLength,
                                  int32_t x, int32_t y, int32_t width, int32_t height, Put put) {
    if (values.empty() || width <= 0 || height <= 0) {
        return;
    }
    const int64_t left = int64_t{x} + translateX_, top = int64_t{y} + translateY_;
    // r0 to r1 and c0 to c1 are the block's rows and columns inside the clip, counted from the
    // block's corner, so the source index still matches after clipping.
    const int64_t r0 = std::max<int64_t>(0, clipTop_ - top);
    const int64_t r1 = std::min<int64_t>(height, clipBottom_ - top);
    const int64_t c0 = std::max<int64_t>(0, clipLeft_ - left);
    const int64_t c1 = std::min<int64_t>(width, clipRight_ - left);
    const auto size = static_cast<int64_t>(values.size());
    for (int64_t r = r0; r < r1; ++r) {
        // The row's columns whose source index lies inside the values.
        const int64_t start = int64_t{offset} + r * rowLength;
        // Column c reads index start + c, which must lie in 0 to size - 1. With 10 values and rows
        // of 4, row 2 starts at 8 and draws only 2 columns; an offset of -3 skips the first 3
        // columns of row 0. put is therefore never handed a position outside the values.
        const int64_t from = std::max(c0, -start);
        const int64_t to = std::min(c1, size - start);
        if (from < to) {
            put(bits_ + (top + r) * stride_ + left + from,
                values.data() + static_cast<size_t>(start + from), static_cast<size_t>(to - from));
        }
    }
}

void WinGraphics::drawRgb565(std::span<const uint16_t> pixels, int32_t offset, int32_t rowLength,
                             int32_t x, int32_t y, int32_t width, int32_t height) {
    forEachBlockRow(pixels, offset, rowLength, x, y, width, height,
                    [](uint16_t* line, const uint16_t* values, size_t count) {
                        // memmove also allows for a source that overlaps the surface's own row.
                        std::memmove(line, values, count * sizeof(uint16_t));
                    });
}

void WinGraphics::drawAlphaMask(std::span<const uint8_t> mask, int32_t offset, int32_t rowLength,
                                int32_t x, int32_t y, int32_t width, int32_t height,
                                int32_t opacityPercent) {
    if (opacityPercent <= 0) {
        return;
    }
    const int32_t rgb = color_;
    forEachBlockRow(mask, offset, rowLength, x, y, width, height,
                    [rgb, opacityPercent](uint16_t* line, const uint8_t* weights, size_t count) {
                        for (size_t i = 0; i < count; ++i) {
                            // An opacity above 100 would push the weight past 255 and overflow
                            // the channels: the weight is held to 0..255.
                            const int64_t alpha = int64_t{weights[i]} * opacityPercent / 100;
                            // The mask value scaled by the opacity is the weight of the current
                            // colour: 128 at 50 percent gives 64.
                            line[i] = blend(line[i], rgb, clampInt(alpha, 0, 255));
                        }
                    });
}

void WinGraphics::drawImage(const Image* image, int32_t x, int32_t y, int32_t anchor) {
    if (image == nullptr) {
        return;
    }
    const int64_t w = image->getWidth(), h = image->getHeight();
    int64_t px = x, py = y;
    // The anchor names the point of the image that lands on x, y; without these bits it is the top
    // left corner. Centring is tested first, so it wins if kRight is set too, and an odd width of
    // 5 shifts by 2.
    if ((anchor & kHCenter) != 0) {
        px -= w / 2;
    } else if ((anchor & kRight) != 0) {
        px -= w;
    }
    if ((anchor & kVCenter) != 0) {
        py -= h / 2;
    } else if ((anchor & kBottom) != 0) {
        py -= h;
    }
    drawPart(*image, 0, 0, w, h, px + translateX_, py + translateY_);
}

void WinGraphics::drawRegion(const Image* image, int32_t srcX, int32_t srcY, int32_t width,
                             int32_t height, int32_t x, int32_t y) {
    if (image == nullptr) {
        return;
    }
    drawPart(*image, srcX, srcY, width, height, int64_t{x} + translateX_, int64_t{y} + translateY_);
}

void WinGraphics::drawPart(const Image& image, int64_t srcX, int64_t srcY, int64_t width,
                           int64_t height, int64_t x, int64_t y) {
    // The part is cut to the image, then the destination to the clip.
    const int64_t imageW = image.getWidth(), imageH = image.getHeight();
    // c and r count from the part's own corner, so one index serves source and destination. With
    // srcX = -4 the first four columns lie before the image: c0 becomes 4, and the rest still
    // lands where it would have been.
    int64_t c0 = std::max<int64_t>({0, -srcX, clipLeft_ - x});
    int64_t r0 = std::max<int64_t>({0, -srcY, clipTop_ - y});
    const int64_t c1 = std::min<int64_t>({width, imageW - srcX, clipRight_ - x});
    const int64_t r1 = std::min<int64_t>({height, imageH - srcY, clipBottom_ - y});
    if (c0 >= c1 || r0 >= r1) {
        return;
    }
    const auto* native = dynamic_cast<const WinImage*>(&image);
    if (native != nullptr && native->pixels() != nullptr) {
        // An immutable image with an alpha plane is blended by it, one with alpha but no plane
        // leaves out its key colour, and a mutable image is copied as it is.
        const uint8_t* alpha = native->isMutable() ? nullptr : native->alphaPlane();
        const bool keyed = alpha == nullptr && !native->isMutable() && native->hasAlpha();
        const uint16_t key = native->keyColour();
        for (int64_t r = r0; r < r1; ++r) {
            const int64_t sy = srcY + r;
            const uint16_t* src = native->pixels() + sy * native->rowStride() + srcX;
            uint16_t* dst = bits_ + (y + r) * stride_ + x;
            for (int64_t c = c0; c < c1; ++c) {
                const uint16_t p = src[c];
                if (alpha != nullptr) {
                    // The alpha plane is indexed by the image's width, whereas the pixels above
                    // use rowStride(); the two can differ.
                    const int32_t a = alpha[sy * imageW + srcX + c];
                    // Full and zero alpha skip the blend: the first copies the pixel, the second
                    // leaves the destination alone.
                    if (a == 255) {
                        dst[c] = p;
                    } else if (a != 0) {
                        // Spreads the 5-6-5 pixel to 0xRRGGBB with the low bits left zero, so
                        // 0xffff becomes 0xf8fcf8.
                        const int32_t rgb =
                            ((p >> 8) & 0xf8) << 16 | ((p >> 3) & 0xfc) << 8 | ((p & 0x1f) << 3);
                        dst[c] = blend(dst[c], rgb, a);
                    }
                } else if (!keyed || p != key) {
                    dst[c] = p;
                }
            }
        }
        return;
    }
    // Any other image is read through its pixels in ARGB, a row at a time.
    std::vector<uint32_t> row(static_cast<size_t>(c1 - c0));
    const bool withAlpha = image.hasAlpha();
    for (int64_t r = r0; r < r1; ++r) {
        // Only the visible columns of one row are fetched, to the start of the buffer, which is
        // why it is indexed by c - c0 below.
        image.getRgb(row, 0, static_cast<int32_t>(row.size()), static_cast<int32_t>(srcX + c0),
                     static_cast<int32_t>(srcY + r), static_cast<int32_t>(c1 - c0), 1);
        uint16_t* dst = bits_ + (y + r) * stride_ + x;
        for (int64_t c = c0; c < c1; ++c) {
            const uint32_t argb = row[static_cast<size_t>(c - c0)];
            const auto rgb = static_cast<int32_t>(argb & 0xffffff);
            // The top byte counts only when the image says it has alpha; otherwise it is ignored
            // and the pixel is opaque.
            dst[c] =
                withAlpha ? blend(dst[c], rgb, static_cast<int32_t>(argb >> 24)) : toRgb565(rgb);
        }
    }
}

// ---- Text ----

void WinGraphics::setFont(Font* font) {
    // Only a native font is selected into the context; a bitmap font draws itself through
    // drawChars(). As with the pen, the first font replaced is the context's own and is kept for
    // the destructor.
    if (font != nullptr && font != font_ && font->getKind() == Font::kNativeKind) {
        if (const auto* native = dynamic_cast<const WinFont*>(font)) {
            const HGDIOBJ old = SelectObject(dc_, native->handle());
            if (previousFont_ == nullptr) {
                previousFont_ = old;
            }
        }
    }
    // The pointer is used again by later text calls, so the font must live as long as it is set
    // here. After a null font, text calls draw nothing.
    font_ = font;
}

void WinGraphics::drawChar(char16_t ch, int32_t x, int32_t y, int32_t anchor) {
    drawChars(&ch, 0, 1, x, y, anchor);
}

void WinGraphics::drawString(const StringRep& text, int32_t x, int32_t y, int32_t anchor) {
    drawChars(text.chars(), 0, text.length(), x, y, anchor);
}

void WinGraphics::drawChars(const char16_t* chars, int32_t offset, int32_t length, int32_t x,
                            int32_t y, int32_t anchor) {
    if (font_ == nullptr) {
        return;
    }
    // A bitmap font gets the arguments as they came, without the translation added and before the
    // checks below.
    if (font_->getKind() == Font::kBitmapKind) {
        font_->drawChars(*this, chars, offset, length, x, y, anchor);
        return;
    }
    if (font_->getKind() != Font::kNativeKind || chars == nullptr || offset < 0 || length <= 0) {
        return;
    }
    const char16_t* text = chars + offset;
    // GDI does the horizontal alignment relative to x, so the text need not be measured for it.
    UINT align = TA_LEFT;
    if ((anchor & kRight) != 0) {
        align = TA_RIGHT;
    } else if ((anchor & kHCenter) != 0) {
        align = TA_CENTER;
    }
    int64_t ty = y;
    if ((anchor & kVCenter) != 0) {
        SIZE size{};
        // GDI has no vertical centring, so the text is aligned by its top and moved up by half its
        // height: 22 pixels high means 11 up. If measuring fails, its top stays at y.
        if (GetTextExtentExPointW(dc_, text, length, 0, nullptr, nullptr, &size)) {
            ty -= size.cy / 2;
        }
        align |= TA_TOP;
    } else if ((anchor & kBottom) != 0) {
        align |= TA_BOTTOM;
    } else if ((anchor & kBaseline) != 0) {
        align |= TA_BASELINE;
        ty -= font_->getDescent();
    } else {
        align |= TA_TOP;
    }
    // The transparent mode keeps the pixels between the strokes instead of filling the character
    // cells with the background colour.
    const int oldMode = SetBkMode(dc_, TRANSPARENT);
    // Both the alignment and the output call ask for right-to-left reading order, which matters
    // for scripts such as Arabic and Hebrew. The alignment is not put back, as each native text
    // call sets its own.
    SetTextAlign(dc_, align | TA_RTLREADING);
    // The sums are held to the int range, so a large translation cannot wrap text back into view.
    // Colour and clip come from the context, where makePenAndBrush() and applyClipRegion() put
    // them.
    ExtTextOutW(dc_, clampInt(int64_t{x} + translateX_, INT32_MIN, INT32_MAX),
                clampInt(ty + translateY_, INT32_MIN, INT32_MAX), ETO_RTLREADING, nullptr, text,
                static_cast<UINT>(length), nullptr);
    // SetBkMode returns 0 on failure, and then there is no earlier mode to put back.
    if (oldMode != 0) {
        SetBkMode(dc_, oldMode);
    }
}

}  // namespace kelvor
