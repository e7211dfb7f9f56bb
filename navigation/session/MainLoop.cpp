/*
 * Runs a guided drive from a timed loop. A step takes a new position fix, or makes an empty one
 * after a time-out, and hands it to tick, which matches it to the route and carries
 * session_.mainLoopState from a received route through guidance to the arrival. While guiding,
 * guideOnRoute or guideOffRoute fills record_, which is then copied to the session's displayState.
 * Maneuvers live in three lists that change places, current_, upcoming_ and nextPiece_.
 * startGuidance must run before a route is guided, because it clears the counters and lists of the
 * last one.
 */
#include "navigation/session/MainLoop.h"

#include <algorithm>
#include <span>
#include <utility>

#include "core/api/NavigatorCore.h"
#include "foundation/GpsFix.h"
#include "foundation/Scheduler.h"
#include "foundation/StringList.h"
#include "foundation/TextTable.h"
#include "guidance/NavSession.h"
#include "guidance/RoadLabels.h"
#include "guidance/RoutePiece.h"
#include "guidance/SoundTable.h"
#include "navigation/session/NavigationSettings.h"
#include "navigation/session/RouteSessionLink.h"
#include "platform/DeviceServices.h"
#include "platform/SoundPlayer.h"
#include "platform/SysServices.h"
#include "position/NoPositionSource.h"
#include "position/TestDriveSource.h"
#include "ui/HandlerBase.h"

namespace kelvor {

namespace {

using Notice = RouteSessionLink::Notice;

constexpr int32_t kRouteSessionHandler = 400;
// Metres to the next maneuver, in pairs so that the display does not flicker between two kinds:
// beyond the far value it turns to plain driving, and on the same list it turns back only at the
// near value.
constexpr int32_t kMajorNear = 750;
constexpr int32_t kMajorFar = 1000;
constexpr int32_t kMinorNear = 2500;
constexpr int32_t kMinorFar = 3000;
// Kinds of the route's first end point that carry the start position.
constexpr int32_t kKindPosition = 11;
constexpr int32_t kKindCurrentPosition = 12;
// A road-name clip of the route: its top byte.
constexpr uint32_t kRoadNameClip = 1;

bool onRoute(int32_t status) {
    return status == MainLoop::kOnRoute || status == MainLoop::kCarriedOn;
}

// The remainder of a negative number is negative in C++, hence the second turn: -30 becomes 330,
// and 725 becomes 5.
int32_t intoDegrees(int32_t value) { return ((value % 360) + 360) % 360; }

// A list with pieces but no entries is a computed answer for a stretch without maneuvers, so
// guideOnRoute must not take it for empty and compute it again on every fix.
bool isEmpty(const ManeuverList& list) { return list.used == 0 && list.pieceIds.empty(); }

}  // namespace

MainLoop::MainLoop(Parts parts)
    : Task("Main Loop"),
      core_(parts.core),
      session_(parts.session),
      settings_(parts.settings),
      sounds_(parts.sounds),
      player_(parts.player),
      rendererFactory_(std::move(parts.rendererFactory)),
      tracker_(projection_),
      engine_(*this, projection_, parts.languageCode),
      current_(std::make_unique<ManeuverList>()),
      upcoming_(std::make_unique<ManeuverList>()),
      nextPiece_(std::make_unique<ManeuverList>()) {
    session_.mainLoopState = kIdle;
}

MainLoop::~MainLoop() {
    // The timers and the renderer go before the task part takes itself out of the scheduler.
    positionTimer_.reset();
    auditTimer_.reset();
    renderer_.reset();
    if (scheduler() != nullptr) {
        scheduler()->removeTask(*this);
    }
}

uint32_t MainLoop::clock() const { return core_.sysServices().GetUptimeMillis(); }

bool MainLoop::isTestDrive() const { return settings_.testDriveMode(); }

const TextSource& MainLoop::texts() const { return core_.textTable(); }

// prepare comes first because a test drive source is built on projection_, which must already know
// the route. Without a RouteSessionLink the loop still runs; the uses of routeSession_ check it
// for null.
void MainLoop::start() {
    prepare();
    choosePositionSource();
    Scheduler& scheduler = core_.scheduler();
    positionTimer_ = scheduler.addTimer(kPositionTimer, *this, kPositionPeriodMs);
    auditTimer_ = scheduler.addTimer(kAuditTimer, *this, kAuditPeriodMs);
    if (auto* link = dynamic_cast<RouteSessionLink*>(core_.createHandler(kRouteSessionHandler))) {
        routeSession_ = link;
    }
    scheduler.addTask(*this, kPriority);
    wake();
}

void MainLoop::prepare() {
    projection_.setRoute(session_.route.get());
    tracker_.setGraph(session_.route.get());
    engine_.setRouteData(session_.route.get());
    createRenderer();
}

// Mode 0 equals neither mode of configureRenderer, so the first call there sets the view up
// instead of merely resizing it. Without a factory, or when it yields nothing, the loop runs
// without pictures.
void MainLoop::createRenderer() {
    rendererMode_ = 0;
    if (!rendererFactory_) {
        return;
    }
    renderer_ = rendererFactory_();
    if (!renderer_) {
        return;
    }
    (void)renderer_->requestRender(session_.route.get(), &projection_, &session_.idHistory);
    static constexpr int32_t kLayerImages[] = {44, 97, 153, 17, 19, 18, 20};
    for (int32_t layer = 1; layer <= 7; ++layer) {
        SharedRef<Image> image;
        core_.getImage(image, kLayerImages[layer - 1], 1);
        renderer_->setLayer(layer, std::move(image));
    }
    renderer_->setRenderListener(this);
    renderer_->setPalette(!settings_.nightMode());
}

// Mode 1 is the map and mode 2 the maneuver picture. A change of mode sets the view up, the same
// mode only resizes it. Returns null when there is no renderer.
GuidanceRenderer* MainLoop::configureRenderer(int32_t width, int32_t height, bool withGuidance) {
    if (!renderer_) {
        return nullptr;
    }
    const int32_t mode = settings_.viewMode() == 1 ? 1 : 2;
    if (mode == 1) {
        renderer_->setViewMode(settings_.viewDimension());
    }
    if (mode != rendererMode_) {
        if (mode == 1) {
            renderer_->showMap(width, height, settings_.mapOverlayMode());
        } else {
            renderer_->createPalettes();
            renderer_->showManeuver(width, height);
        }
        rendererMode_ = mode;
    } else {
        renderer_->resize(width, height);
    }
    renderer_->setDisplayOption(settings_.displayOption());
    if (withGuidance) {
        const ManeuverPicture* picture = nullptr;
        for (int32_t i = 0; i < current_->used; ++i) {
            if (current_->entry(i).entryKind == ManeuverRecord::kPicture) {
                picture = &current_->entry(i).points;
                break;
            }
        }
        renderer_->setManeuvers(picture);
        if (mode == 1) {
            renderer_->renderMap(&session_.trackerStatus,
                                 guidanceState() == kGuidanceApproaching ? 1 : 0);
        } else if (far_) {
            record_.setKind(NavStateRecord::kKindPlainDriving);
        } else {
            renderer_->renderManeuver();
        }
    }
    return renderer_.get();
}

// The old source is stopped before the new one is made, and the tracker forgets what it matched
// from it. A test drive without a route falls through to the GPS branch. Where no source results
// NoPositionSource steps in, so positionSource is not null afterwards.
void MainLoop::choosePositionSource() {
    if (session_.positionSource) {
        session_.positionSource->stop();
        session_.positionSource.reset();
        tracker_.reset();
    }
    std::unique_ptr<PositionSource> source;
    if (isTestDrive() && session_.route) {
        source =
            std::make_unique<TestDriveSource>(*session_.route, core_.sysServices(), projection_);
    } else if (settings_.gpsConfigured()) {
        source = core_.getDeviceServices().CreateGpsReader();
    }
    if (!source) {
        source = std::make_unique<NoPositionSource>();
    }
    session_.positionSource = std::move(source);
    session_.positionSource->start();
}

void MainLoop::resetRoute(bool flag) {
    (void)flag;
    if (isTestDrive()) {
        if (auto* drive = dynamic_cast<TestDriveSource*>(session_.positionSource.get())) {
            drive->clearFixFlags();
        }
    }
    cycle_ = 0;
    tracker_.reset();
}

void MainLoop::stampTime(int32_t, int32_t) {
    idleStamp_ = clock();
    idle_ = true;
}

// Returns the milliseconds until the next run, or kNoDeadline when the loop is not running. A
// changed source and a cancelled request are dealt with before a fix is read, so that tick works
// with the new source and state.
int32_t MainLoop::step() {
    if (!running_) {
        return kNoDeadline;
    }
    const uint32_t now = clock();
    if (session_.sourceChanged) {
        choosePositionSource();
        // A test drive chosen while a route is loaded drives that route from its start, as it
        // drives a route that arrives: made without a start it would stand silent.
        if (auto* drive = dynamic_cast<TestDriveSource*>(session_.positionSource.get());
            drive != nullptr && session_.route->isLoaded()) {
            (void)drive->restart();
        }
        // These values belong to the source just replaced. A fix count carried over could be
        // higher than the new source's and would keep its first fixes from being taken.
        backoff_ = 0;
        takenFixCount_ = 0;
        fixTimeout_ = kFirstFixTimeoutMs;
        session_.sourceChanged = false;
    }
    if (routeSession_ != nullptr && routeSession_->requestCancelled()) {
        finishRouteRequest();
    }

    int32_t result = -1;
    int32_t candidate = 0;
    PositionSource* source = session_.positionSource.get();
    if (source != nullptr && static_cast<int32_t>(source->fixCount() - takenFixCount_) > 0) {
        GpsFix fix;
        takenFixCount_ = source->getFix(fix);
        if (fix.stamp == GpsFix::kNoValue) {
            fix.stamp = static_cast<int32_t>(now);
        }
        session_.lastFix = fix;
        result = tick(now);
        const auto age = static_cast<int32_t>(now - static_cast<uint32_t>(fix.stamp));
        // Waits until the next fix should come: one that is already 300 ms old shortens the wait
        // by 300 ms. Past the period the value turns negative, which the lower limit at the end of
        // the method catches.
        candidate = kFixPeriodMs - age;
        fixTimeout_ = kFirstFixTimeoutMs;
        backoff_ = 0;
    } else {
        if (!session_.lastFix) {
            // Without any fix yet the time-out counts from the first run.
            GpsFix none;
            none.stamp = static_cast<int32_t>(now);
            session_.lastFix = none;
        }
        // Unsigned arithmetic keeps this right when the clock wraps: a stamp of 4294967196 and a
        // clock of 100 give 200 ms.
        const uint32_t since = now - static_cast<uint32_t>(session_.lastFix->stamp);
        if (since >= static_cast<uint32_t>(fixTimeout_)) {
            // The empty fix lets tick run without a position, so that the counters for a lost
            // position still move. Its stamp restarts the time-out, which is kFixTimeoutMs until a
            // real fix arrives.
            GpsFix none;
            none.stamp = static_cast<int32_t>(now);
            session_.lastFix = none;
            result = tick(now);
            fixTimeout_ = kFixTimeoutMs;
        }
        if (backoff_ < kMaxBackoffMs) {
            backoff_ += kBackoffStepMs;
        }
        candidate = backoff_;
    }

    // result is -1 without a tick and 0 after an ordinary one; a longer pause that tick asks for
    // wins over the wait for the next fix.
    int32_t delay = std::max(candidate, result);
    // Spare time goes to saving settings, with 50 ms held back: a delay of 400 above the threshold
    // offers 350, and if the call answers 120, 280 are left.
    if (delay > kSaveThresholdMs) {
        delay -= core_.saveSettings(delay - 50);
    }

    // accumulator_ counts down in real time from the report period. At 0 or below a report goes
    // out only if this run has time to spare; once down to kReportOverdueMs it goes out
    // regardless. Off the route it stays due until the vehicle is back.
    if ((session_.reportOptionA || session_.reportOptionB) && session_.mainLoopState == kGuiding) {
        if (hasLastClock_) {
            accumulator_ -= static_cast<int32_t>(now - lastClock_);
        }
        const bool due =
            (accumulator_ <= 0 && delay > kSaveThresholdMs) || accumulator_ <= kReportOverdueMs;
        if (due && onRoute(lastStatus_) && routeSession_ != nullptr) {
            const uint32_t before = clock();
            (void)routeSession_->sendRouteUpdate(session_.trackerStatus, 1);
            delay -= static_cast<int32_t>(clock() - before);
            accumulator_ = settings_.reportPeriodMs();
        }
    }

    lastClock_ = now;
    hasLastClock_ = true;
    if (delay < kMinDelayMs) {
        delay = kMinDelayMs;
    }
    lastDelay_ = delay;
    return delay;
}

// Turns the tracker's kind into the status that the guidance code branches on. On the route's last
// segment with nothing left to drive the answer is kRouteEnd, which onRoute does not count as on
// the route. A lost match counts as off the route when the fix itself is usable, and as no
// position when it is not.
int32_t MainLoop::statusForTick(const TrackerStatus& status) const {
    using K = TrackerStatus::Kind;
    switch (status.status) {
        case K::kOnRoute:
        case K::kCarriedOn: {
            const int32_t code = static_cast<int32_t>(status.status);
            if (session_.route && session_.route->isEndId(status.segmentId) &&
                status.remainingDistance <= 0) {
                return kRouteEnd;
            }
            return code;
        }
        case K::kNearRoute:
            return kApproaching;
        case K::kOffRoute:
            return kOffRoute;
        case K::kNoFix:
            return kNoPosition;
        case K::kLost: {
            const int32_t fixStatus = session_.lastFix ? session_.lastFix->status : 0;
            const bool usable =
                fixStatus == GpsFix::kStatusValid || GpsFix::countsAsDegraded(fixStatus);
            return usable ? kOffRoute : kNoPosition;
        }
        default:
            return static_cast<int32_t>(status.status);
    }
}

// Needs session_.lastFix, which step fills before it calls. The case for a state set here runs on
// the next tick, not on this one. The answer is the least delay in milliseconds, 0 for none.
int32_t MainLoop::tick(uint32_t now) {
    GpsFix& fix = *session_.lastFix;
    if (fix.status == GpsFix::kStatusValid) {
        session_.previousFix = fix;
        // Measures the present run of valid fixes: valid, invalid, valid ends at 1, while a status
        // that is neither valid nor invalid does not break the run. guideOffRoute uses the count
        // to accept an approach sooner.
        if (hadValidFix_) {
            ++session_.fixCount;
        } else {
            session_.fixCount = 1;
            hadValidFix_ = true;
        }
    } else if (fix.status == GpsFix::kStatusInvalid) {
        hadValidFix_ = false;
    }
    updateBacklight();
    TrackerStatus& status = session_.trackerStatus;
    (void)tracker_.onPosition(fix, status);
    lastStatus_ = statusForTick(status);
    smoothSpeed(lastStatus_, status);

    int32_t result = 0;
    ranGuidance_ = false;
    switch (session_.mainLoopState) {
        case kRouteReceived:
            if (session_.route && session_.route->isLoaded()) {
                startGuidance(now);
                session_.mainLoopState = isTestDrive() ? kWaitingFirstFix : kStartingGuidance;
            }
            break;
        case kWaitingFirstFix:
            // Fixes up to state3StartFix_ were taken before startGuidance restarted the drive and
            // say nothing about the new run.
            if (static_cast<int32_t>(takenFixCount_ - state3StartFix_) > 0) {
                session_.mainLoopState = kStartingGuidance;
            } else {
                result = kState3DelayMs;
                cycle_ = (cycle_ + 1) % 10;
            }
            break;
        case kStartingGuidance: {
            if (lastStatus_ == kRouteEnd) {
                break;
            }
            ranGuidance_ = true;
            record_.clearChanges();
            if (routeSession_ != nullptr) {
                routeSession_->guidanceStarts(session_);
            }
            if (onRoute(lastStatus_)) {
                guideOnRoute(record_, status, true, true);
            } else if (!guideOffRoute(record_, lastStatus_, status, true, session_.fixCount)) {
                // false means that nothing settled can be shown yet: the record is not copied, the
                // screen stays closed and this state repeats on the next fix.
                break;
            }
            copyMotion(status);
            record_.copyTo(session_.displayState);
            if (routeSession_ == nullptr || !routeSession_->requestCancelled()) {
                openGuidanceScreen();
                session_.mainLoopState = kGuiding;
            }
            break;
        }
        case kGuiding:
            ranGuidance_ = true;
            watchPosition();
            record_.clearChanges();
            // Lowered on every fix, so that the flag does not outlast the loss; guideOffRoute
            // raises it anew while the position is missing.
            record_.setPositionLost(false);
            record_.setRouteEnd(false);
            if (onRoute(lastStatus_) || lastStatus_ == kRouteEnd) {
                guideOnRoute(record_, status, true, false);
                if (routeSession_ != nullptr) {
                    routeSession_->remainingDistance(status.remainingDistance);
                }
                if (lastStatus_ == kRouteEnd) {
                    arriveAtRouteEnd();
                }
            } else if (!guideOffRoute(record_, lastStatus_, status, false, session_.fixCount)) {
                break;
            }
            copyMotion(status);
            record_.copyTo(session_.displayState);
            break;
        case kArrived:
            tickArrived(result);
            break;
        default:
            break;
    }

    // Drawing follows the state switch because it needs the status and lists of this fix. The map
    // is left alone during an approach to the route, which configureRenderer draws as an overview.
    if (renderer_ && ranGuidance_) {
        if (rendererMode_ == 2) {
            renderer_->updateManeuverMarker(status);
        } else if (rendererMode_ == 1 && guidanceState() != kGuidanceApproaching) {
            renderer_->renderMap(&status, 0);
        }
    }
    // While the renderer draws, the screen hears of the result through onRendered. With nothing
    // being drawn no such call is to be expected, so the screen is told here.
    if (renderer_ && !renderer_->isBusy()) {
        core_.forwardToCurrentScreen(0, 0);
    }

    if (routeSession_ != nullptr) {
        static constexpr std::pair<Notice, int32_t> kSounds[] = {
            {Notice::kRouteChanged, kSoundRouteChanged},
            {Notice::kRouteUnchanged, kSoundRouteUnchanged},
            {Notice::kTrafficReroute, kSoundRerouted}};
        // A notice is cleared only when playSound answers other than 0; until then it is tried
        // again on each tick.
        for (const auto& [notice, sound] : kSounds) {
            if (routeSession_->notice(notice) && core_.playSound(sound) != 0) {
                routeSession_->clearNotice(notice);
            }
        }
        if (routeSession_->notice(Notice::kTrafficAlert)) {
            routeSession_->announceTraffic();
        }
        if (routeSession_->notice(Notice::kModePrompt)) {
            routeSession_->replayModePrompt();
        }
    }

    const int32_t idleTime = settings_.idleTimeMs();
    // Clearing idle_ makes this happen once per stampTime call. A networkHold other than 0 puts
    // the closing off without losing it.
    if (idleTime != 0 && idle_ && static_cast<int32_t>(now - idleStamp_) > idleTime &&
        session_.mainLoopState == kIdle && session_.networkHold == 0) {
        core_.sysServices().CloseNetworkSession();
        idle_ = false;
    }
    return result;
}

// Waits until the guidance screen is in front. A real drive reports the arrival once, guarded by
// arrivalShown_, which startGuidance lowers. A test drive returns to the received route, so the
// next tick starts the same route again, or asks for a new one between the same ends when an
// alternative is pending.
void MainLoop::tickArrived(int32_t& result) {
    if (core_.currentScreenId() != settings_.guidanceScreenId()) {
        return;
    }
    if (!isTestDrive()) {
        if (!arrivalShown_ && routeSession_ != nullptr) {
            routeSession_->arrive();
        }
        arrivalShown_ = true;
        return;
    }
    if (routeSession_ != nullptr) {
        routeSession_->arrive();
    }
    result = kArrivedRestartMs;
    if (session_.mainLoopState != kArrived) {
        return;
    }
    if (settings_.onlineConfiguration() && routeSession_ != nullptr &&
        routeSession_->alternativeRoutePending()) {
        routeSession_->cancelRoute(0, 0);
        routeSession_->startRoute(session_.origin, session_.destination, true);
    } else {
        session_.mainLoopState = kRouteReceived;
    }
}

void MainLoop::arriveAtRouteEnd() {
    // The guidance step at the end has fired what is due there, the arrival among it. A
    // vehicle whose fixes stepped from a stretch whose list held no arrival straight onto the
    // end arrives all the same: the end of the route is the arrival.
    if (session_.mainLoopState == kArrived) {
        return;
    }
    for (int32_t i = 0; i < current_->used; ++i) {
        ManeuverRecord& entry = current_->entry(i);
        if (entry.entryKind == ManeuverRecord::kArrival) {
            entry.active = 0;
        }
    }
    arrive(record_);
}

void MainLoop::arrive(NavStateRecord& record) {
    // guideOnRoute checks this state after the announcements and then shows 0 for the distances
    // and the time.
    session_.mainLoopState = kArrived;
    session_.arrivalClock = clock();
    // The arrival's own text entry may not have been due yet on this fix, and no guidance
    // step follows the arrival: the text goes up with it.
    record.setText(texts().getText(RoadLabels::kDestinationText));
}

int32_t MainLoop::guidanceState() const {
    const int32_t state = session_.mainLoopState;
    if (state == kStartingGuidance || state == kGuiding) {
        return record_.kind();
    }
    return NavStateRecord::kKindPlainDriving;
}

void MainLoop::copyMotion(const TrackerStatus& status) {
    record_.setHeading(status.heading);
    record_.setSpeed(status.speed);
    record_.setSatellites(session_.lastFix ? session_.lastFix->satellites : -1);
}

// Resets what belongs to the previous route before the new one is put in place. Leftovers would
// leak into the new drive: an old lastPieceId_ could equal the first segment, and its road name
// would never be set.
void MainLoop::startGuidance(uint32_t now) {
    accumulator_ = settings_.reportPeriodMs();
    session_.previousTrackerStatus.clear();
    notOnRoute_ = 0;
    lostFix_ = 0;
    noFix_ = 0;
    session_.startClock = now;

    session_.idHistory.clear();
    wasOnRoute_ = false;
    rerouteRequested_ = false;
    // The reroutes counted while the last route was never reached are that route's.
    reroutes_ = 0;
    arrivalShown_ = false;
    lastPieceId_ = 0;
    clearManeuverList(*current_);
    clearManeuverList(*upcoming_);
    clearManeuverList(*nextPiece_);
    session_.spokenClips.clear();
    session_.spoken = false;
    record_.reset();
    far_ = false;
    cycle_ = 0;

    // The route's frame first: the test drive places its fixes in it.
    projection_.setRoute(session_.route.get());
    (void)projection_.setOriginFromRoute();
    if (isTestDrive()) {
        // Noted before the restart, so that the waiting state in tick recognises the first fix
        // that comes after it.
        state3StartFix_ = takenFixCount_;
        if (auto* drive = dynamic_cast<TestDriveSource*>(session_.positionSource.get())) {
            (void)drive->restart();
        }
    }

    int32_t latitude = GpsFix::kNoCoordinate;
    int32_t longitude = GpsFix::kNoCoordinate;
    if (session_.origin &&
        (session_.origin->kind == kKindCurrentPosition || session_.origin->kind == kKindPosition)) {
        latitude = session_.origin->latitude;
        longitude = session_.origin->longitude;
    }
    tracker_.setGraph(session_.route.get());
    engine_.setRouteData(session_.route.get());
    tracker_.start(latitude, longitude, 300, 600, 600, session_.isNavigating());

    if (renderer_ && (routeSession_ == nullptr || !routeSession_->alternativeRoutePending())) {
        renderer_->clearView();
    }
    projection_.setRoute(session_.route.get());
    (void)projection_.setOriginFromRoute();
}

// When there are avoidances to report, only a question is shown and the method returns.
// onChoiceAccepted calls it again, and the screen then opens only if describeAvoidances yields no
// text; declining cancels the route.
void MainLoop::openGuidanceScreen() {
    (void)core_.dismissDialog(false);
    String avoidances;
    core_.describeAvoidances(avoidances);
    if (!avoidances.isNull() && avoidances.length() > 0) {
        core_.showChoice(avoidances, this, 1, 372, 373, 1, nullptr);
        return;
    }
    const int32_t screen = settings_.guidanceScreenId();
    const bool found =
        session_.noticeCount < 1 ? core_.returnToScreen(screen) : core_.unwindToScreen(screen);
    if (!found) {
        if (routeSession_ != nullptr) {
            routeSession_->setGuidanceStartFlags();
        }
        session_.adoptPendingTarget();
        (void)core_.unwindToScreen(kScreenMenu);
        if (session_.noticeCount > 0) {
            core_.pushComponent(screen);
        } else {
            core_.openScreen(screen, 0);
        }
    }
    if (session_.noticeCount > 0) {
        StringList texts;
        texts.add(session_.noticeText);
        core_.showProgressDefault(texts, 0, 5000);
    }
    if (routeSession_ != nullptr) {
        routeSession_->lowerRequestPriority(10);
    }
}

// The cancelled flag is cleared first, or step would come back here on its next run. A request
// made during guidance falls back to the saved state: with kGuiding saved, guidance goes on and
// only the dialog closes. With a lower state the loop goes idle, the route is cancelled and route
// planning is shown.
void MainLoop::finishRouteRequest() {
    if (routeSession_ != nullptr) {
        routeSession_->clearRequestCancelled();
        routeSession_->setRequestFinished();
        routeSession_->cancelRequest();
    }
    int32_t& state = session_.mainLoopState;
    if (state == kRouteRequested) {
        const int32_t saved = routeSession_ != nullptr ? routeSession_->savedState() : kIdle;
        state = saved >= kGuiding ? saved : kIdle;
    } else {
        state = kIdle;
    }
    if (state >= kGuiding) {
        (void)core_.dismissDialog(true);
    } else {
        if (routeSession_ != nullptr) {
            routeSession_->cancelRoute(0, 1);
        }
        (void)core_.dismissDialog(false);
        core_.showScreenById(kScreenRoutePlanning);
    }
    core_.releaseHelper(0, 0);
}

// Setting 0 wants the light off, and 1 wants it on from the route request until guidance ends; any
// other value leaves the last choice in force. The device is called only on a change, not on every
// tick.
void MainLoop::updateBacklight() {
    const int32_t keep = settings_.keepBacklight();
    int32_t wanted = backlight_;
    if (keep == 0) {
        wanted = 0;
    } else if (keep == 1) {
        const int32_t state = session_.mainLoopState;
        wanted = state >= kRouteRequested && state <= kGuiding ? 1 : 0;
    }
    if (wanted != backlight_) {
        core_.getDeviceServices().setBacklightOn(wanted != 0);
        backlight_ = wanted;
    }
}

int32_t MainLoop::onTimer(int32_t timerId) {
    if (timerId == kAuditTimer) {
        core_.saveAudit(3);
    } else if (timerId == kPositionTimer) {
        // Only a real position replaces the one kept: before the first valid fix there is
        // none, and "none" must not overwrite the last run's position.
        const std::optional<GpsFix>& fix = session_.previousFix;
        if (fix && fix->latitude != GpsFix::kNoCoordinate &&
            fix->longitude != GpsFix::kNoCoordinate) {
            const std::array<int32_t, 2> kept = settings_.lastPosition();
            if (kept[0] != fix->latitude || kept[1] != fix->longitude) {
                settings_.storeLastPosition(fix->latitude, fix->longitude);
            }
        }
    }
    return 1;
}

void MainLoop::onRendered(int32_t first, int32_t second) {
    record_.markPictureChanged();
    core_.forwardToCurrentScreen(first, second);
}

void MainLoop::onChoiceAccepted() { openGuidanceScreen(); }

void MainLoop::onChoiceDeclined() {
    if (routeSession_ != nullptr) {
        routeSession_->cancelRoute(0, 1);
    }
    (void)core_.unwindToScreen(kScreenMenu);
    core_.openScreen(kScreenRoutePlanning, 0);
}

// ---- The guidance step ----

void MainLoop::smoothSpeed(int32_t status, const TrackerStatus& tracker) {
    if (onRoute(status)) {
        smoothedSpeed_ = (((tracker.speed + 5) / 10) + 3 * smoothedSpeed_) / 4;
    }
}

String MainLoop::roadNameOf(int32_t segmentId) {
    if (!session_.route ||
        session_.route->fillShapeAndNames(segmentId, shape_) != RouteData::kFound) {
        return String();
    }
    const NameElement* element = shape_.preferredNameElement();
    if (element == nullptr) {
        return String();
    }
    return RoadLabels::maneuverRoadText(element, nullptr, String(u""), texts());
}

// The order matters: the list has to cover this place before the announcements are judged, and
// those must run before the distances are set, since an arrival among them changes what the
// distances show.
void MainLoop::guideOnRoute(NavStateRecord& record, const TrackerStatus& status, bool withManeuvers,
                            bool first) {
    (void)first;
    notOnRoute_ = 0;
    lostFix_ = 0;
    wasOnRoute_ = true;
    reroutes_ = 0;
    session_.previousTrackerStatus.assign(status);

    // Road name and thresholds change only with the segment. If its data cannot be read, the name
    // goes blank and the thresholds of the segment before stay in force.
    if (status.segmentId != lastPieceId_) {
        session_.idHistory.add(status.segmentId);
        lastPieceId_ = status.segmentId;
        if (routeSession_ != nullptr) {
            routeSession_->expireAlternatives(status.segmentId);
        }
        String name;
        if (session_.route &&
            session_.route->fillShapeAndNames(status.segmentId, shape_) == RouteData::kFound) {
            const bool major = SegmentShape::isMajorRoad(shape_.roadClass);
            nearThreshold_ = major ? kMajorNear : kMinorNear;
            farThreshold_ = major ? kMajorFar : kMinorFar;
            if (const NameElement* element = shape_.preferredNameElement()) {
                name = RoadLabels::maneuverRoadText(element, nullptr, String(u""), texts());
            }
        }
        record.setRoadName(name.isNull() ? String(u"") : name);
    }

    if (withManeuvers) {
        (void)updateManeuvers(status);
        dispatchAnnouncements(*current_, status, record);
        // nextPiece_ is emptied with each change of list, so the following stretch is computed
        // ahead of need and updateManeuvers can swap it in without asking the engine.
        if (isEmpty(*nextPiece_)) {
            precomputeNextManeuvers();
        }
        selectSignMark(record);
    }

    record.setKind(NavStateRecord::kKindGuidance);
    if (session_.mainLoopState == kArrived) {
        record.setRemainingDistance(0);
        record.setNextManeuverDistance(0);
        record.setRemainingTime(0);
        return;
    }
    const int32_t remaining = status.remainingDistance;
    record.setRemainingDistance(remaining);
    // Both figures are metres to the route's end: 5200 left and a maneuver at 4500 make 700 to go.
    // A negative position counts as 0, which gives the distance to the end of the route.
    const int32_t distance = std::max(remaining - std::max(current_->maneuverPosition, 0), 0);
    record.setNextManeuverDistance(distance);
    record.setRemainingTime(status.remainingTime);
    // On a major road, 1100 metres turn the kind to plain driving, and at 900 far_ keeps it there.
    // At 750 it is guidance again, and stays so if the distance then reads 900.
    if ((far_ && distance > nearThreshold_) || (!far_ && distance > farThreshold_)) {
        far_ = true;
        record.setKind(NavStateRecord::kKindPlainDriving);
    } else if (far_ && distance <= nearThreshold_) {
        far_ = false;
    }
}

// Makes current_ cover the place of this fix; 1 when the list was replaced, 0 when it still serves
// or the engine failed. The cheapest way is tried first: keep the list, swap in the precomputed
// one, ask the engine. session_.recompute skips the first two.
int32_t MainLoop::updateManeuvers(const TrackerStatus& status) {
    const int32_t unit = settings_.unitSetting();
    if (unit != unitSetting_) {
        clearManeuverList(*current_);
        unitSetting_ = unit;
    }
    const RoutePiece piece = RoutePiece::fromStatus(status);
    if (!session_.recompute && engine_.isPieceDone(piece, *current_)) {
        return 0;
    }
    int32_t result = 0;
    if (!session_.recompute && engine_.isPieceDone(piece, *nextPiece_)) {
        std::swap(current_, nextPiece_);
        result = 1;
    } else {
        session_.recompute = false;
        const bool stale = !current_->pieceIds.empty();
        // Taken before the swap, to tell whether the new list ends on another piece than the old
        // one; only then does the route session hear of a changed itinerary.
        const int32_t oldLast = stale ? current_->pieceIds.back() : 0;
        if (engine_.compute(piece, *current_, *upcoming_, unitSetting_ == 0, true,
                            GuidanceEngine::kAllEntries) == GuidanceEngine::kDone) {
            if (stale && !upcoming_->pieceIds.empty() && routeSession_ != nullptr &&
                upcoming_->pieceIds.back() != oldLast) {
                routeSession_->itineraryChanged(upcoming_->pieceIds.back());
            }
            std::swap(upcoming_, current_);
            result = 1;
        }
    }
    upcoming_->reset();
    nextPiece_->reset();
    far_ = false;
    if (result == 1) {
        // Measured once per list: the play time goes into the lead time.
        measurePromptDurations(*current_);
    }
    // The sign picture on show belongs to the old list. dispatchAnnouncements removes it at its
    // end, unless a sign of the new list has replaced it by then.
    pendingClear_ = true;
    return result;
}

// The play time is added to the lead time in place: clips of 1200 and 800 turn a lead of 4000 into
// 6000, and a second run would make it 8000. A negative lead time means none and is left alone.
void MainLoop::measurePromptDurations(ManeuverList& list) {
    for (int32_t i = 0; i < list.used; ++i) {
        ManeuverRecord& entry = list.entry(i);
        if (entry.entryKind != ManeuverRecord::kVoice) {
            continue;
        }
        int32_t sum = 0;
        for (int32_t id : entry.clips) {
            sum += (static_cast<uint32_t>(id) >> 24) == kRoadNameClip
                       ? core_.getSegmentClipDuration(id)
                       : sounds_.durationOf(id);
        }
        entry.playTime = sum;
        if (entry.leadTime >= 0) {
            entry.leadTime += sum;
        }
    }
}

// Metres driven while the prompt plays: 3000 ms at a smoothed speed of 20 give 60. The product is
// formed in 64 bits so that it cannot overflow. Other kinds, and prompts without a play time, get
// 0.
int32_t MainLoop::leadOf(const ManeuverRecord& entry) const {
    if (entry.entryKind != ManeuverRecord::kVoice || entry.playTime <= 0) {
        return 0;
    }
    return static_cast<int32_t>(static_cast<int64_t>(entry.playTime) * smoothedSpeed_ / 1000);
}

// The larger bound wins, which is the earlier one on the road. With triggerAt 4500 and a lead of
// 60 the distance gives 4560; a lead time of 8000 ms at speed 20 on a base of 4450 gives 4610, so
// the prompt may start at 4610.
int32_t MainLoop::triggerBoundOf(const ManeuverRecord& entry, int32_t lead) const {
    const int32_t byDistance = entry.triggerAt + lead;
    if (entry.leadTime < 0) {
        return std::max(byDistance, 0);
    }
    const auto byTime = static_cast<int32_t>(
        static_cast<int64_t>(entry.leadTime) * smoothedSpeed_ / 1000 + entry.leadBase);
    return std::max(byDistance, byTime);
}

// remaining shrinks as the vehicle drives. With validFrom 5000, validTo 4400, a lead of 60 and a
// trigger bound of 4560, the entry is due from 4560 down to 4460, and at 4459 its chance is gone.
bool MainLoop::isDue(const ManeuverRecord& entry, int32_t remaining) const {
    const int32_t lead = leadOf(entry);
    // The window's start is the junction before this maneuver: a prompt never starts ahead of
    // it, or at speed the driver hears the next turn before the one in front of him. Only the
    // window's end moves by the lead, so that the prompt is over where the window closes.
    const int64_t upper = static_cast<int64_t>(entry.validFrom);
    const int64_t lower = entry.validTo == ManeuverRecord::kNoLowerBound
                              ? static_cast<int64_t>(entry.validTo)
                              : static_cast<int64_t>(entry.validTo) + lead;
    return lower <= remaining && remaining <= upper && remaining <= triggerBoundOf(entry, lead);
}

void MainLoop::playEntry(ManeuverRecord& entry) {
    // The caller found the player idle, so the prompt is taken.
    (void)core_.playPrompt(entry.clips);
    session_.spokenClips.insert(session_.spokenClips.end(), entry.clips.begin(), entry.clips.end());
    session_.spokenCount += static_cast<int32_t>(entry.clips.size());
    session_.spoken = true;
}

// Goes through the list in order and fires an entry once, after which active is 0. A prompt that
// is held back, or that finds the player busy, stays active and gets another chance on the next
// fix, for as long as its window lasts.
void MainLoop::dispatchAnnouncements(ManeuverList& list, const TrackerStatus& status,
                                     NavStateRecord& record) {
    if (list.used == 0) {
        if (pendingClear_) {
            record.setPicture(SharedRef<Image>());
            pendingClear_ = false;
        }
        return;
    }
    const int32_t remaining = status.remainingDistance;
    bool signFired = false;
    for (int32_t i = 0; i < list.used; ++i) {
        ManeuverRecord& entry = list.entry(i);
        if (entry.active == 0) {
            continue;
        }
        if (!isDue(entry, remaining)) {
            // The symbol after the one just fired becomes the preview of the maneuver to come,
            // unless a next mark is set already. This relies on the entries standing in driving
            // order.
            if (entry.entryKind == ManeuverRecord::kSymbol && signFired &&
                record.peekNextSignMark() == -1) {
                record.setNextSignMark(entry.symbol);
            }
            continue;
        }
        switch (entry.entryKind) {
            case ManeuverRecord::kSign:
                record.setPicture(signPostPicture(entry));
                pendingClear_ = false;
                break;
            case ManeuverRecord::kRoadText:
                record.setText(entry.text);
                break;
            case ManeuverRecord::kVoice:
                supersedePrompt(list, i, status);
                // A dropped prompt is gone; a superseded one waits for its turn.
                if (entry.active == 0 || entry.superseded != 0) {
                    continue;
                }
                if (player_ != nullptr && !player_->isIdle()) {
                    continue;
                }
                playEntry(entry);
                break;
            case ManeuverRecord::kPicture:
                if (renderer_) {
                    renderer_->setManeuvers(&entry.points);
                    if (rendererMode_ == 2) {
                        renderer_->renderManeuver();
                    }
                }
                break;
            case ManeuverRecord::kSymbol:
                // An exit count of 255 stands for none and is passed on as -1.
                record.setMarks(entry.symbol, entry.exitCount == 255 ? -1 : entry.exitCount);
                signFired = true;
                break;
            case ManeuverRecord::kArrival:
                arrive(record);
                break;
            default:
                break;
        }
        entry.active = 0;
        // An entry of the same kind with a larger triggerAt was meant for a place farther back.
        // Once the one at 4500 has fired, one at 5000 is dropped, while one at 4300 still waits.
        for (int32_t k = 0; k < list.used; ++k) {
            ManeuverRecord& other = list.entry(k);
            if (k != i && other.active != 0 && other.entryKind == entry.entryKind &&
                other.triggerAt > entry.triggerAt) {
                other.active = 0;
            }
        }
    }
    if (pendingClear_) {
        record.setPicture(SharedRef<Image>());
        pendingClear_ = false;
    }
}

// Settles whether this prompt may speak now. The higher priority wins, and on a tie the entry
// under judgement gives way. Within one voice class the loser is switched off for good; against
// another class this entry is only held back for the present fix.
void MainLoop::supersedePrompt(ManeuverList& list, int32_t index, const TrackerStatus& status) {
    ManeuverRecord& entry = list.entry(index);
    // Judged anew on every tick: the prompt that held this one back may have played since.
    entry.superseded = 0;
    // Looks ahead to where the vehicle will be when the prompt ends: at 4600 with a lead of 60 the
    // target is 4540. Another prompt with a bound of 4560 falls due while this one plays and so
    // competes; one at 4500 does not.
    const int32_t target =
        status.remainingDistance - (entry.entryKind == ManeuverRecord::kVoice ? leadOf(entry) : 0);
    for (int32_t k = 0; k < list.used; ++k) {
        ManeuverRecord& other = list.entry(k);
        if (k == index || other.active == 0 || other.entryKind != entry.entryKind) {
            continue;
        }
        if (triggerBoundOf(other, leadOf(other)) < target) {
            continue;
        }
        const bool sameGroup = other.voiceClass == entry.voiceClass;
        if (other.priority >= entry.priority) {
            if (sameGroup) {
                entry.active = 0;
            } else {
                entry.superseded = 1;
            }
            return;
        }
        if (sameGroup) {
            other.active = 0;
        }
    }
}

void MainLoop::clearManeuverList(ManeuverList& list) {
    list.reset();
    session_.spokenCount = 0;
    session_.spoken = false;
}

SharedRef<Image> MainLoop::signPostPicture(const ManeuverRecord& entry) {
    // The sign-post segment and its element come from the guidance data: a segment the route
    // does not hold, or one without names or without an element of that kind, has no picture.
    if (entry.signValue == -1 || entry.signValue == 0 || entry.signKind < 0 || !session_.route) {
        return SharedRef<Image>();
    }
    if (session_.route->fillShapeAndNames(entry.signValue, shape_) != RouteData::kFound) {
        return SharedRef<Image>();
    }
    const NameElement* element = shape_.findElement(entry.signKind);
    if (element == nullptr) {
        return SharedRef<Image>();
    }
    return element->image(core_.sysServices());
}

// Starts where current_ ends: inside its last segment when the list stopped partway, otherwise at
// the beginning of the next segment. With no next segment the route is finished and nextPiece_
// stays empty.
void MainLoop::precomputeNextManeuvers() {
    if (current_->pieceIds.empty() || !session_.route) {
        return;
    }
    const int32_t last = current_->pieceIds.back();
    RoutePiece piece;
    piece.kind = RoutePiece::kOnSegment;
    if (current_->lastPieceLimit != ManeuverList::kWholeSegment) {
        piece.segmentId = last;
        piece.distanceM = current_->lastPieceLimit;
    } else {
        if (session_.route->fillSegment(last, segment_) != RouteData::kFound ||
            segment_.nextSegment == 0) {
            return;
        }
        piece.segmentId = segment_.nextSegment;
        piece.distanceM = 0;
    }
    if (engine_.compute(piece, *current_, *nextPiece_, unitSetting_ == 0, true,
                        GuidanceEngine::kAllEntries) != GuidanceEngine::kDone) {
        nextPiece_->reset();
    }
}

// A mark that is already set is kept. Otherwise the first symbol still to come is used, from
// current_ or, when that has none left, from the precomputed list, so that the preview does not
// end with the stretch.
void MainLoop::selectSignMark(NavStateRecord& record) {
    if (record.getNextSignMark() != -1) {
        return;
    }
    for (const ManeuverList* list : {current_.get(), nextPiece_.get()}) {
        for (int32_t i = 0; i < list->used; ++i) {
            const ManeuverRecord& entry = list->entry(i);
            if (entry.entryKind == ManeuverRecord::kSymbol && entry.active != 0) {
                record.setNextSignMark(entry.symbol);
                return;
            }
        }
    }
    record.setNextSignMark(-1);
}

// Puts the way back to the route into the fields that otherwise describe the next maneuver. A
// bearing of 10 with a heading of 350 gives -340, which becomes 20, a little to the right. The
// text is blanked here, so callers must set theirs afterwards.
void MainLoop::setDirectionToRoute(NavStateRecord& record, const TrackerStatus& status) {
    record.setRemainingDistance(-1);
    record.setRemainingTime(-1);
    record.setText(String(u""));
    record.setRoadName(String(u""));
    if (record.peekMarkA() != -1 || record.getMarkB() != -1) {
        record.setMarks(-1, -1);
    }
    record.setNextManeuverDistance(status.distanceToRoute);
    record.setRelativeDirection(intoDegrees(status.bearingToRoute - status.heading));
}

// Answers false while the display should stay as it is, because the finding is too fresh or the
// first reroute of a drive that never reached the route was just requested; true lets the caller
// copy the record. With first set, approach and off-route findings are not waited for, as there is
// no earlier guidance to keep.
bool MainLoop::guideOffRoute(NavStateRecord& record, int32_t status, const TrackerStatus& tracker,
                             bool first, int32_t validFixCount) {
    if (status == kApproaching && !first) {
        ++notOnRoute_;
        if (notOnRoute_ < kOffRouteTicks && validFixCount < kOffRouteTicks) {
            return false;
        }
    }
    if (status != kNoPosition) {
        lostFix_ = 0;
    }
    if (status == kOffRoute && !first) {
        ++notOnRoute_;
        if (notOnRoute_ < kOffRouteTicks) {
            return false;
        }
    }
    if (status != kApproaching && status != kOffRoute && status != kNoPosition) {
        notOnRoute_ = 0;
    }

    switch (status) {
        case kNoPosition: {
            ++lostFix_;
            if (lostFix_ < kLostFixTicks) {
                return false;
            }
            const PositionSource* source = session_.positionSource.get();
            if (source != nullptr && source->isAvailable()) {
                // A source that works but has no fix leaves the last guidance on show and only
                // raises the lost flag. The message is for when there is none to keep: at the
                // start, or when a message stands there already.
                if (!first && record.kind() != NavStateRecord::kKindMessage) {
                    record.setPositionLost(true);
                } else {
                    showGuidanceMessage(record, kTextPositionLost);
                }
            } else if (noFix_ > kNoFixTicks || first) {
                showGuidanceMessage(record, kTextNoPosition);
                noFix_ = 0;
            }
            break;
        }
        case kApproaching:
            record.setKind(NavStateRecord::kKindApproachingRoute);
            setDirectionToRoute(record, tracker);
            record.setText(texts().getText(kTextApproaching));
            break;
        case kOffRoute: {
            // A reroute request holds for a while; when no new route has replaced this one by
            // then (the request failed or went unanswered), the next detection asks again.
            const uint32_t now = clock();
            const bool holding = rerouteRequested_ && now - rerouteClock_ < kRerouteHoldMs;
            // A drive that has been on the route may ask again whenever the hold has run out. One
            // that never reached it gets at most kMaxReroutesOffRoute requests, so that a distant
            // start does not ask for ever.
            if (!settings_.autoRerouteOff() && !holding &&
                (wasOnRoute_ || reroutes_ < kMaxReroutesOffRoute)) {
                rerouteRequested_ = true;
                rerouteClock_ = now;
                if (routeSession_ != nullptr) {
                    routeSession_->recalculate(1);
                }
                if (!wasOnRoute_) {
                    ++reroutes_;
                    return false;
                }
                reroutes_ = 0;
                clearManeuverList(*current_);
                return true;
            }
            // Reached when no request goes out, be it switched off, on hold or used up. A known
            // road nearby still allows a distance and a direction; without one only a message is
            // left.
            if (tracker.nearestSegmentId != 0) {
                record.setKind(NavStateRecord::kKindOffRouteNearRoad);
                setDirectionToRoute(record, tracker);
                const String road = roadNameOf(tracker.nearestSegmentId);
                if (road.isNull() || road.length() == 0) {
                    record.setText(texts().getText(kTextOffRouteNoName));
                } else {
                    record.setText(TextTable::replaceTagInString(texts().getText(kTextOffRouteNear),
                                                                 "<target>", road));
                }
            } else {
                showGuidanceMessage(record, kTextOffRoute);
            }
            break;
        }
        case kRouteEnd:
            if (!first && record.kind() != NavStateRecord::kKindMessage) {
                record.setRouteEnd(true);
            } else {
                showGuidanceMessage(record, kTextRouteEnd);
            }
            break;
        default:
            showGuidanceMessage(record, kTextNoGuidance);
            break;
    }
    // The vehicle is no longer following these maneuvers. Emptying the list keeps their prompts
    // from firing when it returns to the route somewhere else.
    clearManeuverList(*current_);
    return true;
}

// Puts a text in place of guidance. The figures go to -1, and road name and marks are cleared, so
// that nothing of the last maneuver stands beside the message.
void MainLoop::showGuidanceMessage(NavStateRecord& record, int32_t textId) {
    record.setKind(NavStateRecord::kKindMessage);
    record.setMessage(texts().getText(textId));
    record.setNextManeuverDistance(-1);
    record.setRemainingDistance(-1);
    record.setRemainingTime(-1);
    record.setRelativeDirection(-1);
    record.setText(String(u""));
    record.setRoadName(String(u""));
    if (record.peekMarkA() != -1 || record.getMarkB() != -1) {
        record.setMarks(-1, -1);
    }
}

// Watches the source itself, not its fixes. noFix_ counts the ticks on which it is unavailable;
// guideOffRoute reads that count and also sets it back to 0, so a change to one affects the other.
// gpsWasOk_ limits the sound and the message to one per outage.
void MainLoop::watchPosition() {
    const PositionSource* source = session_.positionSource.get();
    if (source != nullptr && source->isAvailable()) {
        gpsWasOk_ = true;
        noFix_ = 0;
        return;
    }
    const int32_t before = noFix_++;
    if (before > kNoFixTicks) {
        if (gpsWasOk_) {
            (void)core_.playSound(kSoundPositionLost);
            core_.showMessage(texts().getText(kTextNoPosition), 3, 5000);
            gpsWasOk_ = false;
        }
        noFix_ = 0;
    }
}

}  // namespace kelvor
