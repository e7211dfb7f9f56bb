/*
 * Checks drawing on 16-bit RGB565 surfaces pixel by pixel. Most tests draw on a small surface
 * filled with a known background, collect the pixels that differ from it and compare that set with
 * one worked out separately, then sample single pixels for their colour. Clip and translation are
 * state of the surface that carries over from call to call, so many steps begin with a new
 * surface. The last tests look at the pens and brushes made, the copy to a window, and the
 * hand-over of text to fonts that draw themselves.
 */
#include "platform/wince/WinGraphics.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "foundation/String.h"
#include "platform/Font.h"
#include "platform/winapi/src/DeviceContext.h"
#include "platform/wince/WinImage.h"
#include "tests/platform_wince/Surface.h"
#include "tests/support/TempDeviceFolder.h"

namespace kelvor {
namespace {

using test::at;
using test::blendOf;
using test::changed;
using test::makeSurface;
using test::Pixel;

// Neither black nor one of the plain colours used here, so even black drawing shows up as a
// change. A pixel drawn in exactly this value would go unnoticed.
constexpr uint16_t kBackground = 0x1234;
constexpr int kWidth = 24;
constexpr int kHeight = 16;

class WinGraphicsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The surface is declared after the device folder and is therefore destroyed before it.
        g_ = makeSurface(kWidth, kHeight, kBackground);
        ASSERT_NE(g_, nullptr);
        // The colour belongs to the surface and starts as black, so a test that replaces g_ has to
        // set it again.
        g_->setColor(0xff0000);
    }
    std::set<Pixel> drawn() const { return changed(*g_, kBackground); }

    TempDeviceFolder device_;
    std::unique_ptr<WinGraphics> g_;
};

// Right and bottom are exclusive: box(2, 3, 6, 5) holds columns 2 to 5 of rows 3 and 4, eight
// pixels. It is empty when right is not beyond left, or bottom not beyond top.
std::set<Pixel> box(int left, int top, int right, int bottom) {
    std::set<Pixel> out;
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            out.insert({x, y});
        }
    }
    return out;
}

TEST_F(WinGraphicsTest, ANewSurfaceIsClippedToItselfBlackAndUntranslated) {
    auto g = WinGraphics::create(nullptr, 13, 5, false);
    ASSERT_NE(g, nullptr);
    // Thirteen pixels take 26 bytes, rounded up to 28, which is 14 pixels. Code that walks the
    // rows must step by this stride and not by the width.
    EXPECT_EQ(g->getRowStride(), 14);  // rows aligned to 32 bits
    EXPECT_EQ(g->getClipX(), 0);
    EXPECT_EQ(g->getClipY(), 0);
    EXPECT_EQ(g->getClipWidth(), 13);
    EXPECT_EQ(g->getClipHeight(), 5);
    EXPECT_EQ(g->getTranslateX(), 0);
    EXPECT_EQ(g->getColor(), 0);
    ASSERT_NE(g->getFont(), nullptr);
    EXPECT_EQ(g->getFont()->getSize(), Font::kSizeSmall);
    EXPECT_EQ(g->getFont()->getStyle(), 0);
    EXPECT_TRUE(g->isDoubleBuffered());
    // A surface without any width is refused with null instead of being made empty.
    EXPECT_EQ(WinGraphics::create(nullptr, 0, 5, false), nullptr);
}

TEST_F(WinGraphicsTest, LinesIncludeBothEnds) {
    struct Case {
        const char* name;
        int x1, y1, x2, y2;
        std::set<Pixel> expected;
    };
    // The steep line moves one column in three rows, rounded to the nearest: column 0.33 in row 1
    // stays 0, 0.67 in row 2 becomes 1 and 1.67 in row 5 becomes 2. Drawn from the other end it
    // must give the same pixels. The last case has ends far off the surface and keeps just the 24
    // pixels of its row.
    const Case cases[] = {
        {"horizontal", 1, 2, 5, 2, {{1, 2}, {2, 2}, {3, 2}, {4, 2}, {5, 2}}},
        {"horizontal backwards", 5, 2, 1, 2, {{1, 2}, {2, 2}, {3, 2}, {4, 2}, {5, 2}}},
        {"vertical", 3, 1, 3, 4, {{3, 1}, {3, 2}, {3, 3}, {3, 4}}},
        {"steep", 0, 0, 2, 6, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {1, 4}, {2, 5}, {2, 6}}},
        {"steep backwards", 2, 6, 0, 0, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {1, 4}, {2, 5}, {2, 6}}},
        {"diagonal", 4, 4, 7, 1, {{4, 4}, {5, 3}, {6, 2}, {7, 1}}},
        {"one pixel", 9, 9, 9, 9, {{9, 9}}},
        {"cut by the surface", -1000000, 3, 1000000, 3, box(0, 3, kWidth, 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_ = makeSurface(kWidth, kHeight, kBackground);
        g_->setColor(0xff0000);
        g_->drawLine(c.x1, c.y1, c.x2, c.y2);
        EXPECT_EQ(drawn(), c.expected);
        // The set tells only that pixels changed, so the colour is checked at the first end, moved
        // to column 0 if it lies left of the surface. Red 0xff0000 is 0xf800 in RGB565.
        EXPECT_EQ(at(*g_, c.x1 < 0 ? 0 : c.x1, c.y1), 0xf800);
    }
}

TEST_F(WinGraphicsTest, RectanglesOutlineOneMoreThanTheyFill) {
    g_->drawRect(2, 3, 4, 2);
    // An outline of width 4 and height 2 reaches one pixel further each way and spans 5 x 3. The
    // three pixels inside it stay untouched.
    std::set<Pixel> outline = box(2, 3, 7, 6);
    outline.erase({3, 4});
    outline.erase({4, 4});
    outline.erase({5, 4});
    EXPECT_EQ(drawn(), outline);

    g_ = makeSurface(kWidth, kHeight, kBackground);
    g_->setColor(0xff0000);
    g_->fillRect(2, 3, 4, 2);
    EXPECT_EQ(drawn(), box(2, 3, 6, 5));
    // A width of zero or a negative size draws nothing at all, so the set below is still that of
    // the first fill.
    g_->fillRect(10, 10, 0, 3);
    g_->fillRect(10, 10, 3, -1);
    g_->drawRect(10, 10, -1, 2);
    EXPECT_EQ(drawn(), box(2, 3, 6, 5));
    // Zero is a valid size for an outline: width and height plus one leave a single pixel.
    g_->drawRect(10, 10, 0, 0);
    EXPECT_EQ(drawn().count({10, 10}), 1U);
}

TEST_F(WinGraphicsTest, FilledBoxesCoverExactlyTheirPixelsWhereverTheirRowsStartAndEnd) {
    // Every start within a word of pixels and every width, the last ones cut by the surface.
    for (int x = 0; x < 8; ++x) {
        for (int width = 1; width <= kWidth; ++width) {
            SCOPED_TRACE(testing::Message() << x << " + " << width);
            g_ = makeSurface(kWidth, kHeight, kBackground);
            g_->setColor(0x00ff00);
            g_->fillRect(x, 3, width, 4);
            // The width is cut where the surface ends: from column 7 a width of 24 leaves columns
            // 7 to 23.
            EXPECT_EQ(drawn(), box(x, 3, std::min(x + width, kWidth), 7));
            // First column in the last row, then last column in the first row: the ends of a row
            // are where a fill by whole words would go wrong in colour.
            EXPECT_EQ(at(*g_, x, 6), 0x07e0);
            EXPECT_EQ(at(*g_, std::min(x + width, kWidth) - 1, 3), 0x07e0);
        }
    }
}

// The pixels of the shape that have a neighbour outside it.
std::set<Pixel> boundaryOf(const std::set<Pixel>& shape) {
    std::set<Pixel> out;
    for (const Pixel& p : shape) {
        // Only the four direct neighbours count. A pixel that touches the outside just at a corner
        // is not part of the boundary.
        const Pixel around[4] = {{p.first - 1, p.second},
                                 {p.first + 1, p.second},
                                 {p.first, p.second - 1},
                                 {p.first, p.second + 1}};
        for (const Pixel& n : around) {
            if (shape.count(n) == 0) {
                out.insert(p);
                break;
            }
        }
    }
    return out;
}

TEST_F(WinGraphicsTest, RoundRectanglesAreSymmetricWithCutCornersAndTheOutlineBoundsTheFill) {
    // The arcs stand for no rounding, an even one, an odd one, and one larger than both sides of
    // the 18 x 11 box.
    for (const int arc : {0, 6, 9, 100}) {
        SCOPED_TRACE(arc);
        g_ = makeSurface(kWidth, kHeight, kBackground);
        g_->setColor(0xff0000);
        g_->fillRoundRect(1, 2, 18, 11, arc);
        const std::set<Pixel> fill = drawn();
        if (arc == 0) {
            EXPECT_EQ(fill, box(1, 2, 19, 13));
            // Without an arc the corners are filled, so the checks for cut corners do not apply.
            continue;
        }
        EXPECT_EQ(fill.count({1, 2}), 0U);
        EXPECT_EQ(fill.count({18, 12}), 0U);
        for (int x = 1; x < 19; ++x) {
            EXPECT_EQ(fill.count({x, 7}), 1U) << x;  // the middle row is full
        }
        for (const Pixel& p : fill) {
            ASSERT_TRUE(p.first >= 1 && p.first < 19 && p.second >= 2 && p.second < 13);
            // The columns run from 1 to 18, so a column and its mirror add up to 19. The rows run
            // from 2 to 12 and add up to 14.
            EXPECT_EQ(fill.count({19 - p.first, p.second}), 1U);  // left-right mirror
            EXPECT_EQ(fill.count({p.first, 14 - p.second}), 1U);  // top-bottom mirror
        }
        g_ = makeSurface(kWidth, kHeight, kBackground);
        g_->setColor(0xff0000);
        // Width and height are one less than for the fill, because an outline reaches one pixel
        // further. Both shapes then span the same 18 x 11 pixels.
        g_->drawRoundRect(1, 2, 17, 10, arc);
        EXPECT_EQ(drawn(), boundaryOf(fill));
    }
}

TEST_F(WinGraphicsTest, TrianglesFillThePixelsWhoseCentresTheyHold) {
    const double ax = 1, ay = 1, bx = 21, by = 4, cx = 6, cy = 14;
    g_->fillTriangle(1, 1, 21, 4, 6, 14);
    const std::set<Pixel> fill = drawn();
    // The cross product of an edge and the way from its start to the point. With the corners in
    // this order it is positive on the inner side of each edge, and its size is the distance from
    // the edge times the edge's length.
    const auto side = [](double x0, double y0, double x1, double y1, double px, double py) {
        return (x1 - x0) * (py - y0) - (y1 - y0) * (px - x0);
    };
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const double px = x + 0.5, py = y + 0.5;
            const double s1 = side(ax, ay, bx, by, px, py), s2 = side(bx, by, cx, cy, px, py),
                         s3 = side(cx, cy, ax, ay, px, py);
            // A point is inside when the smallest of the three values is positive, and outside
            // when at least one of them is negative.
            const double inside = std::min({s1, s2, s3});
            const double outside = std::max({-s1, -s2, -s3});
            // Pixel centres clearly inside are filled, those clearly outside are not.
            if (inside > 1) {
                EXPECT_EQ(fill.count({x, y}), 1U) << x << "," << y;
            } else if (outside > 1) {
                EXPECT_EQ(fill.count({x, y}), 0U) << x << "," << y;
            }
        }
    }
    g_ = makeSurface(kWidth, kHeight, kBackground);
    g_->setColor(0xff0000);
    // Corners this far out also make the products inside the fill large, so this is a check on
    // overflow as well as on cutting.
    g_->fillTriangle(-50000, -50000, 90000, 0, 0, 90000);  // covers the surface
    EXPECT_EQ(drawn(), box(0, 0, kWidth, kHeight));
}

TEST_F(WinGraphicsTest, ClipAndTranslationCutEveryShapeToTheSurface) {
    g_->translate(5, 3);
    // Translations add up and do not replace each other: 5 + 1 across and 3 + 1 down.
    g_->translate(1, 1);
    EXPECT_EQ(g_->getTranslateX(), 6);
    EXPECT_EQ(g_->getTranslateY(), 4);
    // The painter's dirty rectangle may reach beyond the surface: the clip stays inside it.
    g_->setClip(-100, -100, 1000, 1000);
    // The clip is reported relative to the translation, so the surface's own corner reads as -6,
    // -4.
    EXPECT_EQ(g_->getClipX(), -6);
    EXPECT_EQ(g_->getClipY(), -4);
    EXPECT_EQ(g_->getClipWidth(), kWidth);
    EXPECT_EQ(g_->getClipHeight(), kHeight);
    g_->fillRect(-1000, -1000, 5000, 5000);
    EXPECT_EQ(drawn(), box(0, 0, kWidth, kHeight));

    g_ = makeSurface(kWidth, kHeight, kBackground);
    g_->setColor(0xff0000);
    g_->translate(2, 1);
    // With the translation the clip starts at 22, 14, which leaves 2 x 2 pixels before the surface
    // ends at 24, 16.
    g_->setClip(kWidth - 4, kHeight - 3, 50, 50);  // untranslated: 2 x 2 at the corner
    EXPECT_EQ(g_->getClipWidth(), 2);
    EXPECT_EQ(g_->getClipHeight(), 2);
    g_->fillRect(0, 0, 100, 100);
    // Shapes of several kinds are drawn through the same clip, one over the other. One of them
    // straying outside it would enlarge the set checked below.
    g_->drawLine(-40, -30, 400, 300);
    g_->fillRoundRect(-10, -10, 200, 200, 8);
    g_->fillRectBlended(0, 0, 100, 100, 128);
    EXPECT_EQ(drawn(), box(kWidth - 2, kHeight - 2, kWidth, kHeight));

    g_ = makeSurface(kWidth, kHeight, kBackground);
    g_->setColor(0xff0000);
    g_->translate(1, 2);
    g_->setClip(1, 1, 10, 10);    // untranslated 2..12, 3..13
    // Across, 5 + 1 starts at 6 and the old clip still ends at 12. Down, -5 + 2 starts at -3, so
    // the old start 3 holds, and the new end is 6. Less the translation of 1, 2 this reads 5, 1
    // with size 6 x 3.
    g_->clipRect(5, -5, 100, 9);  // untranslated 6.., ..6
    EXPECT_EQ(g_->getClipX(), 5);
    EXPECT_EQ(g_->getClipY(), 1);
    EXPECT_EQ(g_->getClipWidth(), 6);
    EXPECT_EQ(g_->getClipHeight(), 3);
    g_->fillRect(-5, -5, 50, 50);
    EXPECT_EQ(drawn(), box(6, 3, 12, 6));
    // clipRect can only narrow the clip. Once it is empty, drawing has no effect until setClip
    // opens it again.
    g_->clipRect(100, 100, 5, 5);  // nothing left
    EXPECT_EQ(g_->getClipWidth(), 0);
    // A second colour, as another red fill over the red pixels could not be told from no fill.
    g_->setColor(0x00ff00);
    g_->fillRect(-5, -5, 50, 50);
    EXPECT_EQ(at(*g_, 6, 3), 0xf800);
}

TEST_F(WinGraphicsTest, BlendedFillsWeighColourAndPixelByClampedAlpha) {
    // Values below 0 and above 255 are included on purpose: they must act like 0 and 255 instead
    // of wrapping round.
    for (const int alpha : {-5, 0, 1, 128, 254, 255, 300}) {
        SCOPED_TRACE(alpha);
        g_ = makeSurface(kWidth, kHeight, kBackground);
        g_->setColor(0x80ff40);
        g_->fillRectBlended(1, 1, 2, 2, alpha);
        EXPECT_EQ(at(*g_, 1, 1), blendOf(kBackground, 0x80ff40, alpha));
        EXPECT_EQ(at(*g_, 2, 2), blendOf(kBackground, 0x80ff40, alpha));
        // The filled square covers columns and rows 1 and 2, so 3, 3 is the nearest diagonal pixel
        // that must stay as it was.
        EXPECT_EQ(at(*g_, 3, 3), kBackground);
    }
    // The fixed points of the rule.
    EXPECT_EQ(blendOf(kBackground, 0x80ff40, 0), kBackground);
    EXPECT_EQ(blendOf(kBackground, 0x80ff40, 255), WinGraphics::toRgb565(0x80ff40));
    // White over black at 128 of 255 gives 15 of 31 for red and blue and 31 of 63 for green, each
    // rounded down, which packs to 0x7bef.
    EXPECT_EQ(WinGraphics::blend(0x0000, 0xffffff, 128), 0x7bef);
}

TEST_F(WinGraphicsTest, MasksScaleByOpacityAndHoldTheWeightTo255) {
    const std::vector<uint8_t> mask = {0, 100, 255, 7, 200, 50};
    for (const int opacity : {50, 100, 150}) {
        SCOPED_TRACE(opacity);
        g_ = makeSurface(kWidth, kHeight, kBackground);
        g_->setColor(0x20c0ff);
        g_->translate(1, 1);
        // Row two of a three-wide mask, from offset 0.
        g_->drawAlphaMask(mask, 0, 3, 2, 2, 3, 2, opacity);
        for (int i = 0; i < 6; ++i) {
            // The weight is a whole number: 7 at 50 percent gives 3. At 150 percent 200 becomes
            // 300, which the blend has to hold at 255.
            const int weight = mask[static_cast<size_t>(i)] * opacity / 100;
            // The mask was drawn at 2, 2 under a translation by 1, 1, so its first value belongs
            // to pixel 3, 3.
            EXPECT_EQ(at(*g_, 3 + i % 3, 3 + i / 3), blendOf(kBackground, 0x20c0ff, weight)) << i;
        }
    }
    // A mask shorter than its rectangle is read only where it has values.
    g_ = makeSurface(kWidth, kHeight, kBackground);
    // Only the values 0 and 100 are in the span while the rectangle asks for nine. The 0 changes
    // nothing, so one pixel remains.
    g_->drawAlphaMask(std::span<const uint8_t>(mask.data(), 2), 0, 3, 0, 0, 3, 3, 100);
    EXPECT_EQ(drawn().size(), 1U);
    // With an empty mask the call just has to return without reading anything.
    g_->drawAlphaMask({}, 0, 3, 0, 0, 3, 3, 100);
}

TEST_F(WinGraphicsTest, Rgb565BlocksAreCopiedRowByRowUnderTheClip) {
    std::vector<uint16_t> pixels(20);
    for (size_t i = 0; i < pixels.size(); ++i) {
        // Each value holds its own index, so a pixel on the surface tells which element it came
        // from.
        pixels[i] = static_cast<uint16_t>(0x100 + i);
    }
    g_->setClip(0, 0, 5, kHeight);
    g_->drawRgb565(pixels, 1, 5, 3, 2, 4, 3);  // columns 5 and 6 fall outside the clip
    EXPECT_EQ(drawn(), box(3, 2, 5, 5));
    EXPECT_EQ(at(*g_, 3, 2), 0x101);
    EXPECT_EQ(at(*g_, 4, 2), 0x102);
    // The third row starts two strides after the offset: 1 + 2 * 5 = 11, or 0x10b.
    EXPECT_EQ(at(*g_, 3, 4), 0x10b);
    // Past the end of the span nothing is read.
    g_->setClip(0, 0, kWidth, kHeight);
    // From offset 18 only elements 18 and 19 are left for the first row, and the second row would
    // start at 23. What has no source keeps the background.
    g_->drawRgb565(pixels, 18, 5, 10, 10, 4, 2);
    EXPECT_EQ(at(*g_, 10, 10), 0x112);
    EXPECT_EQ(at(*g_, 11, 10), 0x113);
    EXPECT_EQ(at(*g_, 12, 10), kBackground);
    EXPECT_EQ(at(*g_, 10, 11), kBackground);
    // Nor before its start: the block's first row and the first columns of the second lie
    // ahead of it.
    g_ = makeSurface(kWidth, kHeight, kBackground);
    // The rows start at elements -7, -2 and 3. The first ends at -4 and draws nothing, the second
    // has only its last two columns, elements 0 and 1, and the third is complete.
    g_->drawRgb565(pixels, -7, 5, 1, 1, 4, 3);
    EXPECT_EQ(drawn(), (std::set<Pixel>{{3, 2}, {4, 2}, {1, 3}, {2, 3}, {3, 3}, {4, 3}}));
    EXPECT_EQ(at(*g_, 3, 2), 0x100);
    EXPECT_EQ(at(*g_, 1, 3), 0x103);
}

// A 4 x 3 image of distinct opaque colours.
std::unique_ptr<WinImage> pattern() {
    std::vector<uint32_t> pixels(12);
    for (size_t i = 0; i < pixels.size(); ++i) {
        // From i = 7 on, i * 40 passes 255 and its ninth bit reaches the alpha byte, where all
        // bits are set anyway. Green falls from 255 to 35 in steps of 20, so the colours also stay
        // distinct in RGB565.
        pixels[i] =
            0xff000000u | static_cast<uint32_t>((i * 40) << 16 | (255 - i * 20) << 8 | i * 8);
    }
    return WinImage::fromPixels(pixels, 4, 3, false);
}

TEST_F(WinGraphicsTest, ImagesArePlacedByTheirAnchor) {
    const auto image = pattern();
    ASSERT_NE(image, nullptr);
    struct Case {
        int anchor, left, top;
    };
    // The translation by 1, -1 moves the anchor point from 9, 11 to 10, 10. Centring takes off
    // half the size rounded down, 4 / 2 = 2 across and 3 / 2 = 1 down. Right and bottom take off
    // all of it, and anchor 0 acts like left and top.
    const Case cases[] = {
        {0, 10, 10},
        {Graphics::kLeft | Graphics::kTop, 10, 10},
        {Graphics::kHCenter | Graphics::kVCenter, 8, 9},
        {Graphics::kRight | Graphics::kBottom, 6, 7},
        {Graphics::kHCenter | Graphics::kBottom, 8, 7},
        {Graphics::kRight | Graphics::kVCenter, 6, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.anchor);
        g_ = makeSurface(kWidth, kHeight, kBackground);
        g_->translate(1, -1);
        g_->drawImage(image.get(), 9, 11, c.anchor);
        EXPECT_EQ(drawn(), box(c.left, c.top, c.left + 4, c.top + 3));
        // The first and the last pixel together show that the image is neither mirrored nor
        // shifted within its box.
        EXPECT_EQ(at(*g_, c.left, c.top), image->pixels()[0]);
        EXPECT_EQ(at(*g_, c.left + 3, c.top + 2), image->pixels()[11]);
    }
}

TEST_F(WinGraphicsTest, ImagePixelsFollowTheirKind) {
    // Alpha plane: blended by each pixel's alpha.
    const std::vector<uint32_t> translucent = {0x00ff0000, 0x80ff0000, 0xffff0000, 0x4000ff00};
    const auto alphaImage = WinImage::fromPixels(translucent, 4, 1, true);
    // No alpha flag: the top byte is ignored and every pixel copied.
    const auto plain = WinImage::fromPixels(translucent, 4, 1, false);
    // Mutable: its surface is copied as it is.
    auto canvas = WinImage::createMutable(4, 1);
    ASSERT_TRUE(alphaImage && plain && canvas);
    canvas->getGraphics()->setColor(0x0000ff);
    canvas->getGraphics()->fillRect(1, 0, 2, 1);

    g_->drawImage(alphaImage.get(), 0, 0, 0);
    EXPECT_EQ(at(*g_, 0, 0), kBackground);
    // The expected colours lack the low bits that RGB565 drops, 0xff becoming 0xf8 for red and
    // 0xfc for green: the image's colour is reduced before it is blended.
    EXPECT_EQ(at(*g_, 1, 0), blendOf(kBackground, 0xf80000, 0x80));
    EXPECT_EQ(at(*g_, 2, 0), 0xf800);
    EXPECT_EQ(at(*g_, 3, 0), blendOf(kBackground, 0x00fc00, 0x40));

    g_->drawImage(plain.get(), 0, 1, 0);
    // This pixel has a top byte of 0 and was left out of the alpha image above. Here it is drawn
    // in full.
    EXPECT_EQ(at(*g_, 0, 1), 0xf800);
    EXPECT_EQ(at(*g_, 3, 1), 0x07e0);

    g_->drawImage(canvas.get(), 0, 2, 0);
    // The canvas was filled from column 1 on, so column 0 is still its initial black. It covers
    // the background, as a mutable image has no transparent pixels.
    EXPECT_EQ(at(*g_, 0, 2), 0x0000);
    EXPECT_EQ(at(*g_, 1, 2), 0x001f);
}

TEST_F(WinGraphicsTest, ImagesAndRegionsAreCutByTheClipAndTheImage) {
    const auto image = pattern();
    g_->setClip(2, 2, 10, 10);
    g_->drawImage(image.get(), 0, 1, 0);  // only column 2..3, rows 2..3 are inside
    EXPECT_EQ(drawn(), box(2, 2, 4, 4));
    // Image column 2, row 1 lands at 2, 2, and its index is one row of 4 plus 2.
    EXPECT_EQ(at(*g_, 2, 2), image->pixels()[4 + 2]);

    g_ = makeSurface(kWidth, kHeight, kBackground);
    g_->translate(3, 3);
    g_->drawRegion(image.get(), 1, 1, 2, 2, 0, 0);
    EXPECT_EQ(drawn(), box(3, 3, 5, 5));
    // The part starts at column 1, row 1, index 4 + 1 = 5. Its far corner is column 2, row 2,
    // index 10.
    EXPECT_EQ(at(*g_, 3, 3), image->pixels()[5]);
    EXPECT_EQ(at(*g_, 4, 4), image->pixels()[10]);
    // A part reaching past the image draws only what the image has.
    g_->drawRegion(image.get(), 2, -1, 5, 5, 10, 10);
    EXPECT_EQ(at(*g_, 13, 14), image->pixels()[2]);
    EXPECT_EQ(at(*g_, 13, 13), kBackground);
    EXPECT_EQ(at(*g_, 15, 14), kBackground);
    // A null image is passed over, and the call just has to return.
    g_->drawImage(nullptr, 0, 0, 0);
}

TEST_F(WinGraphicsTest, SettingTheSameColourMakesNoNewPenOrBrush) {
    // Drawing objects take handles in steps; the gap between two pens made here counts the
    // objects made in between.
    const HPEN a = CreatePen(PS_SOLID, 1, 0);
    const HPEN b = CreatePen(PS_SOLID, 1, 0);
    // Two pens made one straight after the other give the distance between neighbouring handles,
    // the measure for the two gaps below.
    const auto step = reinterpret_cast<uintptr_t>(b) - reinterpret_cast<uintptr_t>(a);
    g_->setColor(0xff0000);  // the current colour
    const HPEN c = CreatePen(PS_SOLID, 1, 0);
    g_->setColor(0x00ff00);
    const HPEN d = CreatePen(PS_SOLID, 1, 0);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(c) - reinterpret_cast<uintptr_t>(b), step);
    // A new colour makes one pen and one brush. With pen d itself that is three steps from c,
    // while the unchanged colour before it left only one.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(d) - reinterpret_cast<uintptr_t>(c), 3 * step);
    EXPECT_EQ(g_->getColor(), 0x00ff00);
    for (const HPEN pen : {a, b, c, d}) {
        // The pens were never selected into a device context, so deleting them must succeed.
        EXPECT_TRUE(DeleteObject(pen));
    }
}

// Leaves the messages to the default procedure, which erases the window with the brush of its
// class.
LRESULT CALLBACK plainProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window, message, wParam, lParam);
}

TEST_F(WinGraphicsTest, FlushCopiesTheClipOfTheBackBufferToTheWindowOnly) {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = plainProcedure;
    windowClass.lpszClassName = u"WinGraphicsTestWindow";
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    ASSERT_NE(RegisterClassW(&windowClass), 0);
    const HWND window = CreateWindowExW(0, u"WinGraphicsTestWindow", u"", WS_VISIBLE, 0, 0, 20, 12,
                                        nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    // Paints the window now, so its pixels are white before anything is flushed and a copied red
    // one can be told apart.
    ASSERT_TRUE(UpdateWindow(window));
    const HDC windowDc = GetDC(window);
    const auto context = DeviceContext::find(windowDc);
    ASSERT_NE(context, nullptr);
    FrameBuffer& frame = *context->surface();
    const auto frameAt = [&frame](int x, int y) {
        // The frame's pixels are shared state and are read only under its mutex.
        std::lock_guard<std::mutex> lock(frame.mutex());
        return frame.pixels()[y * frame.width() + x];
    };

    auto offScreen = WinGraphics::create(window, 20, 12, false);
    auto back = WinGraphics::create(window, 20, 12, true);
    ASSERT_TRUE(offScreen && back);
    for (WinGraphics* g : {offScreen.get(), back.get()}) {
        g->setColor(0xff0000);
        // The whole buffer turns red before the clip is set. White pixels outside the clip after
        // the flush are then due to the copy and not to the drawing.
        g->fillRect(0, 0, 20, 12);
        g->translate(1, 1);
        g->setClip(1, 2, 3, 4);  // untranslated 2..5, 3..7
    }
    // Made with false as the last argument, this surface must not reach the window. It goes first,
    // while the window is still white, and the pixel checked lies inside its clip.
    offScreen->flush();
    EXPECT_EQ(frameAt(3, 4), 0xffff);
    back->flush();
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 20; ++x) {
            // The clip 1, 2 with size 3 x 4 is moved by the translation of 1, 1 to columns 2 to 4
            // and rows 3 to 6.
            const bool inside = x >= 2 && x < 5 && y >= 3 && y < 7;
            EXPECT_EQ(frameAt(x, y), inside ? 0xf800 : 0xffff) << x << "," << y;
        }
    }
    ReleaseDC(window, windowDc);
    DestroyWindow(window);
}

// A font of the core's kind that records what it is asked to draw.
class RecordingFont : public Font {
public:
    int32_t getHeight() const override { return 10; }
    int32_t getSize() const override { return 0; }
    int32_t getStyle() const override { return 0; }
    int32_t getKind() const override { return kind; }
    int32_t charsWidth(const char16_t*, int32_t, int32_t) const override { return 0; }
    int32_t charWidth(char16_t) const override { return 0; }
    int32_t stringWidth(const String&) const override { return 0; }
    int32_t substringWidth(const String&, int32_t, int32_t) const override { return 0; }
    int32_t getDescent() const override { return 2; }
    void drawChars(Graphics& graphics, const char16_t* chars, int32_t offset, int32_t length,
                   int32_t x, int32_t y, int32_t anchor) const override {
        // The pointers are stored as given, so the text and the surface must outlive the recorded
        // calls.
        calls.push_back({&graphics, chars, offset, length, x, y, anchor});
    }
    struct Call {
        Graphics* graphics;
        const char16_t* chars;
        int32_t offset, length, x, y, anchor;
        bool operator==(const Call&) const = default;
    };
    // Open to change, so that a test can turn the same object into a kind the surface does not
    // know.
    int32_t kind = kBitmapKind;
    // Mutable because drawChars is const and still has to record.
    mutable std::vector<Call> calls;
};

TEST_F(WinGraphicsTest, BitmapFontsDrawTheirOwnTextAndOtherKindsNothing) {
    RecordingFont font;
    const char16_t text[] = u"abcdef";
    g_->setFont(&font);
    EXPECT_EQ(g_->getFont(), &font);
    g_->translate(4, 4);
    g_->drawChars(text, 2, 3, 5, 6, Graphics::kBaseline | Graphics::kRight);
    ASSERT_EQ(font.calls.size(), 1U);
    // The font gets the position as the caller gave it, 5, 6 and not 9, 10, and applies the
    // translation through the surface itself. Text, offset and anchor are passed on untouched,
    // with 72 for baseline and right.
    EXPECT_EQ(font.calls[0], (RecordingFont::Call{g_.get(), text, 2, 3, 5, 6, 72}));

    // Kind 7 is neither the native nor the bitmap kind. The surface must then neither call the
    // font nor draw the text itself.
    font.kind = 7;
    font.calls.clear();
    g_->drawChars(text, 0, 6, 0, 0, 0);
    g_->drawChar(u'x', 0, 0, 0);
    EXPECT_TRUE(font.calls.empty());
    EXPECT_TRUE(drawn().empty());
    // The surface keeps a bare pointer and outlives this test's local font, so the pointer is
    // taken back here. Drawing without a font just has to return.
    g_->setFont(nullptr);
    g_->drawChars(text, 0, 6, 0, 0, 0);
}

}  // namespace
}  // namespace kelvor
