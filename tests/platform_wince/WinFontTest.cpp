/*
 * Checks the native fonts from two sides: what they report about themselves and where their text
 * lands. The first tests create fonts from style and size codes and compare them with the font
 * record and the device's own metrics, then check that widths add up. The later ones draw white
 * text on a black surface and measure the box around the changed pixels. That box is compared with
 * the anchor point, using the height and descent the font reports, and with the clip.
 */
#include "platform/wince/WinFont.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "foundation/String.h"
#include "platform/wince/WinGraphics.h"
#include "tests/platform_wince/Surface.h"
#include "tests/support/TempDeviceFolder.h"

namespace kelvor {
namespace {

class WinFontTest : public ::testing::Test {
protected:
    void SetUp() override { ::setenv("KELVOR_HEADLESS", "1", 1); }
    TempDeviceFolder device_;
};

TEST_F(WinFontTest, SizeCodesAndStylesPickTheRequestedFont) {
    struct Case {
        int32_t style, size;
        LONG height, weight;
        BYTE italic, underline;
    };
    // A size is a code and not a height in pixels: 8 gives the height of the small font and 16
    // that of the large one. The unlisted code 5 leaves the height at 0. Styles are bits that add
    // up, so 7 is bold, italic and underlined at once.
    const Case cases[] = {
        {0, Font::kSizeSmall, 22, FW_NORMAL, 0, 0},
        {0, Font::kSizeMedium, 30, FW_NORMAL, 0, 0},
        {0, Font::kSizeLarge, 36, FW_NORMAL, 0, 0},
        {0, Font::kSizeHuge, 40, FW_NORMAL, 0, 0},
        {0, 5, 0, FW_NORMAL, 0, 0},
        {Font::kBold, 8, 22, FW_BOLD, 0, 0},
        {Font::kItalic, 8, 22, FW_NORMAL, 1, 0},
        {Font::kUnderline, 8, 22, FW_NORMAL, 0, 1},
        {7, 16, 36, FW_BOLD, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.style << "/" << c.size);
        const auto font = WinFont::create(c.style, c.size);
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(font->logFont().lfHeight, c.height);
        EXPECT_EQ(font->logFont().lfWeight, c.weight);
        EXPECT_EQ(font->logFont().lfItalic, c.italic);
        EXPECT_EQ(font->logFont().lfUnderline, c.underline);
        // The code that was passed in comes back, not the height it led to: 16 stays 16 although
        // the font is 36 high.
        EXPECT_EQ(font->getSize(), c.size);
        EXPECT_EQ(font->getStyle(), c.style);
        EXPECT_EQ(font->getKind(), Font::kNativeKind);
        // Height and descent are the device's metrics of the font.
        const HDC dc = CreateCompatibleDC(nullptr);
        const HGDIOBJ old = SelectObject(dc, font->handle());
        TEXTMETRICW metrics{};
        ASSERT_TRUE(GetTextMetricsW(dc, &metrics));
        EXPECT_EQ(font->getHeight(), metrics.tmHeight);
        EXPECT_EQ(font->getDescent(), metrics.tmDescent);
        // The font must be out of the device context before the context goes, as GDI does not
        // delete an object that is still selected and WinFont owns this one.
        SelectObject(dc, old);
        DeleteDC(dc);
        // A requested height of 0 leaves the choice to GDI, so only the comparison with the
        // metrics applies to it.
        if (c.height != 0) {
            EXPECT_EQ(font->getHeight(), c.height);
        }
    }
}

TEST_F(WinFontTest, WidthsAddUpAndEmptyOrBadRangesMeasureZero) {
    const auto font = WinFont::create(0, Font::kSizeMedium);
    ASSERT_NE(font, nullptr);
    const char16_t text[] = u"Wil";
    EXPECT_GT(font->charWidth(u'W'), font->charWidth(u'i'));
    // A text's width is the plain sum of its characters' widths, with no kerning between them.
    EXPECT_EQ(font->charsWidth(text, 0, 3),
              font->charWidth(u'W') + font->charWidth(u'i') + font->charWidth(u'l'));
    EXPECT_EQ(font->charsWidth(text, 1, 1), font->charWidth(u'i'));
    EXPECT_EQ(font->charsWidth(text, 0, 0), 0);
    EXPECT_EQ(font->charsWidth(text, 0, -4), 0);
    EXPECT_EQ(font->charsWidth(nullptr, 0, 3), 0);
    const String word(u"Wil");
    EXPECT_EQ(font->stringWidth(word), font->charsWidth(text, 0, 3));
    EXPECT_EQ(font->substringWidth(word, 1, 2), font->charsWidth(text, 1, 2));
    // The range 2 + 5 ends past the three characters. It measures 0 as a whole, not the width of
    // the one character that is there.
    EXPECT_EQ(font->substringWidth(word, 2, 5), 0);
    EXPECT_EQ(font->stringWidth(String()), 0);
}

struct Ink {
    int left, top, right, bottom;  // right and bottom exclusive
};

Ink inkOf(const WinGraphics& g) {
    // Starts inside out, so the first pixel sets all four sides: a lone pixel at 5, 7 gives 5, 7,
    // 6, 8. With no ink left stays greater than right, which the tests check first. Changes are
    // sought against 0, so the surface must have been made with background 0.
    Ink ink{g.width(), g.height(), 0, 0};
    for (const auto& [x, y] : test::changed(g, 0)) {
        ink.left = std::min(ink.left, x);
        ink.top = std::min(ink.top, y);
        ink.right = std::max(ink.right, x + 1);
        ink.bottom = std::max(ink.bottom, y + 1);
    }
    return ink;
}

TEST_F(WinFontTest, TextIsPlacedByEveryAnchorTheProgramUses) {
    const auto font = WinFont::create(0, Font::kSizeMedium);
    ASSERT_NE(font, nullptr);
    const int height = font->getHeight();
    const int descent = font->getDescent();
    const int x = 100, y = 50;
    const char16_t text[] = u"HH";
    const int width = font->charsWidth(text, 0, 2);
    // Each value joins one horizontal and one vertical bit, such as 72 = 64 + 8 for the baseline
    // and the right edge.
    for (const int anchor : {17, 20, 24, 33, 36, 65, 68, 72, 2 | 4, 1 | 2}) {
        SCOPED_TRACE(anchor);
        auto g = test::makeSurface(200, 100, 0);
        ASSERT_NE(g, nullptr);
        g->setColor(0xffffff);
        g->setFont(font.get());
        g->translate(-10, 5);
        // The offsets undo the translation by -10, 5, so the text lands at 100, 50 only if the
        // translation is applied, and just once.
        g->drawChars(text, 0, 2, x + 10, y - 5, anchor);
        const Ink ink = inkOf(*g);
        ASSERT_LT(ink.left, ink.right);
        // Across: the ink starts at x, ends at x, or is centred on it, within the glyphs'
        // side bearings.
        if ((anchor & Graphics::kRight) != 0) {
            EXPECT_LE(ink.right, x);
            EXPECT_GE(ink.right, x - 4);
        } else if ((anchor & Graphics::kHCenter) != 0) {
            EXPECT_NEAR((ink.left + ink.right) / 2.0, x, 2.0);
        } else {
            EXPECT_GE(ink.left, x);
            EXPECT_LE(ink.left, x + 4);
        }
        EXPECT_LE(ink.right - ink.left, width);
        // Down: capitals sit on the baseline, ascent above it, inside the cell.
        if ((anchor & Graphics::kVCenter) != 0) {
            // The cell starts half its height above y, rounded down: at height 30 it runs from 35
            // to 65, with the baseline descent pixels above 65.
            EXPECT_GE(ink.top, y - height / 2);
            EXPECT_LE(ink.bottom, y - height / 2 + height);
            EXPECT_NEAR(ink.bottom, y - height / 2 + height - descent, 1);
        } else if ((anchor & Graphics::kBottom) != 0) {
            EXPECT_LE(ink.bottom, y);
            EXPECT_NEAR(ink.bottom, y - descent, 1);
        } else if ((anchor & Graphics::kBaseline) != 0) {
            // Text anchored by its baseline is expected where the bottom anchor puts it, with the
            // capitals ending descent pixels above y.
            EXPECT_NEAR(ink.bottom, y - descent, 1);
        } else {
            EXPECT_GE(ink.top, y);
            EXPECT_NEAR(ink.bottom, y + height - descent, 1);
        }
    }
}

TEST_F(WinFontTest, NativeTextKeepsToTheClip) {
    const auto font = WinFont::create(Font::kBold, Font::kSizeLarge);
    auto g = test::makeSurface(120, 60, 0);
    ASSERT_TRUE(font && g);
    g->setColor(0xffffff);
    g->setFont(font.get());
    // The text starts at 5 and six bold capitals of the large size run well past column 30, so the
    // clip has something to cut.
    g->setClip(0, 0, 30, 60);
    g->drawString(String(u"MMMMMM"), 5, 5, Graphics::kLeft | Graphics::kTop);
    const Ink ink = inkOf(*g);
    // An empty box has its right side at 0 and would pass the next check, so some ink is required
    // first.
    EXPECT_LT(ink.left, ink.right);
    EXPECT_LE(ink.right, 30);
}

}  // namespace
}  // namespace kelvor
