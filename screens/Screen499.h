// The map browse screen (screen 499) of the navigation handler: the map browsed with the
// stylus (a drag pans, or zooms to the dragged box in box mode; a tap routes to what it hit)
// and the keypad, the traffic keys '7' and '9', a title strip with the shown place's name, its
// own soft-key bar and a menu of nine map commands. The route step map (Screen500) builds on it.
//
// How this screen meets the map screen base and the handlers on this tree:
// | named                                         | is                                         |
// |-----------------------------------------------|--------------------------------------------|
// | MapBrowseScreen::handleKey (the key map)      | the base MapBrowseScreen::onKey            |
// | MapBrowseScreen::paintOverlay                 | the base MapBrowseScreen::paintBody        |
// | onViewUpdated                                 | onUpdate                                   |
// | onPushed                                      | refresh (also the handler's reset of the   |
// |                                               | base: the base's runs first)               |
// | pointerEnd                                    | pointerCancelled                           |
// | style 5 / 15                                  | setMenuValue                               |
// | the handler's view state 1                    | NavigationHandler::requestState() ==       |
// |                                               | kStateWaiting                              |
// | the refresh flag                              | objectsChanged() / clearObjectsChanged()   |
// | the object under the pointer, the selection   | MapBrowseScreen::selected() / select       |
// | the handler's operation on the view centre    | NavigationHandler::pickPoint (half view    |
// | (command 1)                                   | width, half view height)                   |
// | the traffic list, the traffic update          | handleCommand 7 (showUpdateScreen) and 8   |
// | (commands 7, 8)                               | (requestRouteUpdate)                       |
// | onlineEnabled; smsEnabled and                 | NavigationSettings::onlineConfiguration(); |
// | smsSendCommandEnabled                         | sendBySmsEnabled()                         |
// | the settings' traffic flag; switch-off flag   | trafficOption() (tag 25); trafficDisabled()|
// |                                               | (tag 39, "Disable traffic")                |
// | the session's traffic-available flag          | NavSession::trafficOnRoute                 |
// | the navigation mode                           | NavHelper::mode() of the route session     |
// |                                               | (handler 400); 0 without one               |
// | the press point and the current point         | the base's cursor anchor and cursor        |
// The title strip shows the shown record's name (the base's title lines) in the core's text
// font over the title colour; the view is the content under it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "navigation/screens/MapBrowseScreen.h"

namespace kelvor {

class Command;
class NavigationSettings;
class SoftKeyBar;

class Screen499 : public MapBrowseScreen {
public:
    static constexpr int32_t kScreenId = 499;
    static constexpr int32_t kCommandSlots = 10;
    static constexpr int32_t kCommandCount = 9;
    // The labels of commands 0 to 8.
    static constexpr std::array<int32_t, kCommandCount> kCommandTexts{398, 505, 470, 402, 368,
                                                                      369, 421, 424, 422};
    static constexpr int32_t kCommandType = 2;
    static constexpr int32_t kCommandPriority = -1;
    // Commands by index.
    static constexpr int32_t kPopup = 0;
    static constexpr int32_t kPickCentre = 1;
    static constexpr int32_t kSendSms = 4;
    static constexpr int32_t kSave = 5;
    static constexpr int32_t kClearObjects = 6;
    static constexpr int32_t kTrafficList = 7;
    static constexpr int32_t kTrafficUpdate = 8;
    // The command placement that makes a command the default one.
    static constexpr int32_t kDefaultPlacement = 2;
    // The command style with the chooser open and closed.
    static constexpr int32_t kStylePopup = 15;
    static constexpr int32_t kStyleMap = 5;
    // Gesture modes (and gestures found).
    static constexpr int32_t kGestureNone = 0;
    static constexpr int32_t kGesturePan = 1;
    static constexpr int32_t kGestureBox = 2;
    static constexpr int32_t kPointerDown = 0;
    static constexpr int32_t kPointerUp = -1;
    static constexpr int32_t kRouteSessionId = 400;
    // The handler's message after a refresh that finds nothing to select.
    static constexpr int32_t kTextNothingSelected = 8;

    Screen499(NavigatorCore& core, int32_t screenId, NavigationHandler& handler);
    ~Screen499() override;

    // UiComponent.
    void init() override;
    void refresh() override;
    void onUpdate() override;
    void setSize(int32_t width, int32_t height) override;
    void pointerPressed(int32_t x, int32_t y) override;
    void pointerReleased(int32_t x, int32_t y) override;
    bool pointerDragged(int32_t x, int32_t y) override;
    void pointerCancelled() override;
    void onKey(int32_t phase, int32_t code) override;
    void paintBody(Graphics& graphics) override;
    void onCommand(Command* command) override;
    void onShow() override;

    // The screen's own.
    void rebuildCommands() override;
    virtual void refreshView(bool redraw);
    virtual void buildCommands();

    // Thresholds in pixels from the base size unit f: the hit radius r = ((f + 10) x 5) / 100,
    // the drag threshold (r / 2 when panning, r in box mode) and the move threshold
    // m = ((f + 5) x 10) / 100.
    int32_t hitRadius() const;
    int32_t dragThreshold() const;
    int32_t moveThreshold() const;

    // What subclasses and tests read.
    Command* command(int32_t index) const;
    SoftKeyBar* softKeyBar() const { return softKeyBar_.get(); }
    int32_t pointerState() const { return pointerState_; }
    int32_t gestureMode() const { return gestureMode_; }
    void setGestureMode(int32_t mode) { gestureMode_ = mode; }
    int32_t gesture() const { return gesture_; }

protected:
    const NavigationSettings& settings() const;
    // The mode of the route session's NavHelper; 0 without one.
    virtual int32_t navigationMode() const;
    // '7' and '9' run the traffic commands.
    bool trafficKeysOn() const;
    // Whether the handler's view lists places or it holds picked objects: something to select.
    bool handlerHoldsObjects() const;
    // The bar binds to the canvas once there is one.
    void attachSoftKeyBar();
    // The view under the title strip, down to the soft keys.
    virtual void layoutView();
    // The view: its ground, the map base's drawing (shifted with a pan under way) and a
    // box zoom's box.
    void paintMap(Graphics& graphics);
    // Redraws the view rectangle.
    void repaintView();
    // The status line's loading text goes once the handler shows a view.
    void settleStatus();

private:
    // A press point dragged to the current point: box zoom, pan or tap; fromCancel when the
    // pointer went away without a position.
    void finishGesture(bool fromCancel);
    void applyCommandVisibility();
    void paintTitleArea(Graphics& graphics);

    std::unique_ptr<SoftKeyBar> softKeyBar_;
    // Null until made. No "{}" initializer: clang would then need Command complete here.
    std::array<std::unique_ptr<Command>, kCommandSlots> mapCommands_;
    int32_t pointerState_ = kPointerUp;
    int32_t gestureMode_ = kGesturePan;
    int32_t gesture_ = kGestureNone;
    bool barBound_ = false;
};

}  // namespace kelvor
