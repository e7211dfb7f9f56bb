// A font drawn from glyph cells of 8-bit alpha planes (the file format is in
// BitmapFontFile.h). Graphics hands it the text of a current font of kind kBitmapKind; it
// paints each glyph's coverage through Graphics::drawAlphaMask in the current colour, with an
// optional one-pixel outline and a top-to-bottom fade. Planes are read on first use through
// the platform's files role and share one AlphaBudget with every other bitmap font.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Font.h"
#include "ui/text/BitmapFontFile.h"
#include "ui/text/GlyphRange.h"

namespace kelvor {

class AlphaBudget;
class Clock;
class FileServices;
class String;

class BitmapFont final : public Font {
public:
    static constexpr int32_t kOk = 0;
    static constexpr int32_t kErrOpen = -10;  // the font file cannot be opened or read
    // BitmapFontFile::kErrFormat and kErrVersion for a file that is refused.

    // The files role opens the font file and the planes; the clock stamps plane use.
    BitmapFont(FileServices& files, const Clock& clock, AlphaBudget& budget);
    ~BitmapFont() override;
    BitmapFont(const BitmapFont&) = delete;
    BitmapFont& operator=(const BitmapFont&) = delete;

    // Reads the font file at path (under the program's root). On failure the font keeps no
    // ranges and measures and draws nothing.
    [[nodiscard]] int32_t load(const String& path);

    // The range that serves c (the last one used is tried first), or null.
    const GlyphRange* findGlyph(char16_t c) const;
    // Draws text[begin, end) at x, y placed by the anchor.
    void drawString(Graphics& graphics, const char16_t* text, int32_t begin, int32_t end, int32_t x,
                    int32_t y, int32_t anchor) const;
    // The left edge and the top of text[begin, end) placed at x or y by the anchor.
    int32_t anchorX(const char16_t* text, int32_t begin, int32_t end, int32_t x,
                    int32_t anchor) const;
    int32_t anchorY(int32_t y, int32_t anchor) const;
    // Reads the range's plane whole into its buffer and counts it in the budget; a missing
    // file, a wrong size or a short read clears the range's alpha flag.
    bool loadAlphaPlane(GlyphRange& range) const;
    // Evicts the planes used longest ago until the range's plane fits the budget.
    void makeRoomForAlphaPlane(const GlyphRange& range) const;

    int32_t rangeCount() const { return static_cast<int32_t>(ranges_.size()); }
    const GlyphRange& range(int32_t i) const { return ranges_[static_cast<size_t>(i)]; }

    int32_t getHeight() const override { return file_.lineHeight; }
    int32_t getSize() const override { return file_.sizeCode; }
    int32_t getStyle() const override { return file_.style; }
    int32_t getKind() const override { return kBitmapKind; }
    int32_t charsWidth(const char16_t* chars, int32_t offset, int32_t length) const override;
    int32_t charWidth(char16_t ch) const override;
    int32_t stringWidth(const String& text) const override;
    int32_t substringWidth(const String& text, int32_t offset, int32_t length) const override;
    int32_t getDescent() const override { return file_.lineHeight - file_.ascent; }
    void drawChars(Graphics& graphics, const char16_t* chars, int32_t offset, int32_t length,
                   int32_t x, int32_t y, int32_t anchor) const override;

private:
    void clear();
    int32_t advanceOf(char16_t c) const;
    void drawGlyph(Graphics& graphics, GlyphRange& range, const BitmapFontFile::Glyph& glyph,
                   int32_t penX, int32_t top) const;

    FileServices& files_;
    const Clock& clock_;
    AlphaBudget& budget_;
    // The font's metrics and style (its ranges are moved into ranges_).
    BitmapFontFile file_;
    // Planes load and evict while text is drawn through the const Font interface.
    mutable std::vector<GlyphRange> ranges_;
    mutable int32_t lastRange_ = -1;
    mutable std::vector<uint8_t> coverage_;
};

}  // namespace kelvor
