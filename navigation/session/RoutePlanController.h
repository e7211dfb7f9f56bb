#pragma once
// The route planning controller (handler 300): what screen 300 does with the chosen trip, and
// what the core asks before every route planning: whether the route may start at once or a
// start point must be asked for first. It is the requester of the address search that asks
// for a destination or a start point, and gets the chosen place back through onLocationChosen.

#include <cstdint>

#include "core/api/PlaceRequester.h"
#include "core/api/RouteStartConfirm.h"
#include "foundation/SharedRef.h"
#include "foundation/String.h"
#include "ui/HandlerBase.h"

namespace kelvor {

class Location;
class NavSession;
class NavigationSettings;

class RoutePlanController final : public HandlerBase,
                                  public PlaceRequester,
                                  public RouteStartConfirm {
public:
    static constexpr int32_t kHandlerId = 300;
    static constexpr int32_t kScreenId = 300;

    // Why an address search is under way.
    static constexpr int32_t kCodeNone = 0;
    static constexpr int32_t kCodeStart = 2;
    static constexpr int32_t kCodeDestination = 3;
    // A start point is needed before planning: guidance asked with the flag (8), an itinerary
    // or map preview (9), a plain itinerary (10), "Drive from" (14).
    static constexpr int32_t kCodeGuidanceStart = 8;
    static constexpr int32_t kCodePlanStart = 9;
    static constexpr int32_t kCodeItineraryStart = 10;
    static constexpr int32_t kCodeDriveFrom = 14;

    // Planning reasons (the core's route-planning modes).
    static constexpr int32_t kReasonItinerary = 0;
    static constexpr int32_t kReasonOptions = 1;
    static constexpr int32_t kReasonGuidance = 2;
    static constexpr int32_t kReasonPreview = 3;
    static constexpr int32_t kReasonDriveFrom = 4;

    // How fresh a fix must be (s).
    static constexpr int32_t kFixMaxAgeSeconds = 15;

    static constexpr int32_t kTextNoDestination = 77;
    static constexpr int32_t kTextItineraryStart = 82;
    static constexpr int32_t kTextGuidanceStart = 104;
    static constexpr int32_t kTextPlanStart = 105;
    static constexpr int32_t kTextNoPosition = 106;
    static constexpr int32_t kTextStartPrompt = 244;
    static constexpr int32_t kTextDestinationPrompt = 245;
    static constexpr int32_t kMessageKind = 3;
    static constexpr int32_t kMessageMs = 5000;

    // Values of the position state that the header strip follows.
    static constexpr int32_t kStateUnseen = -1;
    static constexpr int32_t kStateNoSource = 0;
    static constexpr int32_t kStateSearching = 1;
    static constexpr int32_t kStateFix = 2;

    RoutePlanController(NavigatorCore& core, NavSession& session,
                        const NavigationSettings& settings);
    ~RoutePlanController() override;

    // RouteStartConfirm: 1 go ahead, 0 a start point is being asked for first.
    int32_t confirmStart(int32_t reason, int32_t flag) override;

    // Asks the address search for a destination.
    void chooseDestination();
    // Clears the answer-pending flag and asks the core to plan: with confirmed set at once
    // (the core's beginRoutePlanning), else after the route question while a route runs.
    void startPlanning(int32_t reason, int32_t flag, int32_t confirmed);
    void showDestinationOnMap();
    void showNearDestination();
    void sendDestination();
    void storeDestination();
    // 1 when the position state differs from the one seen last (which it then remembers).
    int32_t positionStateChanged();
    // The destination row's texts: the place's name (its address when it has none), then its
    // address under a name (empty when the place has only one of them).
    String destinationLabel();
    String destinationLine() const;
    // The address search's texts by the pending code: the destination menu's first line and
    // its title.
    String searchTitle();
    String searchPrompt() const;
    void onLocationChosen(SharedRef<Location> place);
    // "A position is available": the session has a position source and it answers.
    bool positionAvailable() const;
    // Route options 4 to 6 come with a confirmed guidance start only when configuration flag
    // 397 is set too, and no configuration carries that flag: always false.
    bool optionsConfirmed() const;
    void clearAnswerPending() { answerPending_ = false; }

    int32_t pendingCode() const { return pendingCode_; }
    // The answer the next chosen place belongs to. The screen's own actions set theirs; a
    // plain start point (code 2) is asked for only this way.
    void setPendingCode(int32_t code) { pendingCode_ = code; }
    bool answerPending() const { return answerPending_; }
    NavSession& session() const { return session_; }
    const NavigationSettings& settings() const { return settings_; }

    // PlaceRequester, in its order.
    int32_t requestCode() override { return pendingCode_; }
    int32_t requestCodeFor(int32_t first, int32_t second) override;
    int32_t answerMode() override { return 0; }
    int32_t deliverPlace(SharedRef<Location> place) override;
    void onObjectsPicked(const std::vector<SharedRef<Location>>& objects, int32_t count) override;
    void takeValues(int32_t first, int32_t second) override;
    int32_t editPlace(SharedRef<Location> place) override;
    int32_t removePlace(SharedRef<Location> place) override;
    void menuText(String& out, int32_t flag) override;
    String menuTitle(int32_t first, int32_t second) override;

private:
    // The destination checks of the actions that need one: false when the action must not run.
    bool destinationUsable();
    // The address search with this controller as the requester.
    void openSearch();
    int32_t positionState();
    String text(int32_t id) const;

    NavSession& session_;
    const NavigationSettings& settings_;
    int32_t pendingCode_ = kCodeNone;
    bool answerPending_ = false;
    int32_t lastState_ = kStateUnseen;
};

}  // namespace kelvor
