/*
 * Checks text drawing by measuring what ends up on a small bitmap and by reading the log of drawn
 * texts. The GdiTextTest fixture starts each test with a blue surface and white, transparent text;
 * a test selects a font, draws, and finds the inked box with inkOf. Log tests take
 * DrawnTextLog::newest as a mark first and then ask for the entries since that mark, because the
 * log is shared by the whole process. Further tests look at FontFace and at the log on their own:
 * file mapping, the limit on cached glyph bytes, and the dropping of old entries.
 */
#include <windows.h>

#include "platform/winapi/src/DrawnTextLog.h"
#include "platform/winapi/src/FontFace.h"
#include "tests/platform_winapi/GdiSurface.h"
#include "tests/support/TempDeviceFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace kelvor {
namespace {

// Full blue with no red or green; GdiSurface::get widens it to RGB(0, 0, 255).
constexpr uint16_t kBlue = 0x001f;

// Returns a font the caller has to delete, or null when the height is refused. A positive height
// asks for the whole cell, a negative one for the characters without the internal leading. The
// face name is copied with its terminator.
HFONT makeFont(LONG height, LONG weight = FW_NORMAL, bool italic = false, bool underline = false) {
    LOGFONTW font{};
    font.lfHeight = height;
    font.lfWeight = weight;
    font.lfItalic = italic ? 1 : 0;
    font.lfUnderline = underline ? 1 : 0;
    const char16_t face[] = u"MS Sans Serif";
    std::copy(std::begin(face), std::end(face), font.lfFaceName);
    return CreateFontIndirectW(&font);
}

// The box of the pixels that differ from the background; empty when none does.
RECT inkOf(const GdiSurface& surface, uint16_t background) {
    // The box starts inside out, so the first inked pixel sets all four sides. Right and bottom
    // are exclusive: a single pixel at (10, 5) gives {10, 5, 11, 6}.
    RECT box{surface.width(), surface.height(), 0, 0};
    for (int y = 0; y < surface.height(); ++y) {
        for (int x = 0; x < surface.width(); ++x) {
            if (surface.word(x, y) != background) {
                box.left = std::min<LONG>(box.left, x);
                box.top = std::min<LONG>(box.top, y);
                box.right = std::max<LONG>(box.right, x + 1);
                box.bottom = std::max<LONG>(box.bottom, y + 1);
            }
        }
    }
    // Without ink, left is still the surface's width and right is still 0, so the result is an
    // empty rectangle.
    return box.left < box.right ? box : RECT{};
}

class GdiTextTest : public ::testing::Test {
protected:
    // Tests count a pixel as ink when it differs from this blue, so the mode must be transparent:
    // an opaque cell would turn its background into ink.
    void SetUp() override {
        ASSERT_TRUE(surface_.ok());
        surface_.fillWords(kBlue);
        SetBkMode(surface_.dc(), TRANSPARENT);
        SetTextColor(surface_.dc(), RGB(255, 255, 255));
    }
    void TearDown() override {
        // A selected font can't be deleted, so a stock font takes its place first. GoogleTest runs
        // this before the members are destroyed, while the context still exists.
        SelectObject(surface_.dc(), GetStockObject(SYSTEM_FONT));
        for (const HFONT font : fonts_) {
            EXPECT_TRUE(DeleteObject(font));
        }
    }
    // Hands the font to the fixture, which deletes it in TearDown. A font replaced by a later call
    // is kept until then too, so tests must not delete it themselves.
    HFONT use(HFONT font) {
        fonts_.push_back(font);
        SelectObject(surface_.dc(), font);
        return font;
    }
    // Measures with the currently selected font. The fit and partial pointers are null, so the
    // maximum of 0 doesn't shorten the measured text.
    SIZE extent(const std::u16string& text) {
        SIZE size{};
        EXPECT_TRUE(GetTextExtentExPointW(surface_.dc(), text.c_str(),
                                          static_cast<int>(text.size()), 0, nullptr, nullptr,
                                          &size));
        return size;
    }
    bool draw(int x, int y, const std::u16string& text, UINT options = 0,
              const RECT* rect = nullptr) {
        return ExtTextOutW(surface_.dc(), x, y, options, rect, text.c_str(),
                           static_cast<UINT>(text.size()), nullptr) != FALSE;
    }

    // Declared before the surface, so the folder exists before the surface is built and is
    // destroyed after it.
    TempDeviceFolder device_;
    GdiSurface surface_{200, -80};
    std::vector<HFONT> fonts_;
};

TEST_F(GdiTextTest, MetricsFollowTheRequestedHeight) {
    for (const LONG height : {22, 30, 36, 40}) {
        SCOPED_TRACE(height);
        use(makeFont(height));
        TEXTMETRICW metrics{};
        ASSERT_TRUE(GetTextMetricsW(surface_.dc(), &metrics));
        // Allows a difference of one pixel from the height asked for, but ascent and descent must
        // add up to the reported height exactly.
        EXPECT_LE(std::abs(metrics.tmHeight - height), 1);
        EXPECT_EQ(metrics.tmAscent + metrics.tmDescent, metrics.tmHeight);
        EXPECT_GT(metrics.tmInternalLeading, 0);
        EXPECT_GT(metrics.tmAveCharWidth, 0);
        EXPECT_GE(metrics.tmMaxCharWidth, extent(u"W").cx);
    }
    // A negative height is the character height: the cell without its internal leading.
    use(makeFont(-20));
    TEXTMETRICW metrics{};
    ASSERT_TRUE(GetTextMetricsW(surface_.dc(), &metrics));
    // With -20, the 20 pixels are what remains of the cell once the internal leading is taken off,
    // so the cell itself is taller than that if there is any leading.
    EXPECT_EQ(metrics.tmHeight - metrics.tmInternalLeading, 20);
    // Height 0 is the default, bold and italic are told back.
    use(makeFont(0, FW_BOLD, true));
    ASSERT_TRUE(GetTextMetricsW(surface_.dc(), &metrics));
    EXPECT_GT(metrics.tmHeight, 8);
    EXPECT_EQ(metrics.tmWeight, FW_BOLD);
    EXPECT_EQ(metrics.tmItalic, 1);
    // A height this large gives no font. The result doesn't go through use(), so TearDown has no
    // null handle to delete.
    EXPECT_EQ(makeFont(5000), nullptr);
}

TEST_F(GdiTextTest, BoldIsWiderThanRegular) {
    use(makeFont(22));
    const LONG regular = extent(u"Hamburg Hbf").cx;
    use(makeFont(22, FW_BOLD));
    EXPECT_GT(extent(u"Hamburg Hbf").cx, regular);
}

TEST_F(GdiTextTest, ExtentIsTheDrawnAdvanceWithFitAndPartialExtents) {
    use(makeFont(30));
    const std::u16string text = u"Hamburg";
    const SIZE size = extent(text);
    ASSERT_TRUE(draw(10, 5, text));
    const RECT ink = inkOf(surface_, kBlue);
    // The ink must lie between the starting point and the measured advance, and end within 4
    // pixels of it. That ties the measured width to what is really drawn.
    EXPECT_GE(ink.left, 10);
    EXPECT_LE(ink.right, 10 + size.cx);
    EXPECT_GE(ink.right, 10 + size.cx - 4);

    int partial[7] = {};
    int fit = -1;
    SIZE again{};
    ASSERT_TRUE(GetTextExtentExPointW(surface_.dc(), text.c_str(), 7, 0, &fit, partial, &again));
    // A maximum of 0 lets nothing fit, yet the partial extents are still filled for all seven
    // units, the last one equal to the whole width.
    EXPECT_EQ(fit, 0);
    EXPECT_EQ(partial[6], size.cx);
    for (int i = 1; i < 7; ++i) {
        EXPECT_GT(partial[i], partial[i - 1]);
    }
    // What fits: up to and including the unit whose extent reaches the maximum.
    ASSERT_TRUE(
        GetTextExtentExPointW(surface_.dc(), text.c_str(), 7, partial[2], &fit, nullptr, &again));
    // partial[2] is the width of the first three units, so a maximum of exactly that fits 3, and
    // one pixel less fits 2.
    EXPECT_EQ(fit, 3);
    ASSERT_TRUE(GetTextExtentExPointW(surface_.dc(), text.c_str(), 7, partial[2] - 1, &fit, nullptr,
                                      &again));
    EXPECT_EQ(fit, 2);
}

TEST_F(GdiTextTest, AlignmentPlacesTheInkAroundThePoint) {
    use(makeFont(30));
    TEXTMETRICW metrics{};
    ASSERT_TRUE(GetTextMetricsW(surface_.dc(), &metrics));
    // The text reads the same in both directions and starts and ends with a straight stem, so the
    // right-to-left option leaves the expected ink box unchanged.
    const std::u16string text = u"HIH";
    const LONG width = extent(text).cx;
    constexpr int x = 100, y = 40;
    struct Case {
        const char* name;
        UINT align;
        // The expected cell's left and top relative to the point.
        LONG left, top;
    };
    // Each offset leads from the point to the cell's corner. For "left baseline" the cell's top is
    // 40 - tmAscent, which puts the baseline at row 40; for "left bottom" the baseline is
    // tmDescent rows above 40.
    const Case cases[] = {
        {"left top", TA_LEFT | TA_TOP, 0, 0},
        {"right top", TA_RIGHT | TA_TOP, -width, 0},
        {"centre top", TA_CENTER | TA_TOP, -width / 2, 0},
        {"left bottom", TA_LEFT | TA_BOTTOM, 0, -metrics.tmHeight},
        {"left baseline", TA_LEFT | TA_BASELINE, 0, -metrics.tmAscent},
        {"right baseline, right to left", TA_RIGHT | TA_BASELINE | TA_RTLREADING, -width,
         -metrics.tmAscent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Ink left from the previous alignment would widen the measured box.
        surface_.fillWords(kBlue);
        ASSERT_EQ(SetTextAlign(surface_.dc(), c.align) == GDI_ERROR, false);
        ASSERT_TRUE(
            ExtTextOutW(surface_.dc(), x, y, ETO_RTLREADING, nullptr, text.c_str(), 3, nullptr));
        const RECT ink = inkOf(surface_, kBlue);
        const LONG cellLeft = x + c.left;
        const LONG baseline = y + c.top + metrics.tmAscent;
        // Capitals stand on the baseline and keep inside the cell's advance.
        EXPECT_GE(ink.left, cellLeft);
        EXPECT_LE(ink.right, cellLeft + width);
        EXPECT_LE(ink.left - cellLeft, 4);
        // The box's bottom is exclusive, so the lowest inked row is the one just above the
        // baseline.
        EXPECT_EQ(ink.bottom, baseline);
        EXPECT_GT(ink.top, y + c.top);
    }
    SetTextAlign(surface_.dc(), TA_LEFT | TA_TOP);
}

TEST_F(GdiTextTest, BackgroundModesAndTheClip) {
    use(makeFont(22));
    const SIZE size = extent(u"Kiel");
    // Transparent: the cell's corner keeps the background.
    ASSERT_TRUE(draw(10, 10, u"Kiel"));
    EXPECT_EQ(surface_.word(10, 10), kBlue);
    // Opaque: the whole cell takes the background colour, nothing beyond it.
    surface_.fillWords(kBlue);
    SetBkMode(surface_.dc(), OPAQUE);
    SetBkColor(surface_.dc(), RGB(0, 0, 0));
    EXPECT_EQ(GetBkColor(surface_.dc()), RGB(0, 0, 0));
    ASSERT_TRUE(draw(10, 10, u"Kiel"));
    EXPECT_EQ(surface_.word(10, 10), 0x0000);
    // The opaque cell is half open: it covers columns 10 to 10 + cx - 1 and the matching rows. The
    // checks sit on either side of those edges.
    EXPECT_EQ(surface_.word(10 + size.cx - 1, 10 + size.cy - 1), 0x0000);
    EXPECT_EQ(surface_.word(10 + size.cx, 10), kBlue);
    EXPECT_EQ(surface_.word(10, 10 + size.cy), kBlue);
    EXPECT_EQ(surface_.word(9, 10), kBlue);
    SetBkMode(surface_.dc(), TRANSPARENT);

    // A clip region cuts the glyphs; so does ETO_CLIPPED.
    surface_.fillWords(kBlue);
    const HRGN region = CreateRectRgn(0, 0, 20, 80);
    SelectClipRgn(surface_.dc(), region);
    DeleteObject(region);
    ASSERT_TRUE(draw(10, 10, u"Kiel"));
    RECT ink = inkOf(surface_, kBlue);
    // The first letter's ink begins one pixel right of the drawing point. The right side is
    // exactly 20, the region's exclusive edge, which shows that a glyph was cut there and not
    // merely ended earlier.
    EXPECT_EQ(ink.left, 11);
    EXPECT_EQ(ink.right, 20);
    // The region is lifted first, so only ETO_CLIPPED can cut the next text. Ink past column 20
    // then proves the old clip is gone.
    SelectClipRgn(surface_.dc(), nullptr);
    surface_.fillWords(kBlue);
    const RECT rect{0, 0, 200, 20};
    ASSERT_TRUE(draw(10, 10, u"Kiel", ETO_CLIPPED, &rect));
    ink = inkOf(surface_, kBlue);
    EXPECT_EQ(ink.bottom, 20);
    EXPECT_GT(ink.right, 20);
}

TEST_F(GdiTextTest, TextColourBlendsOverAUniformBackground) {
    use(makeFont(36));
    surface_.fillWords(0xffff);
    SetTextColor(surface_.dc(), RGB(255, 0, 0));
    EXPECT_EQ(GetTextColor(surface_.dc()), RGB(255, 0, 0));
    ASSERT_TRUE(draw(5, 5, u"Mitte"));
    int full = 0;
    for (int y = 0; y < surface_.height(); ++y) {
        for (int x = 0; x < surface_.width(); ++x) {
            // Half-covered edge pixels mix the text colour with the white below, and both have
            // full red. A trace of the fixture's blue or white text would break one of the checks.
            const COLORREF c = surface_.get(x, y);
            // Only mixes of red and white: red stays full, green and blue fade together.
            ASSERT_EQ(GetRValue(c), 255);
            // Green has six bits and blue five, so equal shades can differ a little once widened
            // to eight bits.
            ASSERT_LE(std::abs(GetGValue(c) - GetBValue(c)), 8);
            full += c == RGB(255, 0, 0) ? 1 : 0;
        }
    }
    // The loop would also pass on an untouched white surface, so some fully covered pixels are
    // required.
    EXPECT_GT(full, 50);
}

// A text cut by the surface's edge or by its clip keeps its whole cell in the log, so that a
// test can tell a cut text from a whole one; the ink stays inside what was drawn.
TEST_F(GdiTextTest, TheLogGivesTheWholeCellOfATextCutByTheEdgeOrByItsClip) {
    use(makeFont(30));
    const std::u16string text = u"Kilometres";
    const SIZE size = extent(text);
    ASSERT_GT(size.cx, 40);
    const uint64_t mark = DrawnTextLog::newest();
    // Half of the text lies past the right edge. With a width of 100, x is 150 and the logged cell
    // runs to 250, while the ink has to end by 200.
    const int x = surface_.width() - size.cx / 2;
    ASSERT_TRUE(draw(x, 5, text));
    // Cuts the second text through its middle: with a width of 100, the cell is 10 to 110 but the
    // ink has to end by 60.
    const RECT box{10, 0, 10 + size.cx / 2, surface_.height()};
    ASSERT_TRUE(draw(10, 40, text, ETO_CLIPPED, &box));

    const auto drawn = DrawnTextLog::since(mark);
    ASSERT_EQ(drawn.size(), 2u);
    const RECT cells[2] = {{x, 5, x + size.cx, 5 + size.cy}, {10, 40, 10 + size.cx, 40 + size.cy}};
    const LONG inkLimits[2] = {surface_.width(), box.right};
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(drawn[i].cell.left, cells[i].left);
        EXPECT_EQ(drawn[i].cell.top, cells[i].top);
        EXPECT_EQ(drawn[i].cell.right, cells[i].right);
        EXPECT_EQ(drawn[i].cell.bottom, cells[i].bottom);
        EXPECT_GT(drawn[i].ink.right, drawn[i].ink.left);
        EXPECT_LE(drawn[i].ink.right, inkLimits[i]);
    }
}

// Notes the colours under the glyphs while it lives.
struct ColoursUnderNoted {
    // The setting is shared by the whole process, so the destructor switches it off again even
    // when a failed ASSERT leaves the test early.
    ColoursUnderNoted() { DrawnTextLog::noteColoursUnder(true); }
    ~ColoursUnderNoted() { DrawnTextLog::noteColoursUnder(false); }
};

// The log gives a text's colour and, once asked for, what its glyphs were drawn over: a white
// text whose lower half stands on white lies over both the blue above and the white below.
// Unasked, the colours under it are not read (that costs a drawn frame much).
TEST_F(GdiTextTest, TheLogGivesTheTextColourAndTheColoursUnderItsGlyphsOnceAsked) {
    use(makeFont(36));
    const int split = 24;
    uint64_t mark = DrawnTextLog::newest();
    ASSERT_TRUE(draw(5, 5, u"Mitte"));
    const auto unasked = DrawnTextLog::since(mark);
    ASSERT_EQ(unasked.size(), 1u);
    EXPECT_EQ(unasked[0].colour, RGB(255, 255, 255));
    EXPECT_TRUE(unasked[0].under.empty());

    // Repaints the whole surface, which also removes the first text, so its white can't be counted
    // as a colour under the second one.
    surface_.fillWords(kBlue);
    for (int y = split; y < surface_.height(); ++y) {
        for (int x = 0; x < surface_.width(); ++x) surface_.setWord(x, y, 0xffff);
    }
    // Noting starts here and lasts to the end of the test; the first text was drawn without it.
    const ColoursUnderNoted noted;
    mark = DrawnTextLog::newest();
    ASSERT_TRUE(draw(5, 5, u"Mitte"));
    const auto drawn = DrawnTextLog::since(mark);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].colour, RGB(255, 255, 255));
    // The ink must cross row 24, or one of the two colours could not appear under the glyphs.
    ASSERT_GT(drawn[0].ink.bottom, split);
    ASSERT_LT(drawn[0].ink.top, split);
    uint32_t blue = 0;
    uint32_t white = 0;
    uint32_t other = 0;
    // The conditional picks which counter the pixels are added to. Blends of text and background
    // would land in other, so the zero below shows that the colours are those from before the
    // glyphs were painted.
    for (const DrawnText::Under& under : drawn[0].under) {
        (under.colour == RGB(0, 0, 255)       ? blue
         : under.colour == RGB(255, 255, 255) ? white
                                              : other) += under.pixels;
    }
    EXPECT_GT(blue, 20u);
    EXPECT_GT(white, 20u);
    EXPECT_EQ(other, 0u);
}

TEST_F(GdiTextTest, HebrewAndCharactersBeyondTheBasicPlaneDrawAndAreLogged) {
    use(makeFont(30));
    const uint64_t mark = DrawnTextLog::newest();
    ASSERT_TRUE(draw(10, 5, u"\u05e9\u05dc\u05d5\u05dd"));
    const RECT hebrew = inkOf(surface_, kBlue);
    EXPECT_GT(hebrew.right - hebrew.left, 20);
    surface_.fillWords(kBlue);
    // This is four UTF-16 units: A, the two halves of a surrogate pair, and B, so the partial
    // extents have four entries.
    const std::u16string outside = u"A\U0001F600B";
    ASSERT_TRUE(draw(10, 5, outside));
    int partial[4] = {};
    SIZE size{};
    ASSERT_TRUE(
        GetTextExtentExPointW(surface_.dc(), outside.c_str(), 4, 0, nullptr, partial, &size));
    // Both units of the pair carry the pair's whole width.
    EXPECT_EQ(partial[1], partial[2]);
    EXPECT_GT(partial[1], partial[0]);
    EXPECT_EQ(partial[3], size.cx);

    const auto drawn = DrawnTextLog::since(mark);
    ASSERT_EQ(drawn.size(), 2u);
    // The log holds UTF-8 in the order the text was passed in, two bytes for each Hebrew letter.
    EXPECT_EQ(drawn[0].text, "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d");
    // The logged ink agrees with the box measured from the pixels, so tests can rely on the log
    // without reading the surface.
    EXPECT_EQ(drawn[0].ink.left, hebrew.left);
    EXPECT_EQ(drawn[0].ink.right, hebrew.right);
    EXPECT_EQ(drawn[0].ink.bottom, hebrew.bottom);
    // The literal is split because B is a hexadecimal digit and would otherwise become part of the
    // \x80 escape.
    EXPECT_EQ(drawn[1].text,
              "A\xf0\x9f\x98\x80"
              "B");
    EXPECT_EQ(drawn[1].position.x, 10);
    // rfind with position 0 matches only at the start, so this checks the prefix and leaves the
    // rest of the name open.
    EXPECT_EQ(drawn[1].surface.rfind("bitmap:", 0), 0u);
}

TEST_F(GdiTextTest, ImpossibleLengthsAreRefused) {
    use(makeFont(22));
    const uint64_t mark = DrawnTextLog::newest();
    // The count is one more than the largest int. This call and the two below must be refused
    // before any text is read, since the string has a single character.
    EXPECT_FALSE(ExtTextOutW(surface_.dc(), 0, 0, 0, nullptr, u"x", 0x80000000u, nullptr));
    SIZE size{};
    EXPECT_FALSE(
        GetTextExtentExPointW(surface_.dc(), u"x", 0x7fffffff, 0, nullptr, nullptr, &size));
    EXPECT_FALSE(GetTextExtentExPointW(surface_.dc(), u"x", -1, 0, nullptr, nullptr, &size));
    // A refused call leaves no log entry and no ink; inkOf gives an empty box with right at 0.
    EXPECT_EQ(DrawnTextLog::newest(), mark);
    EXPECT_EQ(inkOf(surface_, kBlue).right, 0);
}

TEST(FontFaceTest, TheFontFilesAreMappedRatherThanCopiedOntoTheHeap) {
    LOGFONTW regular{};
    regular.lfHeight = -13;
    LOGFONTW bold = regular;
    bold.lfWeight = FW_BOLD;
    ASSERT_NE(FontFace::forLogFont(regular, 96), nullptr);
    ASSERT_NE(FontFace::forLogFont(bold, 96), nullptr);
    // Linux lists the process's file mappings here, each with its path at the end of the line. The
    // returned faces aren't kept, so the files must still be mapped after the two calls above.
    std::ifstream maps("/proc/self/maps");
    // The extra parentheses keep this from being parsed as a function declaration.
    const std::string mapped((std::istreambuf_iterator<char>(maps)), std::istreambuf_iterator<char>());
    // The newline in the search text makes the path end the line.
    EXPECT_NE(mapped.find(std::string(FontFace::kFontFolder) + "/DejaVuSans.ttf\n"), std::string::npos);
    EXPECT_NE(mapped.find(std::string(FontFace::kFontFolder) + "/DejaVuSans-Bold.ttf\n"),
              std::string::npos);
}

TEST(FontFaceTest, TheGlyphCacheStaysWithinItsBytes) {
    LOGFONTW font{};
    // Very tall glyphs make each bitmap large, so a few letters already weigh heavily on the
    // cache.
    font.lfHeight = 1500;
    const auto face = FontFace::forLogFont(font, 96);
    ASSERT_NE(face, nullptr);
    // Read again after the loop, so the glyph must stay valid even if the cache has dropped it by
    // then.
    const auto first = face->glyph(U'W');
    for (char32_t c = U'A'; c <= U'Z'; ++c) {
        (void)face->glyph(c);
        // Checked after each letter, because the limit has to hold all along and not just at the
        // end.
        EXPECT_LE(face->cachedBytes(), FontFace::kMaxCacheBytes);
    }
    // Rendered again after the cache started over: the same glyph.
    const auto again = face->glyph(U'W');
    EXPECT_EQ(again->advance, first->advance);
    EXPECT_EQ(again->coverage, first->coverage);
}

TEST(DrawnTextLogTest, KeepsTheNewestEntriesOnly) {
    const uint64_t mark = DrawnTextLog::newest();
    // Appends one entry more than the log holds, so "entry 0" and anything older fall out and
    // "entry 1" becomes the oldest.
    for (size_t i = 0; i <= DrawnTextLog::kMaxEntries; ++i) {
        DrawnText entry;
        entry.text = "entry " + std::to_string(i);
        DrawnTextLog::append(entry);
    }
    // Sequence numbers go on counting when entries are dropped, so a mark taken earlier stays
    // usable.
    EXPECT_EQ(DrawnTextLog::newest(), mark + DrawnTextLog::kMaxEntries + 1);
    const auto kept = DrawnTextLog::since(0);
    ASSERT_EQ(kept.size(), DrawnTextLog::kMaxEntries);
    EXPECT_EQ(kept.front().text, "entry 1");
    EXPECT_EQ(kept.back().sequence, DrawnTextLog::newest());
}

TEST_F(GdiTextTest, TheTextLogFileHasOneLineADrawing) {
    ::setenv("KELVOR_TEXT_LOG", "1", 1);
    use(makeFont(22));
    ASSERT_TRUE(draw(3, 4, u"Ring 2"));
    ::unsetenv("KELVOR_TEXT_LOG");
    // The variable is gone by now, so this text must not reach the file; the setting has to be
    // looked at anew after the first drawing.
    ASSERT_TRUE(draw(3, 4, u"not written"));
    FILE* file = std::fopen((device_.path() + "/log/texts").c_str(), "r");
    ASSERT_NE(file, nullptr);
    char line[256] = {};
    ASSERT_NE(std::fgets(line, sizeof(line), file), nullptr);
    // A second line must not exist. Reading into the upper half of the buffer keeps the first
    // line's start for the checks below.
    EXPECT_EQ(std::fgets(line + 128, 128, file), nullptr);
    std::fclose(file);
    const std::string text(line);
    // The line holds the drawing point between spaces and ends with the text itself.
    EXPECT_NE(text.find(" 3,4 "), std::string::npos) << text;
    EXPECT_NE(text.find(" Ring 2\n"), std::string::npos) << text;
}

}  // namespace
}  // namespace kelvor
