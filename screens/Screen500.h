// The route step map (screen 500) of the route planning handler: the planned route walked one
// step at a time on the map. A header over the map shows the step (its counter "n/count" under
// two arrow buttons that go to the previous and next step, and its name), or the handler's
// status text, or, while the handler previews a destination without steps, a fixed text. The
// keys '1' (show the step on the map), '3' (next) and '9' (previous) act on release.
//
// The header's colours: the title colour of the configuration, or the second bar colour when
// the title is left unpainted; its text in the title text colour, in the core's bold font of
// medium size. The counter's room is measured on the laid-out step count written twice around
// "/" (88 until a step list is seen), so that it does not move from step to step.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "foundation/SharedRef.h"
#include "foundation/StringBuffer.h"
#include "screens/Screen499.h"
#include "ui/text/WrappedText.h"

namespace kelvor {

class Font;
class Image;
class RoutePlanHandler;
class UiElement;

class Screen500 : public Screen499 {
public:
    static constexpr int32_t kScreenId = 500;
    static constexpr int32_t kSlotCount = 13;
    static constexpr int32_t kUsedSlots = 12;
    // The labels of slots 0 to 11.
    static constexpr std::array<int32_t, kUsedSlots> kSlotTexts{506, 441, 443, 433, 436, 400,
                                                                428, 470, 402, 368, 369, 421};
    static constexpr int32_t kSlotShow = 0;
    static constexpr int32_t kSlotNext = 1;
    static constexpr int32_t kSlotPrevious = 2;
    static constexpr int32_t kSlotDetails = 3;
    static constexpr int32_t kSlotSteps = 4;
    static constexpr int32_t kSlotZoom = 5;
    static constexpr int32_t kSlotPoint = 6;
    static constexpr int32_t kSlotOpen = 7;
    static constexpr int32_t kSlotFollow = 8;
    static constexpr int32_t kSlotSms = 9;
    static constexpr int32_t kSlotSave = 10;
    static constexpr int32_t kSlotClear = 11;
    static constexpr int32_t kTextConfirm = 437;
    static constexpr int32_t kTextPopupClose = 375;
    static constexpr int32_t kPopupCloseType = -1;
    static constexpr int32_t kTextPreview = 164;
    static constexpr int32_t kTextNoDetails = 202;
    static constexpr int32_t kPreviousButtonId = 1001;
    static constexpr int32_t kNextButtonId = 1002;
    static constexpr int32_t kPreviousImage = 227;
    static constexpr int32_t kNextImage = 226;
    static constexpr int32_t kNoneOfTheButtons = -1;
    static constexpr int32_t kNextPressed = 1;
    static constexpr int32_t kPreviousPressed = 2;
    static constexpr int32_t kInitialStepCount = 88;
    static constexpr int32_t kCounterCapacity = 15;
    static constexpr int32_t kWrappedLines = 2;
    static constexpr int32_t kLineColour = 0xD6E0E3;
    static constexpr int32_t kItineraryScreen = 504;

    Screen500(NavigatorCore& core, RoutePlanHandler& handler);
    ~Screen500() override;

    // UiComponent and Screen499.
    void init() override;
    void refresh() override;
    void onUpdate() override;
    void setSize(int32_t width, int32_t height) override;
    void pointerPressed(int32_t x, int32_t y) override;
    void pointerReleased(int32_t x, int32_t y) override;
    bool pointerDragged(int32_t x, int32_t y) override;
    void onKey(int32_t phase, int32_t code) override;
    void paintBody(Graphics& graphics) override;
    void paintTitle(Graphics& graphics) override;
    void onCommand(Command* command) override;
    void goBack() override;
    void onShow() override;
    void rebuildCommands() override;
    void refreshView(bool redraw) override;
    void buildCommands() override;

    // What tests read.
    const RoutePlanHandler& plan() const { return plan_; }
    Command* slot(int32_t index) const;
    Command* confirmCommand() const { return confirm_.get(); }
    Command* popupCloseCommand() const { return popupClose_.get(); }
    const UiElement* previousButton() const { return previous_.get(); }
    const UiElement* nextButton() const { return next_.get(); }
    int32_t pressed() const { return pressed_; }
    int32_t headerHeight() const { return headerHeight_; }
    int32_t textStart() const { return textStart_; }
    int32_t textEnd() const { return textEnd_; }
    int32_t counterCentre() const { return counterX_; }
    int32_t counterWidth() const { return counterWidth_; }
    int32_t laidOutStepCount() const { return laidOutSteps_; }
    WrappedText& stepNameText() { return stepName_; }

protected:
    void layoutView() override;

private:
    bool preview() const;
    // Runs a slot's action as its command does; false for an empty slot.
    bool runSlot(int32_t index);
    // What slots 0 to 2 answer: 2 shows the status text, -1 the handler's message, anything
    // else refreshes the view.
    void handleStepResult(int32_t result);
    void layoutHeader();
    // Wraps value into the text column's two lines in the header font, or in the first
    // smaller bold font it stands whole in there; font is set to the one it was wrapped in.
    void wrapInColumn(WrappedText& text, const String& value, Font*& font);
    // Draws text's lines from x, centred in the header's height, in the font it was wrapped in.
    void paintLines(Graphics& graphics, WrappedText& text, Font* font, int32_t x,
                    int32_t anchor) const;
    void paintHeader(Graphics& graphics);
    void paintButton(Graphics& graphics, const UiElement& button, const Image* image) const;
    int32_t currentDetailIndex() const;
    int32_t stepCount() const;

    RoutePlanHandler& plan_;
    // Null until made. No "{}" initializer: clang would then need Command complete here.
    std::array<std::unique_ptr<Command>, kSlotCount> slots_;
    std::unique_ptr<Command> confirm_;
    std::unique_ptr<Command> popupClose_;
    std::unique_ptr<UiElement> previous_;
    std::unique_ptr<UiElement> next_;
    SharedRef<Image> previousImage_;
    SharedRef<Image> nextImage_;
    int32_t pressed_ = kNoneOfTheButtons;
    int32_t headerHeight_ = 0;
    int32_t textStart_ = 0;
    int32_t textEnd_ = 0;
    int32_t counterX_ = 0;
    int32_t counterWidth_ = 0;
    Font* headerFont_ = nullptr;
    WrappedText stepName_;
    Font* stepNameFont_ = nullptr;
    StringBuffer counter_{kCounterCapacity};
    WrappedText previewText_;
    Font* previewFont_ = nullptr;
    WrappedText noDetailsText_;
    Font* noDetailsFont_ = nullptr;
    int32_t laidOutSteps_ = kInitialStepCount;
};

}  // namespace kelvor
