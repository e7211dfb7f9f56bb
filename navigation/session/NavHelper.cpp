/*
 * Sends route requests to the server, applies the answers to the session's route and opens the
 * screens that show them. Two requests can be out at once: background_ asks for an itinerary and
 * fills result_, while update_ asks for changes to the current route. onAnswer sorts answers by
 * type, and onRequestDone or onRequestFailed releases the request. A route patch comes in two
 * answers, a header that resets tables and a second one that fills them. Screens and handlers are
 * created on first use, and prompts that could not be played stay pending as notices.
 */
#include "navigation/session/NavHelper.h"

#include <algorithm>
#include <vector>

#include "core/api/NavigatorCore.h"
#include "foundation/ByteStream.h"
#include "foundation/Log.h"
#include "guidance/NavSession.h"
#include "guidance/RouteData.h"
#include "guidance/SoundTable.h"
#include "guidance/TrackerStatus.h"
#include "navigation/messages/MapRequestMessage.h"
#include "navigation/messages/RouteResult.h"
#include "navigation/messages/RouteUpdateRequest.h"
#include "navigation/session/ItineraryHandler.h"
#include "navigation/session/MainLoop.h"
#include "navigation/session/NavigationHandlerLink.h"
#include "navigation/session/NavigationSettings.h"
#include "navigation/session/RouteSession.h"
#include "navigation/session/TrafficRoutesController.h"
#include "net/NetRequest.h"
#include "net/NetworManager.h"
#include "ui/UiComponent.h"

namespace kelvor {

namespace {

using Notice = RouteSessionLink::Notice;

int32_t bigEndian32(std::span<const uint8_t> bytes, size_t at) {
    return static_cast<int32_t>((static_cast<uint32_t>(bytes[at]) << 24) |
                                (static_cast<uint32_t>(bytes[at + 1]) << 16) |
                                (static_cast<uint32_t>(bytes[at + 2]) << 8) | bytes[at + 3]);
}

// The result is 0..65535 and carries no sign; applyPatchTables casts it to int16_t where a
// negative value has to show.
int32_t bigEndian16(std::span<const uint8_t> bytes, size_t at) {
    return (static_cast<int32_t>(bytes[at]) << 8) | bytes[at + 1];
}

}  // namespace

NavHelper::NavHelper(Parts parts)
    : HandlerBase(parts.core, kHandlerId),
      core_(parts.core),
      session_(parts.session),
      settings_(parts.settings),
      netConfig_(parts.netConfig),
      places_(parts.places),
      sounds_(parts.sounds) {}

NavHelper::~NavHelper() {
    NetworManager* queue = core_.networManager();
    // Both requests were submitted with this object as their receiver, so they are cancelled
    // before it goes away. The handles are released even when there is no queue.
    for (SharedRef<ServerMessage>* held : {&update_, &background_}) {
        if (*held && queue != nullptr) {
            queue->cancelRequests(*held);
        }
        held->reset();
    }
    result_.reset();
    trafficRoutes_.reset();
}

void NavHelper::setSession(RouteSession* session) {
    routeSession_ = session;
    updateAllowed_ = true;
    // The traffic controller exists only with the online configuration, so its users test the
    // pointer as well as the setting.
    if (session != nullptr && settings_.onlineConfiguration()) {
        trafficRoutes_ = std::make_unique<TrafficRoutesController>(TrafficRoutesController::Parts{
            core_, settings_, netConfig_, places_, sounds_, *session});
    }
}

void NavHelper::logLine(const char* text) const { core_.log().info(text); }

UiComponent* NavHelper::itineraryListScreen() {
    if (listScreen_ == nullptr) {
        listScreen_ = core_.createComponent(kScreenItineraryList, this);
    }
    return listScreen_;
}

ItineraryHandler* NavHelper::itineraryHandler() {
    if (itinerary_ == nullptr) {
        itinerary_ = dynamic_cast<ItineraryHandler*>(core_.createHandler(kItineraryHandlerId));
        MainLoop* loop = routeSession_ != nullptr ? routeSession_->mainLoop() : nullptr;
        // The engine is handed over only here, at creation, so a session with a main loop must be
        // set before the first call.
        if (itinerary_ != nullptr && loop != nullptr) {
            itinerary_->setEngine(&loop->engine());
        }
    }
    return itinerary_;
}

UiComponent* NavHelper::itineraryScreen() {
    // Fetching the handler first also fills itinerary_, which showItinerary relies on after
    // calling this method.
    ItineraryHandler* handler = itineraryHandler();
    if (itineraryScreen_ == nullptr && handler != nullptr) {
        itineraryScreen_ = core_.createComponent(kScreenItinerary, handler);
        handler->setScreen(itineraryScreen_);
    }
    return itineraryScreen_;
}

// Handler and screen are checked separately: if either could not be created, the next call tries
// that one again. A handler of another type casts to null and gets no screen.
void NavHelper::ensureNavigationHandler() {
    if (navigation_ == nullptr) {
        navigation_ =
            dynamic_cast<NavigationHandlerLink*>(core_.createHandler(kNavigationHandlerId));
    }
    if (navigation_ != nullptr && navigationScreen_ == nullptr) {
        navigationScreen_ =
            core_.createComponent(kScreenNavigation, dynamic_cast<HandlerBase*>(navigation_));
    }
}

UiComponent* NavHelper::navigationScreen() {
    ensureNavigationHandler();
    return navigationScreen_;
}

UiComponent* NavHelper::updateScreen() {
    // Without the online configuration no screen is created and the result stays null.
    if (updateScreen_ == nullptr && settings_.onlineConfiguration()) {
        updateScreen_ = core_.createComponent(kScreenUpdate, this);
    }
    return updateScreen_;
}

// Drops the itinerary request with its result and destination, and puts the handlers back to their
// starting state. A route update still out in update_ is not touched; dropUpdateRequest ends that
// one.
void NavHelper::reset() {
    if (background_) {
        if (NetworManager* queue = core_.networManager()) {
            // The cancel needs the handle to name the request, so it comes before the release.
            queue->cancelRequests(background_);
        }
        background_.reset();
    }
    if (itinerary_ != nullptr) {
        itinerary_->restart();
    }
    result_.reset();
    if (navigation_ != nullptr) {
        navigation_->resetRouteState(1);
    }
    destination_.reset();
    deadline_ = kNoDeadline;
    updateAllowed_ = true;
    if (trafficRoutes_ && settings_.onlineConfiguration()) {
        trafficRoutes_->reset();
    }
}

// Starts a fresh itinerary request. The navigation handler fills in the message and returns the
// result object that onAnswer later reads into; the message is submitted only after that object
// exists.
void NavHelper::requestItinerary() {
    reset();
    ensureNavigationHandler();
    if (navigation_ != nullptr) {
        navigation_->resetRouteState(1);
    }
    if (!background_) {
        background_ =
            SharedRef<ServerMessage>(std::make_unique<MapRequestMessage>(netConfig_, places_));
    }
    // The destination is cloned, so later changes to the session's own location do not reach this
    // request.
    if (session_.destination) {
        destination_ = SharedRef<Location>(session_.destination->clone());
    }
    if (navigation_ != nullptr) {
        result_ = navigation_->prepareRouteRequest(static_cast<MapRequestMessage&>(*background_),
                                                   destination_);
    }
    // With no result object there is nothing to receive the answers, so the request is dropped
    // unsent.
    if (!result_) {
        background_.reset();
        return;
    }
    if (NetworManager* queue = core_.networManager()) {
        queue->submit(background_, this, ServerMessage::kBackgroundPriority);
    }
}

void NavHelper::itineraryChanged(int32_t, int32_t) {
    if (itinerary_ == nullptr) {
        return;
    }
    itinerary_->restart();
    // The handler is restarted in any case, but started again only while its screen is the current
    // one.
    if (core_.currentScreenId() == kScreenItinerary) {
        itinerary_->start();
    }
}

void NavHelper::addItineraryDistance(int32_t a, int32_t) {
    if (itinerary_ != nullptr) {
        itinerary_->addDistance(a);
    }
}

void NavHelper::showRouteResult() {
    // Needs the result of an earlier requestItinerary; after a failed request or a reset this does
    // nothing.
    if (navigation_ != nullptr && result_) {
        navigation_->onTargetChosen(*result_, destination_);
    }
}

void NavHelper::showItineraryList() { core_.showScreen(itineraryListScreen()); }

void NavHelper::showItinerary() {
    // This call comes first because it creates the handler tested below.
    UiComponent* screen = itineraryScreen();
    if (itinerary_ != nullptr) {
        itinerary_->show(screen, 0);
    }
}

void NavHelper::showNavigationScreen() {
    core_.auditCount5();
    ensureNavigationHandler();
    if (navigation_ != nullptr) {
        navigation_->startWithTarget(1, -1);
    }
}

void NavHelper::openPositionInfo(int32_t, int32_t) { core_.openScreen(kScreenPositionInfo, 0); }

void NavHelper::refreshItineraryScreen() {
    if (itineraryScreen_ != nullptr) {
        itineraryScreen_->refresh();
    }
}

void NavHelper::requestRouteUpdate(bool goBackAfter) {
    // When one of these conditions is missing nothing happens at all, not even the step back that
    // goBackAfter asks for.
    if (!settings_.onlineConfiguration() || !settings_.trafficOption() ||
        !session_.trafficOnRoute) {
        return;
    }
    (void)core_.playSound(kSoundUpdateRequested);
    // A request the user already started is left running, so repeated presses send nothing new.
    // One with another trigger is replaced through sendRouteUpdate.
    const auto* held = dynamic_cast<const RouteUpdateRequest*>(update_.get());
    if (held == nullptr || held->trigger() != RouteUpdateRequest::kTriggerUser) {
        (void)sendRouteUpdate(session_.trackerStatus, RouteUpdateRequest::kTriggerUser);
    }
    if (goBackAfter) {
        (void)core_.goBack(1);
    }
}

// Builds an update request from the tracker's position and makes it the one held in update_.
// Returns false, with any earlier request left alone, when the status names no segment.
bool NavHelper::sendRouteUpdate(const TrackerStatus& status, int32_t trigger) {
    if (status.segmentId == 0) {
        return false;
    }
    // The position is also kept in the members because onRequestFailed reroutes from it if the
    // server does not know the session.
    positionA_ = status.segmentId;
    positionB_ = status.distanceIn;
    auto request = std::make_unique<RouteUpdateRequest>();
    request->setRoutePositions(positionA_, positionB_);
    request->setTrigger(trigger, settings_.routeUpdatePreference());
    const MainLoop* loop = routeSession_ != nullptr ? routeSession_->mainLoop() : nullptr;
    // Without a main loop the speed is sent as 0; otherwise it is held within 0..kMaxSpeed.
    request->setSpeed(
        std::clamp(loop != nullptr ? loop->smoothedSpeed() : 0, 0, RouteUpdateRequest::kMaxSpeed));
    NetworManager* queue = core_.networManager();
    if (update_ && queue != nullptr) {
        // The newer request replaces the one still out.
        queue->cancelRequests(update_);
    }
    // This assignment gives up the old handle, which is why the cancel above has to come first.
    update_ = SharedRef<ServerMessage>(std::move(request));
    if (queue != nullptr) {
        queue->submit(update_, this, ServerMessage::kBackgroundPriority);
    }
    core_.auditCount9();
    return true;
}

void NavHelper::dropUpdateRequest() {
    if (update_) {
        if (NetworManager* queue = core_.networManager()) {
            queue->cancelRequests(update_);
        }
        update_.reset();
    }
}

void NavHelper::showUpdateScreen(bool popFirst) {
    if (!settings_.onlineConfiguration() || !settings_.trafficOption() ||
        !session_.trafficOnRoute) {
        return;
    }
    // Popping comes after the checks, so a refused call leaves the screen stack as it was.
    if (popFirst) {
        core_.popScreens(1);
    }
    core_.showScreen(updateScreen());
}

void NavHelper::announceTraffic() {
    if (!settings_.onlineConfiguration() || !trafficRoutes_) {
        // No alert to play, none left pending.
        clearNotice(Notice::kTrafficAlert);
        return;
    }
    // A result of 0 means no alert was played, and the notice then keeps it pending.
    if (trafficRoutes_->spokenAlert() != 0) {
        clearNotice(Notice::kTrafficAlert);
    } else {
        setNotice(Notice::kTrafficAlert);
    }
}

void NavHelper::announceMode(int32_t mode) {
    // Stored even if no sound can be played, since modeTitle chooses its title from it.
    mode_ = mode;
    bool played = false;
    if (!settings_.onlineConfiguration() || mode == kModeLeadInOnly) {
        played = core_.playSound(kSoundModePrompt) != 0;
    } else {
        // The general prompt comes first and at most one clip for the mode follows. A mode without
        // a clip of its own plays the prompt alone.
        std::vector<int32_t> clips{sounds_.clipAt(kSoundModePrompt)};
        if (mode == kModeNewRoute) {
            clips.push_back(sounds_.clipAt(kSoundNewRoute));
        } else if (mode == kModeShortest) {
            clips.push_back(sounds_.clipAt(kSoundShortest));
        } else if (mode >= kModeAroundTrafficFirst && mode <= kModeAroundTrafficLast) {
            clips.push_back(sounds_.clipAt(kSoundAroundTraffic));
        }
        played = core_.playPrompt(clips) != 0;
    }
    // A prompt that did not start stays pending as a notice, and one that did clears it.
    if (played) {
        clearNotice(Notice::kModePrompt);
    } else {
        setNotice(Notice::kModePrompt);
    }
}

int32_t NavHelper::modeTitle() const {
    // Both ends of the range count as around-traffic modes, as in announceMode.
    if (mode_ >= kModeAroundTrafficFirst && mode_ <= kModeAroundTrafficLast) {
        return kTitleRouteOverview;
    }
    return mode_ == kModeWalking ? kTitleWalkingRoute : kTitleRoute;
}

int32_t NavHelper::routeEntryAt(int32_t index, RouteEventRecord* out) const {
    // This and the three getters below return 0 when the session has no route.
    return session_.route ? session_.route->eventEntryAt(index, out) : 0;
}

int32_t NavHelper::routeEntryAfter(int32_t value, RouteEventRecord* out) const {
    return session_.route ? session_.route->eventEntryBelow(value, out) : 0;
}

int32_t NavHelper::routeEntryCount() const {
    return session_.route ? session_.route->eventCount() : 0;
}

int32_t NavHelper::trafficUpdateTime() const {
    return session_.route ? session_.route->timeStamp() : 0;
}

void NavHelper::onAnswer(const SharedRef<ServerMessage>& message, int32_t answerType,
                         ByteStream& stream, int32_t) {
    // Views the unread bytes without consuming them. The patch answers are parsed from this view
    // by offset, while the other types read from the stream itself.
    const std::span<const uint8_t> body(stream.readPointer(),
                                        static_cast<size_t>(stream.available()));
    switch (answerType) {
        case kAnswerRouteMap:
            if (result_ && result_->read(stream) < 0) {
                // Later answers 7 of this map find no result and are ignored.
                result_.reset();
            }
            break;
        case kAnswerLocations:
            readLocations(stream);
            break;
        case kAnswerUpdateEnd:
            break;
        case kAnswerChangeRoute:
            changeRoute(stream);
            break;
        case kAnswerPatchHeader:
            if (!body.empty()) {
                applyPatchHeader(message, body);
            }
            break;
        case kAnswerPatchTables:
            applyPatchTables(body);
            break;
        case kAnswerAlternatives:
            // Without the online configuration answer 33 is no offer and is ignored.
            if (settings_.onlineConfiguration() && trafficRoutes_) {
                // The state is set before the alternatives are read, and the announcement follows
                // even when they are refused.
                trafficRoutes_->setState(TrafficRoutesController::kStateDriving);
                if (trafficRoutes_->readAlternatives(stream) != ByteStream::kOk) {
                    core_.log().warn("NavHelper: route alternatives refused");
                }
                announceTraffic();
            }
            break;
        default:
            break;
    }
}

void NavHelper::readLocations(ByteStream& stream) {
    if (!result_) {
        return;
    }
    int32_t unused = 0;
    // The leading integer has to be read to reach the locations, but its value is not used.
    if (stream.readInt(unused) != ByteStream::kOk || result_->readLocations(stream) != 0) {
        return;
    }
    // A target already chosen is left as it is; the handler is told of a ready target only if it
    // has none and at least one location arrived.
    if (navigation_ != nullptr && !navigation_->hasCurrentTarget() &&
        !result_->locations().empty()) {
        navigation_->setTargetReady(true);
        navigation_->refreshScreen();
    }
}

void NavHelper::changeRoute(ByteStream& stream) {
    uint8_t choice = 0;
    uint8_t reason = 0;
    // Both bytes are read before anything is done, so an answer cut short leaves the route alone.
    if (stream.readByte(choice) != ByteStream::kOk || stream.readByte(reason) != ByteStream::kOk) {
        core_.log().warn("NavHelper: change of route cut short");
        return;
    }
    const bool traffic = reason == kReasonTraffic;
    logLine(traffic ? "NavHelper: Route update response - change route due to traffic"
                    : "NavHelper: Route update response - change route");
    if (routeSession_ != nullptr) {
        routeSession_->requestRouteKind(choice, traffic ? 7 : 4, true);
    }
}

// Applies the first part of a route patch. A flag byte tells which fields follow, in this order: a
// 4-byte time stamp with a 2-byte entry count, a 2-byte mark count, and a value block behind a
// 4-byte length. The body must not be empty, which onAnswer checks before the call.
void NavHelper::applyPatchHeader(const SharedRef<ServerMessage>& message,
                                 std::span<const uint8_t> body) {
    const uint8_t flags = body[0];
    size_t at = 1;
    const bool newTime = (flags & 0x1) != 0;
    const bool points = (flags & 0x2) != 0;
    const bool valueBlock = (flags & 0x4) != 0;
    // Everything is checked before anything is applied.
    const size_t needed = 1 + (newTime ? 6 : 0) + (points ? 2 : 0) + (valueBlock ? 4 : 0);
    if (body.size() < needed) {
        core_.log().warn("NavHelper: route patch header cut short, not applied");
        return;
    }
    // For flags 0x5 and a body of 20 bytes, the block starts at 7, its length is read at 9, and it
    // may be at most 20 - 7 - 4 = 9. The size check above keeps this subtraction from going below
    // zero.
    const size_t blockAt = 1 + (newTime ? 6 : 0) + (points ? 2 : 0);
    // The block's length is the low half of its 4-byte length field.
    if (valueBlock &&
        static_cast<size_t>(bigEndian16(body, blockAt + 2)) > body.size() - blockAt - 4) {
        core_.log().warn("NavHelper: route patch block runs past the answer, not applied");
        return;
    }
    RouteData& route = *session_.route;
    if (newTime) {
        route.setTimeStamp(bigEndian32(body, at));
        // The tables are reset to the announced count here; their contents come with the answer
        // that applyPatchTables handles.
        route.resetEventEntries(bigEndian16(body, at + 4));
        at += 6;
        if (navigation_ != nullptr) {
            navigation_->resetRouteState(1);
        }
    }
    // Written for every accepted header, so a patch without points clears what an earlier one
    // left. onRequestDone reads it to mark the session as having traffic points.
    pointDataFollows_ = points;
    if (points) {
        route.resetMarks(bigEndian16(body, at));
        at += 2;
    }
    if (valueBlock) {
        int32_t consumed = 0;
        // The offset still points at the length field, not at the data behind it. A refused block
        // is only logged, and the changes made above stay.
        if (route.readClipIndex(body, static_cast<int32_t>(at), consumed) != RouteData::kTaken) {
            core_.log().warn("NavHelper: route patch block refused");
        }
    }
    // Suppression holds back the notices only; the route data has already been applied.
    if ((suppression_ & kSuppressionMask) != 0) {
        return;
    }
    const auto* request = dynamic_cast<const RouteUpdateRequest*>(message.get());
    if (newTime) {
        setNotice(Notice::kRouteChanged);
    } else if (request != nullptr && request->trigger() == RouteUpdateRequest::kTriggerUser) {
        setNotice(Notice::kRouteUnchanged);
    }
}

// Fills the tables of a route patch. The flag byte and up to three length fields come first, then
// the entries, marks and name clips one after another, with the lengths counted in bytes.
void NavHelper::applyPatchTables(std::span<const uint8_t> body) {
    if (body.empty()) {
        return;
    }
    const uint8_t flags = body[0];
    size_t at = 1;
    const size_t header = 1 + ((flags & 0x1) != 0 ? 4 : 0) + ((flags & 0x2) != 0 ? 4 : 0) +
                          ((flags & 0x4) != 0 ? 2 : 0);
    if (body.size() < header) {
        core_.log().warn("NavHelper: route patch tables cut short, not applied");
        return;
    }
    int32_t entries = 0;
    int32_t points = 0;
    int32_t links = 0;
    if ((flags & 0x1) != 0) {
        // Only the low half of the 4-byte field counts, so a length is at most 65535 and the sums
        // below cannot overflow.
        entries = bigEndian32(body, at) & 0xffff;
        at += 4;
    }
    if ((flags & 0x2) != 0) {
        points = bigEndian32(body, at) & 0xffff;
        at += 4;
    }
    if ((flags & 0x4) != 0) {
        // The cast brings the sign back, so 0xffff becomes -1 and the check below turns it away.
        links = static_cast<int16_t>(bigEndian16(body, at));
        at += 2;
    }
    const size_t left = body.size() - at;
    // The order of the tests matters: the first one ensures that the subtraction in the last
    // cannot wrap. With flags 0x7 and a body of 30 bytes, 19 are left after the header; 8 bytes of
    // entries and 6 of points leave at most 5 for links.
    if (static_cast<size_t>(entries) + static_cast<size_t>(points) > left || links < 0 ||
        static_cast<size_t>(links) > left - static_cast<size_t>(entries + points)) {
        core_.log().warn("NavHelper: route patch tables run past the answer, not applied");
        return;
    }
    RouteData& route = *session_.route;
    const auto offset = static_cast<int32_t>(at);
    // The three tables are read independently. A refused one is logged, and the next still starts
    // at its own offset, since that depends only on the lengths.
    if (entries > 0 && route.readEventEntries(body, offset, entries) != RouteData::kTaken) {
        core_.log().warn("NavHelper: route entries refused");
    }
    if (points > 0 && route.readMarks(body, offset + entries, points) != RouteData::kTaken) {
        core_.log().warn("NavHelper: route points refused");
    }
    if (links > 0 &&
        route.readNameClips(body, offset + entries + points, links) != RouteData::kTaken) {
        core_.log().warn("NavHelper: route name clips refused");
    }
}

void NavHelper::onRequestFailed(const SharedRef<ServerMessage>& message, int32_t code,
                                const String&) {
    // A failed itinerary request takes its half-filled result with it, so showRouteResult has
    // nothing to show.
    if (message == background_) {
        result_.reset();
        background_.reset();
        return;
    }
    auto* update = dynamic_cast<RouteUpdateRequest*>(message.get());
    if (update == nullptr) {
        return;
    }
    // The server no longer knows the session, so the route is requested anew from the position
    // sendRouteUpdate stored.
    if (code == RouteSession::kErrSessionUnknown && routeSession_ != nullptr) {
        routeSession_->rerouteFromPosition(positionA_, positionB_);
    }
    // The failed request may already have been replaced by a newer one, which must stay in place.
    if (update_ == message) {
        update_.reset();
    }
    // onRequestDone reads this mark and then leaves the next update time unchanged.
    update->setFailed(true);
}

void NavHelper::onRequestDone(const SharedRef<ServerMessage>& message) {
    // Only the request is released; result_ stays for showRouteResult.
    if (message == background_) {
        background_.reset();
        return;
    }
    const auto* update = dynamic_cast<const RouteUpdateRequest*>(message.get());
    if (update == nullptr) {
        return;
    }
    // The flag is only ever raised here, so a patch without points does not take it back.
    if (pointDataFollows_) {
        session_.trafficPoints = true;
    }
    // A newer request held in update_ is kept when an older one finishes.
    if (update_ == message) {
        update_.reset();
    }
    updateAllowed_ = true;
    // The update screen is left only if it is still current; a user who has moved on is not
    // disturbed.
    if (core_.currentScreenId() == kScreenUpdate) {
        core_.showTopScreen();
    }
    session_.route->setUserFlag(1);
    MainLoop* loop = routeSession_ != nullptr ? routeSession_->mainLoop() : nullptr;
    // The next update is timed only after a request that did not fail, and only while a main loop
    // exists to keep the time.
    if (!update->failed() && loop != nullptr) {
        loop->setNextUpdateTime(settings_.reportPeriodMs());
    }
}

}  // namespace kelvor
