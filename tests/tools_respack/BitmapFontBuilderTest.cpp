/*
 * Checks that fonts built from TrueType faces can be loaded and drawn by the runtime's BitmapFont.
 * Builder output, or the files already in the runtime tree, is copied into in-memory fake files;
 * BitmapFont loads from there and is then asked for metrics and glyphs or draws into a
 * RecordingGraphics, whose pixels are counted. Each font gets an AlphaBudget whose total is
 * compared with its limit once drawing is done. The first two tests take their faces from the
 * system's font folder, while the last one needs the fonts of the build to be in place.
 */
#include "tools/respack/BitmapFontBuilder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "foundation/String.h"
#include "platform/Font.h"
#include "tests/support/FakeClock.h"
#include "tests/support/FakeFileServices.h"
#include "tests/support/RecordingGraphics.h"
#include "ui/text/AlphaBudget.h"
#include "ui/text/BitmapFont.h"

namespace kelvor {
namespace {

const std::string kFaces = "/usr/share/fonts/truetype/dejavu/";

// Counts the pixels of the rows [top, bottom) that are no longer the background.
int32_t inked(const RecordingGraphics& g, int32_t top, int32_t bottom) {
    int32_t count = 0;
    for (int32_t y = top; y < bottom; ++y) {
        for (int32_t x = 0; x < g.width(); ++x) count += g.pixel(x, y) != 0xFFFF ? 1 : 0;
    }
    return count;
}

TEST(BitmapFontBuilderTest, AFontItBuildsReadsBackThroughTheBitmapFont) {
    const struct {
        const char* face;
        int32_t sizeCode;
        int32_t style;
    } cases[] = {{"DejaVuSans.ttf", Font::kSizeSmall, 0},
                 {"DejaVuSans-Bold.ttf", Font::kSizeHuge, Font::kBold}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.face);
        BitmapFontBuilder builder;
        BitmapFontBuilder::Output out;
        // Asserted rather than expected, because everything below works on the output of a
        // successful build.
        ASSERT_EQ(builder.build(kFaces + c.face, c.sizeCode, c.style, out), BitmapFontBuilder::kOk)
            << builder.error();
        EXPECT_EQ(out.fontName, BitmapFontBuilder::baseName(c.sizeCode, c.style) + ".fnt");
        FakeFileServices files;
        for (const BitmapFontBuilder::Plane& plane : out.planes) {
            // With a plane held to half the limit, two planes of the largest size still fit into
            // the budget together.
            EXPECT_LE(plane.bytes.size(), static_cast<size_t>(AlphaBudget::kLimitBytes / 2));
            files.files().put(String(plane.name.c_str()),
                              std::string(plane.bytes.begin(), plane.bytes.end()));
        }
        files.files().put(String(out.fontName.c_str()),
                          std::string(out.font.begin(), out.font.end()));

        FakeClock clock;
        AlphaBudget budget;
        BitmapFont font(files, clock, budget);
        ASSERT_EQ(font.load(String(out.fontName.c_str())), BitmapFont::kOk);
        EXPECT_EQ(font.getHeight(), BitmapFontBuilder::lineHeightOf(c.sizeCode));
        EXPECT_EQ(font.getSize(), c.sizeCode);
        EXPECT_EQ(font.getStyle(), c.style);
        EXPECT_EQ(font.rangeCount(), static_cast<int32_t>(out.planes.size()));
        // Both ends of the covered ranges: '!' and '~' for ASCII, U+00A1 and U+00FF for Latin-1,
        // U+05D0 and U+05EA for the Hebrew letters.
        for (const char16_t ch : {u'!', u'A', u'~', u'\u00A1', u'\u00FF', u'\u05D0', u'\u05EA'}) {
            EXPECT_NE(font.findGlyph(ch), nullptr) << static_cast<int>(ch);
        }
        // One past U+00FF, so a range that runs too far, or a lookup that settles for a neighbour,
        // shows up here.
        EXPECT_EQ(font.findGlyph(u'\u0100'), nullptr);
        // The glyph checks above leave out the space, but it still has to advance the pen.
        EXPECT_GT(font.charWidth(u' '), 0);
        EXPECT_GT(font.charWidth(u'W'), font.charWidth(u'i'));

        RecordingGraphics graphics(200, 50);
        graphics.setFont(&font);
        graphics.drawChars(u"Ag", 0, 2, 2, 2, Graphics::kLeft | Graphics::kTop);
        EXPECT_GT(inked(graphics, 0, 50), 0);
        EXPECT_LE(budget.totalBytes(), AlphaBudget::kLimitBytes);
    }
}

TEST(BitmapFontBuilderTest, RefusesAFaceItCannotOpenAndASizeCodeWithoutAHeight) {
    BitmapFontBuilder builder;
    BitmapFontBuilder::Output out;
    EXPECT_EQ(builder.build(kFaces + "none.ttf", Font::kSizeSmall, 0, out),
              BitmapFontBuilder::kErrFace);
    // The face is the one the first test builds from, so only the size code 3 can be the cause.
    // Both refusals share one output, and its font must still be empty after them.
    EXPECT_EQ(builder.build(kFaces + "DejaVuSans.ttf", 3, 0, out), BitmapFontBuilder::kErrSize);
    EXPECT_TRUE(out.font.empty());
}

// The fonts the build laid into the runtime tree: a Latin and a Hebrew line, written as a
// picture into KELVOR_TEST_PNG_DIR when it is set.
TEST(BitmapFontTest, TheBuiltFontsDrawALatinAndAHebrewLine) {
    const std::filesystem::path folder = std::filesystem::path(KELVOR_RUNTIME_ROOT) / "res/f";
    // Checked first because directory_iterator throws on a folder that does not exist.
    ASSERT_TRUE(std::filesystem::exists(folder / "sans_16.fnt")) << folder;
    FakeFileServices files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>()};
        // Keyed by the path relative to the runtime root, which is the form the load calls below
        // use.
        files.files().put(String(("res/f/" + entry.path().filename().string()).c_str()), bytes);
    }
    FakeClock clock;
    AlphaBudget budget;
    BitmapFont plain(files, clock, budget);
    BitmapFont bold(files, clock, budget);
    ASSERT_EQ(plain.load(String("res/f/sans_16.fnt")), BitmapFont::kOk);
    ASSERT_EQ(bold.load(String("res/f/sans_36_b.fnt")), BitmapFont::kOk);

    RecordingGraphics graphics(320, 90);
    // Any colour but the background's will do; text in the background colour would count as no
    // ink.
    graphics.setColor(0x202080);
    graphics.setFont(&plain);
    const std::u16string latin = u"In 250 m, Z\u00FCrich";
    graphics.drawChars(latin.data(), 0, static_cast<int32_t>(latin.size()), 4, 4,
                       Graphics::kLeft | Graphics::kTop);
    graphics.setFont(&bold);
    // The screens reorder right-to-left text before drawing it; this line is in display order.
    const std::u16string hebrew = u"\u05D4\u05E0\u05D9\u05DE\u05D9 \u05D4\u05E0\u05E4";
    // With these anchors 316 is the right edge and 86 the bottom edge of the line, so it grows
    // leftwards and upwards from there.
    graphics.drawChars(hebrew.data(), 0, static_cast<int32_t>(hebrew.size()), 316, 86,
                       Graphics::kRight | Graphics::kBottom);
    EXPECT_TRUE(graphics.writePngIfAsked("bitmap_font_lines"));

    // Each line has its own band of rows: Latin from 4 down, Hebrew up to 86. The outermost three
    // rows at top and bottom must stay blank, which catches a line placed outside its anchor.
    EXPECT_GT(inked(graphics, 4, 40), 200);
    EXPECT_GT(inked(graphics, 46, 86), 200);
    EXPECT_EQ(inked(graphics, 0, 3), 0);
    EXPECT_EQ(inked(graphics, 87, 90), 0);
    // The Hebrew line ends at its right edge.
    int32_t rightmost = 0;
    // Columns run left to right, so the last assignment leaves the largest inked x. Anchored at
    // 316, the text may ink column 315 at most, and the lower bound of 300 allows for the last
    // glyph's side bearing.
    for (int32_t x = 0; x < 320; ++x) {
        for (int32_t y = 46; y < 86; ++y)
            rightmost = graphics.pixel(x, y) != 0xFFFF ? x : rightmost;
    }
    EXPECT_GT(rightmost, 300);
    EXPECT_LT(rightmost, 316);
    EXPECT_LE(budget.totalBytes(), AlphaBudget::kLimitBytes);
}

}  // namespace
}  // namespace kelvor
