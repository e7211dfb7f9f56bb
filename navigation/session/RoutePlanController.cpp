#include "navigation/session/RoutePlanController.h"

#include <utility>

#include "core/api/NavigatorCore.h"
#include "foundation/Location.h"
#include "foundation/PositionSource.h"
#include "foundation/TextTable.h"
#include "guidance/NavSession.h"
#include "navigation/session/NavigationSettings.h"

namespace kelvor {

namespace {

constexpr int32_t kKindHere = NavSession::kKindCurrentPosition;
// The place kinds that carry a text of their own to send: stored and rich places.
constexpr int32_t kKindRich = 15;
constexpr int32_t kTextNoPlace = 263;

}  // namespace

RoutePlanController::RoutePlanController(NavigatorCore& core, NavSession& session,
                                         const NavigationSettings& settings)
    : HandlerBase(core, kHandlerId), session_(session), settings_(settings) {}

RoutePlanController::~RoutePlanController() = default;

String RoutePlanController::text(int32_t id) const { return owner().textTable().getText(id); }

// The navigation session's position check: a position source that is there and answers.
bool RoutePlanController::positionAvailable() const {
    const PositionSource* source = session_.positionSource.get();
    return source != nullptr && source->isAvailable();
}

// Flag 397 of the configuration is never set (no configuration item carries it), so the
// options never come confirmed, whatever item 6 says.
bool RoutePlanController::optionsConfirmed() const {
    constexpr bool kFlag397 = false;
    return settings_.routeOptionsOffered() && kFlag397;
}

int32_t RoutePlanController::confirmStart(int32_t reason, int32_t flag) {
    const Location* origin = session_.origin.get();
    const bool fromHere = origin != nullptr && origin->kind == kKindHere;
    const bool fix = owner().getCurrentFixQuiet(kFixMaxAgeSeconds, false);
    if (answerPending_) {
        // The planning resumed after a start point was asked for.
        answerPending_ = false;
        return fromHere && !fix ? 0 : 1;
    }
    if (!fromHere) {
        return 1;
    }
    const bool needsStart = reason == kReasonItinerary || reason == kReasonPreview ||
                            reason == kReasonDriveFrom || (reason == kReasonOptions && !fix);
    if (flag == 0 && !needsStart) {
        return 1;
    }
    answerPending_ = true;
    if (flag != 0) {
        pendingCode_ = kCodeGuidanceStart;
    } else if (reason == kReasonOptions || reason == kReasonPreview) {
        pendingCode_ = kCodePlanStart;
    } else if (reason == kReasonItinerary) {
        pendingCode_ = kCodeItineraryStart;
    } else {
        pendingCode_ = kCodeDriveFrom;
    }
    openSearch();
    return 0;
}

void RoutePlanController::chooseDestination() {
    pendingCode_ = kCodeDestination;
    openSearch();
}

void RoutePlanController::startPlanning(int32_t reason, int32_t flag, int32_t confirmed) {
    answerPending_ = false;
    // Confirmed: the caller settled the route question already, so the core plans at once.
    if (confirmed != 0) {
        owner().beginRoutePlanning(reason, flag);
    } else {
        owner().beginRoutePlanningConfirmed(reason, flag);
    }
}

void RoutePlanController::openSearch() { owner().openAddressSearch(this); }

bool RoutePlanController::destinationUsable() {
    const Location* destination = session_.destination.get();
    if (destination != nullptr && destination == session_.startLocation.get()) {
        return owner().getCurrentFixQuiet(kFixMaxAgeSeconds, true);
    }
    if (destination == nullptr || destination->kind == Location::kKindUnknown) {
        owner().showMessage(text(kTextNoDestination), kMessageKind, kMessageMs);
        return false;
    }
    return true;
}

void RoutePlanController::showDestinationOnMap() {
    if (destinationUsable()) {
        owner().navigateTo(session_.destination);
    }
}

void RoutePlanController::showNearDestination() {
    if (destinationUsable()) {
        owner().showPlaceResults(session_.destination, this);
    }
}

void RoutePlanController::storeDestination() {
    if (destinationUsable()) {
        owner().editAddressBookEntry(session_.destination, kScreenId);
    }
}

void RoutePlanController::sendDestination() {
    const Location* destination = session_.destination.get();
    if (destination == nullptr) {
        return;
    }
    String own(u"");
    if (destination->kind == Location::kKindStored || destination->kind == kKindRich) {
        own = destination->extraText();
    }
    owner().sendLocationSms(session_.destination, own, String(u""));
}

// The session keeps no state word of its own for the position, so the state is read the way
// the header strip's text is made: a fresh fix, else a source that answers, else none.
int32_t RoutePlanController::positionState() {
    if (owner().getCurrentFixQuiet(kFixMaxAgeSeconds, false)) {
        return kStateFix;
    }
    return positionAvailable() ? kStateSearching : kStateNoSource;
}

int32_t RoutePlanController::positionStateChanged() {
    const int32_t state = positionState();
    if (state == lastState_) {
        return 0;
    }
    lastState_ = state;
    return 1;
}

String RoutePlanController::destinationLabel() {
    String out(u"");
    const Location* destination = session_.destination.get();
    if (destination == nullptr) {
        return text(kTextNoPlace);
    }
    owner().positionStateLine(out, *destination, true);
    return out;
}

String RoutePlanController::destinationLine() const {
    const Location* destination = session_.destination.get();
    if (destination == nullptr || destination->kind == Location::kKindUnknown ||
        destination->kind == kKindHere) {
        return String(u"");
    }
    // The label names the place (or, without a name, gives its address): the line adds the
    // address under a name, and nothing where the label already says it all.
    const String address = destination->displayText(true);
    const String name = destination->titleText(true);
    if (address.isNull() || address.length() == 0 || address.equals(name)) {
        return String(u"");
    }
    // A place found by a search describes itself as its name, then its address: under the
    // name the line gives the address alone, not the name a second time.
    const String afterName = String(name, String(u", "));
    if (!name.isNull() && name.length() > 0 && address.length() > afterName.length() &&
        address.startsWith(afterName)) {
        return address.substringFrom(afterName.length());
    }
    return address;
}

String RoutePlanController::searchTitle() {
    switch (pendingCode_) {
        case kCodeGuidanceStart:
            return text(kTextGuidanceStart);
        case kCodePlanStart:
            return text(kTextPlanStart);
        case kCodeItineraryStart:
            return text(positionAvailable() ? kTextItineraryStart : kTextNoPosition);
        default:
            return String(u"");
    }
}

String RoutePlanController::searchPrompt() const {
    switch (pendingCode_) {
        case kCodeStart:
        case kCodeGuidanceStart:
        case kCodePlanStart:
        case kCodeItineraryStart:
            return text(kTextStartPrompt);
        case kCodeDestination:
            return text(kTextDestinationPrompt);
        default:
            return String(u"");
    }
}

void RoutePlanController::onLocationChosen(SharedRef<Location> place) {
    if (!place) {
        return;
    }
    switch (pendingCode_) {
        case kCodePlanStart:
            session_.origin.assign(place);
            owner().beginRoutePlanningConfirmed(kReasonOptions, 0);
            break;
        case kCodeItineraryStart:
            session_.origin.assign(place);
            owner().beginRoutePlanningConfirmed(kReasonItinerary, 0);
            break;
        case kCodeGuidanceStart:
        case kCodeDriveFrom:
            session_.origin.assign(place);
            owner().beginRoutePlanningConfirmed(kReasonGuidance,
                                                pendingCode_ == kCodeGuidanceStart ? 1 : 0);
            break;
        case kCodeStart:
            session_.origin.assign(place);
            (void)owner().returnToScreen(kScreenId);
            break;
        default:
            session_.destination.assign(place);
            (void)owner().returnToScreen(kScreenId);
            break;
    }
}

int32_t RoutePlanController::requestCodeFor(int32_t first, int32_t second) {
    (void)first;
    (void)second;
    return pendingCode_;
}

int32_t RoutePlanController::deliverPlace(SharedRef<Location> place) {
    onLocationChosen(std::move(place));
    return 0;
}

void RoutePlanController::onObjectsPicked(const std::vector<SharedRef<Location>>& objects,
                                          int32_t count) {
    (void)objects;
    (void)count;
}

void RoutePlanController::takeValues(int32_t first, int32_t second) {
    (void)first;
    (void)second;
}

int32_t RoutePlanController::editPlace(SharedRef<Location> place) {
    place.reset();
    return 0;
}

int32_t RoutePlanController::removePlace(SharedRef<Location> place) {
    place.reset();
    return 0;
}

void RoutePlanController::menuText(String& out, int32_t flag) {
    (void)flag;
    out = searchTitle();
}

String RoutePlanController::menuTitle(int32_t first, int32_t second) {
    (void)first;
    (void)second;
    return searchPrompt();
}

}  // namespace kelvor
