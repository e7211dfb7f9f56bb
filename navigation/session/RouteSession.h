#pragma once
// The server conversation of a guided drive (handler 400): the route request from the current
// position to the destination and its progress dialog, the route taken in parts into the
// navigation session's route data, the session parameters that come with it, recalculation,
// waiting for a position before a start, and the NavHelper that carries the route updates of
// the drive. The core builds one at start-up; the main loop reaches it as its route session.
//
// Two states are kept apart: the navigation session's `state` (0 none, 1 starting, 2 route
// received), which this class drives, and the main loop's `mainLoopState`, which it sets to 1
// when a route request goes out (remembering the state before) and to 2 when a route arrives.
//
// With the online configuration an answer 33 to the route request is an offer of route
// alternatives: the NavHelper's traffic alternatives controller reads it and screen 408 shows it.

#include <cstdint>
#include <memory>

#include "core/api/ProgressCancelListener.h"
#include "core/api/RouteGuidanceControl.h"
#include "core/api/RouteScreenLookup.h"
#include "foundation/SharedRef.h"
#include "foundation/Timer.h"
#include "foundation/TimerListener.h"
#include "navigation/session/RouteSessionLink.h"
#include "net/RequestListener.h"
#include "ui/HandlerBase.h"

namespace kelvor {

class GuidanceRenderer;
class GuidanceRouteRequest;
class Location;
class LocationContext;
class MainLoop;
class NavHelper;
class NavSession;
class NavigationSettings;
class NavigatorCore;
class NetConfigReader;
class NetworManager;
class SoundTable;
class UiComponent;

class RouteSession final : public HandlerBase,
                           public RouteSessionLink,
                           public RequestListener,
                           public TimerListener,
                           public ProgressCancelListener,
                           public RouteScreenLookup,
                           public RouteGuidanceControl {
public:
    static constexpr int32_t kHandlerId = 400;
    static constexpr int32_t kTimerId = 1;
    static constexpr int32_t kTimerPeriodMs = 1000;
    static constexpr int32_t kErrorShowMs = 6000;
    static constexpr int32_t kMessageShowMs = 5000;
    static constexpr int32_t kMessageKind = 3;
    static constexpr int32_t kMinUpdateSeconds = 60;
    // The route request's distance fields.
    static constexpr int32_t kDistanceA = 300;
    static constexpr int32_t kDistanceB = 600;
    // A fix for a start that waits: at most this old (s), after this many fixes.
    static constexpr int32_t kFixAgeSeconds = 15;
    static constexpr int32_t kFixCount = 5;

    // Results of checkEndPoints.
    static constexpr int32_t kEndPointsOk = 0;
    static constexpr int32_t kWaitForPosition = -1;
    static constexpr int32_t kEndPointsRefused = -2;

    // Texts.
    static constexpr int32_t kTextNoOrigin = 82;
    static constexpr int32_t kTextNoDestination = 83;
    static constexpr int32_t kTextSamePlaces = 84;
    static constexpr int32_t kTextNoPosition = 78;
    static constexpr int32_t kTextRouteReceived = 137;
    static constexpr int32_t kTextRecalculating = 138;
    static constexpr int32_t kTextWaitingForPosition = 148;
    static constexpr int32_t kTextRouting = 158;
    static constexpr int32_t kTextRoutingWithTraffic = 159;
    static constexpr int32_t kSoundRecalculation = 12;
    static constexpr int32_t kSoundAlternatives = 23;

    // Answer types.
    static constexpr int32_t kAnswerRouteFirst = 5;
    static constexpr int32_t kAnswerRouteSecond = 6;
    static constexpr int32_t kAnswerNoRoute = 17;
    static constexpr int32_t kAnswerParameters = 18;
    static constexpr int32_t kAnswerAlternatives = 33;
    static constexpr int32_t kAnswerRoutePoints = 36;

    // Failure codes with an action of their own.
    static constexpr int32_t kErrSessionUnknown = -61;
    static constexpr int32_t kErrTrafficRefused = -34;
    static constexpr int32_t kErrNoStart = -40;
    static constexpr int32_t kErrNoDestination = -41;
    static constexpr int32_t kErrNoRoute = -42;

    // What the route session works with, all owned by the core and outliving it.
    struct Parts {
        NavigatorCore& core;
        NavSession& session;
        NavigationSettings& settings;
        const NetConfigReader& netConfig;
        LocationContext& places;
        const SoundTable& sounds;
        // The configuration byte of the core's defaults that route requests carry.
        int32_t defaultsByte = 0;
    };

    explicit RouteSession(Parts parts);
    ~RouteSession() override;
    RouteSession(const RouteSession&) = delete;
    RouteSession& operator=(const RouteSession&) = delete;

    // The handler's operations.
    void attachMainLoop(MainLoop* loop);
    void ensureHelper();
    void stopNavigation(int32_t a, int32_t b);
    void setViewSize(int32_t width, int32_t height, bool force);
    // A drive from the current position.
    void startNavigation(const SharedRef<Location>& destination);
    // RouteSessionLink's stop as well: firstRouteReset set puts the first route back.
    void cancelRoute(int32_t ignored, int32_t firstRouteReset) override;
    [[nodiscard]] int32_t checkEndPoints(const SharedRef<Location>& origin,
                                         const SharedRef<Location>& destination, bool quiet);
    void confirmStart(bool restart, bool second, bool followUp);
    void endRoute();
    // Kinds: 0 a new route, 1 the vehicle left the route, 2 from the route's start.
    void recalculate(int32_t kind) override;
    void requestTrafficUpdate();
    void modeQuery(int32_t key);
    void toggleDisplayMode();
    void itineraryOp(int32_t a, int32_t b);
    void showScreenFor(int32_t id);
    UiComponent* screenFor(int32_t id);

    void sendRouteRequest(const SharedRef<Location>& origin, const SharedRef<Location>& destination,
                          int32_t kind, bool firstRoute);
    void startRoute(const SharedRef<Location>& destination, int32_t kind, bool firstRoute);
    void restartFromEndPoints(int32_t kind, bool firstRoute);
    void requestRouteKind(int32_t choice, int32_t kind, bool fromList);
    void useAlternativeRoute();
    void rerouteFromPosition(int32_t positionA, int32_t positionB);
    // The main loop's record kind while guiding (states 4 and 5), else 4.
    int32_t guidanceState() const;
    void reportDisplayLimits(int32_t a, int32_t b);
    void toggleMute();
    // The guidance screens' day/night command: night mode flips and the renderer takes the
    // palette that goes with it.
    void toggleViewSetting();
    // The media player's mute and idle state, asked only while the sound byte is set.
    bool playerMuted() const;
    bool playerIdle() const;

    // RouteGuidanceControl: the core's route planning starts and stops the drive here. The drive
    // starts from the planned origin (a start point the user chose), or from the current
    // position when none is planned; the caller's value is not used.
    void startGuidance(const SharedRef<Location>& origin, const SharedRef<Location>& destination,
                       int32_t value) override;
    void stopGuidance(int32_t first, int32_t second) override;

    // RouteSessionLink.
    bool requestCancelled() const override { return requestCancelled_; }
    void clearRequestCancelled() override { requestCancelled_ = false; }
    void setRequestFinished() override { requestFinished_ = true; }
    int32_t savedState() const override { return savedLoopState_; }
    void cancelRequest() override;
    bool alternativeRoutePending() const override { return alternativePending_; }
    void startRoute(const SharedRef<Location>& origin, const SharedRef<Location>& destination,
                    bool testDrive) override;
    void arrive() override;
    void setGuidanceStartFlags() override;
    void lowerRequestPriority(int32_t priority) override;
    void expireAlternatives(int32_t pieceId) override;
    void itineraryChanged(int32_t pieceId) override;
    bool sendRouteUpdate(const TrackerStatus& status, int32_t trigger) override;
    bool notice(Notice which) const override;
    void clearNotice(Notice which) override;
    void announceTraffic() override;
    void replayModePrompt() override;
    void guidanceStarts(NavSession& session) override;
    void remainingDistance(int32_t metres) override;

    // RequestListener.
    void onRequestFailed(const SharedRef<ServerMessage>& message, int32_t code,
                         const String& text) override;
    void onAnswer(const SharedRef<ServerMessage>& message, int32_t answerType, ByteStream& stream,
                  int32_t length) override;
    void onRequestDone(const SharedRef<ServerMessage>& message) override;

    // The core's lookups of the drive's screens (503 and 504 give none until route planning
    // has screens of its own).
    UiComponent* lookupRouteScreen(int32_t id, int32_t value) override;
    void showRouteScreen(int32_t id, int32_t value) override;

    // The timer of a start that waits for a position, and the user leaving its dialog.
    int32_t onTimer(int32_t timerId) override;
    void onCancel(int32_t value) override;

    // What the NavHelper, the guidance screens and tests read.
    NavHelper* helper() { return helper_.get(); }
    // The main loop attached, else the core's (the core makes its route session before it
    // may hand over the main loop).
    MainLoop* mainLoop() const;
    // The main loop's renderer as the guidance view laid it out (null before the first guidance
    // view, or in a program without a renderer).
    GuidanceRenderer* mapView() const { return mapView_; }
    NavSession& session() { return session_; }
    NavigationSettings& settings() { return settings_; }
    const SharedRef<ServerMessage>& requestHeld() const { return request_; }
    int32_t lastAnswerType() const { return lastAnswer_; }
    int32_t partCount() const { return partCount_; }
    int32_t routeState() const { return routeState_; }
    bool requestFinished() const { return requestFinished_; }
    bool alternativesDismissed() const { return alternativesDismissed_; }
    // The traffic alternatives controller's list was closed without a pick.
    void dismissAlternatives() { alternativesDismissed_ = true; }
    bool alternativeRequested() const { return alternativeRequested_; }
    bool openPanelOn400() const { return openPanel400_; }
    bool openPanelOn401() const { return openPanel401_; }
    void clearOpenPanelOn400() { openPanel400_ = false; }
    void clearOpenPanelOn401() { openPanel401_ = false; }
    std::pair<int32_t, int32_t> displayLimits() const { return {limitA_, limitB_}; }

private:
    void startNavigationFrom(const SharedRef<Location>& origin,
                             const SharedRef<Location>& destination);
    std::unique_ptr<GuidanceRouteRequest> newRequest() const;
    void fillRequest(GuidanceRouteRequest& request, const SharedRef<Location>& origin,
                     const SharedRef<Location>& destination, int32_t kind, bool firstRoute);
    // The current position into the session's current-position place, so that a route asked
    // from it starts where the vehicle is.
    void placeCurrentPosition();
    void submit(int32_t priority);
    void takeParameters(const GuidanceRouteRequest& request, ByteStream& stream, int32_t length);
    void takeFirstPart(const GuidanceRouteRequest& request, ByteStream& stream);
    void takeSecondPart(ByteStream& stream);
    void takeAlternatives(const GuidanceRouteRequest& request, ByteStream& stream);
    // The route in place: counted, the end points copied, the background map asked for and
    // the view told.
    void routeInPlace();
    void copyEndPoints();
    void restoreSavedState();
    NetworManager* manager() const;
    String text(int32_t id) const;

    NavigatorCore& core_;
    NavSession& session_;
    NavigationSettings& settings_;
    const NetConfigReader& netConfig_;
    LocationContext& places_;
    const SoundTable& sounds_;
    int32_t defaultsByte_;
    MainLoop* loop_ = nullptr;

    // A start that waits for a position: 0 to the stored destination, 1 and 2 again from the
    // stored end points.
    int32_t startMode_ = 0;
    bool followUp_ = false;
    // 0 waiting for a position, 1 request sent.
    int32_t routeState_ = 0;
    int32_t limitA_ = -1;
    int32_t limitB_ = -1;
    bool limitsReported_ = false;
    int32_t partCount_ = 0;
    std::unique_ptr<NavHelper> helper_;
    std::unique_ptr<Timer> timer_;
    int32_t lastAnswer_ = 0;
    SharedRef<ServerMessage> request_;
    // The last message handed to the request sender after an unknown session: it is sent
    // again once, not over and over.
    SharedRef<ServerMessage> resent_;
    GuidanceRenderer* mapView_ = nullptr;
    int32_t savedState_ = 0;
    int32_t savedLoopState_ = 0;
    bool alternativesDismissed_ = false;
    bool requestCancelled_ = false;
    bool alternativePending_ = false;
    bool alternativeRequested_ = false;
    bool requestFinished_ = false;
    bool openPanel400_ = false;
    bool openPanel401_ = false;
    int32_t viewWidth_ = 0;
    int32_t viewHeight_ = 0;
};

}  // namespace kelvor
