#pragma once
// An icon font opened through FreeType: renders a glyph, found by its name in the font, as
// 8-bit coverage centred in a square, so that every icon of a size lines up with the others.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kelvor {

class IconFont {
public:
    static constexpr int32_t kOk = 0;
    static constexpr int32_t kErrFace = -1;   // the font cannot be opened
    static constexpr int32_t kErrGlyph = -2;  // the font has no glyph of that name
    static constexpr int32_t kErrSize = -3;   // a side outside 1..kMaxSide, or a failed render

    static constexpr int32_t kMaxSide = 512;

    IconFont();
    ~IconFont();
    IconFont(const IconFont&) = delete;
    IconFont& operator=(const IconFont&) = delete;

    [[nodiscard]] int32_t open(const std::string& path);
    // Whether the font names a glyph so.
    [[nodiscard]] bool hasGlyph(const std::string& name) const;
    // side x side coverage bytes, row by row, the glyph's drawn box centred in the square.
    [[nodiscard]] int32_t render(const std::string& name, int32_t side,
                                 std::vector<uint8_t>& coverage) const;

private:
    struct Handles;
    std::unique_ptr<Handles> handles_;
};

}  // namespace kelvor
