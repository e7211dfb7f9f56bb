/*
 * Shows the handler's displayed alternative as wrapped text with right-aligned icons below it.
 * onShow copies the flag byte and the text and loads the icons, so painting works from these
 * members without asking the handler again. The text is wrapped on show and on resize, while
 * paintBody places text and icons at each paint and passes the bottom of the content to
 * paintFrame.
 */
#include "screens/Screen506.h"

#include <algorithm>

#include "core/api/NavigatorCore.h"
#include "foundation/TextTable.h"
#include "navigation/messages/RouteAlternative.h"
#include "navigation/session/RoutePlanHandler.h"
#include "platform/Font.h"
#include "platform/Graphics.h"
#include "screens/ScreenFonts.h"
#include "ui/SysCanvas.h"
#include "ui/text/TextFormatter.h"
#include "ui/text/UiConfig.h"

namespace kelvor {

Screen506::Screen506(NavigatorCore& core, RoutePlanHandler& handler)
    : ScrollTextScreen(core, kScreenId, core.textTable().getText(kTextTitle)), handler_(handler) {
    setScreenFont(ScreenFonts::text(core.uiConfig()));
}

Screen506::~Screen506() { removeAllCommands(); }

void Screen506::init() {
    text_ = String();
    description_.reset();
    for (SharedRef<Image>& icon : icons_) {
        icon.reset();
    }
    flags_ = 0;
    if (SysCanvas* canvas = owner_.getCanvas()) {
        addCommand(canvas->command(SysCanvas::kBack));
    }
}

int32_t Screen506::margin() const {
    // Adding 50 rounds to the nearest pixel: a base unit of 100 gives 450 / 100 = 4, and 113 gives
    // 502 / 100 = 5.
    return (ScreenFonts::baseSizeUnit(owner_.uiConfig()) * 4 + 50) / 100;
}

void Screen506::wrapDescription() {
    description_ = owner_.textFormatter().wrapNewText(text_.toSharedString(),
                                                      ScreenFonts::text(owner_.uiConfig()),
                                                      kMaxLines, textWidth() - kInset);
}

void Screen506::onShow() {
    const RouteAlternative* alternative = handler_.displayed();
    flags_ = alternative != nullptr ? alternative->secondByte : 0;
    text_ = alternative != nullptr && !alternative->secondText.isNull() ? alternative->secondText
                                                                        : String(u"");
    wrapDescription();
    for (int32_t bit = 0; bit < kIcons; ++bit) {
        SharedRef<Image>& icon = icons_[static_cast<size_t>(bit)];
        // Without the reset, a clear bit would keep the previous alternative's icon. Flags of 5
        // load pictures 80 and 141 and leave the other two slots empty.
        icon.reset();
        if ((flags_ & (1U << bit)) != 0) {
            owner_.getSpecialImage(icon, kIconIds[static_cast<size_t>(bit)]);
        }
    }
}

void Screen506::setSize(int32_t width, int32_t height) {
    ScrollTextScreen::setSize(width, height);
    // The base already has the new size, so the text wraps to the new width; null means nothing
    // has been wrapped since init.
    if (description_ != nullptr) {
        wrapDescription();
    }
}

void Screen506::paintBody(Graphics& graphics) {
    int32_t end = textEnd();
    if (beginTextPaint(graphics)) {
        Font* font = ScreenFonts::text(owner_.uiConfig());
        const int32_t m = margin();
        graphics.setFont(font);
        graphics.setColor(textColour);
        int32_t y = m;
        if (description_ != nullptr) {
            y = paintText(*description_, m, m, (font != nullptr ? font->getHeight() : 0) - 1,
                          false);
        }
        end = y;
        // In text coordinates: the origin sits at the viewport's left edge.
        const int32_t right = width_ - 2 * m - translateX_;
        int32_t x = right;
        // With m = 4 and a viewport 300 high, text ending at 120 puts the row at max(124, 200) =
        // 200, and text ending at 250 puts it at 254.
        int32_t rowY = std::max(y + m, viewportHeight() * 2 / 3);
        int32_t lastHeight = 0;
        bool rowStarted = false;
        for (const SharedRef<Image>& icon : icons_) {
            if (icon.get() == nullptr) {
                continue;
            }
            const int32_t w = icon->getWidth();
            // With width_ 240, m = 4 and translateX_ 0, right is 232. Icons 100 wide get right
            // edges 232 and 128; a third would begin at 24 - 100 = -76, so it starts a new row.
            if (rowStarted && x - w < m) {
                rowY += lastHeight + m;
                x = right;
            }
            graphics.drawImage(icon.get(), x, rowY, Graphics::kRight | Graphics::kTop);
            lastHeight = icon->getHeight();
            end = std::max(end, rowY + lastHeight);
            x -= w + m;
            rowStarted = true;
        }
    }
    paintFrame(graphics, end);
}

}  // namespace kelvor
