/*
 * Reads, writes, mixes and fills pixels in rows of 1, 16, 24 or 32 bits, with colour values as the
 * common form between the formats. Single pixels go through get and set, and blend is built on the
 * two. Row blending and filling have a direct path for 16-bit rows, which must give the same
 * pixels as the general path. Coordinates are not checked against the view, so callers clip first,
 * for which the rectangle overlap at the end serves.
 */
#include "platform/winapi/src/PixelView.h"

#include <algorithm>
#include <cstring>

namespace kelvor {

uint16_t PixelView::rgb565Of(COLORREF color) {
    // Red takes the top 5 bits, green the middle 6 and blue the low 5: RGB(255, 128, 8) gives
    // 0xf800 | 0x0400 | 0x0001 = 0xfc01.
    return static_cast<uint16_t>(((GetRValue(color) & 0xf8) << 8) |
                                 ((GetGValue(color) & 0xfc) << 3) | (GetBValue(color) >> 3));
}

COLORREF PixelView::colorOfRgb565(uint16_t pixel) {
    const unsigned r = (pixel >> 11) & 0x1f;
    const unsigned g = (pixel >> 5) & 0x3f;
    const unsigned b = pixel & 0x1f;
    // Repeating the top bits lets a full channel reach 255 (31 gives 248 | 7), where a plain shift
    // would stop at 248; 0 stays 0.
    return RGB(static_cast<BYTE>((r << 3) | (r >> 2)), static_cast<BYTE>((g << 2) | (g >> 4)),
               static_cast<BYTE>((b << 3) | (b >> 2)));
}

COLORREF PixelView::get(int x, int y) const {
    const uint8_t* p = row(y);
    switch (bitsPerPixel) {
        case 1:
            // The leftmost pixel is the highest bit: x = 10 is byte 1, mask 0x20.
            return (p[x / 8] & (0x80 >> (x % 8))) != 0 ? RGB(255, 255, 255) : RGB(0, 0, 0);
        case 16: {
            uint16_t pixel = 0;
            std::memcpy(&pixel, p + 2 * x, 2);
            return colorOfRgb565(pixel);
        }
        case 24:
            p += 3 * x;
            return RGB(p[2], p[1], p[0]);
        default:
            p += 4 * x;
            return RGB(p[2], p[1], p[0]);
    }
}

void PixelView::set(int x, int y, COLORREF color) const {
    uint8_t* p = row(y);
    switch (bitsPerPixel) {
        case 1: {
            // Light colours set the bit, as a monochrome bitmap takes them.
            const unsigned sum = GetRValue(color) + GetGValue(color) + GetBValue(color);
            const uint8_t bit = static_cast<uint8_t>(0x80 >> (x % 8));
            p[x / 8] = static_cast<uint8_t>(sum >= 3 * 128 ? p[x / 8] | bit : p[x / 8] & ~bit);
            return;
        }
        case 16: {
            const uint16_t pixel = rgb565Of(color);
            std::memcpy(p + 2 * x, &pixel, 2);
            return;
        }
        // The 24-bit and 32-bit cases only find the pixel here; the shared lines after the switch
        // store its blue, green and red bytes.
        case 24:
            p += 3 * x;
            break;
        default:
            p += 4 * x;
            p[3] = 0;
            break;
    }
    p[0] = GetBValue(color);
    p[1] = GetGValue(color);
    p[2] = GetRValue(color);
}

void PixelView::blend(int x, int y, COLORREF color, unsigned coverage) const {
    if (coverage == 0) {
        return;
    }
    if (coverage >= 255) {
        set(x, y, color);
        return;
    }
    const COLORREF under = get(x, y);
    const auto mix = [coverage](unsigned over, unsigned below) {
        // Adding 127 rounds the division to the nearest value. With coverage 64, 200 over 100 is
        // (12800 + 19100 + 127) / 255 = 125.
        return static_cast<BYTE>((over * coverage + below * (255 - coverage) + 127) / 255);
    };
    set(x, y,
        RGB(mix(GetRValue(color), GetRValue(under)), mix(GetGValue(color), GetGValue(under)),
            mix(GetBValue(color), GetBValue(under))));
}

void PixelView::blendRow(int y, int left, int right, const uint8_t* coverage, COLORREF color,
                         int& first, int& last) const {
    // Column numbers inside a view are never negative, so -1 can mean that nothing was inked yet.
    // With left = 10 and coverage 0, 40, 0, 255, 0 the result is first 11 and last 13.
    int inked = -1;
    int lastInked = -1;
    if (bitsPerPixel != 16) {
        for (int x = left; x < right; ++x) {
            const unsigned amount = coverage[x - left];
            if (amount != 0) {
                blend(x, y, color, amount);
                inked = inked < 0 ? x : inked;
                lastInked = x;
            }
        }
    } else {
        // blend's arithmetic on the RGB565 pixels directly: widen by repeating the top bits,
        // mix, narrow by dropping the low bits.
        const unsigned red = GetRValue(color);
        const unsigned green = GetGValue(color);
        const unsigned blue = GetBValue(color);
        // Converted once for the whole row, for the pixels with full coverage, which need no look
        // at what lies under them.
        const uint16_t solid = rgb565Of(color);
        auto* words = reinterpret_cast<uint16_t*>(row(y));
        for (int x = left; x < right; ++x) {
            const unsigned amount = coverage[x - left];
            if (amount == 0) {
                continue;
            }
            inked = inked < 0 ? x : inked;
            lastInked = x;
            if (amount >= 255) {
                words[x] = solid;
                continue;
            }
            const unsigned under = words[x];
            const unsigned r = (under >> 11) & 0x1f;
            const unsigned g = (under >> 5) & 0x3f;
            const unsigned b = under & 0x1f;
            const unsigned keep = 255 - amount;
            // The rounding must stay the same as in blend, or text would differ between the two
            // paths. Black at amount 128 over white gives (0 + 255 * 127 + 127) / 255 = 127 in
            // each channel, stored as 15, 31 and 15.
            const unsigned mixedRed = (red * amount + ((r << 3) | (r >> 2)) * keep + 127) / 255;
            const unsigned mixedGreen = (green * amount + ((g << 2) | (g >> 4)) * keep + 127) / 255;
            const unsigned mixedBlue = (blue * amount + ((b << 3) | (b >> 2)) * keep + 127) / 255;
            words[x] = static_cast<uint16_t>(((mixedRed & 0xf8) << 8) | ((mixedGreen & 0xfc) << 3) |
                                             (mixedBlue >> 3));
        }
    }
    if (inked >= 0) {
        first = inked;
        last = lastInked;
    }
}

void PixelView::fill(const RECT& area, COLORREF color) const {
    // An empty or inverted rectangle draws nothing; without this the 16-bit path could hand
    // std::fill a range whose end lies before its start.
    if (area.left >= area.right || area.top >= area.bottom) {
        return;
    }
    if (bitsPerPixel == 16) {
        const uint16_t pixel = rgb565Of(color);
        for (int y = area.top; y < area.bottom; ++y) {
            auto* words = reinterpret_cast<uint16_t*>(row(y));
            std::fill(words + area.left, words + area.right, pixel);
        }
        return;
    }
    for (int y = area.top; y < area.bottom; ++y) {
        for (int x = area.left; x < area.right; ++x) {
            set(x, y, color);
        }
    }
}

bool intersectRects(const RECT& a, const RECT& b, RECT& out) {
    // The new rectangle is built whole before it is assigned, so out may be the same object as a
    // or b. Right and bottom are exclusive: columns 0..10 and 10..20 only touch, which gives left
    // = right = 10 and counts as no overlap.
    out = RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
               std::min(a.bottom, b.bottom)};
    if (out.left >= out.right || out.top >= out.bottom) {
        out = RECT{};
        return false;
    }
    return true;
}

}  // namespace kelvor
