// The soft-key bar of the guidance screens 400 and 401: a menu button at the left end and the
// screen's instrument widget (the guidance status panel) beside it, in day or night colours.
//
// How it sits on the soft-key bar it derives from:
// - loadImages is the bar's init: the four menu images and the day flag, then the base's init
//   once the core has a canvas (init with a canvas does both);
// - layout (width, height) follows setSize: the canvas and the screen hand the bar their size;
// - setState is setMode: 1 normal, 2 menu open (the down images);
// - the menu button takes the base's left-button place (id 1): a tap on it, like the left soft
//   key, gives the canvas' menu command, which opens the screen's command menu (the options
//   panel). The bar has no right button.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/SharedRef.h"
#include "platform/Image.h"
#include "ui/SoftKeyBar.h"

namespace kelvor {

class Graphics;
class GuidancePanelScreen;
class InstrumentWidget;
class NavigatorCore;
class SysCanvas;
class TextElement;

class GuidanceSoftKeyBar final : public SoftKeyBar {
public:
    static constexpr int32_t kMenuUpImage = 248;
    static constexpr int32_t kMenuDownImage = 246;
    static constexpr int32_t kMenuUpNightImage = 249;
    static constexpr int32_t kMenuDownNightImage = 247;
    static constexpr int32_t kDayFill = 0xF6F7F8;
    static constexpr int32_t kNightFill = 0x000000;
    static constexpr int32_t kDayLine = 0x92AABF;
    static constexpr int32_t kNightLine = 0xA7A7A7;
    static constexpr int32_t kMenuButtonId = 1;
    static constexpr int32_t kSpacerId = 0;
    // The button's flags: its frame drawn inverted when highlighted.
    static constexpr int32_t kButtonFlags = 8;
    static constexpr int32_t kButtonX = 4;
    // Height of the bar around the button, and the gap between button and status panel.
    static constexpr int32_t kBarPadding = 12;
    static constexpr int32_t kStatusGap = 5;

    // statusPanel: the screen's instrument widget, which the bar places and paints (may be
    // null); screen: the owner, whose settings give the day-colours flag.
    GuidanceSoftKeyBar(InstrumentWidget* statusPanel, const GuidancePanelScreen& screen);
    ~GuidanceSoftKeyBar() override;

    // The four menu images (a missing night image takes its day image) and the day flag;
    // then the base's init when the core has a canvas.
    void loadImages(NavigatorCore& core);
    void init(NavigatorCore& core, SysCanvas& canvas) override;

    using SoftKeyBarBase::layout;
    int32_t height() const override { return height_; }
    void setSize(int32_t width, int32_t height) override { layout(width, height); }
    void layout(int32_t width, int32_t height);
    // The status panel right of the menu button over the bar's height; its top is kept.
    void placeStatusPanel();
    void setMode(int32_t mode, Command* command) override;
    void setState(int32_t state);
    void setDayColours(bool day);
    void updateStatus(uint32_t bits, bool repaint);
    Command* pointerPressed(int32_t x, int32_t y) override;
    Command* pointerReleased(int32_t x, int32_t y) override;
    void resetInteraction() override;
    void paint(Graphics& graphics) override;

    bool dayColours() const { return dayColours_; }
    int32_t statusTop() const { return statusTop_; }
    int32_t state() const { return mode_; }
    const TextElement* menuButton() const { return menuButton_.get(); }
    const TextElement* spacer() const { return spacer_.get(); }
    bool menuPressed() const { return pressed_; }
    // The image the menu button shows.
    const SharedRef<Image>& menuImage() const { return shownImage_; }
    SysCanvas* canvas() const { return canvas_; }

private:
    void chooseImage();

    bool dayColours_ = true;
    InstrumentWidget* statusPanel_;
    const GuidancePanelScreen& screen_;
    SharedRef<Image> menuUp_;
    SharedRef<Image> menuDown_;
    SharedRef<Image> menuUpNight_;
    SharedRef<Image> menuDownNight_;
    SharedRef<Image> shownImage_;
    int32_t statusTop_ = 0;
    std::unique_ptr<TextElement> menuButton_;
    std::unique_ptr<TextElement> spacer_;
    bool pressed_ = false;
};

}  // namespace kelvor
