/*
 * Shows the dialog model's question and turns a soft key or the select key into a call on the
 * model's choice listener. init makes the two commands without labels; refresh fills in their
 * labels and the message, and a size change wraps the message again. Wrapping and painting both
 * take their font from textFont(), so the line breaks fit the text as drawn.
 */
#include "screens/Screen4.h"

#include "core/api/DialogListener.h"
#include "core/api/NavigatorCore.h"
#include "platform/Font.h"
#include "platform/Graphics.h"
#include "screens/DialogModel.h"
#include "screens/ScreenFonts.h"
#include "ui/Command.h"
#include "ui/text/TextFormatter.h"

namespace kelvor {

Screen4::Screen4(NavigatorCore& core, DialogModel& model)
    : ScrollTextScreen(core, kScreenId, String()), model_(model) {
    setMenuValue(kCommandStyle);
    setScreenFont(ScreenFonts::standard(core.uiConfig()));
}

// The commands leave the screen before first_ and second_ destroy them.
Screen4::~Screen4() { removeAllCommands(); }

void Screen4::init() {
    wrapped_.allocateLines(kMaxLines);
    first_ = std::make_unique<Command>(String(u""), Command::kOtherSoftKey, kFirstPriority);
    second_ = std::make_unique<Command>(String(u""), Command::kRightSoftKey, kSecondPriority);
    addCommand(first_.get());
    addCommand(second_.get());
}

Font* Screen4::textFont() const {
    return model_.choiceFont() != nullptr ? model_.choiceFont() : font_;
}

void Screen4::wrapMessage() {
    // The inset of 10 matches the left edge of 5 used in painting: a text width of 230 gives lines
    // of up to 220, from x 5 to 225.
    wrapped_.setText(model_.messageText());
    (void)owner_.textFormatter().wrapText(wrapped_, textFont(), kMaxLines, textWidth() - kTextInset,
                                          true);
}

void Screen4::refresh() {
    if (first_ == nullptr) {
        return;
    }
    first_->setLabel(String(owner_.textFormatter().textById(model_.firstTextId())));
    second_->setLabel(String(owner_.textFormatter().textById(model_.secondTextId())));
    wrapMessage();
    refreshSoftKeys();
}

void Screen4::onShow() {
    if (model_.sound()) {
        (void)owner_.playSound(kSound);
    }
    focusButtonById(-1);
}

void Screen4::onCommand(Command* command) {
    DialogListener* listener = model_.choiceListener();
    // After a reset the model has no listener: the buttons then do nothing.
    if (command == nullptr || listener == nullptr) {
        return;
    }
    if (command == first_.get()) {
        listener->onAnswer(0, 0);
    } else if (command == second_.get()) {
        // Declining arrives as onClose, not as onAnswer with another value.
        listener->onClose();
    }
}

void Screen4::onSelect(int32_t phase, int32_t key) {
    if (phase == 1) {
        if (DialogListener* listener = model_.choiceListener()) {
            listener->onAnswer(0, 0);
        }
    }
    // The base class still gets the event after the listener has answered, so the listener must
    // not destroy this screen inside onAnswer.
    ScrollTextScreen::onSelect(phase, key);
}

void Screen4::setSize(int32_t width, int32_t height) {
    ScrollTextScreen::setSize(width, height);
    wrapMessage();
}

void Screen4::paintBody(Graphics& graphics) {
    int32_t end = textEnd();
    if (beginTextPaint(graphics)) {
        Font* font = textFont();
        graphics.setFont(font);
        graphics.setColor(textColour);
        const int32_t lineHeight = font != nullptr ? font->getHeight() : 0;
        if (model_.centred()) {
            // Three lines of 20 make a block of 70; in a viewport of 200 that leaves 130, so the
            // text starts at y 65. A block taller than the viewport starts at 0, which keeps its
            // first line reachable.
            const int32_t block = wrapped_.lineCount() * lineHeight + kBlockExtra;
            const int32_t spare = viewportHeight() - block;
            end = paintText(wrapped_, 0, spare > 0 ? spare / 2 : 0, lineHeight, true);
        } else {
            end = paintText(wrapped_, kTextLeft, 0, lineHeight, false);
        }
    }
    paintFrame(graphics, end);
}

}  // namespace kelvor
