/*
 * Carries a route from the start command to guidance: it checks the end points, builds and submits
 * the request, files the server's answers in the session's route data and sets the state the main
 * loop works from. Starts and recalculations both pass through checkEndPoints, which lets them go
 * on, refuses them, or has confirmStart wait until onTimer sees a position. Answers arrive through
 * onAnswer, and routeInPlace marks the new route as received. With the online configuration and
 * alternativePending_ set, the route's header and data block go to a second route data, which
 * useAlternativeRoute copies over the one in use.
 */
#include "navigation/session/RouteSession.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <span>

#include "core/api/NavigatorCore.h"
#include "core/api/RequestSender.h"
#include "foundation/AppLocation.h"
#include "foundation/ByteStream.h"
#include "foundation/GpsFix.h"
#include "foundation/Log.h"
#include "foundation/Scheduler.h"
#include "foundation/TextTable.h"
#include "guidance/NavSession.h"
#include "guidance/Polyline.h"
#include "guidance/RouteData.h"
#include "guidance/SegmentShape.h"
#include "navigation/messages/GuidanceRouteRequest.h"
#include "navigation/session/GuidanceRenderer.h"
#include "navigation/session/MainLoop.h"
#include "navigation/session/NavHelper.h"
#include "navigation/session/NavigationSettings.h"
#include "navigation/session/TrafficRoutesController.h"
#include "net/NetRequest.h"
#include "net/NetworManager.h"
#include "net/RouteChoices.h"
#include "platform/SoundPlayer.h"
#include "platform/SysServices.h"

namespace kelvor {

namespace {

// The core's route options as the route request takes them.
class CoreRouteChoices final : public RouteChoices {
public:
    explicit CoreRouteChoices(NavigatorCore& core) : core_(core) {}
    void addRouteOptions(std::vector<RouteOption>& options) const override {
        // Emptied first, so nothing from an earlier use of the vector ends up in the request next
        // to the core's options.
        options.clear();
        core_.addRouteOptions(options);
    }
    void addRouteParams(std::vector<RouteParam>& params) const override {
        params.clear();
        core_.addRouteParams(params);
    }

private:
    NavigatorCore& core_;
};

// A view into the stream's own buffer: nothing is copied and the read position does not move. The
// span must not outlive the stream, so callers use it within the call that made it.
std::span<const uint8_t> unreadBytes(const ByteStream& stream) {
    return {stream.readPointer(), static_cast<size_t>(stream.available())};
}

// Null for an empty reference as well as for a message of another type, so one test covers both.
// The pointer owns nothing; the caller's reference keeps the request alive.
GuidanceRouteRequest* routeRequestOf(const SharedRef<ServerMessage>& message) {
    return dynamic_cast<GuidanceRouteRequest*>(message.get());
}

}  // namespace

RouteSession::RouteSession(Parts parts)
    : HandlerBase(parts.core, kHandlerId),
      core_(parts.core),
      session_(parts.session),
      settings_(parts.settings),
      netConfig_(parts.netConfig),
      places_(parts.places),
      sounds_(parts.sounds),
      defaultsByte_(parts.defaultsByte) {}

// The request was submitted with this object as its handler, so it is withdrawn from the queue
// before the object goes. The helper holds a pointer back to this session and is destroyed
// explicitly here, while the other members still exist.
RouteSession::~RouteSession() {
    timer_.reset();
    if (request_) {
        if (NetworManager* queue = manager()) {
            queue->cancelRequests(request_);
        }
    }
    helper_.reset();
}

NetworManager* RouteSession::manager() const { return core_.networManager(); }

String RouteSession::text(int32_t id) const { return core_.textTable().getText(id); }

// Links both ways: the loop is told of this session too. Passing null only drops this side's
// pointer, after which mainLoop() falls back to the core's loop.
void RouteSession::attachMainLoop(MainLoop* loop) {
    loop_ = loop;
    if (loop_ != nullptr) {
        loop_->attachRouteSession(this);
    }
}

// An attached loop takes precedence over the core's. The result can still be null, which is why
// callers test it.
MainLoop* RouteSession::mainLoop() const { return loop_ != nullptr ? loop_ : core_.mainLoop(); }

UiComponent* RouteSession::lookupRouteScreen(int32_t id, int32_t) { return screenFor(id); }

void RouteSession::showRouteScreen(int32_t id, int32_t) { showScreenFor(id); }

// Creates the helper on first use and then keeps it. The renderer is configured again on each
// call, with the current view size, and mapView_ gets its value here: it stays unset until this
// has run with a main loop present.
void RouteSession::ensureHelper() {
    if (!helper_) {
        helper_ = std::make_unique<NavHelper>(NavHelper::Parts{
            core_, session_, settings_, netConfig_, places_, core_.sysServices(), sounds_});
        helper_->setSession(this);
    }
    if (mainLoop() != nullptr) {
        mapView_ = mainLoop()->configureRenderer(viewWidth_, viewHeight_, true);
    }
}

// Ends guidance and empties the route, but leaves session_.state and a request in flight alone;
// cancelRoute is the one that also handles those. A muted player is unmuted, so a mute does not
// carry over into the next navigation.
void RouteSession::stopNavigation(int32_t, int32_t) {
    session_.guidanceActive = 0;
    endRoute();
    // The main loop guides no more: left guiding, it would find the vehicle off the emptied
    // route and ask for the route the user ended again.
    session_.mainLoopState = MainLoop::kIdle;
    if (MainLoop* loop = mainLoop()) {
        loop->resetRoute(true);
    }
    if (helper_) {
        helper_->reset();
    }
    if (SoundPlayer* player = core_.mediaPlayer(); player != nullptr && player->isMuted()) {
        player->setMuted(false);
    }
}

void RouteSession::startGuidance(const SharedRef<Location>& origin,
                                 const SharedRef<Location>& destination, int32_t value) {
    (void)value;
    // Without an origin the route starts at the session's start location, the same one
    // startNavigation uses.
    startNavigationFrom(origin ? origin : session_.startLocation, destination);
}

void RouteSession::stopGuidance(int32_t first, int32_t second) { stopNavigation(first, second); }

// The size is stored even when there is no map view yet, because ensureHelper passes it on when it
// configures the renderer. force resizes the view although the numbers are unchanged.
void RouteSession::setViewSize(int32_t width, int32_t height, bool force) {
    const bool changed = width != viewWidth_ || height != viewHeight_;
    viewWidth_ = width;
    viewHeight_ = height;
    if ((changed || force) && mapView_ != nullptr) {
        mapView_->resize(width, height);
    }
}

void RouteSession::startNavigation(const SharedRef<Location>& destination) {
    startNavigationFrom(session_.startLocation, destination);
}

// Common entry for new routes. The old state is saved before it becomes 1, so a refused or
// cancelled start can put it back. Depending on the end points the route is requested at once, put
// off until a position arrives, or dropped.
void RouteSession::startNavigationFrom(const SharedRef<Location>& origin,
                                       const SharedRef<Location>& destination) {
    ensureHelper();
    savedState_ = session_.state;
    const std::array<bool, 2> reports = settings_.reportOptions();
    session_.reportOptionA = reports[0];
    session_.reportOptionB = reports[1];
    session_.state = 1;
    if (SoundPlayer* player = core_.mediaPlayer(); player != nullptr && player->isMuted()) {
        player->setMuted(false);
    }
    switch (checkEndPoints(origin, destination, false)) {
        case kEndPointsOk:
            helper_->reset();
            // startRoute takes only the destination and reads the origin from the session, so the
            // origin has to be in place before the call.
            session_.origin.assign(origin);
            startRoute(destination, GuidanceRouteRequest::kKindNew, false);
            break;
        case kWaitForPosition: {
            // takeEndPoints works on local handles, so the caller's references stay as they are.
            // The end points must be in the session before the wait begins: onTimer later starts
            // the route from there, not from these arguments.
            SharedRef<Location> first = origin;
            SharedRef<Location> second = destination;
            session_.takeEndPoints(first, second);
            confirmStart(false, false, false);
            break;
        }
        default:
            // Put back only if the state is still the 1 set above; a value set by something else
            // in the meantime is left alone.
            if (session_.state == 1) {
                session_.state = savedState_;
            }
            break;
    }
}

// Builds the request from the session's origin and the given destination, then shows progress,
// moves the main loop to waiting and submits. The request is filled before the session's end
// points are assigned, and the origin is held in a local reference so that it survives those
// assignments.
void RouteSession::startRoute(const SharedRef<Location>& destination, int32_t kind,
                              bool firstRoute) {
    const SharedRef<Location> origin = session_.origin;
    auto request = newRequest();
    fillRequest(*request, origin, destination, kind, firstRoute);
    request_ = SharedRef<ServerMessage>(std::move(request));
    session_.destination.assign(destination);
    session_.origin.assign(origin);
    // Taken when useAlternativeRoute comes here through recalculate: the second route has already
    // been received, so only the end points and the request object are renewed. No dialog is
    // shown, no state changes and nothing is sent.
    if (alternativePending_) {
        return;
    }
    if (kind == GuidanceRouteRequest::kKindRecalculation ||
        kind == GuidanceRouteRequest::kKindRecalculationAgain) {
        (void)core_.playSound(kSoundRecalculation);
    }
    // From here onCancel treats a cancel as aimed at a request under way; the value 0 set by
    // confirmStart means the wait for a position.
    routeState_ = 1;
    String progress;
    if (kind == GuidanceRouteRequest::kKindRecalculation ||
        kind == GuidanceRouteRequest::kKindRecalculationAgain) {
        progress = text(kTextRecalculating);
    } else if (!settings_.trafficOption()) {
        progress = text(kTextRouting);
    } else {
        progress = text(kTextRoutingWithTraffic);
        // Traffic wanted but disabled is pointed out to the user; fillRequest sends such a request
        // with traffic off.
        if (settings_.trafficDisabled()) {
            progress.append(" (TRAFFIC DISABLED)");
        }
    }
    core_.showConfirmDefault(this, progress);
    // The main loop waits for the route from here on, and goes back to where it was when the
    // request is cancelled or fails.
    savedLoopState_ = session_.mainLoopState;
    // Set after savedLoopState_ has been taken, or restoreSavedState would find the waiting state
    // itself as the one to return to.
    session_.mainLoopState = MainLoop::kRouteRequested;
    submit(ServerMessage::kUserPriority);
    if (kind == GuidanceRouteRequest::kKindNew) {
        (void)core_.fillRouteAudit();
        core_.auditSetFlag8(firstRoute);
    } else if (kind == GuidanceRouteRequest::kKindRecalculation) {
        core_.auditCount12();
    } else if (kind == GuidanceRouteRequest::kKindRecalculationAgain) {
        core_.auditCount13();
    }
}

// The first argument is ignored: the origin comes from session_.origin, so a caller must have set
// it there. The flag is passed on as the request's first-route flag.
void RouteSession::startRoute(const SharedRef<Location>&, const SharedRef<Location>& destination,
                              bool testDrive) {
    startRoute(destination, GuidanceRouteRequest::kKindNew, testDrive);
}

std::unique_ptr<GuidanceRouteRequest> RouteSession::newRequest() const {
    return std::make_unique<GuidanceRouteRequest>(netConfig_, defaultsByte_);
}

// Writes the latest fix into the start location in place, so everything holding that same object
// sees the new coordinates. Without a valid fix, or with either coordinate missing, the earlier
// coordinates stay.
void RouteSession::placeCurrentPosition() {
    const SharedRef<Location>& here = session_.startLocation;
    if (!here) {
        return;
    }
    GpsFix fix;
    session_.currentFix(fix, NavSession::kNoAgeLimit, 1);
    if (fix.status == GpsFix::kStatusValid && fix.latitude != GpsFix::kNoCoordinate &&
        fix.longitude != GpsFix::kNoCoordinate) {
        here->latitude = fix.latitude;
        here->longitude = fix.longitude;
    }
}

void RouteSession::fillRequest(GuidanceRouteRequest& request, const SharedRef<Location>& origin,
                               const SharedRef<Location>& destination, int32_t kind,
                               bool firstRoute) {
    // Compares identity, not coordinates: only the session's own start location object stands for
    // the current position and is refreshed. An origin that merely has the same coordinates is
    // sent unchanged.
    if (origin && origin.get() == session_.startLocation.get()) {
        placeCurrentPosition();
    }
    request.setOrigin(origin);
    request.setDestination(destination);
    request.setKind(kind);
    request.setDistances(kDistanceA, kDistanceB, kDistanceB);
    // The adapter is a temporary that is gone at the end of this statement, so the request has to
    // take the options during the call and must not keep a reference to it.
    request.setOptions(CoreRouteChoices(core_));
    request.setDisplayLimits(limitA_, limitB_);
    request.setFirstRoute(firstRoute);
    // Both settings count: traffic is requested when the option is on and it has not been
    // disabled, for example after the server refused it and onRequestFailed called
    // switchTrafficOff.
    request.setTraffic(settings_.trafficOption() && !settings_.trafficDisabled(),
                       settings_.trafficDetail());
    request.setPreferenceByte(settings_.routePreference());
    request.setSessionFlag(session_.sessionFlag != 0);
    request.setSettingsPreference(settings_.requestPreference());
    request.setExtraPreference(settings_.extraPreference());
}

// Sends a request without startRoute's side effects: the session's end points, the main loop's
// state and the dialog stay as they are. rerouteFromPosition needs this, since the current route
// goes on being guided while a second one is fetched.
void RouteSession::sendRouteRequest(const SharedRef<Location>& origin,
                                    const SharedRef<Location>& destination, int32_t kind,
                                    bool firstRoute) {
    auto request = newRequest();
    fillRequest(*request, origin, destination, kind, firstRoute);
    request_ = SharedRef<ServerMessage>(std::move(request));
    submit(ServerMessage::kUserPriority);
}

void RouteSession::submit(int32_t priority) {
    // Cleared before the request is queued; a cancel left over from an earlier request would
    // otherwise make onRequestDone drop the new one.
    requestCancelled_ = false;
    if (NetworManager* queue = manager()) {
        queue->submit(request_, this, priority);
    }
}

// Restarts from the pending end points, which recalculate stores beforehand. They are moved into
// the session first, because startRoute reads the origin from there.
void RouteSession::restartFromEndPoints(int32_t kind, bool firstRoute) {
    core_.auditCount7();
    session_.takeEndPoints(session_.pendingOrigin, session_.pendingDestination);
    ensureHelper();
    helper_->dropUpdateRequest();
    // With a second route pending, startRoute will stop before sending, so the request under way
    // is left in the queue. Otherwise the old request is withdrawn before a new one takes its
    // place.
    if (!alternativePending_) {
        cancelRequest();
    }
    helper_->reset();
    // A copy of the reference, since startRoute assigns session_.destination while still using its
    // argument.
    const SharedRef<Location> destination = session_.destination;
    startRoute(destination, kind, firstRoute);
}

// Asks for a route by its identifier. Any earlier request is withdrawn first, and fillRequest is
// not used, so the new one is given only the identifier and the kind. fromList decides where the
// answer goes: true marks it as a second route, false lets it replace the route in use.
void RouteSession::requestRouteKind(int32_t choice, int32_t kind, bool fromList) {
    NetworManager* queue = manager();
    if (queue != nullptr && request_) {
        queue->cancelRequests(request_);
    }
    // The choice byte the alternatives answer stored is not kept by any record here: the
    // request goes without it.
    auto request = newRequest();
    request->setRouteId(choice);
    request->setKind(kind);
    request_ = SharedRef<ServerMessage>(std::move(request));
    alternativePending_ = fromList;
    alternativeRequested_ = fromList;
    submit(ServerMessage::kUserPriority);
    if (kind == GuidanceRouteRequest::kKindPickedAlternative) {
        core_.auditCount11();
    } else {
        core_.auditCount10();
    }
}

void RouteSession::recalculate(int32_t kind) {
    // A new route in the online configuration gives up a pending second route, so its answers fill
    // the route in use. Other kinds keep the flags, which useAlternativeRoute relies on when it
    // calls this method.
    if (settings_.onlineConfiguration() && kind == GuidanceRouteRequest::kKindNew) {
        alternativePending_ = false;
        alternativeRequested_ = false;
    }
    savedState_ = session_.state;
    // As in startNavigationFrom, 1 marks a start in progress and the default branch below undoes
    // it.
    session_.state = 1;
    const bool firstRoute = settings_.firstRouteDone();
    const SharedRef<Location> origin =
        session_.routeOrigin ? session_.routeOrigin : session_.origin;
    const SharedRef<Location> destination =
        session_.routeDestination ? session_.routeDestination : session_.destination;
    // The route's own end points are the ones to go back to: once guidance runs, the session's
    // end points are the next target's, no longer the route's.
    session_.pendingOrigin.assign(origin);
    session_.pendingDestination.assign(destination);
    switch (checkEndPoints(origin, destination, firstRoute)) {
        case kEndPointsOk:
            restartFromEndPoints(kind, firstRoute);
            break;
        case kWaitForPosition:
            // Only whether the kind is zero survives the wait: kind 0 becomes start mode 1 and
            // comes back as 0 in onTimer, while any other kind becomes mode 2 and comes back as 1.
            confirmStart(true, kind != 0, firstRoute);
            break;
        default:
            if (session_.state == 1) {
                session_.state = savedState_;
            }
            break;
    }
}

// Drops everything about the current route: pending flags, requests, positions, states and route
// data. A nonzero second argument also undoes the first-route mark, if it was set, and makes the
// start location the origin again; onRequestFailed asks for this when no route can be had.
void RouteSession::cancelRoute(int32_t, int32_t firstRouteReset) {
    alternativePending_ = false;
    alternativeRequested_ = false;
    cancelRequest();
    if (helper_) {
        helper_->dropUpdateRequest();
    }
    session_.pendingPositions.clear();
    session_.state = 0;
    session_.guidanceActive = 0;
    if (helper_) {
        helper_->reset();
    }
    if (MainLoop* loop = mainLoop()) {
        loop->resetRoute(true);
    }
    endRoute();
    if (firstRouteReset != 0 && settings_.firstRouteDone()) {
        settings_.setFirstRouteDone(false);
        session_.firstRoute = true;
        // The core's home place is not among the records here: the first end point becomes
        // the current position again.
        session_.origin.assign(session_.startLocation);
        session_.lastFix.reset();
        session_.previousFix.reset();
    }
}

// Tests run from cheap to costly: missing ends, equal ends, then the position. The position
// matters only when one end is the session's start location object; a route between two other
// places passes without a fix.
int32_t RouteSession::checkEndPoints(const SharedRef<Location>& origin,
                                     const SharedRef<Location>& destination, bool quiet) {
    auto refuse = [&](int32_t textId) {
        core_.showMessage(text(textId), kMessageKind, kMessageShowMs);
        return kEndPointsRefused;
    };
    if (!origin) {
        return refuse(kTextNoOrigin);
    }
    if (!destination || destination->kind == Location::kKindUnknown) {
        return refuse(kTextNoDestination);
    }
    if (origin->equals(*destination)) {
        return refuse(kTextSamePlaces);
    }
    const Location* here = session_.startLocation.get();
    if (origin.get() != here && destination.get() != here) {
        return kEndPointsOk;
    }
    if (core_.getCurrentFixQuiet(kFixAgeSeconds, quiet)) {
        return kEndPointsOk;
    }
    // A quiet check neither waits nor reports a missing position. The messages about missing or
    // equal end points are shown even so, because they are decided further up.
    if (quiet) {
        return kEndPointsRefused;
    }
    // A receiver that has not delivered yet is still starting: the start waits for it.
    const PositionSource* source = session_.positionSource.get();
    // A source that is present but not yet available leads to waiting. With no source at all, or
    // an available one without a recent fix, waiting is not offered and the user gets the message.
    if (source != nullptr && !source->isAvailable()) {
        return kWaitForPosition;
    }
    return refuse(kTextNoPosition);
}

// Starts the wait for a position. The start mode tells onTimer how to resume: 0 for a new start, 1
// or 2 for a restart. For example, restart true with second false gives 1, and second is ignored
// when restart is false.
void RouteSession::confirmStart(bool restart, bool second, bool followUp) {
    startMode_ = restart ? (second ? 2 : 1) : 0;
    followUp_ = followUp;
    // Makes onCancel stop the timer and restore the state, as no route request has been submitted
    // for this start yet.
    routeState_ = 0;
    core_.showConfirmDefault(this, text(kTextWaitingForPosition));
    timer_ = core_.scheduler().addTimer(kTimerId, *this, kTimerPeriodMs);
}

// Empties the route data and the identifier history together, so that identifiers of the old route
// are not matched with the next one.
void RouteSession::endRoute() {
    session_.clearRouteData();
    session_.idHistory.clear();
}

void RouteSession::requestTrafficUpdate() {
    core_.auditCount3();
    session_.route->resetMarks(0);
    ensureHelper();
    (void)helper_->sendRouteUpdate(session_.trackerStatus, 2);
    helper_->refreshItineraryScreen();
}

void RouteSession::modeQuery(int32_t key) {
    if (settings_.viewDimension() != 0 && settings_.guidanceScreenId() == 400 &&
        mapView_ != nullptr) {
        (void)mapView_->tiltBy(key);
    }
}

// Any nonzero dimension counts as 1 and switches to 0; 0 switches to 1. The setting changes even
// when there is no map view to apply it to.
void RouteSession::toggleDisplayMode() {
    const int32_t dimension = settings_.viewDimension() != 0 ? 0 : 1;
    settings_.setViewDimension(dimension);
    if (mapView_ != nullptr) {
        mapView_->setViewMode(dimension);
    }
}

void RouteSession::itineraryOp(int32_t, int32_t) {
    if (helper_) {
        helper_->refreshItineraryScreen();
    }
}

void RouteSession::showScreenFor(int32_t id) {
    ensureHelper();
    switch (id) {
        case NavHelper::kScreenItineraryList:
            helper_->showItineraryList();
            break;
        case NavHelper::kScreenItinerary:
            helper_->showItinerary();
            break;
        case NavHelper::kScreenNavigation:
            helper_->showNavigationScreen();
            break;
        case NavHelper::kScreenUpdate:
            helper_->showUpdateScreen(false);
            break;
        default:
            break;
    }
}

// Counterpart of showScreenFor that returns the screen instead of showing it. An unknown
// identifier gives null here and is ignored there.
UiComponent* RouteSession::screenFor(int32_t id) {
    ensureHelper();
    switch (id) {
        case NavHelper::kScreenItineraryList:
            return helper_->itineraryListScreen();
        case NavHelper::kScreenItinerary:
            return helper_->itineraryScreen();
        case NavHelper::kScreenNavigation:
            return helper_->navigationScreen();
        case NavHelper::kScreenUpdate:
            return helper_->updateScreen();
        default:
            return nullptr;
    }
}

void RouteSession::useAlternativeRoute() {
    // Must run while alternativePending_ is still set: startRoute then stops before sending, so
    // this call renews the end points without asking the server again. The recalculation kind
    // matters as well, because a new-route kind would clear the flag in the online configuration.
    recalculate(GuidanceRouteRequest::kKindRecalculation);
    if (MainLoop* loop = mainLoop()) {
        loop->resetRoute(true);
    }
    if (session_.alternativeRoute) {
        session_.route->clear();
        // Copied rather than swapped, so the second route data stays allocated and can receive a
        // later alternative.
        session_.route->copyFrom(*session_.alternativeRoute);
    }
    // Cleared only after recalculate has used it. Left set, it would keep every later startRoute
    // from sending, and send the next header to the second route data.
    alternativePending_ = false;
    routeInPlace();
}

// Asks for a route from a point on the current one. positionA selects the shape, positionB is the
// distance along it, and the point found there is converted to degrees to become the new origin.
// Each step that gives no usable point ends the attempt before anything has changed.
void RouteSession::rerouteFromPosition(int32_t positionA, int32_t positionB) {
    MainLoop* loop = mainLoop();
    if (loop == nullptr || !session_.route) {
        return;
    }
    SegmentShape shape;
    if (session_.route->fillShape(positionA, shape) != RouteData::kFound) {
        return;
    }
    Polyline::Point point;
    if (Polyline::pointAtDistance(point, &shape, positionA > 0, positionB) == nullptr) {
        return;
    }
    std::array<int32_t, 2> degrees{};
    (void)loop->projection().toDegrees(point.x, point.y, degrees);
    // The array starts out as zeros, so a conversion that wrote nothing is caught here too.
    if (degrees[0] == 0 || degrees[1] == 0) {
        return;
    }
    auto from = std::make_unique<AppLocation>(places_, Location::kKindCoordinates);
    from->latitude = degrees[0];
    from->longitude = degrees[1];
    // Set before sending, so that in the online configuration the answer lands in the second route
    // data and the route being driven is kept until the new one is complete.
    alternativePending_ = true;
    alternativeRequested_ = true;
    const SharedRef<Location> destination = session_.destination;
    sendRouteRequest(SharedRef<Location>(std::move(from)), destination,
                     GuidanceRouteRequest::kKindFromRoutePosition, settings_.firstRouteDone());
    core_.auditCount12();
}

int32_t RouteSession::guidanceState() const {
    const MainLoop* loop = mainLoop();
    return loop != nullptr ? loop->guidanceState() : NavStateRecord::kKindPlainDriving;
}

// Keeps the smallest value seen for each limit separately, and fillRequest sends them along. The
// first report is taken as it is, since there is nothing to compare it with: reports of (50, 80)
// and then (70, 30) leave 50 and 30.
void RouteSession::reportDisplayLimits(int32_t a, int32_t b) {
    if (!limitsReported_) {
        limitA_ = a;
        limitB_ = b;
        limitsReported_ = true;
        return;
    }
    limitA_ = std::min(limitA_, a);
    limitB_ = std::min(limitB_, b);
}

void RouteSession::toggleMute() {
    if (SoundPlayer* player = core_.mediaPlayer()) {
        player->setMuted(!player->isMuted());
    }
}

void RouteSession::toggleViewSetting() {
    const bool night = !settings_.nightMode();
    settings_.setNightMode(night);
    if (MainLoop* loop = mainLoop(); loop != nullptr && loop->renderer() != nullptr) {
        // The palette flag is the opposite of night: true selects the day palette. The setting is
        // stored first, so it changes even without a renderer.
        loop->renderer()->setPalette(!night);
    }
}

bool RouteSession::playerMuted() const {
    const SoundPlayer* player = core_.mediaPlayer();
    return settings_.soundOption() && player != nullptr && player->isMuted();
}

// With the sound option off or no player there is nothing to wait for, so the answer is true.
// playerMuted answers false in those same cases.
bool RouteSession::playerIdle() const {
    const SoundPlayer* player = core_.mediaPlayer();
    return !settings_.soundOption() || player == nullptr || player->isIdle();
}

void RouteSession::cancelRequest() {
    if (request_) {
        if (NetworManager* queue = manager()) {
            queue->cancelRequests(request_);
        }
        // The reference is dropped even if there is no network manager, so afterwards request_ is
        // empty in either case.
        request_.reset();
    }
}

void RouteSession::arrive() {
    // Nothing more is needed from the server at the destination.
    if (helper_) {
        helper_->dropUpdateRequest();
    }
}

void RouteSession::setGuidanceStartFlags() {
    openPanel400_ = true;
    openPanel401_ = true;
}

void RouteSession::lowerRequestPriority(int32_t priority) {
    NetworManager* queue = manager();
    if (queue != nullptr && request_) {
        queue->setPriority(request_, priority);
    }
}

void RouteSession::expireAlternatives(int32_t pieceId) {
    if (!settings_.onlineConfiguration() || !helper_) {
        return;
    }
    if (TrafficRoutesController* offer = helper_->trafficRoutes()) {
        offer->expire(pieceId);
    }
}

// Fills the helper's offer of alternative routes from the stream and shows it. Outside the online
// configuration, or without a controller, the answer is ignored. The controller's state is set
// before reading and tells a choice for a new route from one for a recalculation.
void RouteSession::takeAlternatives(const GuidanceRouteRequest& request, ByteStream& stream) {
    if (!settings_.onlineConfiguration()) {
        return;
    }
    ensureHelper();
    TrafficRoutesController* offer = helper_->trafficRoutes();
    if (offer == nullptr) {
        return;
    }
    (void)core_.playSound(kSoundAlternatives);
    offer->setState(request.kind() != GuidanceRouteRequest::kKindNew
                        ? TrafficRoutesController::kStateRecalculated
                        : TrafficRoutesController::kStateNewRoute);
    if (offer->readAlternatives(stream) != ByteStream::kOk) {
        core_.log().warn("RouteSession: route alternatives refused");
    }
    (void)core_.dismissDialog(false);
    core_.showComponent(TrafficRoutesController::kScreenId, offer);
}

void RouteSession::itineraryChanged(int32_t pieceId) {
    if (helper_) {
        helper_->itineraryChanged(pieceId, 0);
    }
}

bool RouteSession::sendRouteUpdate(const TrackerStatus& status, int32_t trigger) {
    ensureHelper();
    return helper_->sendRouteUpdate(status, trigger);
}

bool RouteSession::notice(Notice which) const { return helper_ && helper_->notice(which); }

void RouteSession::clearNotice(Notice which) {
    if (helper_) {
        helper_->clearNotice(which);
    }
}

void RouteSession::announceTraffic() {
    if (helper_) {
        helper_->announceTraffic();
    }
}

void RouteSession::replayModePrompt() {
    if (helper_) {
        helper_->replayModePrompt();
    }
}

void RouteSession::guidanceStarts(NavSession& session) {
    // A guided route is active from here until it is stopped: leaving it (another navigation,
    // the menu, the program's end) asks first and saves its audit.
    session.guidanceActive = 1;
    ensureHelper();
    helper_->guidanceStarts(session);
}

void RouteSession::remainingDistance(int32_t metres) {
    if (helper_) {
        helper_->setRemainingDistance(metres);
    }
}

// Undoes a start that did not lead to a route. State 1 returns to the saved one and state 2, set
// when a route was in place, becomes 0; other values stay.
void RouteSession::restoreSavedState() {
    if (session_.state == 1) {
        session_.state = savedState_;
    } else if (session_.state == 2) {
        session_.state = 0;
    }
    if (session_.mainLoopState == MainLoop::kRouteRequested) {
        // Only guiding and the states numbered above it are worth returning to. Anything lower,
        // such as an earlier wait for a route, becomes idle, so the loop does not wait for an
        // answer that will not come.
        session_.mainLoopState =
            savedLoopState_ >= MainLoop::kGuiding ? savedLoopState_ : MainLoop::kIdle;
    }
}

// Handles failures of route requests and ignores other messages. An unknown session gets one more
// try; any other failure restores the states, drops the request and is reported to the user.
void RouteSession::onRequestFailed(const SharedRef<ServerMessage>& message, int32_t code,
                                   const String& errorText) {
    if (routeRequestOf(message) == nullptr) {
        return;
    }
    if (helper_) {
        helper_->reset();
    }
    RequestSender* sender = core_.requestSender();
    if (code == kErrSessionUnknown && sender != nullptr && !(resent_ == message)) {
        // The server forgot the session: a new one is started and the request sent again,
        // once; a second refusal is reported as any other failure.
        resent_ = message;
        // Returns with the states and request_ untouched, because the same message is under way
        // again and its answer is still expected.
        sender->send(message, this);
        return;
    }
    resent_.reset();
    if (code == kErrTrafficRefused) {
        settings_.switchTrafficOff();
    }
    // Comes before cancelRoute, which sets the state to 0: in the other order the restored values
    // could overwrite what the cancel has set.
    restoreSavedState();
    if (code == kErrNoStart || code == kErrNoDestination || code == kErrNoRoute) {
        cancelRoute(0, 1);
    }
    if (request_ == message) {
        request_.reset();
    }
    if (sender != nullptr) {
        sender->reportError(code, errorText, kErrorShowMs);
    } else {
        core_.showMessage(errorText, kMessageKind, kErrorShowMs);
    }
}

void RouteSession::onAnswer(const SharedRef<ServerMessage>& message, int32_t answerType,
                            ByteStream& stream, int32_t length) {
    // Noted before the type of message is checked, because onRequestDone decides by the last
    // answer whether a route has really come in.
    lastAnswer_ = answerType;
    const GuidanceRouteRequest* request = routeRequestOf(message);
    if (request == nullptr) {
        return;
    }
    switch (answerType) {
        case kAnswerParameters:
            takeParameters(*request, stream, length);
            break;
        case kAnswerRouteFirst:
            takeFirstPart(*request, stream);
            break;
        case kAnswerRouteSecond:
            takeSecondPart(stream);
            break;
        case kAnswerRoutePoints:
            if (session_.route->receiveRecord(RouteData::kPointTable, unreadBytes(stream)) !=
                RouteData::kTaken) {
                core_.log().warn("RouteSession: route points refused");
            }
            break;
        case kAnswerAlternatives:
            takeAlternatives(*request, stream);
            break;
        default:
            break;
    }
}

// Reads, in this order, a 16-bit count, that many identifier bytes, the update period in seconds
// and some trailing values that are skipped. The reads depend on one another's position, so none
// can be left out or moved.
void RouteSession::takeParameters(const GuidanceRouteRequest& request, ByteStream& stream,
                                  int32_t) {
    partCount_ = 0;
    if (request.kind() == GuidanceRouteRequest::kKindTrafficChange && helper_) {
        helper_->setNotice(Notice::kTrafficReroute);
    }
    const bool online = settings_.onlineConfiguration();
    // The parameters of a second route are not taken: identifiers, period and pending positions
    // still belong to the route being driven.
    if (online && alternativePending_) {
        return;
    }
    ensureHelper();
    uint16_t count = 0;
    session_.routeIds.clear();
    // The count is checked against the bytes left before the list is resized, so a damaged message
    // cannot make it grow beyond its own data. The identifiers were cleared above and stay empty
    // on this path.
    if (stream.readShort(count) != ByteStream::kOk || count > stream.available()) {
        core_.log().warn("RouteSession: route parameters cut short");
        return;
    }
    session_.routeIds.resize(count);
    if (count > 0 && stream.read(session_.routeIds.data(), count) != ByteStream::kOk) {
        session_.routeIds.clear();
        return;
    }
    int32_t seconds = 0;
    if (stream.readInt(seconds) != ByteStream::kOk) {
        core_.log().warn("RouteSession: route parameters cut short");
        return;
    }
    // The server's seconds may be any 32-bit value: in milliseconds they are capped to what
    // the period holds rather than wrapped to a period of almost nothing.
    const int64_t periodMs = static_cast<int64_t>(std::max(seconds, kMinUpdateSeconds)) * 1000;
    // A value of 3000000 seconds would be 3000000000 ms, above the 32-bit limit of 2147483647, and
    // is stored as that limit. Values below kMinUpdateSeconds, negative ones included, are raised
    // to it before the multiplication.
    settings_.setReportPeriodMs(
        static_cast<int32_t>(std::min<int64_t>(periodMs, std::numeric_limits<int32_t>::max())));
    uint8_t unused = 0;
    (void)stream.readByte(unused);
    if (online) {
        session_.trafficOnRoute = true;
    }
    if (request.kind() == GuidanceRouteRequest::kKindNew) {
        core_.setDialogText(text(kTextRouteReceived));
        helper_->announceMode(NavHelper::kModeNewRoute);
    }
    int32_t value = 0;
    (void)stream.readInt(value);
    (void)stream.readByte(unused);
    session_.pendingPositions.clear();
}

void RouteSession::takeFirstPart(const GuidanceRouteRequest& request, ByteStream& stream) {
    ensureHelper();
    // All three conditions are needed for the second route data; takeSecondPart tests the same
    // ones, so header and data block of one answer end up in the same place. The route in use is
    // not touched here.
    if (settings_.onlineConfiguration() && alternativePending_ && session_.alternativeRoute) {
        session_.alternativeRoute->clear();
        if (session_.alternativeRoute->receiveRecord(RouteData::kHeaderRecord,
                                                     unreadBytes(stream)) != RouteData::kTaken) {
            core_.log().warn("RouteSession: second route's header refused");
        }
        return;
    }
    // Without a second route data (offline) an asked-for second route comes here and is the
    // route in use: nothing is pending any more, or every later start would stop short.
    alternativePending_ = false;
    alternativeRequested_ = false;
    if (MainLoop* loop = mainLoop()) {
        loop->resetRoute(true);
    }
    // The old route must be emptied before the header is received: endRoute clears the same route
    // data and would otherwise wipe the new record.
    endRoute();
    if (session_.route->receiveRecord(RouteData::kHeaderRecord, unreadBytes(stream)) !=
        RouteData::kTaken) {
        core_.log().warn("RouteSession: route header refused");
    }
    routeInPlace();
    if (request.firstRoute() && !settings_.firstRouteDone()) {
        settings_.setFirstRouteDone(true);
        session_.firstRoute = true;
    }
}

// Common last step for a route from the server and for an accepted second route. It counts the
// route, keeps its end points, sets the received states, and asks for the itinerary and a
// rendering of the map.
void RouteSession::routeInPlace() {
    ++session_.routeCounter;
    copyEndPoints();
    session_.state = 2;
    session_.mainLoopState = MainLoop::kRouteReceived;
    // Comes before the map view is tested below, since this call can be what sets mapView_.
    ensureHelper();
    helper_->requestItinerary();
    if (MainLoop* loop = mainLoop(); mapView_ != nullptr && loop != nullptr) {
        (void)mapView_->requestRender(session_.route.get(), &loop->projection(),
                                      &session_.idHistory);
    }
}

// Keeps the route's end points apart from the session's, which change while guidance moves from
// target to target. recalculate prefers these copies.
void RouteSession::copyEndPoints() {
    session_.routeOrigin.assign(session_.origin);
    session_.routeDestination.assign(session_.destination);
    if (settings_.onlineConfiguration()) {
        session_.alternativeDestination.assign(session_.destination);
    }
}

void RouteSession::takeSecondPart(ByteStream& stream) {
    ++partCount_;
    if (settings_.onlineConfiguration() && alternativePending_ && session_.alternativeRoute) {
        if (session_.alternativeRoute->receiveRecord(RouteData::kDataBlock, unreadBytes(stream)) !=
            RouteData::kTaken) {
            core_.log().warn("RouteSession: second route's block refused");
        }
        partCount_ = 3;
        // The data block completes the second route, so it is put in use at once. That clears
        // alternativePending_, and onRequestDone therefore does not do it a second time.
        useAlternativeRoute();
        return;
    }
    if (session_.route->receiveRecord(RouteData::kDataBlock, unreadBytes(stream)) !=
        RouteData::kTaken) {
        core_.log().warn("RouteSession: route block refused");
    }
}

// Closes a request after its answers. For other messages, or when the last answer was no route or
// a list of alternatives, it stops early, as there is no new route to mark.
void RouteSession::onRequestDone(const SharedRef<ServerMessage>& message) {
    if (requestCancelled_) {
        request_.reset();
    }
    if (routeRequestOf(message) == nullptr || lastAnswer_ == kAnswerNoRoute ||
        lastAnswer_ == kAnswerAlternatives) {
        return;
    }
    resent_.reset();
    // Compared first, because a newer request may have taken the place of this one in the meantime
    // and must not be dropped.
    if (request_ == message) {
        request_.reset();
    }
    session_.route->setUserFlag(1);
    if (settings_.onlineConfiguration() && alternativePending_) {
        useAlternativeRoute();
    }
}

// Called while a start waits for a position. It returns 1 as long as there is no fix, and 0 once
// the start has been resumed. The waiting dialog is dismissed before that, because startRoute
// shows one of its own.
int32_t RouteSession::onTimer(int32_t timerId) {
    if (timerId != kTimerId || !core_.getCurrentFix(kFixAgeSeconds, false, kFixCount)) {
        return 1;
    }
    (void)core_.dismissDialog(false);
    if (startMode_ == 0) {
        const SharedRef<Location> destination = session_.destination;
        startRoute(destination, GuidanceRouteRequest::kKindNew, followUp_);
    } else {
        restartFromEndPoints(startMode_ == 1 ? 0 : 1, followUp_);
    }
    return 0;
}

// Acts by phase. During the wait for a position it restores the state, stops the timer and closes
// the dialog. Once a route has been requested it sets the cancel flag and wakes the main loop,
// without touching the queue; repeated cancels do nothing more.
void RouteSession::onCancel(int32_t) {
    if (routeState_ == 0) {
        session_.state = savedState_;
        if (timer_) {
            core_.scheduler().cancelTimer(timer_.get());
        }
        (void)core_.dismissDialog(true);
        cancelRequest();
        core_.releaseHelper(0, 0);
        return;
    }
    if (!requestCancelled_) {
        requestCancelled_ = true;
        alternativesDismissed_ = true;
        if (MainLoop* loop = mainLoop()) {
            loop->wake();
        }
    }
}

}  // namespace kelvor
