/*
 * Carries out what screens share: geometry, title, commands, popup, key routing and painting.
 * show() makes the screen current, runs onShow(), sends the gathered commands to the canvas and
 * only then starts a popup asked for meanwhile; hide() undoes this. Key codes pass through
 * routeKey() to the direction, select and plain-key handlers, and chosen commands through
 * dispatchCommand() to the owner or onCommand(). layoutTitle() leaves a font and a fitted text
 * that paintTitle() draws, so a change of width, font or title has to run it again. The canvas
 * attached to the screen is preferred to the owner's in most steps, and either may be null.
 */
#include "ui/UiComponent.h"

#include "core/api/NavigatorCore.h"
#include "platform/Font.h"
#include "platform/Graphics.h"
#include "platform/Image.h"
#include "ui/CanvasBar.h"
#include "ui/CanvasMenu.h"
#include "ui/CanvasPopup.h"
#include "ui/Command.h"
#include "ui/KeyRepeatTimer.h"
#include "ui/SysCanvas.h"
#include "ui/text/TextFormatter.h"
#include "ui/text/UiConfig.h"

#include <algorithm>

namespace kelvor {

namespace {

// The font screens use for titles and text unless they pick another.
constexpr int32_t kDefaultFontIndex = 0;

// 0, 1 and 4 are not accepted: in onKey they clear the buffer, as any key that is no digit does.
bool isAppendingDigit(int32_t code) {
    switch (code) {
        case '2':
        case '3':
        case '5':
        case '6':
        case '7':
        case '8':
        case '9':
            return true;
        default:
            return false;
    }
}

}  // namespace

// canvas_ is still null here, so the sizes come from the owner's canvas; without one they stay 0
// until setSize. The font has to be set before contentTop_ and layoutTitle(), which both read it.
UiComponent::UiComponent(NavigatorCore& owner, int32_t screenId)
    : owner_(owner), screenId_(screenId) {
    const UiConfig& config = owner_.uiConfig();
    SysCanvas* canvas = owner_.getCanvas();
    if (canvas != nullptr) {
        width_ = canvas->width();
        height_ = canvas->height();
        CanvasBar* bar = canvas->defaultBar();
        contentHeight_ = height_ - (bar != nullptr ? bar->height() : 0);
        backgroundImage = canvas->backgroundImage();
        if (canvas->titleStripImage()) {
            titleStripHeight_ = canvas->titleStripImage()->getHeight();
        }
    }
    backgroundColour = config.colour(UiConfig::Colour::kScreenBackground);
    const int32_t title = config.colour(UiConfig::Colour::kTitle);
    // With no title colour configured the field takes the background's colour. paintBackground
    // asks the configuration again, so it can still tell this case from a title that merely has
    // the same colour.
    titleColour = title == UiConfig::kNoColour ? backgroundColour : title;
    titleTextColour = config.colour(UiConfig::Colour::kTitleText);
    backgroundStyle = config.backgroundStyleFlags();
    font_ = config.font(kDefaultFontIndex);
    title_ = String(config.defaultTitle());
    // A font 16 high at display scale 175 gives a pad of 4 and a band of 16 + 2 x 4 = 24, as no
    // header strip has been added yet.
    contentTop_ = (font_ != nullptr ? font_->getHeight() : 0) + 2 * titlePad() + headerStrip_;
    layoutTitle();
    hiddenSequence_ = String("7259");
}

UiComponent::~UiComponent() = default;

int32_t UiComponent::titlePad() const {
    // The division rounds down: scale 160 gives 370 / 100 = 3.
    return (2 * (owner_.uiConfig().displayScale() + 25)) / 100;
}

CanvasBar* UiComponent::barInUse() const {
    // The screen's own bar wins, then the attached canvas' default, then that of the owner's
    // canvas. The result is null when there is no canvas, so callers check it.
    if (ownBar_ != nullptr) {
        return ownBar_;
    }
    return canvas_ != nullptr
               ? canvas_->defaultBar()
               : (owner_.getCanvas() != nullptr ? owner_.getCanvas()->defaultBar() : nullptr);
}

void UiComponent::updateContentHeight(CanvasBar* bar) {
    // Starts from the full height each time, so repeated calls don't take the bar off twice; with
    // soft keys off the content keeps the whole height.
    contentHeight_ = height_;
    if (softKeysOn() && bar != nullptr) {
        contentHeight_ -= bar->height();
    }
}

void UiComponent::setScreenFont(Font* font) {
    font_ = font;
    // As a new size does: a screen is laid out once at the canvas' size and may never be
    // given another, and its title band would keep the height of the font it was made with.
    if (!title_.isNull()) {
        // Computed afresh with the header strip included, so a top given earlier to
        // setTitleFromDefaults is replaced.
        contentTop_ = headerStrip_ + 2 * titlePad() + (font_ != nullptr ? font_->getHeight() : 0);
        layoutTitle();
    }
}

void UiComponent::setTitle(const String& title, int16_t alignment) {
    title_ = title;
    titleAlignment_ = alignment;
    // contentTop_ stays as it is: the band is sized by the screen's font, not by the text, and a
    // long title is shrunk or cut to fit.
    layoutTitle();
}

void UiComponent::setTitleFromDefaults(int32_t contentTop) {
    contentTop_ = contentTop;
    title_ = String(owner_.uiConfig().defaultTitle());
    layoutTitle();
}

void UiComponent::layoutTitle() {
    const UiConfig& config = owner_.uiConfig();
    // A null title is laid out as the configured default text, while title_ itself stays null.
    const SharedString text = title_.isNull() ? config.defaultTitle() : title_.toSharedString();
    int32_t available = width_ - 2 * titlePad();
    // The wider of the bar's two labels is taken off once. With width 240, pad 4 and labels of 40
    // and 56, the title gets 240 - 8 - 56 = 176.
    if (config.softKeyLabelsInTitle()) {
        if (const CanvasBar* bar = barInUse(); bar != nullptr) {
            available -= std::max(bar->labelWidth(0), bar->labelWidth(1));
        }
    }
    // A title the screen's font would cut takes the smaller font of its style that holds it
    // whole (a long word of some language on a narrow screen); only when none does is it cut.
    titleFont_ = owner_.textFormatter().fittingFont(text, font_, 1, available);
    // Must use the font just chosen and the same width, because paintTitle draws this text in
    // titleFont_ without measuring it again.
    fittedTitle_ = owner_.textFormatter().fitLine(text, titleFont_, available);
}

int32_t UiComponent::textAnchorFor(int32_t alignment) const {
    constexpr int32_t kLeftTop = Graphics::kLeft | Graphics::kTop;
    constexpr int32_t kCentreTop = Graphics::kHCenter | Graphics::kTop;
    constexpr int32_t kRightTop = Graphics::kRight | Graphics::kTop;
    // Start and end swap sides when the interface runs right to left. An unknown alignment code
    // falls to the left in the first switch but to the centre in the second.
    if (owner_.uiConfig().uiLeftToRight()) {
        switch (alignment) {
            case kAlignCentre:
                return kCentreTop;
            case kAlignEnd:
                return kRightTop;
            default:
                return kLeftTop;
        }
    }
    switch (alignment) {
        case kAlignStart:
            return kRightTop;
        case kAlignEnd:
            return kLeftTop;
        default:
            return kCentreTop;
    }
}

void UiComponent::setSize(int32_t width, int32_t height) {
    width_ = width;
    height_ = height;
    SysCanvas* canvas = canvas_ != nullptr ? canvas_ : owner_.getCanvas();
    if (canvas != nullptr) {
        contentHeight_ =
            height_ - (canvas->defaultBar() != nullptr ? canvas->defaultBar()->height() : 0);
        // A new size takes the canvas' background image again, replacing one the screen had set
        // for itself.
        backgroundImage = canvas->backgroundImage();
    } else {
        contentHeight_ = height_;
    }
    if (!title_.isNull()) {
        contentTop_ = headerStrip_ + 2 * titlePad() + (font_ != nullptr ? font_->getHeight() : 0);
        layoutTitle();
    }
}

void UiComponent::addHeaderStrip(int32_t height) {
    headerStrip_ = height;
    // The strip is the lowest part of the title band: a band of 24 with a strip of 18 puts
    // contentTop_ at 42, and paintTitle draws the strip from 24.
    contentTop_ += height;
}

void UiComponent::addCommand(Command* command) {
    if (command == nullptr) {
        return;
    }
    // At capacity 4 the fifth command asks for 8 slots, so the array is not grown on each call.
    if (commandCount_ >= commands_.capacity()) {
        commands_.ensureCapacity(commands_.capacity() + kCommandGrowth);
    }
    // The flags at the time of the call decide the slots, so set them before adding commands. With
    // soft keys off, every command goes straight to the list.
    if (softKeysOn()) {
        if (command->type() <= Command::kRightSoftKey) {
            // The first command of this kind lives in its slot alone and stays out of commands_;
            // later ones are listed like ordinary commands.
            if (negativeCommand_ == nullptr) {
                negativeCommand_ = command;
                return;
            }
        } else if (command->type() == Command::kOtherSoftKey && selectCommand_ == nullptr) {
            // Unlike the negative command, this one goes into the list as well.
            selectCommand_ = command;
        }
    }
    commands_.set(commandCount_++, command);
}

void UiComponent::removeCommand(Command* command) {
    if (command == nullptr) {
        return;
    }
    // addCommand did not list the command in this slot, so there is nothing more to remove. No
    // listed command moves up into the emptied slot.
    if (command == negativeCommand_) {
        negativeCommand_ = nullptr;
        return;
    }
    // The bar must not keep showing a command that the screen may delete next.
    if (command == selectCommand_) {
        selectCommand_ = nullptr;
    }
    // Closes the gap so that the order is kept: removing B from A, B, C leaves A, C, a null slot
    // and a count of 2. Only the first match is taken out.
    for (int32_t i = 0; i < commandCount_; ++i) {
        if (commands_.get(i) != command) {
            continue;
        }
        for (int32_t j = i; j + 1 < commandCount_; ++j) {
            commands_.set(j, commands_.get(j + 1));
        }
        --commandCount_;
        commands_.set(commandCount_, nullptr);
        return;
    }
}

// Clears the slots but keeps the array's capacity. The canvas is not told; refreshSoftKeys passes
// the new state on.
void UiComponent::removeAllCommands() {
    for (int32_t i = 0; i < commandCount_; ++i) {
        commands_.set(i, nullptr);
    }
    commandCount_ = 0;
    selectCommand_ = nullptr;
    negativeCommand_ = nullptr;
}

void UiComponent::setSoftKeysShown(bool shown, bool allowed) {
    // The flags come first because updateContentHeight reads them through softKeysOn(). They reach
    // the canvas with the next refreshSoftKeys.
    softKeysShown_ = shown;
    softKeysAllowed_ = allowed;
    SysCanvas* canvas = canvas_ != nullptr ? canvas_ : owner_.getCanvas();
    if (canvas != nullptr) {
        height_ = canvas->height();
    }
    updateContentHeight(barInUse());
}

void UiComponent::setSoftKeyBar(CanvasBar* bar, CanvasMenu* menu) {
    // A null bar returns the screen to the canvas' default. Both pointers are set before the
    // height is worked out, since barInUse() looks at ownBar_.
    ownBar_ = bar;
    ownMenu_ = menu;
    if (softKeysOn()) {
        updateContentHeight(barInUse());
    }
}

void UiComponent::refreshSoftKeys() {
    // A screen that is not shown must not lay its commands over those of the current one. Changes
    // made meanwhile are not lost, as show() calls this again.
    if (!shown_ || canvas_ == nullptr) {
        return;
    }
    canvas_->useBarsOf(*this);
    canvas_->layoutSoftKeys(commandCount_, commands_, menuValue_, selectCommand_, negativeCommand_,
                            softKeysAllowed_, softKeysShown_);
}

void UiComponent::refreshSoftKeyBar(int32_t ignored, bool relayout) {
    (void)ignored;
    // Checks neither shown_ nor which bars are in use, unlike refreshSoftKeys; without relayout it
    // does nothing.
    if (relayout && canvas_ != nullptr) {
        canvas_->layoutSoftKeys(commandCount_, commands_, menuValue_, selectCommand_,
                                negativeCommand_, softKeysAllowed_, softKeysShown_);
    }
}

bool UiComponent::isSoftKeyBarVisible() const {
    const CanvasBar* bar = barInUse();
    // Having no bar at all counts as visible.
    return bar == nullptr || !bar->isHidden();
}

void UiComponent::attachKeyRepeatTimer(KeyRepeatTimer* timer) {
    keyRepeatTimer_ = timer;
    if (timer != nullptr) {
        timer->setListener(this);
    }
}

void UiComponent::keyPressed(int32_t code) {
    switch (code) {
        // Call and soft keys stop here on the press. Their releases do go through routeKey, and
        // onKey ignores them because it acts on phase 0 alone.
        case SysCanvas::kKeyCall:
        case SysCanvas::kKeyLeftSoft:
        case SysCanvas::kKeyRightSoft:
            return;
        default:
            routeKey(0, code);
    }
}

void UiComponent::keyReleased(int32_t code) { routeKey(1, code); }

// Phase 0 is a press, 1 a release; the arrows and select have handlers of their own.
void UiComponent::routeKey(int32_t phase, int32_t code) {
    switch (code) {
        case SysCanvas::kKeyUp:
            onUp(phase, code);
            return;
        case SysCanvas::kKeyDown:
            onDown(phase, code);
            return;
        case SysCanvas::kKeyLeft:
            onLeft(phase, code);
            return;
        case SysCanvas::kKeyRight:
            onRight(phase, code);
            return;
        case SysCanvas::kKeySelect:
            onSelect(phase, code);
            return;
        default:
            onKey(phase, code);
    }
}

void UiComponent::onRight(int32_t phase, int32_t key) {
    (void)key;
    // Press and release both arrive here, so without this test one key stroke would be forwarded
    // twice.
    if (phase == 0) {
        owner_.forwardToStack(1);
    }
}

void UiComponent::onLeft(int32_t phase, int32_t key) {
    (void)key;
    if (phase == 0) {
        owner_.forwardToStack(0);
    }
}

void UiComponent::onKey(int32_t phase, int32_t code) {
    if (!digitCapture_ || phase != 0) {
        return;
    }
    // Pressing 7, 2, 5, 9 matches on the last digit. After 7, 7, 2, 5, 9 the buffer is "77259" and
    // stays unmatched until a key outside the accepted set clears it.
    if (isAppendingDigit(code)) {
        // Once longer than the sequence the buffer can never match again, so it stops growing.
        if (keyBuffer_.length() <= hiddenSequence_.length()) {
            // The code of a digit key is its character code; the second element ends the string.
            const char16_t digit[2] = {static_cast<char16_t>(code), 0};
            keyBuffer_ = String(keyBuffer_, String(digit));
        }
    } else {
        keyBuffer_ = String(u"");
    }
    if (keyBuffer_.equals(hiddenSequence_)) {
        owner_.openDeveloperSettings();
        // Without clearing, the next digit would make the buffer too long to match and the
        // sequence could not be entered again at once.
        keyBuffer_ = String(u"");
    }
}

void UiComponent::goBack() { (void)owner_.goBack(1); }

void UiComponent::show() {
    // While this is set, showPopup and showPopupInArea lay the popup out but leave its start to
    // the check below, so a popup asked for in onShow() comes up after the soft keys are laid out.
    popupStarting_ = true;
    // Drops a request left from before this call; one made during onShow() sets the flag again.
    popupPending_ = false;
    // Capture is off on each showing, so a screen that wants the key sequence turns it on in
    // onShow() or later.
    digitCapture_ = false;
    if (SysCanvas* canvas = owner_.getCanvas(); canvas != nullptr) {
        canvas->setCurrentScreen(this);
    }
    shown_ = true;
    onShow();
    // Follows onShow() so that commands added there reach the bar.
    refreshSoftKeys();
    if (popupPending_) {
        popupPending_ = false;
        startPopup();
    }
    popupStarting_ = false;
    if (canvas_ != nullptr) {
        (void)canvas_->repaintAll();
    }
}

void UiComponent::hide() {
    if (popup_ != nullptr) {
        // Asked before stop(), so that popup mode is ended just for a popup that was still up.
        const bool running = popup_->isRunning();
        popup_->stop();
        // The popup's bar mode and its disabled menu went with this screen: left on, the
        // shared menu would stay shut on every screen shown after it.
        if (running && canvas_ != nullptr) {
            canvas_->setPopupMode(false, 0);
        }
    }
    if (canvas_ != nullptr) {
        canvas_->setCurrentScreen(nullptr);
    }
    shown_ = false;
    // Runs last, with shown_ already false: refreshSoftKeys called from here returns at once, and
    // a popup request is merely marked as pending.
    onHide();
}

void UiComponent::startPopup() {
    // Uses the timeout and soft key stored by showPopup or showPopupInArea, which therefore set
    // both before coming here.
    if (canvas_ != nullptr) {
        canvas_->setPopupMode(true, popupTimeoutMs_, popupSoftKey_);
    }
    if (popup_ != nullptr) {
        popup_->start();
    }
}

void UiComponent::dispatchCommand(Command* command) {
    SysCanvas* canvas = canvas_ != nullptr ? canvas_ : owner_.getCanvas();
    if (canvas != nullptr && command != nullptr) {
        // The canvas' shared commands are recognised by pointer, not by type or label, and don't
        // reach onCommand(). A null command skips the comparisons and is passed on as null.
        if (command == canvas->command(SysCanvas::kExit)) {
            owner_.exitApplication(true);
            return;
        }
        if (command == canvas->command(SysCanvas::kPosition)) {
            owner_.openPositionInfo(0);
            return;
        }
        if (command == canvas->command(SysCanvas::kHome)) {
            owner_.goHomeConfirmed(0);
            return;
        }
        if (command == canvas->command(SysCanvas::kBack) ||
            command == canvas->command(SysCanvas::kCancel)) {
            // Back and cancel both use the virtual goBack(), so one override covers the two.
            goBack();
            return;
        }
        if (command == canvas->command(SysCanvas::kSettings)) {
            owner_.openSettingsActionsDefault(0);
            return;
        }
        if (command == canvas->command(SysCanvas::kClearStatus)) {
            owner_.clearStatusText();
            return;
        }
    }
    onCommand(command);
}

void UiComponent::showPopup(const String& text, const String& second, int32_t timeoutMs) {
    popupTimeoutMs_ = timeoutMs != 0 ? timeoutMs : SysCanvas::kDefaultPopupTimeoutMs;
    // Clears a soft key left by an earlier showPopupInArea, which startPopup would otherwise use
    // again.
    popupSoftKey_ = nullptr;
    CanvasPopup* popup = popup_;
    // A screen with no box of its own yet lays the text out in the box of the owner's canvas.
    if (popup == nullptr) {
        SysCanvas* canvas = owner_.getCanvas();
        popup = canvas != nullptr ? canvas->popupBox() : nullptr;
    }
    if (popup != nullptr) {
        popup->layoutText(text, second, width_, height_);
    }
    // Starts at once on a screen already up; otherwise the request waits for the check in show().
    if (shown_ && !popupStarting_) {
        startPopup();
        if (canvas_ != nullptr) {
            (void)canvas_->repaintAll();
        }
    } else {
        popupPending_ = true;
    }
}

void UiComponent::showPopupInArea(const String& text, int32_t x, int32_t y, int32_t w, int32_t h,
                                  int32_t timeoutMs, PopupListener* listener, Command* softKey) {
    popupTimeoutMs_ = timeoutMs != 0 ? timeoutMs : SysCanvas::kDefaultPopupTimeoutMs;
    // Kept in a field because the popup may start later, near the end of show().
    popupSoftKey_ = softKey;
    CanvasPopup* popup = popup_;
    if (popup == nullptr) {
        SysCanvas* canvas = owner_.getCanvas();
        popup = canvas != nullptr ? canvas->popupBox() : nullptr;
    }
    if (popup != nullptr) {
        // Without a listener of its own the box keeps one a caller handed it beforehand.
        if (listener != nullptr) {
            popup->setNextListener(listener);
        }
        popup->layoutInArea(text, x, y, w, h);
    }
    if (shown_ && !popupStarting_) {
        startPopup();
        if (canvas_ != nullptr) {
            (void)canvas_->repaintAll();
        }
    } else {
        popupPending_ = true;
    }
}

void UiComponent::hidePopup(bool repaint) {
    if (popup_ != nullptr) {
        popup_->stop();
    }
    if (canvas_ != nullptr) {
        // Ends popup mode without asking whether a popup was running, so a call with none up still
        // resets the canvas.
        canvas_->setPopupMode(false, 0);
        if (repaint && shown_) {
            (void)canvas_->repaintAll();
        }
    }
}

bool UiComponent::isPopupActive() const {
    return shown_ && popup_ != nullptr && popup_->isRunning();
}

SharedRef<Image>& UiComponent::getImage(SharedRef<Image>& out, int32_t id) {
    owner_.getImageDefault(out, id);
    // Returns the caller's own holder, so the call can stand inside an expression.
    return out;
}

SharedRef<Image>& UiComponent::getImage(SharedRef<Image>& out, int32_t id, int32_t variant) {
    owner_.getImage(out, id, variant);
    return out;
}

void UiComponent::paint(Graphics& graphics) {
    if (popup_ != nullptr && popup_->isRunning()) {
        // The popup is asked first with 0. If it returns true the body is not painted at all; if
        // false, the body goes down and the popup is painted over it with 1.
        if (!popup_->paint(graphics, 0)) {
            paintBody(graphics);
            popup_->paint(graphics, 1);
        }
        return;
    }
    paintBody(graphics);
}

void UiComponent::paintBody(Graphics& graphics) { paintBackground(graphics); }

void UiComponent::paintBackground(Graphics& graphics) {
    // The clip is kept because the parts below set their own, and the caller's has to be back
    // before paintTitle runs.
    const int32_t clipX = graphics.getClipX();
    const int32_t clipY = graphics.getClipY();
    const int32_t clipW = graphics.getClipWidth();
    const int32_t clipH = graphics.getClipHeight();
    graphics.setColor(backgroundColour);
    graphics.fillRect(0, 0, width_, contentHeight_);
    const bool hasTitleColour =
        owner_.uiConfig().colour(UiConfig::Colour::kTitle) != UiConfig::kNoColour;
    // With a title colour the band is filled later, so background images start beneath it; without
    // one they run up behind the title.
    const int32_t top = hasTitleColour ? contentTop_ : 0;
    SysCanvas* canvas = canvas_ != nullptr ? canvas_ : owner_.getCanvas();
    // Bit 1 asks for one centred image and rules out the edge images, even when that image is
    // missing. Otherwise 4, 2 and 8 select the left, right and top ones.
    if ((backgroundStyle & 1) != 0) {
        if (const Image* image = backgroundImage.get(); image != nullptr) {
            graphics.setClip(0, top, width_, contentHeight_ - top);
            // Content height 300, top 24 and an image 100 high give (300 - 100 - 24 - 1) / 2 = 87,
            // so it is drawn at 111. An image too tall starts at the top and the clip cuts its
            // foot.
            const int32_t half = (contentHeight_ - image->getHeight() - top - 1) / 2;
            graphics.drawImage(image, (width_ - image->getWidth()) / 2, half > 0 ? top + half : top,
                               Graphics::kLeft | Graphics::kTop);
            graphics.setClip(clipX, clipY, clipW, clipH);
        }
    } else if (canvas != nullptr) {
        const Image* topImage = canvas->topImage().get();
        // The side images begin just below the middle of the top image: for one 20 high, at top +
        // 11. The top image is drawn after them and covers where they meet.
        const int32_t edgeStart = topImage != nullptr ? top + (topImage->getHeight() / 2 + 1) : top;
        const Image* left = canvas->leftImage().get();
        // The height test also guards the loop, which steps by it and would not end at 0.
        if ((backgroundStyle & 4) != 0 && left != nullptr && left->getHeight() > 0) {
            for (int32_t y = edgeStart; y < contentHeight_; y += left->getHeight()) {
                graphics.drawImage(left, 0, y, Graphics::kLeft | Graphics::kTop);
            }
        }
        const Image* right = canvas->rightImage().get();
        if ((backgroundStyle & 2) != 0 && right != nullptr && right->getHeight() > 0) {
            for (int32_t y = edgeStart; y < contentHeight_; y += right->getHeight()) {
                graphics.drawImage(right, width_ - right->getWidth(), y,
                                   Graphics::kLeft | Graphics::kTop);
            }
        }
        // Here the width is the loop's step, so it must be above 0.
        if ((backgroundStyle & 8) != 0 && topImage != nullptr && topImage->getWidth() > 0) {
            for (int32_t x = 0; x < width_; x += topImage->getWidth()) {
                graphics.drawImage(topImage, x, top, Graphics::kLeft | Graphics::kTop);
            }
        }
    }
    if (contentTop_ < 1) {
        return;
    }
    // Without a title colour the text goes straight on the background, and titleImage is not
    // drawn.
    if (!hasTitleColour) {
        paintTitle(graphics);
        return;
    }
    graphics.setClip(0, 0, width_, contentTop_);
    if (const Image* image = titleImage.get(); image != nullptr) {
        graphics.drawImage(image, width_ / 2, 0, Graphics::kHCenter | Graphics::kTop);
        graphics.setColor(kDefaultTextColour);
    } else {
        graphics.setColor(titleColour);
        graphics.fillRect(0, 0, width_, contentTop_);
    }
    graphics.setClip(clipX, clipY, clipW, clipH);
    paintTitle(graphics);
}

void UiComponent::paintTitle(Graphics& graphics) {
    if (!fittedTitle_.isNull()) {
        Font* font = titleFont_ != nullptr ? titleFont_ : font_;
        graphics.setFont(font);
        // The anchor's bits decide which x it refers to: the middle, 10 pixels in from the right,
        // or 10 from the left.
        const int32_t anchor = textAnchorFor(titleAlignment_);
        int32_t x = 10;
        if ((anchor & Graphics::kHCenter) != 0) {
            x = width_ / 2;
        } else if ((anchor & Graphics::kRight) != 0) {
            x = width_ - 10;
        }
        graphics.setColor(titleTextColour);
        // A smaller font stands in the middle of the band the screen's font sized.
        const int32_t below =
            font_ != nullptr && font != nullptr ? (font_->getHeight() - font->getHeight()) / 2 : 0;
        // A screen font 20 high and a title font 14 high lower the text by 3; with a pad of 4 it
        // is drawn at y 7. The max keeps a taller title font from rising above the pad.
        graphics.drawString(fittedTitle_, x, titlePad() + std::max(below, 0), anchor);
    }
    if (headerStrip_ > 0) {
        const int32_t clipX = graphics.getClipX();
        const int32_t clipY = graphics.getClipY();
        const int32_t clipW = graphics.getClipWidth();
        const int32_t clipH = graphics.getClipHeight();
        const int32_t stripTop = contentTop_ - headerStrip_;
        // The clip is set before the origin moves, and the origin is moved back before the old
        // clip returns, because both clips are in the outer coordinates. paintHeaderStrip then
        // draws with the strip's top at 0.
        graphics.setClip(0, stripTop, width_, headerStrip_);
        graphics.translate(0, stripTop);
        paintHeaderStrip(graphics);
        graphics.translate(0, -stripTop);
        graphics.setClip(clipX, clipY, clipW, clipH);
    }
}

void UiComponent::paintShadeBand(Graphics& graphics, int32_t style, int32_t x, int32_t y, int32_t w,
                                 int32_t h) {
    if (style < 0 || style > 2) {
        return;
    }
    SysCanvas* canvas = canvas_ != nullptr ? canvas_ : owner_.getCanvas();
    if (canvas == nullptr) {
        return;
    }
    const Image* band = canvas->shadeBand(style).get();
    // A band made for another canvas width is rebuilt, and the pointer is fetched again since the
    // old one may no longer be the band in use.
    if (band == nullptr || band->getWidth() != canvas->width()) {
        canvas->rebuildShadeBands();
        band = canvas->shadeBand(style).get();
    }
    // A bad device record gives a strip height of 0, which would never reach the end.
    const int32_t step = canvas->shadeBandHeight();
    if (band == nullptr || step < 1) {
        return;
    }
    const int32_t clipX = graphics.getClipX();
    const int32_t clipY = graphics.getClipY();
    const int32_t clipW = graphics.getClipWidth();
    const int32_t clipH = graphics.getClipHeight();
    graphics.setClip(x, y, w, h);
    // The last copy may reach past the area and is cut by the clip: with h 50 and a step of 16,
    // rows start at 0, 16, 32 and 48 below y, and the last shows 2 pixels.
    for (int32_t row = y; row < y + h; row += step) {
        graphics.drawImage(band, x, row, Graphics::kLeft | Graphics::kTop);
    }
    graphics.setClip(clipX, clipY, clipW, clipH);
}

// attachKeyRepeatTimer registers the screen as the timer's listener, so this and the callbacks
// below need a body even where nothing repeats; a subclass overrides those it uses.
int32_t UiComponent::keyRepeated(int32_t key, int32_t kind) {
    (void)key;
    (void)kind;
    return 0;
}

void UiComponent::digitHeld(int32_t digit, int32_t pressCount, int32_t secondDigit) {
    (void)digit;
    (void)pressCount;
    (void)secondDigit;
}

int32_t UiComponent::selectHeld(int32_t value, int32_t kind) {
    (void)value;
    (void)kind;
    return 0;
}

void UiComponent::timerTick(int32_t value, int32_t kind) {
    (void)value;
    (void)kind;
}

}  // namespace kelvor
