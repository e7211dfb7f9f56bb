/*
 * Paints a centred picture and a row of squares whose larger one moves with a timer. init fetches
 * the picture and starts the timer, onTimer advances the index and asks for a repaint, and
 * paintBody draws from the index without changing it.
 */
#include "screens/SplashScreen.h"

#include "core/api/NavigatorCore.h"
#include "foundation/Scheduler.h"
#include "platform/Font.h"
#include "platform/Graphics.h"
#include "platform/Image.h"
#include "screens/ScreenFonts.h"
#include "ui/SysCanvas.h"

namespace kelvor {

SplashScreen::SplashScreen(NavigatorCore& core, const String& clientVersion, Look look)
    : UiComponent(core, kScreenId), look_(look), version_(clientVersion) {
    setSoftKeysShown(false, false);
    setMenuValue(kCommandStyle);
}

SplashScreen::~SplashScreen() { timer_.reset(); }

void SplashScreen::init() {
    owner().getImageDefault(image_, kImageId);
    timer_ = owner().scheduler().addTimer(kTimerId, *this, kPeriodMs);
}

void SplashScreen::onPopped() {
    if (timer_ != nullptr) {
        // The scheduler is given the raw pointer, so the timer must still exist here; it is freed
        // afterwards.
        owner().scheduler().cancelTimer(timer_.get());
        timer_.reset();
    }
}

void SplashScreen::setSize(int32_t width, int32_t height) {
    UiComponent::setSize(width, height);
    owner().getImageDefault(image_, kImageId);
}

// The direction is chosen at the ends before moving, which keeps the index within 0 to 3: it runs
// 0, 1, 2, 3, 2, 1, 0, a full cycle of 6 ticks or 1.5 seconds.
void SplashScreen::step() {
    if (index_ >= kSquares - 1 || index_ < 1) {
        rightwards_ = index_ < kSquares - 1;
    }
    index_ += rightwards_ ? 1 : -1;
}

int32_t SplashScreen::onTimer(int32_t timerId) {
    if (timerId != kTimerId) {
        return 0;
    }
    step();
    // The index moves on even while the screen is hidden; just the repaint is skipped.
    if (isShown() && canvas() != nullptr) {
        (void)canvas()->repaintAll();
    }
    return 1;
}

void SplashScreen::paintBody(Graphics& graphics) {
    const int32_t w = width();
    const int32_t h = height();
    const SysCanvas* canvas = owner().getCanvas();
    const int32_t canvasWidth = canvas != nullptr ? canvas->width() : w;
    const Font* font = ScreenFonts::standard(owner().uiConfig());
    const int32_t fontHeight = font != nullptr ? font->getHeight() : 0;
    const int32_t base = ScreenFonts::baseTextHeight(owner().uiConfig());
    const int32_t p = look_.offsetPercent;
    // Integer division toward zero in every size.
    const int32_t square = (base + 25) * 2 / 100;
    // Added on every side of the large square: a base of 96 gives squares of 2 and a growth of 1,
    // so the large one is 4 wide.
    const int32_t growth = (base + 50) / 100;
    // Rounds to the nearest pixel for either sign: a base of 96 with 10 percent gives 1010 / 100 =
    // 10, with -10 percent -10.
    const int32_t offset = p >= 1 ? (base * p + 50) / 100 : (base * p - 50) / 100;

    graphics.setClip(0, 0, w, h);
    graphics.setColor(look_.backgroundColour);
    graphics.fillRect(0, 0, w, h);
    if (const Image* image = image_.get(); image != nullptr) {
        graphics.drawImage(image, (w - image->getWidth()) / 2, (h - image->getHeight()) / 2, 0);
    }
    // The row's middle lies half a font height plus the offset from the chosen edge.
    const int32_t y = look_.indicatorAtBottom ? h - fontHeight / 2 - square / 2 - offset
                                              : fontHeight / 2 - square / 2 + offset;
    graphics.setColor(look_.indicatorColour);
    // Four squares and three equal gaps span 7 squares, so the row starts 3.5 squares left of the
    // canvas middle: width 240 and square 2 give 113, and the row ends at 127.
    int32_t x = canvasWidth / 2 - 3 * square - square / 2;
    for (int32_t i = 0; i < kSquares; ++i) {
        if (i == index_) {
            graphics.fillRect(x - growth, y - growth, square + 2 * growth, square + 2 * growth);
        } else {
            graphics.fillRect(x, y, square, square);
        }
        x += 2 * square;
    }
}

}  // namespace kelvor
