/*
 * Builds the itinerary step by step, at most one entry per run of the task. A step hands the
 * walk's position to the guidance engine, fillEntry turns the answer into entry_ and notes its
 * start in starts_, and advance moves the walk to where that answer ends. Both start and setEngine
 * have to be called before a step can produce an entry. The flags running_, stopRequest_ and
 * registered_ tie start, restart and step together, while record_ and shape_ are scratch space
 * that the helpers overwrite.
 */
#include "navigation/session/ItineraryHandler.h"

#include <algorithm>

#include "core/api/NavigatorCore.h"
#include "foundation/Scheduler.h"
#include "foundation/TextTable.h"
#include "guidance/GuidanceEngine.h"
#include "guidance/ManeuverRecord.h"
#include "guidance/NavSession.h"
#include "guidance/Polyline.h"
#include "guidance/RouteData.h"
#include "navigation/session/NavigationSettings.h"
#include "ui/UiComponent.h"

namespace kelvor {

ItineraryHandler::ItineraryHandler(Parts parts)
    : HandlerBase(parts.core, kHandlerId),
      Task("ItineraryHandler"),
      core_(parts.core),
      session_(parts.session),
      settings_(parts.settings),
      previous_(std::make_unique<ManeuverList>()),
      current_(std::make_unique<ManeuverList>()) {
    clearAll();
}

ItineraryHandler::~ItineraryHandler() {
    if (scheduler() != nullptr) {
        scheduler()->removeTask(*this);
    }
}

void ItineraryHandler::clearAll() {
    previous_->reset();
    current_->reset();
    record_.reset();
    shape_.reset();
    entry_.reset();
}

void ItineraryHandler::show(UiComponent* screen, int32_t) {
    start();
    screen_ = screen;
    core_.showScreen(screen);
}

// A walk that has reached the destination is not repeated unless the route preference has changed
// since, because restart then lowers destinationReached_. When a stop was requested but the task
// has not run yet, it is still registered and is reused, not added a second time.
void ItineraryHandler::start() {
    // A start while the walk still runs does nothing, unless that walk was told to end: then
    // the itinerary begins afresh instead of being swallowed by the ending task.
    if (!registered_ || stopRequest_) {
        if (preference_ != settings_.routePreference()) {
            restart();
        }
        running_ = false;
        if (!destinationReached_) {
            running_ = true;
            distance_ = 0;
            const TrackerStatus& status = session_.trackerStatus;
            walk_.kind = RoutePiece::kOnSegment;
            if (status.status == TrackerStatus::Kind::kOnRoute ||
                status.status == TrackerStatus::Kind::kCarriedOn) {
                walk_.segmentId = status.segmentId;
                walk_.distanceM = std::max(status.distanceIn, 0);
            } else {
                walk_.segmentId = session_.route ? session_.route->value13() : 0;
                walk_.distanceM = session_.route ? session_.route->total4() : 0;
            }
            // The first segment counts as visited from the outset, so a route that leads back to
            // it ends the walk in advance.
            visited_.restart();
            (void)visited_.visit(walk_.segmentId);
            // A new walk: the lists of an earlier one would make its first piece look done.
            previous_->reset();
            current_->reset();
            entryCounter_ = 0;
            starts_.clear();
            changes_ = 0;
            flag_ = 0;
            stopRequest_ = false;
            if (!registered_) {
                core_.scheduler().addTask(*this, kPriority);
                registered_ = true;
            }
            wake();
        }
    }
    preference_ = settings_.routePreference();
}

// Raises the stop flag and empties the data but leaves the task registered; it goes at its next
// step, unless start runs first and takes the flag back.
void ItineraryHandler::restart() {
    running_ = false;
    stopRequest_ = true;
    distance_ = 0;
    destinationReached_ = false;
    starts_.clear();
    clearAll();
}

void ItineraryHandler::stop() {
    running_ = false;
    destinationReached_ = false;
    distance_ = 0;
    endTask();
    (void)core_.goBack(1);
}

void ItineraryHandler::endTask() {
    if (scheduler() != nullptr) {
        scheduler()->removeTask(*this);
    }
    registered_ = false;
}

// A destination, a dead end or a stop request takes the task out of the scheduler. An engine
// failure sets no notice bit, so the screen is not refreshed for it, whereas an entry that the
// walk cannot get past is still announced.
int32_t ItineraryHandler::step() {
    int32_t notice = 0;
    bool ended = false;
    if (stopRequest_) {
        notice |= kNoticeStopped;
    } else if (running_) {
        current_->reset();
        const int32_t result = engine_ == nullptr ? GuidanceEngine::kNoRouteData
                                                  : engine_->compute(walk_, *previous_, *current_,
                                                                     true, false, kEntryKinds);
        if (result == GuidanceEngine::kDone && !current_->pieceIds.empty()) {
            fillEntry(*current_);
            bool destination = false;
            for (int32_t i = 0; i < current_->used; ++i) {
                destination |= current_->entry(i).entryKind == ManeuverRecord::kArrival;
            }
            if (destination) {
                destinationReached_ = true;
                notice |= kNoticeEntry | kNoticeDestination;
            } else {
                notice |= kNoticeEntry;
            }
            // After the swap previous_ is the list just made: advance reads it now, and the engine
            // gets it as the preceding list on the next step.
            std::swap(previous_, current_);
            ended = !destination && !advance(*previous_);
        } else {
            // A failure, or an answer that does not move the walk on, ends the itinerary.
            ended = true;
        }
    } else {
        entry_.reset(ItineraryEntry::kNone);
        entry_.names = core_.textTable().getText(kTextNotRunning);
        notice |= kNoticeIdle;
    }
    changes_ = notice;
    if (notice != 0 && screen_ != nullptr) {
        screen_->refresh();
    }
    if ((notice & kNoticeDestination) != 0 || ended || stopRequest_) {
        running_ = running_ && !ended && (notice & kNoticeDestination) == 0;
        endTask();
        return kWaitForWake;
    }
    return kRunAgain;
}

int32_t ItineraryHandler::takeChanges() {
    const int32_t changes = changes_;
    changes_ = 0;
    return changes;
}

int32_t ItineraryHandler::currentIndex() const {
    const TrackerStatus& status = session_.trackerStatus;
    const RouteData* route = session_.route.get();
    if (route == nullptr || (status.status != TrackerStatus::Kind::kOnRoute &&
                             status.status != TrackerStatus::Kind::kCarriedOn)) {
        return -1;
    }
    SegmentRecord record;
    if (route->fillSegment(status.segmentId, record) != RouteData::kFound) {
        return -1;
    }
    // On a segment that starts 5000 metres before the route's end, a vehicle 200 metres in is at
    // 4800. With starts of 6000, 5000 and 4500 the loop below ends on index 1.
    const int32_t vehicle = record.remainingDistance - std::max(status.distanceIn, 0);
    // The entries start ever nearer the end: the last one still at or before the vehicle.
    int32_t found = -1;
    for (size_t i = 0; i < starts_.size(); ++i) {
        if (starts_[i] >= vehicle) {
            found = static_cast<int32_t>(i);
        }
    }
    return found;
}

int32_t ItineraryHandler::entryStart(const ManeuverList& list) {
    const RouteData* route = session_.route.get();
    const int32_t first = list.pieceIds.front();
    if (route == nullptr || route->fillSegment(first, record_) != RouteData::kFound) {
        return -1;
    }
    // walk_ is still the position this list was computed from, because advance runs after
    // fillEntry. A walk 400 metres into a segment that starts at 3000 gives 2600.
    return record_.remainingDistance - (first == walk_.segmentId ? walk_.distanceM : 0);
}

void ItineraryHandler::fillEntry(const ManeuverList& list) {
    entry_.reset(ItineraryEntry::kNone);
    // Stored even when it is -1, so that positions in starts_ stay equal to the entry indexes
    // given out below.
    starts_.push_back(entryStart(list));
    for (int32_t i = 0; i < list.used; ++i) {
        const ManeuverRecord& maneuver = list.entry(i);
        if (maneuver.entryKind == ManeuverRecord::kRoadText && !maneuver.text.isNull()) {
            // Each text of the stretch on a line of its own: the road's name and the arrival
            // would otherwise run together ("Church LaneYou have arrived.").
            if (entry_.names.length() > 0 && maneuver.text.length() > 0) {
                entry_.names.append(u"\n");
            }
            entry_.names.append(maneuver.text);
        } else if (maneuver.entryKind == ManeuverRecord::kSymbol &&
                   entry_.signValue == ItineraryEntry::kNone) {
            entry_.signValue = maneuver.symbol;
        }
    }
    entry_.distance = entryDistance(list);
    entry_.index = entryCounter_++;
}

// Needs a list with at least one piece, which step has checked. The length runs from the start of
// the first piece to the start of the last: 3000 and 1800 metres left make 1200. A single piece
// offers no such difference, so its shape is measured.
int32_t ItineraryHandler::entryDistance(const ManeuverList& list) {
    const RouteData* route = session_.route.get();
    if (route == nullptr) {
        return 0;
    }
    if (list.pieceCount() < 2) {
        return route->fillShape(list.pieceIds.front(), shape_) == RouteData::kFound
                   ? Polyline::length(&shape_)
                   : 0;
    }
    if (route->fillSegment(list.pieceIds.front(), record_) != RouteData::kFound) {
        return 0;
    }
    const int32_t first = record_.remainingDistance;
    if (route->fillSegment(list.pieceIds.back(), record_) != RouteData::kFound) {
        return 0;
    }
    return std::max(first - record_.remainingDistance, 0);
}

// Pieces visited before are let through in the loop, since the segment the walk stands on was
// marked when the walk got there. A circle is caught further down, by the visit to the next
// segment.
bool ItineraryHandler::advance(const ManeuverList& list) {
    for (const int32_t id : list.pieceIds) {
        if (!visited_.hasVisited(id) && visited_.visit(id) != RouteWalk::Step::kNew) {
            return false;
        }
    }
    const int32_t last = list.pieceIds.back();
    RoutePiece next;
    next.kind = RoutePiece::kOnSegment;
    // A list that stops inside its last piece goes on from there: a limit of 300 on segment 42
    // gives segment 42 at 300 metres. Otherwise the walk goes to the start of the following
    // segment, and 0 there means that the route has no more.
    if (list.lastPieceLimit != ManeuverList::kWholeSegment) {
        next.segmentId = last;
        next.distanceM = list.lastPieceLimit;
        // Further into the same segment, or the walk stands still.
        if (last == walk_.segmentId && next.distanceM <= walk_.distanceM) {
            return false;
        }
    } else {
        const RouteData* route = session_.route.get();
        if (route == nullptr || route->fillSegment(last, record_) != RouteData::kFound ||
            record_.nextSegment == 0) {
            return false;
        }
        next.segmentId = record_.nextSegment;
        next.distanceM = 0;
    }
    if (next.segmentId != last && visited_.visit(next.segmentId) != RouteWalk::Step::kNew) {
        return false;
    }
    walk_ = next;
    return true;
}

}  // namespace kelvor
