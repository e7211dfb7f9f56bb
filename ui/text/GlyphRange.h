// One character range of a bitmap font: the glyph index table, the glyph cells and the alpha
// plane they are cut from, which is loaded on demand and may be evicted (AlphaBudget).
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/String.h"
#include "ui/text/BitmapFontFile.h"

namespace kelvor {

struct GlyphRange {
    char16_t first = 0;
    char16_t last = 0;
    // One entry per character from first; BitmapFontFile::kNoGlyph when it has no glyph.
    std::vector<uint16_t> index;
    std::vector<BitmapFontFile::Glyph> glyphs;
    // The plane's file (the picture's name with ".alpha" added), its width and its expected
    // size in bytes, one byte a pixel.
    String alphaPath;
    int32_t planeWidth = 0;
    int32_t planeBytes = 0;
    // The plane once loaded (empty otherwise) and when it was loaded.
    std::vector<uint8_t> plane;
    uint32_t loadTimeMs = 0;
    // Both must hold for the range to serve. A plane that is missing, of the wrong size or
    // cannot be read whole clears alphaUsable for good.
    bool pictureUsable = true;
    bool alphaUsable = true;
    // Clock milliseconds of the last glyph drawn; the oldest plane is evicted first.
    uint32_t lastUseMs = 0;

    bool planeLoaded() const { return !plane.empty(); }

    // The glyph of c when this range serves it, else null.
    const BitmapFontFile::Glyph* glyphOf(char16_t c) const {
        if (!pictureUsable || !alphaUsable || c < first || c > last) return nullptr;
        const size_t slot = static_cast<size_t>(c - first);
        const uint16_t entry = slot < index.size() ? index[slot] : index.front();
        if (entry >= glyphs.size()) return nullptr;
        return &glyphs[entry];
    }
};

}  // namespace kelvor
