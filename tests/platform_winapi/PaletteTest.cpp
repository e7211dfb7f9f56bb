/*
 * Checks how palettes are made, read back and searched for the nearest colour. Two tests build
 * theirs with makePalette, while the creation test changes one LOGPALETTE step by step to reach
 * each refusal.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

namespace kelvor {
namespace {

HPALETTE makePalette(const std::vector<PALETTEENTRY>& entries) {
    // LOGPALETTE already contains one entry, so the block has room for one more than is needed.
    // The entries must follow the header directly, which is why both share one block.
    std::vector<BYTE> block(sizeof(LOGPALETTE) + entries.size() * sizeof(PALETTEENTRY));
    auto* palette = reinterpret_cast<LOGPALETTE*>(block.data());
    palette->palVersion = 0x300;
    palette->palNumEntries = static_cast<WORD>(entries.size());
    std::copy(entries.begin(), entries.end(), palette->palPalEntry);
    return CreatePalette(palette);
}

TEST(PaletteTest, NearestEntryBySquaredDistanceLowestIndexOnATie) {
    const HPALETTE palette = makePalette(
        {{0, 0, 0, 0}, {255, 255, 255, 0}, {200, 0, 0, 0}, {0, 0, 200, 0}, {200, 0, 0, 0}});
    ASSERT_NE(palette, nullptr);
    struct Case {
        COLORREF color;
        UINT index;
    };
    // The distance is the sum of the squared channel differences. RGB(150, 0, 150) is 50² + 150² =
    // 25000 from entry 2 and 150² + 50² = 25000 from entry 3, so the lower index wins. RGB(180,
    // 180, 180) is 3 × 75² = 16875 from white but 65200 from either red.
    const Case cases[] = {
        {RGB(255, 255, 255), 1},  // exact
        {RGB(0, 0, 0), 0},        // exact
        {RGB(200, 0, 0), 2},      // exact twice: the lower index
        {RGB(250, 10, 10), 2},    // nearest
        {RGB(10, 10, 160), 3},    // nearest
        {RGB(150, 0, 150), 2},    // as near to 2 (and 4) as to 3: the lowest
        {RGB(180, 180, 180), 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetNearestPaletteIndex(palette, c.color), c.index) << std::hex << c.color;
    }
    EXPECT_EQ(GetNearestPaletteIndex(nullptr, RGB(1, 2, 3)), CLR_INVALID);
    EXPECT_TRUE(DeleteObject(palette));
}

TEST(PaletteTest, EntriesAreCopiedWithinThePalette) {
    const HPALETTE palette = makePalette({{1, 2, 3, 0}, {4, 5, 6, 0}, {7, 8, 9, 0}});
    EXPECT_EQ(GetPaletteEntries(palette, 0, 0, nullptr), 3u);
    PALETTEENTRY read[4]{};
    // Four entries from index 1 would pass the end, so only entries 1 and 2 are copied and read[2]
    // keeps its zeros. A start at 3, the palette's size, copies nothing.
    EXPECT_EQ(GetPaletteEntries(palette, 1, 4, read), 2u);
    EXPECT_EQ(read[0].peRed, 4);
    EXPECT_EQ(read[1].peBlue, 9);
    EXPECT_EQ(read[2].peRed, 0);
    EXPECT_EQ(GetPaletteEntries(palette, 3, 1, read), 0u);
    EXPECT_TRUE(DeleteObject(palette));
}

TEST(PaletteTest, OnlyVersion300WithEntriesIsMade) {
    LOGPALETTE palette{0x300, 1, {{1, 2, 3, 0}}};
    const HPALETTE made = CreatePalette(&palette);
    EXPECT_NE(made, nullptr);
    EXPECT_TRUE(DeleteObject(made));
    palette.palVersion = 0x200;
    EXPECT_EQ(CreatePalette(&palette), nullptr);
    palette.palVersion = 0x300;
    palette.palNumEntries = 0;
    EXPECT_EQ(CreatePalette(&palette), nullptr);
    EXPECT_EQ(CreatePalette(nullptr), nullptr);
}

}  // namespace
}  // namespace kelvor
