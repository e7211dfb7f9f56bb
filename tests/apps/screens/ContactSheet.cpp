/*
 * Collects screen pictures in memory and lays them out in one labelled grid, which is written as a
 * PNG. Adding a shot only stores it; fonts, layout and drawing wait until the write, so the grid
 * fits however many shots there are by then. The shots are kept afterwards, and a later write
 * draws all of them again.
 */
#include "tests/apps/screens/ContactSheet.h"

#include <algorithm>
#include <span>

#include "platform/Font.h"
#include "platform/winapi/png/PngFile.h"
#include "platform/wince/WinFont.h"
#include "platform/wince/WinGraphics.h"

namespace kelvor {

namespace {

// Screens in a row: about a wide monitor's width of the small screens.
constexpr int32_t kColumns = 8;
constexpr int32_t kGap = 12;
// Between a label and the screen under it.
constexpr int32_t kLabelGap = 3;
constexpr int32_t kSheetColour = 0x505050;
constexpr int32_t kLabelColour = 0xffffff;

}  // namespace

ContactSheet::ContactSheet(int32_t screenWidth, int32_t screenHeight)
    : width_(screenWidth), height_(screenHeight) {}

void ContactSheet::add(const std::string& label, std::vector<uint16_t> pixels) {
    // The size is not checked here: drawing reads rows of width_ pixels, so a shot must hold
    // width_ * height_ of them.
    shots_.push_back(Shot{label, std::move(pixels)});
}

bool ContactSheet::write(const std::string& path) const {
    if (shots_.empty()) {
        return false;
    }
    // Declared before the sheet, which gets only a raw pointer to it, so the font is destroyed
    // last.
    std::unique_ptr<WinFont> font = WinFont::create(Font::kBold, Font::kSizeMedium);
    if (font == nullptr) {
        return false;
    }
    // The label's line whole above its screen, which is drawn after it.
    const int32_t labelHeight = font->getHeight() + kLabelGap;
    const int32_t count = static_cast<int32_t>(shots_.size());
    const int32_t columns = std::min(kColumns, count);
    // Rounds up, so a part-filled last row still gets its height: 10 shots in 8 columns make (10 +
    // 7) / 8 = 2 rows. The divisor is at least 1 because an empty sheet has already returned.
    const int32_t rows = (count + columns - 1) / columns;
    const int32_t cellWidth = width_ + kGap;
    const int32_t cellHeight = height_ + labelHeight + kGap;
    // Each cell carries the gap on its right, and this adds the one at the left edge: 8 screens of
    // 240 give 8 * 252 + 12 = 2028.
    const int32_t sheetWidth = columns * cellWidth + kGap;
    const int32_t sheetHeight = rows * cellHeight + kGap;
    std::unique_ptr<WinGraphics> sheet =
        WinGraphics::create(nullptr, sheetWidth, sheetHeight, false);
    if (sheet == nullptr) {
        return false;
    }
    sheet->setColor(kSheetColour);
    sheet->fillRect(0, 0, sheetWidth, sheetHeight);
    sheet->setFont(font.get());
    for (int32_t i = 0; i < count; ++i) {
        const Shot& shot = shots_[static_cast<size_t>(i)];
        const int32_t x = kGap + (i % columns) * cellWidth;
        const int32_t y = kGap + (i / columns) * cellHeight;
        // Widens byte by byte without decoding UTF-8, so labels need to be plain ASCII.
        const std::u16string label(shot.label.begin(), shot.label.end());
        sheet->setColor(kLabelColour);
        sheet->drawChars(label.data(), 0, static_cast<int32_t>(label.size()), x, y,
                         Graphics::kLeft | Graphics::kTop);
        sheet->drawRgb565(shot.pixels, 0, width_, x, y + labelHeight, width_, height_);
    }
    // Counted in pixels, and passed on beside the width because a row in memory may be longer than
    // the visible one.
    const int32_t stride = sheet->getRowStride();
    return writePng(
        path, std::span<const uint16_t>(sheet->pixels(), static_cast<size_t>(stride) * sheetHeight),
        sheetWidth, sheetHeight, stride);
}

}  // namespace kelvor
