#pragma once
// The route planning handler (handlers 500, 505 and 506, one object each): asks the server for
// the routes between two places, keeps the alternatives it offers, lets the user pick one and
// then walks the chosen route step by step, as an itinerary (mode 0) or on the map one step at
// a time (mode 1) with the detailed view of each step fetched on demand (the current step at
// once, the others in the background in batches of at most five). It finally hands the chosen
// alternative to handler 499 for guidance. The map, details, itinerary, alternatives and
// one-alternative screens (500, 503, 504, 505, 506) read it.
//
// How it uses the navigation handler it is built on:
// - the view status is the base's request state; goToStep's answers (0, 2, -1) and 1 while a
//   step is awaited go there;
// - the request flag is the base's purpose: 1 (kPurposeNavigate) while the plan is shown
//   interactively;
// - the display flag that a current step clears is the base's position-view flag; the redraw
//   flag is its objects-changed flag; the point holder is its marked location; the pending
//   holder is its request in flight (cancelRequest cancels it);
// - a step's view is shown on the map as the base's current target (a copy of the step's
//   record in the base's place record) with screen 500, the base's map screen here;
// - the dialog state is the base's question kind: 0 the avoidance note, 2 the confirmation.
// A step's detail record is a map view (answer 9) whose 16-bit value carries the step's index;
// a type-6 request whose view id reads -1 as a signed 16-bit value is the base's own, not a
// step request. The itinerary rows are itinerary entries: the step's detail index, name, flag
// and value. An alternatives answer with no alternative dismisses the progress, shows the
// handler's message (text 85 when it has none) and adopts nothing. A plan in a mode other
// than 0 and 1 shows no steps after the choice.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/api/RoutePlanRequests.h"
#include "foundation/SharedRef.h"
#include "foundation/String.h"
#include "foundation/StringList.h"
#include "navigation/messages/RouteAlternative.h"
#include "navigation/session/ItineraryEntry.h"
#include "navigation/session/NavigationHandler.h"

namespace kelvor {

class MapRequestMessage;
class UiComponent;

class RoutePlanHandler : public NavigationHandler, public RoutePlanRequests {
public:
    static constexpr int32_t kMapScreen = 500;
    static constexpr int32_t kDetailsScreen = 503;
    static constexpr int32_t kItineraryScreen = 504;
    static constexpr int32_t kAlternativesScreen = 505;
    static constexpr int32_t kAlternativeScreen = 506;
    static constexpr int32_t kMenuScreen = 100;
    static constexpr int32_t kPlanningScreen = 300;
    static constexpr int32_t kNavigationHandlerId = 499;

    static constexpr int32_t kModeNone = -1;
    static constexpr int32_t kModeItinerary = 0;
    static constexpr int32_t kModeMap = 1;

    static constexpr int32_t kAnswerAlternatives = 31;
    static constexpr int32_t kRouteRequestType = 21;
    static constexpr int32_t kMapRequestType = 6;

    static constexpr int32_t kStateAvoidance = 0;
    static constexpr int32_t kStateConfirm = 2;

    static constexpr int32_t kTextConfirm = 65;
    static constexpr int32_t kTextStepOnItsWay = 89;
    static constexpr int32_t kTextCalculating = 137;
    static constexpr int32_t kTextWaiting = 139;
    static constexpr int32_t kTextCalculatingMap = 158;
    static constexpr int32_t kTextYes = 372;
    static constexpr int32_t kTextNo = 373;

    static constexpr int32_t kInteractivePriority = 50;
    static constexpr int32_t kBackgroundPriority = 10;
    static constexpr int32_t kBatchSize = 5;
    static constexpr int32_t kNoteMs = 4000;
    static constexpr int32_t kErrorMs = 6000;
    static constexpr int32_t kErrBrokenAnswer = -2;
    // The route flag a step request carries in itinerary mode.
    static constexpr int32_t kItineraryRouteFlag = 8;

    explicit RoutePlanHandler(Parts parts);
    ~RoutePlanHandler() override;

    void init() override;
    int32_t cancelRequest(int32_t a, int32_t b) override;

    // RoutePlanRequests: the core's planRoute and resetRoutePlan.
    void requestRoute(int32_t mode, const SharedRef<Location>& origin,
                      const SharedRef<Location>& destination) override;
    void reset(int32_t clearDetails) override;

    void onAlternativeChosen(int32_t index);
    void previewAlternative(int32_t index);
    void navigateAlternative(int32_t index);
    void showSteps();
    void openDetails();
    // 0 when the current step's view is shown on the map, -1 (the message set) without one.
    int32_t showSelectedOnMap();
    void showResult(int32_t flag);
    void askConfirm();
    // 0 the step is current; 2 its details are on their way (itinerary mode); -1 on their way
    // in map mode (the status text set) or out of range. A step not yet asked for is asked
    // for first.
    int32_t goToStep(int32_t step, bool interactive);
    int32_t stepBy(bool forward, bool interactive);
    // 0 out of range, else the step's request mark (requesting it when it had none).
    int32_t ensureStepRequested(int32_t step, bool interactive);
    bool hasNextStep() const;
    bool hasPreviousStep() const;

    // What the screens read.
    int32_t mode() const { return mode_; }
    const std::vector<std::unique_ptr<RouteAlternative>>& alternatives() const {
        return alternatives_;
    }
    const RouteAlternative* selected() const { return selected_.get(); }
    // The one-alternative screen's: the selection once chosen, else the previewed entry.
    const RouteAlternative* displayed() const;
    int32_t selectedDistance() const;
    int32_t selectedTime() const;
    String stepName() const;
    int32_t stepLatitude() const;
    int32_t stepLongitude() const;
    bool stepChanged() const { return stepChanged_ != 0; }
    void clearStepChanged() { stepChanged_ = 0; }
    // Set while map 500 shows the destination of a plan without steps; a step made current
    // clears it, and so does the map's back key when it shows the target again.
    bool destinationPreview() const { return destinationPreview_; }
    void clearDestinationPreview() { destinationPreview_ = false; }
    const String& statusText() const { return status_; }
    int32_t noteValue() const { return noteValue_; }
    const StringList& noteLines() const { return noteLines_; }
    const std::vector<std::unique_ptr<ItineraryEntry>>& itineraryRows() const { return rows_; }
    const std::vector<SharedRef<ServerMessage>>& stepRequests() const { return stepRequests_; }
    const SharedRef<ServerMessage>& routeRequest() const { return routeRequest_; }
    // The two places of the last route request (the plan summary shows them).
    const SharedRef<Location>& planOrigin() const { return planOrigin_; }
    const SharedRef<Location>& planDestination() const { return planDestination_; }
    // Leaving the alternatives: the plan no longer stands for the route in use.
    void clearPlanUsed();

    // The listeners.
    void onCancel(int32_t value) override;                  // progress cancelled
    void onAnswer(int32_t first, int32_t second) override;  // choice accepted
    void onClose() override;                                // choice declined
    void onRequestFailed(const SharedRef<ServerMessage>& message, int32_t code,
                         const String& text) override;
    void onAnswer(const SharedRef<ServerMessage>& message, int32_t answerType, ByteStream& stream,
                  int32_t length) override;
    void onRequestDone(const SharedRef<ServerMessage>& message) override;

private:
    void readAlternatives(ByteStream& stream);
    void readStepRecord(const SharedRef<ServerMessage>& message, ByteStream& stream,
                        int32_t length);
    void readMoreData(const SharedRef<ServerMessage>& message, ByteStream& stream, int32_t length);
    void requestSteps(int32_t first, int32_t last, bool interactive);
    // The message as one of this handler's step requests; null for any other.
    const MapRequestMessage* stepRequest(const ServerMessage* message) const;
    // The marks of a step request's range that are still 1 go back to 0.
    void unmarkRange(const ServerMessage* message);
    UiComponent* screen(UiComponent*& kept, int32_t id);
    RouteStep* currentStepOf() const;
    // Resends a message of this handler after a renewed session, once; false when it went
    // again already.
    bool resend(const SharedRef<ServerMessage>& message);

    std::vector<std::unique_ptr<RouteAlternative>> alternatives_;
    std::unique_ptr<RouteAlternative> selected_;
    int32_t previewed_ = 0;
    std::vector<SharedRef<ServerMessage>> stepRequests_;
    SharedRef<ServerMessage> routeRequest_;
    SharedRef<Location> planOrigin_;
    SharedRef<Location> planDestination_;
    UiComponent* itineraryScreen_ = nullptr;
    UiComponent* detailsScreen_ = nullptr;
    UiComponent* alternativesScreen_ = nullptr;
    UiComponent* alternativeScreen_ = nullptr;
    std::vector<std::unique_ptr<ItineraryEntry>> rows_;
    uint8_t stepChanged_ = 0;
    bool destinationPreview_ = false;
    int32_t noteValue_ = 0;
    StringList noteLines_;
    int32_t mode_ = kModeNone;
    String status_;
};

}  // namespace kelvor
