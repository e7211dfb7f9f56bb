/*
 * Paints and handles a strip along the canvas' bottom edge with one menu button and a borrowed
 * status widget to its right. loadImages supplies the owner that layout needs to create the
 * button; the button's height then gives the bar's height and top, and these the widget's bounds.
 * Mode and day colours together select the button's image, and a change of either goes through
 * chooseImage. A tap takes two steps, joined by pressed_: the press marks the button, the release
 * yields the command.
 */
#include "screens/GuidanceSoftKeyBar.h"

#include "core/api/NavigatorCore.h"
#include "navigation/screens/InstrumentWidget.h"
#include "platform/Graphics.h"
#include "screens/GuidancePanelScreen.h"
#include "ui/Command.h"
#include "ui/SysCanvas.h"
#include "ui/TextElement.h"

namespace kelvor {

namespace {

// The left soft key's action: the menu command while the menu is closed.
constexpr int32_t kActionLeftSoft = 2;

}  // namespace

// The screen is still under construction when it passes itself in, so only the reference is stored
// here.
GuidanceSoftKeyBar::GuidanceSoftKeyBar(InstrumentWidget* statusPanel,
                                       const GuidancePanelScreen& screen)
    : statusPanel_(statusPanel), screen_(screen) {}

// Defined here because destroying the unique_ptrs needs the complete TextElement, which the header
// only declares.
GuidanceSoftKeyBar::~GuidanceSoftKeyBar() = default;

// May run again through init; the images and the flag are then simply read anew.
void GuidanceSoftKeyBar::loadImages(NavigatorCore& core) {
    owner_ = &core;
    core.getImageDefault(menuUp_, kMenuUpImage);
    core.getImageDefault(menuDown_, kMenuDownImage);
    core.getImageDefault(menuUpNight_, kMenuUpNightImage);
    core.getImageDefault(menuDownNight_, kMenuDownNightImage);
    if (!menuUpNight_) {
        menuUpNight_ = menuUp_;
    }
    if (!menuDownNight_) {
        menuDownNight_ = menuDown_;
    }
    dayColours_ = screen_.settingsDayColours();
    if (SysCanvas* canvas = core.getCanvas(); canvas != nullptr) {
        SoftKeyBarBase::init(core, *canvas);
    }
}

void GuidanceSoftKeyBar::init(NavigatorCore& core, SysCanvas& canvas) {
    loadImages(core);
    // loadImages has already run the base's init if the core had this canvas, so it is not run
    // twice.
    if (canvas_ != &canvas) {
        SoftKeyBarBase::init(core, canvas);
    }
}

// Without an owner only the sizes are kept and no button is made. Later calls reuse the button and
// move it.
void GuidanceSoftKeyBar::layout(int32_t width, int32_t height) {
    width_ = width;
    screenHeight_ = height;
    if (owner_ == nullptr) {
        return;
    }
    if (menuButton_ == nullptr) {
        menuButton_ = std::make_unique<TextElement>(*owner_, kMenuButtonId, 0, 1);
        menuButton_->setFlag(kButtonFlags, true);
        // The image has to be fitted before the height is read below. A button 36 high makes the
        // bar 48; on a canvas of 240 it starts at 192 and the button is centred on 216.
        chooseImage();
    }
    height_ = menuButton_->height() + kBarPadding;
    y_ = screenHeight_ - height_;
    menuButton_->setPosition(kButtonX, UiElement::kLeftEdge);
    menuButton_->setPosition(y_ + height_ / 2, UiElement::kVerticalCentre);
    placeStatusPanel();
    if (spacer_ == nullptr) {
        spacer_ = std::make_unique<TextElement>(*owner_, kSpacerId, 0, 1);
        spacer_->setFlag(kButtonFlags, true);
        spacer_->setWidth(0);
        spacer_->setPosition(width_, UiElement::kRightEdge);
    }
}

// Public because the screen's layoutFields calls it too. With the button at x = 4 and 60 wide the
// widget starts at 69 and, on a width of 320, gets 251.
void GuidanceSoftKeyBar::placeStatusPanel() {
    if (menuButton_ == nullptr) {
        return;
    }
    const int32_t left = menuButton_->left() + menuButton_->width() + kStatusGap;
    statusTop_ = y_;
    if (statusPanel_ != nullptr) {
        statusPanel_->setBounds(left, y_, width_ - left, height_);
    }
}

// Passes on mode_ as the base left it, not the argument.
void GuidanceSoftKeyBar::setMode(int32_t mode, Command* command) {
    SoftKeyBar::setMode(mode, command);
    setState(mode_);
}

// A press under way is dropped with the change, so its release yields no command.
void GuidanceSoftKeyBar::setState(int32_t state) {
    mode_ = state;
    pressed_ = false;
    chooseImage();
}

// Also works before the button exists: the choice is then kept only in shownImage_.
void GuidanceSoftKeyBar::chooseImage() {
    const bool down = mode_ == kModeMenu;
    if (dayColours_) {
        shownImage_ = down ? menuDown_ : menuUp_;
    } else {
        shownImage_ = down ? menuDownNight_ : menuUpNight_;
    }
    if (menuButton_ != nullptr) {
        menuButton_->setImageFitted(shownImage_, true);
    }
}

void GuidanceSoftKeyBar::setDayColours(bool day) {
    if (day == dayColours_) {
        return;
    }
    dayColours_ = day;
    if (statusPanel_ != nullptr) {
        statusPanel_->setDayColours(day);
    }
    chooseImage();
}

// The widget takes the bits before the repaint, so that the repaint shows them.
void GuidanceSoftKeyBar::updateStatus(uint32_t bits, bool repaint) {
    if (statusPanel_ != nullptr) {
        statusPanel_->update(bits);
    }
    if (repaint) {
        repaintBar();
    }
}

// Never yields a command itself: the release decides, so sliding off the button cancels the tap.
Command* GuidanceSoftKeyBar::pointerPressed(int32_t x, int32_t y) {
    if (menuButton_ != nullptr && !menuButton_->isHidden() && menuButton_->contains(x, y)) {
        pressed_ = true;
        repaintBar();
    }
    return nullptr;
}

Command* GuidanceSoftKeyBar::pointerReleased(int32_t x, int32_t y) {
    if (!pressed_) {
        return nullptr;
    }
    pressed_ = false;
    repaintBar();
    // pressed_ is set only when the button exists, so no null check is needed.
    return menuButton_->contains(x, y) ? commandForAction(kActionLeftSoft) : nullptr;
}

void GuidanceSoftKeyBar::resetInteraction() {
    SoftKeyBar::resetInteraction();
    pressed_ = false;
}

// The fill goes first and the two-pixel line at the top last, so that neither button nor status
// widget covers it.
void GuidanceSoftKeyBar::paint(Graphics& graphics) {
    graphics.setColor(dayColours_ ? kDayFill : kNightFill);
    graphics.fillRect(0, y_, width_, height_);
    if (menuButton_ != nullptr && !menuButton_->isHidden()) {
        menuButton_->paint(graphics, pressed_);
    }
    if (statusPanel_ != nullptr) {
        statusPanel_->paint(graphics);
    }
    graphics.setColor(dayColours_ ? kDayLine : kNightLine);
    graphics.drawLine(0, y_, width_, y_);
    graphics.drawLine(0, y_ + 1, width_, y_ + 1);
}

}  // namespace kelvor
