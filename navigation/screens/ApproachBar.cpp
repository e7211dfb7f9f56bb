#include "navigation/screens/ApproachBar.h"

#include "guidance/NavStateRecord.h"
#include "platform/Graphics.h"

namespace kelvor {

ApproachBar::ApproachBar(NavStateRecord& state) : state_(state) {}

void ApproachBar::setDayColours(bool day) {
    (void)day;
    barColour_ = kBarColour;
}

void ApproachBar::setBounds(int32_t x, int32_t y, int32_t w, int32_t h) {
    left_ = x + 4;
    top_ = y + 3;
    width_ = w - 9;
    barHeight_ = (h - 18) / kBars;
    setDayColours(false);
}

void ApproachBar::paint(Graphics& graphics) {
    // Painting only peeks: the change bits stay for the screen's next update.
    const int32_t distance = state_.peekNextManeuverDistance();
    // A negative distance is no distance (the record's reset value), and a bar under one
    // pixel high is no bar.
    if (distance < 0 || barHeight_ < 1) {
        return;
    }
    const int32_t step = state_.isSlow() ? kSlowStep : kStep;
    int32_t threshold = step;
    graphics.setColor(barColour_);
    for (int32_t y = top_ + (kBars - 1) * (barHeight_ + kGap); distance <= threshold && y >= top_;
         y -= barHeight_ + kGap) {
        graphics.fillRect(left_, y, width_, barHeight_);
        threshold -= step / kBars;
    }
}

}  // namespace kelvor
