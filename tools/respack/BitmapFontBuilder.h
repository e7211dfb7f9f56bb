#pragma once
// Renders a TrueType face with FreeType into the bitmap fonts of the program: a font file
// (ui/text/BitmapFontFile.h) and its 8-bit alpha planes. The glyphs of Basic Latin, Latin-1
// and the Hebrew letters are packed row by row into planes 256 pixels wide; a plane never
// holds more than half the fonts' shared alpha budget, so that two fit in memory at once, and
// a block of characters that does not fit one plane is split into several ranges.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kelvor {

class BitmapFontBuilder {
public:
    static constexpr int32_t kOk = 0;
    static constexpr int32_t kErrFace = -1;  // the face cannot be opened or sized
    static constexpr int32_t kErrSize = -2;  // a size code without a height, or a glyph too large
    static constexpr int32_t kErrWrite = -3;

    static constexpr int32_t kPlaneWidth = 256;
    static constexpr int32_t kMaxPlaneBytes = 50000;

    struct Plane {
        std::string name;  // path under the root, ".alpha" included
        std::vector<uint8_t> bytes;
    };
    struct Output {
        std::string fontName;  // path under the root
        std::vector<uint8_t> font;
        std::vector<Plane> planes;
    };

    // The line height a size code gets (the heights the platform's native fonts take).
    static int32_t lineHeightOf(int32_t sizeCode);
    // "res/f/sans_<size code>" with "_b" for bold; the font file adds ".fnt", the planes
    // "_<n>.alpha".
    static std::string baseName(int32_t sizeCode, int32_t style);

    // Renders the face at facePath for the size code and style bits (Font::kBold only
    // chooses the name: the caller passes the bold face).
    [[nodiscard]] int32_t build(const std::string& facePath, int32_t sizeCode, int32_t style,
                                Output& out);
    const std::string& error() const { return error_; }

private:
    std::string error_;
};

}  // namespace kelvor
