/*
 * Decides which command each soft key stands for, fits and draws the labels, and turns action
 * codes and pointer releases into commands. layout counts the menu's commands, setCommands uses
 * that count to decide whether the left key opens the menu, and setScreenCommands stores the
 * screen's own commands. None of this reaches the keys until setMode assigns left_ and right_,
 * fits the labels and asks for a repaint. The key, pointer and paint methods then work from left_,
 * right_ and mode_.
 */
#include "ui/SoftKeyBarBase.h"

#include "core/api/NavigatorCore.h"
#include "foundation/String.h"
#include "platform/Font.h"
#include "platform/Graphics.h"
#include "platform/Image.h"
#include "ui/Command.h"
#include "ui/SysCanvas.h"
#include "ui/text/TextFormatter.h"
#include "ui/text/UiConfig.h"

#include <algorithm>

namespace kelvor {

namespace {

// SoftKeyBar compares keyHighlight_ and the action with the plain numbers 2 and 3, so these values
// have to stay in step with it.
constexpr int32_t kActionCall = 1;
constexpr int32_t kActionLeftSoft = 2;
constexpr int32_t kActionRightSoft = 3;
// The type of a command that the style flag puts on the right key.
constexpr int32_t kRightKeyType = -1;
// Space between a label and the bar's end.
constexpr int32_t kLabelInset = 2;

}  // namespace

// Keeps plain pointers to the core and the canvas, so both have to outlive the bar's use of them.
void SoftKeyBarBase::init(NavigatorCore& core, SysCanvas& canvas) {
    owner_ = &core;
    canvas_ = &canvas;
    const UiConfig& config = core.uiConfig();
    styleFlag_ = (config.screenStyleFlags() & kStyleFlagBit) != 0;
    font_ = config.font(kBarFont);
    menuCommand_ = canvas.command(SysCanvas::kMenu);
    backCommand_ = canvas.command(SysCanvas::kBack);
    cancelCommand_ = canvas.command(SysCanvas::kCancel);
    selectCommand_ = canvas.command(SysCanvas::kSelect);
    cancelLabelWidth_ = cancelCommand_ != nullptr && font_ != nullptr
                            ? font_->stringWidth(cancelCommand_->label())
                            : 0;
    // Comes after owner_ and font_ are set: the call is virtual, and a derived bar may build its
    // elements in it from both.
    setSize(canvas.width(), canvas.height());
    x_ = 0;
}

void SoftKeyBarBase::setSize(int32_t width, int32_t height) {
    if (width == width_ && height == screenHeight_) {
        return;
    }
    width_ = width;
    screenHeight_ = height;
    // A font 16 high gives a bar of 24, which on a screen of 320 starts at 296.
    height_ = (font_ != nullptr ? font_->getHeight() : 0) + 8;
    y_ = atTop_ ? 0 : screenHeight_ - height_;
}

// A command that is not shown counts as none, and a disabled bar has no menu. The keys change only
// with the next setMode.
void SoftKeyBarBase::setScreenCommands(Command* left, Command* right, bool enabled, bool hasMenu) {
    enabled_ = enabled;
    hasMenu_ = enabled && hasMenu;
    screenLeft_ = left != nullptr && left->isShown() ? left : nullptr;
    screenRight_ = right != nullptr && right->isShown() ? right : nullptr;
}

// Another side than 0 or 1 leaves everything as it was, atTop included. The bottom place is worked
// out from height_, so setSize has to come first.
void SoftKeyBarBase::setSide(int32_t side, bool atTop) {
    if (side != 0 && side != 1) {
        return;
    }
    side_ = side;
    atTop_ = atTop;
    y_ = atTop_ ? 0 : screenHeight_ - height_;
}

// Tests the command alone, no coordinates: it passes only with the style flag on, and if shown,
// labelled and of the right key's type.
Command* SoftKeyBarBase::commandAtPoint(Command* command) const {
    if (!styleFlag_ || command == nullptr || !command->isShown() || command->label().isNull() ||
        command->type() != kRightKeyType) {
        return nullptr;
    }
    return command;
}

void SoftKeyBarBase::setMode(int32_t mode, Command* command) {
    // Cleared first, so that a key the mode does not fill stays without a command.
    left_ = nullptr;
    right_ = nullptr;
    // A disabled bar ends in kModeNone whatever mode was asked for.
    if (!enabled_) {
        mode_ = kModeNone;
    } else {
        mode_ = mode;
        switch (mode) {
            case kModeNormal:
                if (styleFlag_) {
                    // Placed by type: a command of type -1 goes to the right key.
                    for (Command* c : {screenLeft_, screenRight_}) {
                        if (c == nullptr) {
                            continue;
                        }
                        // The first command of this type takes the right key. A second one falls
                        // through to the left key if that is free; a command that finds no free
                        // key is left out.
                        if (c->type() == kRightKeyType && right_ == nullptr) {
                            right_ = c;
                        } else if (left_ == nullptr) {
                            left_ = c;
                        }
                    }
                    // The menu takes the left key even from a command just placed there.
                    if (useMenuCommand_) {
                        left_ = menuCommand_;
                    }
                } else {
                    left_ = useMenuCommand_ ? menuCommand_ : screenLeft_;
                    right_ = screenRight_;
                }
                break;
            case kModeMenu:
                if (styleFlag_) {
                    right_ = selectCommand_;
                } else {
                    left_ = selectCommand_;
                    right_ = cancelCommand_;
                }
                break;
            case kModeCustom: {
                // With the style flag the single key is the left one, otherwise the right one;
                // without a command it cancels.
                Command* key = command != nullptr ? command : cancelCommand_;
                (styleFlag_ ? left_ : right_) = key;
                break;
            }
            default:
                mode_ = kModeNone;
                break;
        }
    }
    fitLabels();
    repaintBar();
}

void SoftKeyBarBase::fitLabels() {
    const int32_t scale = owner_ != nullptr ? owner_->uiConfig().displayScale() : 0;
    // Whole-number division makes the inset grow in steps of 4: scale 0 gives 0, scale 10 gives 4
    // and scale 30 gives 8.
    const int32_t inset = 4 * ((5 * (scale + 10)) / 100);
    const Command* commands[2] = {left_, right_};
    // Each label may have half the bar, and the room the other one leaves of its half (a key
    // alone, or beside a short label, shows a long word whole).
    int32_t natural[2] = {0, 0};
    // Both widths are needed before the first label is fitted, as each limit depends on the other
    // label.
    for (int32_t i = 0; i < 2; ++i) {
        if (commands[i] != nullptr) {
            natural[i] = textWidth(font_, commands[i]->label());
        }
    }
    for (int32_t i = 0; i < 2; ++i) {
        const Command* command = commands[i];
        // With a bar of 240 and an inset of 4, a label beside one of 30 may take 202, but beside
        // one of 150 it gets its half, 116.
        const int32_t available = std::max(width_ / 2 - inset, width_ - 2 * inset - natural[1 - i]);
        SharedString label;
        if (command != nullptr && owner_ != nullptr) {
            const SharedString& stored = command->fittedLabel();
            // The command's ready-made short label is preferred while it fits; otherwise the full
            // label is fitted to the room.
            if (!stored.isNull() && textWidth(font_, stored) <= available) {
                label = stored;
            } else {
                label = owner_->textFormatter().fitLine(command->label().toSharedString(), font_,
                                                        available);
            }
        }
        labels_[static_cast<size_t>(i)] = label;
        labelWidths_[static_cast<size_t>(i)] = textWidth(font_, label);
    }
}

// The right key gives null for a disabled command, while the left key gives its command whatever
// its state.
Command* SoftKeyBarBase::commandForAction(int32_t action) {
    switch (action) {
        case kActionCall:
            // In the open menu the call key cancels, so the same key opens and closes it.
            return mode_ == kModeMenu ? cancelCommand_ : menuCommand_;
        case kActionLeftSoft:
            return left_ == menuCommand_ && mode_ == kModeMenu ? cancelCommand_ : left_;
        case kActionRightSoft:
            return right_ != nullptr && right_->isEnabled() ? right_ : nullptr;
        default:
            return nullptr;
    }
}

bool SoftKeyBarBase::handlesAction(int32_t action) {
    if (mode_ == kModeNone) {
        return false;
    }
    // The call key opens the menu only where there is one.
    if (action == kActionCall && !hasMenu_ && mode_ != kModeMenu) {
        return false;
    }
    // The call is virtual, so a derived bar's extra conditions count here too.
    return commandForAction(action) != nullptr;
}

int32_t SoftKeyBarBase::labelWidth(int32_t index) const {
    // The mask keeps any index within the two entries; the action codes 2 and 3 also land on left
    // and right.
    return labelWidths_[static_cast<size_t>(index & 1)];
}

void SoftKeyBarBase::setSoftKeyValues(int32_t first, int32_t second) {
    setSide(first, second != 0);
}

// Asks for no repaint, unlike clearKeyHighlight.
void SoftKeyBarBase::resetInteraction() { keyHighlight_ = 0; }

void SoftKeyBarBase::clearKeyHighlight() {
    if (keyHighlight_ != 0) {
        keyHighlight_ = 0;
        repaintBar();
    }
}

bool SoftKeyBarBase::takesKey(int32_t type, int32_t code) {
    (void)type;
    return handlesAction(code);
}

bool SoftKeyBarBase::hitTest(int32_t x, int32_t y) {
    (void)x;
    return mode_ != kModeNone && y >= y_ && y < y_ + height_;
}

// The command is given on the press, and keyReleased only ends the highlight. The call key has no
// place on the bar to highlight.
Command* SoftKeyBarBase::keyPressed(int32_t code) {
    Command* command = commandForAction(code);
    if (command != nullptr && (code == kActionLeftSoft || code == kActionRightSoft)) {
        keyHighlight_ = code;
        repaintBar();
    }
    return command;
}

Command* SoftKeyBarBase::keyReleased(int32_t code) {
    (void)code;
    clearKeyHighlight();
    return nullptr;
}

Command* SoftKeyBarBase::pointerPressed(int32_t x, int32_t y) {
    (void)x;
    (void)y;
    return nullptr;
}

// Needs no earlier press: the half of the bar under the pointer decides, so on a width of 240 x
// 119 is left and 120 is right.
Command* SoftKeyBarBase::pointerReleased(int32_t x, int32_t y) {
    if (!hitTest(x, y)) {
        return nullptr;
    }
    return x < width_ / 2 ? commandForAction(kActionLeftSoft) : commandForAction(kActionRightSoft);
}

void SoftKeyBarBase::setPopupMode(int32_t timeoutMs, Command* command) {
    (void)timeoutMs;
    setMode(kModeCustom, command);
}

// Has to run before setCommands, which reads menuOthers_.
void SoftKeyBarBase::layout(Command* negative, int32_t count, const PtrArray<Command>& commands,
                            int32_t menuValue) {
    (void)negative;
    menuValue_ = menuValue;
    menuOthers_ = 0;
    for (int32_t i = 0; i < count; ++i) {
        const Command* command = commands.get(i);
        if (command != nullptr && command->isShown() && command->type() != Command::kOtherSoftKey) {
            ++menuOthers_;
        }
    }
}

void SoftKeyBarBase::setCommands(int32_t menuResult, Command* select, Command* negative,
                                 bool allowed, bool shown) {
    const bool hasMenu = menuResult > 0;
    // A menu with nothing else in it leaves the left key to the select command; hasMenu still lets
    // the call key open it.
    useMenuCommand_ = hasMenu && (menuOthers_ > 0 || select == nullptr);
    setScreenCommands(select, negative, allowed && shown, hasMenu);
}

int32_t SoftKeyBarBase::iconState(int32_t slot) const {
    // 0 is also the state of an icon that is not shown, so an unknown slot counts as hidden.
    return slot >= 0 && slot < kIconCount ? iconStates_[static_cast<size_t>(slot)] : 0;
}

void SoftKeyBarBase::setIconState(int32_t slot, int32_t value) {
    if (slot >= 0 && slot < kIconCount) {
        iconStates_[static_cast<size_t>(slot)] = value;
    }
}

void SoftKeyBarBase::repaintBar() {
    // Before the first setSize there is no area to repaint.
    if (canvas_ != nullptr && width_ > 0) {
        (void)canvas_->repaintRect(0, y_, width_, height_);
    }
}

void SoftKeyBarBase::paintBackground(Graphics& graphics) {
    if (owner_ == nullptr || canvas_ == nullptr) {
        return;
    }
    const UiConfig& config = owner_->uiConfig();
    const int32_t barColour = config.colour(UiConfig::Colour::kBar);
    if (barColour != UiConfig::kNoColour) {
        graphics.setColor(barColour);
        graphics.fillRect(0, y_, width_, height_);
        return;
    }
    // The canvas makes no bar image, so style bit 0 has nothing to draw and the second bar
    // colour with the edge images stands in.
    const int32_t style = config.barStyleFlags();
    graphics.setColor(config.colour(UiConfig::Colour::kSecondBar));
    graphics.fillRect(0, y_, width_, height_);
    const Image* leftImage = canvas_->leftImage().get();
    // The height check also keeps the loop going forward: an image of height 0 would never reach
    // the bar's end. One of 10 in a bar of 24 is drawn at rows 0, 10 and 20.
    if ((style & 4) != 0 && leftImage != nullptr && leftImage->getHeight() > 0) {
        for (int32_t y = y_; y < y_ + height_; y += leftImage->getHeight()) {
            graphics.drawImage(leftImage, 0, y, 0);
        }
    }
    const Image* rightImage = canvas_->rightImage().get();
    if ((style & 2) != 0 && rightImage != nullptr && rightImage->getHeight() > 0) {
        for (int32_t y = y_; y < y_ + height_; y += rightImage->getHeight()) {
            graphics.drawImage(rightImage, width_, y, Graphics::kRight | Graphics::kTop);
        }
    }
}

void SoftKeyBarBase::paint(Graphics& graphics) {
    if (mode_ == kModeNone || owner_ == nullptr) {
        return;
    }
    paintBackground(graphics);
    const UiConfig& config = owner_->uiConfig();
    graphics.setFont(font_);
    graphics.setColor(config.colour(UiConfig::Colour::kSoftKeyText));
    // Centres the text: a font of 16 in a bar of 24 starts 4 rows down.
    const int32_t y = y_ + (height_ - (font_ != nullptr ? font_->getHeight() : 0)) / 2;
    if (!labels_[0].isNull()) {
        graphics.drawString(labels_[0], kLabelInset, y, Graphics::kLeft | Graphics::kTop);
    }
    if (!labels_[1].isNull()) {
        graphics.drawString(labels_[1], width_ - kLabelInset, y, Graphics::kRight | Graphics::kTop);
    }
}

}  // namespace kelvor
