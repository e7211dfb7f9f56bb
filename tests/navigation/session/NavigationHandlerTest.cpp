/*
 * Drives the navigation handler through its public calls and checks what it asks of the server,
 * what it shows and which state it ends in. A test starts a request, reads the message the handler
 * built, then hands it hand-made answer bytes or a failure; neither network nor queue runs. The
 * fixture joins the handler to a fake core, a request queue, a session and settings, and the core
 * logs its calls as text lines that the tests compare. Moves, zooms and routes to objects work
 * from a shown view, so those tests first navigate somewhere and answer that request. Since
 * handler, queue and call log live for a whole test, steps and table rows depend on what earlier
 * ones left behind.
 */
#include "navigation/session/NavigationHandler.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/api/RequestSender.h"
#include "foundation/AppLocation.h"
#include "foundation/ByteStream.h"
#include "foundation/GeoProjection.h"
#include "foundation/StoredLocation.h"
#include "navigation/messages/MapRequestMessage.h"
#include "net/NetRequest.h"
#include "net/codec/RouteAnswers.h"
#include "places/PoiSearch.h"
#include "tests/navigation/session/MainLoopFixture.h"
#include "tests/support/FakeImage.h"
#include "tests/support/NetFakes.h"
#include "tests/support/QueueFakes.h"
#include "ui/UiComponent.h"

namespace kelvor::test {
namespace {

// Takes the messages sent through the core's sender instead of the queue. The failure test counts
// them to see that a request is repeated once and not twice.
class SenderLog : public RequestSender {
public:
    void send(SharedRef<ServerMessage> message, RequestListener*) override {
        sent.push_back(message);
    }
    // Errors reported through the sender leave no trace, so a test cannot assert on them here.
    void reportError(int32_t, const String&, int32_t) override {}

    // Grows by one per send and is not cleared by the fixture, so the counts in a test add up.
    std::vector<SharedRef<ServerMessage>> sent;
};

// Carries the handler's map screen id. A test that puts it into core.components gives the handler
// a map screen to find; without that there is none.
class MapScreen : public UiComponent {
public:
    explicit MapScreen(NavigatorCore& core) : UiComponent(core, NavigationHandler::kMapScreenId) {}
    void refresh() override { ++refreshes; }

    int32_t refreshes = 0;
};

// An answer 9 as the stand-in server writes it: the record id, the zoom index, the view id,
// then the view's centre, reference, spans, angle, zoom pair, a picture and the server time.
struct View {
    // The defaults let a test name just the leading values: View{2, 4} is record id 2 at zoom 4
    // with the usual centre and spans. An argument further back needs all those before it.
    explicit View(int32_t record_ = 1, int32_t zoom_ = -1, int32_t viewId_ = -1,
                  int32_t latitude_ = 47010000, int32_t longitude_ = 8020000, int32_t spanX_ = 5000,
                  int32_t spanY_ = 4000, int32_t angle_ = 0, int32_t serverTime_ = 0,
                  std::vector<RouteAnswers::Entry> entries_ = {})
        : record(record_),
          zoom(zoom_),
          viewId(viewId_),
          latitude(latitude_),
          longitude(longitude_),
          spanX(spanX_),
          spanY(spanY_),
          angle(angle_),
          serverTime(serverTime_),
          entries(std::move(entries_)) {}

    // The id the answer gives the view. A later objects answer finds its record by this id, not by
    // the record's index in the handler.
    int32_t record;
    int32_t zoom;
    // -1 stands for no view id; it goes out as 0xffff because viewBytes keeps the low 16 bits.
    int32_t viewId;
    // Coordinates are millionths of a degree: 47010000 is 47.01 degrees north.
    int32_t latitude;
    int32_t longitude;
    // Spans are tenths of a metre: 5000 x 4000 is a view 500 m wide and 400 m high.
    int32_t spanX;
    int32_t spanY;
    int32_t angle;
    int32_t serverTime;
    std::vector<RouteAnswers::Entry> entries;
};

// Runs a writer on a fresh stream and copies out what it wrote. A failing writer fails the test
// but does not stop it, since a fatal assertion needs a function returning void.
std::vector<uint8_t> written(const std::function<int32_t(ByteStream&)>& write) {
    ByteStream out(4096);
    EXPECT_EQ(write(out), ByteStream::kOk);
    return std::vector<uint8_t>(out.readPointer(), out.readPointer() + out.available());
}

// Builds the bytes of a view answer with the answer writer itself, so the tests need no byte
// layout of their own. The record id, zoom and view id travel beside the package, everything else
// inside it.
std::vector<uint8_t> viewBytes(const View& v) {
    RouteAnswers::Package package;
    // The longitude goes in twice, as the centre and as the reference of the projection. Tests
    // that compute expected points therefore call setOrigin with the same longitude in both
    // places.
    const int32_t header[6] = {v.latitude, v.longitude, v.longitude, v.spanX, v.spanY, v.angle};
    std::copy(std::begin(header), std::end(header), package.header);
    package.value16 = 0x0305;
    package.bytes = {0x89, 'P', 'N', 'G'};
    package.serverTime = v.serverTime;
    package.entries = v.entries;
    return written([&](ByteStream& out) {
        // The mask turns a view id of -1 into 65535, while the zoom index is passed on with its
        // sign.
        return RouteAnswers::writeRoute(out, v.record, v.zoom, v.viewId & 0xffff, package);
    });
}

// A reply waiting on the handler; it logs what it is handed and when the handler lets go of it
// (the handler holds the only reference).
class LoggedReply : public PendingMapReply {
public:
    // Takes over the picture, which may be null, but only borrows the log, so the log has to
    // outlive the reply.
    LoggedReply(std::vector<std::string>& log, SharedRef<Image> picture)
        : log_(log), picture_(std::move(picture)) {}
    // Runs when the last reference goes, so "released" in the log marks the moment the handler
    // drops the reply, and its place among the other lines shows the order.
    ~LoggedReply() override { log_.push_back("released"); }
    SharedRef<Image> picture() const override { return picture_; }
    // Logs the mode of the record and leaves the location out; a test that cares about the
    // location checks the handler's destination instead.
    void onTargetChosen(const RouteResult& record, const SharedRef<Location>&) override {
        log_.push_back("target of mode " + std::to_string(record.requestMode()));
    }

private:
    std::vector<std::string>& log_;
    SharedRef<Image> picture_;
};

// Holds one handler with everything it needs. Each test gets a new fixture, so nothing carries
// over between tests, though much does between the steps of one test.
class NavigationHandlerTest : public ::testing::Test {
protected:
    // One text per line, the id and the text parted by a tab. Tests compare the finished text,
    // with <app_name> filled in: 88 becomes "Kelvor has no map". Texts 78 and 324 read the same,
    // so a check for "No position" cannot tell which of them was used.
    static constexpr const char* kTexts =
        "70\tDistance <DISTANCE>?\n78\tNo position\n85\tNothing to say\n"
        "86\t<app_name> cannot ask\n87\tNo such place\n88\t<app_name> has no map\n"
        "113\tMeasure\n139\tLoading map\n140\tRenewing\n164\tRoute\n309\tFastest\n"
        "310\tPlanned\n311\tNavigation\n324\tNo position\n326\tPick two objects\n"
        "5\tNo network\n";
    // With the default spans of 5000 x 4000 a pixel is about 20.8 units wide and 20 high; several
    // expected values below follow from this.
    static constexpr int32_t kWidth = 240;
    static constexpr int32_t kHeight = 200;

    // Texts, queue and sender are in the core before init() runs. The size is set here too,
    // because a record asked for at size 0 x 0 behaves differently when it is refreshed.
    NavigationHandlerTest() {
        EXPECT_TRUE(core.setTexts(kTexts)) << core.error();
        core.manager = &queue.manager;
        core.sender = &sender;
        handler.init();
        handler.setViewSize(kWidth, kHeight);
    }

    // Makes a new object on each call, so two places with equal coordinates still differ when a
    // test compares their pointers.
    SharedRef<Location> place(int32_t latitude, int32_t longitude,
                              int32_t kind = Location::kKindCoordinates) {
        auto location = std::make_unique<AppLocation>(places, kind);
        location->latitude = latitude;
        location->longitude = longitude;
        return SharedRef<Location>(std::move(location));
    }

    int32_t pending() const { return queue.manager.pendingCount(); }
    // Reads the message from the handler and not from the queue, so it shows the request built
    // last.
    const MapRequestMessage& sent() const { return handler.message(); }
    // The written length tells the message forms apart: the tests expect 24 bytes for kind 3 and
    // 27 for kind 2.
    int32_t sentBytes() const {
        ByteStream out(256);
        EXPECT_EQ(sent().write(out), ByteStream::kOk);
        return out.available();
    }

    // Plays the server: the bytes go straight into onAnswer with a null message, past the queue.
    // The queue does not learn of the answer, so its entries are removed afterwards; otherwise
    // pending() would still count the answered request in later checks.
    void answer(int32_t type, const std::vector<uint8_t>& bytes) {
        ByteStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
        handler.onAnswer(SharedRef<ServerMessage>(), type, stream,
                         static_cast<int32_t>(bytes.size()));
        // The queue is never run here: the answered request ends.
        while (pending() > 0) {
            // Cancels the first entry until none is left; the loop ends because each cancel
            // shortens the queue.
            queue.manager.cancelRequests(queue.manager.pendingAt(0)->message());
        }
    }
    // Answers with objects at the given places for the view whose id is record, which is the id
    // from the view's answer and not an index.
    void answerObjects(int32_t record, const std::vector<SharedRef<Location>>& at) {
        // Owns the objects while listed holds bare pointers to them, so it has to live until the
        // bytes are written.
        std::vector<std::unique_ptr<StoredLocation>> stored;
        std::vector<const Location*> listed;
        for (const SharedRef<Location>& location : at) {
            auto s = std::make_unique<StoredLocation>(places);
            s->latitude = location->latitude;
            s->longitude = location->longitude;
            s->storedKind = 1;
            listed.push_back(s.get());
            stored.push_back(std::move(s));
        }
        answer(NavigationHandler::kAnswerObjects, written([&](ByteStream& out) {
                   return RouteAnswers::writeLocations(out, record, 0, 0, listed);
               }));
    }
    // A view shown after navigating to its centre.
    void showView(const View& view) {
        // Asks without the progress dialog. The view lands in record 2, the one navigateTo uses.
        handler.navigateTo(place(view.latitude, view.longitude), false);
        answer(NavigationHandler::kAnswerView, viewBytes(view));
        // A failure here leaves this helper but not the calling test, whose later checks then fail
        // as well.
        ASSERT_EQ(handler.requestState(), NavigationHandler::kStateDone);
    }
    // Hands the handler a reply that logs into replyLog; its picture is replyPicture.
    void waitWithReply() {
        // Keeps no reference of its own, so the reply dies as soon as the handler lets go of it.
        handler.setPendingReply(
            SharedRef<PendingMapReply>(std::make_unique<LoggedReply>(replyLog, replyPicture)));
    }
    // Matches a whole logged line, arguments included, not a part of one. The log keeps growing,
    // so a test clears it first when an older call could match.
    bool called(const std::string& line) const {
        return std::find(core.calls.begin(), core.calls.end(), line) != core.calls.end();
    }

    // Members are built from top to bottom and destroyed in reverse. The parts the handler is
    // given stand above it, so they exist before it and go after it.
    FakeCore core;
    PlainPlaces places;
    NoStoredPosition noStored;
    NavSession session{core.services, places, noStored};
    FakeNavigationSettings settings;
    testing::TableConfigReader netConfig;
    testing::QueueRig queue;
    SenderLog sender;
    MapScreen screen{core};
    // Before the handler: a reply it still holds logs into them when it goes.
    std::vector<std::string> replyLog;
    SharedRef<Image> replyPicture{std::make_unique<FakeImage>(3, 3)};
    // Stays last so that it is destroyed first, while the core, queue, session and reply log are
    // still there.
    NavigationHandler handler{NavigationHandler::Parts{core, session, settings, netConfig, places}};
};

// Each setting adds its own bit to the route flags: 1 for the route state, 2 for traffic, 4 for
// tag 18 and 16 for the display option.
TEST_F(NavigationHandlerTest, NavigateToTakesItsRouteFlagsFromTheRouteStateAndThreeSettings) {
    struct Case {
        int32_t routeState;
        bool traffic;   // tag 25
        int32_t tag32;  // the display option
        bool tag18;
        int32_t flags;
    };
    // The last row sets everything: 1 + 2 + 4 + 16 = 23, and the message then carries 23 | 8 = 31.
    const Case cases[] = {
        {0, false, 0, false, 0}, {1, false, 0, false, 1},  {0, true, 0, false, 2},
        {1, true, 0, false, 3},  {0, false, 1, false, 16}, {0, false, 0, true, 4},
        {1, true, 1, true, 23},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        // Comes before navigateTo, which takes the flags from the state and settings as they are
        // at that moment.
        handler.resetRouteState(c.routeState);
        settings.traffic = c.traffic;
        settings.display = c.tag32;
        settings.reports = {false, c.tag18};
        handler.navigateTo(place(47000000, 8000000), false);
        EXPECT_EQ(handler.routeFlags(), c.flags);
        EXPECT_EQ(handler.routeFlags2(), 0);
        // Without a route in navigation state 0 the message asks for none (8).
        EXPECT_EQ(sent().routeFlags(), c.flags | 8);
        EXPECT_EQ(sent().requestFlags(), 0);
    }
    EXPECT_EQ(handler.purpose(), NavigationHandler::kPurposeNavigate);
    // The requests so far passed false and showed no progress text. The next one passes true, and
    // its place of kind current position also changes the purpose.
    EXPECT_FALSE(called("showConfirmDefault(listener,\"Loading map\")"));
    handler.navigateTo(place(47000000, 8000000, NavigationHandler::kKindCurrentPosition), true);
    EXPECT_EQ(handler.purpose(), NavigationHandler::kPurposeNavigateHere);
    EXPECT_TRUE(called("showConfirmDefault(listener,\"Loading map\")"));
}

// Walks buildRequest through its modes on one handler, so the order of rows matters: the zoom that
// must fail stands before the row that shows a view.
TEST_F(NavigationHandlerTest, BuildRequestByMode) {
    // Only home is set. Mode 6 therefore finds its place, while mode 7 has none and fails with
    // text 87.
    session.homePlace = place(47100000, 8100000);
    struct Case {
        const char* name;
        int32_t mode;
        std::function<void()> setUp;
        int32_t state;
        int32_t kind;  // of the message sent; 0: none sent
        int32_t requestFlags;
        int32_t spanX;
        int32_t spanY;
        const char* message;
    };
    auto boxed = [&] {
        // A box 0.01 degrees high: 1113 m; the longitudes 0.01 apart at 47 degrees: 759 m.
        SharedRef<Location> box = place(47005000, 8005000);
        // The first two values are the south-west corner, the last two the north-east one. The
        // request asks for the size of this box in tenths of a metre, 7590 x 11130, in place of
        // the usual 5000 x 5000.
        box->value1 = 47000000;
        box->value2 = 8000000;
        box->value3 = 47010000;
        box->value4 = 8010000;
        handler.navigateTo(box, false);
    };
    const Case cases[] = {
        {"none", 0, [] {}, 0, 0, 0, 0, 0, ""},
        {"home", 6, [] {}, 2, 1, 4, 5000, 5000, ""},
        {"work missing", 7, [] {}, -1, 0, 0, 0, 0, "No such place"},
        {"zoom without a view", 10, [] {}, -1, 0, 0, 0, 0, "Kelvor has no map"},
        {"zoom on the shown view", 10, [&] { showView(View{}); }, 2, 1, 2, 4000, 4000, ""},
        {"current view without one", 1, [] {}, 2, 3, 0, 0, 0, ""},
        {"around the destination", 2, [&] { handler.navigateTo(place(47, 8), false); }, 2, 1, 0,
         5000, 5000, ""},
        {"around a box", 2, boxed, 2, 1, 0, 7590, 11130, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.setUp();
        // Taken before the cancel, so a wrong count is reported together with what setUp or the
        // row before had left queued. After the cancel just the request from buildRequest can be
        // pending.
        const int32_t before = pending();
        (void)handler.cancelRequest(0, 0);
        EXPECT_EQ(handler.buildRequest(c.mode), c.state);
        EXPECT_EQ(handler.requestState(), c.state);
        EXPECT_EQ(pending(), c.kind != 0 ? 1 : 0) << before;
        // A kind 1 message is checked by its spans, any other by its length. A row that fails
        // queues nothing and leaves the reason in the handler's message text.
        if (c.kind != 0) {
            EXPECT_EQ(sent().kind(), c.kind);
            EXPECT_EQ(sent().requestFlags(), c.requestFlags);
            if (c.kind == 1) {
                // 20 units are 2 m, room for the rounding between degrees and metres.
                EXPECT_NEAR(sent().spanX(), c.spanX, 20);
                EXPECT_NEAR(sent().spanY(), c.spanY, 20);
            } else {
                EXPECT_EQ(sentBytes(), 24);
            }
        } else if (c.state < 0) {
            EXPECT_EQ(FakeCore::quoted(handler.messageText()),
                      "\"" + std::string(c.message) + "\"");
        }
    }
}

TEST_F(NavigationHandlerTest, TheFlagBytesFollowTheRouteStateAndTheNavigationState) {
    handler.resetRouteState(1);
    handler.startWithTarget(0, -1);  // flags byte 2 is 1
    EXPECT_EQ(sent().routeFlags(), 1 | 8);
    EXPECT_EQ(sent().requestFlags(), 1);
    // The session's state is read when a request is built: at 5 the bit 8 is gone although the
    // route state was not touched again.
    session.mainLoopState = 5;
    EXPECT_EQ(handler.buildRequest(1), NavigationHandler::kStateSent);
    EXPECT_EQ(sent().routeFlags(), 1);
    EXPECT_EQ(sent().version(), 0);  // cleared on every request
}

// Record 2 belongs to navigating and to routes from here, record 3 to the position's view. Moves
// take 0 or 1, whichever is not shown.
TEST_F(NavigationHandlerTest, EachModeAsksIntoItsRecordAndARunningRequestIsCancelledFirst) {
    handler.navigateTo(place(47, 8), false);
    EXPECT_EQ(handler.targetRecord(), 2);
    handler.startWithTarget(1, -1);
    EXPECT_EQ(handler.targetRecord(), 3);
    EXPECT_EQ(pending(), 1);  // the first request went before the second was queued
    answer(NavigationHandler::kAnswerView, viewBytes(View{}));
    ASSERT_EQ(handler.shownRecord(), 3);  // kind -1: not the first record's kind
    // A move needs the shown view to work out its new centre, so the answer must not overwrite
    // that record: with 3 shown it goes to 0, with 0 shown to 1.
    EXPECT_EQ(handler.moveMap(8, 0, 0), NavigationHandler::kStateSent);
    EXPECT_EQ(handler.targetRecord(), 0);
    answer(NavigationHandler::kAnswerView, viewBytes(View{}));
    ASSERT_EQ(handler.shownRecord(), 0);
    EXPECT_EQ(handler.moveMap(8, 0, 0), NavigationHandler::kStateSent);
    EXPECT_EQ(handler.targetRecord(), 1);
    handler.routeFromHere(0, place(47, 8, NavigationHandler::kKindStoredPosition));
    EXPECT_EQ(handler.targetRecord(), 2);
}

// Follows one answer from bytes to screen: the record is filled, the picture made, the dialog
// closed, the map screen shown and the projection set to the view.
TEST_F(NavigationHandlerTest, AViewAnswerIsShownWithItsProjectionAndPicture) {
    core.components[NavigationHandler::kMapScreenId] = &screen;
    // A dialog has to be up before the answer comes, or there would be nothing for
    // dismissDialog(0) to close.
    core.showConfirmDefault(nullptr, String());  // the progress dialog stands for screen 3
    const View view{7, 4, 12, 47010000, 8020000, 5000, 4000};
    handler.navigateTo(place(view.latitude, view.longitude), true);
    answer(NavigationHandler::kAnswerView, viewBytes(view));
    EXPECT_EQ(handler.requestState(), NavigationHandler::kStateDone);
    EXPECT_EQ(handler.shownRecord(), 2);
    // The record id that opens the answer comes back through distance().
    EXPECT_EQ(handler.record(2).distance(), 7);
    EXPECT_EQ(core.services.imagesMade, 1);
    EXPECT_TRUE(handler.picture());
    EXPECT_TRUE(called("dismissDialog(0)"));
    EXPECT_TRUE(called("showScreen(499)"));

    // A copy, so the points converted here do not disturb the handler's own projection.
    MapViewProjection projection = handler.projection();
    ASSERT_TRUE(projection.mapToScreen(view.latitude, view.longitude, 0));
    EXPECT_NEAR(projection.lastPoint()[0], kWidth / 2, 1);
    EXPECT_NEAR(projection.lastPoint()[1], kHeight / 2, 1);
    // A quarter span east: 125 m.
    GeoProjection centre;
    centre.setOrigin(view.latitude, view.longitude, view.longitude);
    // Spans are tenths of a metre, so a quarter of the width in metres is 5000 / 40 = 125.
    ASSERT_TRUE(centre.toDegrees(view.spanX / 40, 0));
    // After toDegrees the first value is the longitude and the second the latitude, while
    // mapToScreen wants the latitude first.
    ASSERT_TRUE(projection.mapToScreen(centre.second(), centre.first(), 0));
    // The centre is at pixel 120 and a quarter of 240 is 60, so the point lies at 180.
    EXPECT_NEAR(projection.lastPoint()[0], 3 * kWidth / 4, 1);

    // Shown again over the map screen: the top is refreshed instead.
    core.calls.clear();
    core.shown = {&screen, &screen};
    EXPECT_EQ(handler.moveMap(8, 10, 0), NavigationHandler::kStateSent);
    // Three bytes are too few for a view. Reading fails and so does the request, yet the top
    // screen is brought back.
    answer(NavigationHandler::kAnswerView, {0, 0, 0});
    EXPECT_EQ(handler.requestState(), NavigationHandler::kStateFailed);
    EXPECT_TRUE(called("showTopScreen()"));
}

// The flag is set by a start with the position, survives a move and is cleared by navigating to a
// place.
TEST_F(NavigationHandlerTest, ThePositionViewFlagFollowsTheMode) {
    showView(View{});
    handler.startWithTarget(1, 3);
    answer(NavigationHandler::kAnswerView, viewBytes(View{2, 3}));
    EXPECT_TRUE(handler.positionView());
    EXPECT_EQ(handler.moveMap(8, 5, 5), NavigationHandler::kStateSent);
    answer(NavigationHandler::kAnswerView, viewBytes(View{3}));
    EXPECT_TRUE(handler.positionView());  // kept by a move
    handler.navigateTo(place(47, 8), false);
    answer(NavigationHandler::kAnswerView, viewBytes(View{4}));
    EXPECT_FALSE(handler.positionView());
    // For any purpose but navigating the top screen comes back.
    handler.routeFromHere(0, place(47, 8, NavigationHandler::kKindCurrentPosition));
    // Cleared after the request is made, so the exact comparison below covers just the calls the
    // answer causes.
    core.calls.clear();
    answer(NavigationHandler::kAnswerView, viewBytes(View{5}));
    EXPECT_EQ(core.callText(), "showTopScreen()\n");
}

// Two views are held at once, id 11 in record 3 and id 12 in record 2. An objects answer reaches
// its record by id even when another view is shown, but only the shown one reports a change.
TEST_F(NavigationHandlerTest, ObjectsGoToTheRecordTheirIdNames) {
    handler.startWithTarget(1, -1);
    answer(NavigationHandler::kAnswerView, viewBytes(View{11}));  // the fourth
    handler.navigateTo(place(47010000, 8020000), false);
    answer(NavigationHandler::kAnswerView, viewBytes(View{12}));  // the third, shown
    core.components[NavigationHandler::kMapScreenId] = &screen;
    const SharedRef<Location> here = place(47010000, 8020000);
    answerObjects(11, {here});
    EXPECT_EQ(handler.record(3).locations().size(), 1u);
    EXPECT_FALSE(handler.objectsChanged());  // not the shown record
    answerObjects(99, {here, here});         // no such record: dropped
    answerObjects(12, {here, here});
    EXPECT_EQ(handler.record(2).locations().size(), 2u);
    EXPECT_TRUE(handler.objectsChanged());
    EXPECT_TRUE(handler.hasObjects());
}

// Takes one request after another through its failures. The handler is told directly, so no error
// has to come from the network.
TEST_F(NavigationHandlerTest, FailuresOfTheRequest) {
    handler.navigateTo(place(47, 8), true);
    // The first unknown session is not final: the dialog text changes, a message goes out through
    // the sender and the request stays in the sent state.
    handler.onRequestFailed(SharedRef<ServerMessage>(), NavigationHandler::kErrSessionUnknown,
                            String());
    EXPECT_EQ(sender.sent.size(), 1u);
    EXPECT_TRUE(called("setDialogText(\"Renewing\")"));
    EXPECT_EQ(handler.requestState(), NavigationHandler::kStateSent);
    // The second one for the same request ends it. Nothing more is sent, text 86 is shown and the
    // state is failed; without this limit the two sides could go on for ever.
    handler.onRequestFailed(SharedRef<ServerMessage>(), NavigationHandler::kErrSessionUnknown,
                            String());
    EXPECT_EQ(sender.sent.size(), 1u);
    EXPECT_TRUE(called("showMessage(\"Kelvor cannot ask\",3,4000)"));
    EXPECT_EQ(handler.requestState(), NavigationHandler::kStateFailed);

    core.calls.clear();
    // A cancel by the user closes the dialog and says nothing: the dismissal has to be the last
    // call.
    handler.navigateTo(place(47, 8), true);
    handler.onRequestFailed(SharedRef<ServerMessage>(), NavigationHandler::kErrUserCancel,
                            String());
    EXPECT_TRUE(called("dismissDialog(0)"));
    EXPECT_EQ(core.calls.back(), "dismissDialog(0)");

    handler.navigateTo(place(47, 8), true);
    handler.onRequestFailed(SharedRef<ServerMessage>(), -3, String());
    EXPECT_EQ(core.calls.back(), "showMessage(\"No network\",3,4000)");

    showView(View{});
    // After the failed navigations above the message came last. For a route from here asked over a
    // shown view the top screen comes back last.
    handler.routeFromHere(0, place(47, 8, NavigationHandler::kKindCurrentPosition));
    handler.onRequestFailed(SharedRef<ServerMessage>(), -3, String());
    EXPECT_EQ(core.calls.back(), "showTopScreen()");

    core.calls.clear();
    // A second handler that has asked for nothing. For it -1 brings up text 85.
    NavigationHandler quiet{NavigationHandler::Parts{core, session, settings, netConfig, places}};
    quiet.showMessage(-1, 0);
    EXPECT_EQ(core.callText(), "showMessage(\"Nothing to say\",3,4000)\n");
}

// The answer at zoom 5 stays in record 3. A later start at zoom 5 shows that record again and
// queues nothing, while zoom 6 does not match and sends a request.
TEST_F(NavigationHandlerTest, AValidFourthRecordOfTheZoomIsShownWithoutARequest) {
    handler.startWithTarget(1, 5);
    answer(NavigationHandler::kAnswerView, viewBytes(View{1, 5}));
    (void)handler.cancelRequest(0, 0);
    core.calls.clear();
    handler.startWithTarget(0, 5);
    EXPECT_EQ(pending(), 0);
    EXPECT_EQ(handler.shownRecord(), 3);
    EXPECT_EQ(core.callText(), "showTopScreen()\n");
    handler.startWithTarget(0, 6);  // another zoom asks again
    EXPECT_EQ(pending(), 1);
}

TEST_F(NavigationHandlerTest, MovesAndZoomsNeedAViewAndAskAroundTheConvertedPoint) {
    // None of the three has a view to work from, so they fail with text 88 and queue nothing.
    EXPECT_EQ(handler.moveMap(8, 20, 0), NavigationHandler::kStateFailed);
    EXPECT_EQ(handler.zoomMap(3, 0, 0), NavigationHandler::kStateFailed);
    EXPECT_EQ(handler.zoomToBox(0, 0, 10, 10), NavigationHandler::kStateFailed);
    EXPECT_EQ(FakeCore::quoted(handler.messageText()), "\"Kelvor has no map\"");
    EXPECT_EQ(pending(), 0);

    const View view;
    showView(view);
    struct Case {
        const char* name;
        std::function<int32_t()> act;
        int32_t mode;
        int32_t dx;  // pixels of the point west of the centre
        int32_t dy;  // and north of it
        int32_t spanX;
    };
    // The box from (0, 0) to (60, 50) has its middle at (30, 25), which is 90 pixels west and 75
    // north of (120, 100). Its width is 60 of 240 pixels, so it asks for 5000 / 4 = 1250. The move
    // sends a span of 0.
    const Case cases[] = {
        {"move", [&] { return handler.moveMap(8, 24, 0); }, 8, 24, 0, 0},
        {"zoom", [&] { return handler.zoomMap(3, 0, 20); }, 12, 0, 20, 16000},
        {"box", [&] { return handler.zoomToBox(0, 0, 60, 50); }, 9, 90, 75, 1250},
    };
    // No row is answered, so all three convert their point with the same shown view.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.act(), NavigationHandler::kStateSent);
        EXPECT_EQ(handler.requestMode(), c.mode);
        EXPECT_EQ(sent().kind(), 1);
        EXPECT_EQ(sent().spanX(), c.spanX);
        GeoProjection centre;
        centre.setOrigin(view.latitude, view.longitude, view.longitude);
        ASSERT_TRUE(centre.toMetres(sent().location()->latitude, sent().location()->longitude));
        // West is negative. The move by 24 pixels gives -24 * 5000 / 10 / 240 = -50 metres; the
        // tolerance of 2 is about one pixel.
        EXPECT_NEAR(centre.first(), -c.dx * view.spanX / 10 / kWidth, 2);
        EXPECT_NEAR(centre.second(), c.dy * view.spanY / 10 / kHeight, 2);
    }
}

// Three ways to refresh, chosen by what the shown record holds: by view id, by zoom, or as the
// current view scaled to the new size.
TEST_F(NavigationHandlerTest, RefreshAsksForTheStoredViewTheZoomOrTheScaledCurrentView) {
    EXPECT_EQ(handler.refreshView(), NavigationHandler::kStateFailed);
    showView(View{1, 4, 33});
    // With view id 33 the server can be asked for that very view, so the message names the id and
    // the zoom.
    EXPECT_EQ(handler.refreshView(), NavigationHandler::kStateSent);
    EXPECT_EQ(sent().kind(), 2);
    EXPECT_EQ(sent().viewId(), 33);
    EXPECT_EQ(sent().zoom(), 4);
    EXPECT_EQ(sentBytes(), 27);

    showView(View{2, -1, -1});  // mode 2, no view id
    EXPECT_EQ(handler.refreshView(), NavigationHandler::kStateSent);
    EXPECT_EQ(handler.requestMode(), NavigationHandler::kModeZoom);
    EXPECT_EQ(sent().kind(), 1);
    EXPECT_EQ(sent().spanX(), 4000);

    // The current view at 240 x 200 had 5000 x 4000: 20.8 per pixel across, the coarser of
    // the two (20 down). At 480 x 100 that scale stays.
    handler.startWithTarget(1, -1);
    answer(NavigationHandler::kAnswerView, viewBytes(View{3}));
    // The size changes after the answer, so the record still knows the 240 x 200 it was asked at.
    // Its scale is 5000 / 240, which gives 480 * 5000 / 240 = 10000 and 100 * 5000 / 240 = 2083.
    handler.setViewSize(480, 100);
    EXPECT_EQ(handler.refreshView(), NavigationHandler::kStateSent);
    EXPECT_EQ(sent().kind(), 3);
    EXPECT_EQ(sent().spanX(), 10000);
    EXPECT_EQ(sent().spanY(), 2083);
}

// A record asked for at 0 x 0 has no units per pixel to scale by, so its spans go out unchanged
// even after a size is set.
TEST_F(NavigationHandlerTest, ARecordNeverAskedAtASizeKeepsItsSpans) {
    NavigationHandler sizeless{
        NavigationHandler::Parts{core, session, settings, netConfig, places}};
    sizeless.startWithTarget(1, -1);  // asked at size 0 x 0
    const std::vector<uint8_t> bytes = viewBytes(View{3});
    ByteStream in(bytes.data(), static_cast<int32_t>(bytes.size()));
    // The answer() helper speaks to the fixture's handler, so the bytes are handed to this one
    // directly.
    sizeless.onAnswer(SharedRef<ServerMessage>(), NavigationHandler::kAnswerView, in,
                      static_cast<int32_t>(bytes.size()));
    sizeless.setViewSize(480, 100);
    EXPECT_EQ(sizeless.refreshView(), NavigationHandler::kStateSent);
    EXPECT_EQ(sizeless.message().spanX(), 5000);
    EXPECT_EQ(sizeless.message().spanY(), 4000);
}

// The start of the route is looked for in order: the current fix, then the stored position if the
// settings allow it, then a message.
TEST_F(NavigationHandlerTest, ARouteToAnObjectStartsAtTheFixOrTheStoredPosition) {
    showView(View{});
    answerObjects(1, {place(47011000, 8021000)});
    // No object at the index.
    handler.routeToObject(4);
    EXPECT_EQ(FakeCore::quoted(handler.messageText()), "\"Kelvor has no map\"");

    // The fix needs a fresh stamp and is set as both the last and the previous one. Whether the
    // core counts it as current is a separate switch.
    GpsFix fix;
    fix.status = GpsFix::kStatusValid;
    fix.latitude = 47005000;
    fix.longitude = 8015000;
    fix.stamp = static_cast<int32_t>(core.services.GetUptimeMillis());
    session.lastFix = fix;
    session.previousFix = fix;
    session.fixCount = 3;
    core.currentFix = true;
    handler.routeToObject(0);
    // The new view is centred on the fix, not on the object, and keeps the width of the shown
    // view.
    EXPECT_EQ(handler.requestMode(), NavigationHandler::kModeFromHere);
    EXPECT_EQ(sent().kind(), 1);
    EXPECT_EQ(sent().location()->latitude, fix.latitude);
    EXPECT_EQ(sent().spanX(), 5000);
    EXPECT_EQ(sent().requestFlags(), 2);

    // With the fix gone the stored position takes over. Its last value lies 60000 ms ahead of the
    // uptime clock.
    core.currentFix = false;
    session.storedPosition = GeoPoint{
        47002000, 8012000, -1, static_cast<int32_t>(core.services.GetUptimeMillis()) + 60000};
    handler.routeToObject(0);
    EXPECT_EQ(handler.requestMode(), NavigationHandler::kModeFromStored);
    EXPECT_EQ(sent().location()->latitude, 47002000);

    // The stored position is still in the session, but the setting forbids its use. The user is
    // told and the state returns to done, as the view is still shown.
    settings.storedPosition = false;
    core.calls.clear();
    handler.routeToObject(0);
    EXPECT_TRUE(called("showMessage(\"No position\",3,5000)"));
    EXPECT_EQ(handler.requestState(), NavigationHandler::kStateDone);
}

TEST_F(NavigationHandlerTest, TheDevicesPositionFromTheServerStartsTheWaitingRoute) {
    showView(View());
    answerObjects(1, {place(47011000, 8021000)});
    // No fix and no stored position: the core asks the server where the device is.
    handler.routeToObject(0);
    EXPECT_TRUE(called("sendIdentityRequest(listener,50,0)"));
    // The state is already sent although the queue is empty: the handler waits for the device's
    // position, and the route request follows when that arrives.
    EXPECT_EQ(handler.requestState(), NavigationHandler::kStateSent);
    EXPECT_EQ(pending(), 0);
    ASSERT_NE(core.locationListener, nullptr);
    // Answers in the server's place through the listener the core was given. The waiting route
    // then starts at this position and is queued.
    core.locationListener->onLocation(place(47003000, 8013000));
    EXPECT_EQ(pending(), 1);
    EXPECT_EQ(sent().location()->latitude, 47003000);
    EXPECT_EQ(handler.requestMode(), NavigationHandler::kModeFromStored);

    core.calls.clear();
    core.locationListener->onLocationError(String("No position"));
    EXPECT_EQ(core.callText(), "showStatusText()\n");
    EXPECT_EQ(handler.requestState(), NavigationHandler::kStateDone);
    handler.onStatusEvent(place(47003000, 8013000));  // nothing waits any more
    // Still the request queued above; the late position has not added a second one.
    EXPECT_EQ(pending(), 1);
}

TEST_F(NavigationHandlerTest, TheDistanceBetweenTwoObjectsIsTheSameAtEveryZoom) {
    GeoProjection ground;
    ground.setOrigin(47000000, 8000000, 8000000);
    // 600 m east and 800 m north make 1000 m, the 3-4-5 triangle.
    ASSERT_TRUE(ground.toDegrees(600, 800));  // 1000 m away
    const SharedRef<Location> a = place(47000000, 8000000);
    const SharedRef<Location> b = place(ground.second(), ground.first());
    std::vector<std::string> questions;
    // Shows the same two places in views of different spans. A distance taken from pixels would
    // change with the view, so the two questions have to be equal.
    for (const int32_t zoom : {2, 9}) {
        showView(View{1, zoom, -1, 47000000, 8000000, MapViewProjection::requestSpan(zoom),
                      MapViewProjection::requestSpan(zoom)});
        core.calls.clear();
        handler.onObjectsPicked({a, b}, 2);
        ASSERT_EQ(core.calls.size(), 1u);
        questions.push_back(core.calls[0]);
    }
    EXPECT_EQ(questions[0], questions[1]);
    // Looks for the leading digit alone, which leaves the form of the number and its unit open.
    EXPECT_NE(questions[0].find("Distance 1"), std::string::npos) << questions[0];
    EXPECT_EQ(handler.questionKind(), NavigationHandler::kQuestionDistance);

    core.calls.clear();
    // One object has no distance, so text 326 is shown under the title 113. The number at the end
    // is the largest int32_t, where other messages have 4000 or 5000.
    handler.onObjectsPicked({a}, 1);
    EXPECT_EQ(core.callText(),
              "showMessageWithTitle(\"Measure\",\"Pick two objects\",3,2147483647)\n");
}

// The result joins two facts. A valid fix gives 1 on the view and -2 off it, an invalid one 0 and
// -1; without a view the result is -1 as well.
TEST_F(NavigationHandlerTest, WhereThePositionLiesOnTheView) {
    EXPECT_EQ(handler.positionOnView(), -1);  // no view
    const View view;
    showView(view);
    struct Case {
        int32_t status;
        int32_t latitude;
        int32_t expected;
    };
    // 100000 millionths of a degree are about 11 km, far outside a view 400 m high.
    const Case cases[] = {
        {GpsFix::kStatusValid, view.latitude, 1},
        {GpsFix::kStatusValid, view.latitude + 100000, -2},
        {GpsFix::kStatusInvalid, view.latitude, 0},
        {GpsFix::kStatusInvalid, view.latitude + 100000, -1},
    };
    for (const Case& c : cases) {
        GpsFix fix;
        fix.status = c.status;
        fix.latitude = c.latitude;
        fix.longitude = view.longitude;
        fix.stamp = static_cast<int32_t>(core.services.GetUptimeMillis());
        session.lastFix = fix;
        session.previousFix = fix;
        session.fixCount = 3;
        EXPECT_EQ(handler.positionOnView(), c.expected) << c.status << " " << c.latitude;
    }
}

// The result tells whether there is news: 1 for a new fix on the view, 0 for the same one again,
// -2 for one outside it, and -1 when view or usable fix is missing.
TEST_F(NavigationHandlerTest, TheLatestFixAsAPointOfTheView) {
    int32_t x = -7;
    int32_t y = -7;
    EXPECT_EQ(handler.latestFixOnView(x, y), -1);  // no view
    const View view;
    showView(view);
    EXPECT_EQ(handler.latestFixOnView(x, y), -1);  // no fix
    GpsFix fix;
    fix.status = GpsFix::kStatusValid;
    fix.latitude = view.latitude;
    fix.longitude = view.longitude;
    fix.stamp = static_cast<int32_t>(core.services.GetUptimeMillis());
    session.lastFix = fix;
    session.previousFix = fix;
    session.fixCount = 3;
    EXPECT_EQ(handler.latestFixOnView(x, y), 1);
    EXPECT_EQ(x, kWidth / 2);
    EXPECT_EQ(y, kHeight / 2);
    // The same fix again is no news.
    EXPECT_EQ(handler.latestFixOnView(x, y), 0);
    fix.latitude = view.latitude + 100000;
    // The clock moves on before the fix is stamped, so it counts as a new one and not as a repeat.
    core.services.advance(1000);
    fix.stamp = static_cast<int32_t>(core.services.GetUptimeMillis());
    session.lastFix = fix;
    session.previousFix = fix;
    EXPECT_EQ(handler.latestFixOnView(x, y), -2);
    // Pixels count downwards from the top, so a point far to the north gets a negative y.
    EXPECT_LT(y, 0);
    // Older than 60 s the fix no longer counts.
    core.services.advance(61000);
    EXPECT_EQ(handler.latestFixOnView(x, y), -1);

    // The map point under the view's centre is the view's centre.
    const SharedRef<Location> centre = handler.locationAt(kWidth / 2, kHeight / 2);
    ASSERT_TRUE(centre);
    EXPECT_EQ(centre->kind, Location::kKindCoordinates);
    // 50 millionths of a degree are about 5.6 m of latitude, where a pixel covers 2 m.
    EXPECT_NEAR(centre->latitude, view.latitude, 50);
    EXPECT_NEAR(centre->longitude, view.longitude, 50);
}

// Recentres on the device without changing the scale: the fix gives the centre and the shown view
// the spans.
TEST_F(NavigationHandlerTest, AViewFromThePositionKeepsTheShownSpans) {
    EXPECT_FALSE(handler.locationAt(10, 10));  // no view yet
    showView(View{});
    GpsFix fix;
    fix.status = GpsFix::kStatusValid;
    fix.latitude = 47005000;
    fix.longitude = 8015000;
    fix.stamp = static_cast<int32_t>(core.services.GetUptimeMillis());
    session.lastFix = fix;
    session.previousFix = fix;
    session.fixCount = 3;
    core.currentFix = true;
    EXPECT_EQ(handler.viewFromPosition(), NavigationHandler::kStateSent);
    EXPECT_EQ(handler.requestMode(), NavigationHandler::kModeFromHere);
    EXPECT_EQ(sent().location()->latitude, fix.latitude);
    EXPECT_EQ(sent().spanX(), 5000);

    core.currentFix = false;
    settings.storedPosition = false;
    core.calls.clear();
    // With neither fix nor stored position no request is made; the state stays done because the
    // old view is still valid.
    EXPECT_EQ(handler.viewFromPosition(), NavigationHandler::kStateDone);
    EXPECT_TRUE(called("showMessage(\"No position\",3,5000)"));
}

TEST_F(NavigationHandlerTest, ZoomLevelTitleAndTargetInformation) {
    // Only the width changes between the rows. 2000 still is level 0, 2010 is already level 1, and
    // the widest one gives 12.
    for (const auto& [span, level] :
         std::vector<std::pair<int32_t, int32_t>>{{2000, 0}, {2010, 1}, {10000000, 12}}) {
        showView(View{1, -1, -1, 47000000, 8000000, span, 100});
        EXPECT_EQ(handler.zoomLevelForTarget(), level) << span;
    }
    // Modes 3 and 4 share a title, 5 has its own, and 0 gets the general one.
    EXPECT_EQ(navigationModeTitle(3), 310);
    EXPECT_EQ(navigationModeTitle(4), 310);
    EXPECT_EQ(navigationModeTitle(5), 309);
    EXPECT_EQ(navigationModeTitle(0), 311);

    // The two values after the angle are the server time and one entry; targetInfo hands both
    // back, the time through its argument.
    showView(View{1, -1, -1, 47000000, 8000000, 5000, 5000, 0, 3600, {{4, "Road works"}}});
    int32_t updateTime = 0;
    const auto* info = handler.targetInfo(updateTime);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(updateTime, 3600);
    ASSERT_EQ(info->size(), 1u);
    EXPECT_EQ((*info)[0].kind, 4);
}

TEST_F(NavigationHandlerTest, TheNavHelperPreparesItsMapAndHandsTheChosenTargetBack) {
    settings.traffic = true;
    MapRequestMessage message(netConfig, places);
    std::unique_ptr<RouteResult> result =
        handler.prepareRouteRequest(message, SharedRef<Location>());
    EXPECT_FALSE(result);  // no destination anywhere
    const SharedRef<Location> destination = place(47010000, 8020000);
    result = handler.prepareRouteRequest(message, destination);
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->name().equals(destination->titleText(true)));
    EXPECT_EQ(message.kind(), 1);
    // 2 comes from the traffic setting. The 8 that the handler's own messages carry in this
    // navigation state is missing here.
    EXPECT_EQ(message.routeFlags(), 3);
    EXPECT_EQ(message.requestFlags(), 1);
    EXPECT_EQ(message.version(), 0);
    EXPECT_EQ(message.spanX(), 5000);
    EXPECT_EQ(pending(), 0);  // the NavHelper sends it

    const std::vector<uint8_t> bytes = viewBytes(View{5});
    ByteStream in(bytes.data(), static_cast<int32_t>(bytes.size()));
    // The caller owns the record and reads the answer into it; the handler sees it only when the
    // target is chosen.
    ASSERT_EQ(result->read(in), RouteResult::kStatusRead);
    // Without a map screen the target is dropped.
    handler.onTargetChosen(*result, destination);
    EXPECT_EQ(pending(), 0);
    core.components[NavigationHandler::kMapScreenId] = &screen;
    handler.navigateTo(destination, false);  // gets the map screen
    (void)handler.cancelRequest(0, 0);
    // Now that the handler has its map screen the record is taken into index 3 and shown. The
    // cancel before it makes sure that the one pending request is the refresh.
    handler.onTargetChosen(*result, destination);
    EXPECT_EQ(handler.shownRecord(), 3);
    EXPECT_EQ(handler.purpose(), NavigationHandler::kPurposeNavigate);
    EXPECT_EQ(pending(), 1);  // the view is refreshed
}

// The reply waiting for a request is let go however the request ends, and only then: a -61
// that goes again and a request that replaces the running one keep it.
TEST_F(NavigationHandlerTest, ThePendingReplyIsLetGoWhenItsRequestEnds) {
    using Log = std::vector<std::string>;
    const SharedRef<ServerMessage> none;
    // An empty log in a row means that the reply is still held after that step.
    const struct {
        const char* name;
        std::function<void()> end;
        Log log;
    } cases[] = {
        {"a view", [&] { answer(NavigationHandler::kAnswerView, viewBytes(View{})); },
         {"released"}},
        {"an unreadable view", [&] { answer(NavigationHandler::kAnswerView, {0, 0, 0}); },
         {"released"}},
        {"a failure", [&] { handler.onRequestFailed(none, -3, String()); }, {"released"}},
        {"a -61 once, then again",
         [&] {
             handler.onRequestFailed(none, NavigationHandler::kErrSessionUnknown, String());
             // Checked inside the row, because the final log alone would not show that the first
             // -61 kept the reply.
             EXPECT_TRUE(replyLog.empty());
             handler.onRequestFailed(none, NavigationHandler::kErrSessionUnknown, String());
         },
         {"released"}},
        {"the user's cancel", [&] { handler.onCancel(0); }, {"released"}},
        {"a cancel of the request", [&] { (void)handler.cancelRequest(0, 0); }, {"released"}},
        {"the end without a view", [&] { handler.onRequestDone(none); }, {"released"}},
        {"a start with the target", [&] { handler.startWithTarget(1, -1); }, {"released"}},
        {"a request that replaces the running one",
         [&] { handler.navigateTo(place(47020000, 8030000), false); },
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        handler.navigateTo(place(47010000, 8020000), false);
        ASSERT_EQ(pending(), 1);
        // Cleared after the request is made, so a reply dropped while tidying up after the row
        // before does not show up here.
        replyLog.clear();
        waitWithReply();
        c.end();
        EXPECT_EQ(replyLog, c.log);
        // The log and the handler have to agree: a reply that was not released must still be the
        // handler's.
        EXPECT_EQ(static_cast<bool>(handler.pendingReply()), c.log.empty());
        (void)handler.cancelRequest(0, 0);
        // Some rows tell the handler of the end without telling the queue. What is left goes now,
        // since the next row expects exactly one pending request.
        while (pending() > 0) {
            queue.manager.cancelRequests(queue.manager.pendingAt(0)->message());
        }
    }
    // A cancel while nothing is sent (the server is asked where the device is) lets go too.
    replyLog.clear();
    waitWithReply();
    handler.onCancel(0);
    EXPECT_EQ(replyLog, Log{"released"});
}

TEST_F(NavigationHandlerTest, ThePendingRepliesPictureReplacesTheViewsPicture) {
    handler.navigateTo(place(47010000, 8020000), false);
    waitWithReply();
    answer(NavigationHandler::kAnswerView, viewBytes(View{}));
    // Compares pointers, so it has to be the reply's own image and not an equal one.
    EXPECT_EQ(handler.picture().get(), replyPicture.get());

    // A reply without a picture keeps the server's.
    handler.navigateTo(place(47010000, 8020000), false);
    handler.setPendingReply(
        SharedRef<PendingMapReply>(std::make_unique<LoggedReply>(replyLog, SharedRef<Image>())));
    answer(NavigationHandler::kAnswerView, viewBytes(View{}));
    ASSERT_TRUE(handler.picture());
    EXPECT_NE(handler.picture().get(), replyPicture.get());
}

// The map screen takes the event when the answer shows it: a view of where the device is, or
// one asked around the position while the map follows it, goes on following; any other view
// has its objects placed anew.
TEST_F(NavigationHandlerTest, TheMapScreensEventFollowsHowTheViewCame) {
    const SharedRef<Location> here = place(47010000, 8020000, NavigationHandler::kKindCurrentPosition);
    const struct {
        const char* name;
        bool following;
        std::function<void()> ask;
        int32_t event;
    } cases[] = {
        {"a place", true, [&] { handler.navigateTo(place(47010000, 8020000), false); }, 2},
        {"the position's view", false, [&] { handler.startWithTarget(1, -1); }, 4},
        {"a view from the position while following", true,
         [&] { handler.routeFromHere(-1, here); }, 4},
        {"a view from the position", false, [&] { handler.routeFromHere(-1, here); }, 2},
        {"a recentring while following", true,
         [&] { EXPECT_EQ(handler.zoomMap(4, 10, 10), NavigationHandler::kStateSent); }, 4},
        {"a move", true,
         [&] { EXPECT_EQ(handler.moveMap(8, 10, 10), NavigationHandler::kStateSent); }, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts every row on the same start: a place's view is shown, and the event it caused is
        // taken so that it cannot be mistaken for the row's own.
        showView(View{});
        (void)handler.takePendingEvent();
        session.followPosition = c.following;
        c.ask();
        answer(NavigationHandler::kAnswerView, viewBytes(View{2, 4}));
        EXPECT_EQ(handler.takePendingEvent(), c.event);
    }
    // An unreadable view sets nothing; the position's view still held is shown with 4.
    session.followPosition = false;
    handler.navigateTo(place(47010000, 8020000), false);
    answer(NavigationHandler::kAnswerView, {0, 0, 0});
    // The last row's event was taken already, so 0 shows that the failed answer has set none.
    EXPECT_EQ(handler.takePendingEvent(), 0);
    handler.startWithTarget(1, 4);
    answer(NavigationHandler::kAnswerView, viewBytes(View{3, 4}));
    (void)handler.takePendingEvent();
    handler.startWithTarget(1, 4);
    EXPECT_EQ(pending(), 0);
    // No answer arrives here; the event comes from showing the held record.
    EXPECT_EQ(handler.takePendingEvent(), 4);
}

// The NavHelper's map of a route to a place names the destination; a record asked for any
// other reason is what the pending reply waits for.
TEST_F(NavigationHandlerTest, TheNavHelpersTargetGoesToThePendingReplyUnlessItIsARoute) {
    core.components[NavigationHandler::kMapScreenId] = &screen;
    MapRequestMessage message(netConfig, places);
    const SharedRef<Location> destination = place(47010000, 8020000);
    std::unique_ptr<RouteResult> result = handler.prepareRouteRequest(message, destination);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->requestMode(), NavigationHandler::kModeNavigate);
    const std::vector<uint8_t> bytes = viewBytes(View{5});
    ByteStream in(bytes.data(), static_cast<int32_t>(bytes.size()));
    ASSERT_EQ(result->read(in), RouteResult::kStatusRead);

    waitWithReply();
    // The record was asked for by a navigation, so the place becomes the destination and the reply
    // goes on waiting.
    handler.onTargetChosen(*result, destination);
    EXPECT_EQ(handler.destination().get(), destination.get());
    EXPECT_TRUE(replyLog.empty());
    ASSERT_TRUE(handler.pendingReply());

    const SharedRef<Location> elsewhere = place(47030000, 8040000);
    // The same record with another mode now counts as the reply's. The reply is told first and
    // released after that, and the destination stays as it was.
    result->setRequestMode(NavigationHandler::kModeCurrentView);
    handler.onTargetChosen(*result, elsewhere);
    EXPECT_EQ(replyLog, (std::vector<std::string>{"target of mode 1", "released"}));
    EXPECT_EQ(handler.destination().get(), destination.get());
    EXPECT_FALSE(handler.pendingReply());
}

// A places search started from the map's location menu takes the map as its result set: its
// centre may be chosen (the map is not busy), and a place picked in its list opens the place's
// menu with the phone a found place carries.
TEST_F(NavigationHandlerTest, APlacesSearchFromTheMapTakesACentreAndOpensThePlacePicked) {
    PoiSearch search(core, PoiSearch::kHandlerId, nullptr, nullptr);
    search.init();
    // Makes the handler the result set that the search asks whether a centre may be chosen;
    // handler 601 is created if so.
    search.beginSearch(&handler, 0);
    core.calls.clear();
    search.chooseCentre();
    EXPECT_TRUE(called("createHandler(601)")) << core.callText();

    auto found = std::make_unique<StoredLocation>(places);
    // Text 4 comes out as the name and text 7 as the phone in the logged call.
    found->storedText4 = String(u"Cafe");
    found->storedText7 = String(u"0123");
    struct Case {
        const char* name;
        SharedRef<Location> place;
        std::string shown;
    };
    // The found place is moved into the first row, so found is empty from here on. The last row
    // has no place and expects no call.
    const Case cases[] = {
        {"a found place", SharedRef<Location>(std::move(found)),
         "showPlaceResult(place,\"Cafe\",null,\"0123\","},
        {"a point", place(47000000, 8000000), "showPlaceResult(place,"},
        {"none", SharedRef<Location>(), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        core.calls.clear();
        // The result is 0 in all rows, even without a place, so the log alone tells them apart.
        EXPECT_EQ(handler.deliverPlace(c.place), 0);
        if (c.shown.empty()) {
            EXPECT_TRUE(core.calls.empty()) << core.callText();
            continue;
        }
        ASSERT_EQ(core.calls.size(), 1u) << core.callText();
        // Searching backwards from position 0 can match just there, which makes this a test for
        // how the line begins.
        EXPECT_EQ(core.calls[0].rfind(c.shown, 0), 0u) << core.calls[0];
    }
}

}  // namespace
}  // namespace kelvor::test

namespace kelvor::test {
namespace {

// With the online configuration the navigation handler makes its update-time screen at init;
// none of the route planning handlers (500, 505, 506) has one.
TEST_F(NavigationHandlerTest, OnlyTheNavigationHandlerMakesTheUpdateTimeScreen) {
    // Set before init(), which decides whether the screen is made.
    settings.online = true;
    for (const int32_t id : {499, 500, 505, 506}) {
        NavigationHandler made{NavigationHandler::Parts{core, session, settings, netConfig, places,
                                                        id}};
        // Cleared after the handler is built, so that only the calls of init() are looked at.
        core.calls.clear();
        made.init();
        EXPECT_EQ(called("createComponent(801,handler" + std::to_string(id) + ")"), id == 499) << id;
    }
}

}  // namespace
}  // namespace kelvor::test
