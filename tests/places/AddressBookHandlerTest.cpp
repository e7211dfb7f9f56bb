// The address book's handler over FakeCore: adding through the address search, editing and
// deleting with and without the synchronisation (the book and its file after each), the
// refusals, the questions, and the entries without a server id.
#include "places/AddressBookHandler.h"

#include "foundation/AppLocation.h"
#include "foundation/ByteStream.h"
#include "net/codec/ResponseBuilder.h"
#include "places/AddressBook.h"
#include "places/AddressBookSync.h"
#include "tests/places/AddressSearchFixture.h"
#include "tests/support/QueueFakes.h"
#include "tests/support/ui/FakeCore.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kelvor::placestest {
namespace {

// Holds the fake core, the request queue and the objects under test. A test calls start() before
// it touches the handler, which is null until then.
class AddressBookHandlerTest : public ::testing::Test {
public:  // the tables' steps reach the fixture through a reference
    AddressBookHandlerTest() {
        // A line holds a text id, a tab and the text. The expected messages in the tests come from
        // here with their placeholders filled in, as in "Full KelvorNav" or "Delete Work?".
        EXPECT_TRUE(core.setTexts("44\tFull <app_name>\n45\tNot saved\n63\tDelete <LOCATION>?\n"
                                  "64\tDiscard?\n"
                                  "75\tNo place\n136\tLooking\n153\tAdding\n152\tDeleting\n"
                                  "154\tUpdating\n237\tNo name\n"));
        // Requests made through the core have to land in the rig's queue, because acknowledge()
        // finds them and answers them there.
        core.manager = &rig.manager;
    }

    // The handler, with the synchronisation when withSync; the file may be set up first.
    void start(bool withSync) {
        if (withSync) {
            sync = std::make_unique<AddressBookSync>(core, AddressBookSync::kHandlerId);
            // The core's table gets a plain pointer, and the fixture keeps ownership of the
            // synchronisation.
            core.handlers[AddressBookSync::kHandlerId] = sync.get();
        } else {
            // A table test calls start() several times on one core. Without this, a case without
            // synchronisation would still find the entry left by an earlier case.
            core.handlers.erase(AddressBookSync::kHandlerId);
        }
        handler = std::make_unique<AddressBookHandler>(core, AddressBookHandler::kHandlerId);
        handler->init();
        // Drops the calls made while starting, so that a test compares just those it causes
        // itself.
        core.calls.clear();
    }

    // The name goes into text3, which is where the tests look for it later. The kind steers the
    // handler: -1 is refused as no place, and 11 has its coordinates looked up first.
    SharedRef<Location> street(const char* name, int32_t kind = 8) {
        auto place = std::make_unique<AppLocation>(core.richLocationContext(), kind);
        place->text1 = "GB--";
        place->text3 = name;
        place->latitude = 51000000;
        place->longitude = -1000000;
        return SharedRef<Location>(std::move(place));
    }

    // Stores an entry directly.
    void put(const char* name, int64_t id = 0) {
        // Goes straight to the book, past the entry screen, the synchronisation and the recorded
        // calls. The default id of 0 stands for an entry that has no server id.
        SavedLocation e(core.richLocationContext());
        e.place = street(name);
        e.name = name;
        e.id = id;
        (void)handler->book().addOrUpdate(e);
    }

    // Names and ids of the book, and the same as read back from the file.
    static std::string describe(const AddressBook& book) {
        std::string out;
        for (const auto& e : book.entries()) {
            out += (out.empty() ? "" : " ") + utf8(e->name) + ":" + std::to_string(e->id);
        }
        return out;
    }
    std::string entries() { return describe(handler->book()); }
    std::string fileEntries() {
        // A second book loads the file afresh, so the result shows what was really stored and not
        // what the handler holds in memory.
        AddressBook reread(core.services, core.richLocationContext());
        (void)reread.load();
        return describe(reread);
    }

    // Hands over the recorded calls and clears them, so two checks in a row see separate stretches
    // of the test. Leaving one out would add its calls to the next comparison.
    std::string calls() {
        std::string text = core.callText();
        core.calls.clear();
        return text;
    }

    // Answers the change in flight with ids (answer 25).
    void acknowledge(std::initializer_list<uint32_t> ids = {}) {
        // The first passes bring the change out of the queue, so that rig.last() is the request to
        // be answered.
        rig.runPasses();
        ASSERT_TRUE(rig.last().active());
        ByteStream payload(64);
        // Without ids the payload stays empty. Otherwise it is a count byte and two ints per id,
        // the high half first: 77 goes out as 0 and 77.
        if (ids.size() > 0) {
            EXPECT_EQ(payload.writeByte(static_cast<int32_t>(ids.size())), ByteStream::kOk);
            for (uint32_t id : ids) {
                EXPECT_EQ(payload.writeInt(0), ByteStream::kOk);
                EXPECT_EQ(payload.writeInt(static_cast<int32_t>(id)), ByteStream::kOk);
            }
        }
        rig.last().respond(
            ResponseBuilder(7).plainChunk(25, ResponseBuilder::unreadBytes(payload)).end().str());
        // The answer takes effect in these second passes; until then the book and the screens have
        // not changed.
        rig.runPasses();
    }

    // The user types the texts on the entry screen and saves.
    void confirm(const char* name, const char* description = "", const char* phone = "") {
        handler->onEntryConfirmed(String(name), String(description), String(phone));
    }

    // Members are destroyed in reverse order, so the handler and the synchronisation go before the
    // core and the rig they were built on.
    FakeCore core;
    ::kelvor::testing::QueueRig rig;
    std::unique_ptr<AddressBookSync> sync;
    std::unique_ptr<AddressBookHandler> handler;
};

TEST_F(AddressBookHandlerTest, AFailedSaveIsToldKeepsTheFileAndTheNextChangeWritesAgain) {
    start(false);
    put("Home");
    const std::vector<uint8_t> before = core.services.files().bytes(String(AddressBook::kPath));
    core.services.files().setWritesFail(true);
    handler->saveLocation(street("Mill Lane"), AddressBookHandler::kListScreenId, String(""),
                          String(""), String(""));
    calls();
    confirm("Mill");
    // The user is told about the failure and still leaves the entry screen.
    EXPECT_EQ(calls(), "showMessage(\"Not saved\",0,5000)\nreturnToScreen(650)\n");
    EXPECT_EQ(core.services.files().bytes(String(AddressBook::kPath)), before);
    // The new entry stays in the book although the file did not take it, so memory is ahead of the
    // file for now.
    EXPECT_EQ(entries(), "Home:0 Mill:0");

    core.services.files().setWritesFail(false);
    handler->saveLocation(street("Quay"), AddressBookHandler::kListScreenId, String(""),
                          String(""), String(""));
    confirm("Quay");
    // The save writes the whole book, which is how Mill reaches the file along with Quay although
    // its own write failed.
    EXPECT_EQ(fileEntries(), "Home:0 Mill:0 Quay:0");
}

TEST_F(AddressBookHandlerTest, AddEditDeleteWithoutSync) {
    start(false);
    handler->addNew();
    EXPECT_EQ(calls(), "openAddressSearch(requester)\n");
    (void)handler->deliverPlace(street("Mill Lane"));
    // The search screens are unwound to the list before the entry screen opens, so leaving that
    // screen leads back to the list.
    EXPECT_EQ(calls(), "unwindToScreen(650)\nshowComponent(651,handler650)\n");
    confirm("Home", "front door", "0123");
    EXPECT_EQ(calls(), "returnToScreen(650)\n");
    EXPECT_EQ(entries(), "Home:0");
    EXPECT_EQ(fileEntries(), "Home:0");
    EXPECT_EQ(utf8(handler->book().entryAt(0)->phone), "0123");

    handler->editEntry(0);
    EXPECT_EQ(calls(), "showComponent(651,handler650)\n");
    confirm("Work");
    // The edited entry takes the place of the old one, even though its name changed and it has no
    // id to be found by.
    EXPECT_EQ(entries(), "Work:0");
    EXPECT_EQ(fileEntries(), "Work:0");

    handler->confirmDelete(0);
    EXPECT_EQ(calls(), "returnToScreen(650)\nshowChoice(\"Delete Work?\",listener,1,372,373,1,null)\n");
    // The question alone deletes nothing; the entry goes when the first answer is given.
    handler->onAnswer(0, 0);
    EXPECT_EQ(calls(), "goBack(1)\n");
    EXPECT_EQ(entries(), "");
    EXPECT_EQ(fileEntries(), "");
    handler->refreshList();
    // An empty book has no current entry, which is shown by the index -1.
    EXPECT_EQ(handler->currentIndex(), -1);
    EXPECT_EQ(handler->shownCount(), 0);
}

TEST_F(AddressBookHandlerTest, AddEditDeleteWithSync) {
    start(true);
    handler->saveLocation(street("Mill Lane"), 602, String("Home"), String(""), String(""));
    EXPECT_EQ(calls(), "showComponent(651,handler650)\n");
    confirm("Home");
    // With synchronisation, confirming just shows the waiting dialog. The book is changed later,
    // by the answer to the request.
    EXPECT_EQ(calls(), "showConfirmDefault(listener,\"Adding\")\n");
    EXPECT_EQ(entries(), "");  // nothing changes before the server answers
    acknowledge({77});
    EXPECT_EQ(entries(), "Home:77");
    EXPECT_EQ(fileEntries(), "Home:77");
    // The handler returns to screen 602, the one passed to saveLocation, whereas an entry started
    // with addNew returns to the list, 650.
    EXPECT_EQ(calls(), "dismissDialog(0)\nreturnToScreen(602)\n");

    handler->editEntry(0);
    confirm("Home", "new text");
    EXPECT_EQ(calls(), "showComponent(651,handler650)\nshowConfirmDefault(listener,\"Updating\")\n");
    // The answer to an update brings no ids, so the entry has to keep the 77 it was given when it
    // was added.
    acknowledge();
    EXPECT_EQ(entries(), "Home:77");
    EXPECT_EQ(utf8(handler->book().entryAt(0)->description), "new text");

    handler->confirmDelete(0);
    handler->onAnswer(0, 0);
    acknowledge();
    EXPECT_EQ(entries(), "");
    EXPECT_EQ(fileEntries(), "");
}

TEST_F(AddressBookHandlerTest, SyncFailureChangesNothing) {
    start(true);
    put("Home", 5);
    handler->editEntry(0);
    confirm("Renamed");
    rig.runPasses();
    // The server answers the change with an error in place of the chunk that acknowledge() would
    // send.
    rig.last().respond(ResponseBuilder(7).serverError(-98, String("")).str());
    rig.runPasses();
    EXPECT_EQ(entries(), "Home:5");
    EXPECT_EQ(handler->currentIndex(), -1);
    // The check looks for the opening of the call, with its empty title, and leaves the wording of
    // the message open.
    EXPECT_NE(calls().find("showMessageWithTitle(\"\",\""), std::string::npos);
}

TEST_F(AddressBookHandlerTest, Refusals) {
    start(false);
    handler->saveLocation(street("Nowhere", -1), 602, String(""), String(""), String(""));
    EXPECT_EQ(calls(), "showMessage(\"No place\",3,5000)\n");
    // Fills the book to its limit, so that one more entry would be too many.
    for (int i = 0; i < AddressBook::kMaxEntries; ++i) put(("P" + std::to_string(i)).c_str());
    handler->saveLocation(street("Mill Lane"), 602, String(""), String(""), String(""));
    handler->addNew();
    // Both ways of adding are refused at the start: neither the entry screen nor the address
    // search is opened, which spares the user typing for nothing.
    EXPECT_EQ(calls(), "showMessage(\"Full KelvorNav\",3,5000)\nshowMessage(\"Full KelvorNav\",3,5000)\n");
    EXPECT_EQ(handler->book().count(), AddressBook::kMaxEntries);
}

TEST_F(AddressBookHandlerTest, CancellingTheEntryScreen) {
    start(false);
    put("Home");
    handler->editEntry(0);
    (void)calls();
    // The texts match the stored entry, so there is nothing to lose and the screen closes without
    // a question.
    handler->onEntryCancelled(String("Home"), String(""), String(""));
    EXPECT_EQ(calls(), "goBack(1)\n");

    handler->onEntryCancelled(String("Home 2"), String(""), String(""));
    EXPECT_EQ(calls(), "showChoice(\"Discard?\",listener,1,372,373,1,null)\n");
    handler->onClose();  // "No": back to the entry screen, nothing stored
    EXPECT_EQ(calls(), "goBack(1)\n");
    handler->onEntryCancelled(String("Home 2"), String(""), String(""));
    handler->onAnswer(0, 0);
    // Agreeing goes back two steps, over the question and the entry screen, where declining went
    // back one.
    EXPECT_EQ(calls(), "showChoice(\"Discard?\",listener,1,372,373,1,null)\ngoBack(2)\n");
    EXPECT_EQ(entries(), "Home:0");
}

TEST_F(AddressBookHandlerTest, EntriesWithoutIds) {
    struct Case {
        const char* name;
        bool withSync;
        std::function<void(AddressBookHandlerTest&)> run;
        const char* expected;
    };
    // The entries here share the id 0, so an id cannot tell them apart. The cases make sure that a
    // change hits the entry meant and leaves its neighbours alone.
    const Case cases[] = {
        {"an id-less entry edited with sync leaves one entry", true,
         [](AddressBookHandlerTest& t) {
             // The edit is sent as a change, and the id 90 in its answer must land on the edited
             // entry instead of on a second copy.
             t.handler->editEntry(1);  // "Bravo", no id
             t.confirm("Bravo 2");
             t.acknowledge({90});
         },
         "Alpha:0 Bravo 2:90 Charlie:0"},
        {"an id-less entry edited without sync is replaced, not another", false,
         [](AddressBookHandlerTest& t) {
             t.handler->editEntry(0);
             t.confirm("Zulu");
         },
         "Bravo:0 Charlie:0 Zulu:0"},
        {"adding without sync beside id-less entries keeps them", false,
         [](AddressBookHandlerTest& t) {
             t.handler->saveLocation(t.street("Dock"), 650, String("Delta"), String(""),
                                     String(""));
             t.confirm("Delta");
         },
         "Alpha:0 Bravo:0 Charlie:0 Delta:0"},
        {"an id-less deletion deletes the entry asked about after the focus moved", true,
         [](AddressBookHandlerTest& t) {
             t.handler->confirmDelete(0);  // "Alpha"
             t.handler->onAnswer(0, 0);
             // The focus moves to "Charlie" while the request is under way. The deletion has to
             // remember "Alpha" itself, since going by the current index on the answer would
             // remove the wrong entry.
             t.handler->setCurrentIndex(2);
             t.acknowledge();
         },
         "Bravo:0 Charlie:0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Entries saved by the case before would otherwise be in the file when the new handler
        // starts.
        core.services.files().remove(String(AddressBook::kPath));
        start(c.withSync);
        put("Alpha");
        put("Bravo");
        put("Charlie");
        c.run(*this);
        EXPECT_EQ(entries(), c.expected);
        EXPECT_EQ(fileEntries(), c.expected);
    }
}

TEST_F(AddressBookHandlerTest, RequesterTakesTheChosenEntry) {
    start(false);
    put("Home");
    TestRequester level(1, 0);
    // Opened with a requester, the handler is there to pick a place and is no longer browsing, so
    // choosing an entry delivers its place to the requester.
    handler->open(&level);
    EXPECT_FALSE(handler->isBrowsing());
    handler->chooseEntry(0);
    ASSERT_EQ(level.delivered.size(), 1u);
    EXPECT_EQ(utf8(level.delivered[0]->text3), "Home");
    // Puts the handler back to browsing after the choice, which changes what using an entry does
    // next.
    handler->restoreMode();
    EXPECT_TRUE(handler->isBrowsing());

    // Browsing, the same command makes the entry the destination.
    (void)calls();
    handler->useEntry(0);
    EXPECT_NE(calls().find("setSessionRef(place)"), std::string::npos);
}

TEST_F(AddressBookHandlerTest, CoordinatesAreLookedUpBeforeTheEntryScreen) {
    start(false);
    handler->addNew();
    (void)handler->deliverPlace(street("Field", 11));
    // A place of kind 11 does not go straight to the entry screen: its coordinates, the ones set
    // in street(), are sent off in a point request while a dialog waits.
    EXPECT_EQ(calls(), "openAddressSearch(requester)\nshowConfirmDefault(listener,\"Looking\")\n"
                       "sendPointRequest(listener,51000000,-1000000)\n");
    core.locationListener->onLocation(street("Mill Lane 3"));
    EXPECT_EQ(calls(), "dismissDialog(0)\nunwindToScreen(650)\nshowComponent(651,handler650)\n");
    // The place found for the coordinates has replaced the one delivered, so the user saves "Mill
    // Lane 3" and not "Field".
    EXPECT_EQ(utf8(handler->pending().place->text3), "Mill Lane 3");
}

}  // namespace
}  // namespace kelvor::placestest
