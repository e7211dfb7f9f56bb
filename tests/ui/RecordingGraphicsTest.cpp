/*
 * Checks the drawing surface that the other interface tests rely on, so that its pixels and its
 * log can be taken as evidence there. Each test draws on a small surface, then reads single
 * pixels, a text picture with # for drawn pixels, or the log of operations. Colours go in as 8
 * bits per channel but are stored as 5-6-5 pixels, so expected colours allow for the lost bits.
 * Clip and translation belong to the surface and affect each later drawing call. The last test
 * writes a surface to a PNG file and reads it back.
 */
#include "tests/support/RecordingGraphics.h"

#include "foundation/String.h"
#include "platform/Font.h"
#include "platform/winapi/png/PngFile.h"
#include "tests/support/FakeImage.h"
#include "tests/support/FixedWidthFont.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace kelvor {
namespace {

TEST(RecordingGraphicsTest, ShapesCoverThePlatformsPixels) {
    // In the triangle, a centre on the slanted edge still counts: in row 0 the centres lie at y
    // 0.5 and the edge at x 3.5, so four pixels are set, then three, two and one.
    const struct {
        const char* name;
        // Lambdas without captures convert to plain function pointers, so each case can carry its
        // own drawing code.
        void (*draw)(Graphics&);
        const char* expected;  // the 6 x 5 pixels at the origin
    } cases[] = {
        {"line includes both ends", [](Graphics& g) { g.drawLine(1, 1, 4, 1); },
         "......\n.####.\n......\n......\n......\n"},
        {"equal ends set one pixel", [](Graphics& g) { g.drawLine(2, 2, 2, 2); },
         "......\n......\n..#...\n......\n......\n"},
        {"drawRect covers w+1 by h+1", [](Graphics& g) { g.drawRect(1, 1, 3, 2); },
         "......\n.####.\n.#..#.\n.####.\n......\n"},
        {"fillRect covers w by h", [](Graphics& g) { g.fillRect(1, 1, 3, 2); },
         "......\n.###..\n.###..\n......\n......\n"},
        {"negative sizes draw nothing",
         [](Graphics& g) {
             g.fillRect(3, 3, -2, 2);
             // A width of -1 would still leave one column under the w + 1 rule, so it has to be
             // refused explicitly.
             g.drawRect(3, 3, -1, 1);
         },
         "......\n......\n......\n......\n......\n"},
        {"clip cuts every shape",
         [](Graphics& g) {
             // The clip keeps columns 2 and 3, so both the rectangle and the line below it shrink
             // to two pixels.
             g.setClip(2, 0, 2, 5);
             g.fillRect(0, 0, 6, 2);
             g.drawLine(0, 3, 5, 3);
         },
         "..##..\n..##..\n......\n..##..\n......\n"},
        {"translation moves the origin",
         [](Graphics& g) {
             g.translate(2, 1);
             // Translations add up: (2,1) and (1,1) put the origin at (3,2).
             g.translate(1, 1);
             g.fillRect(0, 0, 2, 2);
         },
         "......\n......\n...##.\n...##.\n......\n"},
        {"triangle: pixels whose centres lie inside",
         [](Graphics& g) { g.fillTriangle(0, 0, 4, 0, 0, 4); },
         "####..\n###...\n##....\n#.....\n......\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new surface for each case keeps clip and translation from carrying over into the next.
        RecordingGraphics g(6, 5);
        g.setColor(0x000000);
        c.draw(g);
        EXPECT_EQ(g.picture(0, 0, 6, 5), c.expected);
    }
}

TEST(RecordingGraphicsTest, RowsArePaddedLikeTheDibSection) {
    RecordingGraphics g(5, 2);
    // Rows of a DIB are padded to whole groups of 4 bytes. Five pixels take 10 bytes, rounded up
    // to 12, which makes 6 pixels.
    EXPECT_EQ(g.getRowStride(), 6);
    g.setColor(0x102030);
    g.fillRect(0, 0, 5, 2);
    // Index 6 is the first pixel of the second row, because the stride counts and not the width.
    EXPECT_EQ(g.getPixelBuffer()[6], RecordingGraphics::toRgb565(0x102030));
    EXPECT_EQ(g.getPixelBuffer()[5], 0xFFFF);  // padding stays untouched
}

TEST(RecordingGraphicsTest, BlendingFollowsThePlatformsRule) {
    // Both colours have zeros in the bits that 5-6-5 drops, so any difference in the results comes
    // from the blending.
    RecordingGraphics g(4, 1, RecordingGraphics::toRgb565(0x0000F8));
    g.setColor(0xF80000);
    // At 128 the new colour weighs 128 and the old one 255 - 128 = 127, so the two add up to 255.
    g.fillRectBlended(0, 0, 1, 1, 128);
    g.fillRectBlended(1, 0, 1, 1, 300);  // clamped to 255: the colour itself
    g.fillRectBlended(2, 0, 1, 1, -4);   // clamped to 0: the pixel stays
    // (0xF8 x 128) >> 8 = 124 -> 120 in five bits; (0xF8 x 127) >> 8 = 123 -> 120.
    EXPECT_EQ(g.rgbAt(0, 0), 0x780078);
    EXPECT_EQ(g.rgbAt(1, 0), 0xF80000);
    EXPECT_EQ(g.rgbAt(2, 0), 0x0000F8);
}

TEST(RecordingGraphicsTest, ImagesWithAlphaBlendAndOthersCopy) {
    RecordingGraphics g(4, 2, 0x0000);
    // The last argument sets the alpha flag, which decides whether the top byte of each pixel is
    // used.
    FakeImage translucent(2, 1, false, true);
    translucent.pixels() = {0x80F8FCF8u, 0x00F8FCF8u};  // half, then fully transparent
    FakeImage opaque(2, 1);
    opaque.pixels() = {0x00F8FCF8u, 0x00F8FCF8u};  // no alpha flag: the alpha byte is ignored
    g.drawImage(&translucent, 0, 0, 0);
    g.drawImage(&opaque, 0, 1, 0);
    // Red and blue (0xF8 x 128) >> 8 = 124 -> 120 in five bits; green 126 -> 124 in six.
    EXPECT_EQ(g.rgbAt(0, 0), 0x787C78);
    EXPECT_EQ(g.rgbAt(1, 0), 0x000000);
    // With blending, an alpha byte of 0 would leave these pixels black. They come out in full
    // colour because an image without the flag is copied.
    EXPECT_EQ(g.rgbAt(0, 1), 0xF8FCF8);
    EXPECT_EQ(g.rgbAt(1, 1), 0xF8FCF8);
}

TEST(RecordingGraphicsTest, ImageAnchorsPlaceTheImage) {
    FakeImage image(2, 2);
    image.pixels().assign(4, 0);
    // The anchor says which point of the 2 x 2 image lies on (3,3). Centring moves it back by half
    // its size, 1 pixel, and right or bottom by its whole size, 2. Anchor 0 means top left.
    const struct {
        int32_t anchor;
        int32_t left;
        int32_t top;
    } cases[] = {{0, 3, 3},
                 {Graphics::kHCenter, 2, 3},
                 {Graphics::kRight, 1, 3},
                 {Graphics::kVCenter, 3, 2},
                 {Graphics::kBottom, 3, 1},
                 {Graphics::kHCenter | Graphics::kBottom, 2, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.anchor);
        RecordingGraphics g(8, 8);
        g.drawImage(&image, 3, 3, c.anchor);
        // The expected picture is drawn with fillRect, whose coverage the shapes test checks on
        // its own.
        RecordingGraphics expected(8, 8);
        expected.setColor(0);
        expected.fillRect(c.left, c.top, 2, 2);
        EXPECT_EQ(g.picture(0, 0, 8, 8), expected.picture(0, 0, 8, 8));
    }
    RecordingGraphics g(8, 8);
    g.drawImage(nullptr, 0, 0, 0);
    // The source starts at column 1 of a 2 x 2 image, so of the 5 x 5 region one column of two
    // rows is left, and it lands at (6,6).
    g.drawRegion(&image, 1, 0, 5, 5, 6, 6);  // only the part inside the image
    EXPECT_EQ(g.picture(5, 5, 3, 3), "...\n.#.\n.#.\n");
}

TEST(RecordingGraphicsTest, MaskAndPixelsAreCutToTheirSpans) {
    RecordingGraphics g(3, 2, 0x0000);
    g.setColor(0xF8FCF8);
    const uint8_t mask[] = {255, 128};
    // The arguments after the mask are its start index, its row length, the target position and
    // size, and an opacity in percent.
    g.drawAlphaMask(mask, 0, 2, 0, 0, 3, 1, 50);  // the third value lies outside the mask
    // 255 x 50% = 127; 128 x 50% = 64.
    EXPECT_EQ(g.rgbAt(0, 0),
              RecordingGraphics::toRgb888(RecordingGraphics::blend(0, 0xF8FCF8, 127)));
    EXPECT_EQ(g.rgbAt(1, 0),
              RecordingGraphics::toRgb888(RecordingGraphics::blend(0, 0xF8FCF8, 64)));
    // Three columns are asked for but a mask row has two values, so the third pixel stays black
    // and nothing is read past the array.
    EXPECT_EQ(g.rgbAt(2, 0), 0);
    const uint16_t pixels[] = {0x1234, 0x5678, 0x9ABC};
    // Starting at index 1 in a row of 3 leaves two values for a width of 3. The last pixel
    // therefore keeps its old colour.
    g.drawRgb565(pixels, 1, 3, 0, 1, 3, 1);
    EXPECT_EQ(g.pixel(0, 1), 0x5678);
    EXPECT_EQ(g.pixel(1, 1), 0x9ABC);
    EXPECT_EQ(g.pixel(2, 1), 0x0000);
}

TEST(RecordingGraphicsTest, LogCarriesColourClipTranslationAndText) {
    RecordingGraphics g(20, 10);
    g.setColor(0x2B3B41);
    g.translate(2, 3);
    g.clipRect(0, 0, 30, 4);
    // The getters answer relative to the translated origin, while the log gives the same clip in
    // surface coordinates as 2,3. The width asked for, 30, is cut to the 18 columns right of x 2.
    EXPECT_EQ(g.getClipX(), 0);
    EXPECT_EQ(g.getClipY(), 0);
    EXPECT_EQ(g.getClipWidth(), 18);
    EXPECT_EQ(g.getClipHeight(), 4);
    g.drawString(String("ab c"), 1, 0, Graphics::kLeft | Graphics::kTop);
    // Start index 1 and length 2 pick "yz". Its cells overlap those of the first text and close
    // the gaps between them, which is why the picture shows one solid block.
    g.drawChars(u"xyz", 1, 2, 0, 0, 0);
    g.flush();
    // Drawing calls carry colour, clip and translation in the log, while calls that set state are
    // logged with their arguments alone. The getters above leave no entry. The 20 after the
    // coordinates is the combined left and top anchor.
    EXPECT_EQ(g.logText(),
              "setColor(0x2b3b41)\n"
              "translate(2,3)\n"
              "clipRect(0,0,30,4)\n"
              "drawString(\"ab c\",1,0,20) c=0x2b3b41 clip=2,3,18,4 t=2,3\n"
              "drawChars(\"yz\",0,0,0) c=0x2b3b41 clip=2,3,18,4 t=2,3\n"
              "flush\n");
    EXPECT_EQ(g.flushCount(), 1);
    // Cells of 5 x 10 for each character but the space ("y" from x 2, "a" from 3, "z" from 8,
    // "b" from 9, "c" from 21), cut by the clip to x 2..19 and y 3..6.
    EXPECT_EQ(g.picture(1, 2, 20, 6),
              "....................\n"
              ".############.......\n"
              ".############.......\n"
              ".############.......\n"
              ".############.......\n"
              "....................\n");
}

TEST(RecordingGraphicsTest, TextAnchorsAndFonts) {
    // Characters are 4 high and 3 apart; a drawn cell is 2 wide, with the third column left blank.
    FixedWidthFont font(4, 3);
    RecordingGraphics g(12, 8);
    g.setFont(&font);
    // Right and bottom anchors put the 3 x 4 character to the left of and above (6,6), so it
    // covers columns 3 and 4 in rows 2 to 5.
    g.drawChar(u'a', 6, 6, Graphics::kRight | Graphics::kBottom);
    // Two characters are 6 wide, so centring on 6 starts the text at column 3.
    g.drawString(String("ab"), 6, 0, Graphics::kHCenter | Graphics::kTop);
    g.setFont(nullptr);
    g.drawChar(u'a', 0, 0, 0);  // no font: nothing drawn, still logged
    EXPECT_EQ(g.picture(0, 0, 12, 8),
              "...##.##....\n"  // "ab" centred on x 6, from the top
              "...##.##....\n"
              "...##.##....\n"  // "a" from the bottom right, rows 2..5
              "...##.##....\n"
              "...##.......\n"
              "...##.......\n"
              "............\n"
              "............\n");
    // Two setFont, two drawChar and one drawString; taking the picture is not logged.
    EXPECT_EQ(g.ops().size(), 5u);
}

// A font of the bitmap kind: each character a 2 x 2 glyph mask, 3 pixels apart.
class MaskFont final : public Font {
public:
    int32_t getHeight() const override { return 2; }
    int32_t getSize() const override { return kSizeSmall; }
    int32_t getStyle() const override { return 0; }
    // This kind makes the surface hand the text to the font's own drawChars and not fill cells
    // itself.
    int32_t getKind() const override { return kBitmapKind; }
    int32_t charsWidth(const char16_t*, int32_t, int32_t length) const override {
        return 3 * length;
    }
    int32_t charWidth(char16_t) const override { return 3; }
    int32_t stringWidth(const String& text) const override { return 3 * text.length(); }
    int32_t substringWidth(const String&, int32_t, int32_t length) const override {
        return 3 * length;
    }
    int32_t getDescent() const override { return 0; }
    // The font draws through the same surface it is handed, so clip, colour and log apply to its
    // glyphs as well. Start index and anchor are ignored, which is enough for text placed by its
    // top left corner.
    void drawChars(Graphics& graphics, const char16_t*, int32_t, int32_t length, int32_t x,
                   int32_t y, int32_t) const override {
        static const uint8_t glyph[] = {255, 255, 255, 255};
        for (int32_t i = 0; i < length; ++i) {
            // Glyphs are 2 wide but 3 apart, so one blank column separates them.
            graphics.drawAlphaMask(glyph, 0, 2, x + 3 * i, y, 2, 2, 100);
        }
    }
};

TEST(RecordingGraphicsTest, ABitmapFontDrawsItsOwnText) {
    MaskFont font;
    RecordingGraphics g(8, 3);
    g.setFont(&font);
    g.drawString(String("ab"), 1, 1, 0);
    EXPECT_EQ(g.picture(0, 0, 8, 3), "........\n.##.##..\n.##.##..\n");
    EXPECT_EQ(g.ops().size(), 4u);  // setFont, drawString and the font's two masks
    // Entry 2 is the first glyph, after setFont and drawString. A prefix is compared because the
    // state follows the arguments in the log.
    EXPECT_EQ(g.ops()[2].rfind("drawAlphaMask(0,2,1,1,2,2,100)", 0), 0u);
}

TEST(RecordingGraphicsTest, PngRoundTripsTheSurface) {
    RecordingGraphics g(5, 3, 0x0000);
    g.setColor(0xF80000);
    g.fillRect(0, 0, 2, 3);
    g.setColor(0x00FC00);
    // The diagonal makes the rows differ from each other, so a picture stored upside down or
    // mirrored would not pass.
    g.drawLine(2, 0, 4, 2);
    const std::string path =
        (std::filesystem::temp_directory_path() / "kelvor_recording_graphics.png").string();
    // The stride is 6 for a width of 5, so the writer has to skip the padding pixel in each row.
    ASSERT_TRUE(writePng(path, g.pixels(), g.width(), g.height(), g.getRowStride()));
    std::vector<uint16_t> read;
    int32_t width = 0;
    int32_t height = 0;
    ASSERT_TRUE(readPng(path, read, width, height));
    // The file is removed before the size checks, so a failure there does not leave it in the
    // temporary directory.
    std::remove(path.c_str());
    ASSERT_EQ(width, 5);
    ASSERT_EQ(height, 3);
    for (int32_t y = 0; y < 3; ++y) {
        for (int32_t x = 0; x < 5; ++x) {
            // The data read back is packed without padding, hence y * 5 + x and not the surface's
            // stride of 6.
            EXPECT_EQ(read[static_cast<size_t>(y * 5 + x)], g.pixel(x, y)) << x << "," << y;
        }
    }
    EXPECT_FALSE(writePng(path, g.pixels(), 5, 3, 4));  // stride below the width
    EXPECT_FALSE(readPng(path + ".missing", read, width, height));
}

}  // namespace
}  // namespace kelvor
