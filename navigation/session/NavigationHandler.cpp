/*
 * Asks the server for map views and shows them on the handler's map screen. An entry point fills
 * the one reused request message, sendRequest chooses one of four records as its target and queues
 * the message, and onAnswer reads the reply into that record and makes it the shown view through
 * showResult. The projection set there turns screen points into coordinates, so moving, zooming
 * and boxing need a view that has already been read. One request runs at a time, as sendRequest
 * cancels the one before it. The target, mode and purpose are kept from sending to answer and
 * decide what happens to the record, the position display and the screens.
 */
#include "navigation/session/NavigationHandler.h"

#include <algorithm>
#include <limits>

#include "core/api/NavigatorCore.h"
#include "core/api/RequestSender.h"
#include "foundation/AppLocation.h"
#include "foundation/ByteStream.h"
#include "foundation/FixedMath.h"
#include "foundation/GeoProjection.h"
#include "foundation/GpsFix.h"
#include "foundation/RichLocation.h"
#include "foundation/TextTable.h"
#include "guidance/NavSession.h"
#include "navigation/messages/MapRequestMessage.h"
#include "navigation/session/NavHelper.h"
#include "navigation/session/NavigationSettings.h"
#include "navigation/session/RouteSession.h"
#include "net/NetRequest.h"
#include "net/NetworManager.h"
#include "net/NetworkErrorText.h"
#include "platform/Font.h"
#include "platform/Image.h"
#include "platform/SysServices.h"
#include "ui/SysCanvas.h"
#include "ui/UiComponent.h"
#include "ui/text/TextFormatter.h"
#include "ui/text/UiConfig.h"

namespace kelvor {

namespace {

constexpr int32_t kRouteSessionId = 400;
// Indexes into records_. clearResults walks from the first to the third in steps of one, so these
// values must stay consecutive.
constexpr int32_t kFirstRecord = 0;
constexpr int32_t kSecondRecord = 1;
constexpr int32_t kThirdRecord = 2;
constexpr int32_t kFourthRecord = 3;
constexpr int32_t kUnsetByte = MapRequestMessage::kUnsetByte;
// The choice buttons of the distance question.
constexpr int32_t kTextYes = 372;
constexpr int32_t kTextNo = 373;
constexpr const char* kDistanceTag = "<DISTANCE>";

// Scaled spans are multiplied in 64 bits and limited here: 3,000,000,000 becomes 2,147,483,647
// instead of wrapping to a negative span.
int32_t clampToInt32(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// Zero counts as set; only the marker kUnset means that a place has no such value.
bool isSet(int32_t value) { return value != Location::kUnset; }

}  // namespace

// Modes 3 and 4 share the overview title and mode 5 has its own. Any other value gets the plain
// title, including the -1 that the member function passes when there is no helper.
int32_t navigationModeTitle(int32_t helperMode) {
    if (helperMode >= NavHelper::kModeAroundTrafficFirst &&
        helperMode <= NavHelper::kModeAroundTrafficLast) {
        return NavigationHandler::kTextRouteOverview;
    }
    return helperMode == NavHelper::kModeWalking ? NavigationHandler::kTextWalkingRoute
                                                 : NavigationHandler::kTextNavigation;
}

// Each record gets its own result, so reading an answer into one leaves the views of the others
// intact. The request message is made once here and refilled for every later request.
NavigationHandler::NavigationHandler(Parts parts)
    : HandlerBase(parts.core, parts.id),
      session_(parts.session),
      settings_(parts.settings),
      netConfig_(parts.netConfig),
      places_(parts.places) {
    for (int32_t i = 0; i < kRecordCount; ++i) {
        records_[i].result = std::make_unique<RouteResult>(parts.core.sysServices(), places_);
        records_[i].result->init(this);
        records_[i].kind = kRecordKinds[i];
    }
    auto message = std::make_unique<MapRequestMessage>(netConfig_, places_);
    // The plain pointer is taken before ownership moves into messageHolder_ and stays valid as
    // long as that holder keeps the message. prepareRouteRequest points it elsewhere for a moment
    // and puts it back.
    request_ = message.get();
    messageHolder_ = SharedRef<ServerMessage>(std::move(message));
    resetState();
}

NavigationHandler::~NavigationHandler() {
    // A request still queued must not call back into a handler that is gone.
    if (running_) {
        if (NetworManager* queue = core().networManager()) {
            queue->cancelRequests(messageHolder_);
        }
    }
}

void NavigationHandler::resetState() {
    // The third record starts as the current and shown one although it is still empty; holdsView
    // refuses it until a view has been read into it, so map actions before that fail with a
    // message.
    current_ = kThirdRecord;
    shown_ = kThirdRecord;
    target_ = -1;
    mode_ = kModeNone;
    nextMode_ = kModeNone;
    running_.reset();
}

String NavigationHandler::text(int32_t id) const { return core().textTable().getText(id); }

String NavigationHandler::textWithAppName(int32_t id) const {
    return TextTable::replaceTagInString(text(id), kAppNameTag, settings_.applicationName());
}

void NavigationHandler::init() {
    purpose_ = kPurposeNone;
    objectsChanged_ = 0;
    routeState_ = 0;
    livePosition_ = 1;
    statusText_ = text(kTextStatus);
    marked_.reset();
    // The route planning handlers (500, 505 and 506) show no update time.
    const int32_t id = handlerId();
    const bool planning = id == kRoutePlanHandlerId || id == kAlternativesHandlerId ||
                          id == kAlternativeHandlerId;
    if (settings_.onlineConfiguration() && !planning) {
        (void)updateTimeScreen();
    }
}

// ---- The main interface ----

void NavigationHandler::clearResults() {
    // The loop stops before the fourth record, whose view stays usable for startWithTarget;
    // resetRouteState is what clears that one.
    for (int32_t i = kFirstRecord; i <= kThirdRecord; ++i) {
        records_[i].result->clear();
        records_[i].shown = false;
    }
    current_ = kThirdRecord;
    shown_ = kThirdRecord;
    objects_.clear();
}

// Returns 1 when a request was cancelled and 0 when none was held. Cancelling also drops the
// pending reply and clears the mode, so a caller that still needs either has to save it first, as
// sendRequest does with the reply.
int32_t NavigationHandler::cancelRequest(int32_t, int32_t) {
    // The handler runs one request at a time: any held request is the one asked about.
    if (!running_) {
        return 0;
    }
    if (NetworManager* queue = core().networManager()) {
        queue->cancelRequests(running_);
    }
    running_.reset();
    pendingReply_.reset();
    mode_ = kModeNone;
    return 1;
}

// The offset is taken from the middle of the screen and the point found there becomes the centre
// of the new view. On a screen of 240 by 320 an offset of 30, -20 gives the screen point 90, 180.
// The record's own flag is passed where requestAroundLocation passes zoom_.
int32_t NavigationHandler::moveMap(int32_t, int32_t dx, int32_t dy) {
    if (!holdsView(current_) || !projection_.screenToMap(width_ / 2 - dx, height_ / 2 - dy)) {
        message_ = textWithAppName(kTextNoView);
        requestState_ = kStateFailed;
        return kStateFailed;
    }
    // screenToMap leaves its result inside the projection, so the point has to be read before the
    // next conversion overwrites it.
    const std::array<int32_t, 2> point = projection_.lastPoint();
    request_->initAroundLocation(width_, height_, settings_.unitSetting(), point[0], point[1],
                                 records_[current_].result->flag());
    requestState_ = kStateSent;
    fillFlags(0);
    sendRequest(kModeMove);
    return requestState_;
}

// Centres the request like moveMap and then sets its scale. requestZoom is called with 0 for its
// second argument because a rebuild there would put the centre back to the middle of the old view.
int32_t NavigationHandler::zoomMap(int32_t zoom, int32_t dx, int32_t dy) {
    if (!holdsView(current_) || !projection_.screenToMap(width_ / 2 - dx, height_ / 2 - dy)) {
        message_ = textWithAppName(kTextNoView);
        requestState_ = kStateFailed;
        return kStateFailed;
    }
    const std::array<int32_t, 2> point = projection_.lastPoint();
    request_->initAroundLocation(width_, height_, settings_.unitSetting(), point[0], point[1],
                                 records_[current_].result->flag());
    if (requestZoom(zoom, 0) == 0) {
        mode_ = kModeNone;
        return requestState_;
    }
    requestState_ = kStateSent;
    fillFlags(0);
    sendRequest(kModeZoomAt);
    return requestState_;
}

// The two corners may come in any order: the centre is their midpoint and the sizes are absolute
// differences. The request is centred there and its spans are cut down in proportion to the box.
int32_t NavigationHandler::zoomToBox(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    if (!holdsView(current_) || !projection_.screenToMap((x1 + x2) / 2, (y1 + y2) / 2)) {
        message_ = textWithAppName(kTextNoView);
        requestState_ = kStateFailed;
        return kStateFailed;
    }
    const std::array<int32_t, 2> point = projection_.lastPoint();
    const RouteResult& result = *records_[current_].result;
    request_->initAroundLocation(width_, height_, settings_.unitSetting(), point[0], point[1],
                                 result.flag());
    // The box's share of the shown view's spans: the view of the box at the view's scale.
    if (width_ > 0 && height_ > 0) {
        const RoutePackage& view = *result.package();
        // If a view 240 pixels wide spans 12000 tenths of a metre, a box from x 60 to x 180 asks
        // for 12000 * 120 / 240 = 6000, that is 600 metres. The product is formed in 64 bits
        // before the division.
        request_->setSpans(
            clampToInt32(int64_t{view.headerValue(3)} * std::abs(x2 - x1) / width_),
            clampToInt32(int64_t{view.headerValue(4)} * std::abs(y2 - y1) / height_));
    }
    requestState_ = kStateSent;
    fillFlags(0);
    sendRequest(kModeBox);
    return requestState_;
}

// Returns 1 for a valid fix inside the view and -2 for a valid one outside it. A fix that has
// coordinates but not the valid status gives 0 inside. Everything else, including no shown view or
// no coordinates, gives -1.
int32_t NavigationHandler::positionOnView() {
    if (!holdsView(shown_) || !records_[shown_].shown) {
        return -1;
    }
    GpsFix fix;
    session_.currentFix(fix, kFixMaxAgeSeconds, 1);
    if (fix.latitude == GpsFix::kNoCoordinate || fix.longitude == GpsFix::kNoCoordinate) {
        return -1;
    }
    const bool inside = projection_.mapToScreen(fix.latitude, fix.longitude, 0);
    if (fix.status == GpsFix::kStatusValid) {
        return inside ? 1 : -2;
    }
    return inside ? 0 : -1;
}

// The object is looked up only to be sure that the index names one in the shown view. A bad index
// leaves its text in message_ and sends nothing.
void NavigationHandler::routeToObject(int32_t index) {
    const SharedRef<Location> object = objectRef(index);
    if (!object) {
        message_ = textWithAppName(kTextNoView);
        return;
    }
    (void)fromPosition(index);
}

// The -1 stands for no object.
int32_t NavigationHandler::viewFromPosition() { return fromPosition(-1); }

// Tries the sources of a position in order: a current fix, then the position stored in the
// session, then the server. The last two are used only when the stored position option is on;
// without it a message is shown and the state ends as done.
int32_t NavigationHandler::fromPosition(int32_t index) {
    if (core().getCurrentFix(kFixMaxAgeSeconds, false, 1)) {
        GpsFix fix;
        session_.currentFix(fix, kFixMaxAgeSeconds, 1);
        auto here = std::make_unique<AppLocation>(places_, kKindCurrentPosition);
        here->latitude = fix.latitude;
        here->longitude = fix.longitude;
        routeFromHere(index, SharedRef<Location>(std::move(here)));
        return requestState_;
    }
    if (!settings_.storedPositionOption()) {
        core().showMessage(text(kTextNoPosition), kMessageKind, kNoPositionMs);
        requestState_ = kStateDone;
        return requestState_;
    }
    // The state has to be sent before the server is asked, because onStatusEvent uses an arriving
    // position only in that state.
    requestState_ = kStateSent;
    if (session_.hasStoredPosition()) {
        auto stored = std::make_unique<AppLocation>(places_, kKindStoredPosition);
        stored->latitude = session_.storedPosition->latitude;
        stored->longitude = session_.storedPosition->longitude;
        routeFromHere(index, SharedRef<Location>(std::move(stored)));
        return requestState_;
    }
    // The server tells where the device is; its answer runs the route again.
    pendingObject_ = index;
    askPosition();
    return requestState_;
}

// Returns -1 without a view or a valid fix, 0 when the fix is the one seen last time, 1 when a new
// fix lies inside the view and -2 when it lies outside. x and y are written only in the last two
// cases, so the caller must not read them otherwise.
int32_t NavigationHandler::latestFixOnView(int32_t& x, int32_t& y) {
    if (!holdsView(shown_)) {
        return -1;
    }
    GpsFix fix;
    session_.currentFix(fix, kFixMaxAgeSeconds, 1);
    if (fix.status != GpsFix::kStatusValid || fix.latitude == GpsFix::kNoCoordinate ||
        fix.longitude == GpsFix::kNoCoordinate) {
        return -1;
    }
    if (fix.stamp == lastFixStamp_) {
        return 0;
    }
    // The stamp is remembered before the view is tested, so a fix outside the view is also
    // reported once and then gives 0.
    lastFixStamp_ = fix.stamp;
    const bool inside = projection_.mapToScreen(fix.latitude, fix.longitude, 0);
    // After mapToScreen the last point holds screen x and y, whereas after screenToMap it holds
    // latitude and longitude.
    x = projection_.lastPoint()[0];
    y = projection_.lastPoint()[1];
    return inside ? 1 : -2;
}

SharedRef<Location> NavigationHandler::locationAt(int32_t x, int32_t y) const {
    // Works on a copy, since a conversion changes the projection's last point and this method must
    // leave the shown view's projection as it is.
    MapViewProjection projection = projection_;
    if (!projection.screenToMap(x, y)) {
        return SharedRef<Location>();
    }
    return pointLocation(projection.lastPoint()[0], projection.lastPoint()[1]);
}

SharedRef<Location> NavigationHandler::pointLocation(int32_t latitude, int32_t longitude) const {
    auto point = std::make_unique<AppLocation>(places_, Location::kKindCoordinates);
    point->latitude = latitude;
    point->longitude = longitude;
    return SharedRef<Location>(std::move(point));
}

// The position is not returned here: onStatusEvent takes it when it arrives and goes on with the
// index kept in pendingObject_.
void NavigationHandler::askPosition() { core().sendIdentityRequest(this, kRequestPriority, false); }

// ---- Starting a view ----

void NavigationHandler::applyFlagDefaults() {
    // Bits are only added in this method, so a caller must assign routeFlags_ afresh beforehand or
    // options that were switched off since would stay in it.
    if (settings_.displayOption() != 0) {
        routeFlags_ |= kFlagOption32;
    }
    if (settings_.reportOptions()[1]) {
        routeFlags_ |= kFlagOption18;
    }
}

// Starts a view around a place. The purpose set here makes the answer close the progress dialog
// and bring up the map screen. A null place is not refused at once: requestAroundLocation then
// finds no destination and startRequest shows the resulting message.
void NavigationHandler::navigateTo(const SharedRef<Location>& place, bool showProgress) {
    routeFlags_ = routeState_ != 0 ? kFlagRouteState : 0;
    if (settings_.trafficOption()) {
        routeFlags_ = routeState_ != 0 ? (kFlagRouteState | kFlagTraffic) : kFlagTraffic;
    }
    applyFlagDefaults();
    routeFlags2_ = 0;
    if (showProgress) {
        // This dialog is closed by startRequest when no request goes out, and otherwise by
        // onAnswer or onRequestFailed.
        core().showConfirmDefault(this, statusText_);
    }
    destination_ = place;
    purpose_ =
        place && place->kind == kKindCurrentPosition ? kPurposeNavigateHere : kPurposeNavigate;
    // startRequest takes the mode from nextMode_, so it has to be set before that call.
    nextMode_ = kModeNavigate;
    startRequest(0);
}

// Shows the view of the current position. When the fourth record already holds one made for this
// zoom it is shown without a request; otherwise a request goes out behind the progress dialog.
void NavigationHandler::startWithTarget(int32_t showNow, int32_t zoom) {
    // Stored first because fourthRecordFits compares the kept view's flag with it, and the request
    // is built with it too.
    zoom_ = zoom;
    routeFlags_ = settings_.trafficOption() ? (kFlagRouteState | kFlagTraffic) : kFlagRouteState;
    applyFlagDefaults();
    routeFlags2_ = 1;
    purpose_ = kPurposeNavigate;
    pendingReply_.reset();
    marked_.reset();
    if (fourthRecordFits()) {
        mode_ = kModeNone;
        showResult(kFourthRecord);
        if (showNow == 0) {
            core().showTopScreen();
        } else {
            positionView_ = 1;
            // The map screen takes this event when it is shown, so it must be set before the
            // screen is brought up.
            pendingEvent_ = kEventFollow;
            core().showScreen(mapScreen());
        }
        return;
    }
    core().showConfirmDefault(this, statusText_);
    nextMode_ = kModeCurrentView;
    startRequest(0);
}

// The mode of the current record tells what kind of view to ask for again: the device's own
// position, or the last destination for any other mode.
void NavigationHandler::restart() {
    if (records_[current_].mode == kModeCurrentView) {
        startWithTarget(1, -1);
        return;
    }
    navigateTo(destination_, false);
}

// Makes sure that a view size and a map screen exist before a request is built, since the request
// carries the width and height. The argument is not used. A screen that already exists is
// refreshed instead of created again.
void NavigationHandler::tellScreen(int32_t) {
    // Until the map screen tells its size, a view is asked at the size of the whole canvas.
    if ((width_ <= 0 || height_ <= 0) && core().getCanvas() != nullptr) {
        setViewSize(core().getCanvas()->width(), core().getCanvas()->height());
    }
    if (mapScreen_ != nullptr) {
        requestState_ = kStateWaiting;
        mapScreen_->refresh();
    } else {
        mapScreen_ = core().createComponent(mapScreenId_, this);
    }
}

// Runs the mode left in nextMode_ once. A positive state means that a request is out and its
// answer will carry on, a negative one is a failure to report, and zero means there is nothing to
// wait for, so the map is shown at once.
void NavigationHandler::startRequest(int32_t value) {
    // Has to come before buildRequest, which writes width_ and height_ into the message.
    tellScreen(value);
    const int32_t mode = nextMode_;
    nextMode_ = kModeNone;
    const int32_t state = buildRequest(mode);
    if (state > 0) {
        return;
    }
    core().dismissDialog(false);
    if (state < 0) {
        // The -1 selects the text that buildRequest left in message_, and the 0 selects the
        // default display time.
        showMessage(-1, 0);
    } else {
        core().showScreen(mapScreen_);
    }
}

// Fills a message that belongs to the caller and returns the result meant to receive its answer;
// nothing is queued here. Without a destination the handler's last one is used, and null is
// returned when there is none either. routeFlags_ is overwritten on the way.
std::unique_ptr<RouteResult> NavigationHandler::prepareRouteRequest(
    MapRequestMessage& message, const SharedRef<Location>& destination) {
    routeFlags_ = settings_.trafficOption() ? (kFlagRouteState | kFlagTraffic) : kFlagRouteState;
    applyFlagDefaults();
    tellScreen(0);
    // The NavHelper's own message is built here as the handler builds its own.
    MapRequestMessage* own = request_;
    // requestAroundLocation writes through request_, so the pointer is switched for that one call.
    // It is put back before the outcome is tested, so the early return cannot leave the handler
    // writing into the caller's message.
    request_ = &message;
    const int32_t built = requestAroundLocation(destination);
    request_ = own;
    if (built == 0) {
        return nullptr;
    }
    auto result = std::make_unique<RouteResult>(core().sysServices(), places_);
    result->init(this);
    result->setRequestMode(kModeNavigate);
    // Named as a route to the place (mode 2) whatever the handler's own request is.
    const int32_t mode = mode_;
    mode_ = kModeNavigate;
    result->setName(*this, destination, std::nullopt);
    mode_ = mode;
    message.setRouteFlags(routeFlags_);
    message.setRequestFlags(1);
    // The field that sendRequest clears on every request of the handler.
    message.setVersion(0);
    return result;
}

// Takes over a map chosen elsewhere. Without a map screen there is nothing to show it on and the
// choice is ignored.
void NavigationHandler::onTargetChosen(RouteResult& result, const SharedRef<Location>& location) {
    if (mapScreen_ == nullptr) {
        return;
    }
    // A route to a place (mode 2) names the destination; any other record is what the pending
    // reply waits for.
    if (result.requestMode() != kModeNavigate) {
        // The reply is moved out before it is called, so the handler no longer holds it if the
        // call leads to another request.
        if (const SharedRef<PendingMapReply> reply = std::move(pendingReply_); reply) {
            reply->onTargetChosen(result, location);
        }
    } else {
        destination_ = location;
    }
    // The chosen map becomes the fourth record's view: the NavHelper keeps its own result.
    Record& fourth = records_[kFourthRecord];
    // A result that was not read completely is not copied; the view shown before then stays
    // current and is the one refreshed below.
    if (result.status() == RouteResult::kStatusRead && result.package() &&
        result.package()->isLoaded()) {
        fourth.result->copyFrom(result);
        fourth.mode = kModeNavigate;
        fourth.width = width_;
        fourth.height = height_;
        showResult(kFourthRecord);
    }
    purpose_ = kPurposeNavigate;
    mode_ = kModeNone;
    (void)refreshView();
}

// A negative id shows message_ instead of a table text, an empty text is replaced by a standard
// one, and a time below 1 becomes kMessageMs. The application name is filled in last, so it works
// for each of these sources.
void NavigationHandler::showMessage(int32_t textId, int32_t ms) {
    String shown = textId >= 0 ? text(textId) : message_;
    if (shown.length() == 0) {
        shown = text(kTextEmpty);
    }
    shown = TextTable::replaceTagInString(shown, kAppNameTag, settings_.applicationName());
    core().showMessage(shown, kMessageKind, ms < 1 ? kMessageMs : ms);
}

// Sizes are kept in 16 bits, so they have to stay within 32767. Zero or less makes tellScreen fall
// back to the canvas size.
void NavigationHandler::setViewSize(int32_t width, int32_t height) {
    width_ = static_cast<int16_t>(width);
    height_ = static_cast<int16_t>(height);
}

// Does nothing without the online configuration, or while the main loop is in state 0 and no route
// is loaded. The route state then decides between the helper's update screen and the handler's
// own.
void NavigationHandler::showUpdateScreen() {
    if (!settings_.onlineConfiguration()) {
        return;
    }
    const bool routeReady = session_.route && session_.route->isLoaded();
    if (session_.mainLoopState == 0 && !routeReady) {
        return;
    }
    if (routeState_ != 0) {
        // The cast gives null when the handler could not be made or is of another type, and
        // nothing is opened then.
        if (auto* routes = dynamic_cast<RouteSession*>(core().createHandler(kRouteSessionId))) {
            if (NavHelper* helper = routes->helper()) {
                helper->showUpdateScreen(false);
            }
        }
        // With the route state set the handler's own screen is not used, even when there was no
        // helper to open the other one.
        return;
    }
    core().showScreen(updateTimeScreen());
}

int32_t NavigationHandler::navigationModeTitle() {
    auto* routes = dynamic_cast<RouteSession*>(core().createHandler(kRouteSessionId));
    const NavHelper* helper = routes != nullptr ? routes->helper() : nullptr;
    // The namespace has to be written out: inside this method the plain name would find the member
    // function and not the free one.
    return kelvor::navigationModeTitle(helper != nullptr ? helper->mode() : -1);
}

// Created on first use and kept. The result is null without the online configuration, unless the
// screen was made earlier.
UiComponent* NavigationHandler::updateTimeScreen() {
    if (updateScreen_ == nullptr && settings_.onlineConfiguration()) {
        updateScreen_ = core().createComponent(kUpdateScreenId, this);
    }
    return updateScreen_;
}

// The returned list lies inside the shown record's package, so it must not be kept once that
// record is read again or cleared. updateTime is left untouched when null is returned.
const std::vector<RoutePackage::Entry>* NavigationHandler::targetInfo(int32_t& updateTime) {
    if (!holdsView(shown_)) {
        return nullptr;
    }
    const RoutePackage& view = *records_[shown_].result->package();
    updateTime_ = view.serverTime();
    updateTime = updateTime_;
    return &view.entries();
}

// Finds the first zoom level whose span covers the larger side of the view, or the last level when
// none does. Spans of 12000 and 9000 give 1200 metres, so the first level of at least 1200 is
// returned. Without a view the result is 0.
int32_t NavigationHandler::zoomLevelForTarget() const {
    // target_ is not cleared by an answer, so it names the record of the latest request. The shown
    // record serves only before the first one.
    const int32_t index = target_ >= 0 ? target_ : shown_;
    if (!holdsView(index)) {
        return 0;
    }
    const RoutePackage& view = *records_[index].result->package();
    // The extent in metres: the larger span, in tenths of a metre.
    const int64_t extent = std::max(view.headerValue(3), view.headerValue(4)) / 10;
    for (int32_t level = 0; level < MapViewProjection::kZoomLevels; ++level) {
        if (MapViewProjection::zoomSpan(level) >= extent) {
            return level;
        }
    }
    return MapViewProjection::kZoomLevels - 1;
}

int32_t NavigationHandler::showCurrentTarget() {
    if (!holdsView(current_)) {
        return 0;
    }
    // Showing the record again sets the projection, the shown index and the picture from it anew.
    showResult(current_);
    return 1;
}

// Clearing the fourth record makes the next startWithTarget ask the server, because
// fourthRecordFits then finds no view.
void NavigationHandler::resetRouteState(int32_t flag) {
    records_[kFourthRecord].result->clear();
    records_[kFourthRecord].shown = false;
    routeState_ = static_cast<uint8_t>(flag);
}

bool NavigationHandler::hasObjects() const {
    return holdsView(shown_) && !records_[shown_].result->locations().empty();
}

// Needs the online configuration, a loaded route and the route state; if one is missing the call
// ends silently. The false keeps the present screen open.
void NavigationHandler::requestRouteUpdate() {
    const bool routeReady = session_.route && session_.route->isLoaded();
    if (!settings_.onlineConfiguration() || !routeReady || routeState_ == 0) {
        return;
    }
    if (auto* routes = dynamic_cast<RouteSession*>(core().createHandler(kRouteSessionId))) {
        if (NavHelper* helper = routes->helper()) {
            helper->requestRouteUpdate(false);
        }
    }
}

void NavigationHandler::openRoutePlanning(const SharedRef<Location>& place) {
    // The place is handed over through the session, so it is stored before the planning screen is
    // opened.
    session_.startLocation = place;
    core().showScreenConfirmed(kRoutePlanScreenId);
}

// A bad index turns into a null place in objectRef, which the overload for places ignores.
void NavigationHandler::showPlace(int32_t index) { showPlace(objectRef(index)); }

void NavigationHandler::addToAddressBook(int32_t index) { addToAddressBook(objectRef(index)); }

void NavigationHandler::sendLocationSms(int32_t index) {
    if (const SharedRef<Location> place = objectRef(index)) {
        sendLocationSms(place, place->titleText(true));
    }
}

void NavigationHandler::showPlace(const SharedRef<Location>& place) {
    if (place) {
        const String title = place->titleText(true);
        core().showPlaceResult(place, title, SharedRef<Image>(), String(), place->detailText(),
                               nullptr);
    }
}

// The result is 0 whether or not a place was shown.
int32_t NavigationHandler::deliverPlace(SharedRef<Location> place) {
    if (!place) {
        return 0;
    }
    // Stored and rich places keep their phone number as their extra text.
    const bool hasPhone =
        place->kind == Location::kKindStored || place->kind == RichLocation::kKindRich;
    const String title = place->titleText(true);
    core().showPlaceResult(place, title, SharedRef<Image>(), hasPhone ? place->extraText() : String(),
                           place->detailText(), nullptr);
    return 0;
}

void NavigationHandler::addToAddressBook(const SharedRef<Location>& place) {
    if (place) {
        // The entry's Save comes back to the map it was saved from: the route plan's steps
        // show theirs on screen 500, where no screen 499 lies beneath.
        core().editAddressBookEntry(place, mapScreenId_);
    }
}

void NavigationHandler::sendLocationSms(const SharedRef<Location>& place, const String& text) {
    if (place) {
        core().sendLocationSms(place, text, place->fullText());
    }
}

int32_t NavigationHandler::pickPoint(int32_t x, int32_t y) {
    int32_t latitude = 0;
    int32_t longitude = 0;
    // The coordinates are read at once because the mapToScreen call further down replaces the
    // projection's last point with screen values.
    if (projection_.screenToMap(x, y)) {
        latitude = projection_.lastPoint()[0];
        longitude = projection_.lastPoint()[1];
    }
    SharedRef<Location> picked;
    const Font* font = core().uiConfig().defaultItemFont();
    // A fifth of the font height, rounded to the nearest pixel: a height of 24 gives (480 + 50) /
    // 100 = 5. Without a font the margin is 0.
    const int32_t margin = font != nullptr ? (font->getHeight() * 20 + 50) / 100 : 0;
    if (marked_ && projection_.mapToScreen(marked_->latitude, marked_->longitude, margin)) {
        picked = marked_;
    } else {
        auto point = std::make_unique<AppLocation>(places_, Location::kKindCoordinates);
        point->latitude = latitude;
        point->longitude = longitude;
        picked = SharedRef<Location>(std::move(point));
    }
    // The pick is kept for the pick question; the server's location menu opens for this
    // handler, which takes what is picked there.
    picked_ = picked;
    core().openCdeckMain(this);
    return 1;
}

// Asks for a view around the start at the scale of the shown one, by copying that view's spans and
// zoom pair into the request. Nothing is sent without a start or a shown view.
void NavigationHandler::routeFromHere(int32_t index, const SharedRef<Location>& start) {
    (void)index;  // the object's view is the shown one
    if (!start || !holdsView(shown_)) {
        return;
    }
    requestState_ = kStateSent;
    request_->initAroundLocation(width_, height_, settings_.unitSetting(), start->latitude,
                                 start->longitude, zoom_);
    const RoutePackage& view = *records_[shown_].result->package();
    request_->setSpans(view.headerValue(3), view.headerValue(4));
    request_->setZoomPair(view.value16());
    fillFlags(kRequestZoom);
    // Without a navigation purpose the answer goes to the top screen and does not touch a progress
    // dialog.
    purpose_ = kPurposeNone;
    // The kind of the start tells a stored position from a live one. Both modes put the answer
    // into the third record.
    sendRequest(start->kind == kKindStoredPosition ? kModeFromStored : kModeFromHere);
}

// Measures between the first two picked objects and asks a question with the distance in it. With
// fewer than two, or a null one among them, a hint is shown instead.
void NavigationHandler::showObjectDistance() {
    const Location* first = objects_.size() >= 2 ? objects_[0].get() : nullptr;
    const Location* second = objects_.size() >= 2 ? objects_[1].get() : nullptr;
    if (first == nullptr || second == nullptr) {
        core().showMessageWithTitle(text(kTextTwoObjectsTitle), text(kTextTwoObjects), kMessageKind,
                                    kUntilDismissed);
        return;
    }
    // The distance on the ground between the two places, the same at every zoom.
    GeoProjection ground;
    // The first place is the origin, so the converted second place is already the offset between
    // the two in metres.
    ground.setOrigin(first->latitude, first->longitude, first->longitude);
    int64_t metres = 0;
    if (ground.toMetres(second->latitude, second->longitude)) {
        const int64_t dx = ground.first();
        const int64_t dy = ground.second();
        // Straight-line distance by Pythagoras: offsets of 300 and 400 metres give 500. Both
        // squares are formed in 64 bits. The distance stays 0 when the conversion fails.
        metres = static_cast<int64_t>(isqrt64(static_cast<uint64_t>(dx * dx + dy * dy)));
    }
    const SharedString distance = formatDistanceText(
        core().textFormatter(), settings_.unitSetting() == 0, clampToInt32(metres), 0, 0, false);
    const String question =
        core().textTable().getTextWithTag(kTextDistance, kDistanceTag, String(distance));
    core().showChoice(question, this, 1, kTextYes, kTextNo, 1, nullptr);
    // onAnswer and onClose serve more than one question and use this value to tell which one is
    // open.
    questionKind_ = kQuestionDistance;
}

void NavigationHandler::refreshScreen() {
    if (mapScreen_ != nullptr) {
        mapScreen_->refresh();
    }
}

// ---- Listeners ----

void NavigationHandler::onCancel(int32_t) {
    pendingReply_.reset();
    // Leaving the sent state also makes onStatusEvent ignore a position that arrives after the
    // cancel.
    requestState_ = kStateDone;
    nextMode_ = kModeNone;
    core().cancelCurrentRequest();
    (void)cancelRequest(0, 0);
    core().goBack(1);
    core().releaseHelper(0, 0);
}

// Takes the reply to a choice question; the overload with the byte stream takes the server's
// answers. The picked place is put into the session before route planning begins.
void NavigationHandler::onAnswer(int32_t, int32_t) {
    if (questionKind_ == kQuestionDistance) {
        purpose_ = kPurposeDistance;
        core().goBack(1);
    } else if (questionKind_ == kQuestionPick) {
        session_.startLocation = picked_;
        core().beginRoutePlanning(0, pickedValue_);
    }
}

void NavigationHandler::onClose() {
    if (questionKind_ == kQuestionPick) {
        pickedValue_ = -1;
        // Closing the pick question forgets the pick.
        picked_.reset();
    }
    core().goBack(1);
}

// A null event means that no position came: the wait ends and the status text is shown. A position
// is used only while the state is still sent.
void NavigationHandler::onStatusEvent(const SharedRef<Location>& event) {
    if (!event) {
        requestState_ = kStateDone;
        core().showStatusText();
        return;
    }
    if (requestState_ == kStateSent) {
        const int32_t index = pendingObject_;
        // Cleared as it is taken, so a later position cannot run the same object again.
        pendingObject_ = -1;
        auto start = std::make_unique<AppLocation>(places_, kKindStoredPosition);
        start->latitude = event->latitude;
        start->longitude = event->longitude;
        routeFromHere(index, SharedRef<Location>(std::move(start)));
    }
}

void NavigationHandler::onObjectsPicked(const std::vector<SharedRef<Location>>& objects,
                                        int32_t count) {
    objects_.clear();
    // Limits the count to what the list holds: 5 with a list of three objects takes three, and -1
    // takes none.
    const size_t n = std::min(objects.size(), static_cast<size_t>(std::max(count, 0)));
    objects_.assign(objects.begin(), objects.begin() + static_cast<std::ptrdiff_t>(n));
    requestState_ = kStateSent;
    showObjectDistance();
}

// ---- Requests ----

bool NavigationHandler::holdsView(int32_t index) const {
    if (index < 0 || index >= kRecordCount) {
        return false;
    }
    const RouteResult& result = *records_[index].result;
    return result.status() == RouteResult::kStatusRead && result.package() &&
           result.package()->isLoaded();
}

// A view kept for another zoom value does not count, so changing zoom_ forces a new request.
bool NavigationHandler::fourthRecordFits() const {
    return holdsView(kFourthRecord) && records_[kFourthRecord].result->flag() == zoom_;
}

UiComponent* NavigationHandler::mapScreen() {
    if (mapScreen_ == nullptr) {
        mapScreen_ = core().createComponent(mapScreenId_, this);
    }
    return mapScreen_;
}

// The id is changed along with the screen, because onAnswer compares it with the screen beneath
// and the address book entry returns to it.
void NavigationHandler::useMapScreen(int32_t id) {
    mapScreenId_ = id;
    mapScreen_ = core().createComponent(id, this);
}

// Shows a copy of another owner's result in the third record and returns 0, or -1 when that result
// holds no finished view. The present view size is stored with it, since showResult builds the
// projection from the record's size.
int32_t NavigationHandler::showRecordCopy(const RouteResult& result) {
    if (result.status() != RouteResult::kStatusRead || !result.package() ||
        !result.package()->isLoaded()) {
        return -1;
    }
    Record& record = records_[kThirdRecord];
    record.result->copyFrom(result);
    // refreshView reads this mode. As it is not the current view mode, a refresh asks for the
    // stored view or zooms on the record's centre.
    record.mode = kModeFromStored;
    record.routeFlags = routeFlags_;
    record.width = width_;
    record.height = height_;
    showResult(kThirdRecord);
    return 0;
}

// Joins the masked route flags with bits taken from the present state, so the message says how
// things stand when it is sent. The no-route bit needs both main loop state 0 or 6 and no loaded
// route. It runs after the message is filled and before sendRequest.
void NavigationHandler::fillFlags(int32_t requestFlag) {
    int32_t flags = routeFlags_ & kRouteFlagMask;
    if (routeState_ != 0) {
        flags |= kFlagRouteState;
    }
    const bool hasRoute = session_.route && session_.route->isLoaded();
    if ((session_.mainLoopState == 0 || session_.mainLoopState == 6) && !hasRoute) {
        flags |= kFlagNoRoute;
    }
    request_->setRouteFlags(flags);
    request_->setRequestFlags((routeFlags2_ & 1) | requestFlag);
}

// Builds and sends the request for a mode; -1 repeats the mode already set. The returned state,
// also kept in requestState_, tells whether a request went out, the view was already at hand, or
// nothing could be built.
int32_t NavigationHandler::buildRequest(int32_t mode) {
    if (mode != -1) {
        mode_ = mode;
    }
    if (mode_ == kModeNone) {
        return kStateDone;
    }
    // Starts as failed, so a mode without a case or a missing place ends in the message below
    // without further handling.
    int32_t state = kStateFailed;
    message_ = String();
    bool built = false;
    int32_t requestFlag = 0;
    switch (mode_) {
        case kModeCurrentView:
            if (fourthRecordFits()) {
                showResult(kFourthRecord);
                positionView_ = 1;
                pendingEvent_ = kEventFollow;
                state = kStateDone;
            } else {
                // The old view did not fit the zoom and is dropped before its replacement is asked
                // for.
                records_[kFourthRecord].result->clear();
                request_->initCurrentView(width_, height_, settings_.unitSetting(), zoom_);
                built = true;
            }
            break;
        case kModeHome:
        case kModeWork: {
            const SharedRef<Location>& place =
                mode_ == kModeHome ? session_.homePlace : session_.workPlace;
            if (place) {
                built = requestAroundLocation(place) != 0;
                requestFlag = mode_ == kModeHome ? kRequestHome : kRequestWork;
            } else {
                message_ = text(kTextNoPlace);
            }
            break;
        }
        case kModeZoom:
            // The -1 keeps the current scale and the 1 centres the message on the current view.
            built = requestZoom(-1, 1) != 0;
            requestFlag = kRequestZoom;
            break;
        case kModeNavigate:
        case kModeFromHere:
        case kModeFromStored:
            // The empty location makes requestAroundLocation fall back to destination_.
            built = requestAroundLocation(SharedRef<Location>()) != 0;
            break;
        // Moves, boxes and zooms at a point do not come through here: they need a screen point and
        // are sent by moveMap, zoomToBox and zoomMap.
        default:
            break;
    }
    if (built) {
        state = kStateSent;
        fillFlags(requestFlag);
        // The mode is passed by value, so it survives the cancel inside sendRequest that clears
        // mode_.
        sendRequest(mode_);
    }
    if (state < 0) {
        if (message_.length() == 0) {
            message_ = textWithAppName(kTextNoRequest);
        }
        mode_ = kModeNone;
    }
    requestState_ = state;
    return state;
}

// Centres the message on the place, or on destination_ when none is given, and returns 0 if there
// is neither. The spans come from the place's box where it has a proper one, otherwise from the
// default.
int32_t NavigationHandler::requestAroundLocation(const SharedRef<Location>& location) {
    const SharedRef<Location>& place = location ? location : destination_;
    if (!place) {
        return 0;
    }
    request_->initAroundLocation(width_, height_, settings_.unitSetting(), place->latitude,
                                 place->longitude, zoom_);
    SharedRef<Location> texts = place;
    request_->location()->copyTextsFrom(texts);
    // A place's four values are its bounding box when its subsystem set them: minimum
    // latitude, minimum longitude, maximum latitude, maximum longitude (microdegrees), each
    // minimum below its maximum. Places that leave them unset have no box.
    const bool box = isSet(place->value1) && isSet(place->value2) && isSet(place->value3) &&
                     isSet(place->value4) && place->value1 < place->value3 &&
                     place->value2 < place->value4;
    int32_t spanX = kDefaultSpan;
    int32_t spanY = kDefaultSpan;
    if (box) {
        // Measured on a projection of its own: the shown view keeps its projection.
        GeoProjection corner;
        corner.setOrigin(place->value1, place->value2, place->value2);
        if (corner.toMetres(place->value3, place->value4)) {
            // Metres are turned into the tenths used for spans: a box 1200 metres wide and 800
            // high gives 12000 and 8000. If the conversion fails the default spans stay.
            spanX = clampToInt32(int64_t{corner.first()} * 10);
            spanY = clampToInt32(int64_t{corner.second()} * 10);
        }
    }
    request_->setSpans(spanX, spanY);
    return 1;
}

// The single way out for the handler's own requests: it cancels the running one, picks the record
// for the answer, notes in it how the view was asked for and queues the message. The message must
// be completely filled before this call.
void NavigationHandler::sendRequest(int32_t mode) {
    {
        // The reply set for this request outlives the cancel of the one it replaces.
        SharedRef<PendingMapReply> waiting = std::move(pendingReply_);
        (void)cancelRequest(0, 0);
        pendingReply_ = std::move(waiting);
    }
    // Set after the cancel, which would otherwise clear it again.
    mode_ = mode;
    // Current views go to the fourth record and views around a place or position to the third. The
    // other modes take turns between the first two: while a record of the first one's kind is
    // shown the second is used, otherwise the first. The shown view thus stays usable until the
    // new one has been read.
    int32_t target = kFirstRecord;
    if (mode == kModeCurrentView) {
        target = kFourthRecord;
    } else if (mode == kModeNavigate || mode == kModeFromHere || mode == kModeFromStored) {
        target = kThirdRecord;
    } else {
        // The answer goes into the record that is not on display.
        target =
            records_[shown_].kind == records_[kFirstRecord].kind ? kSecondRecord : kFirstRecord;
    }
    Record& record = records_[target];
    record.mode = mode;
    record.routeFlags = routeFlags_;
    // The size is noted when the request goes out, because the screen may have another size by the
    // time showResult needs it.
    record.width = width_;
    record.height = height_;
    target_ = target;
    // The version field goes out as 0 on every request of the handler.
    request_->setVersion(0);
    running_ = messageHolder_;
    // The handler's one message goes out again for every request: each may be resent once.
    messageHolder_->setResentAfterSession(false);
    if (NetworManager* queue = core().networManager()) {
        queue->submit(messageHolder_, this, kRequestPriority);
    }
}

// Puts the spans for a zoom level into the message and returns 0 for an unknown level or without a
// current view. A nonzero build first centres the message on that view; with 0 the caller must
// have set the centre already.
int32_t NavigationHandler::requestZoom(int32_t zoom, int32_t build) {
    const bool known = zoom == -1 || (zoom >= 0 && zoom < MapViewProjection::kZoomLevels);
    if (!holdsView(current_) || !known) {
        message_ = textWithAppName(kTextNoView);
        return 0;
    }
    const RouteResult& result = *records_[current_].result;
    const RoutePackage& view = *result.package();
    if (build != 0) {
        request_->initAroundLocation(width_, height_, settings_.unitSetting(), view.headerValue(0),
                                     view.headerValue(1), zoom_);
    }
    if (zoom == -1) {
        // The -1 keeps the scale but asks for a square of the smaller side: spans of 12000 and
        // 9000 become 9000 and 9000.
        const int32_t span = std::min(view.headerValue(3), view.headerValue(4));
        request_->setSpans(span, span);
    } else {
        const int32_t span = MapViewProjection::requestSpan(zoom);
        request_->setSpans(span, span);
    }
    request_->setZoomPair(view.value16());
    return 1;
}

// Asks again for the current view at the present screen size. A result with a value of 0 or more
// is asked for as a stored view, a current-position view keeps its scale, and any other goes
// through the zoom mode.
int32_t NavigationHandler::refreshView() {
    if (!holdsView(current_)) {
        message_ = textWithAppName(kTextNoRequest);
        return kStateFailed;
    }
    const Record& record = records_[current_];
    const RouteResult& result = *record.result;
    const RoutePackage& view = *result.package();
    // A record without a usable mode is treated as a route to a place.
    mode_ = record.mode < 1 ? kModeNavigate : record.mode;
    if (result.value() >= 0) {
        request_->initStoredView(width_, height_, settings_.unitSetting(), result.flag(),
                                 result.value(), kUnsetByte);
        fillFlags(0);
    } else if (mode_ != kModeCurrentView) {
        return buildRequest(kModeZoom);
    } else {
        request_->initCurrentView(width_, height_, settings_.unitSetting(), zoom_);
        int32_t spanX = view.headerValue(3);
        int32_t spanY = view.headerValue(4);
        // The record's scale, the coarser of its two axes, kept for the current view size. A
        // record never asked at a size keeps its spans.
        if (record.width > 0 && record.height > 0) {
            // Compares height per pixel with width per pixel without dividing. A record of 240 by
            // 320 pixels with spans 12000 and 8000 compares 1,920,000 with 3,840,000, so the width
            // is the coarser axis.
            const bool byHeight = int64_t{spanY} * record.width >= int64_t{spanX} * record.height;
            const int64_t span = byHeight ? spanY : spanX;
            const int64_t size = byHeight ? record.height : record.width;
            // In that example 12000 over 240 pixels is 50 per pixel, so a new size of 480 by 320
            // asks for spans of 24000 and 16000.
            spanX = clampToInt32(span * width_ / size);
            spanY = clampToInt32(span * height_ / size);
        }
        request_->setSpans(spanX, spanY);
        request_->setZoomPair(view.value16());
        fillFlags(0);
    }
    requestState_ = kStateSent;
    sendRequest(mode_);
    return kStateSent;
}

// Makes a record the shown and current view: it sets the projection from the package header and
// creates the picture. A record without a finished view, or one whose corner cannot be converted,
// leaves the shown index as it was.
void NavigationHandler::showResult(int32_t index) {
    if (!holdsView(index)) {
        return;
    }
    Record& record = records_[index];
    const RoutePackage& view = *record.result->package();
    const int32_t spanX = view.headerValue(3);
    const int32_t spanY = view.headerValue(4);
    projection_.setOrigin(view.headerValue(0), view.headerValue(1), view.headerValue(2));
    // Dividing by 20 turns tenths of a metre into metres and halves them: a span of 12000 gives a
    // corner 600 metres from the centre. The origin has to be set first, as the offset is measured
    // from it.
    if (!projection_.toDegrees(-(int64_t{spanX} / 20), -(int64_t{spanY} / 20))) {
        return;
    }
    const int32_t cornerLongitude = projection_.first();
    const int32_t cornerLatitude = projection_.second();
    record.shown = true;
    // The view's pixels are those of the size it was asked at.
    projection_.setSize(record.width > 0 ? record.width : width_,
                        record.height > 0 ? record.height : height_);
    projection_.setView(cornerLatitude, cornerLongitude, view.headerValue(2), spanX, spanY,
                        view.headerValue(5));
    shown_ = index;
    current_ = index;
    // Emptied first, so a view without image bytes does not keep the picture of the one before.
    picture_.reset();
    if (!view.bytes().empty()) {
        picture_ = SharedRef<Image>(core().sysServices().CreateImageFromBytes(
            std::span<const uint8_t>(view.bytes().data(), view.bytes().size())));
    }
}

// The id is compared with each result's distance(). The fourth record is tried first, then the
// third, then the shown one, so a first or second record that is not on display is not found and
// gives -1.
int32_t NavigationHandler::recordFor(int32_t id) const {
    for (const int32_t index : {kFourthRecord, kThirdRecord, shown_}) {
        if (records_[index].result->status() == RouteResult::kStatusRead &&
            records_[index].result->distance() == id) {
            return index;
        }
    }
    return -1;
}

// Handles two kinds of answer. Objects are added to the record they belong to and leave the mode
// and screens alone. A view is read into the target record, after which the mode and the pending
// reply are cleared and a screen is brought up, even if reading failed.
void NavigationHandler::onAnswer(const SharedRef<ServerMessage>&, int32_t answerType,
                                 ByteStream& stream, int32_t) {
    running_.reset();
    if (answerType == kAnswerObjects) {
        int32_t id = 0;
        if (stream.readInt(id) != ByteStream::kOk) {
            return;
        }
        // An id that names none of the records is read into nothing: the objects are dropped.
        const int32_t index = recordFor(id);
        if (index < 0 || records_[index].result->readLocations(stream) != 0) {
            return;
        }
        // Objects of a record that is not on display are kept there without a refresh.
        if (index == shown_ && !records_[index].result->locations().empty()) {
            objectsChanged_ = 1;
            refreshScreen();
        }
        return;
    }
    if (answerType != kAnswerView) {
        return;
    }
    if (target_ >= 0) {
        RouteResult& result = *records_[target_].result;
        if (result.read(stream) != RouteResult::kStatusRead) {
            requestState_ = kStateFailed;
        } else {
            result.setName(*this, destination_, std::nullopt);
            showResult(target_);
            // Depends on mode_, so it has to be worked out before the mode is cleared below.
            pendingEvent_ = viewEvent();
            if (pendingReply_) {
                // The reply's own picture replaces the one showResult made, so it must be asked
                // for afterwards.
                if (SharedRef<Image> picture = pendingReply_->picture(); picture) {
                    picture_ = std::move(picture);
                }
            }
            requestState_ = kStateDone;
            // A current-position view turns the position display on. Moves, boxes and zooms at a
            // point leave it as it was, and the remaining modes turn it off.
            if (mode_ == kModeCurrentView) {
                positionView_ = 1;
            } else if (mode_ != kModeMove && mode_ != kModeBox && mode_ != kModeZoomAt) {
                positionView_ = 0;
            }
        }
    }
    mode_ = kModeNone;
    pendingReply_.reset();
    if (purpose_ == kPurposeNavigate || purpose_ == kPurposeNavigateHere) {
        core().dismissDialog(false);
        // If the map screen already lies beneath, it is shown again instead of being opened anew.
        if (core().previousScreenId() == mapScreenId_) {
            core().showTopScreen();
        } else {
            core().showScreen(mapScreen());
        }
    } else {
        core().showTopScreen();
    }
}

// The answer shows the map screen again, which takes this event: a view of where the device
// is, or a new view from its position or a recentring asked while the map follows it, goes on
// following; any other view (a place, a move, a box) stops it and has its objects placed anew.
int32_t NavigationHandler::viewEvent() const {
    if (mode_ == kModeCurrentView) {
        return kEventFollow;
    }
    const bool aroundPosition =
        mode_ == kModeFromHere || mode_ == kModeFromStored || mode_ == kModeZoomAt;
    return aroundPosition && session_.followPosition ? kEventFollow : kEventRebuild;
}

// Hands the same message to the sender for another try and returns false when it refuses. The
// dialog text changes only for the purposes that use the progress dialog.
bool NavigationHandler::retryAfterSession() {
    RequestSender* sender = core().requestSender();
    if (sender == nullptr || !sender->retryAfterSession(messageHolder_, this)) {
        return false;
    }
    running_ = messageHolder_;
    if (purpose_ == kPurposeNavigate || purpose_ == kPurposeNavigateHere) {
        core().setDialogText(text(kTextRenewing));
    }
    return true;
}

void NavigationHandler::onRequestFailed(const SharedRef<ServerMessage>&, int32_t code,
                                        const String& serverText) {
    if (code == kErrSessionUnknown) {
        if (retryAfterSession()) {
            // The request is still under way, so the target, mode and pending reply are left for
            // its answer.
            return;
        }
        message_ = textWithAppName(kTextNoRequest);
    } else {
        message_ =
            networkErrorText(code, serverText, core().textTable(), settings_.applicationName());
    }
    (void)cancelRequest(0, 0);
    requestState_ = kStateFailed;
    running_.reset();
    pendingReply_.reset();
    mode_ = kModeNone;
    if (purpose_ == kPurposeNavigate || purpose_ == kPurposeNavigateHere) {
        core().dismissDialog(false);
        // A cancel by the user closes the dialog without an error message.
        if (code != kErrUserCancel) {
            core().showMessage(message_, kMessageKind, kMessageMs);
        }
    } else {
        core().showTopScreen();
    }
}

void NavigationHandler::onRequestDone(const SharedRef<ServerMessage>&) {
    // A request that ended without a view (the answers release the holder) is done, and the
    // screen below is shown again.
    const bool running = static_cast<bool>(running_);
    running_.reset();
    pendingReply_.reset();
    // Only the sent state becomes done, so a failure recorded while reading the answer is not
    // covered up.
    if (requestState_ == kStateSent) {
        requestState_ = kStateDone;
    }
    mode_ = kModeNone;
    if (running) {
        core().showTopScreen();
    }
}

// ---- Objects ----

const StoredLocation* NavigationHandler::objectAt(int32_t index) const {
    if (!holdsView(shown_)) {
        return nullptr;
    }
    const auto& list = records_[shown_].result->locations();
    if (index < 0 || static_cast<size_t>(index) >= list.size()) {
        return nullptr;
    }
    return list[static_cast<size_t>(index)].get();
}

// Returns a clone, so the place remains valid after the view it came from has been replaced.
SharedRef<Location> NavigationHandler::objectRef(int32_t index) const {
    const StoredLocation* object = objectAt(index);
    return object != nullptr ? SharedRef<Location>(object->clone()) : SharedRef<Location>();
}

}  // namespace kelvor
