#pragma once
// One drawing object behind an HGDIOBJ: a bitmap (DIB section), pen, brush, font, region or
// palette, with the fields of its kind. Handles come from one table for the process; values are
// never reused. The table also counts in how many device contexts each object is selected, so
// that an object in use is not deleted, and keeps the stock objects, which are never freed.

#include <windows.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/winapi/src/PixelView.h"

namespace kelvor {

class FontFace;

class GdiObject {
public:
    enum class Kind { Bitmap, Pen, Brush, Font, Region, Palette };

    explicit GdiObject(Kind kind) : kind(kind) {}

    const Kind kind;
    // Set by the table.
    HGDIOBJ handle = nullptr;
    bool stock = false;

    // Pen and brush: the colour; a hollow brush paints nothing.
    COLORREF color = 0;
    bool hollow = false;
    // Region: one rectangle.
    RECT rect{};
    // Bitmap: the rows (owned, 32-bit aligned) and the view of them.
    std::vector<uint32_t> storage;
    PixelView pixels;
    // Font: what was asked for, and the face that draws it.
    LOGFONTW logFont{};
    std::shared_ptr<FontFace> face;
    // Palette.
    std::vector<PALETTEENTRY> entries;

    // ---- The table ----
    static HGDIOBJ add(std::shared_ptr<GdiObject> object);
    // Null for a value that names no object (of that kind).
    static std::shared_ptr<GdiObject> find(HGDIOBJ handle);
    static std::shared_ptr<GdiObject> find(HGDIOBJ handle, Kind kind);
    // Null for a number that is not a stock object. kDefaultBitmap is the 1 x 1 bitmap that
    // memory device contexts start with; GetStockObject does not give it out.
    static constexpr int kDefaultBitmap = -1;
    static std::shared_ptr<GdiObject> stockObject(int index);
    // Counts a selection into a device context. False when the object was deleted meanwhile,
    // or is a bitmap already selected into another device context.
    [[nodiscard]] static bool retain(const std::shared_ptr<GdiObject>& object);
    static void release(const std::shared_ptr<GdiObject>& object);
    // DeleteObject: false for an unknown handle or an object still selected; a stock object
    // stays and counts as deleted.
    [[nodiscard]] static bool remove(HGDIOBJ handle);

private:
    int selections_ = 0;
};

}  // namespace kelvor
