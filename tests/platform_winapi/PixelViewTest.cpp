#include "platform/winapi/src/PixelView.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace kelvor {
namespace {

// blendRow leaves every pixel as blend does, one coverage value (0..255) to each column over
// pixels of every kind of colour, in each format; it tells the first and last column inked.
TEST(PixelViewTest, ARowBlendsAsItsPixelsBlendOneByOne) {
    constexpr int kWidth = 256 + 2;
    const COLORREF colours[] = {RGB(0, 0, 0), RGB(255, 255, 255), RGB(200, 30, 120),
                                RGB(7, 250, 3)};
    for (const int bits : {16, 24, 32}) {
        for (const COLORREF colour : colours) {
            std::vector<uint8_t> byRow(static_cast<size_t>(kWidth * 4));
            for (size_t i = 0; i < byRow.size(); ++i) {
                byRow[i] = static_cast<uint8_t>(i * 37 + 11);
            }
            std::vector<uint8_t> byPixel = byRow;
            const PixelView row{byRow.data(), 0, kWidth, 1, bits};
            const PixelView pixels{byPixel.data(), 0, kWidth, 1, bits};
            // Columns 1..256 take coverage 0..255; the first and last columns none.
            std::vector<uint8_t> coverage(256);
            for (int i = 0; i < 256; ++i) {
                coverage[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
                pixels.blend(1 + i, 0, colour, static_cast<unsigned>(i));
            }
            int first = -7;
            int last = -7;
            row.blendRow(0, 1, 257, coverage.data(), colour, first, last);
            EXPECT_EQ(byRow, byPixel) << bits << " bits, colour " << std::hex << colour;
            EXPECT_EQ(first, 2);
            EXPECT_EQ(last, 256);
            // No coverage: no ink, and the columns are told of none.
            first = -7;
            last = -7;
            const std::vector<uint8_t> none(4, 0);
            row.blendRow(0, 10, 14, none.data(), colour, first, last);
            EXPECT_EQ(byRow, byPixel);
            EXPECT_EQ(first, -7);
            EXPECT_EQ(last, -7);
        }
    }
}

}  // namespace
}  // namespace kelvor
