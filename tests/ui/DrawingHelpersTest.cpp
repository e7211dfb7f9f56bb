/*
 * Checks the colour arithmetic, box frames, arrow heads and generated images at the level of
 * single values and pixels. Line drawing goes to a RecordingGraphics, whose call log or character
 * picture is compared with the expected text; images are read back as packed ARGB. The expected
 * numbers include the rounding of the integer arithmetic, and the logs include the order of calls,
 * so a change in either fails here even if it is hard to see on a screen.
 */
#include "ui/DrawingHelpers.h"

#include "platform/Image.h"
#include "tests/support/FakeDrawingServices.h"
#include "tests/support/FakeUiConfig.h"
#include "tests/support/RecordingGraphics.h"
#include "ui/text/TextFormatter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace kelvor {
namespace {

// The op log with only each call and its colour (the clip and translation stay put here).
std::string calls(const RecordingGraphics& g) {
    std::string text;
    for (const std::string& op : g.ops()) {
        // A prefix test: rfind from position 0 can match only at the start. The colour calls can
        // go because each drawing call carries its own colour as "c=".
        if (op.rfind("setColor", 0) == 0) {
            continue;
        }
        // If an entry has no " clip=", find gives npos and substr keeps the whole entry.
        text += op.substr(0, op.find(" clip="));
        text += '\n';
    }
    return text;
}

std::vector<uint32_t> argb(const Image& image) {
    std::vector<uint32_t> pixels(static_cast<size_t>(image.getWidth() * image.getHeight()));
    // The scan length equals the width, so rows follow each other without gaps and the pixel at x,
    // y has index y * width + x.
    image.getRgb(pixels, 0, image.getWidth(), 0, 0, image.getWidth(), image.getHeight());
    return pixels;
}

// The two weights add up to 255 but the division is by 256. A weight of 0 or less gives b
// unchanged, whereas 255 or more still loses one step: 255 x 255 / 256 = 254, 0xFE. In the last
// case red is (128 x 64 + 32 x 191) / 256 = 55, 0x37.
TEST(DrawingHelpersTest, BlendColor) {
    const struct {
        int32_t weight;
        int32_t a;
        int32_t b;
        int32_t expected;
    } cases[] = {
        {128, 0xFF0000, 0x0000FF, 0x7F007E},  // red 127, blue 127 x 255 / 256 = 126
        {0, 0xFF0000, 0x0000FF, 0x0000FF},   {-3, 0xFF0000, 0x0000FF, 0x0000FF},
        {255, 0xFFFFFF, 0x000000, 0xFEFEFE}, {999, 0xFFFFFF, 0x000000, 0xFEFEFE},
        {64, 0x804020, 0x204080, 0x373F67},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.weight);
        EXPECT_EQ(blendColor(c.weight, c.a, c.b), c.expected);
    }
}

// The end colour itself is not reached: five entries from 0 to 255 go in steps of 51 and stop at
// 204. With split 2, two entries climb 0, 50 towards the middle colour and the other three fall
// from it: 100, 67, 33. A split of 9 for three entries acts as 2, which gives 0, 100 and then the
// middle colour 200.
TEST(DrawingHelpersTest, FillGradient) {
    const struct {
        const char* name;
        int32_t split;
        int32_t count;
        std::vector<int32_t> red;  // the red channel of each entry
    } cases[] = {
        {"split 0 runs from `from` to `to`", 0, 5, {0, 51, 102, 153, 204}},
        {"through the middle colour", 2, 5, {0, 50, 100, 67, 33}},
        {"a split beyond the count leaves one entry for the rest", 9, 3, {0, 100, 200}},
        {"one entry is the first colour", 3, 1, {0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // From black over red 100 (or 200 for the long split) to red 255 or back to black.
        const int32_t middle = c.split == 9 ? 0xC80000 : 0x640000;
        const int32_t to = c.split == 2 ? 0x000000 : 0xFF0000;
        // Starting from -1, with all bits set, an entry that is not written fails the mask check
        // below.
        std::vector<int32_t> buffer(static_cast<size_t>(c.count), -1);
        fillGradient(0x000000, middle, to, c.split, buffer, c.count);
        std::vector<int32_t> red;
        for (const int32_t entry : buffer) {
            // The mask covers green, blue and the top byte, so the shift that follows yields the
            // red channel alone.
            EXPECT_EQ(entry & 0xFF00FFFF, 0u);
            red.push_back(entry >> 16);
        }
        EXPECT_EQ(red, c.red);
    }
    // Green and blue run their own way.
    int32_t two[2] = {};
    fillGradient(0x0000FF, 0, 0x00FF00, 0, two, 2);
    EXPECT_EQ(two[0], 0x0000FF);
    // The second of two entries lies halfway: green has risen to 127 and blue has fallen to 127,
    // both 0x7F.
    EXPECT_EQ(two[1], 0x007F7F);
    // Nothing is written for no entries, nor past the buffer.
    std::vector<int32_t> untouched(3, -1);
    fillGradient(0xFFFFFF, 0, 0, 0, std::span<int32_t>(untouched.data(), 0), 0);
    fillGradient(0xFFFFFF, 0, 0, 0, untouched, -4);
    // The count asks for three entries but the span holds one, so the span's size decides and the
    // last two stay -1.
    fillGradient(0xFFFFFF, 0, 0, 0, std::span<int32_t>(untouched.data(), 1), 3);
    EXPECT_EQ(untouched, (std::vector<int32_t>{0xFFFFFF, -1, -1}));
}

// Skin colours can be read straight from the log: 0x650050 in style 1 is skin colour 80, and
// 0x65004c in style 4 is skin colour 76. The far edges are inclusive, so a box of 20 by 10 at 0, 0
// draws its frame at x 20 and y 10.
TEST(DrawingHelpersTest, PaintBoxStyles) {
    FakeUiConfig config;  // skin colour n is 0x650000 + n
    // Passing this for fill or frame leaves the choice of colour to the style.
    const int32_t none = UiConfig::kNoColour;
    const struct {
        int32_t style;
        // In style 0 the sign moves the light inner lines: 1 puts double lines at the top and
        // right, -1 single lines at the top, bottom and left.
        int32_t highlight;
        int32_t fill;
        int32_t frame;
        // The calls are compared in order because later lines paint over earlier ones: in style 2
        // the line from 3,10 to 17,10 covers most of the bottom frame line drawn before it.
        const char* expected;
    } cases[] = {
        {0, 1, none, none,
         "drawLine(0,2,0,8) c=0x2b3b41\ndrawLine(20,2,20,8) c=0x2b3b41\n"
         "drawLine(2,0,18,0) c=0x2b3b41\ndrawLine(2,10,18,10) c=0x2b3b41\n"
         "drawLine(1,1,1,1) c=0x2b3b41\ndrawLine(19,1,19,1) c=0x2b3b41\n"
         "drawLine(1,9,1,9) c=0x2b3b41\ndrawLine(19,9,19,9) c=0x2b3b41\n"
         "drawLine(2,1,18,1) c=0x8f9697\ndrawLine(2,2,18,2) c=0x8f9697\n"
         "drawLine(19,2,19,8) c=0x8f9697\ndrawLine(18,2,18,8) c=0x8f9697\n"},
        {0, -1, none, none,
         "drawLine(0,2,0,8) c=0x2b3b41\ndrawLine(20,2,20,8) c=0x2b3b41\n"
         "drawLine(2,0,18,0) c=0x2b3b41\ndrawLine(2,10,18,10) c=0x2b3b41\n"
         "drawLine(1,1,1,1) c=0x2b3b41\ndrawLine(19,1,19,1) c=0x2b3b41\n"
         "drawLine(1,9,1,9) c=0x2b3b41\ndrawLine(19,9,19,9) c=0x2b3b41\n"
         "drawLine(2,1,18,1) c=0x8f9697\ndrawLine(2,9,18,9) c=0x8f9697\n"
         "drawLine(1,2,1,8) c=0x8f9697\n"},
        {1, 0, none, none,
         "drawLine(0,2,0,8) c=0x650050\ndrawLine(20,2,20,8) c=0x650050\n"
         "drawLine(2,0,18,0) c=0x650050\ndrawLine(2,10,18,10) c=0x650050\n"},
        {2, 0, none, none,
         "drawLine(0,2,0,8) c=0x650041\ndrawLine(20,2,20,8) c=0x650041\n"
         "drawLine(2,0,18,0) c=0x650041\ndrawLine(2,10,18,10) c=0x650041\n"
         "drawLine(3,10,17,10) c=0x650045\ndrawLine(1,9,1,9) c=0x650045\n"
         "drawLine(19,9,19,9) c=0x650045\n"},
        // Highlighted, with a frame colour given for frame and shadow.
        {2, 1, 0x111111, 0x222222,
         "drawLine(0,2,0,8) c=0x222222\ndrawLine(20,2,20,8) c=0x222222\n"
         "drawLine(2,0,18,0) c=0x222222\ndrawLine(2,10,18,10) c=0x222222\n"
         "drawLine(3,10,17,10) c=0x222222\ndrawLine(1,9,1,9) c=0x222222\n"
         "drawLine(19,9,19,9) c=0x222222\n"},
        {3, 2, 0x111111, none,
         "drawRect(3,3,14,4) c=0xdee6e9\n"
         "drawLine(2,8,18,8) c=0xffffff\ndrawLine(18,2,18,8) c=0xffffff\n"
         "drawLine(1,2,1,8) c=0x8c8f8f\ndrawLine(19,2,19,8) c=0x8c8f8f\n"
         "drawLine(2,1,18,1) c=0x8c8f8f\ndrawLine(2,9,18,9) c=0x8c8f8f\n"
         "drawLine(0,2,0,8) c=0x8c8f8f\ndrawLine(20,2,20,8) c=0x8c8f8f\n"
         "drawLine(2,0,18,0) c=0x8c8f8f\ndrawLine(2,10,18,10) c=0x8c8f8f\n"
         "drawLine(1,1,1,1) c=0x8c8f8f\ndrawLine(19,1,19,1) c=0x8c8f8f\n"
         "drawLine(1,9,1,9) c=0x8c8f8f\ndrawLine(19,9,19,9) c=0x8c8f8f\n"},
        {4, 1, none, none,
         "drawLine(0,2,0,8) c=0x65004c\ndrawLine(20,2,20,8) c=0x65004c\n"
         "drawLine(2,0,18,0) c=0x65004c\ndrawLine(2,10,18,10) c=0x65004c\n"
         "drawLine(1,1,1,1) c=0x65004c\ndrawLine(19,1,19,1) c=0x65004c\n"
         "drawLine(1,9,1,9) c=0x65004c\ndrawLine(19,9,19,9) c=0x65004c\n"
         "drawLine(3,11,17,11) c=0x65004c\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("style " + std::to_string(c.style) + ", highlight " +
                     std::to_string(c.highlight));
        // A little larger than the box, which leaves room for the extra line style 4 draws below
        // it at y 11.
        RecordingGraphics g(24, 14);
        paintBox(g, config, 0, 0, 20, 10, c.style, c.highlight, c.fill, c.frame);
        EXPECT_EQ(calls(g), c.expected);
        // Adding 1 keeps a minus sign out of the file name: highlight -1 becomes 0.
        EXPECT_TRUE(g.writePngIfAsked("DrawingHelpersTest_PaintBoxStyle" + std::to_string(c.style) +
                                      "_" + std::to_string(c.highlight + 1)));
    }
    // Style 3 takes the fill colour for its inner frame below highlight 2, else its default.
    RecordingGraphics g(24, 14);
    // Both boxes go into one log. The inner left line then appears once in the given fill colour
    // and once in the default, so each search below finds its own box.
    paintBox(g, config, 0, 0, 20, 10, 3, 0, 0x111111, none);
    paintBox(g, config, 0, 0, 20, 10, 3, 1, none, none);
    const std::string log = calls(g);
    EXPECT_NE(log.find("drawLine(1,2,1,8) c=0x111111"), std::string::npos);
    EXPECT_NE(log.find("drawLine(1,2,1,8) c=0xb5babc"), std::string::npos);
}

TEST(DrawingHelpersTest, ArrowHeads) {
    const struct {
        const char* name;
        // Both painters share this signature of graphics, x, y, size and direction, which lets one
        // loop drive them.
        void (*paint)(Graphics&, int32_t, int32_t, int32_t, int32_t);
        int32_t direction;
        const char* expected;  // 9 x 7 pixels, the head at 4, 3
    } cases[] = {
        {"up: rows of 5, 3 and 1 going up", paintArrowHead, 1,
         ".........\n....#....\n...###...\n..#####..\n.........\n.........\n.........\n"},
        {"down", paintArrowHead, 2,
         ".........\n.........\n.........\n..#####..\n...###...\n....#....\n.........\n"},
        {"left", paintArrowHead, 3,
         ".........\n....#....\n...##....\n..###....\n...##....\n....#....\n.........\n"},
        {"right", paintArrowHead, 4,
         ".........\n....#....\n....##...\n....###..\n....##...\n....#....\n.........\n"},
        {"outline up: a base line behind and the rows' ends outside", paintArrowHeadOutline, 1,
         ".........\n...#.#...\n..#...#..\n.#.....#.\n.#######.\n.........\n.........\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingGraphics g(9, 7);
        // The base is 5 pixels long and centred on the given point. Pointing up it covers columns
        // 2 to 6 of row 3, and each row towards the tip loses one pixel at either end. The outline
        // runs one pixel outside these rows, with a base line of 7 in row 4.
        c.paint(g, 4, 3, 5, c.direction);
        EXPECT_EQ(g.picture(0, 0, 9, 7), c.expected);
    }
}

TEST(DrawingHelpersTest, FilledAndFadedImages) {
    FakeUiConfig config;
    FakeDrawingServices services;
    TextFormatter formatter(nullptr, config, services);

    const auto filled = formatter.makeFilledImage(3, 2, 0x123456, 0x80);
    ASSERT_NE(filled, nullptr);
    EXPECT_TRUE(filled->hasAlpha());
    // The alpha goes into the top byte above the colour, the same for all 3 x 2 pixels.
    EXPECT_EQ(argb(*filled), std::vector<uint32_t>(6, 0x80123456u));
    // A width of 0 gives no image at all, not an empty one.
    EXPECT_EQ(formatter.makeFilledImage(0, 2, 0, 0), nullptr);

    // 23 rows fading by 31 a row (length 8): once transparent, no row turns opaque again.
    std::vector<int32_t> colours(23);
    for (int32_t i = 0; i < 23; ++i) {
        // The factor repeats i in red, green and blue, so each row can be recognised by its own
        // grey.
        colours[static_cast<size_t>(i)] = 0x010101 * i;
    }
    const auto faded = formatter.makeFadedImage(colours, 23, 255, 8, false);
    ASSERT_NE(faded, nullptr);
    // Without the vertical flag the fade length becomes the width, and each colour fills one row.
    ASSERT_EQ(faded->getWidth(), 8);
    ASSERT_EQ(faded->getHeight(), 23);
    const std::vector<uint32_t> pixels = argb(*faded);
    EXPECT_EQ(pixels[0], 0xC9000000u);  // dither 201 at (0, 0), black
    EXPECT_EQ(pixels[1], 0xB5000000u);  // dither 181 beside it
    for (int32_t row = 0; row < 23; ++row) {
        for (int32_t column = 0; column < 8; ++column) {
            const uint32_t p = pixels[static_cast<size_t>(row * 8 + column)];
            SCOPED_TRACE(std::to_string(row) + "," + std::to_string(column));
            // 201 is the upper limit for the first row and each further row loses 31. Row 6 may
            // have at most 201 - 186 = 15, and from row 7 on the limit is 0, so an alpha that
            // wrapped below zero would show up here.
            EXPECT_LE(static_cast<int32_t>(p >> 24), std::max(0, 201 - 31 * row));
            // The colour has to survive even where the pixel is fully transparent.
            EXPECT_EQ(p & 0xFFFFFFu, static_cast<uint32_t>(colours[static_cast<size_t>(row)]));
        }
    }

    // A length below 2 has no fade (and no division by its half).
    const auto narrow = formatter.makeFadedImage(colours, 3, 200, 1, false);
    ASSERT_NE(narrow, nullptr);
    // The alphas come from the same dither values with a wrapping sum: 201 + 200 + 1 = 402 leaves
    // 146, 0x92, and 181 + 200 + 1 = 382 leaves 126, 0x7E.
    EXPECT_EQ(argb(*narrow), (std::vector<uint32_t>{0x92000000u, 0x7E010101u, 0x88020202u}));

    // Vertical: a column per colour, the alpha's sum wrapping (201 + 100 + 1 = 302 -> 46).
    const auto edge = formatter.makeFadedImage(colours, 2, 100, 3, true);
    ASSERT_NE(edge, nullptr);
    // The vertical flag swaps the axes: the two colours give the width and the length 3 gives the
    // height.
    ASSERT_EQ(edge->getWidth(), 2);
    ASSERT_EQ(edge->getHeight(), 3);
    EXPECT_EQ(argb(*edge)[0], 0x2E000000u);
    EXPECT_EQ(argb(*edge)[1], 0x1A010101u);  // 181 + 101 = 282 -> 26

    EXPECT_EQ(formatter.makeFadedImage(colours, 24, 255, 8, false), nullptr);  // too few colours
    EXPECT_EQ(formatter.makeFadedImage(colours, 0, 255, 8, false), nullptr);
}

}  // namespace
}  // namespace kelvor
