/*
 * Checks a Win32 drawing layer by calling GDI functions and then reading the resulting pixels
 * directly. Memory contexts are read through GdiSurface; windows are read from the FrameBuffer
 * reached through DeviceContext::find, with the frame's mutex held. The blit tests fill a source
 * with known values, copy it, and compare target pixels with values worked out separately. Other
 * tests follow the handle rules: an object selected into a context can't be deleted until another
 * replaces it or the context goes. The rest cover the default window erase, refused bitmap formats
 * and the device capabilities.
 */
#include <windows.h>

#include "platform/winapi/src/DeviceContext.h"
#include "tests/platform_winapi/GdiSurface.h"
#include "tests/platform_winapi/MessageRecorder.h"
#include "tests/support/TempDeviceFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <vector>

namespace kelvor {
namespace {

// This is 4660, a value patternAt gives nowhere in the 20 by 12 source, so an untouched pixel
// can't pass for a copied one.
constexpr uint16_t kBackground = 0x1234;

// Each pixel of the 20 by 12 source gets its own value, because a row spans at most 19 * 37 = 703,
// less than the 1009 between rows. The largest is 703 + 11099 + 7 = 11809, so the cast to 16 bits
// loses nothing.
uint16_t patternAt(int x, int y) { return static_cast<uint16_t>(x * 37 + y * 1009 + 7); }

// Cuts the low bits off instead of rounding. RGB(10, 20, 250) becomes 0x0800 | 0x00a0 | 0x001f =
// 0x08bf.
uint16_t rgb565(COLORREF c) {
    return static_cast<uint16_t>(((GetRValue(c) & 0xf8) << 8) | ((GetGValue(c) & 0xfc) << 3) |
                                 (GetBValue(c) >> 3));
}

// GoogleTest builds a new fixture object for each test, so a display.txt written into device_ by
// one test belongs to that test's own folder object.
class GdiTest : public ::testing::Test {
protected:
    // The last argument replaces a value set earlier. The variable is not unset afterwards, so it
    // stays for later tests in the same process.
    void SetUp() override { ::setenv("KELVOR_HEADLESS", "1", 1); }
    TempDeviceFolder device_;
};

TEST_F(GdiTest, BitBltCopiesWhatLiesInBothSurfacesAndTheClip) {
    struct Case {
        const char* name;
        int x, y, cx, cy, x1, y1;
        std::optional<RECT> clip;
    };
    // The rows push the copied rectangle over each edge in turn. With target (-3, -2) and size 8
    // by 6, columns 0 to 4 and rows 0 to 3 are painted, and pixel (0, 0) comes from source (3, 2).
    // With source (-2, -3) and target (2, 2), the first painted pixel is (4, 5), which takes
    // source (0, 0).
    const Case cases[] = {
        {"inside", 2, 3, 5, 4, 1, 1, std::nullopt},
        {"past the target's right and bottom", 12, 7, 10, 10, 0, 0, std::nullopt},
        {"past the source's right and bottom", 0, 0, 8, 8, 15, 8, std::nullopt},
        {"negative target position", -3, -2, 8, 6, 0, 0, std::nullopt},
        {"negative source position", 2, 2, 6, 6, -2, -3, std::nullopt},
        {"under a clip region", 0, 0, 16, 10, 2, 1, RECT{4, 3, 9, 7}},
        {"clip region partly outside", 0, 0, 16, 10, 0, 0, RECT{-5, 8, 3, 30}},
        {"wholly outside the target", 20, 20, 5, 5, 0, 0, std::nullopt},
    };
    // The source is larger than the target both ways, so the cut at the source's edge and the cut
    // at the target's edge fall in different places and need separate rows.
    constexpr int kSourceWidth = 20, kSourceHeight = 12, kWidth = 16, kHeight = 10;
    GdiSurface source(kSourceWidth, -kSourceHeight);
    ASSERT_TRUE(source.ok());
    for (int y = 0; y < kSourceHeight; ++y) {
        for (int x = 0; x < kSourceWidth; ++x) {
            source.setWord(x, y, patternAt(x, y));
        }
    }
    // Each case gets a new target, so neither pixels nor a clip region carry over from the case
    // before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GdiSurface target(kWidth, -kHeight);
        ASSERT_TRUE(target.ok());
        target.fillWords(kBackground);
        if (c.clip) {
            const HRGN region =
                CreateRectRgn(c.clip->left, c.clip->top, c.clip->right, c.clip->bottom);
            ASSERT_NE(SelectClipRgn(target.dc(), region), RGN_ERROR);
            // The region goes before the blit, so the clip has to hold from the context's own
            // copy.
            ASSERT_TRUE(DeleteObject(region));
        }
        ASSERT_TRUE(BitBlt(target.dc(), c.x, c.y, c.cx, c.cy, source.dc(), c.x1, c.y1, SRCCOPY));
        for (int py = 0; py < kHeight; ++py) {
            for (int px = 0; px < kWidth; ++px) {
                // Maps a target pixel back to its source pixel. In the "inside" case, target (2,
                // 3) gives source (1, 1), whose pattern is 37 + 1009 + 7 = 1053.
                const int sx = px - c.x + c.x1;
                const int sy = py - c.y + c.y1;
                const bool inBlit = px >= c.x && px < c.x + c.cx && py >= c.y && py < c.y + c.cy;
                const bool inSource = sx >= 0 && sx < kSourceWidth && sy >= 0 && sy < kSourceHeight;
                const bool inClip = !c.clip || (px >= c.clip->left && px < c.clip->right &&
                                                py >= c.clip->top && py < c.clip->bottom);
                // A pixel changes when all three conditions hold; otherwise it must keep the
                // background. Comparing the whole target also catches writes outside the
                // rectangle.
                const uint16_t expected =
                    inBlit && inSource && inClip ? patternAt(sx, sy) : kBackground;
                ASSERT_EQ(target.word(px, py), expected) << "at " << px << "," << py;
            }
        }
    }
}

TEST_F(GdiTest, BlitsConvertBetweenFormatsAndRowOrders) {
    // A bottom-up 32-bit source: its first memory row is the picture's last row.
    GdiSurface wide(4, 3, 32);
    ASSERT_TRUE(wide.ok());
    // The rows differ in colour, so a picture turned upside down by the change of row order would
    // fail. The odd values 130, 10 and 20 exercise the loss of low bits.
    const COLORREF colours[3] = {RGB(255, 0, 0), RGB(0, 130, 0), RGB(10, 20, 250)};
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 4; ++x) {
            wide.set(x, y, colours[y]);
        }
    }
    GdiSurface narrow(4, -3);
    ASSERT_TRUE(BitBlt(narrow.dc(), 0, 0, 4, 3, wide.dc(), 0, 0, SRCCOPY));
    GdiSurface back(4, -3, 24);
    ASSERT_TRUE(BitBlt(back.dc(), 0, 0, 4, 3, narrow.dc(), 0, 0, SRCCOPY));
    for (int y = 0; y < 3; ++y) {
        // The 24-bit result is compared after narrowing it again, since low bits are gone for
        // good: a blue or red of 10 becomes 1 in five bits and widens to 8, not 10.
        EXPECT_EQ(narrow.word(2, y), rgb565(colours[y])) << y;
        // Back at 24 bits, each channel widened by repeating its top bits.
        EXPECT_EQ(rgb565(back.get(2, y)), rgb565(colours[y])) << y;
    }
    // Full red survives the round trip exactly: 255 becomes 31, and (31 << 3) | (31 >> 2) is 255
    // again. Widening with zero bits would give 248.
    EXPECT_EQ(back.get(0, 0), RGB(255, 0, 0));
}

// Source and target share memory, so a plain copy from the top left would read pixels it had
// already written. Target (4, 4) needs the original (2, 2), value 2099, but by then (2, 2) would
// hold the 7 copied from (0, 0).
TEST_F(GdiTest, AnOverlappingBlitWithinOneSurfaceCopiesTheOriginal) {
    GdiSurface surface(8, -8);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            surface.setWord(x, y, patternAt(x, y));
        }
    }
    // Scrolled down and right by 2 over itself.
    ASSERT_TRUE(BitBlt(surface.dc(), 2, 2, 6, 6, surface.dc(), 0, 0, SRCCOPY));
    for (int y = 2; y < 8; ++y) {
        for (int x = 2; x < 8; ++x) {
            ASSERT_EQ(surface.word(x, y), patternAt(x - 2, y - 2)) << x << "," << y;
        }
    }
}

TEST_F(GdiTest, FillsWithRasterCodesAndBrushesInsideTheClip) {
    GdiSurface surface(10, -10);
    surface.fillWords(kBackground);
    // These two raster codes need no source, so the source context may be null.
    ASSERT_TRUE(BitBlt(surface.dc(), 0, 0, 2, 2, nullptr, 0, 0, WHITENESS));
    ASSERT_TRUE(BitBlt(surface.dc(), 2, 0, 2, 2, nullptr, 0, 0, BLACKNESS));
    EXPECT_EQ(surface.word(1, 1), 0xffff);
    EXPECT_EQ(surface.word(3, 1), 0x0000);
    EXPECT_EQ(surface.word(4, 1), kBackground);
    // A raster code that isn't supported makes the call fail, even with a valid source context.
    EXPECT_FALSE(BitBlt(surface.dc(), 0, 0, 2, 2, surface.dc(), 0, 0, 0x00ee0086));

    // The context keeps a copy of the region: deleting it changes nothing.
    const HRGN region = CreateRectRgn(5, 5, 8, 7);
    // For a region, SelectObject sets the clip and returns the region's complexity instead of the
    // previous object, hence the cast in the comparison.
    ASSERT_EQ(SelectObject(surface.dc(), region), reinterpret_cast<HGDIOBJ>(SIMPLEREGION));
    ASSERT_TRUE(DeleteObject(region));
    const HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    const RECT all{0, 0, 10, 10};
    ASSERT_EQ(FillRect(surface.dc(), &all, blue), 1);
    // The region's right and bottom are exclusive: 5, 5, 8, 7 covers columns 5 to 7 and rows 5 to
    // 6. So (7, 6) is the last pixel painted, and (8, 6) and (5, 7) lie just outside.
    EXPECT_EQ(surface.word(5, 5), 0x001f);
    EXPECT_EQ(surface.word(7, 6), 0x001f);
    EXPECT_EQ(surface.word(8, 6), kBackground);
    EXPECT_EQ(surface.word(5, 7), kBackground);
    // A hollow brush paints nothing; a null region lifts the clip.
    ASSERT_EQ(FillRect(surface.dc(), &all, static_cast<HBRUSH>(GetStockObject(HOLLOW_BRUSH))), 1);
    EXPECT_EQ(surface.word(5, 7), kBackground);
    ASSERT_EQ(SelectClipRgn(surface.dc(), nullptr), SIMPLEREGION);
    ASSERT_EQ(FillRect(surface.dc(), &all, blue), 1);
    EXPECT_EQ(surface.word(0, 9), 0x001f);
    // The brush was passed to FillRect and never selected, so nothing holds it and it can be
    // deleted.
    ASSERT_TRUE(DeleteObject(blue));
}

TEST_F(GdiTest, ABlitIntoAWindowChangesItsFrameBufferInsideTheRectangleOnly) {
    const HWND window = MessageRecorder::makeTopLevel();
    MessageRecorder::pump();
    GdiSurface red(10, -10);
    red.fillWords(0xf800);
    const HDC dc = GetDC(window);
    const auto context = DeviceContext::find(dc);
    ASSERT_NE(context, nullptr);
    FrameBuffer& frame = *context->surface();
    // The frame is copied before the blit because the window may already have painted itself. The
    // lock is released before BitBlt writes to the same frame.
    std::vector<uint16_t> before;
    {
        std::lock_guard<std::mutex> lock(frame.mutex());
        before.assign(frame.pixels(), frame.pixels() + frame.width() * frame.height());
    }
    ASSERT_TRUE(BitBlt(dc, 5, 6, 10, 10, red.dc(), 0, 0, SRCCOPY));
    {
        std::lock_guard<std::mutex> lock(frame.mutex());
        for (int y = 0; y < frame.height(); ++y) {
            for (int x = 0; x < frame.width(); ++x) {
                // The red source is 10 by 10 and lands at (5, 6), so columns 5 to 14 and rows 6 to
                // 15 change.
                const bool inside = x >= 5 && x < 15 && y >= 6 && y < 16;
                const size_t at = static_cast<size_t>(y) * frame.width() + x;
                ASSERT_EQ(frame.pixels()[at], inside ? 0xf800 : before[at]) << x << "," << y;
            }
        }
    }
    // The window's context takes no bitmap.
    EXPECT_EQ(SelectObject(dc, red.bitmap()), nullptr);
    ReleaseDC(window, dc);
    DestroyWindow(window);
    MessageRecorder::pump();
}

// The child sits at (20, 30) in its parent and is 40 by 40, so its drawing must stay within
// columns 20 to 59 and rows 30 to 69 of the frame it shares with the parent.
TEST_F(GdiTest, AChildWindowsContextDrawsWithinTheChildFromItsOrigin) {
    const HWND top = MessageRecorder::makeTopLevel();
    const HWND child = MessageRecorder::makeChild(top, 20, 30, 40, 40);
    MessageRecorder::pump();
    GdiSurface red(50, -50);
    red.fillWords(0xf800);
    const HDC dc = GetDC(child);
    const auto context = DeviceContext::find(dc);
    ASSERT_NE(context, nullptr);
    FrameBuffer& frame = *context->surface();
    const auto snapshot = [&frame] {
        std::lock_guard<std::mutex> lock(frame.mutex());
        return std::vector<uint16_t>(frame.pixels(),
                                     frame.pixels() + frame.width() * frame.height());
    };
    // Compares the whole frame, so that paint leaking into the parent is found as well. The
    // painted rectangle is in frame coordinates, with right and bottom exclusive.
    const auto check = [&](const std::vector<uint16_t>& before, RECT painted) {
        const std::vector<uint16_t> after = snapshot();
        for (int y = 0; y < frame.height(); ++y) {
            for (int x = 0; x < frame.width(); ++x) {
                const bool inside = x >= painted.left && x < painted.right && y >= painted.top &&
                                    y < painted.bottom;
                const size_t at = static_cast<size_t>(y) * frame.width() + x;
                ASSERT_EQ(after[at], inside ? 0xf800 : before[at]) << x << "," << y;
            }
        }
    };
    // Past the child's right and bottom: cut at the child's edges (frame 60, 70).
    std::vector<uint16_t> before = snapshot();
    ASSERT_TRUE(BitBlt(dc, 30, 35, 50, 50, red.dc(), 0, 0, SRCCOPY));
    // Child (30, 35) is frame (50, 65). The 50 by 50 blit would reach (100, 115) but stops at the
    // child's edge, (60, 70).
    check(before, RECT{50, 65, 60, 70});
    // A clip region in the child's coordinates.
    before = snapshot();
    const HRGN region = CreateRectRgn(-5, 0, 10, 10);
    ASSERT_EQ(SelectClipRgn(dc, region), SIMPLEREGION);
    DeleteObject(region);
    ASSERT_TRUE(BitBlt(dc, 0, 0, 40, 40, red.dc(), 0, 0, SRCCOPY));
    // The region starts 5 pixels left of the child, and that part must not let paint into the
    // parent: child columns 0 to 9 become frame columns 20 to 29. The red left by the first blit
    // is in the new snapshot and counts as unchanged.
    check(before, RECT{20, 30, 30, 40});
    ReleaseDC(child, dc);
    DestroyWindow(top);
    MessageRecorder::pump();
}

// Passes each message on, so the background erase is left to the default procedure, which is what
// the test below is about.
LRESULT CALLBACK plainProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window, message, wParam, lParam);
}

TEST_F(GdiTest, TheDefaultErasePaintsTheClassBrush) {
    const HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = plainProcedure;
    windowClass.lpszClassName = u"GdiTestGreen";
    windowClass.hbrBackground = green;
    ASSERT_NE(RegisterClassW(&windowClass), 0);
    const HWND window = CreateWindowExW(0, u"GdiTestGreen", u"", WS_VISIBLE, 0, 0, 30, 20, nullptr,
                                        nullptr, nullptr, nullptr);
    // UpdateWindow has the window painted during the call, so the pixels can be read without
    // pumping messages first.
    ASSERT_TRUE(UpdateWindow(window));
    const HDC dc = GetDC(window);
    const auto context = DeviceContext::find(dc);
    {
        FrameBuffer& frame = *context->surface();
        std::lock_guard<std::mutex> lock(frame.mutex());
        // Full green is 0xfc << 3 = 0x07e0. The first and the last pixel together show that the
        // brush reached opposite corners.
        EXPECT_EQ(frame.pixels()[0], 0x07e0);
        EXPECT_EQ(frame.pixels()[frame.width() * frame.height() - 1], 0x07e0);
    }
    ReleaseDC(window, dc);
    DestroyWindow(window);
    // The class still holds the brush, but no context does.
    EXPECT_TRUE(DeleteObject(green));
}

// Follows two pens through one context. Selecting the second hands back the first, which can then
// be deleted, while the second stays locked until DeleteDC.
TEST_F(GdiTest, SelectedObjectsAreReturnedAndCannotBeDeleted) {
    const HDC dc = CreateCompatibleDC(nullptr);
    ASSERT_NE(dc, nullptr);
    const HPEN first = CreatePen(PS_SOLID, 1, RGB(1, 2, 3));
    const HPEN second = CreatePen(PS_SOLID, 1, RGB(4, 5, 6));
    EXPECT_EQ(SelectObject(dc, first), GetStockObject(BLACK_PEN));
    EXPECT_EQ(SelectObject(dc, second), first);
    EXPECT_TRUE(DeleteObject(first));
    EXPECT_FALSE(DeleteObject(second));
    EXPECT_EQ(SelectObject(dc, first), nullptr);  // deleted

    // A bitmap belongs to one memory context at a time.
    GdiSurface surface(4, -4);
    const HDC other = CreateCompatibleDC(dc);
    // The surface's constructor already selected this bitmap into its own context, so a second
    // context is refused and the bitmap can't be deleted either.
    EXPECT_EQ(SelectObject(other, surface.bitmap()), nullptr);
    EXPECT_FALSE(DeleteObject(surface.bitmap()));

    // Stock objects are never freed.
    EXPECT_TRUE(DeleteObject(GetStockObject(WHITE_BRUSH)));
    // The brush is still usable, so the TRUE from DeleteObject above did not destroy it.
    EXPECT_NE(SelectObject(dc, GetStockObject(WHITE_BRUSH)), nullptr);
    EXPECT_EQ(GetStockObject(99), nullptr);

    // Deleting the context frees what it held.
    ASSERT_TRUE(DeleteDC(dc));
    // The pen outlives the context it was selected into; DeleteDC ends the selection but leaves
    // the pen for its owner to delete.
    EXPECT_TRUE(DeleteObject(second));
    EXPECT_FALSE(DeleteDC(dc));
    ASSERT_TRUE(DeleteDC(other));
}

TEST_F(GdiTest, DibSectionsOfOtherFormatsAreRefused) {
    struct Case {
        const char* name;
        LONG width, height;
        WORD bits;
        DWORD compression;
        DWORD masks[3];
    };
    // The last row is the lowest LONG, whose positive counterpart doesn't fit in a LONG, so its
    // height can't simply be negated to get a row count.
    const Case cases[] = {
        {"16 bits without bit fields", 4, 4, 16, BI_RGB, {0, 0, 0}},
        {"16 bits with 5-5-5 masks", 4, 4, 16, BI_BITFIELDS, {0x7c00, 0x03e0, 0x001f}},
        {"8 bits", 4, 4, 8, BI_RGB, {0, 0, 0}},
        {"no height", 4, 0, 24, BI_RGB, {0, 0, 0}},
        {"no width", 0, 4, 24, BI_RGB, {0, 0, 0}},
        {"too tall", 4, -100000, 32, BI_RGB, {0, 0, 0}},
        {"the lowest height", 4, static_cast<LONG>(0x80000000u), 32, BI_RGB, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // BITMAPINFO has room for one colour entry, but BI_BITFIELDS reads three masks right after
        // the header, so they are laid out here.
        struct {
            BITMAPINFOHEADER header;
            DWORD masks[3];
        } info{};
        info.header = BITMAPINFOHEADER{
            sizeof(BITMAPINFOHEADER), c.width, c.height, 1, c.bits, c.compression, 0, 0, 0, 0, 0};
        std::copy(c.masks, c.masks + 3, info.masks);
        // Starts as a non-null value, so the check below proves that a failed call sets the
        // pointer to null.
        void* bits = reinterpret_cast<void*>(1);
        EXPECT_EQ(CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS,
                                   &bits, nullptr, 0),
                  nullptr);
        EXPECT_EQ(bits, nullptr);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
}

TEST_F(GdiTest, DeviceCapsComeFromTheDisplaySettings) {
    // The settings are written before the context is created and asked. One dpi value answers for
    // both axes, while the 16 bits a pixel are not in the file.
    ASSERT_TRUE(device_.write("display.txt", "width 480\nheight 640\ndpi 192\n"));
    const HDC dc = CreateCompatibleDC(nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 480);
    EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 640);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 192);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 192);
    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 16);
    DeleteDC(dc);
}

}  // namespace
}  // namespace kelvor
