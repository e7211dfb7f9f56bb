// The interactive map: the shown view of a NavigationHandler with a cursor that the arrow keys
// move (with key repeat and acceleration), the objects around the cursor and a status line for
// the one under it, a zoom chooser, and a mode that keeps the position in view. The map screens
// of the navigation and route planning handlers are subclasses; every conversion between the
// screen and the map, and every new view, is the handler's.
//
// How the screen meets the handler and the core:
// | The screen's                    | is                                                      |
// |---------------------------------|---------------------------------------------------------|
// | reset                           | refresh (the handler calls it when a request starts)    |
// | periodic tick                   | onForwardedEvent (the main loop's forwarded event)      |
// | view updated                    | onUpdate                                                |
// | show                            | onShow, which runs handleViewEvent                      |
// | first object list               | the shown record's places (answer 7)                    |
// | second object list              | the handler's picked objects                            |
// | fixed objects 1, 2, 3, 4        | the session's origin and destination, the handler's     |
// |                                 | marked place, the position (visible 1 with a live fix,  |
// |                                 | 2 with the last known one); 0, 5 and 6 are never placed |
// | new view from the position      | NavigationHandler::viewFromPosition                     |
// | the latest fix as a view point  | NavigationHandler::latestFixOnView                      |
// | pending event code, zoom step   | NavigationHandler::takePendingEvent, zoomStep           |
// | route to the selection          | NavigationHandler::openRoutePlanning                    |
// | show the selection (command 2)  | the selection's place joins the recent places of the    |
// |                                 | address search (handler 601), then a copy of it (or the |
// |                                 | map point) labelled 249 goes to                         |
// |                                 | NavigationHandler::showPlace                            |
// | commands 4, 5, 7, 8             | sendLocationSms, addToAddressBook, showUpdateScreen,    |
// |                                 | requestRouteUpdate                                      |
// | edge keys flag                  | configuration item 9 (NavigationSettings::edgeKeys)     |
// | the follow pair of flags        | never both set (the second is an item beyond the 94     |
// |                                 | there are), so it never keeps following off             |
// | the follow flag                 | NavSession::followPosition, cleared by the constructor  |
// | the status and title lines      | each wrapped to two lines of the screen's width less    |
// |                                 | the title pads and the soft-key labels in the title;    |
// |                                 | the status lines stand on the view's bottom edge, the   |
// |                                 | title lines are for the subclasses' title area          |
// | the four edge labels            | none set: no data names them; a subclass sets their     |
// |                                 | texts (setEdgeLabel), drawn at anchors 17, 6, 10, 33    |
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "foundation/Location.h"
#include "foundation/SharedRef.h"
#include "foundation/String.h"
#include "foundation/Timer.h"
#include "foundation/TimerListener.h"
#include "navigation/screens/MapObject.h"
#include "ui/PopupListPainter.h"
#include "ui/UiComponent.h"
#include "ui/text/WrappedText.h"

namespace kelvor {

class Font;
class NavigationHandler;
class NavSession;

class MapBrowseScreen : public UiComponent, public TimerListener {
public:
    static constexpr int32_t kFixedObjects = 7;
    static constexpr std::array<int32_t, kFixedObjects> kFixedImages{-1, 33, 97, 53, 44, 57, 36};
    static constexpr int32_t kTextStatus = 139;
    static constexpr int32_t kTextNoRecord = 199;
    static constexpr int32_t kTextPoint = 249;
    static constexpr int32_t kTextNoLocation = 90;
    static constexpr int32_t kBackgroundStyle = 3;
    static constexpr int32_t kMenuScreen = 100;
    static constexpr int32_t kAddressSearchHandler = 601;
    // The objects of the lists.
    static constexpr int8_t kKindPlace = 8;
    static constexpr int8_t kKindPicked = 10;
    // Key-repeat codes.
    static constexpr int32_t kRepeatUp = -1;
    static constexpr int32_t kRepeatDown = -2;
    static constexpr int32_t kRepeatLeft = -3;
    static constexpr int32_t kRepeatRight = -4;
    static constexpr int32_t kRepeatChooser = -5;
    // Timings (ms).
    static constexpr int32_t kStatusMs = 5000;
    static constexpr int32_t kChooserOpenMs = 4000;
    static constexpr int32_t kChooserIdleMs = 800;
    static constexpr int32_t kFixLostMs = 30000;
    static constexpr int32_t kNewViewMs = 10000;
    static constexpr int32_t kLastLevel = 12;
    static constexpr int32_t kStatusLines = 2;
    // Colours.
    static constexpr int32_t kCrossColour = 0x4444aa;
    static constexpr int32_t kCursorFill = 0x000000;
    static constexpr int32_t kCursorOutline = 0xFFFFFF;
    // Anchors of the edge labels: top, left, right, bottom.
    static constexpr std::array<int32_t, 4> kEdgeAnchors{17, 6, 10, 33};

    MapBrowseScreen(NavigatorCore& core, int32_t screenId, NavigationHandler& handler);
    ~MapBrowseScreen() override;

    // UiComponent, in their order.
    void refresh() override;  // the reset
    void onForwardedEvent(int32_t a, int32_t b) override;
    void onUpdate() override;
    void onUp(int32_t phase, int32_t key) override;
    void onDown(int32_t phase, int32_t key) override;
    void onRight(int32_t phase, int32_t key) override;
    void onLeft(int32_t phase, int32_t key) override;
    void onSelect(int32_t phase, int32_t key) override;
    void onKey(int32_t phase, int32_t code) override;
    void goBack() override;
    void onShow() override;
    void paintBody(Graphics& graphics) override;
    // Wraps the status and title lines again for the new width.
    void setSize(int32_t width, int32_t height) override;

    // The key-repeat timer's callbacks.
    int32_t keyRepeated(int32_t key, int32_t kind) override;
    int32_t selectHeld(int32_t value, int32_t kind) override;
    // The status timer.
    int32_t onTimer(int32_t timerId) override;

    // The status-line step after a handler operation, and the subclasses' two hooks.
    virtual void statusStep();
    virtual void onSelectionChanged() {}
    // Fills the screen's command list for the chooser's state (open: its cancel alone); the
    // base has no commands of its own.
    virtual void rebuildCommands() {}
    // Draws edge label index (0 top, 1 left, 2 right, 3 bottom) with its anchor at x, y; the
    // base draws the label's text when one was set.
    virtual void paintEdgeLabel(Graphics& graphics, int32_t index, int32_t anchor, int32_t x,
                                int32_t y);

    void setViewRect(int32_t x, int32_t y, int32_t width, int32_t height);
    // With reset the cursor and its anchor go back to the view centre as well.
    void setCursorMode(int32_t mode, bool reset = false);
    SharedRef<Location> locationAtCentre() const;
    void openPopup();
    void closePopup();
    // The chooser closes by itself 800 ms from now unless it is used again.
    void restartPopupTimer();
    void applyPopupChoice();
    // Selects the chooser's level under a point of the view; false when none is there.
    bool chooserRowAt(int32_t x, int32_t y);
    void setFollowPosition(bool on);
    // 2 when the handler was asked, 0 for an offset too small, else the handler's result.
    int32_t panToCursor(bool mirrored);
    int32_t zoomToCursorBox();
    MapObject* objectAt(int32_t x, int32_t y, int32_t margin) const;
    void selectAtCursor();
    void routeToSelection();
    void showSelectedObject();
    void setStatusMessage(const MapObject* object, bool show);
    // The result of the command's handler operation where it has one (command 1: the pick
    // at the view centre), else 0.
    int32_t handleCommand(int32_t command);
    // A map point place (kind 11) at the coordinates (millionths of a degree).
    SharedRef<Location> makePointLocation(int32_t latitude, int32_t longitude) const;
    // The place a subclass marks as the selection of its view (a route step's junction).
    void setSelectionPlace(SharedRef<Location> place) { selectionLocation_ = std::move(place); }
    const SharedRef<Location>& selectionPlace() const { return selectionLocation_; }
    // The text of edge label index (0 top, 1 left, 2 right, 3 bottom); empty draws none.
    void setEdgeLabel(int32_t index, const String& text);

    // The algorithms, open to the subclasses and tests.
    // -1 outside the view, 1 near the edge it moved toward, else 0.
    int32_t moveCursor(int32_t dx, int32_t dy);
    void openZoomChooser(int32_t key);
    int32_t recentre(int32_t x, int32_t y, int32_t zoom);
    void onPosition(int32_t result, int32_t x, int32_t y);
    void handleViewEvent();
    void rebuildObjects();
    // Levels to zoom out after t ms since the last recentring: doubling t while t x 1.1 stays
    // below 10 s, never more than the last level.
    static int32_t zoomOutLevels(int64_t t);

    // What subclasses and tests read.
    int32_t scale() const;
    int32_t cursorX() const { return cursorX_; }
    int32_t cursorY() const { return cursorY_; }
    int32_t anchorX() const { return anchorX_; }
    int32_t anchorY() const { return anchorY_; }
    void setCursor(int32_t x, int32_t y) {
        cursorX_ = x;
        cursorY_ = y;
    }
    // The point the cursor's offset is measured from (a pen's press point).
    void setAnchor(int32_t x, int32_t y) {
        anchorX_ = x;
        anchorY_ = y;
    }
    int32_t cursorMode() const { return cursorMode_; }
    int32_t viewX() const { return viewX_; }
    int32_t viewY() const { return viewY_; }
    int32_t viewWidth() const { return viewWidth_; }
    int32_t viewHeight() const { return viewHeight_; }
    bool isPopupOpen() const { return chooser_.isOpen(); }
    const PopupListPainter& chooser() const { return chooser_; }
    MapObject& fixedObject(int32_t kind) { return *fixed_[static_cast<size_t>(kind)]; }
    std::vector<std::unique_ptr<MapObject>>& places() { return places_; }
    std::vector<std::unique_ptr<MapObject>>& picked() { return picked_; }
    MapObject* selected() const { return selected_; }
    void select(MapObject* object) { selected_ = object; }
    const String& statusText() const { return status_; }
    const String& titleText() const { return titleLine_; }
    // The two texts as wrapped for the screen, at most kStatusLines lines each; painting walks
    // them.
    WrappedText& statusLines() { return statusLines_; }
    WrappedText& titleLines() { return titleLines_; }
    // The width the two texts are wrapped to.
    int32_t statusWidth() const;
    const SharedRef<Location>& cursorLocation() const { return cursorLocation_; }
    bool following() const;
    // Stores the follow flag without asking for a view.
    void setFollowing(bool on);
    bool busy() const { return busy_; }
    bool skipNext() const { return skipNext_; }
    uint32_t lastRecentre() const { return lastRecentre_; }

protected:
    NavigationHandler& handler() const { return handler_; }
    void drawObject(Graphics& graphics, const MapObject& object) const;
    // On the core's canvas.
    virtual void repaint();
    virtual void repaintArea(int32_t x, int32_t y, int32_t width, int32_t height);

private:
    int32_t percent(int32_t a, int32_t b) const { return (a * scale() + b) / 100; }
    int32_t hitMargin() const { return percent(5, 50); }
    uint32_t uptime() const;
    NavSession& session() const;
    void stopRepeat();
    void startRepeat(int32_t code, int32_t firstMs, int32_t repeatMs);
    // One level of the chooser toward level 0 or toward the last; repaints when it moved.
    bool moveChooser(bool towardZero);
    void arrowPressed(int32_t dx, int32_t dy, int32_t code);
    void clearObjects();
    void placeFixed(int32_t kind, const Location* location);
    void drawCursor(Graphics& graphics) const;
    void trackPositionMark(int32_t x, int32_t y);
    SharedRef<Location> selectionLocation() const;
    void wrapLines(WrappedText& lines, const String& text);
    // The font of the status line.
    Font* statusFont() const;

    NavigationHandler& handler_;
    int32_t viewX_ = 0;
    int32_t viewY_ = 0;
    int32_t viewWidth_ = 0;
    int32_t viewHeight_ = 0;
    int32_t cursorX_ = 0;
    int32_t cursorY_ = 0;
    int32_t anchorX_ = 0;
    int32_t anchorY_ = 0;
    int32_t cursorMode_ = 0;
    bool cursorShown_ = true;
    std::array<std::unique_ptr<MapObject>, kFixedObjects> fixed_;
    std::vector<std::unique_ptr<MapObject>> places_;
    std::vector<std::unique_ptr<MapObject>> picked_;
    MapObject* selected_ = nullptr;
    PopupListPainter chooser_;
    SharedRef<Location> cursorLocation_;
    SharedRef<Location> selectionLocation_;
    String status_;
    String titleLine_;
    WrappedText statusLines_;
    WrappedText titleLines_;
    std::array<String, 4> edgeLabels_;
    bool statusPending_ = false;
    bool busy_ = false;
    bool skipNext_ = true;
    uint32_t lastRecentre_ = 0;
    Timer statusTimer_;
    // The position mark while following, in view pixels, and the box repainted around it.
    int32_t positionX_ = -1;
    int32_t positionY_ = -1;
    std::array<int32_t, 4> positionBox_{0, 0, 0, 0};
};

}  // namespace kelvor
