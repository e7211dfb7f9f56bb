// The home handler on the real core: the keep-alive's state and timing on the fake clock, the
// chosen place by the waiting command's mode, the menu commands and the position command.
#include "foundation/ByteStream.h"
#include "foundation/GeoPoint.h"
#include "foundation/GpsFix.h"
#include "net/KeepAliveMessage.h"
#include "position/screens/GpsSourceScreen.h"
#include "tests/core/HomeFixture.h"

#include <functional>

namespace kelvor::hometest {
namespace {

using HomeHandlerTest = HomeFixture;
using KeepAliveTimingTest = HomeFixture;

// The bytes a message writes.
std::vector<uint8_t> bytesOf(const ServerMessage& message) {
    ByteStream stream(8);
    EXPECT_EQ(message.write(stream), 0);
    // Nothing has been read yet, so the read pointer still stands at the first byte written and
    // the copy holds the whole message.
    return std::vector<uint8_t>(stream.readPointer(), stream.readPointer() + stream.available());
}

// Each row sets the inputs, then compares the computed state with what one timer step really
// queues. In the fourth row an option is on in planning mode 1, so guidance does not count and
// pedestrian 1 gives 2. In the last two, state 3 is not guided, so walking alone decides between 2
// and 0.
TEST_F(HomeHandlerTest, KeepAliveStateFollowsGuidanceReportOptionsAndWalking) {
    struct Case {
        int32_t state;
        bool optionA;
        bool optionB;
        int32_t planningMode;
        int32_t pedestrian;
        // Doubles as the single byte the message must carry; 0 means that no message is queued.
        int32_t expected;
    };
    const Case cases[] = {
        {5, false, false, 0, 0, 1},  // guided, no report options
        {5, true, false, 2, 0, 1},   // guided with an option, in guidance
        {5, false, true, 1, 0, 0},   // an option while planning: not guided for the server
        {5, true, false, 1, 1, 2},   // then walking counts
        {3, false, false, 2, 1, 2}, {3, false, false, 2, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.state << " " << c.optionA << c.optionB << " "
                                        << c.planningMode << " " << c.pedestrian);
        // The rows share one core, so every input is written each time; a value left from the row
        // before would change the result.
        session().mainLoopState = c.state;
        session().reportOptionA = c.optionA;
        session().reportOptionB = c.optionB;
        session().pedestrianState = c.pedestrian;
        core->setRoutePlanningMode(c.planningMode);
        EXPECT_EQ(home().keepAliveState(), c.expected);
        // Nothing goes out for 0, and the timer runs on; else one message of the value.
        EXPECT_EQ(home().keepAliveStep(), c.expected == 0 ? 1 : 0);
        // Stops the test here on a wrong count, since the entry at 0 is read next.
        ASSERT_EQ(net().pendingCount(), c.expected == 0 ? 0 : 1);
        if (c.expected != 0) {
            const SharedRef<ServerMessage>& sent = net().pendingAt(0)->message();
            EXPECT_EQ(sent->typeId(), KeepAliveMessage::kTypeId);
            EXPECT_EQ(bytesOf(*sent), std::vector<uint8_t>{static_cast<uint8_t>(c.expected)});
            // The handler holds on to the very message it queued. The timing tests hand that
            // reference back to it as the request that was answered or failed.
            EXPECT_TRUE(sent == home().keepAliveMessage());
        }
        // Empties the queue so that the next row counts from 0.
        net().dropPending();
    }
}

// An answer 35 with these bytes (none: a short answer).
void answer35(HomeHandler& home, const std::vector<uint8_t>& bytes) {
    ByteStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
    // The answer comes first and the end of the request after it, both for the message last sent.
    // The period is taken from the answer's byte, so a short answer leaves the handler with its
    // own 30 seconds.
    home.onAnswer(home.keepAliveMessage(), HomeHandler::kKeepAliveAnswer, stream,
                  static_cast<int32_t>(bytes.size()));
    home.onRequestDone(home.keepAliveMessage());
}

TEST_F(KeepAliveTimingTest, TheFirstGoesAfterThirtySecondsAndTheServerSetsTheNext) {
    guide();
    // The clock moves in whole seconds, so the wait can be compared exactly. The helper also takes
    // the message out of the queue.
    ASSERT_EQ(msToNextKeepAlive(60000), 30000u);
    struct Case {
        std::vector<uint8_t> bytes;
        uint32_t expectedMs;
    };
    const Case cases[] = {
        {{3}, 180000},   // three minutes
        {{}, 30000},     // no byte
        {{0}, 30000},    // 0 would send them back to back
        {{200}, 30000},  // read signed: a negative period
        {{1}, 60000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.empty() ? -1 : c.bytes[0]);
        // Each row answers the keep-alive that ended the row before it. The clock stands still in
        // between, so the wait is measured from the answer: 3 gives 3 * 60000 = 180000 ms, while
        // 200 read as a signed byte is -56 and falls back to 30000.
        answer35(home(), c.bytes);
        // The limit lies above the longest expected wait of 180000, so a keep-alive that never
        // comes shows as 200001.
        EXPECT_EQ(msToNextKeepAlive(200000), c.expectedMs);
    }
}

TEST_F(KeepAliveTimingTest, NothingIsSentWhileNotGuidedAndTheTimerRunsOn) {
    // The helper answers one more than its limit when nothing was queued, so 100001 means a
    // hundred seconds of silence.
    ASSERT_EQ(msToNextKeepAlive(100000), 100001u);
    guide();
    // The timer kept its period: the next firing comes within one.
    EXPECT_LE(msToNextKeepAlive(30000), 30000u);
}

TEST_F(KeepAliveTimingTest, AFailureWaitsThirtySecondsAndAnotherAnswerEndsTheKeepAlives) {
    guide();
    ASSERT_EQ(msToNextKeepAlive(60000), 30000u);
    // An ordinary failure, unlike kSessionUnknown, simply leads to the next keep-alive after the
    // default wait.
    home().onRequestFailed(home().keepAliveMessage(), -2, String("down"));
    EXPECT_EQ(msToNextKeepAlive(60000), 30000u);

    // Only answer 35 arms the timer again: done without it, no keep-alive follows.
    ByteStream other(nullptr, 0);
    home().onAnswer(home().keepAliveMessage(), 36, other, 0);
    home().onRequestDone(home().keepAliveMessage());
    // Ten minutes pass without a message, far beyond the 30 seconds that a failure would have
    // given.
    EXPECT_EQ(msToNextKeepAlive(600000), 600001u);
}

// An unknown session makes the handler give the same message to the request sender instead of
// waiting for the timer. That is allowed once per message, or a server that keeps refusing would
// cause an endless run of resends.
TEST_F(KeepAliveTimingTest, AForgottenSessionRenewsOnceThenWaitsThirtySeconds) {
    guide();
    ASSERT_EQ(msToNextKeepAlive(60000), 30000u);
    // A reference of its own, because the handler's current message changes with the next
    // keep-alive and the second failure must name this one.
    const SharedRef<ServerMessage> first = home().keepAliveMessage();
    home().onRequestFailed(first, HomeHandler::kSessionUnknown, String());
    // Resends reach the recording sender while timed keep-alives land in the queue, so this counts
    // renewals alone.
    ASSERT_EQ(sender.sent.size(), 1u);
    EXPECT_TRUE(sender.sent[0] == first);
    EXPECT_EQ(sender.listener, static_cast<RequestListener*>(&home()));
    // The timer rests while the resent message is under way; the outcome of that message arms it
    // again.
    EXPECT_FALSE(home().keepAliveTimer()->isArmed());

    // The resent message fails the same way: no second renewal, the usual wait.
    home().onRequestFailed(first, HomeHandler::kSessionUnknown, String());
    EXPECT_EQ(sender.sent.size(), 1u);
    EXPECT_EQ(msToNextKeepAlive(60000), 30000u);

    // A new keep-alive may be renewed once again.
    home().onRequestFailed(home().keepAliveMessage(), HomeHandler::kSessionUnknown, String());
    EXPECT_EQ(sender.sent.size(), 2u);
    // The answer to the renewed message sets the period as usual: 2 minutes, 120000 ms.
    answer35(home(), {2});
    EXPECT_EQ(msToNextKeepAlive(200000), 120000u);
}

TEST_F(HomeHandlerTest, AChosenPlaceIsStoredOrNavigatedToByTheMode) {
    struct Case {
        int32_t mode;
        // The lines in call order, with a place written as kind:latitude,longitude. For navigation
        // the screens are reset before the route is asked for.
        Log expected;
    };
    const Case cases[] = {
        {HomeHandler::kModeCommand, {"setSessionRef 3:10,20"}},
        {HomeHandler::kModeEntry, {"setSessionRef 3:10,20"}},
        {HomeHandler::kModeNavigate, {"resetScreens 0 1", "navigateTo 3:10,20"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        log.clear();
        home().setMode(c.mode);
        home().onLocationChosen(place(3, 10, 20));
        EXPECT_EQ(log, c.expected);
        // The address search hands its place back the same way, and reads the mode.
        log.clear();
        // The address search sees the home handler only through this interface, so the second half
        // goes through it and expects the same log as onLocationChosen.
        PlaceRequester& requester = home();
        EXPECT_EQ(requester.requestCode(), c.mode);
        // The two arguments make no difference here: the answer is the mode.
        EXPECT_EQ(requester.requestCodeFor(1, 2), c.mode);
        EXPECT_EQ(requester.answerMode(), 0);
        EXPECT_TRUE(requester.menuTitle(1, 2).isNull());
        EXPECT_EQ(requester.deliverPlace(place(3, 10, 20)), 0);
        EXPECT_EQ(log, c.expected);
    }
}

TEST_F(HomeHandlerTest, APlaceForTheInboxGoesToItOnceWhenTheItemAllows) {
    // With the item at 0 the inbox flag has no effect and the place becomes the session's
    // reference as usual.
    build({{HomeHandler::kItemInboxPlaces, 0}});
    home().setMode(HomeHandler::kModeCommand);
    home().setInboxFlag(true);
    home().onLocationChosen(place(3, 10, 20));
    EXPECT_EQ(log, (Log{"setSessionRef 3:10,20"}));

    build({{HomeHandler::kItemInboxPlaces, 1}});
    // build made a new core and with it a new home handler, so mode and flag have to be set again.
    // It also cleared the log.
    home().setMode(HomeHandler::kModeCommand);
    home().setInboxFlag(true);
    home().onLocationChosen(place(3, 10, 20));
    home().onLocationChosen(place(3, 30, 40));
    // The first place uses up the flag and goes to handler 702, the inbox; the second takes the
    // normal way of the mode.
    EXPECT_EQ(log, (Log{"createHandler 702", "inbox 10,20", "setSessionRef 3:30,40"}));
    EXPECT_FALSE(home().inboxFlag());
}

TEST_F(HomeHandlerTest, TheWaitingCommandsTextAndItsCancel) {
    const std::pair<int32_t, const char*> cases[] = {{HomeHandler::kModeCommand, "T313"},
                                                     {HomeHandler::kModeEntry, "T247"},
                                                     {HomeHandler::kModeNavigate, ""},
                                                     {0, ""}};
    for (const auto& [mode, text] : cases) {
        home().setMode(mode);
        EXPECT_EQ(str(home().waitingCommandText()), text) << mode;
        String line;
        // The text is handed back through the first argument and must match what
        // waitingCommandText gives for the mode.
        static_cast<PlaceRequester&>(home()).menuText(line, 0);
        EXPECT_EQ(str(line), text) << mode;
    }
    home().onCancel(0);
    // The log was not cleared after the loop, so this also shows that setting modes and reading
    // texts calls none of the recorded operations. The request is cancelled before the screen goes
    // back.
    EXPECT_EQ(log, (Log{"cancelRequest", "goBack 1", "releaseHelper 0 0"}));
}

TEST_F(HomeHandlerTest, EachMenuCommandCallsItsCoreOperation) {
    struct Case {
        const char* name;
        std::function<void(HomeHandler&)> command;
        Log expected;
        int32_t mode;  // the mode afterwards (the test starts each at 0)
    };
    // Numbers in the expected lines are ids and arguments: 100 is the home handler itself, passed
    // as requester or owner, and 212 the handler made just before screen 206 is shown with it. Of
    // the settings arguments 4 and 5, the first alone is passed on.
    const Case cases[] = {
        {"search", [](HomeHandler& h) { h.searchAddress(); }, {"openAddressSearch 100"}, 1},
        {"entry",
         [](HomeHandler& h) { h.openAddressEntry(); },
         {"createHandler 601", "content main"},
         1},
        {"book", [](HomeHandler& h) { h.openAddressBook(); }, {"openAddressBook none"}, 0},
        {"inbox", [](HomeHandler& h) { h.openInbox(); }, {"openInbox none"}, 1},
        {"request screen",
         [](HomeHandler& h) { h.showServerRequestScreen(); },
         {"createHandler 212", "showComponent 206 212"},
         0},
        {"document", [](HomeHandler& h) { h.openDocument(String(""), 1); }, {}, 0},
        {"220", [](HomeHandler& h) { h.openScreen220(7); }, {"openScreen 220 7"}, 0},
        {"215", [](HomeHandler& h) { h.openScreen215(); }, {"openScreen 215 0"}, 0},
        {"8", [](HomeHandler& h) { h.openScreen8(); }, {"showComponent 8 100"}, 0},
        {"settings", [](HomeHandler& h) { h.openSettingsActions(4, 5); }, {"settingsActions 4"}, 0},
        {"identity",
         [](HomeHandler& h) { h.requestIdentity(); },
         {"wait T150 listener", "identity 50 0 listener"},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        // Starting from 0 separates the commands that set mode 1, to have a place handed back,
        // from those that leave the mode alone.
        home().setMode(0);
        c.command(home());
        EXPECT_EQ(log, c.expected);
        EXPECT_EQ(home().mode(), c.mode);
    }
    EXPECT_TRUE(services.openedUrls.empty());
    home().openDocument(String("http://example.org/help"), 0);
    // An address is opened by the system services, not by the core, so it appears in this list and
    // not in the log.
    ASSERT_EQ(services.openedUrls.size(), 1u);
    EXPECT_EQ(str(services.openedUrls[0]), "http://example.org/help");
}

TEST_F(HomeHandlerTest, TheIdentityCommandsWaitEndsWithItsAnswer) {
    LocationReplyListener& listener = home();
    for (const bool success : {true, false}) {
        home().requestIdentity();
        log.clear();
        if (success) {
            // An empty location is enough: here the answer merely ends the wait, and the place in
            // it is not used.
            listener.onLocation(SharedRef<Location>());
        } else {
            listener.onLocationError(String("no"));
        }
        EXPECT_EQ(log, (Log{"dismissDialog 0"})) << success;
    }
    // A late answer after the user left the dialog finds nobody waiting.
    home().requestIdentity();
    home().onCancel(0);
    log.clear();
    listener.onLocation(SharedRef<Location>());
    // The cancel ended the wait, so the late answer must not dismiss a dialog that may by then
    // belong to something else.
    EXPECT_TRUE(log.empty());
}

TEST_F(HomeHandlerTest, TheServerRequestCommandSendsTheSessionRequestOfTheHandlersKind) {
    home().startServerRequest();
    EXPECT_EQ(log.front(), "createHandler 212");
    ASSERT_EQ(net().pendingCount(), 1);
    // The handler queues its request on the real network manager, which the fixture keeps from
    // sending, so the message can be inspected.
    EXPECT_EQ(net().pendingAt(0)->message()->typeId(), 8);
}

// Sets up the two sources the position command can use. A fix is enough by itself; a stored
// position counts only when the position command flag is set; with the flag but neither source,
// the server is asked through the identity request.
class PositionCommandTest : public HomeFixture {
protected:
    void giveFix(int32_t latitude, int32_t longitude) {
        GpsFix fix;
        fix.status = GpsFix::kStatusValid;
        fix.latitude = latitude;
        fix.longitude = longitude;
        // Stamped with the present time of the fake clock, so the fix is fresh when the command
        // looks at it.
        fix.stamp = static_cast<int32_t>(services.GetUptimeMillis());
        session().lastFix = fix;
        session().fixCount = 1;
    }
    void storePosition(int32_t latitude, int32_t longitude) {
        GeoPoint point;
        point.latitude = latitude;
        point.longitude = longitude;
        // A minute ahead of the fake clock, which does not move in these tests, so the point stays
        // valid throughout.
        point.time = static_cast<int32_t>(services.GetUptimeMillis() + 60000);
        session().storedPosition = point;
    }
};

TEST_F(PositionCommandTest, AFixNavigatesFromWhereTheUserIs) {
    giveFix(32000000, 34000000);
    home().reportCurrentPosition();
    // The place made from a fix has kind 12, the one made from a stored position kind 16, so the
    // log tells which source was used.
    EXPECT_EQ(log, (Log{"navigateTo 12:32000000,34000000"}));
}

TEST_F(PositionCommandTest, WithoutAFixOrThePermissionTheStatusShows) {
    // A usable position is stored on purpose: the status appears because the flag is not set, not
    // because there is nothing to navigate to.
    storePosition(1, 2);
    home().reportCurrentPosition();
    EXPECT_EQ(log, (Log{"statusText"}));
}

TEST_F(PositionCommandTest, AStoredPositionStillValidIsNavigatedToAsAPlace) {
    core->settings().setPositionCommandFlag(true);
    storePosition(31000000, 35000000);
    home().reportCurrentPosition();
    EXPECT_EQ(log, (Log{"navigateTo 16:31000000,35000000"}));
}

TEST_F(PositionCommandTest, OtherwiseTheIdentityAnswerDecides) {
    core->settings().setPositionCommandFlag(true);
    home().reportCurrentPosition();
    EXPECT_EQ(log, (Log{"wait T258 listener", "identity 50 0 listener"}));
    // The answer brought the stored position: the command runs again and navigates.
    log.clear();
    // The position arrives in the session while the request is open. The listener itself gets an
    // empty location, which shows that the command reads the session again.
    storePosition(31000000, 35000000);
    LocationReplyListener& listener = home();
    listener.onLocation(SharedRef<Location>());
    EXPECT_EQ(log, (Log{"dismissDialog 0", "navigateTo 16:31000000,35000000"}));
    // An answer without a position shows the status instead of asking again.
    session().storedPosition.reset();
    home().reportCurrentPosition();
    log.clear();
    listener.onLocation(SharedRef<Location>());
    // No second wait or identity line may follow. Asking again after each answer without a
    // position would never end.
    EXPECT_EQ(log, (Log{"dismissDialog 0", "statusText"}));
    // A failure shows the status; the retry flag shows the registration screen instead.
    home().reportCurrentPosition();
    log.clear();
    listener.onLocationError(String("down"));
    EXPECT_EQ(log, (Log{"dismissDialog 0", "statusText"}));
    home().reportCurrentPosition();
    // Set while the answer is still awaited, since the flag is looked at when the answer comes.
    home().setRetryFlag(true);
    log.clear();
    listener.onLocation(SharedRef<Location>());
    EXPECT_EQ(log, (Log{"dismissDialog 0", "createHandler 212"}));
    // The registration screen does not appear in the log, so the core's current screen is checked
    // instead.
    EXPECT_EQ(core->currentScreenId(), HomeHandler::kRegistrationScreenId);
    EXPECT_FALSE(home().retryFlag());
}

// The program has no registration screen: the retry is logged by the screen's id, and the
// answer is taken as without it.
TEST_F(PositionCommandTest, WithoutTheRegistrationScreenTheRetryTakesTheAnswer) {
    // Has to be set before build, which applies it to the table the core is made from. The core
    // from the fixture's constructor was built without it, hence the second build.
    adjustTable = [](ComponentFactories& t) {
        t.screenRow(HomeHandler::kRegistrationScreenId)->make = nullptr;
    };
    build({});
    core->settings().setPositionCommandFlag(true);
    home().reportCurrentPosition();
    home().setRetryFlag(true);
    // Gives the command something to navigate to once the retry finds no screen to show.
    storePosition(31000000, 35000000);
    log.clear();
    LocationReplyListener& listener = home();
    listener.onLocation(SharedRef<Location>());
    // Handler 212 is created before the missing screen is noticed; then the stored position is
    // used as after a plain answer.
    EXPECT_EQ(log, (Log{"dismissDialog 0", "createHandler 212", "navigateTo 16:31000000,35000000"}));
    EXPECT_EQ(logged.lines,
              std::vector<std::string>{"WARN screen 217 is not in this program: not shown"});
    // The flag is spent even though no screen came up, so it cannot affect a later answer.
    EXPECT_FALSE(home().retryFlag());
}

}  // namespace
}  // namespace kelvor::hometest

namespace kelvor::hometest {
namespace {

TEST_F(HomeFixture, TheGpsSourceCommandShowsTheSourceScreenWithAllKindsKeptForLater) {
    home().showGpsSourceScreen();
    GpsSourceScreen* source = home().gpsSourceScreen();
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->kinds(), GpsSourceScreen::kAllKinds);
    EXPECT_TRUE(core->isCurrentScreen(source));
    home().showGpsSourceScreen();
    // The same object again: the handler keeps the screen and shows it anew instead of making
    // another.
    EXPECT_EQ(home().gpsSourceScreen(), source);
}

}  // namespace
}  // namespace kelvor::hometest
