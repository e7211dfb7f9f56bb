/*
 * Exercises the handler that asks for a route, reads the alternatives that come back, adopts one
 * and fetches map views for its steps. Requests are inspected in the queue's pending list, while
 * answers, failures and completions are fed straight to the handler, so an answered request stays
 * pending until it is cancelled. The answers are built with the writers of RoutePlanAnswers and
 * RouteAnswers. Results are read from the fake core's call list, the sender's log and the handler
 * itself, above all from the marks that say whether a step is not requested, requested or loaded.
 */
#include "navigation/session/RoutePlanHandler.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/api/RequestSender.h"
#include "foundation/AppLocation.h"
#include "foundation/ByteStream.h"
#include "navigation/messages/MapRequestMessage.h"
#include "navigation/messages/RouteAlternative.h"
#include "navigation/messages/RouteStep.h"
#include "net/NetRequest.h"
#include "net/codec/RouteAnswers.h"
#include "net/codec/RoutePlanAnswers.h"
#include "tests/navigation/session/MainLoopFixture.h"
#include "tests/support/NetFakes.h"
#include "tests/support/QueueFakes.h"
#include "ui/UiComponent.h"

namespace kelvor::test {
namespace {

// Keeps what the handler resends and reports. The references in sent let a test check that the
// very same message goes out again; of an error the code and the milliseconds are kept, not the
// text.
class SenderLog : public RequestSender {
public:
    void send(SharedRef<ServerMessage> message, RequestListener*) override {
        sent.push_back(message);
    }
    void reportError(int32_t code, const String&, int32_t ms) override {
        errors.push_back({code, ms});
    }

    std::vector<SharedRef<ServerMessage>> sent;
    std::vector<std::pair<int32_t, int32_t>> errors;
};

// A component that just counts its refreshes, so a test can see that the handler asked a screen to
// redraw.
class Screen : public UiComponent {
public:
    Screen(NavigatorCore& core, int32_t id) : UiComponent(core, id) {}
    void refresh() override { ++refreshes; }

    int32_t refreshes = 0;
};

using Plan = RoutePlanAnswers::Plan;
using Alternative = RoutePlanAnswers::Alternative;

// An alternative whose steps have the given values; step i stands at (47000000 + i, 8000000 + i)
// and is named "Street i".
Alternative alternative(int32_t id, const std::vector<int32_t>& values) {
    // The numbers follow from the id, so a result shows which alternative it came from: id 6 has
    // the distance 6000 and the session byte 6. A step with the value -1 has no detail, and the
    // handler leaves it out of the itinerary rows.
    Alternative a;
    a.id = id;
    a.secondByte = 5;
    a.name = "Route " + std::to_string(id);
    a.description = "Via the ring " + std::to_string(id);
    a.sessionBytes = {static_cast<uint8_t>(id)};
    a.distance = 1000 * id;
    a.time = 60 * id;
    for (size_t i = 0; i < values.size(); ++i) {
        RoutePlanAnswers::Step step;
        step.id = static_cast<int32_t>(i);
        step.name = "Street " + std::to_string(i);
        step.flag = i % 2 == 0;
        step.value = values[i];
        step.latitude = 47000000 + static_cast<int32_t>(i);
        step.longitude = 8000000 + static_cast<int32_t>(i);
        a.steps.push_back(step);
    }
    return a;
}

// Values from 0 up, so no step is left out and a step's place among the detailed steps equals its
// index: detailed(3) is {0, 1, 2}.
std::vector<int32_t> detailed(int32_t count) {
    std::vector<int32_t> values;
    for (int32_t i = 0; i < count; ++i) {
        values.push_back(i);
    }
    return values;
}

std::vector<uint8_t> bytesOf(ByteStream& out) {
    return std::vector<uint8_t>(out.readPointer(), out.readPointer() + out.available());
}

std::vector<uint8_t> planBytes(const Plan& plan) {
    ByteStream out(4096);
    EXPECT_EQ(RoutePlanAnswers::write(out, plan), ByteStream::kOk);
    return bytesOf(out);
}

// A step's view: record id, zoom byte, the step index in the 16-bit value, and a small view.
std::vector<uint8_t> stepView(int32_t record, int32_t step) {
    // The record number and the step index are separate fields, so a test can tell which of them
    // the handler went by: stepView(101, 1) is record 101 for step 1.
    RouteAnswers::Package package;
    const int32_t header[6] = {47000000 + step, 8000000 + step, 8000000 + step, 5000, 4000, 0};
    std::copy(std::begin(header), std::end(header), package.header);
    package.bytes = {0x89, 'P', 'N', 'G'};
    ByteStream out(512);
    EXPECT_EQ(RouteAnswers::writeRoute(out, record, 1, step & 0xffff, package), ByteStream::kOk);
    return bytesOf(out);
}

// Holds the handler under test with its core, queue, sender and screens. Members that the handlers
// refer to are declared before them, so they are built first and destroyed last.
class RoutePlanHandlerTest : public ::testing::Test {
protected:
    static constexpr const char* kTexts =
        "65\tEnd the plan?\n85\tNothing to say\n88\tNo map\n89\tOn its way\n"
        "137\tCalculating\n139\tWaiting\n158\tCalculating the map\n";

    RoutePlanHandlerTest() {
        EXPECT_TRUE(core.setTexts(kTexts)) << core.error();
        core.manager = &queue.manager;
        core.sender = &sender;
        // Entered under their own ids, so that a refresh meant for screen 500 lands in map and can
        // be counted.
        for (Screen* s : {&map, &itinerary, &list, &one, &details}) {
            core.components[s->screenId()] = s;
        }
        // navigateAlternative passes the guidance on to this second handler, so it has to be
        // registered with the core.
        core.handlers[NavigationHandler::kHandlerId] = &guidance;
        handler.init();
        handler.setViewSize(240, 200);
    }

    SharedRef<Location> place(int32_t latitude, int32_t longitude) {
        auto location = std::make_unique<AppLocation>(places, Location::kKindCoordinates);
        location->latitude = latitude;
        location->longitude = longitude;
        return SharedRef<Location>(std::move(location));
    }

    int32_t pending() const { return queue.manager.pendingCount(); }
    const NetRequest& pendingAt(int32_t i) const { return *queue.manager.pendingAt(i); }
    const MapRequestMessage* stepRequest(int32_t i) const {
        return dynamic_cast<const MapRequestMessage*>(pendingAt(i).message().get());
    }
    // Compares whole lines, arguments included, so the same call with another text or screen does
    // not count.
    bool called(const std::string& line) const {
        return std::find(core.calls.begin(), core.calls.end(), line) != core.calls.end();
    }
    int32_t count(const std::string& line) const {
        return static_cast<int32_t>(std::count(core.calls.begin(), core.calls.end(), line));
    }

    void answer(int32_t type, const std::vector<uint8_t>& bytes,
                const SharedRef<ServerMessage>& message = SharedRef<ServerMessage>()) {
        ByteStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
        handler.onAnswer(message, type, stream, static_cast<int32_t>(bytes.size()));
    }
    // Plans in mode and answers with plan.
    void planned(int32_t mode, const Plan& plan) {
        // The answer does not take the route request off the queue. That is why the tests count it
        // as pending and look for the first step request at index 1.
        handler.requestRoute(mode, place(47000000, 8000000), place(47100000, 8100000));
        answer(RoutePlanHandler::kAnswerAlternatives, planBytes(plan));
    }
    // Each pending step request is answered with the views of its steps, then ends.
    void answerSteps() {
        // Each turn cancels the message it looked at, which is what ends the loop. A pending route
        // request is taken off here too, without views.
        while (pending() > 0) {
            // This copy of the reference keeps the message alive after the queue lets go of it;
            // onRequestDone still needs it below.
            const SharedRef<ServerMessage> message = pendingAt(0).message();
            if (const auto* request = dynamic_cast<const MapRequestMessage*>(message.get())) {
                // viewId is the first step and last is the number of steps, not the last index: a
                // batch with 1 and 5 is answered for steps 1 to 5. Step k gets record 100 + k.
                for (int32_t k = request->viewId(); k < request->viewId() + request->last(); ++k) {
                    answer(RoutePlanHandler::kAnswerView, stepView(100 + k, k), message);
                }
            }
            queue.manager.cancelRequests(message);
            handler.onRequestDone(message);
        }
    }

    FakeCore core;
    PlainPlaces places;
    NoStoredPosition noStored;
    NavSession session{core.services, places, noStored};
    FakeNavigationSettings settings;
    testing::TableConfigReader netConfig;
    testing::QueueRig queue;
    SenderLog sender;
    Screen map{core, 500};
    Screen details{core, 503};
    Screen itinerary{core, 504};
    Screen list{core, 505};
    Screen one{core, 506};
    NavigationHandler guidance{
        NavigationHandler::Parts{core, session, settings, netConfig, places}};
    RoutePlanHandler handler{NavigationHandler::Parts{core, session, settings, netConfig, places,
                                                      RoutePlanHandler::kMapScreen}};
};

// Both modes send the same type of request at priority 50 and differ in the progress text.
TEST_F(RoutePlanHandlerTest, TheRouteRequestGoesOutWithTheModesProgressText) {
    for (const int32_t mode : {0, 1}) {
        core.calls.clear();
        handler.requestRoute(mode, place(47000000, 8000000), place(47100000, 8100000));
        ASSERT_GE(pending(), 1);
        const NetRequest& request = pendingAt(pending() - 1);
        EXPECT_EQ(request.message()->typeId(), RoutePlanHandler::kRouteRequestType);
        EXPECT_EQ(request.basePriority(), 50);
        EXPECT_EQ(handler.mode(), mode);
        EXPECT_EQ(handler.purpose(), NavigationHandler::kPurposeNavigate);
        EXPECT_TRUE(called(mode == 0 ? "showConfirmDefault(listener,\"Calculating\")"
                                     : "showConfirmDefault(listener,\"Calculating the map\")"));
    }
}

// No alternative ends in a message, a single one is adopted at once, and several are kept for a
// choice in list 505 with nothing adopted yet.
TEST_F(RoutePlanHandlerTest, AlternativesAnswerByHowManyCame) {
    struct Case {
        int32_t alternatives;
        bool listShown;
        bool adopted;
        bool message;
    };
    const Case cases[] = {
        {0, false, false, true}, {1, false, true, false}, {3, true, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alternatives);
        // The rounds share one handler, so what the round before adopted or listed has to go
        // first.
        handler.reset(1);
        core.calls.clear();
        Plan plan;
        for (int32_t i = 1; i <= c.alternatives; ++i) {
            plan.alternatives.push_back(alternative(i, {0, -1, 1}));
        }
        planned(0, plan);
        EXPECT_EQ(called("createComponent(505,handler500)"), c.listShown);
        EXPECT_EQ(called("showScreen(505)"), c.listShown);
        if (c.listShown || c.message) {
            EXPECT_TRUE(called("dismissDialog(0)"));
        }
        EXPECT_EQ(handler.selected() != nullptr, c.adopted);
        EXPECT_EQ(session.routePlanActive, c.adopted ? 1 : 0);
        EXPECT_EQ(called("showMessage(\"Nothing to say\",3,4000)"), c.message);
        EXPECT_EQ(handler.alternatives().size(), c.listShown ? 3u : 0u);
    }
    // Each alternative's bytes replaced the earlier ones in the session.
    EXPECT_EQ(session.routeIds, std::vector<uint8_t>{3});
    handler.onAlternativeChosen(7);  // out of range: the first
    ASSERT_NE(handler.selected(), nullptr);
    EXPECT_EQ(handler.selected()->id, 1);
    EXPECT_TRUE(handler.alternatives().empty());
}

// Both rounds send the same two lines; the value alone decides whether they are shown.
TEST_F(RoutePlanHandlerTest, NoteLinesAreShownWhenTheNoteValueIsPositive) {
    for (const int32_t value : {0, 2}) {
        core.calls.clear();
        Plan plan;
        plan.noteValue = value;
        plan.noteLines = {"Ferry", "Toll"};
        plan.alternatives = {alternative(1, {0})};
        planned(0, plan);
        EXPECT_EQ(called("showProgressDefault([\"Ferry\",\"Toll\"],0,4000)"), value > 0);
    }
}

// A count taken from an answer has to be checked against the bytes that are left before memory is
// set aside for it; 0x7fffffff steps would otherwise ask for a huge block.
TEST_F(RoutePlanHandlerTest, CountsThatCannotFitFailWithNothingAdopted) {
    Plan plan;
    plan.alternatives = {alternative(1, {})};
    // The alternative has no steps, so its step count is the last thing written and cutting four
    // bytes removes exactly that count.
    std::vector<uint8_t> bytes = planBytes(plan);
    // The step count (the last four bytes) claims 0x7fffffff steps in a short answer.
    bytes.resize(bytes.size() - 4);
    for (const uint8_t b : {0x7f, 0xff, 0xff, 0xff}) {
        bytes.push_back(b);
    }
    // These zero bytes are all still unread after the refusal, which shows that reading stopped
    // right behind the count.
    bytes.insert(bytes.end(), 40, 0);
    {
        // The alternative alone: refused at the count, before any step is made.
        ByteStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
        // The answer's head has to be read off first: a four-byte note value, then one byte each
        // for the number of note lines and of alternatives.
        int32_t note = 0;
        int8_t lines = 0;
        int8_t alternatives = 0;
        ASSERT_EQ(stream.readInt(note), ByteStream::kOk);
        ASSERT_EQ(stream.readByte(lines), ByteStream::kOk);
        ASSERT_EQ(stream.readByte(alternatives), ByteStream::kOk);
        RouteAlternative read(&session);
        EXPECT_EQ(read.read(stream), RouteAlternative::kErrBadCount);
        EXPECT_EQ(read.steps.capacity(), 0u);
        EXPECT_EQ(stream.available(), 40);
    }
    // The same bytes through the handler: the failure is reported with code -2, and the
    // alternative that was read in part is not kept.
    handler.requestRoute(1, place(47000000, 8000000), place(47100000, 8100000));
    answer(RoutePlanHandler::kAnswerAlternatives, bytes);
    ASSERT_EQ(sender.errors.size(), 1u);
    EXPECT_EQ(sender.errors[0], std::make_pair(-2, 6000));
    EXPECT_EQ(handler.selected(), nullptr);
    EXPECT_TRUE(handler.alternatives().empty());

    // Negative counts read as none.
    const std::vector<uint8_t> negative = {0, 0, 0, 0, 0xff, 0xff};
    // The two 0xff bytes are the counts of note lines and alternatives, -1 as signed bytes. Taken
    // as none, they add no second error.
    answer(RoutePlanHandler::kAnswerAlternatives, negative);
    EXPECT_EQ(sender.errors.size(), 1u);
    EXPECT_EQ(handler.selected(), nullptr);
}

// The limit is tried from both sides: two steps with room for two are read, and three with room
// for two are refused. 0xffffffff is -1 as a signed number and gives no steps and no error.
TEST_F(RoutePlanHandlerTest, AStepCountIsTakenUpToWhatTheBytesHoldAndANegativeOneAsNone) {
    Plan plan;
    plan.alternatives = {alternative(1, {})};
    const std::vector<uint8_t> head = planBytes(plan);
    struct Case {
        uint32_t count;
        int32_t stepsHeld;  // steps of the least size (all zero) after the count
        int32_t status;
        size_t steps;
    };
    const Case cases[] = {
        {2, 2, ByteStream::kOk, 2},
        {3, 2, RouteAlternative::kErrBadCount, 0},
        {0xffffffffu, 0, ByteStream::kOk, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        std::vector<uint8_t> bytes(head.begin(), head.end() - 4);
        for (int shift = 24; shift >= 0; shift -= 8) {
            bytes.push_back(static_cast<uint8_t>(c.count >> shift));
        }
        ByteStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
        // The smallest step is its fixed bytes plus two counts of zero. The width of a count is
        // asked of the stream rather than assumed.
        const int32_t stepBytes = RouteStep::kFixedBytes + 2 * stream.countWidth();
        bytes.insert(bytes.end(), static_cast<size_t>(c.stepsHeld * stepBytes), 0);
        // A new stream is needed here: the insertion may move the vector's storage, and the first
        // stream was made for the shorter length.
        ByteStream full(bytes.data(), static_cast<int32_t>(bytes.size()));
        int32_t note = 0;
        int8_t lines = 0;
        int8_t alternatives = 0;
        ASSERT_EQ(full.readInt(note), ByteStream::kOk);
        ASSERT_EQ(full.readByte(lines), ByteStream::kOk);
        ASSERT_EQ(full.readByte(alternatives), ByteStream::kOk);
        RouteAlternative read(&session);
        EXPECT_EQ(read.read(full), c.status);
        EXPECT_EQ(read.steps.size(), c.steps);
        if (c.status == RouteAlternative::kErrBadCount) {
            EXPECT_EQ(read.steps.capacity(), 0u);
        }
    }
}

// Reads a sample file from the test data and is skipped where that file cannot be opened.
TEST_F(RoutePlanHandlerTest, AStepNamedWithTheUtf8StressSampleReads) {
    std::ifstream in(KELVOR_TESTDATA_DIR "/text/UTF-8-test.txt", std::ios::binary);
    if (!in) {
        GTEST_SKIP() << "no " KELVOR_TESTDATA_DIR "/text/UTF-8-test.txt";
    }
    std::string sample((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Plan plan;
    plan.alternatives = {alternative(1, {0, 1})};
    // The cut is made by bytes, at 65535, so it may split a character; the step has to be read all
    // the same.
    plan.alternatives[0].steps[1].name = sample.substr(0, 0xffff);
    plan.alternatives[0].name = sample.substr(0, 2000);
    ByteStream out(static_cast<int32_t>(sample.size()) + 4096);
    ASSERT_EQ(RoutePlanAnswers::write(out, plan), ByteStream::kOk);
    planned(0, plan);
    answer(RoutePlanHandler::kAnswerAlternatives, bytesOf(out));
    ASSERT_NE(handler.selected(), nullptr);
    EXPECT_GT(handler.selected()->steps[1]->name.length(), 1000);
}

// Twelve steps make four requests: step 0 alone at priority 50, as it is shown first, then steps 1
// to 5, 6 to 10 and 11 at priority 10.
TEST_F(RoutePlanHandlerTest, MapModeAsksForTheFirstStepThenTheRestInBatchesOfFive) {
    Plan plan;
    plan.alternatives = {alternative(9, detailed(12))};
    planned(1, plan);
    struct Batch {
        int32_t first;
        int32_t count;
        int32_t priority;
    };
    const Batch batches[] = {{0, 1, 50}, {1, 5, 10}, {6, 5, 10}, {11, 1, 10}};
    ASSERT_EQ(pending(), 5);  // the route request is still queued first
    for (int32_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const MapRequestMessage* request = stepRequest(i + 1);
        ASSERT_NE(request, nullptr);
        EXPECT_EQ(request->kind(), MapRequestMessage::kKindStoredView);
        // The zoom field of a step request carries the id of the alternative, 9 in this plan.
        EXPECT_EQ(request->zoom(), 9);
        EXPECT_EQ(request->viewId(), batches[i].first);
        EXPECT_EQ(request->last(), batches[i].count);
        EXPECT_EQ(request->routeFlags(), 0);
        EXPECT_EQ(request->width(), 240);
        EXPECT_EQ(pendingAt(i + 1).basePriority(), batches[i].priority);
    }
    // This progress belongs to the first step; the three batches behind it add none.
    EXPECT_EQ(count("showConfirmDefault(listener,\"Calculating\")"), 1);
    for (const uint8_t mark : handler.selected()->marks) {
        EXPECT_EQ(mark, RouteAlternative::kRequested);
    }
}

TEST_F(RoutePlanHandlerTest, TheMapPreviewsPlanShowsItsStepsOnTheMap) {
    // The core plans a map preview whose start is known with its mode 3.
    Plan plan;
    plan.alternatives = {alternative(9, detailed(3))};
    // Mode 3 is taken as kModeMap, so the steps are fetched without being asked for, as in mode 1.
    planned(3, plan);
    EXPECT_EQ(handler.mode(), RoutePlanHandler::kModeMap);
    const MapRequestMessage* first = stepRequest(1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->viewId(), 0);
    answerSteps();
    EXPECT_TRUE(called("showScreen(500)"));
}

// Rows are numbered after the steps with value -1 are left out: "Street 2" is step 2 in the answer
// but row 1 here. The flag is 1 throughout because the steps that remain have even numbers.
TEST_F(RoutePlanHandlerTest, ItineraryModeListsTheDetailedStepsInOrder) {
    Plan plan;
    plan.alternatives = {alternative(2, {5, -1, 7, -1, 9})};
    planned(0, plan);
    const auto& rows = handler.itineraryRows();
    ASSERT_EQ(rows.size(), 3u);
    const int32_t values[] = {5, 7, 9};
    const char* names[] = {"Street 0", "Street 2", "Street 4"};
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i]->index, static_cast<int32_t>(i));
        EXPECT_EQ(rows[i]->signValue, values[i]);
        EXPECT_TRUE(rows[i]->names.equals(names[i]));
        EXPECT_EQ(rows[i]->flag, 1);
    }
    EXPECT_EQ(handler.selected()->detailedStepCount, 3);
    EXPECT_TRUE(called("showScreen(504)"));
    EXPECT_EQ(pending(), 1);  // the route request alone: no step is fetched by itself

    // A step asked in itinerary mode carries the route flag 8 and the waiting text.
    EXPECT_EQ(handler.ensureStepRequested(2, true), 1);
    ASSERT_EQ(pending(), 2);
    EXPECT_EQ(stepRequest(1)->routeFlags(), 8);
    EXPECT_TRUE(called("showConfirmDefault(listener,\"Waiting\")"));
    // The plan has no step 12, so nothing is requested and the result is 0.
    EXPECT_EQ(handler.ensureStepRequested(12, true), 0);
}

// A step that is requested but not loaded cannot be shown yet. Map mode then returns -1 and sets
// the status text; itinerary mode returns 2 and leaves the text alone.
TEST_F(RoutePlanHandlerTest, GoingToAStepByItsMark) {
    for (const int32_t mode : {0, 1}) {
        SCOPED_TRACE(mode);
        handler.reset(1);
        Plan plan;
        plan.alternatives = {alternative(1, detailed(3))};
        planned(mode, plan);
        // Itinerary mode fetches nothing by itself, so step 1 is asked for here to give both
        // rounds the same mark to start from.
        if (mode == 0) {
            (void)handler.ensureStepRequested(1, false);
        }
        const int32_t before = pending();
        EXPECT_EQ(handler.goToStep(1, true), mode == 1 ? -1 : 2);
        EXPECT_EQ(handler.statusText().equals("On its way"), mode == 1);
        EXPECT_EQ(handler.ensureStepRequested(1, true), 1);
        EXPECT_EQ(pending(), before);  // no second request
        EXPECT_EQ(handler.goToStep(3, true), -1);
    }
    answerSteps();
    // Arriving views may have refreshed the map already, so the count restarts here to show what
    // goToStep itself does.
    map.refreshes = 0;
    EXPECT_EQ(handler.goToStep(2, true), 0);
    EXPECT_TRUE(handler.stepChanged());
    EXPECT_EQ(handler.statusText().length(), 0);
    EXPECT_GT(map.refreshes, 0);
    EXPECT_TRUE(handler.stepName().equals("Street 2"));
    EXPECT_EQ(handler.stepLatitude(), 47000002);
    // The step's view is the map's current target, centred on the junction.
    EXPECT_EQ(handler.record(handler.currentRecord()).value(), 2);
    EXPECT_FALSE(handler.hasNextStep());
    EXPECT_TRUE(handler.hasPreviousStep());
    // Cleared first, so that the failed move past the last step can be seen to leave this flag
    // alone as well as the current step.
    handler.clearStepChanged();
    EXPECT_EQ(handler.stepBy(true, true), -1);
    EXPECT_EQ(handler.selected()->currentStep, 2);
    EXPECT_FALSE(handler.stepChanged());
    EXPECT_EQ(handler.stepBy(false, true), 0);
    EXPECT_EQ(handler.selected()->currentStep, 1);
}

TEST_F(RoutePlanHandlerTest, AStepNotYetAskedForIsAskedForWhenGoneTo) {
    // The itinerary asks for no step up front: a step chosen there is asked for and shown on
    // the map when it comes, and the map's next step does the same for the one after it.
    Plan plan;
    plan.alternatives = {alternative(1, detailed(3))};
    planned(0, plan);
    ASSERT_EQ(pending(), 1);
    core.calls.clear();
    // Result 2 means that the step is on its way and will be shown when it arrives, unlike -1,
    // after which its arrival does not change the step shown.
    EXPECT_EQ(handler.goToStep(1, true), 2);
    ASSERT_EQ(pending(), 2);
    EXPECT_EQ(stepRequest(1)->viewId(), 1);
    EXPECT_EQ(stepRequest(1)->last(), 1);
    EXPECT_EQ(stepRequest(1)->routeFlags(), 8);
    EXPECT_EQ(pendingAt(1).basePriority(), 50);
    EXPECT_TRUE(called("showConfirmDefault(listener,\"Waiting\")"));
    EXPECT_EQ(handler.goToStep(1, true), 2);
    EXPECT_EQ(pending(), 2);  // no second request
    core.calls.clear();
    answerSteps();
    EXPECT_EQ(handler.selected()->currentStep, 1);
    EXPECT_TRUE(called("showScreen(500)"));

    EXPECT_EQ(handler.stepBy(true, true), 2);
    ASSERT_EQ(pending(), 1);
    EXPECT_EQ(stepRequest(0)->viewId(), 2);
    core.calls.clear();
    answerSteps();
    EXPECT_EQ(handler.selected()->currentStep, 2);
    EXPECT_TRUE(handler.stepName().equals("Street 2"));
    EXPECT_TRUE(called("showScreen(500)"));

    // On the map only the current step's answer is shown: a step whose request was cancelled
    // is asked for again in the background, with no progress left waiting for it.
    handler.reset(1);
    planned(1, plan);
    EXPECT_EQ(handler.cancelRequest(0, 0), 1);  // the batch of steps 1 and 2
    ASSERT_EQ(handler.selected()->marks[2], RouteAlternative::kNotRequested);
    const int32_t before = pending();
    core.calls.clear();
    EXPECT_EQ(handler.goToStep(2, true), -1);
    EXPECT_TRUE(handler.statusText().equals("On its way"));
    EXPECT_EQ(handler.selected()->marks[2], RouteAlternative::kRequested);
    ASSERT_EQ(pending(), before + 1);
    EXPECT_EQ(stepRequest(before)->viewId(), 2);
    EXPECT_EQ(pendingAt(before).basePriority(), 10);
    EXPECT_TRUE(core.calls.empty());
}

TEST_F(RoutePlanHandlerTest, StepViewsInRangeAreKeptAndOthersGoToTheBase) {
    Plan plan;
    plan.alternatives = {alternative(1, detailed(3))};
    planned(1, plan);
    core.calls.clear();
    // The current step (0) in map mode: shown on screen 500 with the plan flag set.
    answer(RoutePlanHandler::kAnswerView, stepView(100, 0), pendingAt(1).message());
    EXPECT_EQ(handler.selected()->marks[0], RouteAlternative::kLoaded);
    EXPECT_EQ(handler.requestState(), NavigationHandler::kStateDone);
    EXPECT_TRUE(called("showScreen(500)"));
    // Another step is kept without showing anything.
    core.calls.clear();
    // Index 2 in the queue is the batch of steps 1 and 2. The view of step 1 sets its mark at
    // once, without waiting for the rest of the batch.
    answer(RoutePlanHandler::kAnswerView, stepView(101, 1), pendingAt(2).message());
    EXPECT_EQ(handler.selected()->marks[1], RouteAlternative::kLoaded);
    EXPECT_TRUE(core.calls.empty());

    // Out of range: the base reads the very same bytes into the record of its request.
    handler.navigateTo(place(47000000, 8000000), false);
    answer(RoutePlanHandler::kAnswerView, stepView(777, 3));
    // 777 was written as the record number at the head of the answer and comes out as this
    // record's distance. The base therefore began at the first byte, although the handler had
    // already looked at the step index further on.
    EXPECT_EQ(handler.record(2).distance(), 777);

    // In itinerary mode an arriving step comes back to the itinerary and is shown.
    handler.reset(1);
    planned(0, plan);
    EXPECT_EQ(handler.ensureStepRequested(2, true), 1);
    core.calls.clear();
    answer(RoutePlanHandler::kAnswerView, stepView(102, 2));
    EXPECT_EQ(handler.selected()->currentStep, 2);
    // The return to the itinerary has to be the first call; the map is shown after it.
    EXPECT_EQ(core.calls.front(), "returnToScreen(504)");
    EXPECT_TRUE(called("showScreen(500)"));
}

// answerSteps gave step k the record 100 + k, so objects sent for record 101 belong to step 1 and
// step 0 must stay without any.
TEST_F(RoutePlanHandlerTest, MoreDataGoesToTheStepRecordItNames) {
    Plan plan;
    plan.alternatives = {alternative(1, detailed(2))};
    planned(1, plan);
    answerSteps();
    StoredLocation spot(places);
    spot.latitude = 47000001;
    spot.longitude = 8000001;
    spot.storedKind = 1;
    ByteStream out(1024);
    ASSERT_EQ(RouteAnswers::writeLocations(out, 101, 0, 0, {&spot}), ByteStream::kOk);
    answer(NavigationHandler::kAnswerObjects, bytesOf(out));
    EXPECT_EQ(handler.selected()->details[1]->locations().size(), 1u);
    EXPECT_TRUE(handler.selected()->details[0]->locations().empty());
}

// Behind the route request, eight steps are queued as 0, 1 to 5, and 6 to 7. A mark left at
// requested after its request is gone would keep the step from being asked for again.
TEST_F(RoutePlanHandlerTest, CancellingAndFailingStepRequestsFreeTheirMarks) {
    Plan plan;
    plan.alternatives = {alternative(1, detailed(8))};
    planned(1, plan);
    // The request held is the last batch (steps 6 and 7).
    EXPECT_EQ(handler.cancelRequest(0, 0), 1);
    const std::vector<uint8_t> afterCancel = {1, 1, 1, 1, 1, 1, 0, 0};
    EXPECT_EQ(handler.selected()->marks, afterCancel);
    // A failed batch frees its range.
    const SharedRef<ServerMessage> batch = pendingAt(2).message();
    // This batch covers steps 1 to 5. Step 0 has a request of its own and keeps its mark.
    handler.onRequestFailed(batch, -3, String());
    const std::vector<uint8_t> afterFailure = {1, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(handler.selected()->marks, afterFailure);
    EXPECT_EQ(handler.ensureStepRequested(3, false), 1);
}

// An unknown session leads to one resend of the same message; the second time it is reported, here
// as -61. Another code, such as -3, is reported without a resend.
TEST_F(RoutePlanHandlerTest, ForgottenSessionsAreResentOnceAndRouteFailuresReported) {
    handler.requestRoute(1, place(47000000, 8000000), place(47100000, 8100000));
    const SharedRef<ServerMessage> request = handler.routeRequest();
    handler.onRequestFailed(request, RequestSender::kSessionUnknown, String());
    ASSERT_EQ(sender.sent.size(), 1u);
    EXPECT_TRUE(sender.sent[0] == request);
    EXPECT_TRUE(sender.errors.empty());
    handler.onRequestFailed(request, RequestSender::kSessionUnknown, String());
    EXPECT_EQ(sender.sent.size(), 1u);
    ASSERT_EQ(sender.errors.size(), 1u);
    EXPECT_EQ(sender.errors[0], std::make_pair(-61, 6000));
    handler.onRequestFailed(request, -3, String());
    EXPECT_EQ(sender.errors.back(), std::make_pair(-3, 6000));

    // A step request too goes again once.
    Plan plan;
    plan.alternatives = {alternative(1, detailed(2))};
    answer(RoutePlanHandler::kAnswerAlternatives, planBytes(plan));
    const SharedRef<ServerMessage> step = pendingAt(1).message();
    handler.onRequestFailed(step, RequestSender::kSessionUnknown, String());
    // One resend for the route and one for the step: the single retry is counted for each message
    // by itself.
    EXPECT_EQ(sender.sent.size(), 2u);
    // The resent request still covers the step, so its mark stays until the second failure frees
    // it.
    EXPECT_EQ(handler.selected()->marks[0], RouteAlternative::kRequested);
    handler.onRequestFailed(step, RequestSender::kSessionUnknown, String());
    EXPECT_EQ(sender.sent.size(), 2u);
    EXPECT_EQ(handler.selected()->marks[0], RouteAlternative::kNotRequested);
}

// With no alternative read there is no plan to fall back on, so cancelling drops the route request
// and goes back to screen 300.
TEST_F(RoutePlanHandlerTest, CancellingTheProgressBeforeAnyAlternativeReturnsToPlanning) {
    handler.requestRoute(1, place(47000000, 8000000), place(47100000, 8100000));
    ASSERT_EQ(pending(), 1);
    core.calls.clear();
    handler.onCancel(1);
    EXPECT_EQ(pending(), 0);
    EXPECT_EQ(core.callText(), "returnToScreen(300)\n");
}

// One listener serves two dialogs, and what an answer does depends on which was opened. Accepting
// the note shows the result for the mode, and refusing it drops the plan. Accepting the question
// drops the plan, and refusing it keeps the plan.
TEST_F(RoutePlanHandlerTest, TheChoiceListenerByDialogState) {
    struct Case {
        bool confirm;  // askConfirm (state 2), else the avoidance note (state 0)
        bool accepted;
        int32_t mode;
        std::string last;
        bool reset;
    };
    const Case cases[] = {
        {false, true, 1, "showScreen(500)", false},
        {false, true, 0, "showScreen(504)", false},
        {false, false, 1, "returnToScreen(100)", true},
        {true, true, 1, "showScreenById(100)", true},
        {true, false, 1, "goBack(1)", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.last);
        handler.reset(1);
        // Left empty while planning, so that the note is not put up before the test asks for it.
        core.avoidances = String();
        Plan plan;
        plan.alternatives = {alternative(1, detailed(1))};
        planned(c.mode, plan);
        answerSteps();
        core.avoidances = String("Avoids the ferry");
        if (c.confirm) {
            handler.askConfirm();
            EXPECT_EQ(core.calls.back(), "showChoice(\"End the plan?\",listener,1,372,373,1,null)");
        } else {
            handler.showResult(c.mode);
            EXPECT_EQ(core.calls.back(),
                      "showChoice(\"Avoids the ferry\",listener,1,372,373,1,null)");
        }
        // Emptied before the answer, so that no further note can follow and take the place of the
        // expected last call.
        core.avoidances = String();
        if (c.accepted) {
            core.choiceListener->onAnswer(0, 0);
        } else {
            // Closing the dialog counts as refusing.
            core.choiceListener->onClose();
        }
        EXPECT_EQ(core.calls.back(), c.last);
        EXPECT_EQ(handler.selected() == nullptr, c.reset);
    }
}

// Index 1 is the alternative with id 6, so a mix-up of index and id would show in the distance, 6
// * 1000, and in the zoom level of the guidance, which is set to the id.
TEST_F(RoutePlanHandlerTest, NavigatingAnAlternativeStartsGuidanceOnItsId) {
    Plan plan;
    plan.alternatives = {alternative(4, {0}), alternative(6, {0})};
    planned(1, plan);
    handler.previewAlternative(1);
    EXPECT_EQ(handler.displayed()->id, 6);
    EXPECT_EQ(handler.selectedDistance(), 6000);
    EXPECT_EQ(core.calls.back(), "showScreen(506)");
    handler.navigateAlternative(1);
    EXPECT_EQ(guidance.zoomLevel(), 6);
    EXPECT_EQ(guidance.purpose(), NavigationHandler::kPurposeNavigate);
    EXPECT_EQ(session.routePlanActive, 1);
}

// Seven steps give requests for 0, 1 to 5, and 6. The reset cancels these three and leaves the
// route request queued.
TEST_F(RoutePlanHandlerTest, ResetCancelsEveryStepRequestAndForgetsTheScreens) {
    Plan plan;
    plan.alternatives = {alternative(1, detailed(7)), alternative(2, {0})};
    planned(1, plan);
    handler.previewAlternative(0);
    handler.onAlternativeChosen(0);
    ASSERT_EQ(pending(), 4);  // the route request and three step requests
    handler.reset(1);
    EXPECT_EQ(pending(), 1);
    EXPECT_EQ(handler.selected(), nullptr);
    EXPECT_EQ(session.routePlanActive, 0);
    core.calls.clear();
    planned(1, plan);
    handler.previewAlternative(0);
    // The reset has to forget that both screens were made before; otherwise they would not be
    // created a second time here.
    EXPECT_TRUE(called("createComponent(505,handler500)"));
    EXPECT_TRUE(called("createComponent(506,handler500)"));
}

}  // namespace
}  // namespace kelvor::test
