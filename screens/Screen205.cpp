/*
 * Shows a wrapped message below an icon and reports the chosen button to the handler the screen
 * was opened with. The handler is used through its ServerReplySource side; if it has none, source_
 * stays null, the texts are empty and both answers go back one screen. refresh reads buttons,
 * message and title from the source again, while a size change only wraps the message anew. Soft
 * keys and dialog results meet in answerFirst and answerSecond.
 */
#include "screens/Screen205.h"

#include "core/api/NavigatorCore.h"
#include "platform/Font.h"
#include "platform/Graphics.h"
#include "screens/ScreenFonts.h"
#include "screens/ServerReplySource.h"
#include "ui/Command.h"
#include "ui/HandlerBase.h"
#include "ui/text/TextFormatter.h"
#include "ui/text/UiConfig.h"

namespace kelvor {

Screen205::Screen205(NavigatorCore& core, HandlerBase* handler)
    : ScrollTextScreen(core, kScreenId, String()),
      source_(dynamic_cast<ServerReplySource*>(handler)) {
    setMenuValue(kCommandStyle);
    // The title first: the screen's font then sizes the title's band to itself (a band sized
    // for another font lets a title's descenders, as of "Neuigkeiten", reach into the frame).
    setTitle(text(&ServerReplySource::replyTitle), kAlignCentre);
    setScreenFont(ScreenFonts::text(core.uiConfig()));
}

Screen205::~Screen205() { removeAllCommands(); }

String Screen205::text(String (ServerReplySource::*read)() const) const {
    // The getter to call comes in as a member pointer, so the null source and the null text are
    // dealt with here for the title, the labels and the message alike.
    const String value = source_ != nullptr ? (source_->*read)() : String();
    return value.isNull() ? String(u"") : value;
}

void Screen205::addButtons() {
    first_->setLabel(text(&ServerReplySource::firstButtonLabel));
    addCommand(first_.get());
    if (source_ != nullptr && source_->hasTwoButtons()) {
        // Made when first needed and then kept. A later reply with one button leaves the object in
        // place but does not add it to the screen.
        if (second_ == nullptr) {
            second_ =
                std::make_unique<Command>(String(u""), Command::kRightSoftKey, kButtonPriority);
        }
        second_->setLabel(text(&ServerReplySource::secondButtonLabel));
        addCommand(second_.get());
    }
}

void Screen205::init() {
    first_ = std::make_unique<Command>(String(u""), Command::kOtherSoftKey, kButtonPriority);
    addButtons();
}

void Screen205::wrapMessage() {
    wrapped_.setText(text(&ServerReplySource::replyText));
    (void)owner_.textFormatter().wrapText(wrapped_, font_, kMaxLines, textWidth(), true);
}

void Screen205::refresh() {
    if (first_ == nullptr) {
        return;
    }
    // The old commands come off first, otherwise a second button would stay on the screen after a
    // reply that has just one.
    removeAllCommands();
    addButtons();
    wrapMessage();
    getImage(icon_, kIconImage);
    setTitle(text(&ServerReplySource::replyTitle), kAlignCentre);
    refreshSoftKeys();
}

void Screen205::answerFirst() {
    if (source_ != nullptr) {
        // The first button is the dismissing answer; accepting is left to the second.
        source_->onScreenDismissed(true);
    } else {
        (void)owner_.goBack(1);
    }
}

void Screen205::answerSecond() {
    if (source_ != nullptr) {
        source_->onScreenAccepted();
    } else {
        (void)owner_.goBack(1);
    }
}

void Screen205::onCommand(Command* command) {
    if (command == nullptr) {
        return;
    }
    if (command == first_.get()) {
        answerFirst();
    } else if (command == second_.get()) {
        answerSecond();
    } else {
        ScrollTextScreen::onCommand(command);
    }
}

void Screen205::onDialogResult(int32_t buttonIndex) {
    if (buttonIndex == 0) {
        answerFirst();
    } else if (buttonIndex == 1) {
        answerSecond();
    }
}

void Screen205::onShow() { setDigitCapture(true); }

void Screen205::onHide() {
    icon_.reset();
    ScrollTextScreen::onHide();
}

void Screen205::setSize(int32_t width, int32_t height) {
    ScrollTextScreen::setSize(width, height);
    // The base class takes the new size first, because the wrapping reads textWidth().
    wrapMessage();
}

void Screen205::paintBody(Graphics& graphics) {
    int32_t end = textEnd();
    if (beginTextPaint(graphics)) {
        graphics.setFont(font_);
        graphics.setColor(textColour);
        const int32_t fontHeight = font_ != nullptr ? font_->getHeight() : 0;
        int32_t iconHeight = 0;
        if (icon_.get() != nullptr) {
            iconHeight = icon_->getHeight();
            graphics.drawImage(icon_.get(), textWidth() / 2, 0,
                               Graphics::kHCenter | Graphics::kTop);
        }
        // With an icon 40 high and a font height of 16 the text starts at 40 + 15 / 2 = 47, and
        // its lines are 15 apart.
        end = paintText(wrapped_, kTextX, iconHeight + (fontHeight - 1) / 2, fontHeight - 1, false);
    }
    paintFrame(graphics, end);
}

}  // namespace kelvor
