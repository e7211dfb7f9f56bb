/*
 * Turns the two key commands and the icon states kept by the base into elements on the screen,
 * fits them side by side, and answers the pen. The base's init calls setSize, which builds the
 * buttons and icons the first time and afterwards only places them again. setMode lets the base
 * choose left_ and right_ and then dresses the buttons for them. A pen press only remembers what
 * it hit; the command comes from the release, if the pen is still on the same element.
 */
#include "ui/SoftKeyBar.h"

#include <algorithm>
#include <tuple>
#include <vector>

#include "core/api/NavigatorCore.h"
#include "foundation/SharedRef.h"
#include "foundation/String.h"
#include "platform/Font.h"
#include "platform/Graphics.h"
#include "platform/Image.h"
#include "platform/SysServices.h"
#include "ui/Command.h"
#include "ui/SysCanvas.h"
#include "ui/TextElement.h"
#include "ui/UiElement.h"
#include "ui/text/TextFormatter.h"
#include "ui/text/UiConfig.h"

namespace kelvor {

namespace {

constexpr int32_t kLeftButtonId = 1;
constexpr int32_t kRightButtonId = 3;
// Button row: the buttons' top below the bar's top, and the bar's height around them.
constexpr int32_t kButtonTop = 5;
constexpr int32_t kBarPadding = 8;
constexpr int32_t kLeftEdge = 2;
constexpr int32_t kRightEdgeInset = 5;
constexpr int32_t kIconGap = 4;
// Rows at the bar's top and bottom where the pen misses the icons.
constexpr int32_t kIconMargin = 2;

}  // namespace

// Constructor and destructor are defined here because the header only declares TextElement and
// UiElement, and unique_ptr needs the complete types to delete them.
SoftKeyBar::SoftKeyBar() = default;

SoftKeyBar::~SoftKeyBar() = default;

// Null for a slot out of range as well as for an icon not yet created, so callers need a single
// check.
const UiElement* SoftKeyBar::icon(int32_t slot) const {
    return slot >= 0 && slot < kIconCount ? icons_[static_cast<size_t>(slot)].get() : nullptr;
}

// Takes slots 0 and 1 only; slot 2 toggles the input panel and gives no command. The pointer is
// kept, not owned.
void SoftKeyBar::setIconCommand(int32_t slot, Command* command) {
    if (slot >= 0 && slot < 2) {
        iconCommands_[static_cast<size_t>(slot)] = command;
    }
}

// Does not go through the base's setSize: the height here follows the left button, not the bar's
// font. The elements need owner_, which init sets before it calls here.
void SoftKeyBar::setSize(int32_t width, int32_t height) {
    if (width == width_ && height == screenHeight_) {
        return;
    }
    width_ = width;
    screenHeight_ = height;
    if (!initialised_) {
        createButtons();
    } else {
        layoutBar();
    }
}

void SoftKeyBar::createButtons() {
    if (owner_ == nullptr) {
        return;
    }
    leftButton_ = std::make_unique<TextElement>(*owner_, kLeftButtonId, 0, 1);
    rightButton_ = std::make_unique<TextElement>(*owner_, kRightButtonId, 0, 1);
    // Both keys stay hidden until updateButtons finds a command for them.
    leftButton_->setHidden(true);
    rightButton_->setHidden(true);
    // Remembered now, because updateButtons may later give the button a smaller font, and each new
    // search has to start from the original one.
    captionFont_ = leftButton_->font();
    const int32_t side = font_ != nullptr ? font_->getHeight() : 0;
    for (int32_t i = 0; i < kIconCount; ++i) {
        auto element = std::make_unique<UiElement>(*owner_, i);
        SharedRef<Image> image;
        owner_->getImageDefault(image, kIconImages[static_cast<size_t>(i)]);
        // Without its image an icon becomes a square as high as the bar's font, so that it still
        // has an area to paint and to hit.
        element->setWidth(image ? image->getWidth() : side);
        element->setHeight(image ? image->getHeight() : side);
        icons_[static_cast<size_t>(i)] = std::move(element);
    }
    initialised_ = true;
    layoutBar();
}

void SoftKeyBar::layoutBar() {
    if (leftButton_ == nullptr || rightButton_ == nullptr) {
        return;
    }
    // A button 20 high gives a bar of 28, with 5 rows above the button and 3 below it. On a screen
    // 320 high the bar then starts at 292, or at 0 when it is at the top.
    height_ = leftButton_->height() + kBarPadding;
    y_ = atTop_ ? 0 : screenHeight_ - height_;
    leftButton_->setPosition(kLeftEdge, UiElement::kLeftEdge);
    leftButton_->setPosition(y_ + kButtonTop, UiElement::kTopEdge);
    // A quarter of the bar, but 40 at the most: 40 on a bar of 240, 30 on one of 120.
    const int32_t minWidth = std::min(width_ / 4, 40);
    if (rightButton_->width() < minWidth) {
        rightButton_->setWidth(minWidth);
    }
    rightButton_->setHeight(leftButton_->height());
    rightButton_->setPosition(width_ - kRightEdgeInset, UiElement::kRightEdge);
    rightButton_->setPosition(y_ + kButtonTop, UiElement::kTopEdge);
    const int32_t middleY = y_ + height_ / 2;
    // On a bar 240 wide the first icon ends at 115, the second starts at 124 and the third is
    // centred on 120.
    const int32_t xs[kIconCount] = {(width_ - 1) / 2 - kIconGap, width_ / 2 + kIconGap, width_ / 2};
    const int32_t codes[kIconCount] = {UiElement::kRightEdge, UiElement::kLeftEdge,
                                       UiElement::kHorizontalCentre};
    for (int32_t i = 0; i < kIconCount; ++i) {
        UiElement* element = icons_[static_cast<size_t>(i)].get();
        if (element != nullptr) {
            element->setPosition(xs[i], codes[i]);
            element->setPosition(middleY, UiElement::kVerticalCentre);
        }
    }
}

// Reads left_, right_ and mode_, so the base's setMode has to run first. Each try changes the real
// buttons and measures them; the first pair that fits is therefore already in place when the
// search ends.
void SoftKeyBar::updateButtons() {
    if (leftButton_ == nullptr || rightButton_ == nullptr || owner_ == nullptr) {
        return;
    }
    const int32_t minWidth = std::min(width_ / 4, 40);
    // On a bar of 240 the keys share 224. The edge insets take 7 of the 16 held back, and the
    // other 9 keep the keys apart.
    const int32_t room = width_ - 16;
    // Readies the key for the command; true when it then shows the command's label (not when
    // it is hidden, or the menu key showing its picture).
    auto prepare = [&](TextElement& button, Command* command) {
        button.setHidden(command == nullptr);
        if (command == nullptr) {
            return false;
        }
        button.setDisabled(!command->isEnabled());
        if (command == menuCommand_) {
            SharedRef<Image> image;
            owner_->getImageDefault(image, mode_ == kModeMenu ? kMenuOpenImage : kMenuImage);
            if (image) {
                button.setWidthAndText(0, String(u""), UiElement::kAlignCentre);
                button.setImageFitted(image, true);
                return false;
            }
            // Without the image the key shows its label like any other.
        }
        // The command's icon comes first: the width that fits the label then makes room for
        // the icon beside it, instead of the icon being painted over the label's first letters.
        button.setImageById(command->priority(), TextElement::kImageAtStart, false);
        return true;
    };
    // The ways a key may show its label, widest first: in the key's font beside its icon, in
    // each smaller font of its style, in the plain fonts below it, then without the icon in each
    // of them (the word says more than the picture beside it). A key without a label has one
    // way, as it stands.
    struct Way {
        bool icon;
        Font* font;
    };
    TextFormatter& formatter = owner_->textFormatter();
    std::vector<Font*> fonts;
    for (Font* font = captionFont_; font != nullptr; font = formatter.smallerFont(font)) {
        fonts.push_back(font);
    }
    if (captionFont_ != nullptr && captionFont_->getStyle() != 0) {
        std::vector<Font*> plain;
        for (int32_t i = 0; i < UiConfig::kFontCount; ++i) {
            Font* font = owner_->uiConfig().font(i);
            // Only plain fonts lower than the caption font help: with a caption font of 16 and
            // plain ones of 18, 14 and 12, the list gains 14 and then 12.
            if (font != nullptr && font->getStyle() == 0 &&
                font->getHeight() < captionFont_->getHeight()) {
                plain.push_back(font);
            }
        }
        std::sort(plain.begin(), plain.end(),
                  [](const Font* a, const Font* b) { return a->getHeight() > b->getHeight(); });
        fonts.insert(fonts.end(), plain.begin(), plain.end());
    }
    const auto waysOf = [&](bool label) {
        std::vector<Way> ways;
        // With three fonts, ways 0 to 2 keep the icon and ways 3 to 5 drop it.
        for (const bool icon : {true, false}) {
            for (Font* font : fonts) {
                if (label) ways.push_back({icon, font});
            }
        }
        if (ways.empty()) {
            // The list must not stay empty: the search needs a way for each key to form a pair,
            // and with two empty lists its unsigned count of steps would wrap round.
            ways.push_back({true, nullptr});
        }
        return ways;
    };
    // Shows the command's label on the key in that way; the key's width then.
    const auto showAs = [&](TextElement& button, Command* command, const Way& way) {
        if (command == nullptr) {
            // A hidden key takes no room from the other one.
            return 0;
        }
        if (way.font == nullptr) {
            return button.width();
        }
        if (!way.icon) {
            // This lasts beyond the try, which is why prepare runs again before each pair: it puts
            // the icon back.
            button.setImageById(kNoImage, TextElement::kImageAtStart, false);
        }
        button.setFont(way.font);
        button.setWidthAndText(0, command->label(), UiElement::kAlignCentre);
        if (button.width() < minWidth) {
            button.setWidth(minWidth);
        }
        return button.width();
    };
    const bool leftLabel = prepare(*leftButton_, left_);
    const bool rightLabel = prepare(*rightButton_, right_);
    const std::vector<Way> leftWays = waysOf(leftLabel);
    const std::vector<Way> rightWays = waysOf(rightLabel);
    // Both labels whole side by side, each shrunk as little as the other lets it: the first
    // pair of ways, by how far down both lists they go together, whose widths share the bar
    // ("OK" and "Abbrechen", "Speichern" and "Abbrechen").
    const auto shareTheBar = [&] {
        // Ways 3 and 2 long give the sums 0 to 3, tried as (0,0), (0,1), (1,0), (1,1), (2,0),
        // (2,1). At equal sums the right key shrinks first.
        const size_t steps = leftWays.size() + rightWays.size() - 1;
        for (size_t sum = 0; sum < steps; ++sum) {
            for (size_t i = 0; i <= sum; ++i) {
                const size_t j = sum - i;
                if (i >= leftWays.size() || j >= rightWays.size()) {
                    continue;
                }
                (void)prepare(*leftButton_, left_);
                (void)prepare(*rightButton_, right_);
                if (showAs(*leftButton_, left_, leftWays[i]) +
                        showAs(*rightButton_, right_, rightWays[j]) <=
                    room) {
                    return true;
                }
            }
        }
        return false;
    };
    if (!shareTheBar()) {
        // No way holds both whole: each key has half the bar in its own font, cut to it.
        for (const auto& [button, command, label] :
             {std::tuple<TextElement*, Command*, bool>{leftButton_.get(), left_, leftLabel},
              {rightButton_.get(), right_, rightLabel}}) {
            (void)prepare(*button, command);
            // On a bar of 240 the limit is 112 for each key. A label within it keeps its own
            // width, and only a wider one is set again at the limit.
            if (label && showAs(*button, command, {true, captionFont_}) > room / 2) {
                button->setWidthAndText(room / 2, command->label(), UiElement::kAlignCentre);
            }
        }
    }
    // The widths may have changed, so the right key has to be anchored by its right edge again.
    leftButton_->setPosition(kLeftEdge, UiElement::kLeftEdge);
    leftButton_->setPosition(y_ + kButtonTop, UiElement::kTopEdge);
    rightButton_->setPosition(width_ - kRightEdgeInset, UiElement::kRightEdge);
    rightButton_->setPosition(y_ + kButtonTop, UiElement::kTopEdge);
    // The keys may now stand for other commands, so a press begun before must not choose one of
    // them on release.
    pressed_ = nullptr;
}

// The base goes first, since updateButtons dresses the keys from the commands and mode it sets.
void SoftKeyBar::setMode(int32_t mode, Command* command) {
    SoftKeyBarBase::setMode(mode, command);
    updateButtons();
}

Command* SoftKeyBar::commandForAction(int32_t action) {
    // The button holds the enabled state of the last updateButtons, while the base asks the
    // command itself; the right key acts only if both agree.
    if (action == 3 && rightButton_ != nullptr && rightButton_->isDisabled()) {
        return nullptr;
    }
    return SoftKeyBarBase::commandForAction(action);
}

void SoftKeyBar::setIconState(int32_t slot, int32_t value) {
    // A state for an icon that does not exist yet is dropped, not stored for later.
    if (icon(slot) != nullptr) {
        SoftKeyBarBase::setIconState(slot, value);
        repaintBar();
    }
}

// Unlike the base's hitTest this ignores the mode. With kModeNone a press still chooses nothing,
// as setMode has hidden both keys and the icons need kModeNormal.
bool SoftKeyBar::hitTestY(int32_t x, int32_t y) const {
    (void)x;
    return y >= y_ && y < y_ + height_;
}

void SoftKeyBar::resetInteraction() {
    SoftKeyBarBase::resetInteraction();
    pressed_ = nullptr;
    penPressed_ = false;
    pressedIcon_ = -1;
}

// Returns null in every case, since the choice is made on release. The keys are tried before the
// icons, so a key wins where they overlap.
Command* SoftKeyBar::pointerPressed(int32_t x, int32_t y) {
    if (!hitTestY(x, y)) {
        return nullptr;
    }
    for (TextElement* button : {leftButton_.get(), rightButton_.get()}) {
        if (button != nullptr && !button->isHidden() && !button->isDisabled() &&
            button->contains(x, y)) {
            pressed_ = button;
            if (canvas_ != nullptr) {
                (void)canvas_->repaintRect(button->left(), button->top(), button->width(),
                                           button->height());
            }
            return nullptr;
        }
    }
    // With the bar at 292 and 28 high, the icons answer in rows 294 to 317.
    if (mode_ != kModeNormal || y < y_ + kIconMargin || y >= y_ + height_ - kIconMargin) {
        return nullptr;
    }
    for (int32_t i = 0; i < kIconCount; ++i) {
        const UiElement* element = icon(i);
        if (element != nullptr && iconState(i) == kActiveIcon && element->contains(x, y)) {
            penPressed_ = true;
            pressedIcon_ = i;
            // Where active icons overlap, the lowest slot takes the press.
            break;
        }
    }
    return nullptr;
}

// Needs a press that hit something. A pen that slid off its element chooses nothing, but the press
// is still cleared and the bar repainted.
Command* SoftKeyBar::pointerReleased(int32_t x, int32_t y) {
    if (pressed_ == nullptr && !penPressed_) {
        return nullptr;
    }
    Command* chosen = nullptr;
    if (pressed_ != nullptr && pressed_->contains(x, y)) {
        chosen = pressed_ == leftButton_.get() ? left_ : right_;
        if (chosen == menuCommand_ && mode_ == kModeMenu) {
            chosen = cancelCommand_;
        }
    } else if (penPressed_ && mode_ == kModeNormal) {
        const UiElement* element = icon(pressedIcon_);
        // Mode and state are checked again, because either may have changed while the pen was
        // down.
        if (element != nullptr && iconState(pressedIcon_) == kActiveIcon &&
            element->contains(x, y)) {
            if (pressedIcon_ < 2) {
                chosen = iconCommands_[static_cast<size_t>(pressedIcon_)];
            } else if (owner_ != nullptr) {
                // The third icon acts here directly, and the caller gets null.
                owner_->sysServices().ShowInputPanel(kToggleInputPanel);
            }
        }
    }
    pressed_ = nullptr;
    penPressed_ = false;
    pressedIcon_ = -1;
    repaintBar();
    return chosen;
}

void SoftKeyBar::paint(Graphics& graphics) {
    if (mode_ == kModeNone || owner_ == nullptr) {
        return;
    }
    paintBackground(graphics);
    const UiConfig& config = owner_->uiConfig();
    graphics.setFont(font_);
    graphics.setColor(config.colour(UiConfig::Colour::kSoftKeyText));
    if (leftButton_ != nullptr && !leftButton_->isHidden()) {
        // Highlighted by the pen or by a held key; 2 and 3 are the soft-key action codes that
        // keyPressed stores in keyHighlight_.
        leftButton_->paint(graphics, pressed_ == leftButton_.get() || keyHighlight_ == 2);
    }
    if (rightButton_ != nullptr && !rightButton_->isHidden()) {
        rightButton_->paint(graphics, pressed_ == rightButton_.get() || keyHighlight_ == 3);
    }
    for (int32_t i = 0; i < kIconCount; ++i) {
        UiElement* element = icons_[static_cast<size_t>(i)].get();
        const int32_t state = iconState(i);
        // State 0 leaves the icon out, kDisabledState draws its disabled image and other values
        // the normal one.
        if (element == nullptr || state == 0) {
            continue;
        }
        const auto& ids = state == kDisabledState ? kIconDisabledImages : kIconImages;
        SharedRef<Image> image;
        owner_->getImageDefault(image, ids[static_cast<size_t>(i)]);
        if (image) {
            graphics.drawImage(image.get(), element->left(), element->top(), 0);
        } else {
            element->paint(graphics, false);
        }
    }
}

}  // namespace kelvor
