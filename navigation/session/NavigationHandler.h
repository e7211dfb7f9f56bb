#pragma once
// The navigation handler (handler 499): shows places as map views from the server. It asks for
// a view around the destination, the current position, the home or work place, a point of the
// shown view or a box, keeps the answers in four route result records, converts between the
// shown view's pixels and map coordinates, measures the distance between two picked objects,
// and hands an object on to route planning, the address book, a place screen or a message. The
// NavHelper fetches the background map of a guided route through it.
//
// What a record's values mean (the stand-in server writes them so; see the table beside the
// answer encoders, net/codec/RouteAnswers.h):
// | Where                        | Meaning                                                     |
// |------------------------------|-------------------------------------------------------------|
// | answer 9's i32 (distance)    | the record id that the answer 7 of the same view names     |
// | answer 9's i8 (flag)         | the zoom index of the view, 0..12 (-1 none); a traffic     |
// |                              | alternative's picture carries the alternative's id here    |
// | answer 9's i16 (value)       | the view id that a stored-view request (kind 2) names to   |
// |                              | get the view again (-1 none); a planned route's step index |
// | package header 0, 1          | the view centre's latitude and longitude (microdegrees)    |
// | package header 2             | the reference: the projection's meridian (setOrigin)       |
// | package header 3, 4          | span x and span y (tenths of a metre, as the request's)    |
// | package header 5             | the view angle in degrees (0: north up)                    |
// | package i16                  | the zoom pair of the request                               |
// | package byte block           | the picture: a PNG drawn at the asked size                 |
// | package server time          | the second of the day the view was made: the target's      |
// |                              | update time                                                |
// | package named entries        | the target's records (kind as image id, text)              |
// | answer 7                     | the record id, two values, then the places in the view     |
// A record holds a view when its status is 0 and its package is loaded; the mode, the route
// flags and the view size a record was asked with are kept beside it when it is asked for.

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "core/api/DialogListener.h"
#include "core/api/LocationReplyListener.h"
#include "core/api/NavigationTarget.h"
#include "core/api/PlaceRequester.h"
#include "core/api/ProgressCancelListener.h"
#include "foundation/GpsFix.h"
#include "foundation/Location.h"
#include "foundation/SharedRef.h"
#include "foundation/String.h"
#include "navigation/messages/RouteResult.h"
#include "navigation/messages/RouteResultOwner.h"
#include "navigation/session/MapViewProjection.h"
#include "navigation/session/NavigationHandlerLink.h"
#include "navigation/session/PendingMapReply.h"
#include "net/RequestListener.h"
#include "ui/HandlerBase.h"
#include "ui/ZoomLevelModel.h"

namespace kelvor {

class Image;
class LocationContext;
class MapRequestMessage;
class NavSession;
class NavigationSettings;
class NetConfigReader;
class UiComponent;

class NavigationHandler : public HandlerBase,
                          public ProgressCancelListener,
                          public DialogListener,
                          public RequestListener,
                          public PlaceRequester,
                          public LocationReplyListener,
                          public NavigationHandlerLink,
                          public NavigationTarget,
                          public RouteResultOwner,
                          public ZoomLevelModel {
public:
    static constexpr int32_t kHandlerId = 499;
    static constexpr int32_t kMapScreenId = 499;
    static constexpr int32_t kUpdateScreenId = 801;
    // The route planning handler, a subclass, has no update-time screen.
    static constexpr int32_t kRoutePlanHandlerId = 500;
    static constexpr int32_t kAlternativesHandlerId = 505;
    static constexpr int32_t kAlternativeHandlerId = 506;
    static constexpr int32_t kRoutePlanScreenId = 300;

    // Purposes.
    static constexpr int32_t kPurposeNone = 0;
    static constexpr int32_t kPurposeNavigate = 1;
    static constexpr int32_t kPurposeDistance = 3;
    static constexpr int32_t kPurposeNavigateHere = 4;
    // Request states.
    static constexpr int32_t kStateDone = 0;
    static constexpr int32_t kStateWaiting = 1;
    static constexpr int32_t kStateSent = 2;
    static constexpr int32_t kStateFailed = -1;
    // Request modes.
    static constexpr int32_t kModeNone = 0;
    static constexpr int32_t kModeCurrentView = 1;
    static constexpr int32_t kModeNavigate = 2;
    static constexpr int32_t kModeFromHere = 3;
    static constexpr int32_t kModeHome = 6;
    static constexpr int32_t kModeWork = 7;
    static constexpr int32_t kModeMove = 8;
    static constexpr int32_t kModeBox = 9;
    static constexpr int32_t kModeZoom = 10;
    static constexpr int32_t kModeZoomAt = 12;
    static constexpr int32_t kModeFromStored = 13;
    // Route flag bits.
    static constexpr int32_t kFlagRouteState = 1;
    static constexpr int32_t kFlagTraffic = 2;
    static constexpr int32_t kFlagOption18 = 4;
    static constexpr int32_t kFlagNoRoute = 8;
    static constexpr int32_t kFlagOption32 = 16;
    static constexpr int32_t kRouteFlagMask = 23;
    // Request flags.
    static constexpr int32_t kRequestZoom = 2;
    static constexpr int32_t kRequestHome = 4;
    static constexpr int32_t kRequestWork = 8;
    // Location kinds.
    static constexpr int32_t kKindCurrentPosition = 12;
    static constexpr int32_t kKindStoredPosition = 16;
    // Question kinds.
    static constexpr int32_t kQuestionDistance = 1;
    static constexpr int32_t kQuestionPick = 3;
    // The answers.
    static constexpr int32_t kAnswerObjects = 7;
    static constexpr int32_t kAnswerView = 9;
    // The map screen's events.
    static constexpr int32_t kEventRebuild = 2;
    static constexpr int32_t kEventFollow = 4;
    // Failure codes.
    static constexpr int32_t kErrUserCancel = -4;
    static constexpr int32_t kErrSessionUnknown = -61;
    // Texts.
    static constexpr int32_t kTextDistance = 70;
    static constexpr int32_t kTextNoPosition = 78;
    static constexpr int32_t kTextEmpty = 85;
    static constexpr int32_t kTextNoRequest = 86;
    static constexpr int32_t kTextNoPlace = 87;
    static constexpr int32_t kTextNoView = 88;
    static constexpr int32_t kTextTwoObjectsTitle = 113;
    static constexpr int32_t kTextStatus = 139;
    static constexpr int32_t kTextRenewing = 140;
    static constexpr int32_t kTextTwoObjects = 326;
    static constexpr int32_t kTextRouteOverview = 310;
    static constexpr int32_t kTextWalkingRoute = 309;
    static constexpr int32_t kTextNavigation = 311;
    // Messages.
    static constexpr int32_t kMessageKind = 3;
    static constexpr int32_t kMessageMs = 4000;
    static constexpr int32_t kNoPositionMs = 5000;
    static constexpr int32_t kUntilDismissed = 0x7fffffff;
    static constexpr int32_t kRequestPriority = 50;
    // What the map answers a search that asks what its place is for: nothing that keeps it busy.
    static constexpr int32_t kRequestCodeFree = 0;
    // A fix older than this (s) does not start a route to an object.
    static constexpr int32_t kFixMaxAgeSeconds = 60;
    // Spans of a view around a place without a box (tenths of a metre).
    static constexpr int32_t kDefaultSpan = 5000;
    // The four records.
    static constexpr int32_t kRecordCount = 4;
    static constexpr std::array<int32_t, kRecordCount> kRecordKinds{-2, -3, 0, -1};

    struct Parts {
        NavigatorCore& core;
        NavSession& session;
        NavigationSettings& settings;
        const NetConfigReader& netConfig;
        LocationContext& places;
        int32_t id = kHandlerId;
    };

    explicit NavigationHandler(Parts parts);
    ~NavigationHandler() override;
    NavigationHandler(const NavigationHandler&) = delete;
    NavigationHandler& operator=(const NavigationHandler&) = delete;

    // The main interface, in slot order.
    void init() override;
    virtual void clearResults();
    virtual int32_t cancelRequest(int32_t a, int32_t b);
    virtual int32_t moveMap(int32_t code, int32_t dx, int32_t dy);
    virtual void routeToObject(int32_t index);
    virtual int32_t zoomMap(int32_t zoom, int32_t dx, int32_t dy);
    virtual int32_t zoomToBox(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    virtual int32_t positionOnView();

    // Starting a view.
    void navigateTo(const SharedRef<Location>& place, bool showProgress) override;
    void startWithTarget(int32_t showNow, int32_t zoom) override;
    void restart();
    void startRequest(int32_t value);
    std::unique_ptr<RouteResult> prepareRouteRequest(
        MapRequestMessage& message, const SharedRef<Location>& destination) override;
    void onTargetChosen(RouteResult& result, const SharedRef<Location>& destination) override;
    void showMessage(int32_t textId, int32_t ms);
    void setViewSize(int32_t width, int32_t height);
    virtual void showUpdateScreen();
    UiComponent* updateTimeScreen();
    // The title of the navigation mode by the route session's NavHelper (311 without one).
    int32_t navigationModeTitle();
    // The target's records (the shown record's named entries) and the time they were made.
    const std::vector<RoutePackage::Entry>* targetInfo(int32_t& updateTime);
    int32_t zoomLevelForTarget() const override;
    int32_t levelCount() const override { return MapViewProjection::kZoomLevels; }
    int32_t showCurrentTarget();
    void resetRouteState(int32_t flag) override;
    bool hasObjects() const;
    virtual void requestRouteUpdate();
    void openRoutePlanning(const SharedRef<Location>& place);
    void showPlace(int32_t index);
    void addToAddressBook(int32_t index);
    void sendLocationSms(int32_t index);
    // The same for a place of the map screen (its selection or the point under its cursor).
    virtual void showPlace(const SharedRef<Location>& place);
    virtual void addToAddressBook(const SharedRef<Location>& place);
    virtual void sendLocationSms(const SharedRef<Location>& place, const String& text);
    // A new view around where the device is, at the shown view's spans and zoom pair: the
    // fix, else (with the stored-position option) the stored position or the server's
    // answer, else text 78. The request state after it.
    virtual int32_t viewFromPosition();
    // The latest fix as a point of the shown view: 0 no fix since the last call, -1 no valid
    // fix within 60 s (or no view), -2 the point lies outside the view, 1 the point is in x, y.
    virtual int32_t latestFixOnView(int32_t& x, int32_t& y);
    // The map point under a point of the shown view; null when the view has no projection.
    SharedRef<Location> locationAt(int32_t x, int32_t y) const;
    // A map point place (kind 11) at the coordinates (millionths of a degree).
    SharedRef<Location> pointLocation(int32_t latitude, int32_t longitude) const;
    // What the map screen does on its next show: an event code (1 and 4 empty its objects,
    // 2 rebuilds them, 3 zooms by the step; 4 also follows the position, any other code stops
    // following) and a zoom step. A view answer sets 4 for a view of where the device is, or
    // one asked while the map follows it, and 2 for any other; showing the fourth record as
    // the position's view sets 4. Taking the code clears it.
    void setPendingEvent(int32_t code, int32_t zoomStep) {
        pendingEvent_ = code;
        zoomStep_ = zoomStep;
    }
    int32_t takePendingEvent() { return std::exchange(pendingEvent_, 0); }
    int32_t zoomStep() const { return zoomStep_; }
    // Who waits for the next view: its picture replaces the answer's, and the NavHelper's
    // target for a record that is not a route to a place goes to it. Held until the request
    // it waits for ends (answer, failure, cancel) or a start drops it; a new request that
    // replaces a running one keeps it.
    void setPendingReply(SharedRef<PendingMapReply> reply) { pendingReply_ = std::move(reply); }
    const SharedRef<PendingMapReply>& pendingReply() const { return pendingReply_; }
    // Picks the point of the shown view (or the marked place near it); 1.
    virtual int32_t pickPoint(int32_t x, int32_t y);
    void routeFromHere(int32_t index, const SharedRef<Location>& start);
    void showObjectDistance();

    // The NavHelper's way in, beyond the route request.
    bool hasCurrentTarget() const override { return targetReady_; }
    void setTargetReady(bool ready) override { targetReady_ = ready; }
    void refreshScreen() override;

    // The listeners.
    void onCancel(int32_t value) override;                  // progress cancelled
    void onAnswer(int32_t first, int32_t second) override;  // choice accepted
    void onClose() override;                                // choice declined
    void onRequestFailed(const SharedRef<ServerMessage>& message, int32_t code,
                         const String& text) override;
    void onAnswer(const SharedRef<ServerMessage>& message, int32_t answerType, ByteStream& stream,
                  int32_t length) override;
    void onRequestDone(const SharedRef<ServerMessage>& message) override;
    void onObjectsPicked(const std::vector<SharedRef<Location>>& objects, int32_t count) override;
    // A search started from the map (its location menu's places search) may have its centre
    // chosen: the map is never busy for it.
    int32_t requestCode() override { return kRequestCodeFree; }
    // A place picked in a list the map opened (the places found) shows its menu, as the map's
    // own Open does for a map object; a found place's phone goes with it.
    int32_t deliverPlace(SharedRef<Location> place) override;
    // The answer of the core's identity request: a place (the device's position), or none
    // when it failed.
    void onStatusEvent(const SharedRef<Location>& event);
    void onLocation(const SharedRef<Location>& location) override { onStatusEvent(location); }
    void onLocationError(const String&) override { onStatusEvent(SharedRef<Location>()); }

    int32_t requestMode() const override { return mode_; }

    // The algorithms, open to the route planning handler and to tests.
    int32_t buildRequest(int32_t mode);
    int32_t requestAroundLocation(const SharedRef<Location>& location);
    void sendRequest(int32_t mode);
    int32_t requestZoom(int32_t zoom, int32_t build);
    int32_t refreshView();
    void showResult(int32_t record);

    // What the screens and tests read.
    int32_t purpose() const { return purpose_; }
    int32_t requestState() const { return requestState_; }
    int32_t nextRequestMode() const { return nextMode_; }
    int32_t routeFlags() const { return routeFlags_; }
    int32_t routeFlags2() const { return routeFlags2_; }
    bool objectsChanged() const { return objectsChanged_ != 0; }
    void clearObjectsChanged() { objectsChanged_ = 0; }
    bool positionView() const { return positionView_ != 0; }
    int32_t routeState() const { return routeState_; }
    int32_t zoomLevel() const { return zoom_; }
    int32_t viewWidth() const { return width_; }
    int32_t viewHeight() const { return height_; }
    int32_t updateTime() const { return updateTime_; }
    int32_t questionKind() const { return questionKind_; }
    const String& messageText() const { return message_; }
    const SharedRef<Location>& destination() const { return destination_; }
    const SharedRef<Location>& marked() const { return marked_; }
    NavSession& navSession() const { return session_; }
    const NavigationSettings& settings() const { return settings_; }
    const std::vector<SharedRef<Location>>& objects() const { return objects_; }
    const MapViewProjection& projection() const { return projection_; }
    const SharedRef<Image>& picture() const { return picture_; }
    // The records by index (0..3; kinds -2, -3, 0, -1) and which of them are current, shown
    // and the target of the running request (-1 none).
    const RouteResult& record(int32_t index) const { return *records_[index].result; }
    int32_t currentRecord() const { return current_; }
    int32_t shownRecord() const { return shown_; }
    int32_t targetRecord() const { return target_; }
    const MapRequestMessage& message() const { return *request_; }
    // Whether a record holds a view: read, with its package loaded.
    bool holdsView(int32_t index) const;

protected:
    struct Record {
        std::unique_ptr<RouteResult> result;
        int32_t kind = 0;
        int32_t mode = 0;
        int32_t routeFlags = 0;
        int32_t width = 0;
        int32_t height = 0;
        bool shown = false;
    };

    NavigatorCore& core() const { return owner(); }
    String text(int32_t id) const;
    String textWithAppName(int32_t id) const;
    // The fourth record holds a view of the current zoom level.
    bool fourthRecordFits() const;
    // The message's two flag bytes as every request fills them.
    void fillFlags(int32_t requestFlag);
    // The map screen, got from the core on first use.
    UiComponent* mapScreen();
    // The object of the shown record at index; null when there is none.
    const StoredLocation* objectAt(int32_t index) const;
    SharedRef<Location> objectRef(int32_t index) const;
    // Tells the map screen that a request starts (state 1), or gets it.
    void tellScreen(int32_t value);
    void resetState();

    // What the route planning handler reaches of the base.
    NavSession& session() const { return session_; }
    NavigationSettings& navigationSettings() const { return settings_; }
    const NetConfigReader& netConfig() const { return netConfig_; }
    LocationContext& places() const { return places_; }
    void setRequestState(int32_t state) { requestState_ = state; }
    void setPurpose(int32_t purpose) { purpose_ = purpose; }
    void setPositionView(bool on) { positionView_ = on ? 1 : 0; }
    void markObjectsChanged() { objectsChanged_ = 1; }
    // The question the choice dialog asks (kQuestionDistance, kQuestionPick, or a subclass's).
    void setQuestionKind(int32_t kind) { questionKind_ = kind; }
    void setMarked(SharedRef<Location> place) { marked_ = std::move(place); }
    // The request in flight, which cancelRequest cancels.
    const SharedRef<ServerMessage>& heldRequest() const { return running_; }
    void holdRequest(SharedRef<ServerMessage> message) { running_ = std::move(message); }
    // The map screen is the one of id (499 unless a subclass shows its views on another),
    // fetched now.
    void useMapScreen(int32_t id);
    int32_t mapScreenId() const { return mapScreenId_; }
    // A record of the subclass becomes the current target: a copy of it is shown on the map.
    // 0 when it holds a view, -1 (nothing shown) otherwise.
    int32_t showRecordCopy(const RouteResult& result);

private:
    void applyFlagDefaults();
    // The map screen's event for the view the request of mode_ brought.
    int32_t viewEvent() const;
    int32_t recordFor(int32_t id) const;
    // Hands the request to the request sender, which renews the server session first; once
    // per request. True when it went again.
    bool retryAfterSession();
    // Asks the core where the device is; the answer comes to onStatusEvent.
    void askPosition();
    // routeFromHere from where the device is (the fix, the stored position or the server's
    // answer); the request state after it.
    int32_t fromPosition(int32_t index);

    NavSession& session_;
    NavigationSettings& settings_;
    const NetConfigReader& netConfig_;
    LocationContext& places_;

    int32_t purpose_ = kPurposeNone;
    int32_t requestState_ = kStateDone;
    uint8_t objectsChanged_ = 0;
    uint8_t routeState_ = 0;
    uint8_t livePosition_ = 1;
    uint8_t positionView_ = 0;
    bool targetReady_ = false;
    std::vector<SharedRef<Location>> objects_;
    String message_;
    String statusText_;
    int32_t current_ = 2;
    int32_t shown_ = 2;
    int32_t target_ = -1;
    // The request in flight (its message is the handler's own).
    SharedRef<ServerMessage> running_;
    SharedRef<Location> destination_;
    SharedRef<Location> marked_;
    MapViewProjection projection_;
    UiComponent* mapScreen_ = nullptr;
    int32_t mapScreenId_ = kMapScreenId;
    UiComponent* updateScreen_ = nullptr;
    std::array<Record, kRecordCount> records_;
    SharedRef<ServerMessage> messageHolder_;
    MapRequestMessage* request_ = nullptr;
    SharedRef<Image> picture_;
    SharedRef<PendingMapReply> pendingReply_;
    int16_t width_ = 0;
    int16_t height_ = 0;
    int32_t zoom_ = -1;
    int32_t nextMode_ = kModeNone;
    int32_t mode_ = kModeNone;
    int32_t routeFlags_ = 0;
    int32_t routeFlags2_ = 0;
    int32_t updateTime_ = 0;
    int32_t questionKind_ = 0;
    SharedRef<Location> picked_;
    int32_t pickedValue_ = -1;
    // The object a route waits for the device's position to start from.
    int32_t pendingObject_ = -1;
    int32_t pendingEvent_ = 0;
    int32_t zoomStep_ = 0;
    // The stamp of the fix latestFixOnView answered last.
    int32_t lastFixStamp_ = GpsFix::kNoValue;
};

// The title of the navigation screens by the NavHelper's mode: 310 for modes 3 and 4, 309 for
// mode 5, else 311.
int32_t navigationModeTitle(int32_t helperMode);

}  // namespace kelvor
