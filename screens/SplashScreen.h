// The start screen (component -3): the splash picture centred on a background colour and a row
// of four squares, one of them larger, that moves back and forth while the program starts. The
// core makes it itself (not the screen factory), shows it and deletes it once start-up is done.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/SharedRef.h"
#include "foundation/String.h"
#include "foundation/Timer.h"
#include "foundation/TimerListener.h"
#include "platform/Image.h"
#include "ui/UiComponent.h"

namespace kelvor {

class Graphics;
class Image;

class SplashScreen final : public UiComponent, public TimerListener {
public:
    static constexpr int32_t kScreenId = -3;
    static constexpr int32_t kTimerId = 777;
    static constexpr int32_t kPeriodMs = 250;
    static constexpr int32_t kImageId = 5;
    static constexpr int32_t kCommandStyle = 15;
    static constexpr int32_t kSquares = 4;

    // The splash's look. No configuration item carries these four values, so they are fixed
    // here, each in one place: a white background; the indicator in the toolkit's default text
    // colour; the squares at the bottom, off the centred picture; and an offset of 10 percent
    // of the base text height from that edge.
    static constexpr int32_t kBackgroundColour = 0xFFFFFF;
    static constexpr int32_t kIndicatorColour = 0x2B3B41;
    static constexpr bool kIndicatorAtBottom = true;
    static constexpr int32_t kIndicatorOffsetPercent = 10;

    struct Look {
        int32_t backgroundColour = kBackgroundColour;
        int32_t indicatorColour = kIndicatorColour;
        bool indicatorAtBottom = kIndicatorAtBottom;
        int32_t offsetPercent = kIndicatorOffsetPercent;
    };

    // Keeps a copy of the client version text (the screen draws no text).
    SplashScreen(NavigatorCore& core, const String& clientVersion, Look look);
    SplashScreen(NavigatorCore& core, const String& clientVersion)
        : SplashScreen(core, clientVersion, Look{}) {}
    // A running timer is cancelled and deleted.
    ~SplashScreen() override;

    // Fetches the splash picture and starts the animation timer on the core's scheduler.
    void init() override;
    // The animation stops with the screen's removal.
    void onPopped() override;
    // The picture depends on the screen size: it is fetched again.
    void setSize(int32_t width, int32_t height) override;
    void paintBody(Graphics& graphics) override;
    // TimerListener: timer 777 moves the large square and repaints while shown, and keeps
    // running (1); any other id changes nothing (0).
    int32_t onTimer(int32_t timerId) override;

    int32_t index() const { return index_; }
    bool rightwards() const { return rightwards_; }
    const Timer* timer() const { return timer_.get(); }
    const SharedRef<Image>& image() const { return image_; }
    const String& clientVersion() const { return version_; }

private:
    void step();

    Look look_;
    SharedRef<Image> image_;
    String version_;
    int32_t index_ = 0;
    bool rightwards_ = true;
    std::unique_ptr<Timer> timer_;
};

}  // namespace kelvor
