/*
 * Builds a bitmap as one heap block (header, colour table, rows), reads and writes single pixels
 * in it, and converts the whole picture to RGB565. A bitmap starts with create, which lays out the
 * block and drops any earlier block and palette, so a palette has to be set after it. The
 * setPalette overloads reduce their input to channel arrays and end in adoptPalette, which takes
 * over the GDI handle and sets the palette bits in flags_. Those bits then decide whether the RGB
 * accessors go through the palette or straight to the colour bytes.
 */
#include "platform/wince/BitmapImage.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace kelvor {

namespace {

// The 16 standard colours as red, green, blue.
constexpr uint8_t kStandardColours[16][3] = {
    {0, 0, 0},     {128, 0, 0},     {0, 128, 0},     {128, 128, 0},  {0, 0, 128}, {128, 0, 128},
    {0, 128, 128}, {192, 192, 192}, {128, 128, 128}, {255, 0, 0},    {0, 255, 0}, {255, 255, 0},
    {0, 0, 255},   {255, 0, 255},   {0, 255, 255},   {255, 255, 255}};

// No bitmap may ask for more than this many bytes of rows.
constexpr uint64_t kMaxRowBytes = uint64_t{1} << 28;

// Copies bytes instead of writing through a cast pointer, so the target needs no alignment; the
// value lands in the machine's byte order, which on Windows is the little-endian order a bitmap
// header uses.
void put32(uint8_t* at, uint32_t value) { std::memcpy(at, &value, 4); }
void put16(uint8_t* at, uint16_t value) { std::memcpy(at, &value, 2); }

}  // namespace

BitmapImage::~BitmapImage() { freePalette(); }

void BitmapImage::freePalette() {
    if (palette_ != nullptr) {
        DeleteObject(palette_);
        palette_ = nullptr;
    }
}

// Every pixel accessor calls this first. It also fails when there are no bits, because a failed
// create leaves the requested width and height in place.
bool BitmapImage::isInside(int32_t x, int32_t y) const {
    return bits_ != nullptr && x >= 0 && y >= 0 && x < width_ && y < height_;
}

// The members are overwritten before the arguments are checked, so a failed call still discards
// the previous bitmap and its palette.
bool BitmapImage::create(int32_t width, int32_t height, int32_t bitsPerPixel, int32_t flags) {
    if (flags < 0) {
        flags = bitsPerPixel < 9 ? 0 : 2;
    }
    width_ = width;
    height_ = height;
    bitsPerPixel_ = bitsPerPixel;
    flags_ = flags;
    dib_.reset();
    bits_ = nullptr;
    freePalette();
    usedKey_ = false;
    const bool knownDepth = bitsPerPixel == 1 || bitsPerPixel == 2 || bitsPerPixel == 4 ||
                            bitsPerPixel == 8 || bitsPerPixel == 16 || bitsPerPixel == 24 ||
                            bitsPerPixel == 32;
    // Must come before the size arithmetic, which converts the sides to unsigned and would turn a
    // negative one into a huge number.
    if (width <= 0 || height <= 0 || !knownDepth) {
        stride_ = 0;
        return false;
    }
    // Rows are sized by the stride: at depths below 8 bits a row rounded down from
    // bits x width / 8 would be shorter than the stride the rows are addressed by.
    const uint64_t stride = ((uint64_t{static_cast<uint32_t>(bitsPerPixel)} * width + 31) / 32) * 4;
    // Cannot wrap in 64 bits: the largest stride is just under 2^33 and the largest height just
    // under 2^31. As an example of the stride, 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 =
    // 4 words, so 16 bytes of which 15 are used.
    const uint64_t rowBytes = stride * static_cast<uint64_t>(height);
    if (rowBytes > kMaxRowBytes) {
        stride_ = 0;
        return false;
    }
    // Fits in 32 bits, since one row is no longer than all the rows, which the limit above has
    // capped.
    stride_ = static_cast<int32_t>(stride);
    // Room for a full 256-entry colour table is reserved at every depth, so the rows fit wherever
    // bits_ begins below.
    const size_t total = kHeaderSize + kColourTableSize + static_cast<size_t>(rowBytes);
    dib_.reset(new (std::nothrow) uint8_t[total]());
    if (!dib_) {
        return false;
    }
    uint8_t* header = dib_.get();
    put32(header, kHeaderSize);
    put32(header + 4, static_cast<uint32_t>(width));
    // A positive height marks the rows as stored bottom-up, the order that decodeToRgb565 undoes.
    put32(header + 8, static_cast<uint32_t>(height));
    put16(header + 12, 1);
    put16(header + 14, static_cast<uint16_t>(bitsPerPixel));
    put32(header + 16, BI_RGB);
    put32(header + 20, static_cast<uint32_t>(rowBytes));
    uint32_t colours = 0;
    if (bitsPerPixel <= 8) {
        colours = 1u << bitsPerPixel;
        put32(header + 32, colours);
        uint8_t* table = header + kHeaderSize;
        for (uint32_t i = 0; i < colours; ++i) {
            // The 16 colours repeat through larger tables: at 8 bits entry 17 is colour 1 again.
            // Table entries are stored blue, green, red, and the fourth byte stays zero from the
            // allocation.
            const uint8_t* c = kStandardColours[i % 16];
            table[i * 4] = c[2];
            table[i * 4 + 1] = c[1];
            table[i * 4 + 2] = c[0];
        }
    }
    // The rows follow the entries in use, not the reserved table: offset 40 + 256 * 4 = 1064 at 8
    // bits, and 40 at 16 bits and above, where colours is 0.
    bits_ = header + kHeaderSize + colours * 4;
    return true;
}

int32_t BitmapImage::getPixelIndex(int32_t x, int32_t y) const {
    if (!isInside(x, y) || bitsPerPixel_ > 8) {
        return -1;
    }
    return row(y)[(bitsPerPixel_ * x) / 8];
}

bool BitmapImage::setPixelIndex(int32_t x, int32_t y, int32_t index) {
    if (!isInside(x, y) || bitsPerPixel_ > 8) {
        return false;
    }
    row(y)[(bitsPerPixel_ * x) / 8] = static_cast<uint8_t>(index);
    return true;
}

bool BitmapImage::getPixelRGB(int32_t x, int32_t y, uint8_t& r, uint8_t& g, uint8_t& b) const {
    if (!isInside(x, y)) {
        return false;
    }
    // Both low bits must be set. Testing for either one would also catch the plain RGB value 2.
    if ((flags_ & kPaletteFlags) == kPaletteFlags) {
        const int32_t index = getPixelIndex(x, y);
        PALETTEENTRY entry{};
        if (palette_ == nullptr || index < 0 || index > 255 ||
            GetPaletteEntries(palette_, static_cast<UINT>(index), 1, &entry) != 1) {
            return false;
        }
        r = entry.peRed;
        g = entry.peGreen;
        b = entry.peBlue;
        return true;
    }
    // Without a palette only 24 and 32 bits have one byte per channel; lower depths are refused
    // and the outputs left untouched.
    if (bitsPerPixel_ < 24) {
        return false;
    }
    const uint8_t* p = row(y) + static_cast<size_t>(bitsPerPixel_ / 8) * x;
    b = p[0];
    g = p[1];
    r = p[2];
    return true;
}

bool BitmapImage::setPixelRGB(int32_t x, int32_t y, uint8_t r, uint8_t g, uint8_t b) {
    if (!isInside(x, y)) {
        return false;
    }
    if ((flags_ & kPaletteFlags) == kPaletteFlags) {
        if (palette_ == nullptr) {
            return false;
        }
        // Stores the closest palette entry, so reading the pixel back may give a different colour.
        // On a bitmap above 8 bits setPixelIndex refuses the write.
        const UINT index = GetNearestPaletteIndex(palette_, RGB(r, g, b));
        return index != CLR_INVALID && setPixelIndex(x, y, static_cast<int32_t>(index));
    }
    if (bitsPerPixel_ < 24) {
        return false;
    }
    // Steps 3 or 4 bytes a pixel, with blue first. At 32 bits the fourth byte keeps its value.
    uint8_t* p = row(y) + static_cast<size_t>(bitsPerPixel_ / 8) * x;
    p[0] = b;
    p[1] = g;
    p[2] = r;
    return true;
}

bool BitmapImage::load(ImageSource& source) {
    (void)source;
    setLoadError("no reader for this format");
    return false;
}

// Takes ownership of the handle, which freePalette later deletes. The null test comes first, so a
// palette that could not be created leaves the old one in use.
bool BitmapImage::adoptPalette(HPALETTE palette, int32_t count) {
    if (palette == nullptr) {
        return false;
    }
    freePalette();
    palette_ = palette;
    flags_ |= kPaletteFlags;
    // The colour table holds index numbers, so that the bitmap is drawn through the palette.
    if (dib_ && bitsPerPixel_ <= 8) {
        uint8_t* table = dib_.get() + kHeaderSize;
        // Limited by the depth as well as by count: 256 colours on a 4-bit bitmap write 16 entries
        // of two bytes. Even 256 entries take only 512 bytes of the table.
        const int32_t entries = std::min(count, 1 << bitsPerPixel_);
        for (int32_t i = 0; i < entries; ++i) {
            put16(table + 2 * i, static_cast<uint16_t>(i));
        }
    }
    return true;
}

bool BitmapImage::setPalette(int32_t count, const uint8_t* red, const uint8_t* green,
                             const uint8_t* blue) {
    if (count <= 0 || count > 256 || red == nullptr) {
        return false;
    }
    // Green has to be settled before blue: with only red given, blue then takes green, which is
    // already red, and the result is a grey ramp when red is one.
    if (green == nullptr) {
        green = red;
    }
    if (blue == nullptr) {
        blue = green;
    }
    // LOGPALETTE already contains one entry, so the block has room for one more than count.
    std::vector<uint8_t> block(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * count);
    auto* logPalette = reinterpret_cast<LOGPALETTE*>(block.data());
    logPalette->palVersion = 0x300;
    logPalette->palNumEntries = static_cast<WORD>(count);
    for (int32_t i = 0; i < count; ++i) {
        logPalette->palPalEntry[i] = PALETTEENTRY{red[i], green[i], blue[i], 0};
    }
    return adoptPalette(CreatePalette(logPalette), count);
}

bool BitmapImage::setPalette(std::span<const uint8_t> triples) {
    // An incomplete last triple is ignored, and anything past 256 triples is cut off. Fewer than 3
    // bytes give a count of 0, which the channel overload rejects.
    const size_t count = std::min<size_t>(triples.size() / 3, 256);
    std::vector<uint8_t> r(count), g(count), b(count);
    for (size_t i = 0; i < count; ++i) {
        r[i] = triples[3 * i];
        g[i] = triples[3 * i + 1];
        b[i] = triples[3 * i + 2];
    }
    return setPalette(static_cast<int32_t>(count), r.data(), g.data(), b.data());
}

// The caller keeps its handle, as the colours are copied into a new palette. Passing this bitmap's
// own palette works too, because the old one is deleted only after the new one exists.
bool BitmapImage::setPalette(HPALETTE palette) {
    const UINT count = palette != nullptr ? GetPaletteEntries(palette, 0, 0, nullptr) : 0;
    if (count == 0 || count > 256) {
        return false;
    }
    std::vector<PALETTEENTRY> entries(count);
    GetPaletteEntries(palette, 0, count, entries.data());
    std::vector<uint8_t> r(count), g(count), b(count);
    for (UINT i = 0; i < count; ++i) {
        r[i] = entries[i].peRed;
        g[i] = entries[i].peGreen;
        b[i] = entries[i].peBlue;
    }
    return setPalette(static_cast<int32_t>(count), r.data(), g.data(), b.data());
}

std::unique_ptr<uint16_t[]> BitmapImage::decodeToRgb565(int32_t keyColour,
                                                        std::unique_ptr<uint8_t[]>& alpha) {
    // Cleared first, so alpha is non-null on return only when the alpha plane was really made.
    alpha.reset();
    if (bits_ == nullptr) {
        return nullptr;
    }
    const size_t count = static_cast<size_t>(width_) * height_;
    std::unique_ptr<uint16_t[]> out(new (std::nothrow) uint16_t[count]());
    if (!out) {
        return nullptr;
    }
    const auto to565 = [](uint32_t r, uint32_t g, uint32_t b) {
        // Keeps the top 5, 6 and 5 bits of the channels. For red 255, green 128, blue 0 this is
        // 0xF800 | 0x0400 | 0 = 0xFC00.
        return static_cast<uint16_t>(((r & 0xf8) << 8) | ((g & 0xfc) << 3) | (b >> 3));
    };
    if ((flags_ & kPaletteFlags) == kPaletteFlags && palette_ != nullptr && bitsPerPixel_ == 8) {
        PALETTEENTRY entries[260]{};
        const UINT n = GetPaletteEntries(palette_, 0, 260, entries);
        uint16_t table[256];
        for (UINT i = 0; i < n && i < 256; ++i) {
            table[i] = to565(entries[i].peRed, entries[i].peGreen, entries[i].peBlue);
        }
        // keyColour is read as 0xRRGGBB, so 0xFF00FF becomes 0xF81F.
        key565_ = to565((keyColour >> 16) & 0xff, (keyColour >> 8) & 0xff, keyColour & 0xff);
        usedKey_ = true;
        for (int32_t y = 0; y < height_; ++y) {
            // Turns the picture over: with a height of 3, output row 0 reads memory row 2.
            const uint8_t* src = row(height_ - 1 - y);
            uint16_t* dst = out.get() + static_cast<size_t>(y) * width_;
            for (int32_t x = 0; x < width_; ++x) {
                // The comparison with n also guards the table, whose slots from n on were never
                // filled.
                dst[x] = src[x] < n ? table[src[x]] : key565_;
            }
        }
        return out;
    }
    const bool withAlpha = (flags_ & kAlphaFlag) != 0;
    const int32_t bytes = withAlpha ? 4 : 3;
    // The depth must match the flags exactly: 32 bits without the alpha flag expects 24 and
    // returns a zero-filled picture, not null.
    if (bitsPerPixel_ != bytes * 8) {
        // Only the layouts the loader makes are converted; others stay as allocated.
        return out;
    }
    if (withAlpha) {
        alpha.reset(new (std::nothrow) uint8_t[count]);
        if (!alpha) {
            return nullptr;
        }
    }
    for (int32_t y = 0; y < height_; ++y) {
        const uint8_t* src = row(height_ - 1 - y);
        uint16_t* dst = out.get() + static_cast<size_t>(y) * width_;
        for (int32_t x = 0; x < width_; ++x) {
            const uint8_t* p = src + static_cast<size_t>(bytes) * x;
            dst[x] = to565(p[2], p[1], p[0]);
            if (withAlpha) {
                alpha[static_cast<size_t>(y) * width_ + x] = p[3];
            }
        }
    }
    return out;
}

}  // namespace kelvor
