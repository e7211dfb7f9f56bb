/*
 * Shows the detail text and picture held by the controller. onShow wraps the text and takes the
 * picture, and paintBody draws from these stored copies without asking the controller again. A
 * size change wraps the text anew but keeps the picture.
 */
#include "screens/Screen901.h"

#include "cdeck/CdeckController.h"
#include "core/api/NavigatorCore.h"
#include "platform/Font.h"
#include "platform/Graphics.h"
#include "screens/ScreenFonts.h"
#include "ui/SysCanvas.h"
#include "ui/text/TextFormatter.h"

namespace kelvor {

Screen901::Screen901(NavigatorCore& core, CdeckController& controller)
    : ScrollTextScreen(core, kScreenId, String("")), controller_(controller) {
    // The same font that wrap measures with and paintBody draws with; if they differed, lines
    // could overrun the width.
    setScreenFont(ScreenFonts::text(core.uiConfig()));
}

// The back command is the canvas' own: it is only taken off, never deleted.
Screen901::~Screen901() { removeAllCommands(); }

void Screen901::init() {
    setMenuValue(kCommandStyle);
    if (SysCanvas* canvas = owner_.getCanvas()) {
        addCommand(canvas->command(SysCanvas::kBack));
    }
}

void Screen901::onShow() {
    wrap();
    image_ = controller_.detailImage();
}

void Screen901::wrap() {
    const String& detail = controller_.detailText();
    // The text is read from the controller at every wrap, so a resize also picks up a changed one.
    // Null becomes empty.
    text_.setText(detail.isNull() ? String("") : detail);
    (void)owner_.textFormatter().wrapText(text_, ScreenFonts::text(owner_.uiConfig()), kMaxLines,
                                          textWidth(), true);
}

void Screen901::setSize(int32_t width, int32_t height) {
    ScrollTextScreen::setSize(width, height);
    wrap();
}

void Screen901::paintBody(Graphics& graphics) {
    int32_t end = textEnd();
    if (beginTextPaint(graphics)) {
        Font* font = ScreenFonts::text(owner_.uiConfig());
        graphics.setFont(font);
        graphics.setColor(textColour);
        int32_t top = 0;
        if (image_.get() != nullptr) {
            graphics.drawImage(image_.get(), textWidth() / 2, 0,
                               Graphics::kHCenter | Graphics::kTop);
            // A picture 40 pixels high makes the text start at 40.
            top = image_->getHeight();
        }
        const int32_t lineHeight = (font != nullptr ? font->getHeight() : 0) - 1;
        // The x passed is the middle of the text area, as for the picture.
        end = paintText(text_, textWidth() / 2, top, lineHeight, true);
    }
    paintFrame(graphics, end);
}

}  // namespace kelvor
