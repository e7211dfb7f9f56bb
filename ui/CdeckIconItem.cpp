/*
 * Measures and draws a row whose label either shares its first line with a side text or starts one
 * line lower. layoutFor makes that choice, wraps the label and fixes the height. paint works out
 * its horizontal positions again from the stored width and flag, so the sums in the two methods
 * have to change together.
 */
#include "ui/CdeckIconItem.h"

#include <algorithm>

#include "core/api/NavigatorCore.h"
#include "platform/Font.h"
#include "platform/Graphics.h"
#include "platform/Image.h"
#include "ui/ListScreen.h"
#include "ui/text/TextFormatter.h"
#include "ui/text/UiConfig.h"

namespace kelvor {

CdeckIconItem::CdeckIconItem(ListScreen& screen, int32_t width, SharedRef<Image>& picture,
                             const SharedString& sideText, const SharedString& text,
                             int32_t itemNumber)
    : CdeckItem(screen, itemNumber),
      sideText_(sideText),
      formatter_(screen.owner().textFormatter()),
      configuration_(screen.owner().uiConfig()) {
    // layoutFor does its own measuring and does not go through CdeckItem::layout, which would
    // otherwise settle the kind, so it is set here.
    kind = kListItem;
    image = std::move(picture);
    layoutFor(width, text);
}

CdeckIconItem::~CdeckIconItem() = default;

void CdeckIconItem::layoutFor(int32_t w, const SharedString& text) {
    width_ = static_cast<int16_t>(w);
    setLabelText(text);
    int32_t h = 0;
    int32_t available = w - 8;
    const Font* itemFont = configuration_.defaultItemFont();
    if (const Image* picture = image.get(); picture != nullptr) {
        available -= picture->getWidth();
        h = picture->getHeight() + 4;
    }
    // Beside the side text where the label stands whole there; under it, across the row's
    // width after the image, where a narrow screen would break its words.
    labelBelow_ = false;
    if (!sideText_.isNull()) {
        const int32_t beside = available - (textWidth(itemFont, sideText_) + 2);
        // For a width of 176, an image 16 wide and a side text 40 wide, the label has 110 pixels
        // beside the side text or 150 under it. It moves under only when that makes it fit whole;
        // a label that fits neither way stays beside.
        labelBelow_ = !formatter_.fitsWhole(text, itemFont, kMaxLabelLines, beside) &&
                      formatter_.fitsWhole(text, itemFont, kMaxLabelLines, available - 2);
        if (!labelBelow_) {
            available = beside;
        }
    }
    const int32_t lines = formatter_.wrapText(wrapped, itemFont, kMaxLabelLines, available, true);
    const int32_t lineHeight = itemFont != nullptr ? itemFont->getHeight() : 0;
    // Three label lines of 12 pixels under a side text need (3 + 1) * 12 + 4 = 52 pixels; a taller
    // image wins.
    h = std::max(h, (lines + (labelBelow_ ? 1 : 0)) * lineHeight + 4);
    height_ = static_cast<int16_t>(std::clamp(h, 0, 0x7FFF));
}

void CdeckIconItem::relayout(int32_t /*width*/, bool /*rewrap*/) {
    layoutFor(screen().listWidth(false), label);
}

void CdeckIconItem::paint(Graphics& graphics, int32_t h, bool focused) {
    Font* itemFont = configuration_.defaultItemFont();
    const bool leftToRight = configuration_.uiLeftToRight();
    graphics.setFont(itemFont);
    if (focused) {
        graphics.setColor(configuration_.colour(UiConfig::Colour::kFocus));
        graphics.fillRect(0, 0, width_ + 1, h);
    }
    const int32_t sideWidth = sideText_.isNull() ? 0 : textWidth(itemFont, sideText_);
    int32_t x = leftToRight ? 2 : width_ - 2;
    if (const Image* picture = image.get(); picture != nullptr) {
        graphics.drawImage(picture, x, 2,
                           Graphics::kTop | (leftToRight ? Graphics::kLeft : Graphics::kRight));
        // With an image 16 wide and a side text 40 wide, left to right, x becomes 62. The side
        // text ends there, a label beside it starts at 66, and a label below starts at 62 - 40 =
        // 22.
        const int32_t step = picture->getWidth() + sideWidth + 4;
        x += leftToRight ? step : -step;
    }
    // Where the label starts: under the side text, the side text's own start.
    const int32_t labelX =
        leftToRight ? std::max(2, x - sideWidth) : std::min(width_ - 2, x + sideWidth);
    graphics.setColor(configuration_.colour(highlighted_ ? UiConfig::Colour::kHighlightedRowText
                                                         : UiConfig::Colour::kRowText));
    if (!sideText_.isNull()) {
        const int32_t column = columnText.isNull() ? 0 : textWidth(itemFont, columnText);
        x += leftToRight ? column : -column;
        graphics.drawString(sideText_, x, 2,
                            Graphics::kTop | (leftToRight ? Graphics::kRight : Graphics::kLeft));
        x += leftToRight ? 4 : -5;
    }
    const int32_t lineHeight = itemFont != nullptr ? itemFont->getHeight() : 0;
    const int32_t anchor = Graphics::kTop | (leftToRight ? Graphics::kLeft : Graphics::kRight);
    if (wrapped.rewind()) {
        const int32_t left = labelBelow_ ? labelX : x;
        // The loop condition does the drawing, and a negative result ends it, so the body stays
        // empty.
        for (int32_t y = labelBelow_ ? 2 + lineHeight : 2;
             wrapped.drawNextLine(graphics, left, y, anchor) >= 0; y += lineHeight) {
        }
    }
    paintFrame(graphics, h, kFrameColour);
    if (highlighted_) {
        // Limited to the clip as in paintFrame, so a partly scrolled row still shows a closed
        // frame; the second rectangle sits one pixel inside the first.
        const int32_t top = std::max(0, graphics.getClipY());
        const int32_t bottom = std::min(h, graphics.getClipY() + graphics.getClipHeight() - 1);
        const int32_t visible = bottom - top;
        graphics.drawRect(0, top, width_, visible);
        graphics.drawRect(1, top + 1, width_ - 2, visible - 2);
    }
}

}  // namespace kelvor
