// The screen base of the information and help screens: a title, a framed text viewport that
// scrolls by line steps with the up and down keys, the pen or a held key, scroll arrows in the
// frame, and up to three buttons in a row under the text that the focus reaches after the end
// of the text. Subclasses supply the text and paint it between beginTextPaint and paintFrame.
#pragma once

#include <array>
#include <cstdint>

#include "ui/UiComponent.h"

namespace kelvor {

class Graphics;
class UiElement;
class WrappedText;

class ScrollTextScreen : public UiComponent {
public:
    // Middle button placement of layoutButtons.
    enum MiddleMode : int32_t {
        kAfterLeft = 0,
        kCentred = 1,
        kBeforeRight = 2,
    };
    static constexpr int32_t kButtonSlots = 3;
    // Held up and down keys repeat as these pseudo-keys.
    static constexpr int32_t kRepeatUp = -1;
    static constexpr int32_t kRepeatDown = -2;
    static constexpr int32_t kRepeatFirstMs = 500;
    static constexpr int32_t kRepeatNextMs = 250;

    ScrollTextScreen(NavigatorCore& owner, int32_t screenId, const String& title);
    ~ScrollTextScreen() override;

    // Whether the text moved.
    virtual bool scrollDown(int32_t step);
    virtual bool scrollUp(int32_t step);
    // A button was chosen (select released on it, or the pen released on it).
    virtual void onButton(UiElement& button) { (void)button; }
    virtual void focusButtonById(int32_t id);
    virtual int32_t scrollOffsetInView() const { return viewportTop_ - translateY_; }
    virtual int32_t textWidth() const { return width_ - 2 * sideMargin(); }
    virtual int32_t viewportHeight() const { return viewportBottom_ - viewportTop_; }

    void setSize(int32_t width, int32_t height) override;
    void pointerPressed(int32_t x, int32_t y) override;
    void pointerReleased(int32_t x, int32_t y) override;
    bool pointerDragged(int32_t x, int32_t y) override;
    void pointerCancelled() override;
    void onUp(int32_t phase, int32_t key) override;
    void onDown(int32_t phase, int32_t key) override;
    void onSelect(int32_t phase, int32_t key) override;
    int32_t keyRepeated(int32_t key, int32_t kind) override;

    void layoutViewport();
    // Up to three buttons in a row under the text (not owned; null for an empty slot).
    void layoutButtons(UiElement* left, UiElement* right, UiElement* middle, int32_t mode);
    // Background, panel, clip and origin for the text; whether any of the viewport shows.
    bool beginTextPaint(Graphics& graphics);
    // Draws the visible rows of text from y (text coordinates); the y after the last row.
    int32_t paintText(WrappedText& text, int32_t x, int32_t y, int32_t lineHeight, bool centred);
    void paintTextRow(const SharedString& row, int32_t x, int32_t y);
    // Ends the text paint: clip and origin back, the frame, the arrows and the buttons.
    void paintFrame(Graphics& graphics, int32_t textEnd);

    // Measures from the display scale: side margin a, gap b, arrow size n, pointer zone z.
    int32_t sideMargin() const;
    int32_t gap() const;
    int32_t arrowSize() const;
    int32_t pointerZone() const;

    int32_t viewportTop() const { return viewportTop_; }
    int32_t viewportBottom() const { return viewportBottom_; }
    int32_t lineStep() const { return lineStep_; }
    int32_t scrollOffset() const { return scrollOffset_; }
    int32_t textEnd() const { return textEnd_; }
    int32_t focusedButton() const { return focused_; }
    UiElement* button(int32_t slot) const;
    // Text remains below the viewport.
    int32_t remainingBelow() const;

    int32_t panelColour;
    bool frameOn = true;

protected:
    // The viewport follows the title band and the line height of the new font.
    void setScreenFont(Font* font) override;
    void repaint();
    void repaintButtonRow();
    // Focus moves over present buttons; -1 when none is left that way.
    int32_t nextButton(int32_t from) const;
    int32_t previousButton(int32_t from) const;
    void startRepeat(int32_t key);
    void stopRepeat();

    bool leftToRight_;
    // Slots in focus order: left, middle, right.
    std::array<UiElement*, kButtonSlots> buttons_{};
    int32_t focused_ = -1;
    int32_t viewportTop_ = 0;
    int32_t viewportBottom_ = 0;
    int32_t lineStep_ = 0;
    int32_t textEnd_ = 0;
    int32_t scrollOffset_ = 0;
    int32_t translateX_ = 0;
    int32_t translateY_ = 0;
    int32_t pointerY_ = 0;
    Graphics* graphics_ = nullptr;
    // The clip before beginTextPaint, restored by paintFrame.
    int32_t savedClip_[4] = {0, 0, 0, 0};
};

}  // namespace kelvor
