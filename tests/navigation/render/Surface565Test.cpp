#include "navigation/render/Surface565.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace kelvor {
namespace {

constexpr uint16_t kWhite565 = 0xFFFF;

// A w x h surface cleared to black.
struct Black {
    Surface565 s;
    Black(int32_t w, int32_t h) {
        EXPECT_EQ(s.resize(w, h), Surface565::kOk);
        s.clear(0x000000, 0x000000, 1);
    }
};

TEST(Surface565Test, CoverageTableRisesSteeplyToItsMiddleThenSlowly) {
    Surface565 s;
    EXPECT_EQ(s.coverageTable(0), 0);
    EXPECT_EQ(s.coverageTable(126), 192);
    EXPECT_EQ(s.coverageTable(127), 192);
    EXPECT_EQ(s.coverageTable(255), 255);
    for (int i = 1; i < 256; ++i) {
        EXPECT_GE(s.coverageTable(i), s.coverageTable(i - 1)) << i;
    }
}

TEST(Surface565Test, ConvertsRgbToRgb565ByTheTopBitsOfEachChannel) {
    const struct {
        uint32_t rgb;
        uint16_t expected;
    } cases[] = {
        {0xFFFFFF, 0xFFFF}, {0x000000, 0x0000}, {0xFF0000, 0xF800}, {0x00FF00, 0x07E0},
        {0x0000FF, 0x001F}, {0x123456, 0x11AA}, {0x070307, 0x0000},  // below the kept bits of every
                                                                     // channel
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Surface565::toRgb565(c.rgb), c.expected) << std::hex << c.rgb;
    }
}

TEST(Surface565Test, BlendKeepsEqualColoursAndMixesChannels) {
    for (const int alpha : {0, 1, 128, 254, 255}) {
        EXPECT_EQ(Surface565::blend(alpha, 0x1234, 0x1234), 0x1234) << alpha;
    }
    // Red 248 over blue 248 at 128: red (248 x 128) >> 8 = 124 -> 120, blue (248 x 127) >> 8
    // = 123 -> 15 in five bits.
    EXPECT_EQ(Surface565::blend(128, 0xF800, 0x001F), 0x780F);
}

TEST(Surface565Test, BlendPixelByTheColoursAlpha) {
    const struct {
        uint32_t argb;
        uint16_t expected;
    } cases[] = {
        {0x00FFFFFF, 0x0000},  // alpha 0 leaves the pixel
        {0xFF00FF00, 0x07E0},  // alpha 255 stores the colour
        {0x80FFFFFF, 0x7BEF},  // (128 x 255) >> 8 = 127 per channel over black
    };
    for (const auto& c : cases) {
        Black b(3, 3);
        b.s.blendPixel(c.argb, 4);
        EXPECT_EQ(b.s.pixel(1, 1), c.expected) << std::hex << c.argb;
        EXPECT_EQ(b.s.pixel(0, 0), 0);
    }
    Black b(3, 3);
    b.s.blendPixel(0xFFFFFFFF, 9);  // past the end
    b.s.blendPixel(0xFFFFFFFF, -1);
    EXPECT_EQ(b.s.pixel(2, 2), 0);
}

TEST(Surface565Test, ClearDrawsDiagonalStripesOfFourShadesAndZeroesTheMask) {
    Surface565 s;
    ASSERT_EQ(s.resize(7, 9), Surface565::kOk);
    s.setColour(0xFFFFFF, 0);
    s.fillSpan(3, 0, 6);
    s.clear(0xFFFFFF, 0x000000, 0);
    // White against black: (239 x 255) >> 8 = 238, (247 x 255) >> 8 = 246, 237 -> 236.
    const uint16_t shades[4] = {0xFFFF, Surface565::toRgb565(0xEEEEEE),
                                Surface565::toRgb565(0xF6F6F6), Surface565::toRgb565(0xECECEC)};
    for (int y = 0; y < 9; ++y) {
        for (int x = 0; x < 7; ++x) {
            EXPECT_EQ(s.pixel(x, y), shades[(y % 4 + x) % 4]) << x << "," << y;
            EXPECT_EQ(s.mask(x, y), 0);
        }
    }
    EXPECT_EQ(s.curveFlag(), 0);
    ASSERT_EQ(s.resize(5, 2), Surface565::kOk);  // fewer rows than the pattern
    s.clear(0xFFFFFF, 0x000000, 1);
    EXPECT_EQ(s.pixel(0, 1), shades[1]);
}

TEST(Surface565Test, FillSpanStaysInsideTheClipAndBlendsByAlpha) {
    const struct {
        int alpha;
        uint16_t expected;
    } cases[] = {
        {0, kWhite565},
        {255, kWhite565},
        {1, Surface565::blend(1, kWhite565, 0)},
        {128, 0x7BEF},
        {254, Surface565::blend(254, kWhite565, 0)},
    };
    for (const auto& c : cases) {
        Black b(8, 5);
        b.s.setColour(0xFFFFFF, c.alpha);
        // The first and last rows are filled like any other; a span past the sides is cut.
        b.s.fillSpan(0, 0, 7);
        b.s.fillSpan(4, 2, 5);
        b.s.fillSpan(2, -10, 20);
        b.s.fillSpan(-1, 0, 7);
        b.s.fillSpan(5, 0, 7);
        for (int x = 0; x < 8; ++x) {
            EXPECT_EQ(b.s.pixel(x, 0), c.expected);
            EXPECT_EQ(b.s.pixel(x, 4), x >= 2 && x <= 5 ? c.expected : 0);
            EXPECT_EQ(b.s.pixel(x, 1), 0);
            const bool inside = true;
            EXPECT_EQ(b.s.pixel(x, 2), inside ? c.expected : 0)
                << "alpha " << c.alpha << " x " << x;
            EXPECT_EQ(b.s.mask(x, 2), inside ? 4 : 0);
        }
    }
    EXPECT_EQ(Surface565::blend(1, kWhite565, 0), 0x0000);
    EXPECT_NE(Surface565::blend(254, kWhite565, 0), kWhite565);
}

// Spans are written in wide stores with overlapping ends: every start and length, short and
// long, writes exactly the span's pixels and mask bytes, of a colour whose two bytes differ.
TEST(Surface565Test, FillSpanWritesEverySpanWholeAndNothingBeside) {
    const uint16_t colour = Surface565::toRgb565(0x1F2E3D);
    ASSERT_NE(colour >> 8, colour & 0xFF);
    for (const bool border : {false, true}) {
        Black b(160, 1);
        b.s.setColour(0x1F2E3D, 0);
        b.s.setBorder(border);
        const uint8_t mark = border ? Surface565::kMaskBorder : Surface565::kMaskFill;
        int wrong = 0;
        for (int32_t from = 0; from < 18 && wrong == 0; ++from) {
            for (int32_t to = from - 1; to < 160 && wrong == 0; ++to) {
                b.s.clear(0x000000, 0x000000, 1);
                b.s.setBorder(border);
                b.s.fillSpan(0, from, to);
                for (int32_t x = 0; x < 160; ++x) {
                    const bool inside = x >= from && x <= to;
                    if (b.s.pixel(x, 0) != (inside ? colour : 0) ||
                        b.s.mask(x, 0) != (inside ? mark : 0)) {
                        ADD_FAILURE() << "border " << border << ", span " << from << ".." << to
                                      << ", column " << x;
                        ++wrong;
                        break;
                    }
                }
            }
        }
    }
}

// Upright rows are drawn as a box, their edge columns apart: every pixel and mask byte as the
// rows drawn one by one, edge pixels and span, leave them, whatever the edges' coverage, the
// fill's alpha and the border mode, over a picture with fills of this layer in it.
TEST(Surface565Test, UprightRowsDrawAsTheirRowsOneByOne) {
    constexpr int32_t kW = 90;
    constexpr int32_t kH = 12;
    auto prepare = [](Surface565& s) {
        ASSERT_EQ(s.resize(kW, kH), Surface565::kOk);
        s.clear(0x204060, 0x608020, 1);
        s.beginLayer();
        s.setColour(0xC08040, 0);
        for (int32_t row = 0; row < kH; row += 3) {
            s.fillSpan(row, row * 5, row * 5 + 20);
        }
    };
    const int32_t coverages[] = {0, 1, 7, 128, 251, 252, 256, 300, -4};
    int wrong = 0;
    for (const int32_t alpha : {0, 100, 254}) {
        for (const bool border : {false, true}) {
            for (const int32_t leftCoverage : coverages) {
                for (const int32_t rightCoverage : coverages) {
                    for (const auto& [left, right] : {std::pair{3, 80}, std::pair{-5, 95},
                                                      std::pair{10, 11}, std::pair{40, 42}}) {
                        Surface565 box;
                        Surface565 rows;
                        prepare(box);
                        prepare(rows);
                        for (Surface565* s : {&box, &rows}) {
                            s->setColour(0x30F0A0, alpha);
                            s->setBorder(border);
                        }
                        box.fillUprightRows(2, kH + 3, left, right, leftCoverage, rightCoverage);
                        for (int32_t row = 2; row <= kH + 3; ++row) {
                            rows.coverPixel(row, left, leftCoverage);
                            rows.coverPixel(row, right, rightCoverage);
                            rows.fillSpan(row, left + 1, right - 1);
                        }
                        const size_t count = static_cast<size_t>(kW) * kH;
                        if (!std::equal(box.pixels(), box.pixels() + count, rows.pixels()) ||
                            !std::equal(box.maskBytes(), box.maskBytes() + count,
                                        rows.maskBytes())) {
                            ADD_FAILURE() << "alpha " << alpha << ", border " << border
                                          << ", columns " << left << ".." << right << ", coverage "
                                          << leftCoverage << " and " << rightCoverage;
                            ++wrong;
                        }
                    }
                }
            }
        }
    }
    EXPECT_EQ(wrong, 0);
}

// 0.0 .. 1.0 from the green channel of a white-on-black pixel.
double greenOf(uint16_t pixel) { return ((pixel >> 5) & 0x3F) / 63.0; }

TEST(Surface565Test, EdgePixelsTakeTheirCoverageAndNothingBesideThem) {
    Black b(10, 4);
    b.s.setColour(0xFFFFFF, 0);
    b.s.coverPixel(1, 3, 128);
    EXPECT_NEAR(greenOf(b.s.pixel(3, 1)), 0.5, 1.0 / 32);
    EXPECT_EQ(b.s.pixel(2, 1), 0);
    EXPECT_EQ(b.s.pixel(4, 1), 0);
    EXPECT_EQ(b.s.pixel(3, 0), 0);
    EXPECT_EQ(b.s.pixel(3, 2), 0);
    EXPECT_EQ(b.s.mask(3, 1) & Surface565::kMaskKind, Surface565::kMaskFill);
    b.s.coverPixel(1, 5, 256);
    EXPECT_EQ(b.s.pixel(5, 1), kWhite565);
    // No coverage leaves the pixel and its mask alone.
    b.s.coverPixel(1, 6, 0);
    EXPECT_EQ(b.s.pixel(6, 1), 0);
    EXPECT_EQ(b.s.mask(6, 1), 0);
    // A run from column 12 back to 1, a quarter more per column, clipped to the surface and
    // to 0..1; the columns off the surface still move the coverage on.
    b.s.coverRun(2, 12, 1, -65536, 16384);
    for (int x = 0; x < 10; ++x) {
        const double want = x == 0 ? 0.0 : std::clamp(-1.0 + 0.25 * (12 - x), 0.0, 1.0);
        EXPECT_NEAR(greenOf(b.s.pixel(x, 2)), want, 1.0 / 32) << x;
    }
}

TEST(Surface565Test, AlphaScalesTheCoverage) {
    Black b(4, 1);
    b.s.setColour(0xFFFFFF, 128);
    b.s.coverPixel(0, 1, 256);
    b.s.coverPixel(0, 2, 128);
    EXPECT_NEAR(greenOf(b.s.pixel(1, 0)), 0.5, 1.0 / 32);
    EXPECT_NEAR(greenOf(b.s.pixel(2, 0)), 0.25, 1.0 / 32);
}

TEST(Surface565Test, ABorderStaysOutOfItsOwnLayersFillButNotOutOfAnEarlierOne) {
    Black b(8, 3);
    b.s.beginLayer();
    b.s.setColour(0xFF0000, 0);
    b.s.fillSpan(1, 2, 5);  // a fill of this layer
    b.s.setColour(0x0000FF, 0);
    b.s.setBorder(true);
    b.s.fillSpan(1, 0, 7);
    b.s.coverPixel(1, 3, 256);
    const uint16_t red = Surface565::toRgb565(0xFF0000);
    const uint16_t blue = Surface565::toRgb565(0x0000FF);
    for (int x = 0; x < 8; ++x) {
        EXPECT_EQ(b.s.pixel(x, 1), x >= 2 && x <= 5 ? red : blue) << x;
        EXPECT_EQ(b.s.mask(x, 1) & Surface565::kMaskKind,
                  x >= 2 && x <= 5 ? Surface565::kMaskFill : Surface565::kMaskBorder);
    }
    // The next layer's border paints over the fill of the last one.
    b.s.beginLayer();
    b.s.setBorder(true);
    b.s.fillSpan(1, 0, 7);
    for (int x = 0; x < 8; ++x) {
        EXPECT_EQ(b.s.pixel(x, 1), blue) << x;
    }
    // And a fill paints over anything.
    b.s.setBorder(false);
    b.s.setColour(0xFF0000, 0);
    b.s.fillSpan(1, 0, 7);
    EXPECT_EQ(b.s.pixel(0, 1), red);
}

// A colour whose six green bits tell n (1..63) apart.
uint32_t green(int n) { return static_cast<uint32_t>(n) << 10; }

TEST(Surface565Test, DrawImageClipsAnImageWiderThanTheSurface) {
    Black b(8, 6);
    std::vector<uint32_t> pixels(12 * 3);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 12; ++x) {
            pixels[static_cast<size_t>(y * 12 + x)] = 0xFF000000u | green(x + 1);
        }
    }
    // Top-left corner at (3 - 6 + 1, 0 - 1 + 1) = (-2, 0): image columns 2..9 are visible.
    b.s.drawImage({3, 0, 12, 3, pixels.data()});
    for (int x = 0; x < 8; ++x) {
        EXPECT_EQ(b.s.pixel(x, 0), Surface565::toRgb565(green(x + 3))) << x;
        EXPECT_EQ(b.s.pixel(x, 3), 0);
    }
    // Partly off the bottom right: only the top-left corner of the image shows.
    Black c(8, 6);
    c.s.drawImage({12, 6, 12, 3, pixels.data()});  // top-left (7, 6)
    EXPECT_EQ(c.s.pixel(7, 5), 0);
    c.s.drawImage({12, 5, 12, 3, pixels.data()});  // top-left (7, 5)
    EXPECT_EQ(c.s.pixel(7, 5), Surface565::toRgb565(green(1)));
    EXPECT_EQ(c.s.pixel(6, 5), 0);
    // Partly off the top left: top-left (-3, -1), so image row 1 lands on surface row 0.
    Black d(8, 6);
    std::vector<uint32_t> rows(4 * 3);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 4; ++x) {
            rows[static_cast<size_t>(y * 4 + x)] = 0xFF000000u | green(y * 8 + x + 1);
        }
    }
    d.s.drawImage({-2, -1, 4, 3, rows.data()});
    EXPECT_EQ(d.s.pixel(0, 0), Surface565::toRgb565(green(8 + 3 + 1)));
    EXPECT_EQ(d.s.pixel(0, 1), Surface565::toRgb565(green(16 + 3 + 1)));
    EXPECT_EQ(d.s.pixel(1, 0), 0);
    EXPECT_EQ(d.s.pixel(0, 2), 0);
}

TEST(Surface565Test, RefusesSizesOutsideTheCapAndThenDrawsNothing) {
    const struct {
        int32_t w;
        int32_t h;
    } cases[] = {{0, 5}, {5, 0}, {-1, 5}, {1 << 13, 1 << 12}, {0x7fffffff, 0x7fffffff}};
    for (const auto& c : cases) {
        Surface565 s;
        ASSERT_EQ(s.resize(4, 4), Surface565::kOk);
        EXPECT_EQ(s.resize(c.w, c.h), Surface565::kErrSize) << c.w << "x" << c.h;
        EXPECT_FALSE(s.hasBuffers());
        EXPECT_EQ(s.width(), 0);
        s.clear(0xFFFFFF, 0, 1);
        s.setColour(0xFFFFFF, 0);
        s.fillSpan(1, 0, 3);
        s.coverRun(1, 0, 3, 100, 1);
        s.coverPixel(1, 0, 128);
        s.blendPixel(0xFFFFFFFF, 0);
        const uint32_t px[1] = {0xFFFFFFFF};
        s.drawImage({0, 0, 1, 1, px});
    }
    Surface565 s;
    EXPECT_EQ(s.resize(1, 1), Surface565::kOk);
}

}  // namespace
}  // namespace kelvor
