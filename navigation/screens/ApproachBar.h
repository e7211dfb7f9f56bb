#pragma once
// A column of up to five bars inside the arrow layouts' map area that fill up from the bottom
// as the next maneuver comes near: thresholds of 400 m down by 80 m, or 200 m down by 40 m at a
// slow speed.

#include <cstdint>

namespace kelvor {

class Graphics;
class NavStateRecord;

class ApproachBar {
public:
    static constexpr int32_t kBarColour = 0x939799;
    static constexpr int32_t kBars = 5;
    static constexpr int32_t kGap = 3;
    static constexpr int32_t kStep = 400;
    static constexpr int32_t kSlowStep = 200;

    explicit ApproachBar(NavStateRecord& state);
    virtual ~ApproachBar() = default;
    ApproachBar(const ApproachBar&) = delete;
    ApproachBar& operator=(const ApproachBar&) = delete;

    virtual void setDayColours(bool day);
    virtual void paint(Graphics& graphics);
    virtual void setBounds(int32_t x, int32_t y, int32_t w, int32_t h);

    int32_t left() const { return left_; }
    int32_t top() const { return top_; }
    int32_t width() const { return width_; }
    int32_t barHeight() const { return barHeight_; }

private:
    NavStateRecord& state_;
    int32_t left_ = 0;
    int32_t top_ = 0;
    int32_t width_ = 0;
    int32_t barHeight_ = 0;
    int32_t barColour_ = kBarColour;
};

}  // namespace kelvor
