// The session handler on the real core: a reply that asks to open a web page reaches the shell
// only with a web address, and a request sent while another waits for the session ends the
// waiting one.
#include "core/ServerRequestHandler.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/ComponentFactories.h"
#include "core/CustomizationDefaults.h"
#include "core/NavigatorCoreImpl.h"
#include "core/ResourceBundle.h"
#include "core/ServerReplyListener.h"
#include "core/SessionConfig.h"
#include "core/SessionReply.h"
#include "core/Settings.h"
#include "core/api/AppActions.h"
#include "core/api/LocationReplyListener.h"
#include "core/api/RequestSender.h"
#include "core/api/ResourceLoader.h"
#include "foundation/ByteStream.h"
#include "foundation/CountedArray.h"
#include "foundation/Scheduler.h"
#include "net/AuditData.h"
#include "net/KeepAliveMessage.h"
#include "net/NetRequest.h"
#include "net/NetworManager.h"
#include "net/PointMessage.h"
#include "net/RequestListener.h"
#include "tests/support/FakeDeviceServices.h"
#include "tests/support/FakeSysServices.h"
#include "tests/support/RecordingLog.h"
#include "tests/support/ui/StubbedProgram.h"
#include "ui/ScreenStack.h"
#include "ui/UiComponent.h"

namespace kelvor {
namespace {

// A reply with the given action, address, flags and server parameters; dispatching (status -1)
// unless a status and the first texts are given.
std::vector<uint8_t> replyOf(int8_t action, const char* url, int32_t flags,
                             const std::vector<std::pair<int16_t, const char*>>& params,
                             int8_t status = SessionReply::kStatusDispatch,
                             const std::vector<const char*>& texts = {}) {
    // The order of the writes is the wire format: the handler reads the fields back by position,
    // so leaving one out or swapping two would shift everything after it.
    ByteStream out(512);
    // The assertion sits in a lambda returning void because ASSERT_EQ returns without a value,
    // which replyOf itself cannot do. A failed write therefore fails the test but leaves only the
    // lambda, and the remaining writes still run.
    auto ok = [](int32_t status) { ASSERT_EQ(status, 0); };
    ok(out.writeByte(action));
    ok(out.writeString(String("sid")));
    ok(out.writeInt(1));
    ok(out.writeInt(2));
    ok(out.writeInt(flags));
    ok(out.writeString(String("tx")));
    ok(out.writeByte(status));
    // Five text places are written whatever was passed, with empty strings filling the gap. For
    // the four texts Title, Message, Later and Now, the fifth place is empty and the fields behind
    // it keep their positions.
    for (size_t i = 0; i < 5; ++i) ok(out.writeString(String(i < texts.size() ? texts[i] : "")));
    ok(out.writeByte(0));
    ok(out.writeString(String(url)));
    ok(out.writeByte(0));
    for (int32_t i = 0; i < 3; ++i) ok(out.writeString(String("")));
    ok(out.writeByte(0));  // pairs
    ok(out.writeByte(0));  // session byte
    ok(out.writeString(String("")));
    ok(out.writeString(String("")));
    ok(out.writeByte(0));  // groups
    // The parameters go out as a 16-bit count followed by id and text pairs. The list {{14, "2"}}
    // is written as 1, 14, "2", and an empty list is just the count 0.
    ok(out.writeShort(static_cast<int16_t>(params.size())));
    for (const auto& [id, value] : params) {
        ok(out.writeShort(id));
        ok(out.writeString(String(value)));
    }
    // The bytes are copied into a vector because the stream is local and ends with this function.
    const uint8_t* start = out.readPointer();
    return std::vector<uint8_t>(start, start + out.available());
}

// A dispatching reply with the given action and address and nothing else.
std::vector<uint8_t> replyWith(int8_t action, const char* url) {
    return replyOf(action, url, 0, {});
}

// Each test gets a fresh core over fake services, built from a stubbed component table. The tests
// feed replies and failures straight to a handler, so no server is involved, and then read the
// core's settings, screens and the fakes to see what followed.
class ServerRequestHandlerTest : public ::testing::Test {
protected:
    ServerRequestHandlerTest() : table(StubbedProgram{.routeSession = false}.table()) {
        core = std::make_unique<NavigatorCoreImpl>(device, table);
        core->init(services, 240, 320);
    }

    // Sets a flag or byte item of the test's own core's configuration, as a customization
    // file would.
    void setItem(int32_t item, int32_t value) {
        // The core hands out its configuration as const, so the cast is what lets a test change
        // it. The change lasts for the rest of the test, which is why loops over several cases set
        // their items again in every round.
        auto& config = const_cast<CustomizationDefaults&>(core->configuration());
        ByteStream one(1);
        ASSERT_EQ(one.writeByte(static_cast<int8_t>(value)), ByteStream::kOk);
        ASSERT_TRUE(config.applyCustomizationItem(item, one)) << item;
    }
    // Plays the server's part: the handler decodes these bytes as it would a session answer. The
    // message reference is null, so this path cannot depend on the request the answer belongs to.
    static void answer(ServerRequestHandler& handler, const std::vector<uint8_t>& bytes) {
        ByteStream in(bytes.data(), static_cast<int32_t>(bytes.size()));
        handler.onAnswer(SharedRef<ServerMessage>(), SessionReply::kAnswerType, in,
                         static_cast<int32_t>(bytes.size()));
    }

    // The ids of the screens on the stack, from the bottom.
    std::vector<int32_t> stackIds() const {
        // The whole stack is returned, so a test can tell a screen lying beneath another from one
        // that was closed, which the current screen id alone would not show.
        std::vector<int32_t> ids;
        const ScreenStack& stack = *core->screenStack();
        for (int32_t i = 0; i < stack.count(); ++i) {
            ids.push_back(stack.screenAt(i)->screenId());
        }
        return ids;
    }

    FakeSysServices services;
    FakeDeviceServices device;
    ComponentFactories table;
    // Members are destroyed in reverse order, so the core, declared last, goes first, while the
    // fakes it was given by reference still exist. Keep it below them.
    std::unique_ptr<NavigatorCoreImpl> core;
};

// Stands in for the caller waiting behind a session. It counts calls instead of keeping a flag, so
// going on twice would show up as 2.
struct Proceeds final : RequestContinuation {
    void proceed() override { ++proceeded; }
    void fail(const SharedRef<ServerMessage>&, int32_t, const String&) override { ++failed; }
    int32_t proceeded = 0;
    int32_t failed = 0;
};

// Each row gives the settings before a reply and the values wanted after it. In the first row tag
// 25 goes from 0 to 1 and 37 and 38 follow it, while in the third 25 is already 1, so 37 and 38
// stay 0. With the items off the tags keep their old values, yet the restriction still follows bit
// 8.
TEST_F(ServerRequestHandlerTest, TheReplysFlagsSetTheSettingsUnderTheirItems) {
    struct Case {
        const char* name;
        int8_t action;
        int32_t flags;
        bool items;                          // configuration items 2, 3 and 7
        int32_t tag25, tag37, tag26, tag27;  // before
        int32_t want25, want37, want38, want26, want18, want27, want33;
        bool identity, copied;
        // The server restriction: bit 8 clear (the traffic switch-off is allowed here).
        bool restricted;
    };
    const Case cases[] = {
        {"every bit", 1, 2 | 4 | 16 | 32, true, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 7, true, true, true},
        {"bit 8 alone", 1, 8, true, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, false, false, false},
        {"unchanged bits leave the copies", 1, 2 | 4 | 32, true, 1, 0, 1, 1, 1, 0, 0, 1, 0, 1, 0,
         false, true, true},
        {"not action 1", 2, 2 | 4 | 16 | 32, true, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, false, false,
         false},
        {"without the items", 1, 2 | 4 | 16 | 32, false, 1, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, false,
         false, true},
    };
    Settings& settings = core->settings();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const int32_t item : {2, 3, 7}) setItem(item, c.items ? 1 : 0);
        // These three tags start at 0 in every row because the settings are shared by the whole
        // loop. Without this, the 7 that the first row leaves in tag 33 would still be there for
        // the rows that expect 0.
        for (const int32_t tag : {18, 33, 38}) settings.setValue(tag, 0);
        settings.setValue(25, c.tag25);
        settings.setValue(37, c.tag37);
        settings.setValue(26, c.tag26);
        settings.setValue(27, c.tag27);
        // The flags are cleared for the same reason as the tags: a true value seen after the
        // answer must come from this row's reply and not from the row before.
        settings.setIdentityRequestFlag(false);
        settings.setCopiedFlag(false);
        settings.setServerRestricted(false);
        ServerRequestHandler handler(*core, ServerRequestHandler::kHandlerId);
        answer(handler, replyOf(c.action, "", c.flags, {}));
        EXPECT_EQ(settings.value(25), c.want25);
        EXPECT_EQ(settings.value(37), c.want37);
        EXPECT_EQ(settings.value(38), c.want38);
        EXPECT_EQ(settings.value(26), c.want26);
        EXPECT_EQ(settings.value(18), c.want18);
        EXPECT_EQ(settings.value(27), c.want27);
        EXPECT_EQ(settings.value(33), c.want33);
        EXPECT_EQ(settings.identityRequestFlag(), c.identity);
        EXPECT_EQ(settings.copiedFlag(), c.copied);
        EXPECT_EQ(settings.serverRestricted(), c.restricted);
        // The core outlives the row, so a request started by this reply is cancelled before the
        // next row runs on the same core.
        core->cancelCurrentRequest();
    }
}

// A value from the server counts only when it is usable and the installation has no identity yet.
// "2" and "0" are taken as they are, while "7", "x" and an empty text fall back to the
// configuration byte 3. With an identity set, the setting keeps its 1.
TEST_F(ServerRequestHandlerTest, ServerParameter14SetsTheUnitsOfANewInstallation) {
    struct Case {
        const char* value;
        bool identitySet;
        int32_t units;
    };
    // Tag 6 starts at 1; the configuration byte is 3.
    const Case cases[] = {{"2", false, 2}, {"0", false, 0}, {"7", false, 3},
                          {"x", false, 3}, {"", false, 3},  {"2", true, 1}};
    // Item 6 of the configuration and tag 6 of the settings are separate stores that share a
    // number. Giving them different values, 3 and 1, shows whether a result is the fallback or the
    // untouched setting.
    setItem(6, 3);
    for (const Case& c : cases) {
        core->settings().setValue(6, 1);
        // An identity of -1 and -1 is what marks a new installation. The pair 5 and 6 stands for
        // one that is already registered, whose units must not be overwritten.
        core->settings().setRegistration(c.identitySet ? 5 : -1, c.identitySet ? 6 : -1,
                                         String(u""));
        ServerRequestHandler handler(*core, ServerRequestHandler::kHandlerId);
        handler.sendSessionRequest();
        // Action 2 is used because it does not let the waiting request go on, so the row ends with
        // the parameter handled and no steps after the session.
        answer(handler, replyOf(2, "", 0, {{14, c.value}}));
        EXPECT_EQ(core->settings().value(6), c.units) << c.value << " " << c.identitySet;
    }
}

// A status of 1 or 2 makes the reply something to show instead of an action to carry out. The
// status alone decides the number of buttons: with 1 the second label is still stored, but
// hasTwoButtons is false.
TEST_F(ServerRequestHandlerTest, AReplyToShowGoesToScreen205WithItsTextsAndButtons) {
    for (const int8_t status : {1, 2}) {
        // Screen 205 from the first status would otherwise still be on the stack and make the
        // check for the second pass by itself.
        core->resetScreens(false, false);
        ServerRequestHandler handler(*core, ServerRequestHandler::kHandlerId);
        handler.sendSessionRequest();
        answer(handler, replyOf(1, "", 0, {}, status, {"Title", "Message", "Later", "Now"}));
        EXPECT_EQ(core->currentScreenId(), 205) << int{status};
        EXPECT_TRUE(handler.replyTitle().equals(String("Title")));
        EXPECT_TRUE(handler.replyText().equals(String("Message")));
        EXPECT_TRUE(handler.firstButtonLabel().equals(String("Later")));
        EXPECT_TRUE(handler.secondButtonLabel().equals(String("Now")));
        EXPECT_EQ(handler.hasTwoButtons(), status == 2);
    }
}

// Actions 1 and 12 let the waiting request go on, and 12 opens a screen as well, chosen by item
// 19. Action 2 shows its screen and keeps the request waiting. Action 13 does something only with
// item 73 set, and the unknown action 99 changes nothing.
TEST_F(ServerRequestHandlerTest, EachActionDoesItsPart) {
    struct Case {
        int8_t action;
        bool item;  // configuration item 19 for 12, item 73 for 13
        int32_t proceeded;
        int32_t screen;
    };
    const Case cases[] = {{1, false, 1, NavigatorCore::kNoScreen},
                          {2, false, 0, 206},
                          {12, false, 1, 215},
                          {12, true, 1, 218},
                          {13, false, 0, NavigatorCore::kNoScreen},
                          {13, true, 0, 5},
                          {99, false, 0, NavigatorCore::kNoScreen}};
    for (const Case& c : cases) {
        core->resetScreens(false, false);
        // Remembered because kNoScreen in a row means "no change", which is checked against the
        // screen that was current before the action.
        const int32_t before = core->currentScreenId();
        // Both items are written in every round, so the value set for one row is back to 0 before
        // a row for another action runs.
        setItem(19, c.item && c.action == 12 ? 1 : 0);
        setItem(73, c.item && c.action == 13 ? 1 : 0);
        Proceeds waiting;
        ServerRequestHandler handler(*core, ServerRequestHandler::kHandlerId);
        handler.sendFor(waiting);
        // The action is dispatched directly, without a reply around it. The request must already
        // be waiting through sendFor, or there would be nothing for the action to let go on.
        handler.dispatchAction(c.action);
        EXPECT_EQ(waiting.proceeded, c.proceeded) << int{c.action};
        EXPECT_EQ(core->currentScreenId(), c.screen == NavigatorCore::kNoScreen ? before : c.screen)
            << int{c.action};
        // None of these actions may open a web address; that belongs to kActionOpenUrl, which has
        // its own test below.
        EXPECT_TRUE(device.urlsOpenedBeforeExit.empty());
    }
}

// The real core whose log lines are kept.
class LoggedCore final : public NavigatorCoreImpl {
public:
    LoggedCore(DeviceServices& device, ComponentFactories table)
        : NavigatorCoreImpl(device, std::move(table)) {}
    // Until the base constructor has finished, a virtual call still reaches the base's version, so
    // the lines kept here start with what the core logs after construction, such as during init.
    Log& log() override { return lines; }

    RecordingLog lines;
};

// The server's screens 206, 215 and 218 are not in the program: the actions that ask for them
// end the waiting request with a message, or go on and log the screen, and the menu's row that
// opens 215 or 218 tells the user it is not available.
class ServerScreensTest : public ServerRequestHandlerTest {
protected:
    // The fixture's base has already built a core from the stubbed table. The three rows are
    // replaced in that table first, because the new core receives it by value, and then the new
    // core takes the old one's place and is initialised in turn.
    ServerScreensTest() {
        const ComponentFactories program = ComponentFactories::program();
        for (const int32_t id : {206, 215, 218}) {
            table.screenRow(id)->make = program.screenRow(id)->make;
        }
        auto made = std::make_unique<LoggedCore>(device, table);
        // The pointer is taken while the type is still LoggedCore. Moving the unique_ptr hands
        // over ownership without moving the object, so the address stays good for as long as this
        // core lives.
        logged = &made->lines;
        core = std::move(made);
        core->init(services, 240, 320);
    }

    // Keeps the code of a failure, with 0 meaning that none was reported. That is why rows whose
    // request goes on expect a failure code of 0.
    struct Failure final : RequestContinuation {
        void proceed() override { ++proceeded; }
        void fail(const SharedRef<ServerMessage>&, int32_t c, const String&) override { code = c; }
        int32_t proceeded = 0;
        int32_t code = 0;
    };

    RecordingLog* logged = nullptr;
};

// The two outcomes differ. Action 2 cannot go on without its screen, so the waiting request fails
// with kNotAvailable. Action 12 goes on regardless, and the missing screen shows up only in the
// log.
TEST_F(ServerScreensTest, ActionsThatAskForThemAreAnsweredWithoutThem) {
    struct Case {
        int8_t action;
        bool item19;
        int32_t proceeded;
        int32_t failedWith;
        const char* logged;
    };
    const Case cases[] = {
        {2, false, 0, ServerRequestHandler::kNotAvailable,
         "WARN screen 206 is not in this program: not shown"},
        {12, false, 1, 0, "WARN screen 215 is not in this program: not shown"},
        {12, true, 1, 0, "WARN screen 218 is not in this program: not shown"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int{c.action});
        core->resetScreens(false, false);
        const std::vector<int32_t> before = stackIds();
        setItem(19, c.item19 ? 1 : 0);
        // The log is compared as a whole list, so lines from the start of the core and from
        // earlier rows have to go first. The comparison then also proves that the warning is
        // logged exactly once.
        logged->lines.clear();
        Failure waiting;
        ServerRequestHandler handler(*core, ServerRequestHandler::kHandlerId);
        handler.sendFor(waiting);
        answer(handler, replyWith(c.action, ""));
        EXPECT_EQ(waiting.proceeded, c.proceeded);
        EXPECT_EQ(waiting.code, c.failedWith);
        // The stack must be the same from bottom to top: a screen that cannot be made must not
        // leave an entry behind.
        EXPECT_EQ(stackIds(), before);
        EXPECT_EQ(logged->lines, std::vector<std::string>{c.logged});
    }
}

// Unlike a server action, which only logs the missing screen, a choice made by the user has to be
// answered visibly. So the message screen comes up in addition to the warning in the log.
TEST_F(ServerScreensTest, TheMenusRowForThemSaysTheyAreNotAvailable) {
    core->resetScreens(false, false);
    auto* home = dynamic_cast<AppActions*>(core->createHandler(100));
    ASSERT_NE(home, nullptr);
    home->openScreenByMode();
    EXPECT_EQ(core->currentScreenId(), 2);  // the message
    EXPECT_EQ(logged->lines,
              std::vector<std::string>{"WARN screen 218 is not in this program: not shown"});
}

TEST_F(ServerRequestHandlerTest, OnlyAWebAddressIsOpened) {
    struct Case {
        const char* url;
        bool opened;
    };
    const Case cases[] = {
        {"http://example.test/update", true},
        {"HTTPS://example.test/", true},
        {"file:///windows/start.exe", false},
        {"\\Windows\\start.exe", false},
        {"", false},
    };
    for (const Case& c : cases) {
        device.urlsOpenedBeforeExit.clear();
        ServerRequestHandler handler(*core, ServerRequestHandler::kHandlerId);
        const std::vector<uint8_t> bytes = replyWith(SessionReply::kActionOpenUrl, c.url);
        ByteStream in(bytes.data(), static_cast<int32_t>(bytes.size()));
        handler.onAnswer(SharedRef<ServerMessage>(), SessionReply::kAnswerType, in,
                         static_cast<int32_t>(bytes.size()));
        EXPECT_EQ(handler.lastAction(), SessionReply::kActionOpenUrl) << c.url;
        // This has to be an ASSERT: the next check reads element 0, which does not exist if
        // nothing was opened.
        ASSERT_EQ(device.urlsOpenedBeforeExit.size(), c.opened ? 1u : 0u) << c.url;
        if (c.opened) {
            EXPECT_TRUE(device.urlsOpenedBeforeExit[0].equals(c.url)) << c.url;
        }
    }
}

// Collects failure codes in order of arrival and ignores answers. An exact comparison with a
// one-element list then proves both the code and that the listener was told once.
struct Heard final : RequestListener {
    void onRequestFailed(const SharedRef<ServerMessage>&, int32_t c, const String&) override {
        codes.push_back(c);
    }
    void onAnswer(const SharedRef<ServerMessage>&, int32_t, ByteStream&, int32_t) override {}
    void onRequestDone(const SharedRef<ServerMessage>&) override {}
    std::vector<int32_t> codes;
};

// There is room for one caller behind the session. The second send therefore ends the first with
// kUserCancelled, while the second stays waiting and has heard nothing yet.
TEST_F(ServerRequestHandlerTest, ASecondRequestEndsTheOneWaitingForTheSession) {
    ASSERT_NE(core->requestSender(), nullptr);
    Heard first;
    Heard second;
    core->requestSender()->send(SharedRef<ServerMessage>(std::make_unique<PointMessage>(1, 2)),
                                &first);
    core->requestSender()->send(SharedRef<ServerMessage>(std::make_unique<PointMessage>(3, 4)),
                                &second);
    // The outcome is read only after several scheduler passes, so that work queued by the two
    // sends has had its chance to run. It also gives a wrong failure of the second request time to
    // appear.
    for (int32_t pass = 0; pass < 10; ++pass) {
        (void)core->scheduler().runPass();
    }
    EXPECT_EQ(first.codes, std::vector<int32_t>{RequestSender::kUserCancelled});
    EXPECT_TRUE(second.codes.empty());
}

// Requests queued behind a session cannot succeed once that session fails, so the handler must
// empty the queue and pass the network error on to each listener. Otherwise the callers would wait
// for answers that never come.
TEST_F(ServerRequestHandlerTest, AFailedSessionRequestFailsEveryRequestWaitingBehindIt) {
    // What the handler's start queued (its resource synchronisations) is not this test's.
    core->createHandler(ServerRequestHandler::kHandlerId);
    core->networManager()->dropPending();
    auto* handler =
        dynamic_cast<ServerRequestHandler*>(core->createHandler(ServerRequestHandler::kHandlerId));
    ASSERT_NE(handler, nullptr);
    NetworManager& manager = *core->networManager();
    Heard keepAlive;
    Heard sync;
    manager.submit(SharedRef<ServerMessage>(std::make_unique<KeepAliveMessage>(1)), &keepAlive,
                   ServerMessage::kBackgroundPriority);
    manager.submit(SharedRef<ServerMessage>(std::make_unique<PointMessage>(5, 6)), &sync,
                   ServerMessage::kBackgroundPriority);
    handler->startSession(0);
    (void)core->scheduler().runPass();
    // One pass is enough to make the session request the active one. It was asked for after the
    // two background messages, yet both are still pending, so it went ahead of them.
    ASSERT_NE(manager.activeRequest(), nullptr);
    // Holding a counted reference keeps the message alive while the failure is handled, even if
    // the manager lets go of its own request.
    const SharedRef<ServerMessage> session = manager.activeRequest()->message();
    ASSERT_EQ(session->typeId(), 8);
    ASSERT_EQ(manager.pendingCount(), 2);
    handler->onRequestFailed(session, NetRequest::kErrNetwork, String("Network error"));
    // The queue is empty as soon as the failure has been handled, while the listeners are checked
    // only after further passes. The two are tested apart so that delivery may come later than
    // removal.
    EXPECT_EQ(manager.pendingCount(), 0);
    for (int32_t pass = 0; pass < 10; ++pass) {
        (void)core->scheduler().runPass();
    }
    EXPECT_EQ(keepAlive.codes, std::vector<int32_t>{NetRequest::kErrNetwork});
    EXPECT_EQ(sync.codes, std::vector<int32_t>{NetRequest::kErrNetwork});
}

// Guards against a shortened build text. The request is started, taken from the manager as the
// active message and written out again, so the check is made on the bytes the server would get.
TEST_F(ServerRequestHandlerTest, TheSessionRequestCarriesTheWholeClientBuildText) {
    // What the handler's start queued (its resource synchronisations) is not this test's.
    core->createHandler(ServerRequestHandler::kHandlerId);
    core->networManager()->dropPending();
    auto* handler =
        dynamic_cast<ServerRequestHandler*>(core->createHandler(ServerRequestHandler::kHandlerId));
    ASSERT_NE(handler, nullptr);
    handler->startSession(0);
    (void)core->scheduler().runPass();
    // The manager is only looked at from here on, hence the const reference.
    const NetworManager& manager = *core->networManager();
    ASSERT_NE(manager.activeRequest(), nullptr);
    const SharedRef<ServerMessage> session = manager.activeRequest()->message();
    ASSERT_EQ(session->typeId(), 8);
    ByteStream body(64);
    ASSERT_EQ(session->write(body), ByteStream::kOk);
    const std::vector<uint8_t> bytes(body.readPointer(), body.readPointer() + body.available());

    // The parameter list closes the body: the build text is the only parameter collected.
    ByteStream expected(64);
    ASSERT_EQ(expected.writeShort(1), ByteStream::kOk);
    ASSERT_EQ(expected.writeShort(ServerRequestHandler::kParamBuild), ByteStream::kOk);
    ASSERT_EQ(expected.writeString(String("4.57.42.01.08.R21")), ByteStream::kOk);
    const std::vector<uint8_t> tail(expected.readPointer(),
                                    expected.readPointer() + expected.available());
    // Without this check a body shorter than the expected tail would make the iterator below point
    // before the start of the vector.
    ASSERT_GE(bytes.size(), tail.size());
    // Comparing just the end leaves the fields before the parameter list free to change without
    // breaking this test.
    EXPECT_EQ(std::vector<uint8_t>(bytes.end() - static_cast<std::ptrdiff_t>(tail.size()),
                                   bytes.end()),
              tail);
}

// The session request cannot be cured by asking for another session, as that could go round for
// ever. When it is the one answered with kSessionUnknown, the code goes straight to the caller
// behind it.
TEST_F(ServerRequestHandlerTest, TheSessionRequestsOwnForgottenSessionReachesTheWaitingCaller) {
    // What the handler's start queued (its resource synchronisations) is not this test's.
    core->createHandler(ServerRequestHandler::kHandlerId);
    core->networManager()->dropPending();
    auto* handler =
        dynamic_cast<ServerRequestHandler*>(core->createHandler(ServerRequestHandler::kHandlerId));
    ASSERT_NE(handler, nullptr);
    Heard caller;
    core->requestSender()->send(SharedRef<ServerMessage>(std::make_unique<PointMessage>(1, 2)),
                                &caller);
    const NetworManager& manager = *core->networManager();
    // One message is pending although the caller sent a PointMessage: it is the session request,
    // and the caller's own message is held back until the session exists.
    ASSERT_EQ(manager.pendingCount(), 1);
    const SharedRef<ServerMessage> session = manager.pendingAt(0)->message();
    handler->onRequestFailed(session, RequestSender::kSessionUnknown, String(u""));
    EXPECT_EQ(caller.codes, std::vector<int32_t>{RequestSender::kSessionUnknown});
}

// Counts both outcomes in one number, so the test can demand that the caller is told exactly once,
// while the flag tells an error from a location.
struct PlaceCaller final : LocationReplyListener {
    void onLocation(const SharedRef<Location>&) override { ++calls; }
    void onLocationError(const String&) override {
        ++calls;
        failed = true;
    }
    int32_t calls = 0;
    bool failed = false;
};

// Here it is an ordinary request that meets the forgotten session. The first time the core renews
// the session and sends the message again without telling the caller. The second time it gives up
// and reports an error, so a server that keeps forgetting cannot cause an endless loop.
TEST_F(ServerRequestHandlerTest, ACoreRequestMeetingAForgottenSessionGoesAgainOnce) {
    // What the handler's start queued (its resource synchronisations) is not this test's.
    core->createHandler(ServerRequestHandler::kHandlerId);
    core->networManager()->dropPending();
    ServerReplyListener& replies = *core->serverReplies();
    const NetworManager& manager = *core->networManager();
    PlaceCaller caller;
    core->sendPointRequest(&caller, 1, 2);
    ASSERT_EQ(manager.pendingCount(), 1);
    // The same message is handed in for both failures below, since the second must be recognised
    // as a repeat of a message that has already been sent again.
    const SharedRef<ServerMessage> sent = manager.pendingAt(0)->message();
    replies.onRequestFailed(sent, RequestSender::kSessionUnknown, String(u""));
    // Renewed: a session request waits, nobody was told.
    ASSERT_EQ(manager.pendingCount(), 2);
    EXPECT_EQ(manager.pendingAt(1)->message()->typeId(), 8);
    EXPECT_EQ(caller.calls, 0);
    // The session went, the message again, and the server forgot once more.
    replies.onRequestFailed(sent, RequestSender::kSessionUnknown, String(u""));
    EXPECT_EQ(caller.calls, 1);
    EXPECT_TRUE(caller.failed);
}

// The steps after the session by configuration and settings: each row names what it sets and
// what must follow.
TEST_F(ServerRequestHandlerTest, TheStepsAfterTheSessionFollowTheConfigurationAndSettings) {
    struct Case {
        const char* name;
        bool choice;         // configuration item 13
        bool screen213;      // settings tag 19
        bool identityFlag;   // bit 16 of the reply's flags
        bool identityFirst;  // server parameter 8 (with the configuration defaults' flag)
        bool identitySent;
        bool lastStepRan;
    };
    const Case cases[] = {
        {"plain", false, false, false, false, false, true},
        {"choice first", true, false, false, false, false, false},
        {"screen 213", false, true, false, false, false, true},
        {"identity at the end", false, false, true, false, true, true},
        {"identity before anything", false, false, true, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setItem(13, c.choice ? 1 : 0);
        core->settings().setValue(19, c.screen213 ? 1 : 0);
        core->settings().setIdentityRequestFlag(c.identityFlag);
        core->settings().setUnsavedFlag(true);
        // Ids and values are parallel arrays matched by index. In rows without the parameter both
        // have length 0, which also removes what the previous row had set.
        CountedArray<int16_t> ids(c.identityFirst ? 1 : 0);
        CountedArray<String> values(c.identityFirst ? 1 : 0);
        if (c.identityFirst) {
            ids[0] = ServerRequestHandler::kParamIdentityFirst;
            values[0] = String("1");
        }
        core->sessionConfig().setServerParams(std::move(ids), std::move(values));
        // The stored session audit is sent, and its file deleted, by the last step alone.
        services.files().put(String(AuditData::kSessionFile), std::string("\0\0\0\1\0\0\0\0", 8));
        // The fake's counter serves as the sign that the identity request was made, as building it
        // asks the device for its cell information. It is reset in every row because the device is
        // shared.
        device.cellInfoCalls = 0;
        ServerRequestHandler handler(*core, ServerRequestHandler::kHandlerId);
        // Enters the steps at the point where a session has just succeeded, without sending a
        // request or feeding a reply.
        handler.ownContinuation().proceed();
        EXPECT_EQ(device.cellInfoCalls > 0, c.identitySent);
        EXPECT_EQ(!services.files().contains(String(AuditData::kSessionFile)), c.lastStepRan);
        EXPECT_EQ(handler.pendingChoice(),
                  c.choice ? ServerRequestHandler::kChoiceAfterSession : 0);
        EXPECT_EQ(core->currentScreenId() == ServerRequestHandler::kScreenAfterSession,
                  c.screen213);
        core->cancelCurrentRequest();
    }
}

// Follows the open choice through its ends: an answer runs the remaining steps, closing it exits
// the program, and a close that arrives with no choice open is ignored.
TEST_F(ServerRequestHandlerTest, TheChoiceAfterTheSessionGoesOnOrExits) {
    setItem(13, 1);
    ServerRequestHandler handler(*core, ServerRequestHandler::kHandlerId);
    handler.ownContinuation().proceed();
    // The length 8 is given because the bytes start with a zero; without it the string would end
    // there and be empty. The file is stored after proceed, so its later absence is due to the
    // answer.
    services.files().put(String(AuditData::kSessionFile), std::string("\0\0\0\1\0\0\0\0", 8));
    handler.onAnswer(0, 0);
    EXPECT_EQ(handler.pendingChoice(), 0);
    EXPECT_FALSE(services.files().contains(String(AuditData::kSessionFile)));
    EXPECT_FALSE(core->isExiting());
    handler.onClose();  // no choice open any more: nothing
    EXPECT_FALSE(core->isExiting());
    // The choice is used up by its answer, so it has to be opened again before closing it can mean
    // exit.
    handler.ownContinuation().proceed();
    handler.onClose();
    EXPECT_TRUE(core->isExiting());
}

TEST_F(ServerRequestHandlerTest, TheFirstStartFlagIsClearedAfterTheSession) {
    auto& config = const_cast<CustomizationDefaults&>(core->configuration());
    // Clearing the flag in tag 23 depends on item 21 holding a text. With the empty text it stays
    // 1, and with "GB--" it becomes 0.
    for (const char* text : {"", "GB--"}) {
        ByteStream item(16);
        ASSERT_EQ(item.writeString(String(text)), ByteStream::kOk);
        ASSERT_TRUE(config.applyCustomizationItem(21, item));
        core->settings().setValue(23, 1);
        ServerRequestHandler handler(*core, ServerRequestHandler::kHandlerId);
        handler.ownContinuation().proceed();
        EXPECT_EQ(core->settings().value(23), text[0] != '\0' ? 0 : 1) << text;
    }
}

// On a first start a device that offers a GPS set-up gets the prompt (screen 204) once the
// session is through: after the choice when one is asked, beneath screen 213 when that shows.
TEST_F(ServerRequestHandlerTest, AFirstStartOnADeviceWithAGpsSetupEndsOnThePrompt) {
    struct Case {
        const char* name;
        const char* gpsText;
        bool firstStart;  // settings tag 23 (configuration item 21 holds a text)
        bool choice;      // configuration item 13
        bool screen213;   // settings tag 19
        std::vector<int32_t> stack;
    };
    const Case cases[] = {
        {"prompt", "GPS set-up", true, false, false, {204}},
        {"no set-up offered", "", true, false, false, {}},
        {"not a first start", "GPS set-up", false, false, false, {}},
        {"under screen 213", "GPS set-up", true, false, true, {204, 213}},
        {"after the choice", "GPS set-up", true, true, false, {204}},
    };
    // The text in item 21 is set once and holds for all rows, so whether a row is a first start
    // depends on tag 23 alone.
    auto& config = const_cast<CustomizationDefaults&>(core->configuration());
    ByteStream item(16);
    ASSERT_EQ(item.writeString(String("GB--")), ByteStream::kOk);
    ASSERT_TRUE(config.applyCustomizationItem(21, item));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        device.gpsChoiceText = String(c.gpsText);
        setItem(13, c.choice ? 1 : 0);
        core->settings().setValue(23, c.firstStart ? 1 : 0);
        core->settings().setValue(19, c.screen213 ? 1 : 0);
        ServerRequestHandler handler(*core, ServerRequestHandler::kHandlerId);
        handler.ownContinuation().proceed();
        // While the choice, screen 4, is open, the prompt has to wait. Answering it lets the steps
        // go on, and only then is the stack compared.
        if (c.choice) {
            EXPECT_EQ(core->currentScreenId(), 4);
            handler.onAnswer(0, 0);
        }
        // The order counts as well as the ids: {204, 213} means that the prompt lies beneath and
        // comes up once screen 213 is closed.
        EXPECT_EQ(stackIds(), c.stack);
        EXPECT_FALSE(handler.gpsPromptKept());
        core->cancelCurrentRequest();
    }
}

// Accepting and declining both take the prompt off the stack and return to the screen below. They
// differ only in whether the device's set-up is opened.
TEST_F(ServerRequestHandlerTest, ThePromptsAnswerGoesBackAndOpensTheSetupOnlyWhenAccepted) {
    ServerRequestHandler handler(*core, ServerRequestHandler::kHandlerId);
    for (const bool accepted : {false, true}) {
        core->resetScreens(false, false);
        // Screen 215 merely gives the prompt something to go back to. The stack is emptied before
        // each round, so its single entry afterwards is this round's.
        core->showComponent(215, &handler);
        core->showComponent(ServerRequestHandler::kScreenGpsPrompt, &handler);
        device.gpsSetupsOpened = 0;
        handler.gpsPromptDecision(accepted);
        EXPECT_EQ(stackIds(), std::vector<int32_t>{215}) << accepted;
        EXPECT_EQ(core->currentScreenId(), 215) << accepted;
        EXPECT_EQ(device.gpsSetupsOpened, accepted ? 1 : 0);
    }
}

// Counts loads through a maker given to a core of the test's own, because the fixture's core has
// no such maker.
TEST_F(ServerRequestHandlerTest, LoadedContentReloadsTheScreenResourcesFirst) {
    struct CountingLoader final : ResourceLoader {
        explicit CountingLoader(int32_t& loads) : loads_(loads) {}
        bool load() override {
            ++loads_;
            return true;
        }
        int32_t& loads_;
    };
    // The maker and the loaders refer to this counter, so it is declared before the core and
    // outlives it.
    int32_t loads = 0;
    ResourceBundle::Makers makers;
    makers.cdeckResources = [&loads](NavigatorCore&) -> std::unique_ptr<ResourceLoader> {
        return std::make_unique<CountingLoader>(loads);
    };
    NavigatorCoreImpl withBundle(device, table, makers);
    withBundle.init(services, 240, 320);
    withBundle.start(0);
    // Starting the core may load the resources itself, so the checks count from here.
    const int32_t atStart = loads;
    ServerRequestHandler handler(withBundle, ServerRequestHandler::kHandlerId);
    const struct {
        int32_t state;
        int32_t reloads;
    } cases[] = {{2, 0}, {3, 1}, {4, 2}, {1, 2}};
    // The expected reloads are a running total over one handler. States 3 and 4 add one each,
    // giving 1 and 2, while 2 and 1 add none, so the last row still expects 2. The core records
    // the state in every case.
    for (const auto& c : cases) {
        handler.onContentResult(c.state);
        EXPECT_EQ(loads - atStart, c.reloads) << c.state;
        EXPECT_EQ(withBundle.contentState(), c.state);
    }
}

// Tests the limit in the base class itself, with a sender whose send does nothing but count. The
// first retry sends and returns true, the second for the same message is refused, and a null
// message is refused without a send, so the count ends at 1.
TEST(RequestSenderRetryTest, AMessageGoesAgainAfterASessionOnlyOnce) {
    struct Recording final : RequestSender {
        void send(SharedRef<ServerMessage>, RequestListener*) override { ++sends; }
        void reportError(int32_t, const String&, int32_t) override {}
        int32_t sends = 0;
    };
    Recording sender;
    const SharedRef<ServerMessage> message(std::make_unique<PointMessage>(1, 2));
    EXPECT_TRUE(sender.retryAfterSession(message, nullptr));
    EXPECT_FALSE(sender.retryAfterSession(message, nullptr));
    EXPECT_FALSE(sender.retryAfterSession(SharedRef<ServerMessage>(), nullptr));
    EXPECT_EQ(sender.sends, 1);
}

}  // namespace
}  // namespace kelvor
