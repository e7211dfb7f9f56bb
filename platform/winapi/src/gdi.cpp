// Drawing family of the stand-in Windows API: device contexts, DIB sections, blits, brushes,
// pens, regions, fonts and text, palettes. The device context keeps the state and the surface;
// these calls check their arguments, lock the pixels and draw.

#include <windows.h>

#include "platform/winapi/src/DeviceContext.h"
#include "platform/winapi/src/DeviceFolder.h"
#include "platform/winapi/src/DrawnTextLog.h"
#include "platform/winapi/src/FontFace.h"
#include "platform/winapi/src/GdiObject.h"
#include "platform/winapi/src/PixelView.h"
#include "platform/winapi/src/WindowManager.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

using kelvor::DeviceContext;
using kelvor::GdiObject;
using kelvor::intersectRects;
using kelvor::PixelView;

namespace {

// Sides of a DIB section; larger ones are refused.
constexpr LONG kMaxBitmapSide = 8192;
// Texts longer than this many units are refused rather than measured.
constexpr size_t kMaxTextUnits = 1 << 20;

// Null means ERROR_INVALID_HANDLE is already set, and callers return their own failure value. The
// shared pointer keeps the context alive while a call draws, even if another thread deletes its
// handle.
std::shared_ptr<DeviceContext> contextOf(HDC hdc) {
    auto context = DeviceContext::find(hdc);
    if (context == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
    }
    return context;
}

// Locks the pixels of one or two device contexts (once when they share a frame buffer).
class PixelLock {
public:
    // A null mutex stands for a side that needs no lock. Equal pointers fall to the second branch
    // and lock once, because locking a std::mutex twice on one thread is undefined.
    PixelLock(std::mutex* first, std::mutex* second) {
        if (first != nullptr && second != nullptr && first != second) {
            first_ = std::unique_lock<std::mutex>(*first, std::defer_lock);
            second_ = std::unique_lock<std::mutex>(*second, std::defer_lock);
            // Takes both without deadlock, whatever the order: one thread may copy from A to B
            // while another copies from B to A.
            std::lock(first_, second_);
        } else if (first != nullptr) {
            first_ = std::unique_lock<std::mutex>(*first);
        } else if (second != nullptr) {
            second_ = std::unique_lock<std::mutex>(*second);
        }
    }

private:
    std::unique_lock<std::mutex> first_;
    std::unique_lock<std::mutex> second_;
};

// A rectangle of x, y plus a size, in int range whatever the caller gave.
RECT rectAt(long long x, long long y, long long width, long long height) {
    // Half the int range on each side keeps right - left within int: 1073741823 + 1073741824 is
    // exactly INT_MAX. A rectangle wholly beyond the range collapses to an empty one, since both
    // its edges clamp to the same value.
    const auto clamp = [](long long v) {
        return static_cast<LONG>(std::clamp<long long>(v, INT_MIN / 2, INT_MAX / 2));
    };
    return RECT{clamp(x), clamp(y), clamp(x + width), clamp(y + height)};
}

// Turns a context's own coordinates into surface coordinates when given its origin. The sums are
// done in long long, so extreme edges reach the clamp in rectAt instead of overflowing.
RECT shifted(const RECT& rect, POINT by) {
    return rectAt(static_cast<long long>(rect.left) + by.x, static_cast<long long>(rect.top) + by.y,
                  static_cast<long long>(rect.right) - rect.left,
                  static_cast<long long>(rect.bottom) - rect.top);
}

// Does no clipping: area must lie within the target, and the same size at source within the source
// view. BitBlt narrows both beforehand and holds the pixel locks.
void copyPixels(const PixelView& to, const RECT& area, const PixelView& from, POINT source) {
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    // Equal depths are copied as bytes, since CreateDIBSection admits one channel layout for each
    // depth. Differing depths go pixel by pixel through COLORREF below.
    if (to.bitsPerPixel == from.bitsPerPixel && to.bitsPerPixel >= 16) {
        const size_t bytesPerPixel = static_cast<size_t>(to.bitsPerPixel / 8);
        // Within one surface, rows are walked away from the overlap.
        const bool upwards = to.top == from.top && area.top > source.y;
        // Moving three rows down by one within a surface copies row 2 to 3, then 1 to 2, then 0 to
        // 1. Going from the top would overwrite row 1 before it was read.
        for (int i = 0; i < height; ++i) {
            const int row = upwards ? height - 1 - i : i;
            // memmove rather than memcpy, because a sideways move within one surface overlaps
            // inside the row itself.
            std::memmove(to.row(area.top + row) + bytesPerPixel * area.left,
                         from.row(source.y + row) + bytesPerPixel * source.x,
                         bytesPerPixel * width);
        }
        return;
    }
    // Holds one whole row, read before any of it is written, so overlap within a row does no harm
    // here either.
    std::vector<COLORREF> line(static_cast<size_t>(width));
    for (int i = 0; i < height; ++i) {
        const int row = to.top == from.top && area.top > source.y ? height - 1 - i : i;
        for (int x = 0; x < width; ++x) {
            line[x] = from.get(source.x + x, source.y + row);
        }
        for (int x = 0; x < width; ++x) {
            to.set(area.left + x, area.top + row, line[x]);
        }
    }
}

// The face of the context's font, made on first use for the stock font.
std::shared_ptr<kelvor::FontFace> faceOf(const DeviceContext& context) {
    // Allocated and never freed, so it stays usable while static objects are destroyed at exit.
    // This one mutex guards the face field of all fonts that pass through here.
    static std::mutex* const mutex = new std::mutex();
    const std::shared_ptr<GdiObject>& font = context.font();
    std::lock_guard<std::mutex> lock(*mutex);
    // Fonts from CreateFontIndirectW arrive with a face. When making one fails the field stays
    // null, so the next call tries again and this one returns null.
    if (font->face == nullptr) {
        font->face =
            kelvor::FontFace::forLogFont(font->logFont, kelvor::DeviceFolder::display().dpi);
    }
    return font->face;
}

// Takes a whole code point, not a UTF-16 unit. U+20AC falls in the three-byte case: the top bits
// give e2, the middle six 82 and the low six ac.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xc0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3f));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xe0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (c & 0x3f));
    } else {
        out += static_cast<char>(0xf0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (c & 0x3f));
    }
}

// Keeps a rectangle whose right and bottom lie one past the last pixel: (5, 3) and then (9, 3)
// give left 5, top 3, right 10, bottom 4. The flag is needed because a zeroed rectangle would
// otherwise pull the box to the origin.
void growInk(RECT& ink, bool& inked, int x, int y) {
    if (!inked) {
        ink = RECT{x, y, x + 1, y + 1};
        inked = true;
        return;
    }
    ink.left = std::min<LONG>(ink.left, x);
    ink.top = std::min<LONG>(ink.top, y);
    ink.right = std::max<LONG>(ink.right, x + 1);
    ink.bottom = std::max<LONG>(ink.bottom, y + 1);
}

// A glyph pixel of at least this coverage (of 255) shows the text's colour more than what lies
// under it: the text log notes what lay under such pixels.
constexpr uint8_t kMostlyCovered = 128;

// A text over a picture may lie over many colours: past this many, the pixels over further
// colours are not noted.
constexpr size_t kMaxUnderColours = 64;

// Counts one more mostly covered pixel over colour: a text lies over one colour or a few, met
// mostly one after the other.
void noteUnder(std::vector<kelvor::DrawnText::Under>& under, COLORREF colour) {
    // The latest colour added is tried first, which spares the search below for a plain
    // background.
    if (!under.empty() && under.back().colour == colour) {
        ++under.back().pixels;
        return;
    }
    for (kelvor::DrawnText::Under& seen : under) {
        if (seen.colour == colour) {
            ++seen.pixels;
            return;
        }
    }
    // Once the list is full, colours already in it go on counting; only new ones are dropped. The
    // cap also bounds the search above, which runs for many pixels.
    if (under.size() < kMaxUnderColours) {
        under.push_back(kelvor::DrawnText::Under{colour, 1});
    }
}

// Notes what lies under the pixels a glyph (its coverage, width a row, standing at box) covers for
// the most part within visible, before it is drawn: a pass of its own, so that drawing a text
// whose colours are not asked for reads no pixel more.
void noteUnderGlyph(std::vector<kelvor::DrawnText::Under>& under, const PixelView& view,
                    const uint8_t* coverage, int width, const RECT& box, const RECT& visible) {
    // visible must lie inside box, or the offsets into coverage would leave the glyph. With
    // box.top 10 and width 8, row 12 starts at byte 16.
    for (int py = visible.top; py < visible.bottom; ++py) {
        const uint8_t* row = coverage + static_cast<size_t>(py - box.top) * width;
        for (int px = visible.left; px < visible.right; ++px) {
            if (row[px - box.left] >= kMostlyCovered) {
                noteUnder(under, view.get(px, py));
            }
        }
    }
}

}  // namespace

// ---- Device contexts ----

HDC CreateCompatibleDC(HDC hdc) {
    // The given context is only checked, and null is welcome; nothing is taken over from it. The
    // new context starts from its defaults.
    if (hdc != nullptr && contextOf(hdc) == nullptr) {
        return nullptr;
    }
    return DeviceContext::add(std::make_shared<DeviceContext>());
}

BOOL DeleteDC(HDC hdc) {
    const auto context = contextOf(hdc);
    if (context == nullptr) {
        return FALSE;
    }
    if (!context->isMemory()) {
        // A window's context goes back through ReleaseDC or EndPaint.
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // The handle may have been removed by another thread since it was looked up, so the result of
    // the removal itself decides.
    return DeviceContext::remove(hdc) != nullptr ? TRUE : FALSE;
}

// A negative or unknown index gives null without setting the last error here.
HGDIOBJ GetStockObject(int i) {
    if (i < 0) {
        return nullptr;
    }
    const auto object = GdiObject::stockObject(i);
    return object != nullptr ? object->handle : nullptr;
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h) {
    const auto context = contextOf(hdc);
    const auto object = GdiObject::find(h);
    // Regions come first because they answer differently: the result is a region status cast to a
    // handle, not the object selected before, and a bad context gives HGDI_ERROR instead of null.
    if (object != nullptr && object->kind == GdiObject::Kind::Region) {
        if (context == nullptr) {
            return HGDI_ERROR;
        }
        return reinterpret_cast<HGDIOBJ>(
            static_cast<intptr_t>(SelectClipRgn(hdc, static_cast<HRGN>(h))));
    }
    if (context == nullptr || object == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // Null means that the context refused the object, as a real selection gives back the earlier
    // one. Callers keep that handle to put it back later.
    const HGDIOBJ previous = context->select(object);
    if (previous == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
    }
    return previous;
}

// Serves bitmaps, pens, brushes, regions, fonts and palettes alike, since the create calls here
// register them all through GdiObject::add.
BOOL DeleteObject(HGDIOBJ ho) {
    if (!GdiObject::remove(ho)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

int GetDeviceCaps(HDC hdc, int index) {
    if (contextOf(hdc) == nullptr) {
        return 0;
    }
    // The answers describe the display, whichever context is asked. BITSPIXEL is thus 16 even when
    // a memory context holds a 24-bit or 32-bit bitmap.
    const kelvor::DisplaySettings display = kelvor::DeviceFolder::display();
    switch (index) {
        case HORZRES:
            return display.width;
        case VERTRES:
            return display.height;
        case BITSPIXEL:
            return 16;
        case LOGPIXELSX:
        case LOGPIXELSY:
            return display.dpi;
        // An unknown index gives 0 like a bad handle, but only the bad handle sets the last error.
        default:
            return 0;
    }
}

// ---- Bitmaps ----

HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* pbmi, UINT usage, void** ppvBits,
                         HANDLE hSection, DWORD offset) {
    (void)hdc;
    (void)offset;
    // Cleared before any check, so a refused call leaves the caller with null rather than an old
    // pointer.
    if (ppvBits != nullptr) {
        *ppvBits = nullptr;
    }
    const auto refuse = [] {
        SetLastError(ERROR_INVALID_PARAMETER);
        return static_cast<HBITMAP>(nullptr);
    };
    if (pbmi == nullptr || hSection != nullptr || usage != DIB_RGB_COLORS) {
        return refuse();
    }
    const BITMAPINFOHEADER& header = pbmi->bmiHeader;
    // Height may be negative, which means top-down rows; zero is refused for both sides. The
    // limits also keep the sums below in range: a row has at most 8192 * 32 = 262144 bits, the
    // whole picture at most 256 MiB, and negating the height cannot overflow.
    if (header.biSize < sizeof(BITMAPINFOHEADER) || header.biPlanes != 1 || header.biWidth <= 0 ||
        header.biWidth > kMaxBitmapSide || header.biHeight == 0 ||
        header.biHeight < -kMaxBitmapSide || header.biHeight > kMaxBitmapSide) {
        return refuse();
    }
    // The three colour masks follow the 40 bytes of the header.
    DWORD masks[3] = {0, 0, 0};
    // Only BI_BITFIELDS reads past the header, and the caller must then supply those 12 bytes.
    // Otherwise the masks stay zero and are not consulted.
    if (header.biCompression == BI_BITFIELDS) {
        std::memcpy(masks, reinterpret_cast<const BYTE*>(pbmi) + sizeof(BITMAPINFOHEADER),
                    sizeof(masks));
    }
    const auto masksAre = [&masks](DWORD red, DWORD green, DWORD blue) {
        return masks[0] == red && masks[1] == green && masks[2] == blue;
    };
    const int bits = header.biBitCount;
    // Sixteen bits are taken only with explicit 5-6-5 masks, because plain BI_RGB at that depth
    // means 5-5-5. At 32 bits the accepted masks describe the same layout as BI_RGB.
    const bool format =
        (bits == 16 && header.biCompression == BI_BITFIELDS && masksAre(0xf800, 0x07e0, 0x001f)) ||
        (bits == 24 && header.biCompression == BI_RGB) ||
        (bits == 32 &&
         (header.biCompression == BI_RGB ||
          (header.biCompression == BI_BITFIELDS && masksAre(0xff0000, 0x00ff00, 0x0000ff))));
    if (!format) {
        return refuse();
    }
    const int width = header.biWidth;
    const int height = header.biHeight < 0 ? -header.biHeight : header.biHeight;
    // Rows are padded to whole 32-bit words. Five pixels of 24 bits take 120 bits, (120 + 31) / 32
    // is 4 words, so the stride is 16 bytes with one unused.
    const size_t stride = static_cast<size_t>((width * bits + 31) / 32) * 4;
    auto object = std::make_shared<GdiObject>(GdiObject::Kind::Bitmap);
    // The stride is a multiple of 4, so the division loses nothing. The pixels start out as zero.
    object->storage.assign(stride * static_cast<size_t>(height) / 4, 0);
    auto* first = reinterpret_cast<uint8_t*>(object->storage.data());
    // Signed, because a bottom-up view steps backwards through memory. With a stride of 16 and
    // height 3, its top row starts at byte 32, the next at 16 and the last at 0.
    const auto pitch = static_cast<ptrdiff_t>(stride);
    // Bottom-up rows keep the picture's last row first in memory.
    object->pixels = header.biHeight < 0
                         ? PixelView{first, pitch, width, height, bits}
                         : PixelView{first + pitch * (height - 1), -pitch, width, height, bits};
    // The caller gets the lowest address in either row order, so for a bottom-up picture this is
    // the bottom row, not where the view's row 0 starts.
    if (ppvBits != nullptr) {
        *ppvBits = first;
    }
    return static_cast<HBITMAP>(GdiObject::add(std::move(object)));
}

// Both rectangles are moved to surface coordinates, then cut down to what the target may draw and
// the source can supply. Parts that fall away are left as they were, and a blit with nothing left
// still succeeds.
BOOL BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop) {
    const auto target = contextOf(hdc);
    if (target == nullptr) {
        return FALSE;
    }
    if (rop != SRCCOPY && rop != BLACKNESS && rop != WHITENESS) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::shared_ptr<DeviceContext> source;
    // Only a copy needs a source; for the two plain fills hdcSrc is ignored, so an invalid one
    // does no harm.
    if (rop == SRCCOPY) {
        source = contextOf(hdcSrc);
        if (source == nullptr) {
            return FALSE;
        }
    }
    // Placed after the handle and operation checks, so an empty blit with a bad handle still
    // fails.
    if (cx <= 0 || cy <= 0) {
        return TRUE;
    }
    {
        // Taken before the views are fetched and held until the copy ends, so that geometry and
        // pixels belong together.
        PixelLock lock(target->pixelMutex(), source != nullptr ? source->pixelMutex() : nullptr);
        const PixelView to = target->pixels();
        const RECT wanted = shifted(rectAt(x, y, cx, cy), target->origin());
        RECT area{};
        if (to.empty() || !intersectRects(wanted, target->drawable(), area)) {
            return TRUE;
        }
        if (source == nullptr) {
            to.fill(area, rop == WHITENESS ? RGB(255, 255, 255) : RGB(0, 0, 0));
        } else {
            const PixelView from = source->pixels();
            // The source rectangle, moved onto the target, narrows the area to what both have.
            const RECT read = shifted(rectAt(x1, y1, cx, cy), source->origin());
            RECT readable{};
            if (from.empty() || !intersectRects(read, source->readable(), readable)) {
                return TRUE;
            }
            // The step from source to target coordinates. With x 100, x1 -10 and width 50 at zero
            // origins, the source spans -10 to 40 and the step is 110. A source starting at 0
            // narrows the area to 110 to 150, and reading then begins at 110 - 110 = 0.
            const POINT toTarget{wanted.left - read.left, wanted.top - read.top};
            if (!intersectRects(area, shifted(readable, toTarget), area)) {
                return TRUE;
            }
            copyPixels(to, area, from, POINT{area.left - toTarget.x, area.top - toTarget.y});
        }
    }
    // Reached only after pixels were written, since the empty cases return earlier. The block
    // above has ended, so the window manager is called without the pixel locks held.
    if (!target->isMemory() && target->window() != nullptr) {
        kelvor::WindowManager::instance().frameChanged(target->window());
    }
    return TRUE;
}

int FillRect(HDC hDC, const RECT* lprc, HBRUSH hbr) {
    const auto context = contextOf(hDC);
    const auto brush = GdiObject::find(hbr, GdiObject::Kind::Brush);
    if (context == nullptr || brush == nullptr || lprc == nullptr) {
        // Replaces the ERROR_INVALID_HANDLE that contextOf may have set: a bad context, a bad
        // brush and a null rectangle all report the same error.
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // A hollow brush paints nothing and counts as success, without taking the lock.
    if (brush->hollow) {
        return 1;
    }
    PixelLock lock(context->pixelMutex(), nullptr);
    const PixelView view = context->pixels();
    RECT area{};
    // The rectangle is cut to the drawable part first, as fill is given surface coordinates. One
    // that lies wholly outside still returns 1.
    if (!view.empty() &&
        intersectRects(shifted(*lprc, context->origin()), context->drawable(), area)) {
        view.fill(area, brush->color);
    }
    return 1;
}

// ---- Pens, brushes, regions ----

HPEN CreatePen(int iStyle, int cWidth, COLORREF color) {
    (void)cWidth;
    // Only solid pens exist here, and the width is not kept: the object carries just its colour.
    if (iStyle != PS_SOLID) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto pen = std::make_shared<GdiObject>(GdiObject::Kind::Pen);
    pen->color = color;
    return static_cast<HPEN>(GdiObject::add(std::move(pen)));
}

HBRUSH CreateSolidBrush(COLORREF color) {
    auto brush = std::make_shared<GdiObject>(GdiObject::Kind::Brush);
    brush->color = color;
    return static_cast<HBRUSH>(GdiObject::add(std::move(brush)));
}

HRGN CreateRectRgn(int x1, int y1, int x2, int y2) {
    auto region = std::make_shared<GdiObject>(GdiObject::Kind::Region);
    // Corners may come in any order: (50, 40) and (10, 20) become left 10, top 20, right 50,
    // bottom 40. Equal sides are allowed and give an empty region.
    region->rect = RECT{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
    return static_cast<HRGN>(GdiObject::add(std::move(region)));
}

int SelectClipRgn(HDC hdc, HRGN hrgn) {
    const auto context = contextOf(hdc);
    if (context == nullptr) {
        return RGN_ERROR;
    }
    // Null lifts the clip region, which is a success and not a bad handle.
    if (hrgn == nullptr) {
        context->setClipRegion(nullptr);
        return SIMPLEREGION;
    }
    const auto region = GdiObject::find(hrgn, GdiObject::Kind::Region);
    if (region == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return RGN_ERROR;
    }
    context->setClipRegion(&region->rect);
    const RECT& r = region->rect;
    // An empty region is handed to the context like any other; only the returned status tells the
    // caller that it is empty.
    return r.left < r.right && r.top < r.bottom ? SIMPLEREGION : NULLREGION;
}

// ---- Text ----

HFONT CreateFontIndirectW(const LOGFONTW* lplf) {
    // Both signs are bounded because both are valid: a positive height asks for the cell, a
    // negative one for the character height.
    if (lplf == nullptr || lplf->lfHeight > kelvor::FontFace::kMaxHeight ||
        lplf->lfHeight < -kelvor::FontFace::kMaxHeight) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto font = std::make_shared<GdiObject>(GdiObject::Kind::Font);
    font->logFont = *lplf;
    // The face is made now, not on first use as in faceOf, so that a font without one fails here.
    // The display's dpi is read at this moment and is fixed in the face.
    font->face = kelvor::FontFace::forLogFont(*lplf, kelvor::DeviceFolder::display().dpi);
    if (font->face == nullptr) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    return static_cast<HFONT>(GdiObject::add(std::move(font)));
}

BOOL GetTextMetricsW(HDC hdc, LPTEXTMETRICW lptm) {
    const auto context = contextOf(hdc);
    if (context == nullptr || lptm == nullptr) {
        return FALSE;
    }
    const auto face = faceOf(*context);
    if (face == nullptr) {
        return FALSE;
    }
    const kelvor::FontFace::Metrics& m = face->metrics();
    // Underline, strike-out and character set repeat what was asked for, while weight and slant
    // come from the face in use. A bold request met by a face that is not bold thus reports
    // FW_NORMAL.
    const LOGFONTW& asked = context->font()->logFont;
    const int dpi = kelvor::DeviceFolder::display().dpi;
    *lptm = TEXTMETRICW{};
    lptm->tmHeight = m.height;
    lptm->tmAscent = m.ascent;
    lptm->tmDescent = m.descent;
    lptm->tmInternalLeading = m.internalLeading;
    lptm->tmAveCharWidth = m.averageWidth;
    lptm->tmMaxCharWidth = m.maxWidth;
    lptm->tmWeight = face->bold() ? FW_BOLD : FW_NORMAL;
    lptm->tmDigitizedAspectX = dpi;
    lptm->tmDigitizedAspectY = dpi;
    lptm->tmFirstChar = u' ';
    lptm->tmLastChar = u'\ufffc';
    lptm->tmDefaultChar = u'\ufffd';
    lptm->tmBreakChar = u' ';
    lptm->tmItalic = face->italic() ? 1 : 0;
    lptm->tmUnderlined = asked.lfUnderline != 0 ? 1 : 0;
    lptm->tmStruckOut = asked.lfStrikeOut != 0 ? 1 : 0;
    // Variable pitch, outlines, TrueType, a face without serifs.
    lptm->tmPitchAndFamily = 0x01 | 0x02 | 0x04 | 0x20;
    lptm->tmCharSet = asked.lfCharSet;
    return TRUE;
}

BOOL GetTextExtentExPointW(HDC hdc, LPCWSTR lpszString, int cchString, int nMaxExtent, LPINT lpnFit,
                           LPINT lpnDx, LPSIZE lpSize) {
    const auto context = contextOf(hdc);
    if (context == nullptr) {
        return FALSE;
    }
    // An empty text may come with a null string, but the size is required. The length limit also
    // keeps the running sum in int: 1048576 units stay in range at up to 2047 pixels each.
    if (cchString < 0 || static_cast<size_t>(cchString) > kMaxTextUnits ||
        (cchString > 0 && lpszString == nullptr) || lpSize == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const auto face = faceOf(*context);
    if (face == nullptr) {
        return FALSE;
    }
    int extent = 0;
    int fit = 0;
    // Turns false at the first character past the limit and stays so, which makes fit the length
    // of a prefix. Advances 6, 7 and 5 with a limit of 14 give extents 6, 13 and 18, and a fit of
    // 2.
    bool fitting = true;
    for (const kelvor::TextUnit& unit :
         kelvor::codePointsOf(lpszString, static_cast<size_t>(cchString))) {
        extent += face->advance(unit.character);
        fitting = fitting && extent <= nMaxExtent;
        // A character made of two UTF-16 units writes the same extent for both and counts as two
        // in fit, so a cut at fit never splits the pair.
        for (size_t i = 0; i < unit.count; ++i) {
            if (lpnDx != nullptr) {
                lpnDx[unit.first + i] = extent;
            }
            if (fitting) {
                ++fit;
            }
        }
    }
    if (lpnFit != nullptr) {
        *lpnFit = fit;
    }
    // The size covers the whole text, not just the part that fits. Its height is the font's, even
    // for an empty text.
    lpSize->cx = extent;
    lpSize->cy = face->metrics().height;
    return TRUE;
}

UINT SetTextAlign(HDC hdc, UINT align) {
    const auto context = contextOf(hdc);
    if (context == nullptr) {
        return GDI_ERROR;
    }
    // The flags are stored unchecked; ExtTextOutW interprets them. The old value goes back so that
    // the caller can restore it.
    return std::exchange(context->textAlign, align);
}

COLORREF SetTextColor(HDC hdc, COLORREF color) {
    const auto context = contextOf(hdc);
    return context == nullptr ? CLR_INVALID : std::exchange(context->textColor, color);
}

COLORREF GetTextColor(HDC hdc) {
    const auto context = contextOf(hdc);
    return context == nullptr ? CLR_INVALID : context->textColor;
}

// This colour is used by ExtTextOutW, both for its opaque rectangle and for the text cell in
// OPAQUE mode; FillRect uses its brush instead.
COLORREF SetBkColor(HDC hdc, COLORREF color) {
    const auto context = contextOf(hdc);
    return context == nullptr ? CLR_INVALID : std::exchange(context->backgroundColor, color);
}

COLORREF GetBkColor(HDC hdc) {
    const auto context = contextOf(hdc);
    return context == nullptr ? CLR_INVALID : context->backgroundColor;
}

int SetBkMode(HDC hdc, int mode) {
    const auto context = contextOf(hdc);
    if (context == nullptr) {
        // Zero can serve as the failure value because neither mode has that value: TRANSPARENT is
        // 1 and OPAQUE is 2.
        return 0;
    }
    if (mode != TRANSPARENT && mode != OPAQUE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return std::exchange(context->backgroundMode, mode);
}

// Works in stages: measure the text, place it by the alignment flags, then under the pixel lock
// paint backgrounds, glyphs and underline in that order, and at last add the result to the text
// log. Backgrounds must come first or they would cover the glyphs.
BOOL ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* lprc, LPCWSTR lpString, UINT c,
                 const INT* lpDx) {
    const auto context = contextOf(hdc);
    if (context == nullptr) {
        return FALSE;
    }
    // No characters with a null string is valid, which lets a caller use ETO_OPAQUE merely to fill
    // a rectangle.
    if ((c > 0 && lpString == nullptr) || c > kMaxTextUnits) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const auto face = faceOf(*context);
    if (face == nullptr) {
        return FALSE;
    }
    const kelvor::FontFace::Metrics& metrics = face->metrics();
    const std::vector<kelvor::TextUnit> units =
        c > 0 ? kelvor::codePointsOf(lpString, c) : std::vector<kelvor::TextUnit>();
    // Kept from measuring for the drawing loop, so that the pen moves by the very widths that made
    // up the total used for alignment.
    std::vector<int> advances;
    advances.reserve(units.size());
    long long width = 0;
    std::string text;
    for (const kelvor::TextUnit& unit : units) {
        int advance = 0;
        if (lpDx != nullptr) {
            // lpDx has one entry for each UTF-16 unit, so a pair takes the sum of its two. With
            // entries 5, 5, 3, 4 and a pair at index 1, the advances are 5, 8 and 4, and the width
            // is 17.
            for (size_t i = 0; i < unit.count; ++i) {
                advance += lpDx[unit.first + i];
            }
        } else {
            advance = face->advance(unit.character);
        }
        advances.push_back(advance);
        width += advance;
        appendUtf8(text, unit.character);
    }

    // Placement; the reading-order flags change nothing, the text is already in display order.
    const POINT origin = context->origin();
    const UINT align = context->textAlign;
    long long left = static_cast<long long>(x) + origin.x;
    // TA_CENTER is 6 and contains the bit of TA_RIGHT, 2, so the full value must be tested first
    // or centred text would be set right-aligned. At x 100 and width 30, centring starts the text
    // at 85 and right alignment at 70.
    if ((align & TA_CENTER) == TA_CENTER) {
        left -= width / 2;
    } else if ((align & TA_RIGHT) != 0) {
        left -= width;
    }
    long long baseline = static_cast<long long>(y) + origin.y;
    // The same trap as above: TA_BASELINE, 24, contains TA_BOTTOM, 8, and must be tested before
    // it.
    if ((align & TA_BASELINE) == TA_BASELINE) {
        // y is the baseline.
    } else if ((align & TA_BOTTOM) != 0) {
        // With y 50, ascent 12 and descent 4, bottom alignment puts the baseline at 46, and top
        // alignment puts it at 62.
        baseline -= metrics.descent;
    } else {
        baseline += metrics.ascent;
    }

    // Where the whole text stands, clipped or not: its advance by the font's height.
    const RECT cell = rectAt(left, baseline - metrics.ascent, width, metrics.height);
    RECT ink{};
    bool inked = false;
    std::vector<kelvor::DrawnText::Under> under;
    // Asked once, before the lock, so that one answer holds for all glyphs of this text.
    const bool noteUnderColours = kelvor::DrawnTextLog::notesColoursUnder();
    {
        PixelLock lock(context->pixelMutex(), nullptr);
        const PixelView view = context->pixels();
        const RECT drawable = context->drawable();
        // Everything that belongs to the text is cut to this area. When it becomes empty the loop
        // below still runs but paints nothing, and the text is logged all the same.
        RECT area = drawable;
        if (view.empty()) {
            area = RECT{};
        } else if ((options & ETO_CLIPPED) != 0 && lprc != nullptr &&
                   !intersectRects(area, shifted(*lprc, origin), area)) {
            area = RECT{};
        }
        RECT fill{};
        // Filled against the drawable part, and independent of the background mode: this rectangle
        // is painted even when the mode is TRANSPARENT.
        if ((options & ETO_OPAQUE) != 0 && lprc != nullptr && !view.empty() &&
            intersectRects(shifted(*lprc, origin), drawable, fill)) {
            view.fill(fill, context->backgroundColor);
        }
        if (context->backgroundMode == OPAQUE && intersectRects(cell, area, fill)) {
            view.fill(fill, context->backgroundColor);
        }
        long long pen = left;
        for (size_t i = 0; i < units.size(); ++i) {
            const auto glyph = face->glyph(units[i].character);
            const long long glyphLeft = pen + glyph->left;
            // The glyph's top counts upwards from the baseline while y grows downwards, hence the
            // subtraction: baseline 62 and top 9 start the glyph at row 53.
            const long long glyphTop = baseline - glyph->top;
            // Moves on before the visibility test, so that glyphs clipped away, and blanks without
            // pixels, still take up their room.
            pen += advances[i];
            const RECT box = rectAt(glyphLeft, glyphTop, glyph->width, glyph->rows);
            RECT visible{};
            if (!intersectRects(box, area, visible)) {
                continue;
            }
            if (noteUnderColours) {
                noteUnderGlyph(under, view, glyph->coverage.data(), glyph->width, box, visible);
            }
            for (int py = visible.top; py < visible.bottom; ++py) {
                const uint8_t* coverage = glyph->coverage.data() +
                                          static_cast<size_t>(py - box.top) * glyph->width +
                                          (visible.left - box.left);
                // Both stay -1 for a row in which nothing is painted, and such a row must not
                // enlarge the ink rectangle.
                int first = -1;
                int last = -1;
                view.blendRow(py, visible.left, visible.right, coverage, context->textColor, first,
                              last);
                if (first >= 0) {
                    growInk(ink, inked, first, py);
                    growInk(ink, inked, last, py);
                }
            }
        }
        // Spans the whole advance width, so blanks are underlined too, and is cut to the same area
        // as the glyphs.
        if (context->font()->logFont.lfUnderline != 0) {
            const RECT line =
                rectAt(left, baseline + metrics.underlineOffset, width, metrics.underlineThickness);
            RECT visible{};
            if (intersectRects(line, area, visible)) {
                view.fill(visible, context->textColor);
                // Two opposite corners are enough for a filled rectangle. The second is one less
                // each way because right and bottom lie just outside it.
                growInk(ink, inked, visible.left, visible.top);
                growInk(ink, inked, visible.right - 1, visible.bottom - 1);
            }
        }
    }
    kelvor::DrawnText drawn;
    drawn.text = std::move(text);
    drawn.surface = context->surfaceName();
    // The caller's reference point in surface coordinates, before alignment, so for centred or
    // right-aligned text it is not the left edge; cell gives that.
    drawn.position = POINT{static_cast<LONG>(x + origin.x), static_cast<LONG>(y + origin.y)};
    // Stays all zero when nothing was painted, for instance when the text was clipped away.
    drawn.ink = ink;
    drawn.cell = cell;
    drawn.colour = context->textColor;
    drawn.under = std::move(under);
    kelvor::DrawnTextLog::append(std::move(drawn));
    return TRUE;
}

// ---- Palettes ----

HPALETTE CreatePalette(const LOGPALETTE* plpal) {
    if (plpal == nullptr || plpal->palVersion != 0x300 || plpal->palNumEntries == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto palette = std::make_shared<GdiObject>(GdiObject::Kind::Palette);
    // Copies the entries, so the caller may release its structure afterwards. It must really hold
    // palNumEntries of them, as that count is taken at its word.
    palette->entries.assign(plpal->palPalEntry, plpal->palPalEntry + plpal->palNumEntries);
    return static_cast<HPALETTE>(GdiObject::add(std::move(palette)));
}

UINT GetPaletteEntries(HPALETTE hpal, UINT iStart, UINT nEntries, LPPALETTEENTRY lppe) {
    const auto palette = GdiObject::find(hpal, GdiObject::Kind::Palette);
    if (palette == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    const size_t size = palette->entries.size();
    // Without a buffer the call only reports how many entries there are, whatever iStart and
    // nEntries say.
    if (lppe == nullptr) {
        return static_cast<UINT>(size);
    }
    if (iStart >= size) {
        return 0;
    }
    // The check above keeps this unsigned subtraction from wrapping. Of 256 entries, 20 asked for
    // from index 250 give 6.
    const size_t count = std::min<size_t>(nEntries, size - iStart);
    std::copy_n(palette->entries.begin() + iStart, count, lppe);
    return static_cast<UINT>(count);
}

UINT GetNearestPaletteIndex(HPALETTE h, COLORREF color) {
    const auto palette = GdiObject::find(h, GdiObject::Kind::Palette);
    if (palette == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return CLR_INVALID;
    }
    UINT best = 0;
    // Negative means that no entry has been compared yet, so the first is always taken. Real
    // distances run from 0 to 3 * 255 * 255 = 195075.
    long bestDistance = -1;
    for (size_t i = 0; i < palette->entries.size(); ++i) {
        const PALETTEENTRY& e = palette->entries[i];
        const long dr = static_cast<long>(e.peRed) - GetRValue(color);
        const long dg = static_cast<long>(e.peGreen) - GetGValue(color);
        const long db = static_cast<long>(e.peBlue) - GetBValue(color);
        // The squared distance in red, green and blue, without weights. For a wanted red of 200,
        // black lies at 40000 and full red at 55 * 55 = 3025, so full red wins.
        const long distance = dr * dr + dg * dg + db * db;
        // Strictly nearer only: a tie keeps the lower index.
        if (bestDistance < 0 || distance < bestDistance) {
            best = static_cast<UINT>(i);
            bestDistance = distance;
        }
    }
    return best;
}
