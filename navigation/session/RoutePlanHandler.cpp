/*
 * Plans a route with the server and walks the user through it step by step. A route request brings
 * back one or more alternatives; the chosen one moves into selected_, and its steps are then
 * fetched as detailed map views. Each step carries a mark (not requested, requested, loaded) that
 * decides whether moving to it shows it, waits or sends a request. Failures and cancels put marks
 * back so that a step can be asked for again. Answers that do not belong to the plan go on to the
 * base handler, which shares the held request, the request state and the question kind with this
 * code.
 */
#include "navigation/session/RoutePlanHandler.h"

#include <algorithm>

#include "core/api/NavigatorCore.h"
#include "core/api/RequestSender.h"
#include "foundation/AppLocation.h"
#include "foundation/ByteStream.h"
#include "foundation/TextTable.h"
#include "guidance/NavSession.h"
#include "navigation/messages/MapRequestMessage.h"
#include "navigation/session/NavigationSettings.h"
#include "net/NetRequest.h"
#include "net/NetworManager.h"
#include "net/RouteChoices.h"
#include "net/RouteRequestMessage.h"
#include "platform/SysServices.h"
#include "ui/UiComponent.h"

namespace kelvor {

namespace {

// What a core without the settings' route choices (a test's) puts into a route request.
class NoRouteChoices final : public RouteChoices {
public:
    // Clearing keeps entries the caller's list already held out of the request.
    void addRouteOptions(std::vector<RouteOption>& options) const override { options.clear(); }
    void addRouteParams(std::vector<RouteParam>& params) const override { params.clear(); }
};

// The step range a step request names.
struct StepRange {
    // The second field is a number of steps, not a last index: steps 6 to 10 are first 6, count 5.
    int32_t first = 0;
    int32_t count = 0;
};

StepRange rangeOf(const MapRequestMessage& request) {
    // The view id is read as a signed 16-bit value, so an id of 0xFFFF gives a first step of -1.
    // last() is used as a count because requestSteps() passes the number of steps, not the last
    // step, as the final argument of initStoredView().
    return {static_cast<int16_t>(request.viewId()), request.last()};
}

}  // namespace

RoutePlanHandler::RoutePlanHandler(Parts parts) : NavigationHandler(parts) {
    stepRequests_.reserve(8);
}

RoutePlanHandler::~RoutePlanHandler() {
    // The requests were submitted with this handler as their listener, so they are withdrawn
    // before it goes away. A core may have no network manager, and then there is nothing to
    // withdraw.
    if (NetworManager* queue = core().networManager()) {
        for (const SharedRef<ServerMessage>& request : stepRequests_) {
            queue->cancelRequests(request);
        }
        if (routeRequest_) {
            queue->cancelRequests(routeRequest_);
        }
    }
}

void RoutePlanHandler::init() {
    NavigationHandler::init();
    selected_.reset();
    useMapScreen(kMapScreen);
    setMarked(
        SharedRef<Location>(std::make_unique<AppLocation>(places(), Location::kKindCoordinates)));
}

// ---- Requests ----

void RoutePlanHandler::requestRoute(int32_t mode, const SharedRef<Location>& origin,
                                    const SharedRef<Location>& destination) {
    setPurpose(kPurposeNavigate);
    // The route plan's map preview plans with the core's mode 3 when its start is known: it
    // shows the route step by step on the map as mode 1 does. Kept as 3, the plan adopted its
    // route and showed nothing, leaving "Calculating route..." in front for good.
    mode_ = mode == kModeItinerary ? kModeItinerary : kModeMap;
    status_ = String();
    planOrigin_ = origin;
    planDestination_ = destination;
    auto message = std::make_unique<RouteRequestMessage>(netConfig());
    // The core may also implement RouteChoices. The cast finds that out at run time, and a core
    // that does not gets the empty choices instead.
    const auto* choices = dynamic_cast<const RouteChoices*>(&core());
    const NoRouteChoices none;
    // The message gets the caller's mode unchanged, while mode_ keeps the reduced one: a call with
    // mode 3 sends 3, but the handler goes on in mode 1.
    message->set(mode, origin, destination, choices != nullptr ? *choices : none);
    routeRequest_ = SharedRef<ServerMessage>(std::move(message));
    core().showConfirmDefault(
        this, text(mode != kModeItinerary ? kTextCalculatingMap : kTextCalculating));
    if (NetworManager* queue = core().networManager()) {
        queue->submit(routeRequest_, this, kInteractivePriority);
    }
}

// Asks for the steps first to last, both included, in a single request. An interactive one puts up
// a progress and goes out at the higher priority.
void RoutePlanHandler::requestSteps(int32_t first, int32_t last, bool interactive) {
    // Both ends must lie in the route and in order. Otherwise nothing is sent and no mark changes,
    // which ensureStepRequested() sees when it reads the mark again.
    if (!selected_ || !selected_->inRange(first) || !selected_->inRange(last) || last < first) {
        return;
    }
    auto owned = std::make_unique<MapRequestMessage>(netConfig(), places());
    // The reference is taken before ownership moves to the shared pointer, so the message can
    // still be filled in below through its own type.
    MapRequestMessage& message = *owned;
    SharedRef<ServerMessage> request(std::move(owned));
    // stepRequest() recognises a step request by finding it in this list. Entries stay until
    // reset() clears it, so late answers and failures can still be matched.
    stepRequests_.push_back(request);
    if (interactive) {
        core().showConfirmDefault(this, text(mode_ == kModeMap ? kTextCalculating : kTextWaiting));
    }
    // The marks change before the request is submitted, so another call for the same steps finds
    // them requested and sends no second request.
    for (int32_t i = first; i <= last; ++i) {
        selected_->marks[static_cast<size_t>(i)] = RouteAlternative::kRequested;
    }
    // The last argument is a count: first 6 and last 10 give 5. rangeOf() relies on this when a
    // failed request's marks are put back.
    message.initStoredView(viewWidth(), viewHeight(), navigationSettings().unitSetting(),
                           selected_->id, first, last - first + 1);
    if (mode_ == kModeItinerary) {
        message.setRouteFlags(kItineraryRouteFlag);
    }
    // The held request is the one cancelRequest() unmarks and whose failure onRequestFailed()
    // passes to the base.
    holdRequest(request);
    if (NetworManager* queue = core().networManager()) {
        queue->submit(request, this, interactive ? kInteractivePriority : kBackgroundPriority);
    }
}

int32_t RoutePlanHandler::ensureStepRequested(int32_t step, bool interactive) {
    if (!selected_ || !selected_->inRange(step)) {
        return 0;
    }
    const uint8_t mark = selected_->marks[static_cast<size_t>(step)];
    // A step that is requested or loaded is not asked for twice; its mark tells the caller which
    // it is.
    if (mark != RouteAlternative::kNotRequested) {
        return mark;
    }
    requestSteps(step, step, interactive);
    // The mark is read again rather than assumed, because requestSteps() is what changes it.
    return selected_->marks[static_cast<size_t>(step)];
}

const MapRequestMessage* RoutePlanHandler::stepRequest(const ServerMessage* message) const {
    if (message == nullptr) {
        return nullptr;
    }
    // The match is by identity, not by type, because the base handler sends requests of the same
    // type for its own views.
    for (const SharedRef<ServerMessage>& request : stepRequests_) {
        if (request.get() == message) {
            return dynamic_cast<const MapRequestMessage*>(message);
        }
    }
    return nullptr;
}

void RoutePlanHandler::unmarkRange(const ServerMessage* message) {
    const MapRequestMessage* request = stepRequest(message);
    if (!selected_ || request == nullptr) {
        return;
    }
    const StepRange range = rangeOf(*request);
    // The range test inside the loop ends it at once for a first step of -1, and keeps it within
    // the marks if the selected route has changed since the request was made.
    for (int32_t i = range.first; i < range.first + range.count && selected_->inRange(i); ++i) {
        uint8_t& mark = selected_->marks[static_cast<size_t>(i)];
        // Loaded steps keep their mark. If steps 6 and 7 of a request for 6 to 10 have arrived,
        // only 8, 9 and 10 become open to a new request.
        if (mark == RouteAlternative::kRequested) {
            mark = RouteAlternative::kNotRequested;
        }
    }
}

int32_t RoutePlanHandler::cancelRequest(int32_t a, int32_t b) {
    // This comes before the base's cancel, while heldRequest() still names the request whose steps
    // must be released.
    unmarkRange(heldRequest().get());
    return NavigationHandler::cancelRequest(a, b);
}

// ---- Choosing ----

void RoutePlanHandler::onAlternativeChosen(int32_t index) {
    // With nothing offered there is nothing to adopt.
    if (alternatives_.empty()) {
        return;
    }
    // From here the choice is adopted: the request state is set to waiting and the screens go back
    // to the menu before the new route's own screens or progress come up.
    resetRouteState(1);
    setRequestState(kStateWaiting);
    refreshScreen();
    (void)core().unwindToScreen(kMenuScreen);
    // The server's note is shown only when it has both a positive value and at least one line.
    if (noteValue_ > 0 && noteLines_.size() > 0) {
        core().showProgressDefault(noteLines_, 0, kNoteMs);
    }
    NavSession& nav = session();
    nav.routePlanActive = 1;
    nav.pendingOrigin = nav.origin;
    nav.pendingDestination = nav.destination;
    nav.adoptPendingTarget();
    // An index outside the list takes the first alternative, which exists because an empty list
    // returned above.
    const size_t taken =
        index >= 0 && static_cast<size_t>(index) < alternatives_.size() ? index : 0;
    // The chosen alternative is moved out before the list is cleared, which destroys the others.
    // With the list empty, displayed() falls through to selected_.
    selected_ = std::move(alternatives_[taken]);
    alternatives_.clear();
    selected_->indexSteps();
    if (mode_ == kModeItinerary) {
        showSteps();
        return;
    }
    if (mode_ != kModeMap) {
        return;
    }
    const int32_t count = selected_->stepCount();
    // The first step is fetched alone and interactively, so that it can be shown without waiting
    // for a larger answer.
    requestSteps(0, 0, true);
    // The remaining steps follow in background batches. With 12 steps these are 1 to 5, 6 to 10,
    // and 11 alone; with one step the loop does not run.
    for (int32_t k = 1; k < count;) {
        const int32_t last = std::min(k + kBatchSize - 1, count - 1);
        requestSteps(k, last, false);
        k = last + 1;
    }
}

void RoutePlanHandler::previewAlternative(int32_t index) {
    // An index outside the list previews the first entry. The value is an index, so
    // readAlternatives() sets it back to 0 when a new list replaces the old one.
    previewed_ = index >= 0 && static_cast<size_t>(index) < alternatives_.size() ? index : 0;
    core().showScreen(screen(alternativeScreen_, kAlternativeScreen));
}

// Starts guidance on the alternative at the index, else on the first one offered, else on the
// route already chosen. After onAlternativeChosen() the list is empty, so the index no longer
// matters and selected_ is used.
void RoutePlanHandler::navigateAlternative(int32_t index) {
    session().routePlanActive = 1;
    const RouteAlternative* alternative = nullptr;
    if (index >= 0 && static_cast<size_t>(index) < alternatives_.size()) {
        alternative = alternatives_[static_cast<size_t>(index)].get();
    } else if (!alternatives_.empty()) {
        alternative = alternatives_.front().get();
    } else {
        alternative = selected_.get();
    }
    if (alternative == nullptr) {
        return;
    }
    // The guidance handler receives just the route's id, and the alternative stays owned here. If
    // the core returns no handler of this type, guidance is not started.
    if (auto* guidance =
            dynamic_cast<NavigationHandler*>(core().createHandler(kNavigationHandlerId))) {
        guidance->startWithTarget(1, alternative->id);
    }
}

const RouteAlternative* RoutePlanHandler::displayed() const {
    // An offered list takes precedence over an earlier selection, so the distance and time shown
    // during a new choice belong to the previewed entry.
    if (previewed_ >= 0 && static_cast<size_t>(previewed_) < alternatives_.size()) {
        return alternatives_[static_cast<size_t>(previewed_)].get();
    }
    return selected_.get();
}

// ---- Steps ----

int32_t RoutePlanHandler::goToStep(int32_t step, bool interactive) {
    if (!selected_ || !selected_->inRange(step)) {
        return kStateFailed;
    }
    // A step never asked for (the itinerary asks for none up front, and a cancelled or failed
    // request puts its steps back) is asked for now, and then waits as a requested one does.
    // On the map only the current step's answer is shown when it comes, so a progress put up
    // for another step would stay in front: there it is asked for in the background.
    const int32_t mark = ensureStepRequested(step, interactive && mode_ != kModeMap);
    if (mark == RouteAlternative::kRequested) {
        // In map mode the step counts as not reached: the current step stays as it is and the
        // status text tells the user why. The itinerary reports a sent request instead, and
        // readStepRecord() goes to the step once its answer comes.
        if (mode_ == kModeMap) {
            status_ = text(kTextStepOnItsWay);
            return kStateFailed;
        }
        return kStateSent;
    }
    // Past this test the step's details exist, because readStepRecord() fills the slot before it
    // sets kLoaded. The dereference below depends on that order.
    if (mark != RouteAlternative::kLoaded) {
        return kStateFailed;
    }
    selected_->currentStep = static_cast<int16_t>(step);
    // Stays set until a reader calls clearStepChanged().
    stepChanged_ = 1;
    destinationPreview_ = false;
    status_ = String();
    setPositionView(false);
    (void)showRecordCopy(*selected_->details[static_cast<size_t>(step)]);
    refreshScreen();
    return kStateDone;
}

int32_t RoutePlanHandler::stepBy(bool forward, bool interactive) {
    if (!selected_) {
        return kStateFailed;
    }
    // The result may fall outside the route. On the last of 12 steps, going forward gives 12,
    // which goToStep() refuses, leaving the current step unchanged.
    const auto next = static_cast<int16_t>(selected_->currentStep + (forward ? 1 : -1));
    return goToStep(next, interactive);
}

bool RoutePlanHandler::hasNextStep() const {
    // With 12 steps this holds for current steps 0 to 10.
    return selected_ && selected_->currentStep < selected_->stepCount() - 1;
}

bool RoutePlanHandler::hasPreviousStep() const { return selected_ && selected_->currentStep > 0; }

void RoutePlanHandler::showSteps() {
    (void)screen(itineraryScreen_, kItineraryScreen);
    rows_.clear();
    if (selected_) {
        for (size_t i = 0; i < selected_->steps.size(); ++i) {
            const RouteStep& step = *selected_->steps[i];
            // A step without details has no view to open, so it gets no row.
            if (step.value == RouteStep::kNoDetails) {
                continue;
            }
            auto row = std::make_unique<ItineraryEntry>();
            // Skipped steps make a row's position differ from its detail index, so the row carries
            // the index itself.
            row->index = selected_->stepIndex[i];
            row->names = step.name;
            row->flag = step.flag ? 1 : 0;
            row->signValue = step.value;
            rows_.push_back(std::move(row));
        }
    }
    showResult(0);
}

void RoutePlanHandler::showResult(int32_t flag) {
    (void)core().dismissDialog(false);
    // Avoidances on the route are put to the user first, and no result screen is shown yet.
    // Accepting leads through onAnswer() back into this method; declining drops the plan in
    // onClose().
    String avoidances;
    core().describeAvoidances(avoidances);
    if (avoidances.length() > 0) {
        // The kind is set before the question appears, because onAnswer() and onClose() use it to
        // tell which question was answered.
        setQuestionKind(kStateAvoidance);
        core().showChoice(avoidances, this, 1, kTextYes, kTextNo, 1, nullptr);
        return;
    }
    if (flag != 0) {
        // A route without steps has no step view, so the map shows its destination instead.
        destinationPreview_ = selected_ && selected_->steps.empty();
        core().showScreen(mapScreen());
    } else {
        core().showScreen(screen(itineraryScreen_, kItineraryScreen));
    }
}

// Asks before the plan is given up: yes resets it and opens the menu, no goes back one screen and
// keeps it.
void RoutePlanHandler::askConfirm() {
    setQuestionKind(kStateConfirm);
    core().showChoice(text(kTextConfirm), this, 1, kTextYes, kTextNo, 1, nullptr);
}

int32_t RoutePlanHandler::showSelectedOnMap() {
    const RouteStep* step = currentStepOf();
    const RouteResult* record = nullptr;
    if (step != nullptr) {
        record = selected_->details[static_cast<size_t>(selected_->currentStep)].get();
    }
    // The record is missing while the step has not been loaded, so it is tested before it is
    // dereferenced. Any result other than 0 from showing the copy is also reported as no view.
    if (record == nullptr || showRecordCopy(*record) != 0) {
        status_ = text(kTextNoView);
        return -1;
    }
    // The step map asks from in front: it shows the step where it is, and is not stacked on
    // itself again.
    if (!core().isCurrentScreen(mapScreen())) {
        core().showScreen(mapScreen());
    }
    return 0;
}

void RoutePlanHandler::openDetails() { core().showScreen(screen(detailsScreen_, kDetailsScreen)); }

// ---- What the screens read ----

RouteStep* RoutePlanHandler::currentStepOf() const {
    if (!selected_ || selected_->steps.empty()) {
        return nullptr;
    }
    const int32_t current = selected_->currentStep;
    // An index outside the route yields the first step, so the screens have one to show whenever
    // the route has steps. The step belongs to selected_ and goes away with it, so the pointer
    // must not be kept across reset().
    return selected_->inRange(current) ? selected_->steps[static_cast<size_t>(current)].get()
                                       : selected_->steps.front().get();
}

int32_t RoutePlanHandler::selectedDistance() const {
    // Goes through displayed(), so before a choice is made this is the previewed alternative's
    // total. Without a route it is 0.
    const RouteAlternative* shown = displayed();
    return shown != nullptr ? shown->totalDistance : 0;
}

int32_t RoutePlanHandler::selectedTime() const {
    const RouteAlternative* shown = displayed();
    return shown != nullptr ? shown->totalTime : 0;
}

String RoutePlanHandler::stepName() const {
    const RouteStep* step = currentStepOf();
    return step != nullptr ? step->name : String();
}

int32_t RoutePlanHandler::stepLatitude() const {
    const RouteStep* step = currentStepOf();
    return step != nullptr ? step->latitude : 0;
}

int32_t RoutePlanHandler::stepLongitude() const {
    const RouteStep* step = currentStepOf();
    return step != nullptr ? step->longitude : 0;
}

UiComponent* RoutePlanHandler::screen(UiComponent*& kept, int32_t id) {
    // The screen is created on first use and stored in the caller's member through the reference.
    // reset() sets those members to null, so the next use creates a new screen.
    if (kept == nullptr) {
        kept = core().createComponent(id, this);
    }
    return kept;
}

// With the flag at 0, onCancel() again treats a cancel as one of route planning, not of a route in
// use.
void RoutePlanHandler::clearPlanUsed() { session().routePlanActive = 0; }

// ---- Reset ----

void RoutePlanHandler::reset(int32_t clearDetails) {
    NetworManager* queue = core().networManager();
    for (const SharedRef<ServerMessage>& request : stepRequests_) {
        if (queue != nullptr) {
            queue->cancelRequests(request);
        }
        // The base is made to let go of its held request only when that is one of the plan's own.
        // A view request the base made for itself stays held.
        if (request == heldRequest()) {
            holdRequest(SharedRef<ServerMessage>());
        }
    }
    stepRequests_.clear();
    // The details are cleared through selected_, so this must come before it is released below.
    if (clearDetails != 0 && selected_) {
        selected_->clearDetails();
        clearResults();
    }
    session().routePlanActive = 0;
    selected_.reset();
    itineraryScreen_ = nullptr;
    detailsScreen_ = nullptr;
    alternativesScreen_ = nullptr;
    alternativeScreen_ = nullptr;
    noteValue_ = 0;
    noteLines_.clear();
}

// ---- Listeners ----

void RoutePlanHandler::onCancel(int32_t value) {
    // The flag is 0 until an alternative is adopted, so a cancel here stops the route request and
    // returns to planning. Once a plan is active, the cancel belongs to the base.
    if (session().routePlanActive == 0) {
        if (routeRequest_) {
            if (NetworManager* queue = core().networManager()) {
                queue->cancelRequests(routeRequest_);
            }
        }
        (void)core().returnToScreen(kPlanningScreen);
        return;
    }
    NavigationHandler::onCancel(value);
}

void RoutePlanHandler::onAnswer(int32_t first, int32_t second) {
    if (questionKind() == kStateAvoidance) {
        // The flag is worked out again from the mode, since the question did not keep it: the
        // itinerary opens its list, other modes the map.
        showResult(mode_ != kModeItinerary ? 1 : 0);
    } else if (questionKind() == kStateConfirm) {
        reset(1);
        core().showScreenById(kMenuScreen);
    } else {
        NavigationHandler::onAnswer(first, second);
    }
}

void RoutePlanHandler::onClose() {
    // Declining the avoidances discards the whole plan, while declining the confirmation just goes
    // back one screen.
    if (questionKind() == kStateAvoidance) {
        reset(1);
        (void)core().returnToScreen(kMenuScreen);
    } else if (questionKind() == kStateConfirm) {
        (void)core().goBack(1);
    } else {
        NavigationHandler::onClose();
    }
}

void RoutePlanHandler::onAnswer(const SharedRef<ServerMessage>& message, int32_t answerType,
                                ByteStream& stream, int32_t length) {
    // An answer type not listed here is ignored and does not reach the base.
    switch (answerType) {
        case kAnswerAlternatives:
            readAlternatives(stream);
            break;
        case kAnswerView:
            readStepRecord(message, stream, length);
            break;
        case kAnswerObjects:
            readMoreData(message, stream, length);
            break;
        default:
            break;
    }
}

// The answer holds a note value, a line count with its lines, then a count of alternatives with
// their data. Several alternatives open the list screen; a single one is adopted without asking.
void RoutePlanHandler::readAlternatives(ByteStream& stream) {
    // Read whole into locals first: a broken answer adopts nothing.
    int32_t noteValue = 0;
    // The count is a signed byte, so a value below zero reads no lines.
    int8_t lineCount = 0;
    StringList lines;
    int32_t s = stream.readInt(noteValue);
    // Each read depends on the status of the one before, so the first failure skips the rest and
    // reaches the error report.
    if (s == ByteStream::kOk) s = stream.readByte(lineCount);
    for (int32_t i = 0; i < lineCount && s == ByteStream::kOk; ++i) {
        String line;
        s = stream.readString(line);
        lines.add(line);
    }
    int8_t count = 0;
    if (s == ByteStream::kOk) s = stream.readByte(count);
    std::vector<std::unique_ptr<RouteAlternative>> read;
    for (int32_t i = 0; i < count && s == ByteStream::kOk; ++i) {
        auto alternative = std::make_unique<RouteAlternative>(&session());
        s = alternative->read(stream);
        // The alternative is added even when its read failed; in that case the whole local list is
        // dropped below.
        read.push_back(std::move(alternative));
    }
    if (s != ByteStream::kOk) {
        if (RequestSender* sender = core().requestSender()) {
            sender->reportError(kErrBrokenAnswer, String(), kErrorMs);
        }
        return;
    }
    noteValue_ = noteValue;
    noteLines_ = std::move(lines);
    if (read.empty()) {
        (void)core().dismissDialog(false);
        showMessage(-1, kMessageMs);
        return;
    }
    alternatives_ = std::move(read);
    previewed_ = 0;
    if (alternatives_.size() > 1) {
        UiComponent* list = screen(alternativesScreen_, kAlternativesScreen);
        (void)core().dismissDialog(false);
        core().showScreen(list);
        return;
    }
    onAlternativeChosen(0);
}

void RoutePlanHandler::readStepRecord(const SharedRef<ServerMessage>& message, ByteStream& stream,
                                      int32_t length) {
    // Read from a view of the bytes: a record that is not a step's goes to the base unread.
    ByteStream view(stream.readPointer(), stream.available());
    // A new stream does not know the width of the counts in this answer, so it is copied for the
    // view to decode them as the original would.
    view.setCountWidth(stream.countWidth());
    auto record = std::make_unique<RouteResult>(core().sysServices(), places());
    record->init(this);
    const bool read = record->read(view) == RouteResult::kStatusRead;
    const int32_t step = record->value();
    // With no route selected, as after reset(), a late step answer also goes to the base. The
    // original stream has not moved, so the base reads from the start.
    if (!read || !selected_ || !selected_->inRange(step)) {
        NavigationHandler::onAnswer(message, kAnswerView, stream, length);
        return;
    }
    auto& slot = selected_->details[static_cast<size_t>(step)];
    if (slot) {
        // A step can be answered more than once; the older record is cleared before the new one
        // takes its place.
        slot->clear();
    }
    slot = std::move(record);
    // Set after the slot is filled, because goToStep() takes this mark as proof that the details
    // are there.
    selected_->marks[static_cast<size_t>(step)] = RouteAlternative::kLoaded;
    if (mode_ == kModeItinerary) {
        (void)core().returnToScreen(kItineraryScreen);
        (void)goToStep(step, true);
        // The itinerary was brought back first, so the map opens on top of it.
        showResult(1);
    } else if (mode_ == kModeMap && step == selected_->currentStep) {
        holdRequest(SharedRef<ServerMessage>());
        // The step is now loaded, so goToStep() returns kStateDone and ends the waiting state set
        // when the alternative was chosen. Answers for other steps are just stored, without
        // touching the screen.
        setRequestState(goToStep(step, true));
        if (purpose() == kPurposeNavigate) {
            session().routePlanActive = 1;
            showResult(1);
        } else {
            core().showTopScreen();
        }
    }
}

void RoutePlanHandler::readMoreData(const SharedRef<ServerMessage>& message, ByteStream& stream,
                                    int32_t length) {
    // The id is read through a view, so that the base can still read the answer from its start
    // when no record matches.
    ByteStream view(stream.readPointer(), stream.available());
    view.setCountWidth(stream.countWidth());
    int32_t id = 0;
    if (view.readInt(id) != ByteStream::kOk) {
        return;
    }
    if (selected_) {
        for (size_t i = 0; i < selected_->details.size(); ++i) {
            RouteResult* record = selected_->details[i].get();
            // The answer names its record by an id that is compared with distance(). Records not
            // yet read are skipped, and the first match ends the search.
            if (record == nullptr || record->status() != RouteResult::kStatusRead ||
                record->distance() != id) {
                continue;
            }
            if (record->readLocations(view) != ByteStream::kOk) {
                return;
            }
            // The shown step's places reach the map through its copy there.
            if (static_cast<int32_t>(i) == selected_->currentStep && !record->locations().empty()) {
                (void)showRecordCopy(*record);
                markObjectsChanged();
                refreshScreen();
            }
            return;
        }
    }
    NavigationHandler::onAnswer(message, kAnswerObjects, stream, length);
}

bool RoutePlanHandler::resend(const SharedRef<ServerMessage>& message) {
    RequestSender* sender = core().requestSender();
    // Without a sender, or when the retry is refused, the result is false and onRequestFailed()
    // handles the failure as an ordinary one.
    return sender != nullptr && sender->retryAfterSession(message, this);
}

void RoutePlanHandler::onRequestFailed(const SharedRef<ServerMessage>& message, int32_t code,
                                       const String& serverText) {
    // A missing message gets type 0, which matches neither branch below, so nothing is reported
    // for it.
    const int32_t type = message ? message->typeId() : 0;
    // The type alone is enough for a route request, but a map request may be the base's, so it
    // must also be in the step list.
    const bool own = type == kRouteRequestType || stepRequest(message.get()) != nullptr;
    // Each of the handler's messages goes again once after a renewed session; a second
    // forgotten session is reported like any other failure.
    if (own && code == kErrSessionUnknown && resend(message)) {
        return;
    }
    if (type == kMapRequestType) {
        // The steps become open to a new request before the base reacts. For the base's own
        // request this does nothing.
        unmarkRange(message.get());
        // The base handles its own view request and the step request it holds; a background
        // batch that failed leaves the request in flight alone.
        if (!own || message == heldRequest()) {
            NavigationHandler::onRequestFailed(message, code, serverText);
        }
        return;
    }
    if (type == kRouteRequestType) {
        if (RequestSender* sender = core().requestSender()) {
            sender->reportError(code, serverText, kErrorMs);
        }
    }
}

void RoutePlanHandler::onRequestDone(const SharedRef<ServerMessage>& message) {
    // Only the base's own view request is passed on. The end of a step or route request needs
    // nothing more here, as the answers themselves drive the plan.
    if (message && message->typeId() == kMapRequestType && stepRequest(message.get()) == nullptr) {
        NavigationHandler::onRequestDone(message);
    }
}

}  // namespace kelvor
