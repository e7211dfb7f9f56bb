// The command menu that opens above (or below) the soft-key bar: up to 30 commands as rows,
// a selection moved by keys or the pen, scrolling when there are more rows than fit, a slide
// into view, and the chosen command. The canvas makes the default one; Panel derives from it
// for its geometry, slide, key repeat and box hit test.
//
// The slide runs on the canvas' key repeat timer as the select key held (-5): each callback
// is one slideStep, and the timer goes on after the next paint while the menu still slides.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "foundation/PtrArray.h"
#include "ui/CanvasMenu.h"
#include "ui/KeyRepeatListener.h"

namespace kelvor {

class CanvasBar;
class Font;
class UiElement;

class TextView : public CanvasMenu, public KeyRepeatListener {
public:
    static constexpr int32_t kMaxRows = 30;
    static constexpr int32_t kMenuFont = 5;
    static constexpr int32_t kFrameColour = 0x2B3B41;
    static constexpr int32_t kSeparatorColour = 0x8F9697;
    static constexpr int32_t kArrowColour = 0x333333;
    static constexpr int32_t kWhite = 0xFFFFFF;
    // A disabled row's label: this share (of 256) of its colour over what lies behind it.
    static constexpr int32_t kDisabledWeight = 126;
    static constexpr int32_t kDefaultSlideStep = 25;
    // Key repeat of a held direction key.
    static constexpr int32_t kRepeatFirstMs = 500;
    static constexpr int32_t kRepeatNextMs = 200;
    // The slide's ticks; the timer raises them to its minimum.
    static constexpr int32_t kSlideDelayMs = 1;

    TextView();
    ~TextView() override;

    TextView(const TextView&) = delete;
    TextView& operator=(const TextView&) = delete;

    // CanvasMenu.
    void init(NavigatorCore& core, SysCanvas& canvas) override;
    void attach(UiComponent* screen) override { screen_ = screen; }
    void setKeyRepeatTimer(KeyRepeatTimer* timer) override;
    // openCommands; the row count goes to the bar as the menu's result.
    int32_t layout(int32_t count, const PtrArray<Command>& commands) override;
    // Places the menu by the canvas' bar in use and slides it in.
    void open() override;
    void close() override;
    bool isOpen() const override { return open_; }
    bool isDisabled() const override { return disabled_; }
    void setDisabled(bool disabled) override { disabled_ = disabled; }
    bool isFullScreen() const override { return false; }
    int32_t x() const override { return left_; }
    int32_t y() const override { return top_; }
    int32_t width() const override { return right_ - left_ + 1; }
    int32_t height() const override { return bottom_ - top_ + 1; }
    // While a pen press is held, true; else whether the point lies in the box.
    bool contains(int32_t x, int32_t y) const override;
    Command* keyPressed(int32_t code) override;
    Command* keyReleased(int32_t code) override;
    Command* pointerPressed(int32_t x, int32_t y) override;
    Command* pointerReleased(int32_t x, int32_t y) override;
    Command* pointerDragged(int32_t x, int32_t y) override;
    // The command of the selected row; null when nothing is selected or the command is
    // disabled.
    Command* selectedCommand() const override;
    void paint(Graphics& graphics) override;

    // KeyRepeatListener: -1 and -2 move the selection without wrapping; the held select key
    // is the slide.
    int32_t keyRepeated(int32_t key, int32_t kind) override;
    void digitHeld(int32_t digit, int32_t pressCount, int32_t secondDigit) override;
    int32_t selectHeld(int32_t value, int32_t kind) override;
    void timerTick(int32_t value, int32_t kind) override;

    // Keeps the owner and the canvas; sizes from the display scale; makes the scroll marks.
    void initWith(NavigatorCore& owner, SysCanvas* argument);
    // Row height, strips, selection 0, maximum width, the place by the bar and the number of
    // rows that fit.
    void openWith(SysCanvas* argument, CanvasBar* bar);
    // Takes at most 30 shown commands, fits their labels and lays the menu out.
    void openCommands(int32_t count, const PtrArray<Command>& commands);
    void placeHorizontally(int32_t margin);
    // Lays the menu out when needed and starts the slide.
    virtual void show();
    // The menu width from the widest label, the horizontal place and the scroll marks.
    void layout();
    // The menu's font, or the smaller one of its style that holds every label whole within
    // fitWidth.
    Font* commonFont(int32_t fitWidth) const;
    bool canScroll(bool up) const;
    // One step of the slide; whether it still slides.
    bool slideStep();

    int32_t rowCount() const { return rowCount_; }
    Command* row(int32_t index) const;
    // The font every row's label is drawn in: the menu's, or a smaller one of its style where
    // the menu's would cut a label.
    Font* labelFont() const;
    int32_t selectedRow() const { return selected_; }
    int32_t firstVisibleRow() const { return firstVisible_; }
    int32_t visibleRows() const { return visibleRows_; }
    int32_t rowHeight() const { return rowHeight_; }
    int32_t maxWidth() const { return maxWidth_; }
    int32_t slideStepSize() const { return slideStep_[0]; }
    int32_t slideTop() const { return slideTop_; }
    bool isSliding() const { return sliding_; }
    int32_t left() const { return left_; }
    int32_t top() const { return top_; }
    int32_t right() const { return right_; }
    int32_t bottom() const { return bottom_; }
    // Bit n set: row n gets a separator line above it. Nothing sets it yet.
    void setSeparatorMask(uint32_t mask) { separatorMask_ = mask; }

protected:
    // Display-scale measures: margin m, row spacing d, scroll strip t.
    int32_t margin() const;
    int32_t rowSpacing() const;
    int32_t stripHeight() const;
    int32_t screenWidth() const;
    int32_t screenHeight() const;
    void repaintBox();
    // Moves the first visible row so that the selection is visible.
    void followSelection();

    NavigatorCore* owner_ = nullptr;
    SysCanvas* canvas_ = nullptr;
    CanvasBar* bar_ = nullptr;
    UiComponent* screen_ = nullptr;
    std::array<Command*, kMaxRows> rows_{};
    Font* labelFont_ = nullptr;
    std::unique_ptr<UiElement> upMark_;
    std::unique_ptr<UiElement> downMark_;
    KeyRepeatTimer* timer_ = nullptr;
    int32_t left_ = 0;
    int32_t right_ = 0;
    int32_t top_ = 0;
    int32_t bottom_ = 0;
    int32_t slideTop_ = 0;
    int32_t slideLeft_ = 0;
    // The vertical and the horizontal step.
    std::array<int32_t, 2> slideStep_{kDefaultSlideStep, kDefaultSlideStep};
    bool sliding_ = false;
    int32_t rowCount_ = 0;
    int32_t firstVisible_ = 0;
    int32_t selected_ = -1;
    int32_t visibleRows_ = 0;
    int32_t rowHeight_ = 0;
    int32_t widest_ = 0;
    int32_t maxWidth_ = 0;
    int32_t menuWidth_ = 0;
    Font* font_ = nullptr;
    int32_t innerColour_ = 0;
    uint32_t separatorMask_ = 0;
    bool pressedInside_ = false;
    bool pressedOnMark_ = false;
    bool released_ = true;
    bool open_ = false;
    bool disabled_ = false;
    bool needsLayout_ = true;
};

}  // namespace kelvor
