// The resource file of a bitmap font and its parser and writer. The font builder writes it; a
// BitmapFont reads it. All numbers are big-endian:
//
//   magic        4 bytes "KBFN"
//   version      16-bit, 1
//   font         16-bit each: size code, style bits, line height, ascent, space width;
//                8-bit outline flag (0 or 1); 32-bit outline colour 0xRRGGBB;
//                16-bit top and bottom fade factors (0..256; 256 keeps the coverage)
//   range count  16-bit, 1..kMaxRanges
//   per range:   16-bit first and last character (first <= last);
//                picture name: 16-bit byte length and UTF-8 bytes, a path under the program's
//                root; the alpha plane is the file of that name with ".alpha" added;
//                16-bit plane width and height (1..; at most kMaxPlaneBytes bytes);
//                16-bit glyph count;
//                last - first + 1 16-bit glyph indices (0xFFFF: no glyph), each below the
//                glyph count;
//                per glyph 16-bit each: x and y of its cell in the plane, width, height
//                (the cell lies inside the plane), signed bearing x (pen to the cell's left
//                edge), signed bearing y (line top to the cell's top edge), advance (0..)
//
// Nothing may follow the last range. A file that breaks any of this is refused whole.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kelvor {

class ByteStream;
class SpanReader;

class BitmapFontFile {
public:
    static constexpr int32_t kOk = 0;
    static constexpr int32_t kErrFormat = -1;   // truncated, bad magic, out-of-range value
    static constexpr int32_t kErrVersion = -2;  // a version this reader does not know
    static constexpr int32_t kErrWrite = -3;    // the writer was given values that do not fit

    static constexpr uint16_t kVersion = 1;
    static constexpr uint16_t kNoGlyph = 0xFFFF;
    static constexpr int32_t kMaxRanges = 256;
    static constexpr int32_t kMaxPlaneBytes = 4 * 1024 * 1024;

    struct Glyph {
        int32_t x = 0;
        int32_t y = 0;
        int32_t width = 0;
        int32_t height = 0;
        int32_t bearingX = 0;
        int32_t bearingY = 0;
        int32_t advance = 0;
    };

    struct Range {
        char16_t first = 0;
        char16_t last = 0;
        std::string picture;  // UTF-8
        int32_t planeWidth = 0;
        int32_t planeHeight = 0;
        std::vector<uint16_t> index;  // last - first + 1 entries
        std::vector<Glyph> glyphs;
    };

    int32_t sizeCode = 0;
    int32_t style = 0;
    int32_t lineHeight = 0;
    int32_t ascent = 0;
    int32_t spaceWidth = 0;
    bool outline = false;
    int32_t outlineColor = 0;
    int32_t topFactor = 256;
    int32_t bottomFactor = 256;
    std::vector<Range> ranges;

    // Replaces this object's contents by the file's; on failure it is left empty.
    [[nodiscard]] int32_t parse(std::span<const uint8_t> bytes);
    // Appends the file to out after checking every value as parse does.
    [[nodiscard]] int32_t write(ByteStream& out) const;

private:
    [[nodiscard]] bool valid() const;
    [[nodiscard]] int32_t parseBody(SpanReader& in);
};

}  // namespace kelvor
