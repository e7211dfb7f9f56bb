/*
 * Wraps the source's message to the panel width and paints it in the scrolling frame. show()
 * creates the wrapped text, wrap() fills it, again after a resize, and paintBody() draws it.
 * hide() frees it, which is why wrap() and paintBody() test for null.
 */
#include "screens/CdeckMessageScreen.h"

#include "cdeck/CdeckMessageSource.h"
#include "core/api/NavigatorCore.h"
#include "platform/Font.h"
#include "platform/Graphics.h"
#include "screens/ScreenFonts.h"
#include "ui/SysCanvas.h"
#include "ui/text/TextFormatter.h"

namespace kelvor {

CdeckMessageScreen::CdeckMessageScreen(NavigatorCore& core, CdeckMessageSource& source)
    : ScrollTextScreen(core, kScreenId, String()), source_(source) {
    setMenuValue(kCommandStyle);
    if (SysCanvas* canvas = owner_.getCanvas()) {
        addCommand(canvas->command(SysCanvas::kBack));
    }
}

// The back command is the canvas' own: it is only taken off, never deleted.
CdeckMessageScreen::~CdeckMessageScreen() { removeAllCommands(); }

void CdeckMessageScreen::show() {
    if (!text_) {
        text_ = std::make_unique<WrappedText>();
    }
    ScrollTextScreen::show();
    setTitle(source_.messageScreenTitle(), kTitleCentred);
    wrap();
}

void CdeckMessageScreen::wrap() {
    if (!text_) {
        return;
    }
    // The source is read again on each wrap, so a resize also picks up a changed message. With a
    // text width of 240 the lines get 232, leaving 4 on either side of a text that starts at 4.
    text_->setText(source_.messageScreenText());
    (void)owner_.textFormatter().wrapText(*text_, ScreenFonts::text(owner_.uiConfig()), kMaxLines,
                                          textWidth() - kInset, true);
}

void CdeckMessageScreen::setSize(int32_t width, int32_t height) {
    ScrollTextScreen::setSize(width, height);
    wrap();
}

void CdeckMessageScreen::paintBody(Graphics& graphics) {
    // This end stands when no text is painted, because the frame is drawn in either case.
    int32_t end = textEnd();
    if (beginTextPaint(graphics) && text_) {
        Font* font = ScreenFonts::text(owner_.uiConfig());
        const int32_t lineHeight = (font != nullptr ? font->getHeight() : 0) - 1;
        graphics.setFont(font);
        graphics.setColor(textColour);
        end = paintText(*text_, kTextX, kTextY, lineHeight, false);
    }
    paintFrame(graphics, end);
}

void CdeckMessageScreen::hide() {
    ScrollTextScreen::hide();
    // The next message starts at its top.
    scrollOffset_ = 0;
    text_.reset();
}

}  // namespace kelvor
