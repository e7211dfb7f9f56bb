// The busy box that a screen shows over itself while it waits: a framed box with an optional
// one-line text and a bar that slides back and forth. The canvas owns one, shared by every
// screen through the screen base; the bar moves one step per paint, 50 ms apart.
#pragma once

#include <cstdint>

#include "foundation/SharedString.h"
#include "foundation/Timer.h"
#include "foundation/TimerListener.h"
#include "ui/CanvasPopup.h"

namespace kelvor {

class PopupListener;

class PopupBox final : public CanvasPopup, public TimerListener {
public:
    static constexpr int32_t kStepMs = 50;
    static constexpr int32_t kFrameColour = 0x2B3B41;
    // Space between the box's inner edges and the bar's turning points.
    static constexpr int32_t kInset = 4;

    PopupBox() = default;
    ~PopupBox() override;

    PopupBox(const PopupBox&) = delete;
    PopupBox& operator=(const PopupBox&) = delete;

    // CanvasPopup. The second text and the area's height are not used: the box holds one line.
    void init(NavigatorCore& core) override;
    void setNextListener(PopupListener* listener) override { nextListener_ = listener; }
    void layoutText(const String& text, const String& second, int32_t width,
                    int32_t height) override;
    void layoutInArea(const String& text, int32_t x, int32_t y, int32_t width,
                      int32_t height) override;
    void start() override;
    void stop() override;
    void resume() override;
    // Dismissed by the cancel soft key: the listener hears (1, 0).
    void dismiss() override { dismissWith(0); }
    bool isRunning() const override { return running_; }
    bool paint(Graphics& graphics, int32_t phase) override;

    // The box centred on a screen of screenWidth x screenHeight, with a text line when text is
    // not empty.
    void layoutForText(PopupListener* listener, int32_t screenWidth, int32_t screenHeight,
                       const String& text);
    // A box without text at x, y of the given width.
    void layoutInArea(PopupListener* listener, int32_t x, int32_t y, int32_t width);
    // Tells the listener (1, value) when there is one.
    void dismissWith(int32_t value);

    // TimerListener: one animation step; always 0, the next waits for resume.
    int32_t onTimer(int32_t timerId) override;

    int32_t boxX() const { return boxX_; }
    int32_t boxY() const { return boxY_; }
    int32_t boxWidth() const { return boxWidth_; }
    int32_t boxHeight() const { return boxHeight_; }
    int32_t barWidth() const { return barWidth_; }
    int32_t barPosition() const { return barPosition_; }
    int32_t barDirection() const { return barDirection_; }
    // The y of the text line inside the box; -1 without one.
    int32_t textLine() const { return textLine_; }
    const SharedString& text() const { return text_; }
    PopupListener* listener() const { return listener_; }

private:
    // The bar's height: ((dpi + 10) x 5) / 100.
    int32_t barHeight() const;
    // The bar's step is twice the title pad (2 x (dpi + 25)) / 100.
    int32_t titlePad() const;
    void arm();

    Timer timer_;
    NavigatorCore* owner_ = nullptr;
    PopupListener* listener_ = nullptr;
    PopupListener* nextListener_ = nullptr;
    int32_t barWidth_ = 0;
    int32_t barDirection_ = 0;
    int32_t barPosition_ = 0;
    int32_t boxX_ = 0;
    int32_t boxY_ = 0;
    int32_t boxWidth_ = 0;
    int32_t boxHeight_ = 0;
    int32_t textLine_ = -1;
    bool running_ = false;
    SharedString text_;
};

}  // namespace kelvor
