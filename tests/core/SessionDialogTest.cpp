// The dialogs that the session request shows by its kind, on the real core with a recording
// general handler: the text of each kind, and what each operation of their listener does.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/CustomizationDefaults.h"
#include "core/ServerRequestHandler.h"
#include "foundation/ByteStream.h"
#include "net/NetRequest.h"
#include "net/NetworManager.h"
#include "net/ServerRequest.h"
#include "tests/core/CoreDialogFixture.h"

namespace kelvor::dialogtest {
namespace {

class SessionDialogTest : public CoreDialogFixture {
protected:
    SessionDialogTest() {
        // The handler's own start queued resource synchronisations: not this test's.
        core->networManager()->dropPending();
    }
    int32_t queuedSessionRequests() {
        int32_t n = 0;
        for (int32_t i = 0; i < core->networManager()->pendingCount(); ++i) {
            n += core->networManager()->pendingAt(i)->message()->typeId() == ServerRequest::kTypeId;
        }
        return n;
    }
};

TEST_F(SessionDialogTest, EachKindShowsItsTextWithTheKindDialogsListener) {
    struct Case {
        int32_t kind;
        const char* shown;
    };
    const Case cases[] = {{ServerRequestHandler::kKindStart, ""},
                          {ServerRequestHandler::kKindRefresh, "confirm T149"},
                          {ServerRequestHandler::kKindText, "confirm T141"},
                          {ServerRequestHandler::kKindIds, "confirm T142"},
                          {ServerRequestHandler::kKindConfirm, "confirm T150 exit"},
                          {ServerRequestHandler::kKindConfirmDefault, "confirm T150"}};
    for (const Case& c : cases) {
        log.clear();
        ServerRequestHandler handler(*core, ServerRequestHandler::kHandlerId);
        handler.setRequestKind(c.kind);
        handler.sendSessionRequest();
        const bool shown = c.shown[0] != '\0';
        EXPECT_EQ(handler.dialogShown(), shown) << c.kind;
        ASSERT_EQ(log.size(), shown ? 1u : 0u) << c.kind;
        if (shown) {
            EXPECT_EQ(log[0], c.shown);
            EXPECT_EQ(common->messageListener(), &handler.kindDialogListener()) << c.kind;
        }
    }
}

TEST_F(SessionDialogTest, LeavingAKindDialogGoesOnAsAfterTheSession) {
    ServerRequestHandler handler(*core, ServerRequestHandler::kHandlerId);
    handler.setRequestKind(ServerRequestHandler::kKindRefresh);
    handler.sendSessionRequest();
    ASSERT_EQ(core->currentScreenId(), 3);
    common->messageListener()->onCancel(1);
    EXPECT_FALSE(handler.dialogShown());
    // The steps after the session ran up to the choice that the configuration asks first.
    EXPECT_EQ(handler.pendingChoice(), ServerRequestHandler::kChoiceAfterSession);
    EXPECT_EQ(core->currentScreenId(), 4);
}

TEST_F(SessionDialogTest, TheSecondOperationSendsAnIdRequestAgainOrResetsTheScreens) {
    // Configuration item 19 keeps an id request that went again once quiet from then on.
    ByteStream one(1);
    ASSERT_EQ(one.writeByte(1), ByteStream::kOk);
    ASSERT_TRUE(
        const_cast<CustomizationDefaults&>(core->configuration()).applyCustomizationItem(19, one));
    ServerRequestHandler handler(*core, ServerRequestHandler::kHandlerId);
    handler.setRequestKind(ServerRequestHandler::kKindIds);
    handler.sendSessionRequest();
    log.clear();
    handler.kindDialogListener().onSecond();
    EXPECT_EQ(log, Log{"confirm T142"});
    EXPECT_EQ(queuedSessionRequests(), 1);  // the first one withdrawn, the new one waits
    log.clear();
    handler.sendSessionRequest();
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(handler.dialogShown());

    handler.setRequestKind(ServerRequestHandler::kKindText);
    handler.sendSessionRequest();
    ASSERT_EQ(core->currentScreenId(), 3);
    log.clear();
    handler.kindDialogListener().onSecond();
    EXPECT_TRUE(log.empty());  // nothing sent or shown again
    EXPECT_EQ(stack().count(), 1);
    EXPECT_EQ(core->currentScreenId(), 100);
}

TEST_F(SessionDialogTest, AFurtherOperationClosesTheDialogWithANote) {
    ServerRequestHandler handler(*core, ServerRequestHandler::kHandlerId);
    handler.setRequestKind(ServerRequestHandler::kKindConfirmDefault);
    handler.sendSessionRequest();
    ASSERT_EQ(core->currentScreenId(), 3);
    log.clear();
    handler.kindDialogListener().onFurther();
    EXPECT_FALSE(handler.dialogShown());
    EXPECT_NE(core->currentScreenId(), 3);
    EXPECT_EQ(log, Log{"progress T206[T61] 3 2147483647"});
}

}  // namespace
}  // namespace kelvor::dialogtest
