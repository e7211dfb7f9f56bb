/*
 * Keeps one offer of traffic route alternatives from the server's answer until it is picked,
 * dismissed, replaced or runs out. readAlternatives replaces the previous offer and arms a timer
 * for the new one's validity; requestPictures asks for the route pictures, which onAnswer matches
 * to the alternatives by route id. The user's choice in choose and the direct acceptFirst both go
 * through pick, which asks the route session for the route. The alternatives and the picture
 * request are dropped together by reset, so anything that reads an alternative must come before
 * it; the timer is dropped separately by cancelTimer.
 */
#include "navigation/session/TrafficRoutesController.h"

#include <algorithm>

#include "core/api/NavigatorCore.h"
#include "foundation/ByteStream.h"
#include "foundation/Log.h"
#include "foundation/Scheduler.h"
#include "foundation/TextTable.h"
#include "foundation/Timer.h"
#include "guidance/SoundTable.h"
#include "navigation/messages/MapRequestMessage.h"
#include "navigation/session/NavHelper.h"
#include "navigation/session/NavigationSettings.h"
#include "navigation/session/RouteSession.h"
#include "navigation/session/TrafficRoutesView.h"
#include "net/NetRequest.h"
#include "net/NetworManager.h"
#include "platform/SysServices.h"
#include "ui/UiComponent.h"

namespace kelvor {

TrafficRoutesController::TrafficRoutesController(Parts parts)
    : HandlerBase(parts.core, kHandlerId),
      core_(parts.core),
      settings_(parts.settings),
      netConfig_(parts.netConfig),
      places_(parts.places),
      sounds_(parts.sounds),
      session_(parts.session) {}

// The timer and the request queue both know this object as their listener, so both are let go
// before it disappears.
TrafficRoutesController::~TrafficRoutesController() {
    timer_.reset();
    reset();
}

// Null only for an empty offer. An index out of range falls back to the first alternative, so with
// three choices both -1 and 3 give entry 0.
const TrafficRouteChoice* TrafficRoutesController::choiceAt(int32_t index) const {
    if (choices_.empty()) {
        return nullptr;
    }
    return index >= 0 && index < count() ? &choices_[static_cast<size_t>(index)] : &choices_[0];
}

int32_t TrafficRoutesController::readAlternatives(ByteStream& stream) {
    int32_t seconds = 0;
    uint16_t setId = 0;
    int32_t delay = 0;
    int32_t serverTime = 0;
    int8_t n = 0;
    // Each read runs only if the one before succeeded, so `s` keeps the first failure.
    int32_t s = stream.readInt(seconds);
    if (s == ByteStream::kOk) s = stream.readShort(setId);
    if (s == ByteStream::kOk) s = stream.readInt(delay);
    if (s == ByteStream::kOk) s = stream.readInt(serverTime);
    if (s == ByteStream::kOk) s = stream.readByte(n);
    // The old offer goes before the result is checked, so even an answer cut short leaves no
    // outdated alternatives behind.
    cancelTimer();
    reset();
    if (s != ByteStream::kOk) {
        core_.log().warn("TrafficRoutes: alternatives cut short");
        return s;
    }
    // 64 bits: a validity of more than 24 days of seconds does not wrap into the past.
    const int64_t validityMs =
        std::min<int64_t>(static_cast<int64_t>(seconds) * 1000, kMaxValidityMs);
    const auto now = static_cast<int32_t>(core_.sysServices().GetUptimeMillis());
    if (validityMs > 0) {
        // Added as unsigned because the 32-bit uptime can wrap, and signed overflow would be
        // undefined.
        validityEnd_ =
            static_cast<int32_t>(static_cast<uint32_t>(now) + static_cast<uint32_t>(validityMs));
    }
    setId_ = setId;
    delay_ = delay;
    const int32_t device = core_.sysServices().GetLocalSecondsOfDay();
    const int64_t offset = static_cast<int64_t>(device) - serverTime;
    // The device clock's lead over the server's, brought into 0..86399 across midnight. Device 100
    // and server 86300 give -86200, which becomes 200. The second remainder is needed when the
    // first is already zero or positive.
    clockOffset_ =
        static_cast<int32_t>(((offset % kSecondsPerDay) + kSecondsPerDay) % kSecondsPerDay);
    if (n > 0) {
        // The count comes from the server, so it is checked against the bytes left before memory
        // is taken for it.
        if (static_cast<int64_t>(n) * kMinChoiceBytes > stream.available()) {
            core_.log().warn("TrafficRoutes: more alternatives than the answer holds");
            return ByteStream::kErrClosed;
        }
        choices_.resize(static_cast<size_t>(n));
        for (int32_t i = 0; i < n && s == ByteStream::kOk; ++i) {
            int8_t index = 0;
            s = stream.readByte(index);
            if (s == ByteStream::kOk) {
                // An index out of range is read into the first entry rather than skipped, because
                // its bytes must be consumed for the next alternative to start at the right place.
                s = readChoice(stream, index >= 0 && index < n
                                           ? choices_[static_cast<size_t>(index)]
                                           : choices_[0]);
            }
        }
        if (s != ByteStream::kOk) {
            core_.log().warn("TrafficRoutes: alternatives refused");
            // A partly read offer is never kept: one bad alternative discards them all.
            reset();
            return s;
        }
    }
    if (validityMs > 0) {
        // Armed last, so a refused list leaves no timer running. The grace makes it fire later
        // than validityEnd_, the deadline itself.
        timer_ = core_.scheduler().addTimer(kTimerId, *this,
                                            static_cast<int32_t>(validityMs) + kValidityGraceMs);
    }
    return ByteStream::kOk;
}

int32_t TrafficRoutesController::readChoice(ByteStream& stream, TrafficRouteChoice& choice) {
    int16_t m = 0;
    int32_t s = stream.readByte(choice.id);
    if (s == ByteStream::kOk) s = stream.readInt(choice.flags);
    if (s == ByteStream::kOk) s = stream.readString(choice.summary);
    if (s == ByteStream::kOk) s = stream.readByte(choice.mode);
    if (s == ByteStream::kOk) s = stream.readShort(m);
    // No events is a valid alternative: `s` is still kOk then, and otherwise it carries the read
    // error.
    if (s != ByteStream::kOk || m <= 0) {
        return s;
    }
    if (static_cast<int32_t>(m) * kMinEventBytes > stream.available()) {
        core_.log().warn("TrafficRoutes: more traffic events than the answer holds");
        return ByteStream::kErrClosed;
    }
    choice.events.assign(static_cast<size_t>(m), RoutePackage::Entry{});
    for (RoutePackage::Entry& event : choice.events) {
        s = stream.readByte(event.kind);
        if (s == ByteStream::kOk) s = stream.readString(event.text);
        if (s != ByteStream::kOk) {
            return s;
        }
    }
    return ByteStream::kOk;
}

// Gives four sound numbers in playing order. The division rounds down, so 10 gives 32, 11 gives 33
// and 60 gives 37; above 60 it is always 38, and zero or less takes the two no-delay sounds.
std::vector<int32_t> TrafficRoutesController::alertSounds(int32_t delay) {
    int32_t band = kSoundNoMinutes;
    if (delay > 60) {
        band = 38;
    } else if (delay > 0) {
        // 1..10 -> 32, 11..20 -> 33, ... 51..60 -> 37.
        band = 32 + (delay - 1) / 10;
    }
    return {kSoundTraffic, delay <= 0 ? kSoundNoDelay : kSoundDelay, band, kSoundEnd};
}

int32_t TrafficRoutesController::spokenAlert() {
    std::vector<int32_t> clips = alertSounds(delay_);
    for (int32_t& clip : clips) {
        // Sound numbers are exchanged in place for the clips the sound table assigns to them,
        // since playPrompt is given clips.
        clip = sounds_.clipAt(clip);
    }
    return core_.playPrompt(clips) != 0 ? 1 : 0;
}

void TrafficRoutesController::requestPictures() {
    pictureFailed_ = false;
    NetworManager* queue = core_.networManager();
    if (pictures_ && queue != nullptr) {
        // The earlier request is cancelled while its reference is still held, as the queue finds
        // it by that reference.
        queue->cancelRequests(pictures_);
    }
    pictures_.reset();
    if (pictureWidth_ <= 0 || pictureHeight_ <= 0) {
        // No room for a picture: nothing to ask for.
        return;
    }
    auto message = std::make_unique<MapRequestMessage>(netConfig_, places_);
    message->initPlain(pictureWidth_, pictureHeight_, settings_.routePreference());
    // Kept as a member so that reset or the next call can cancel it.
    pictures_ = SharedRef<ServerMessage>(std::move(message));
    if (queue != nullptr) {
        queue->submit(pictures_, this, kPicturePriority);
    }
}

void TrafficRoutesController::onAnswer(const SharedRef<ServerMessage>&, int32_t answerType,
                                       ByteStream& stream, int32_t) {
    if (answerType != kAnswerPicture) {
        return;
    }
    int32_t unusedRecord = 0;
    uint8_t id = 0;
    int16_t unusedView = 0;
    // The two unused fields still have to be read, because the route id and the picture lie
    // between and behind them.
    int32_t s = stream.readInt(unusedRecord);
    if (s == ByteStream::kOk) s = stream.readByte(id);
    if (s == ByteStream::kOk) s = stream.readShort(unusedView);
    auto picture = std::make_unique<RoutePackage>(core_.sysServices());
    if (s == ByteStream::kOk) s = picture->read(stream, 0, false);
    if (s != ByteStream::kOk) {
        core_.log().warn("TrafficRoutes: route picture unreadable");
        return;
    }
    // Matched by route id, not by position, since the offer may have changed while the picture was
    // under way.
    const auto found = std::find_if(choices_.begin(), choices_.end(),
                                    [id](const TrafficRouteChoice& c) { return c.id == id; });
    if (found == choices_.end()) {
        // A picture of an alternative no longer offered.
        return;
    }
    found->picture = std::move(picture);
    // The cast gives null when the screen does not exist, and the picture then simply waits in its
    // alternative.
    if (auto* view = dynamic_cast<TrafficRoutesView*>(core_.getComponent(kScreenId, 0))) {
        view->refreshImages();
    }
}

void TrafficRoutesController::onRequestFailed(const SharedRef<ServerMessage>&, int32_t,
                                              const String&) {
    // The alternatives stay on offer without pictures; the flag is cleared by the next
    // requestPictures.
    pictureFailed_ = true;
    core_.showTopIfCurrent(kScreenId);
}

void TrafficRoutesController::onRequestDone(const SharedRef<ServerMessage>&) {}

int32_t TrafficRoutesController::onTimer(int32_t) {
    reset();
    return 0;
}

void TrafficRoutesController::cancelTimer() { timer_.reset(); }

// Outside kStateNewRoute the list is left first, even when there is nothing to pick. Choosing the
// route already driven requests nothing but still ends the offer.
void TrafficRoutesController::choose(int32_t index, int32_t) {
    if (state_ != kStateNewRoute) {
        (void)core_.goBack(1);
    }
    if (!choices_.empty()) {
        cancelTimer();
        const TrafficRouteChoice& choice = *choiceAt(index);
        if (!choice.isCurrentRoute()) {
            pick(choice, state_ == kStateDriving);
        }
        // Must follow pick, because `choice` refers into the list that this clears.
        reset();
    } else if (state_ == kStateDriving) {
        core_.showMessage(core_.textTable().getText(kTextNoAlternatives), kMessageKind, kMessageMs);
    }
}

// `automatic` leaves out the route-received dialog. The server's route id travels as the choice,
// with the kind that marks it as an alternative.
void TrafficRoutesController::pick(const TrafficRouteChoice& choice, bool automatic) {
    if (NavHelper* helper = session_.helper()) {
        helper->announceMode(choice.mode);
    }
    if (!automatic) {
        core_.showConfirmDefault(&session_, core_.textTable().getText(kTextRouteReceived));
    }
    session_.requestRouteKind(choice.id, kRouteKindAlternative, automatic);
}

void TrafficRoutesController::acceptFirst() {
    if (!choices_.empty()) {
        pick(choices_[0], true);
    }
    cancelTimer();
    reset();
}

void TrafficRoutesController::showList() {
    if (!choices_.empty()) {
        core_.showComponent(kScreenId, this);
    }
}

// Only the offer with this set id is withdrawn, so a late call for an earlier set leaves a newer
// offer alone.
void TrafficRoutesController::expire(int32_t setId) {
    if (!choices_.empty() && setId_ == setId) {
        cancelTimer();
        reset();
    }
}

// Ignored in kStateDriving, where closing the list keeps the offer open until it is picked,
// replaced or expires.
void TrafficRoutesController::dismiss() {
    if (state_ == kStateDriving) {
        return;
    }
    reset();
    session_.dismissAlternatives();
}

// Leaves the timer, set id and delay as they are. Cancelling the request keeps pictures for a
// withdrawn offer from being fetched.
void TrafficRoutesController::reset() {
    choices_.clear();
    if (pictures_) {
        if (NetworManager* queue = core_.networManager()) {
            queue->cancelRequests(pictures_);
        }
        pictures_.reset();
    }
}

}  // namespace kelvor
