// The message action on the real core: an address message's place is looked for by the
// address search from the navigation menu, after the route question during guidance, and the
// place found comes back through the menu's handler to the inbox's waiting action.
#include "core/MessageAction.h"

#include "core/api/AddressSearchEntry.h"
#include "places/Inbox.h"
#include "places/InboxMessage.h"
#include "tests/core/CoreDialogFixture.h"
#include "tests/core/HomeFixture.h"
#include "tests/support/ui/FakePlacesContext.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace kelvor {
namespace {

// Builds the message both tests open. The place carries only its three texts, with no coordinates
// set here, so it has to be searched for. The 1 given to the place comes out again as "kind 1" in
// the inbox test's log.
InboxMessage addressMessage(LocationContext& places) {
    InboxMessage message;
    message.kind = InboxMessage::kAddressSms;
    message.text = "RDV";
    auto place = std::make_unique<AppLocation>(places, 1);
    place->text1 = "FR--";
    place->text2 = "Paris";
    place->text3 = "rue Foch";
    message.location = SharedRef<Location>(std::move(place));
    return message;
}

using MessageActionTest = dialogtest::CoreDialogFixture;

TEST_F(MessageActionTest, DuringGuidanceTheRouteQuestionComesFirst) {
    session().guidanceActive = 1;
    core->openMessageLocation(addressMessage(*core));
    // The whole log is compared, so a search or a stopped guidance before the answer would fail
    // here as well.
    EXPECT_EQ(log, (dialogtest::Log{"choice T65 1 372 373 1 standard"}));
    log.clear();
    // Closing the question without an answer drops the waiting action: guidance is not stopped and
    // nothing is left pending.
    common->choice->onClose();
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(core->hasPendingAction());

    // The closed question took its action with it, so the message is opened a second time; the
    // clear then removes the entry of the second question.
    core->openMessageLocation(addressMessage(*core));
    log.clear();
    common->choice->onAnswer(0, 0);
    // The order counts: guidance ends first, then the menu becomes the search's level, and the
    // search starts last, when there is a level to take its result.
    EXPECT_EQ(log, (dialogtest::Log{"audit 2", "stopGuidance 1 1", "level 100",
                                    "searchFromRecord Paris|rue Foch"}));
    EXPECT_EQ(core->previousScreenId(), 100);
}

// The address search's part: the level pushed on it and the search it starts.
class RecordingSearch : public dialogtest::StubHandler, public AddressSearchEntry {
public:
    RecordingSearch(NavigatorCore& core, int32_t id, dialogtest::Log& log)
        : StubHandler(core, id), log_(log) {}
    void start(PlaceRequester*) override {}
    void startWithContent(PlaceRequester*) override {}
    // Both sides are compared as PlaceRequester pointers, the type in which the level arrives. The
    // look-up of handler 100 can itself leave "createHandler" lines in the log, which actions()
    // drops.
    void pushLevel(PlaceRequester* level) override {
        log_.push_back(level == dynamic_cast<PlaceRequester*>(owner().createHandler(100))
                           ? "level home"
                           : "level other");
    }
    void searchForAddress(const AddressFields&, const String&) override {}
    void searchFromRecord(const Location& place) override {
        log_.push_back("searchFromRecord " + dialogtest::str(place.text2) + " kind " +
                       std::to_string(place.kind));
    }
    void chooseDefaultCountry(bool, bool) override {}

private:
    dialogtest::Log& log_;
};

class MessageActionInboxTest : public hometest::HomeFixture {
protected:
    MessageActionInboxTest() {
        // The makers are changed before build(), so that the core gets the real inbox and the
        // recording search.
        adjustTable = [this](ComponentFactories& t) {
            t.handlerRow(Inbox::kHandlerId)->make = [](NavigatorCore& c, int32_t id) {
                return std::make_unique<Inbox>(c, id);
            };
            t.handlerRow(601)->make = [this](NavigatorCore& c, int32_t id) {
                return std::make_unique<RecordingSearch>(c, id, log);
            };
        };
        build({{HomeHandler::kItemInboxPlaces, 1}});
        places.addressSms = true;
        core->places = &places;
        inbox = dynamic_cast<Inbox*>(core->createHandler(Inbox::kHandlerId));
    }

    // The log without the handler look-ups.
    dialogtest::Log actions() {
        dialogtest::Log out;
        for (const std::string& line : log) {
            if (line.rfind("createHandler", 0) != 0) out.push_back(line);
        }
        // Clearing here makes each call return just the lines since the last one.
        log.clear();
        return out;
    }

    FakePlacesContext places;
    Inbox* inbox = nullptr;
};

TEST_F(MessageActionInboxTest, TheFoundPlaceReachesTheInboxsWaitingAction) {
    ASSERT_NE(inbox, nullptr);
    Inbox::Messages list;
    list.push_back(std::make_unique<InboxMessage>(addressMessage(*core)));
    inbox->addMessages(std::move(list));
    struct Level : PlaceRequester {
    } level;
    inbox->openWithAction(&level);
    // The flag is taken back so that the check after selectMessage() proves that selecting sets it
    // again.
    inbox->setOpenForAction(false);
    log.clear();

    inbox->selectMessage(0);
    EXPECT_EQ(actions(), (dialogtest::Log{"level home", "searchFromRecord Paris kind 1"}));
    EXPECT_EQ(inbox->pendingAction(), Inbox::kActionSelect);
    EXPECT_TRUE(inbox->openForAction());
    EXPECT_TRUE(home().inboxFlag());
    EXPECT_EQ(inbox->unreadCount(), 0);

    // The address search hands the place it found to its level, the menu's handler.
    EXPECT_EQ(home().deliverPlace(place(1, 48870000, 2330000)), 0);
    // The reference is kind:latitude,longitude of the delivered place. One delivery uses up both
    // the menu's inbox flag and the inbox's waiting action.
    EXPECT_EQ(actions(), (dialogtest::Log{"setSessionRef 1:48870000,2330000"}));
    EXPECT_FALSE(home().inboxFlag());
    EXPECT_EQ(inbox->pendingAction(), Inbox::kActionNone);
}

}  // namespace
}  // namespace kelvor
