#pragma once
// A memory device context with a DIB section selected, for the drawing tests: RGB565 top-down
// unless asked otherwise, with the pixels read back through the bits pointer.

#include <windows.h>

#include <cstdint>
#include <cstring>

namespace kelvor {

class GdiSurface {
public:
    // bits 16 (RGB565 bit fields), 24 or 32; a positive height is bottom-up.
    GdiSurface(int width, int height, int bits = 16) : width_(width), bits_(bits) {
        struct {
            BITMAPINFOHEADER header;
            DWORD masks[3];
        } info{};
        info.header.biSize = sizeof(BITMAPINFOHEADER);
        info.header.biWidth = width;
        info.header.biHeight = height;
        info.header.biPlanes = 1;
        info.header.biBitCount = static_cast<WORD>(bits);
        info.header.biCompression = bits == 16 ? BI_BITFIELDS : BI_RGB;
        info.masks[0] = 0xf800;
        info.masks[1] = 0x07e0;
        info.masks[2] = 0x001f;
        height_ = height < 0 ? -height : height;
        bottomUp_ = height > 0;
        dc_ = CreateCompatibleDC(nullptr);
        bitmap_ = CreateDIBSection(dc_, reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS,
                                   &bits_pointer_, nullptr, 0);
        previous_ = SelectObject(dc_, bitmap_);
    }
    ~GdiSurface() {
        SelectObject(dc_, previous_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    GdiSurface(const GdiSurface&) = delete;
    GdiSurface& operator=(const GdiSurface&) = delete;

    HDC dc() const { return dc_; }
    HBITMAP bitmap() const { return bitmap_; }
    bool ok() const { return dc_ != nullptr && bitmap_ != nullptr && bits_pointer_ != nullptr; }
    int width() const { return width_; }
    int height() const { return height_; }
    int stride() const { return ((width_ * bits_ + 31) / 32) * 4; }

    // The picture's row y (memory rows run from the bottom for a bottom-up bitmap).
    uint8_t* at(int x, int y) const {
        const int row = bottomUp_ ? height_ - 1 - y : y;
        return static_cast<uint8_t*>(bits_pointer_) + row * stride() + x * (bits_ / 8);
    }
    // The pixel as a colour value (RGB565 widened by repeating the top bits).
    COLORREF get(int x, int y) const {
        const uint8_t* p = at(x, y);
        if (bits_ == 16) {
            uint16_t v = 0;
            std::memcpy(&v, p, 2);
            const unsigned r = v >> 11, g = (v >> 5) & 0x3f, b = v & 0x1f;
            return RGB(static_cast<BYTE>((r << 3) | (r >> 2)),
                       static_cast<BYTE>((g << 2) | (g >> 4)),
                       static_cast<BYTE>((b << 3) | (b >> 2)));
        }
        return RGB(p[2], p[1], p[0]);
    }
    uint16_t word(int x, int y) const {
        uint16_t v = 0;
        std::memcpy(&v, at(x, y), 2);
        return v;
    }
    void setWord(int x, int y, uint16_t v) const { std::memcpy(at(x, y), &v, 2); }
    void fillWords(uint16_t v) const {
        for (int y = 0; y < height_; ++y) {
            for (int x = 0; x < width_; ++x) {
                setWord(x, y, v);
            }
        }
    }
    void set(int x, int y, COLORREF c) const {
        uint8_t* p = at(x, y);
        p[0] = GetBValue(c);
        p[1] = GetGValue(c);
        p[2] = GetRValue(c);
    }

private:
    int width_;
    int height_ = 0;
    int bits_;
    bool bottomUp_ = false;
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ previous_ = nullptr;
    void* bits_pointer_ = nullptr;
};

}  // namespace kelvor
