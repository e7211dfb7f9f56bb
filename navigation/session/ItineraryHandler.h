#pragma once
// The itinerary of the current route (handler 405, and the task "ItineraryHandler"): each run of
// the task asks the guidance engine for the maneuvers of the next piece of the route, turns them
// into one entry and tells the itinerary screen, until the destination, an engine failure, a walk
// that does not move on, or a stop.
//
// The walk position is a route piece (segment and distance into it); it starts where the tracker
// last placed the vehicle on the route, else at the route's start, and moves to the first piece
// the last list does not cover. A piece the walk reached before ends it: route data that leads
// in a circle would otherwise make entries for ever.
//
// The itinerary screen reads the notice bits of the last step as its change bits (takeChanges):
// 1 the walk was told to stop (start the list again), 2 idle (the entry holds text 146, index
// -1), 4 a new entry, 8 the destination. It keeps its list-ready and done flags here, sets the
// stop flag when it leaves (requestStop) and closes the itinerary through close. The entry the
// vehicle is on (currentIndex) comes from where each entry starts: the remaining distance at
// its first piece.

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/Task.h"
#include "guidance/ManeuverList.h"
#include "guidance/RoutePiece.h"
#include "guidance/RouteWalk.h"
#include "guidance/SegmentRecord.h"
#include "guidance/SegmentShape.h"
#include "navigation/session/ItineraryEntry.h"
#include "ui/HandlerBase.h"

namespace kelvor {

class GuidanceEngine;
class NavSession;
class NavigationSettings;
class NavigatorCore;
class UiComponent;

class ItineraryHandler final : public HandlerBase, public Task {
public:
    static constexpr int32_t kHandlerId = 405;
    static constexpr int32_t kPriority = 5;
    // The entry kinds the itinerary asks for: road texts, symbols and the destination.
    static constexpr int32_t kEntryKinds = 25;
    static constexpr int32_t kTextNotRunning = 146;
    // Notice bits of a step.
    static constexpr int32_t kNoticeStopped = 1;
    static constexpr int32_t kNoticeIdle = 2;
    static constexpr int32_t kNoticeEntry = 4;
    static constexpr int32_t kNoticeDestination = 8;

    struct Parts {
        NavigatorCore& core;
        NavSession& session;
        const NavigationSettings& settings;
    };

    explicit ItineraryHandler(Parts parts);
    ~ItineraryHandler() override;

    void clearAll();
    // start, then the screen is kept and shown.
    void show(UiComponent* screen, int32_t b);
    void start();
    const ItineraryEntry& currentEntry() const { return entry_; }
    // Ends the running walk at its next step and forgets what it made.
    void restart();
    // Ends the walk at once and leaves the screen.
    void stop();
    void addDistance(int32_t value) { distance_ += value; }
    void setEngine(GuidanceEngine* engine) { engine_ = engine; }
    // The screen told of new entries (not owned).
    void setScreen(UiComponent* screen) { screen_ = screen; }

    // The notice bits of the last step, once: a second call answers 0.
    int32_t takeChanges();
    bool listReady() const { return listReady_; }
    void setListReady(bool ready) { listReady_ = ready; }
    bool done() const { return done_; }
    void setDone(bool done) { done_ = done; }
    // The next step ends the task without an entry.
    void requestStop() { stopRequest_ = true; }
    bool stopRequested() const { return stopRequest_; }
    // Leaves the itinerary: stop.
    void close() { stop(); }
    // The last entry that starts at or before the vehicle (the tracker's place on the route);
    // -1 without a tracker position on the route or before the first entry.
    int32_t currentIndex() const;

    int32_t run() override { return step(); }
    int32_t step();

    bool running() const { return running_; }
    bool destinationReached() const { return destinationReached_; }
    bool taskRegistered() const { return registered_; }
    int32_t entryCounter() const { return entryCounter_; }
    int32_t distanceCounter() const { return distance_; }
    RoutePiece walkPosition() const { return walk_; }

private:
    void fillEntry(const ManeuverList& list);
    // The remaining distance where the walk's piece of list begins; -1 when it cannot be read.
    int32_t entryStart(const ManeuverList& list);
    int32_t entryDistance(const ManeuverList& list);
    // Moves the walk past list; false when the walk cannot move on.
    bool advance(const ManeuverList& list);
    void endTask();

    NavigatorCore& core_;
    NavSession& session_;
    const NavigationSettings& settings_;
    ItineraryEntry entry_;
    bool running_ = false;
    bool destinationReached_ = false;
    int32_t entryCounter_ = 0;
    uint8_t flag_ = 0;
    bool stopRequest_ = false;
    int32_t distance_ = 0;
    std::unique_ptr<ManeuverList> previous_;
    std::unique_ptr<ManeuverList> current_;
    RoutePiece walk_;
    RouteWalk visited_;
    GuidanceEngine* engine_ = nullptr;
    SegmentRecord record_;
    SegmentShape shape_;
    UiComponent* screen_ = nullptr;
    bool registered_ = false;
    int32_t preference_ = -1;
    int32_t changes_ = 0;
    bool listReady_ = false;
    bool done_ = false;
    // Per entry index: the remaining distance at its start.
    std::vector<int32_t> starts_;
};

}  // namespace kelvor
