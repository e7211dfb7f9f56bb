#pragma once
// The "Main Loop" task that drives a whole navigation: on every run it takes the newest fix of
// the position source, has the route tracker place it on the route, moves the navigation state
// on, keeps the maneuver lists current and fires the announcements the vehicle has reached
// (spoken prompts, texts, pictures, arrival), fills the display record the guidance screens draw
// from and feeds the renderer. Beside that it keeps the backlight on while navigating, stores
// the last valid position every minute, has the audit saved, gives spare time to the saving of
// the settings and closes the network session when the program has been idle long enough.
//
// It is the engine's context (texts, sound pack, pool parameter, event warnings), the
// renderer's listener, the listener of the avoidance question and of its two timers.
//
// Tracker verdicts reach the state machine and the guidance step as the status these test
// (statusForTick): 1 and 4 on the route, 2 approaching it, 3 off it, 5 route end reached,
// 6 no position, 7 no route. The tracker's "lost" (5) counts as off the route while the fix is
// usable, else as no position; an on-route verdict on one of the route's end segments with
// nothing left to drive is the route's end.

#include <cstdint>
#include <functional>
#include <memory>

#include "core/api/DialogListener.h"
#include "foundation/String.h"
#include "foundation/Task.h"
#include "foundation/Timer.h"
#include "foundation/TimerListener.h"
#include "guidance/GuidanceContext.h"
#include "guidance/GuidanceEngine.h"
#include "guidance/ManeuverList.h"
#include "guidance/NavStateRecord.h"
#include "guidance/ProjectionHelper.h"
#include "guidance/RouteTracker.h"
#include "guidance/SegmentRecord.h"
#include "guidance/SegmentShape.h"
#include "guidance/TrackerStatus.h"
#include "navigation/session/GuidanceRenderer.h"
#include "navigation/session/RenderListener.h"

namespace kelvor {

class NavSession;
class NavigatorCore;
class NavigationSettings;
class RouteSessionLink;
class SoundPlayer;
class SoundTable;
class TextSource;

class MainLoop final : public Task,
                       public GuidanceContext,
                       public RenderListener,
                       public DialogListener,
                       public TimerListener {
public:
    using RendererFactory = std::function<std::unique_ptr<GuidanceRenderer>()>;

    static constexpr int32_t kPriority = 5;
    static constexpr int32_t kPositionTimer = 1;
    static constexpr int32_t kPositionPeriodMs = 60000;
    static constexpr int32_t kAuditTimer = 2;
    static constexpr int32_t kAuditPeriodMs = 59000;
    static constexpr int32_t kNoDeadline = 0x7ffffff;
    // The next run aims at this long after a fix: a receiver sends one a second.
    static constexpr int32_t kFixPeriodMs = 1005;
    static constexpr int32_t kFirstFixTimeoutMs = 1500;
    static constexpr int32_t kFixTimeoutMs = 1000;
    static constexpr int32_t kBackoffStepMs = 50;
    static constexpr int32_t kMaxBackoffMs = 500;
    static constexpr int32_t kMinDelayMs = 50;
    // Spare time above this goes to the saving of the settings.
    static constexpr int32_t kSaveThresholdMs = 300;
    static constexpr int32_t kReportOverdueMs = -10000;
    static constexpr int32_t kState3DelayMs = 500;
    static constexpr int32_t kArrivedRestartMs = 10000;
    // How long a reroute request holds before a still-off-route vehicle asks again.
    static constexpr uint32_t kRerouteHoldMs = 30000;
    static constexpr int32_t kMaxReroutesOffRoute = 5;
    static constexpr int32_t kOffRouteTicks = 7;
    static constexpr int32_t kLostFixTicks = 14;
    static constexpr int32_t kNoFixTicks = 8;

    // Navigation states (NavSession::mainLoopState).
    static constexpr int32_t kIdle = 0;
    static constexpr int32_t kRouteRequested = 1;
    static constexpr int32_t kRouteReceived = 2;
    static constexpr int32_t kWaitingFirstFix = 3;
    static constexpr int32_t kStartingGuidance = 4;
    static constexpr int32_t kGuiding = 5;
    static constexpr int32_t kArrived = 6;

    // Statuses of statusForTick.
    static constexpr int32_t kOnRoute = 1;
    static constexpr int32_t kApproaching = 2;
    static constexpr int32_t kOffRoute = 3;
    static constexpr int32_t kCarriedOn = 4;
    static constexpr int32_t kRouteEnd = 5;
    static constexpr int32_t kNoPosition = 6;

    // The guidance state the screens and the map follow: the display record's kind while
    // guidance starts or runs, else plain driving. While the vehicle approaches the route the
    // map shows the overview; otherwise it follows the vehicle.
    static constexpr int32_t kGuidanceApproaching = NavStateRecord::kKindApproachingRoute;

    // Texts and sounds.
    static constexpr int32_t kTextNoPosition = 81;
    static constexpr int32_t kTextNoGuidance = 262;
    static constexpr int32_t kTextApproaching = 582;
    static constexpr int32_t kTextOffRouteNoName = 583;
    static constexpr int32_t kTextOffRouteNear = 584;
    static constexpr int32_t kTextOffRoute = 585;
    static constexpr int32_t kTextRouteEnd = 586;
    static constexpr int32_t kTextPositionLost = 587;
    static constexpr int32_t kSoundPositionLost = 14;
    // The route session's notices: the route changed, it did not, rerouted around traffic.
    static constexpr int32_t kSoundRouteChanged = 28;
    static constexpr int32_t kSoundRouteUnchanged = 29;
    static constexpr int32_t kSoundRerouted = 41;
    static constexpr int32_t kScreenMenu = 100;
    static constexpr int32_t kScreenRoutePlanning = 300;

    // What the main loop works with, all owned by the core and outliving it. The player and the
    // renderer factory may be null (no prompts; no renderer, every renderer call skipped).
    struct Parts {
        NavigatorCore& core;
        NavSession& session;
        NavigationSettings& settings;
        const SoundTable& sounds;
        SoundPlayer* player = nullptr;
        String languageCode;
        RendererFactory rendererFactory;
    };

    explicit MainLoop(Parts parts);
    ~MainLoop() override;
    MainLoop(const MainLoop&) = delete;
    MainLoop& operator=(const MainLoop&) = delete;

    // Prepares, chooses the position source, arms the two timers, fetches the route session
    // (handler 400) and registers the task, ready to run.
    void start();
    void prepare();
    void createRenderer();
    // The renderer laid out for a guidance view of that size (null without one).
    GuidanceRenderer* configureRenderer(int32_t width, int32_t height, bool withGuidance);
    void choosePositionSource();
    // A route arrived or ended.
    void resetRoute(bool flag);
    // The program became active again.
    void stampTime(int32_t first, int32_t second);
    // The route session; also set by start from handler 400 when that handler is one.
    void attachRouteSession(RouteSessionLink* link) { routeSession_ = link; }
    // The periodic report's accumulator (ms until the next report).
    void setNextUpdateTime(int32_t ms) { accumulator_ = ms; }

    // The task step: the delay to the next run.
    int32_t run() override { return step(); }
    int32_t step();
    // One navigation tick at clock now: the least delay it wants, -1 for none.
    int32_t tick(uint32_t now);
    void startGuidance(uint32_t now);
    void openGuidanceScreen();
    void finishRouteRequest();
    void updateBacklight();
    // 0..4: the display record's kind while guidance starts or runs, 4 otherwise.
    int32_t guidanceState() const;

    // Listeners.
    int32_t onTimer(int32_t timerId) override;
    void onRendered(int32_t first, int32_t second) override;
    void onChoiceAccepted();
    void onChoiceDeclined();
    void onAnswer(int32_t, int32_t) override { onChoiceAccepted(); }
    void onClose() override { onChoiceDeclined(); }

    // The engine's context.
    const TextSource& texts() const override;
    const SoundTable& soundTable() const override { return sounds_; }
    int32_t poolParameter() const override { return kPoolParameter; }
    bool eventWarningsEnabled() const override { return eventWarnings_; }
    void setEventWarnings(bool on) { eventWarnings_ = on; }

    // The guidance step.
    // The status the tick works with for the tracker's verdict on the current fix.
    int32_t statusForTick(const TrackerStatus& status) const;
    void smoothSpeed(int32_t status, const TrackerStatus& tracker);
    void guideOnRoute(NavStateRecord& record, const TrackerStatus& status, bool withManeuvers,
                      bool first);
    // 1 when a new maneuver list was taken, 0 otherwise.
    int32_t updateManeuvers(const TrackerStatus& status);
    void measurePromptDurations(ManeuverList& list);
    void dispatchAnnouncements(ManeuverList& list, const TrackerStatus& status,
                               NavStateRecord& record);
    void supersedePrompt(ManeuverList& list, int32_t index, const TrackerStatus& status);
    void clearManeuverList(ManeuverList& list);
    SharedRef<Image> signPostPicture(const ManeuverRecord& entry);
    void precomputeNextManeuvers();
    void selectSignMark(NavStateRecord& record);
    // Whether the record was updated.
    bool guideOffRoute(NavStateRecord& record, int32_t status, const TrackerStatus& tracker,
                       bool first, int32_t validFixCount);
    void showGuidanceMessage(NavStateRecord& record, int32_t textId);
    void watchPosition();

    // What the route session, the itinerary and tests read.
    ProjectionHelper& projection() { return projection_; }
    GuidanceEngine& engine() { return engine_; }
    RouteTracker& tracker() { return tracker_; }
    NavStateRecord& record() { return record_; }
    int32_t smoothedSpeed() const { return smoothedSpeed_; }
    ManeuverList& currentList() { return *current_; }
    ManeuverList& nextPieceList() { return *nextPiece_; }
    GuidanceRenderer* renderer() { return renderer_.get(); }
    int32_t rendererMode() const { return rendererMode_; }
    int32_t backoff() const { return backoff_; }
    int32_t fixTimeout() const { return fixTimeout_; }
    int32_t accumulator() const { return accumulator_; }
    int32_t lastStatus() const { return lastStatus_; }
    bool farFlag() const { return far_; }
    void setRunning(bool running) { running_ = running; }

private:
    // The pool parameter of the engine's segment pools: no segment id reaches it.
    static constexpr int32_t kPoolParameter = 0x40000000;

    int32_t leadOf(const ManeuverRecord& entry) const;
    int32_t triggerBoundOf(const ManeuverRecord& entry, int32_t lead) const;
    bool isDue(const ManeuverRecord& entry, int32_t remaining) const;
    void playEntry(ManeuverRecord& entry);
    String roadNameOf(int32_t segmentId);
    void setDirectionToRoute(NavStateRecord& record, const TrackerStatus& status);
    void copyMotion(const TrackerStatus& status);
    void arriveAtRouteEnd();
    // The arrival state, with the arrival text shown.
    void arrive(NavStateRecord& record);
    void tickArrived(int32_t& result);
    bool isTestDrive() const;
    uint32_t clock() const;

    NavigatorCore& core_;
    NavSession& session_;
    NavigationSettings& settings_;
    const SoundTable& sounds_;
    SoundPlayer* player_;
    RendererFactory rendererFactory_;
    RouteSessionLink* routeSession_ = nullptr;
    bool eventWarnings_ = false;

    int32_t accumulator_ = 0;
    int32_t smoothedSpeed_ = 0;
    bool idle_ = true;
    uint32_t idleStamp_ = 1;
    bool running_ = true;

    SegmentShape shape_;
    SegmentRecord segment_;
    ProjectionHelper projection_;
    RouteTracker tracker_;
    GuidanceEngine engine_;
    std::unique_ptr<ManeuverList> current_;
    std::unique_ptr<ManeuverList> upcoming_;
    std::unique_ptr<ManeuverList> nextPiece_;
    NavStateRecord record_;

    uint32_t takenFixCount_ = 0;
    int32_t lastPieceId_ = -1;
    std::unique_ptr<GuidanceRenderer> renderer_;
    int32_t rendererMode_ = 0;
    std::unique_ptr<Timer> positionTimer_;
    std::unique_ptr<Timer> auditTimer_;
    int32_t unitSetting_ = 0;
    int32_t backlight_ = 0;
    int32_t nearThreshold_ = 750;
    int32_t farThreshold_ = 1000;
    bool far_ = false;

    bool gpsWasOk_ = false;
    bool arrivalShown_ = false;
    bool rerouteRequested_ = false;
    uint32_t rerouteClock_ = 0;
    bool wasOnRoute_ = false;
    bool pendingClear_ = false;
    bool hadValidFix_ = false;

    int32_t backoff_ = 0;
    int32_t lastDelay_ = 0;
    uint32_t lastClock_ = 0;
    int32_t fixTimeout_ = kFirstFixTimeoutMs;
    bool hasLastClock_ = false;

    int32_t notOnRoute_ = 0;
    int32_t lostFix_ = 0;
    int32_t noFix_ = 0;
    int32_t reroutes_ = 0;
    int32_t cycle_ = 0;
    uint32_t state3StartFix_ = 0;

    // The status of the current tick (statusForTick), and whether a guidance step ran in it.
    int32_t lastStatus_ = 0;
    bool ranGuidance_ = false;
};

}  // namespace kelvor
