/*
 * Turns a scalable face into a bitmap font: one font record plus the alpha planes that hold its
 * glyphs' pixels. build() picks the pixel size from the size code's line height, then takes the
 * character blocks one at a time: it renders a block's glyphs into memory, places them with
 * PlaneLayout, and starts a new range with a plane of its own when one is full. Plane numbers run
 * on across the blocks. The record is written last, when all ranges are known.
 */
#include "tools/respack/BitmapFontBuilder.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstring>

#include "foundation/ByteStream.h"
#include "platform/Font.h"
#include "ui/text/BitmapFontFile.h"

namespace kelvor {
namespace {

struct Block {
    char16_t first;
    char16_t last;
};
// Basic Latin and Latin-1 without the spaces (a space is the font's space width), and the
// Hebrew letters.
constexpr Block kBlocks[] = {{0x21, 0x7E}, {0xA1, 0xFF}, {0x5D0, 0x5EA}};

// Owns a FreeType library and face.
class Face {
public:
    // The face goes first, because FT_Done_FreeType also destroys the library's faces. This runs
    // on the early returns of build() too and frees whatever open() got as far as making.
    ~Face() {
        if (face_ != nullptr) FT_Done_Face(face_);
        if (library_ != nullptr) FT_Done_FreeType(library_);
    }
    bool open(const std::string& path) {
        return FT_Init_FreeType(&library_) == 0 &&
               FT_New_Face(library_, path.c_str(), 0, &face_) == 0;
    }
    FT_Face get() const { return face_; }

private:
    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
};

// One entry per character of a block, missing ones included, so that the position in the list
// follows the character code.
struct Rendered {
    char16_t ch;
    bool present;
    BitmapFontFile::Glyph glyph;  // x, y filled when placed
    std::vector<uint8_t> pixels;  // width x height
};

// Lays glyphs row by row into one plane.
class PlaneLayout {
public:
    // Where a glyph of width x height would go; false when the plane would pass its limit.
    bool place(int32_t width, int32_t height, int32_t& x, int32_t& y) {
        // Worked out on copies, so that a refused glyph leaves the layout as it was and height()
        // still fits the glyphs already placed.
        int32_t nextX = x_;
        int32_t nextTop = top_;
        int32_t nextRow = rowHeight_;
        if (nextX + width > BitmapFontBuilder::kPlaneWidth) {
            nextTop += nextRow;
            nextX = 0;
            nextRow = 0;
        }
        nextRow = std::max(nextRow, height);
        // The whole row counts, at its tallest glyph: at 256 bytes a pixel row, 195 rows (49920
        // bytes) pass and 196 (50176) do not.
        if ((nextTop + nextRow) * BitmapFontBuilder::kPlaneWidth >
            BitmapFontBuilder::kMaxPlaneBytes) {
            return false;
        }
        x = nextX;
        y = nextTop;
        x_ = nextX + width;
        top_ = nextTop;
        rowHeight_ = nextRow;
        return true;
    }
    // At least one row, so that every plane has pixels.
    int32_t height() const { return std::max(1, top_ + rowHeight_); }

private:
    int32_t x_ = 0;
    int32_t top_ = 0;
    int32_t rowHeight_ = 0;
};

}  // namespace

int32_t BitmapFontBuilder::lineHeightOf(int32_t sizeCode) {
    switch (sizeCode) {
        case Font::kSizeSmall:
            return 22;
        case Font::kSizeMedium:
            return 30;
        case Font::kSizeLarge:
            return 36;
        case Font::kSizeHuge:
            return 40;
        default:
            return 0;
    }
}

std::string BitmapFontBuilder::baseName(int32_t sizeCode, int32_t style) {
    return "res/f/sans_" + std::to_string(sizeCode) + ((style & Font::kBold) != 0 ? "_b" : "");
}

// out is cleared first but may already hold planes when a later step fails, so use it only on kOk.
// A success does not clear an older error() text.
int32_t BitmapFontBuilder::build(const std::string& facePath, int32_t sizeCode, int32_t style,
                                 Output& out) {
    out = Output();
    const int32_t lineHeight = lineHeightOf(sizeCode);
    if (lineHeight == 0) {
        error_ = "no line height for size code " + std::to_string(sizeCode);
        return kErrSize;
    }
    Face face;
    if (!face.open(facePath) || !FT_IS_SCALABLE(face.get())) {
        error_ = "cannot open the face " + facePath;
        return kErrFace;
    }
    // The pixel size whose ascender to descender span is the line height.
    const FT_Face f = face.get();
    const int32_t span = f->ascender - f->descender;
    const FT_UInt pixels = static_cast<FT_UInt>(lineHeight * f->units_per_EM / span);
    if (span <= 0 || FT_Set_Pixel_Sizes(f, 0, pixels) != 0) {
        error_ = "cannot size the face " + facePath;
        return kErrFace;
    }
    // FreeType gives these metrics in 1/64 pixel. The ascender is rounded up (1601 becomes 1664 >>
    // 6 = 26), the advances below to the nearest pixel (415 gives 6, 416 gives 7).
    const int32_t ascent =
        std::min(lineHeight, static_cast<int32_t>((f->size->metrics.ascender + 63) >> 6));

    BitmapFontFile file;
    file.sizeCode = sizeCode;
    file.style = style;
    file.lineHeight = lineHeight;
    file.ascent = ascent;
    if (FT_Load_Char(f, u' ', FT_LOAD_DEFAULT) == 0) {
        file.spaceWidth = static_cast<int32_t>((f->glyph->advance.x + 32) >> 6);
    }

    const std::string base = baseName(sizeCode, style);
    for (const Block& block : kBlocks) {
        std::vector<Rendered> glyphs;
        for (char16_t c = block.first; c <= block.last; ++c) {
            Rendered r{c, false, {}, {}};
            // Index 0 means the face has no glyph for the character; the entry then stays not
            // present.
            const FT_UInt index = FT_Get_Char_Index(f, c);
            if (index != 0 && FT_Load_Glyph(f, index, FT_LOAD_DEFAULT) == 0 &&
                FT_Render_Glyph(f->glyph, FT_RENDER_MODE_NORMAL) == 0) {
                const FT_Bitmap& bitmap = f->glyph->bitmap;
                r.present = true;
                r.glyph.width = static_cast<int32_t>(bitmap.width);
                r.glyph.height = static_cast<int32_t>(bitmap.rows);
                r.glyph.bearingX = f->glyph->bitmap_left;
                // bitmap_top counts up from the baseline, bearingY down from the line's top: with
                // ascent 26 and bitmap_top 18 the glyph starts 8 rows down.
                r.glyph.bearingY = ascent - f->glyph->bitmap_top;
                r.glyph.advance = static_cast<int32_t>((f->glyph->advance.x + 32) >> 6);
                // Ensures that an empty plane can take any glyph, which the packing loop below
                // relies on to advance.
                if (r.glyph.width > kPlaneWidth || r.glyph.height * kPlaneWidth > kMaxPlaneBytes) {
                    error_ = "a glyph larger than a plane";
                    return kErrSize;
                }
                r.pixels.resize(static_cast<size_t>(r.glyph.width * r.glyph.height));
                for (int32_t row = 0; row < r.glyph.height; ++row) {
                    // Copied out now, because the next FT_Load_Glyph reuses the slot. The source
                    // steps by pitch, which can be larger than the width.
                    std::memcpy(r.pixels.data() + static_cast<size_t>(row * r.glyph.width),
                                bitmap.buffer + static_cast<ptrdiff_t>(row) * bitmap.pitch,
                                static_cast<size_t>(r.glyph.width));
                }
            }
            glyphs.push_back(std::move(r));
        }

        // Consecutive characters go into one range until its plane is full.
        size_t next = 0;
        while (next < glyphs.size()) {
            BitmapFontFile::Range range;
            range.first = glyphs[next].ch;
            PlaneLayout layout;
            size_t end = next;
            for (; end < glyphs.size(); ++end) {
                Rendered& r = glyphs[end];
                if (!r.present) {
                    // Takes an index entry but no room in the plane, so that a character's offset
                    // from range.first still finds its own entry.
                    range.index.push_back(BitmapFontFile::kNoGlyph);
                    continue;
                }
                // end stays on the refused glyph, which then opens the next range.
                if (!layout.place(r.glyph.width, r.glyph.height, r.glyph.x, r.glyph.y)) break;
                range.index.push_back(static_cast<uint16_t>(range.glyphs.size()));
                range.glyphs.push_back(r.glyph);
            }
            range.last = glyphs[end - 1].ch;
            range.picture = base + "_" + std::to_string(out.planes.size());
            range.planeWidth = kPlaneWidth;
            range.planeHeight = layout.height();
            // The bytes start at zero, so the gaps between glyphs stay blank.
            Plane plane{range.picture + ".alpha",
                        std::vector<uint8_t>(static_cast<size_t>(kPlaneWidth) *
                                             static_cast<size_t>(range.planeHeight))};
            for (size_t i = next; i < end; ++i) {
                const Rendered& r = glyphs[i];
                for (int32_t row = 0; r.present && row < r.glyph.height; ++row) {
                    // A glyph placed at x 10, y 20 has its first pixel at byte 20 * 256 + 10 =
                    // 5130.
                    std::memcpy(
                        plane.bytes.data() +
                            static_cast<size_t>((r.glyph.y + row) * kPlaneWidth + r.glyph.x),
                        r.pixels.data() + static_cast<size_t>(row * r.glyph.width),
                        static_cast<size_t>(r.glyph.width));
                }
            }
            out.planes.push_back(std::move(plane));
            file.ranges.push_back(std::move(range));
            next = end;
        }
    }

    ByteStream stream(4096);
    if (file.write(stream) != BitmapFontFile::kOk) {
        error_ = "the font does not fit its file";
        return kErrWrite;
    }
    out.fontName = base + ".fnt";
    out.font.assign(stream.readPointer(), stream.readPointer() + stream.available());
    return kOk;
}

}  // namespace kelvor
