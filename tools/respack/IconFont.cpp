/*
 * Draws named glyphs of a font file as square 8-bit coverage maps. open must succeed first; until
 * then face is null, hasGlyph answers false and render returns kErrFace. The FreeType handles live
 * in a private struct, so users of the class need no FreeType headers.
 */
#include "tools/respack/IconFont.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>

namespace kelvor {

struct IconFont::Handles {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
};

IconFont::IconFont() : handles_(std::make_unique<Handles>()) {}

IconFont::~IconFont() {
    // The face goes first because it belongs to the library; FT_Done_FreeType also frees the faces
    // that remain, and closing one after that would touch freed memory.
    if (handles_->face != nullptr) FT_Done_Face(handles_->face);
    if (handles_->library != nullptr) FT_Done_FreeType(handles_->library);
}

int32_t IconFont::open(const std::string& path) {
    if (handles_->face != nullptr) {
        return kOk;
    }
    if (FT_Init_FreeType(&handles_->library) != 0 ||
        FT_New_Face(handles_->library, path.c_str(), 0, &handles_->face) != 0) {
        // A null face is the mark of a font that is not open, which the other methods test.
        handles_->face = nullptr;
        return kErrFace;
    }
    return kOk;
}

bool IconFont::hasGlyph(const std::string& name) const {
    FT_Face face = handles_->face;
    // Index 0 is FreeType's answer for an unknown name, so it never counts as a found glyph.
    return face != nullptr && FT_HAS_GLYPH_NAMES(face) &&
           FT_Get_Name_Index(face, name.c_str()) != 0;
}

// Though const, this changes the size and glyph slot of the shared face, so renders on one font
// must not overlap. coverage is left alone unless the render succeeds.
int32_t IconFont::render(const std::string& name, int32_t side,
                         std::vector<uint8_t>& coverage) const {
    FT_Face face = handles_->face;
    if (face == nullptr) {
        return kErrFace;
    }
    if (!hasGlyph(name)) {
        return kErrGlyph;
    }
    if (side < 1 || side > kMaxSide) {
        return kErrSize;
    }
    const FT_UInt index = FT_Get_Name_Index(face, name.c_str());
    // The glyphs are drawn on a square em with a margin of 1/12 round them; sizing the em to
    // the side less that margin lets the drawing fill the square.
    const auto pixels = static_cast<FT_UInt>(std::max(1, side * 12 / 10));
    if (FT_Set_Pixel_Sizes(face, 0, pixels) != 0 ||
        FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) != 0 ||
        FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) {
        return kErrSize;
    }
    const FT_Bitmap& bitmap = face->glyph->bitmap;
    coverage.assign(static_cast<size_t>(side) * static_cast<size_t>(side), 0);
    const auto width = static_cast<int32_t>(bitmap.width);
    const auto rows = static_cast<int32_t>(bitmap.rows);
    // For side 24 and a width of 20, two columns stay free on the left. A width of 27 gives -1,
    // and the loops drop the columns that fall outside.
    const int32_t left = (side - width) / 2;
    const int32_t top = (side - rows) / 2;
    for (int32_t y = 0; y < rows; ++y) {
        const int32_t ty = top + y;
        if (ty < 0 || ty >= side) continue;
        // Rows lie pitch bytes apart, which can be more than width because of padding.
        const unsigned char* row = bitmap.buffer + static_cast<ptrdiff_t>(y) * bitmap.pitch;
        for (int32_t x = 0; x < width; ++x) {
            const int32_t tx = left + x;
            if (tx < 0 || tx >= side) continue;
            coverage[static_cast<size_t>(ty) * static_cast<size_t>(side) +
                     static_cast<size_t>(tx)] = row[x];
        }
    }
    return kOk;
}

}  // namespace kelvor
