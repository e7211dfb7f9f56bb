/*
 * Lays out a small framed box and slides a bar along it while a wait lasts. One step is a round
 * trip: arm starts the timer, onTimer moves the bar and asks the canvas for a repaint, paint turns
 * the bar at the ends, and resume arms the timer again. init has to supply the core first, and a
 * layout has to set the box before start.
 */
#include "ui/PopupBox.h"

#include "core/api/NavigatorCore.h"
#include "foundation/Scheduler.h"
#include "foundation/String.h"
#include "platform/Font.h"
#include "platform/Graphics.h"
#include "ui/PopupListener.h"
#include "ui/SysCanvas.h"
#include "ui/text/TextFormatter.h"
#include "ui/text/UiConfig.h"

namespace kelvor {

namespace {

// The screens' default font.
constexpr int32_t kDefaultFont = 0;

}  // namespace

// The timer cancels itself.
PopupBox::~PopupBox() = default;

void PopupBox::init(NavigatorCore& core) { owner_ = &core; }

// At a display scale of 100 this gives 110 x 5 / 100 = 5 pixels; without a core the scale counts
// as 0 and so does the result.
int32_t PopupBox::barHeight() const {
    const int32_t dpi = owner_ != nullptr ? owner_->uiConfig().displayScale() : 0;
    return ((dpi + 10) * 5) / 100;
}

int32_t PopupBox::titlePad() const {
    const int32_t dpi = owner_ != nullptr ? owner_->uiConfig().displayScale() : 0;
    return (2 * (dpi + 25)) / 100;
}

void PopupBox::layoutText(const String& text, const String& second, int32_t width, int32_t height) {
    (void)second;
    // The waiting listener serves one layout: it is cleared here so that a later layout without
    // setNextListener does not inherit it.
    PopupListener* listener = nextListener_;
    nextListener_ = nullptr;
    layoutForText(listener, width, height, text);
}

void PopupBox::layoutInArea(const String& text, int32_t x, int32_t y, int32_t width,
                            int32_t height) {
    (void)text;
    (void)height;
    PopupListener* listener = nextListener_;
    nextListener_ = nullptr;
    layoutInArea(listener, x, y, width);
}

void PopupBox::layoutForText(PopupListener* listener, int32_t screenWidth, int32_t screenHeight,
                             const String& text) {
    const int32_t m = barHeight();
    Font* font = owner_ != nullptr ? owner_->uiConfig().font(kDefaultFont) : nullptr;
    // A 240 x 320 screen at scale 100 with a font 16 high gives a box of 180 x 33 at (30, 143),
    // its text 14 below the top and a barWidth_ of 34. Room for the text line is kept even when
    // the text is empty.
    boxWidth_ = (screenWidth / 4) * 3;
    textLine_ = m + 9;
    boxHeight_ = m + 12 + (font != nullptr ? font->getHeight() : 0);
    if (owner_ != nullptr && !text.isNull() && text.length() > 0) {
        text_ = owner_->textFormatter().fitLine(text.toSharedString(), font, boxWidth_ - 8);
    } else {
        text_ = SharedString();
    }
    barWidth_ = ((boxWidth_ - 8) * 20) / 100;
    boxX_ = (screenWidth - boxWidth_) / 2;
    boxY_ = (screenHeight - boxHeight_) / 2;
    barPosition_ = 0;
    barDirection_ = 0;
    listener_ = listener;
}

void PopupBox::layoutInArea(PopupListener* listener, int32_t x, int32_t y, int32_t width) {
    textLine_ = -1;
    text_ = SharedString();
    boxX_ = x;
    boxY_ = y;
    boxWidth_ = width;
    boxHeight_ = barHeight() + 6;
    barWidth_ = ((boxWidth_ - 8) * 20) / 100;
    barPosition_ = 0;
    barDirection_ = 0;
    listener_ = listener;
}

void PopupBox::arm() {
    if (owner_ != nullptr) {
        owner_->scheduler().startTimer(timer_, *this, kStepMs);
    }
}

void PopupBox::start() {
    running_ = true;
    arm();
}

void PopupBox::stop() {
    running_ = false;
    if (owner_ != nullptr) {
        owner_->scheduler().cancelTimer(&timer_);
    }
}

void PopupBox::resume() {
    // A step still waiting keeps its due time: one step per paint at most.
    if (running_ && !timer_.isArmed()) {
        arm();
    }
}

void PopupBox::dismissWith(int32_t value) {
    if (listener_ != nullptr) {
        listener_->onPopupEvent(1, value);
    }
}

int32_t PopupBox::onTimer(int32_t timerId) {
    (void)timerId;
    if (!running_ || owner_ == nullptr) {
        return 0;
    }
    const int32_t step = 2 * titlePad();
    // The limits are not checked here; paint puts a bar that went too far back to its turning
    // point and flips the direction.
    barPosition_ += barDirection_ == 1 ? step : -step;
    SysCanvas* canvas = owner_->getCanvas();
    if (canvas == nullptr) {
        return 0;
    }
    if (barPosition_ >= kInset) {
        (void)canvas->repaintRect(boxX_ + 1, boxY_ + 3, boxWidth_ - 2, boxHeight_ - 6);
    } else {
        (void)canvas->repaintAll();
    }
    return 0;
}

bool PopupBox::paint(Graphics& graphics, int32_t phase) {
    if (!running_ || owner_ == nullptr) {
        return false;
    }
    const UiConfig& config = owner_->uiConfig();
    const int32_t m = barHeight();
    const int32_t clipX = graphics.getClipX();
    const int32_t clipY = graphics.getClipY();
    const int32_t clipW = graphics.getClipWidth();
    const int32_t clipH = graphics.getClipHeight();
    const bool inside = clipX > boxX_ && clipX + clipW < boxX_ + boxWidth_ && clipY > boxY_ &&
                        clipY + clipH < boxY_ + boxHeight_;
    if (phase == 0 && !inside) {
        return false;
    }
    const int32_t background = config.colour(UiConfig::Colour::kPopupBackground);
    // An animation step asks for a clip of boxHeight_ - 6. In a box without text that equals the
    // bar's height, so the frame is skipped and only the bar is redrawn; a box with text gets a
    // higher clip and is drawn in full.
    if (!inside || clipH > m) {
        graphics.setColor(background);
        graphics.fillRect(boxX_, boxY_, boxWidth_, boxHeight_);
        graphics.setColor(kFrameColour);
        graphics.drawRect(boxX_, boxY_, boxWidth_ - 1, boxHeight_ - 1);
        if (textLine_ >= 0) {
            const int32_t t = boxY_ + textLine_;
            graphics.drawLine(boxX_ + 1, t - 4, boxX_ + boxWidth_ - 2, t - 4);
            graphics.setColor(config.colour(UiConfig::Colour::kPopupText));
            graphics.setFont(config.font(kDefaultFont));
            if (!text_.isNull()) {
                if (config.uiLeftToRight()) {
                    graphics.drawString(text_, boxX_ + 4, t, Graphics::kLeft | Graphics::kTop);
                } else {
                    graphics.drawString(text_, boxX_ + boxWidth_ - 4, t,
                                        Graphics::kRight | Graphics::kTop);
                }
            }
        }
    }
    // With a box 180 wide and a barWidth_ of 34 the position is held between 4 and 180 - 34 - 4 =
    // 142. The left test comes second, so it wins in a box too narrow for both.
    if (barPosition_ + barWidth_ > boxWidth_ - kInset) {
        barDirection_ = 0;
        barPosition_ = boxWidth_ - barWidth_ - kInset;
    }
    if (barPosition_ < kInset) {
        barDirection_ = 1;
        barPosition_ = kInset;
    }
    graphics.setColor(background);
    // The track is wiped before the bar is drawn, or the bar's previous place would stay visible
    // whenever the frame was skipped.
    graphics.fillRect(boxX_ + kInset, boxY_ + 3, boxWidth_ - 5, m);
    graphics.setColor(config.colour(UiConfig::Colour::kPopupBar));
    graphics.fillRect(boxX_ + barPosition_, boxY_ + 3, barWidth_ - 4, m);
    return inside;
}

}  // namespace kelvor
