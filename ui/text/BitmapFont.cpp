/*
 * Measures and draws text with glyphs cut from alpha planes, which are read only when a glyph is
 * painted and its plane is not in memory. load parses a font file, moves its ranges into ranges_
 * and registers them with the shared budget. findGlyph then leads a character to its range, and
 * drawGlyph makes room, reads the plane, scales the coverage and hands it to Graphics. Measuring
 * uses the parsed metrics alone. Another font's drawing may evict a plane at any time between
 * calls, so drawGlyph checks for it anew.
 */
#include "ui/text/BitmapFont.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "foundation/Clock.h"
#include "foundation/String.h"
#include "platform/FileServices.h"
#include "platform/Graphics.h"
#include "ui/text/AlphaBudget.h"

namespace kelvor {
namespace {

// Font files are small; anything larger is not one.
constexpr int32_t kMaxFontFileBytes = 1024 * 1024;

}  // namespace

// The three references must outlive the font: its destructor still detaches the ranges from the
// budget.
BitmapFont::BitmapFont(FileServices& files, const Clock& clock, AlphaBudget& budget)
    : files_(files), clock_(clock), budget_(budget) {}

BitmapFont::~BitmapFont() { clear(); }

void BitmapFont::clear() {
    // The budget holds pointers to the elements of ranges_ and counts their bytes, so they are
    // detached before the vector drops them.
    for (GlyphRange& range : ranges_) budget_.detach(range);
    ranges_.clear();
    lastRange_ = -1;
    file_ = BitmapFontFile();
}

int32_t BitmapFont::load(const String& path) {
    clear();
    std::vector<uint8_t> bytes;
    switch (files_.readWholeFile(path, kMaxFontFileBytes, bytes)) {
        case FileServices::ReadStatus::kOk:
            break;
        case FileServices::ReadStatus::kTooLarge:
            return BitmapFontFile::kErrFormat;
        case FileServices::ReadStatus::kMissing:
        case FileServices::ReadStatus::kShortRead:
            return kErrOpen;
    }
    BitmapFontFile parsed;
    const int32_t status = parsed.parse(bytes);
    if (status != BitmapFontFile::kOk) return status;

    ranges_.resize(parsed.ranges.size());
    for (size_t i = 0; i < parsed.ranges.size(); ++i) {
        BitmapFontFile::Range& source = parsed.ranges[i];
        GlyphRange& range = ranges_[i];
        range.first = source.first;
        range.last = source.last;
        range.index = std::move(source.index);
        range.glyphs = std::move(source.glyphs);
        range.alphaPath = String(String(source.picture.c_str()), ".alpha");
        range.planeWidth = source.planeWidth;
        range.planeBytes = source.planeWidth * source.planeHeight;
    }
    parsed.ranges.clear();
    file_ = std::move(parsed);
    // Attached only once ranges_ has its final size, since a later resize could move the elements
    // and leave the budget with stale pointers.
    for (GlyphRange& range : ranges_) budget_.attach(range);
    return kOk;
}

const GlyphRange* BitmapFont::findGlyph(char16_t c) const {
    // clear resets lastRange_ to -1, so the index is not applied to another file's ranges.
    if (lastRange_ >= 0 && ranges_[static_cast<size_t>(lastRange_)].glyphOf(c) != nullptr) {
        return &ranges_[static_cast<size_t>(lastRange_)];
    }
    for (size_t i = 0; i < ranges_.size(); ++i) {
        if (ranges_[i].glyphOf(c) != nullptr) {
            lastRange_ = static_cast<int32_t>(i);
            return &ranges_[i];
        }
    }
    return nullptr;
}

// Has to match the pen movement in drawString, or right-anchored and centred text would be
// measured wider or narrower than it is drawn. A character without a glyph counts 0.
int32_t BitmapFont::advanceOf(char16_t c) const {
    if (c == u'\t' || c == u'\n' || c == u'\r') return 0;
    if (c == u' ') return file_.spaceWidth;
    const GlyphRange* range = findGlyph(c);
    return range == nullptr ? 0 : range->glyphOf(c)->advance;
}

int32_t BitmapFont::charsWidth(const char16_t* chars, int32_t offset, int32_t length) const {
    if (chars == nullptr || length <= 0 || offset < 0 || length > INT32_MAX - offset) return 0;
    int32_t width = 0;
    for (int32_t i = offset; i < offset + length; ++i) width += advanceOf(chars[i]);
    return width;
}

int32_t BitmapFont::charWidth(char16_t ch) const { return advanceOf(ch); }

int32_t BitmapFont::stringWidth(const String& text) const {
    return substringWidth(text, 0, text.length());
}

int32_t BitmapFont::substringWidth(const String& text, int32_t offset, int32_t length) const {
    // Compared by subtraction so that offset + length cannot overflow: in a text of 5, offset 3
    // with length 3 gives 3 > 2 and returns 0.
    if (offset < 0 || length <= 0 || offset > text.length() - length) return 0;
    int32_t width = 0;
    for (int32_t i = offset; i < offset + length; ++i) width += advanceOf(text.charAt(i));
    return width;
}

int32_t BitmapFont::anchorX(const char16_t* text, int32_t begin, int32_t end, int32_t x,
                            int32_t anchor) const {
    // Right wins over centre when both bits are set. With x 100 and a width of 30 the left edge is
    // 70 for right and 85 for centre.
    if ((anchor & Graphics::kRight) != 0) return x - charsWidth(text, begin, end - begin);
    if ((anchor & Graphics::kHCenter) != 0) return x - charsWidth(text, begin, end - begin) / 2;
    return x;
}

int32_t BitmapFont::anchorY(int32_t y, int32_t anchor) const {
    if ((anchor & (Graphics::kBottom | Graphics::kBaseline)) != 0) return y - file_.lineHeight;
    if ((anchor & Graphics::kVCenter) != 0) return y - file_.lineHeight / 2;
    return y;
}

void BitmapFont::drawChars(Graphics& graphics, const char16_t* chars, int32_t offset,
                           int32_t length, int32_t x, int32_t y, int32_t anchor) const {
    if (chars == nullptr || offset < 0 || length <= 0) return;
    drawString(graphics, chars, offset, offset + length, x, y, anchor);
}

void BitmapFont::drawString(Graphics& graphics, const char16_t* text, int32_t begin, int32_t end,
                            int32_t x, int32_t y, int32_t anchor) const {
    if (text == nullptr || begin < 0 || end <= begin) return;
    int32_t penX = anchorX(text, begin, end, x, anchor);
    const int32_t top = anchorY(y, anchor);
    for (int32_t i = begin; i < end; ++i) {
        const char16_t c = text[i];
        if (c == u'\t' || c == u'\n' || c == u'\r') continue;
        if (c == u' ') {
            penX += file_.spaceWidth;
            continue;
        }
        const GlyphRange* found = findGlyph(c);
        if (found == nullptr) continue;
        const BitmapFontFile::Glyph& glyph = *found->glyphOf(c);
        // findGlyph returns a const range, but drawing may load its plane; the pointer's distance
        // from the start gives the index of the same element in the mutable vector.
        drawGlyph(graphics, ranges_[static_cast<size_t>(found - ranges_.data())], glyph, penX, top);
        // The pen moves on even when drawGlyph painted nothing, so a missing plane does not shift
        // the text after it.
        penX += glyph.advance;
    }
}

void BitmapFont::makeRoomForAlphaPlane(const GlyphRange& range) const {
    budget_.makeRoom(range, clock_.uptimeMs());
}

bool BitmapFont::loadAlphaPlane(GlyphRange& range) const {
    // A larger file is not read at all; a smaller one reads whole but has the wrong size.
    const FileServices::ReadStatus status =
        files_.readWholeFile(range.alphaPath, range.planeBytes, range.plane);
    range.loadTimeMs = clock_.uptimeMs();
    if (status != FileServices::ReadStatus::kOk ||
        range.plane.size() != static_cast<size_t>(range.planeBytes)) {
        // Without the flag cleared a plane that was cut short would free its buffer but keep
        // the range usable, and every later glyph of the range would read the file again.
        range.plane.clear();
        range.plane.shrink_to_fit();
        range.alphaUsable = false;
        return false;
    }
    // Counted only after the size check, so the planeBytes added here match what release later
    // takes off.
    budget_.noteLoaded(range);
    return true;
}

void BitmapFont::drawGlyph(Graphics& graphics, GlyphRange& range,
                           const BitmapFontFile::Glyph& glyph, int32_t penX, int32_t top) const {
    if (!range.pictureUsable || !range.alphaUsable) return;
    if (!range.planeLoaded()) {
        makeRoomForAlphaPlane(range);
        if (!loadAlphaPlane(range)) return;
    }
    range.lastUseMs = clock_.uptimeMs();
    const int32_t w = glyph.width;
    const int32_t h = glyph.height;
    if (w <= 0 || h <= 0) return;
    const size_t cells = static_cast<size_t>(w) * static_cast<size_t>(h);
    // The scratch buffer only grows and is reused from glyph to glyph, so the mask below spans
    // just the cells of this one.
    if (coverage_.size() < cells) coverage_.resize(cells);

    // The coverage fades from the top factor to the bottom factor, row by row.
    int32_t factor = file_.topFactor;
    // Integer division truncates toward zero: from 256 to 128 over 10 rows the step is -12, so the
    // last row uses 148. The factor thus never passes bottomFactor.
    const int32_t step = (file_.bottomFactor - file_.topFactor) / h;
    for (int32_t row = 0; row < h; ++row) {
        // BitmapFontFile::valid keeps each glyph cell inside the plane and loadAlphaPlane checks
        // the plane's size, so these reads stay in bounds.
        const uint8_t* source =
            range.plane.data() + static_cast<size_t>(glyph.y + row) * range.planeWidth + glyph.x;
        uint8_t* target = coverage_.data() + static_cast<size_t>(row) * w;
        for (int32_t col = 0; col < w; ++col) {
            // Factor 256 keeps a value and 128 halves it: 200 becomes 100.
            target[col] = static_cast<uint8_t>(std::min(255, (source[col] * factor) >> 8));
        }
        factor += step;
    }

    const std::span<const uint8_t> mask(coverage_.data(), cells);
    const int32_t x = penX + glyph.bearingX;
    const int32_t y = top + glyph.bearingY;
    if (file_.outline) {
        const int32_t clipX = graphics.getClipX();
        const int32_t clipY = graphics.getClipY();
        const int32_t clipRight = clipX + graphics.getClipWidth();
        const int32_t clipBottom = clipY + graphics.getClipHeight();
        const int32_t color = graphics.getColor();
        graphics.setColor(file_.outlineColor);
        // The outline is the same mask painted at the eight neighbouring offsets, skipping copies
        // that lie wholly outside the clip. The glyph itself is painted last, over them, in the
        // restored colour.
        for (int32_t dy = -1; dy <= 1; ++dy) {
            for (int32_t dx = -1; dx <= 1; ++dx) {
                const int32_t ox = x + dx;
                const int32_t oy = y + dy;
                if ((dx == 0 && dy == 0) || ox >= clipRight || oy >= clipBottom ||
                    ox + w <= clipX || oy + h <= clipY) {
                    continue;
                }
                graphics.drawAlphaMask(mask, 0, w, ox, oy, w, h, 100);
            }
        }
        graphics.setColor(color);
    }
    graphics.drawAlphaMask(mask, 0, w, x, y, w, h, 100);
}

}  // namespace kelvor
