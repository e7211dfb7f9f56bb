// The session handler on the real core: a reply that asks to open a web page reaches the shell
// only with a web address, and a request sent while another waits for the session ends the
// waiting one.
#include "core/ServerRequestHandler.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/ComponentFactories.h"
#include "core/NavigatorCoreImpl.h"
#include "core/ServerReplyListener.h"
#include "core/SessionReply.h"
#include "core/api/LocationReplyListener.h"
#include "core/api/RequestSender.h"
#include "foundation/ByteStream.h"
#include "foundation/Scheduler.h"
#include "net/KeepAliveMessage.h"
#include "net/NetRequest.h"
#include "net/NetworManager.h"
#include "net/PointMessage.h"
#include "net/RequestListener.h"
#include "tests/support/FakeDeviceServices.h"
#include "tests/support/FakeSysServices.h"
#include "ui/HandlerBase.h"
#include "ui/UiComponent.h"

namespace kelvor {
namespace {

class StubHandler : public HandlerBase {
public:
    StubHandler(NavigatorCore& core, int32_t id) : HandlerBase(core, id) {}
};

class StubScreen : public UiComponent {
public:
    StubScreen(NavigatorCore& core, int32_t id) : UiComponent(core, id) {}
};

// A dispatching reply (status -1) with the given action and address and nothing else.
std::vector<uint8_t> replyWith(int8_t action, const char* url) {
    ByteStream out(512);
    auto ok = [](int32_t status) { ASSERT_EQ(status, 0); };
    ok(out.writeByte(action));
    ok(out.writeString(String("sid")));
    ok(out.writeInt(1));
    ok(out.writeInt(2));
    ok(out.writeInt(0));
    ok(out.writeString(String("tx")));
    ok(out.writeByte(SessionReply::kStatusDispatch));
    for (int32_t i = 0; i < 5; ++i) ok(out.writeString(String("")));
    ok(out.writeByte(0));
    ok(out.writeString(String(url)));
    ok(out.writeByte(0));
    for (int32_t i = 0; i < 3; ++i) ok(out.writeString(String("")));
    ok(out.writeByte(0));  // pairs
    ok(out.writeByte(0));  // session byte
    ok(out.writeString(String("")));
    ok(out.writeString(String("")));
    ok(out.writeByte(0));   // groups
    ok(out.writeShort(0));  // server parameters
    const uint8_t* start = out.readPointer();
    return std::vector<uint8_t>(start, start + out.available());
}

class ServerRequestHandlerTest : public ::testing::Test {
protected:
    ServerRequestHandlerTest() {
        table = ComponentFactories::program();
        for (ComponentFactories::HandlerRow& row : table.handlers) {
            if (row.make) {
                continue;
            }
            row.make = [](NavigatorCore& c, int32_t id) -> std::unique_ptr<HandlerBase> {
                return std::make_unique<StubHandler>(c, id);
            };
        }
        auto screen = [](NavigatorCore& c, int32_t id, HandlerBase*) {
            return std::make_unique<StubScreen>(c, id);
        };
        for (ComponentFactories::ScreenRow& row : table.screens) {
            row.make = screen;
        }
        table.confirmDialog = screen;
        table.progressScreen = screen;
        table.navigationMenu = screen;
        table.routeSession = nullptr;
        core = std::make_unique<NavigatorCoreImpl>(device, table);
        core->init(services, 240, 320);
    }

    FakeSysServices services;
    FakeDeviceServices device;
    ComponentFactories table;
    std::unique_ptr<NavigatorCoreImpl> core;
};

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
        ASSERT_EQ(device.urlsOpenedBeforeExit.size(), c.opened ? 1u : 0u) << c.url;
        if (c.opened) {
            EXPECT_TRUE(device.urlsOpenedBeforeExit[0].equals(c.url)) << c.url;
        }
    }
}

struct Heard final : RequestListener {
    void onRequestFailed(const SharedRef<ServerMessage>&, int32_t c, const String&) override {
        codes.push_back(c);
    }
    void onAnswer(const SharedRef<ServerMessage>&, int32_t, ByteStream&, int32_t) override {}
    void onRequestDone(const SharedRef<ServerMessage>&) override {}
    std::vector<int32_t> codes;
};

TEST_F(ServerRequestHandlerTest, ASecondRequestEndsTheOneWaitingForTheSession) {
    ASSERT_NE(core->requestSender(), nullptr);
    Heard first;
    Heard second;
    core->requestSender()->send(SharedRef<ServerMessage>(std::make_unique<PointMessage>(1, 2)),
                                &first);
    core->requestSender()->send(SharedRef<ServerMessage>(std::make_unique<PointMessage>(3, 4)),
                                &second);
    for (int32_t pass = 0; pass < 10; ++pass) {
        (void)core->scheduler().runPass();
    }
    EXPECT_EQ(first.codes, std::vector<int32_t>{RequestSender::kUserCancelled});
    EXPECT_TRUE(second.codes.empty());
}

TEST_F(ServerRequestHandlerTest, AFailedSessionRequestFailsEveryRequestWaitingBehindIt) {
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
    ASSERT_NE(manager.activeRequest(), nullptr);
    const SharedRef<ServerMessage> session = manager.activeRequest()->message();
    ASSERT_EQ(session->typeId(), 8);
    ASSERT_EQ(manager.pendingCount(), 2);
    handler->onRequestFailed(session, NetRequest::kErrNetwork, String("Network error"));
    EXPECT_EQ(manager.pendingCount(), 0);
    for (int32_t pass = 0; pass < 10; ++pass) {
        (void)core->scheduler().runPass();
    }
    EXPECT_EQ(keepAlive.codes, std::vector<int32_t>{NetRequest::kErrNetwork});
    EXPECT_EQ(sync.codes, std::vector<int32_t>{NetRequest::kErrNetwork});
}

TEST_F(ServerRequestHandlerTest, TheSessionRequestsOwnForgottenSessionReachesTheWaitingCaller) {
    auto* handler =
        dynamic_cast<ServerRequestHandler*>(core->createHandler(ServerRequestHandler::kHandlerId));
    ASSERT_NE(handler, nullptr);
    Heard caller;
    core->requestSender()->send(SharedRef<ServerMessage>(std::make_unique<PointMessage>(1, 2)),
                                &caller);
    const NetworManager& manager = *core->networManager();
    ASSERT_EQ(manager.pendingCount(), 1);
    const SharedRef<ServerMessage> session = manager.pendingAt(0)->message();
    handler->onRequestFailed(session, RequestSender::kSessionUnknown, String(u""));
    EXPECT_EQ(caller.codes, std::vector<int32_t>{RequestSender::kSessionUnknown});
}

struct PlaceCaller final : LocationReplyListener {
    void onLocation(const SharedRef<Location>&) override { ++calls; }
    void onLocationError(const String&) override {
        ++calls;
        failed = true;
    }
    int32_t calls = 0;
    bool failed = false;
};

TEST_F(ServerRequestHandlerTest, ACoreRequestMeetingAForgottenSessionGoesAgainOnce) {
    ServerReplyListener& replies = *core->serverReplies();
    const NetworManager& manager = *core->networManager();
    PlaceCaller caller;
    core->sendPointRequest(&caller, 1, 2);
    ASSERT_EQ(manager.pendingCount(), 1);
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
