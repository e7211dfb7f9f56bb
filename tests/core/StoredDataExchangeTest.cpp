// The stored-data exchange after the session: the real session handler, address book, inbox and
// their synchronisation against the stand-in server on loopback. The server's places reach the
// book and the inbox, the phone's entries without an id get theirs in one change per exchange,
// a place the book did not know is offered as the destination (on the phone's screen even when
// the question is asked under the full book's note), and a server that answers badly
// loses no stored data and says what went wrong.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/ComponentFactories.h"
#include "core/CustomizationDefaults.h"
#include "core/ServerRequestHandler.h"
#include "core/api/NavigatorCore.h"
#include "foundation/AppLocation.h"
#include "foundation/ByteStream.h"
#include "foundation/Location.h"
#include "foundation/Scheduler.h"
#include "foundation/TextTable.h"
#include "guidance/NavSession.h"
#include "net/StoredDataStateMessage.h"
#include "places/AddressBook.h"
#include "places/AddressBookHandler.h"
#include "places/Inbox.h"
#include "places/SavedLocation.h"
#include "places/StoredDataReply.h"
#include "screens/DialogModel.h"
#include "screens/Screen4.h"
#include "tests/support/RecordingGraphics.h"
#include "tests/support/app/LoopbackCoreTest.h"
#include "tests/support/ui/StubbedProgram.h"
#include "ui/Painter.h"
#include "ui/ScreenStack.h"
#include "ui/SysCanvas.h"
#include "ui/UiComponent.h"
#include "ui/text/UiConfig.h"

namespace kelvor {
namespace {

constexpr int32_t kCafeLatitude = 51000000;
constexpr int32_t kBakeryLatitude = 51200000;
// The screen of the core's timed messages.
constexpr int32_t kMessageScreen = 2;

std::string utf8(const String& text) {
    const std::unique_ptr<char[]> bytes = text.toMultiByte();
    return bytes ? std::string(bytes.get()) : std::string();
}

std::vector<uint8_t> packOfTheBuild(const std::string& name) {
    std::ifstream in(std::string(KELVOR_RUNTIME_ROOT) + "/res/" + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// A screen the user works on, which counts how often it was shown.
class WorkScreen final : public UiComponent {
public:
    explicit WorkScreen(NavigatorCore& core) : UiComponent(core, 601) {}
    void show() override {
        ++shows;
        UiComponent::show();
    }
    int32_t shows = 0;
};

class StoredDataExchange : public LoopbackCoreTest {
protected:
    // Starts server and core with options and the configuration items (item 13: the choice
    // after the session, 89: the question about a new place), and stores "Home", an entry the
    // server has not seen, in the phone's book. The screens are plain components unless a
    // table with the program's own is given.
    void start(const ServerOptions& options, bool choiceAfterSession = false, bool askPlace = false,
               ComponentFactories table = StubbedProgram{}.table()) {
        // The build's texts and configuration; the two items are the test's.
        for (const char* name : {"text_en.bin", "customization.bin"}) {
            services.files().put(String(("res/" + std::string(name)).c_str()),
                                 packOfTheBuild(name));
        }
        startOnLoopback(options, std::move(table));
        for (const auto& [item, on] :
             {std::pair{13, choiceAfterSession}, std::pair{89, askPlace}}) {
            auto& config = const_cast<CustomizationDefaults&>(core->configuration());
            ByteStream one(1);
            ASSERT_EQ(one.writeByte(on ? 1 : 0), ByteStream::kOk);
            ASSERT_TRUE(config.applyCustomizationItem(item, one)) << item;
        }
        storeEntry("Home", 0);
    }
    // Stores an entry in the phone's book without the server.
    void storeEntry(const char* name, int64_t id) {
        SavedLocation entry(core->richLocationContext());
        auto place = std::make_unique<AppLocation>(core->richLocationContext(), 8);
        place->text3 = String(name);
        entry.place = SharedRef<Location>(std::move(place));
        entry.name = String(name);
        entry.id = id;
        (void)book().book().addOrUpdate(entry);
    }
    // The user adds name through the entry screen.
    void addByUser(const char* name) {
        auto place = std::make_unique<AppLocation>(core->richLocationContext(), 8);
        place->text3 = String(name);
        book().saveLocation(SharedRef<Location>(std::move(place)),
                            AddressBookHandler::kListScreenId, String(name), String(""),
                            String(""));
        book().onEntryConfirmed(String(name), String(""), String(""));
    }
    static ServerOptions withPlaces() {
        ServerOptions options = serverOptions();
        options.bookPlaces.push_back({"Cafe", kCafeLatitude, -1000000, "0777"});
        options.bookPlaces.push_back({"Bakery", kBakeryLatitude, -1200000, "0779"});
        options.inboxPlaces.push_back({"Mill", 51100000, -1100000, "0778"});
        return options;
    }

    // 120 places on the server, more than the phone's book holds: P000, P001, ...
    static ServerOptions overfullServer() {
        ServerOptions options = serverOptions();
        for (int i = 0; i < 120; ++i) {
            char name[8];
            std::snprintf(name, sizeof name, "P%03d", i);
            options.bookPlaces.push_back({name, 51000000 + i, -1000000, ""});
        }
        return options;
    }
    // The user presses and releases key; the program runs until done holds and the phone's
    // screen is painted. The back buffer then holds what was painted since the key.
    void press(int32_t key, const std::function<bool()>& done) {
        services.backBuffer->clearLog();
        (void)core->getCanvas()->keyPressed(key);
        (void)core->getCanvas()->keyReleased(key);
        runUntil(done);
        runUntil([&] { return !core->getCanvas()->painter().isDirty(); });
    }

    AddressBookHandler& book() {
        return dynamic_cast<AddressBookHandler&>(
            *core->createHandler(AddressBookHandler::kHandlerId));
    }
    Inbox& inbox() { return dynamic_cast<Inbox&>(*core->createHandler(Inbox::kHandlerId)); }
    ServerRequestHandler& session() {
        return dynamic_cast<ServerRequestHandler&>(
            *core->createHandler(ServerRequestHandler::kHandlerId));
    }
    DialogModel& dialogs() {
        return dynamic_cast<DialogModel&>(*core->createHandler(DialogModel::kHandlerId));
    }
    // The book's names, each with "+" when it has a server id.
    std::string names() {
        std::string out;
        for (const auto& e : book().entryList()) {
            out += (out.empty() ? "" : " ") + utf8(e->name) + (e->id != 0 ? "+" : "");
        }
        return out;
    }
    int64_t logged(const char* type) const {
        const std::vector<std::string> types = typesLogged();
        return std::count(types.begin(), types.end(), std::string(type));
    }
    bool exchangeOver() { return session().storedDataState() == ServerRequestHandler::kStoredDone; }
    String text(int32_t id) {
        const String found = core->textTable().getText(id);
        EXPECT_GT(found.length(), 0) << "text " << id;
        return found;
    }
    // The text of the message the core shows last.
    String shownMessage() { return dialogs().progressLine(0); }
};

TEST_F(StoredDataExchange, TheServersPlacesArriveAndThePhonesEntriesGetTheirIds) {
    start(withPlaces());
    ASSERT_GT(port, 0);
    ASSERT_TRUE(openSession());
    runUntil([&] { return exchangeOver() && names() == "Bakery+ Cafe+ Home+"; });
    EXPECT_EQ(names(), "Bakery+ Cafe+ Home+");
    EXPECT_EQ(logged("type=15"), 1);
    EXPECT_EQ(logged("type=16"), 1);
    EXPECT_EQ(core->getDialogState(), ServerRequestHandler::kDialogExchangeOver);
    EXPECT_EQ(session().pendingChoice(), 0);  // no question without configuration item 89
    ASSERT_EQ(inbox().count(), 1);
    EXPECT_EQ(utf8(inbox().messageAt(0)->text), "Mill");
    EXPECT_EQ(inbox().unreadCount(), 1);

    // The next session: every entry has its id, so no change goes, and the inbox asks from its
    // new sequence and gets nothing twice.
    session().startSession(0);
    runUntil([&] { return logged("type=15") == 2 && exchangeOver(); });
    ASSERT_EQ(logged("type=15"), 2);
    EXPECT_EQ(logged("type=16"), 1);
    EXPECT_EQ(names(), "Bakery+ Cafe+ Home+");
    EXPECT_EQ(inbox().count(), 1);
    EXPECT_FALSE(shownMessage().equals(text(42)));  // no empty change was refused either
}

TEST_F(StoredDataExchange, ADeliveryLeavesTheScreenTheUserWorksOn) {
    start(serverOptions());
    ASSERT_GT(port, 0);
    ASSERT_TRUE(openSession());
    runUntil([&] { return exchangeOver(); });
    WorkScreen work(*core);
    core->showScreen(&work);
    ASSERT_EQ(work.shows, 1);

    // A fetch answer with a place for the inbox ends while the user works on that screen.
    StoredDataReply reply;
    StoredDataReply::Entry& delivery = reply.entries.emplace_back();
    delivery.kind = StoredDataReply::kInbox;
    delivery.value = 5;
    auto record = std::make_unique<SavedLocation>(core->richLocationContext());
    record->place =
        SharedRef<Location>(std::make_unique<AppLocation>(core->richLocationContext(), 8));
    record->name = String("Mill");
    delivery.records.push_back(std::move(record));
    session().onSyncReply(SharedRef<ServerMessage>(std::make_unique<StoredDataStateMessage>()),
                          reply);
    (void)session().run();
    ASSERT_EQ(inbox().count(), 1);
    EXPECT_EQ(inbox().sequence(), 5);
    EXPECT_EQ(core->currentScreenId(), 601);
    EXPECT_EQ(work.shows, 1);
    core->resetScreens(false, false);
}

// "Get new messages" on the inbox: the wait shows while the server is asked, and the inbox
// stands in front again once the answer came, its keys answered.
TEST_F(StoredDataExchange, GetNewMessagesLeavesTheInboxInFront) {
    start(withPlaces());
    ASSERT_GT(port, 0);
    ASSERT_TRUE(openSession());
    runUntil([&] { return exchangeOver(); });
    core->openScreen(Inbox::kScreenId, 0);
    runUntil([&] { return core->currentScreenId() == Inbox::kScreenId; });
    ASSERT_EQ(core->currentScreenId(), Inbox::kScreenId);
    inbox().fetch(true);
    EXPECT_EQ(core->currentScreenId(), NavigatorCoreImpl::kConfirmScreenId);
    runUntil([&] { return core->currentScreenId() != NavigatorCoreImpl::kConfirmScreenId; });
    EXPECT_EQ(core->currentScreenId(), Inbox::kScreenId);
    ASSERT_NE(core->screenStack()->currentScreen(), nullptr);
}

TEST_F(StoredDataExchange, TheLastUnknownPlaceIsOfferedAsTheDestination) {
    start(withPlaces(), false, true);
    storeEntry("Bakery", 2);  // the id the server gives its second place: the book knows it
    ASSERT_GT(port, 0);
    ASSERT_TRUE(openSession());
    runUntil([&] { return session().pendingChoice() == ServerRequestHandler::kChoiceStoredPlace; });
    ASSERT_EQ(session().pendingChoice(), ServerRequestHandler::kChoiceStoredPlace);
    EXPECT_TRUE(dialogs().messageText().equals(text(ServerRequestHandler::kTextStoredPlace)));
    // The question comes after the book took the answer in.
    EXPECT_EQ(names(), "Bakery+ Cafe+ Home+");

    session().onAnswer(0, 0);
    EXPECT_EQ(session().pendingChoice(), 0);
    ASSERT_NE(core->navSession()->destination.get(), nullptr);
    EXPECT_EQ(core->navSession()->destination->latitude, kCafeLatitude);
}

TEST_F(StoredDataExchange, ADeclinedPlaceLeavesTheDestinationAndCloses) {
    start(withPlaces(), false, true);
    ASSERT_GT(port, 0);
    ASSERT_TRUE(openSession());
    runUntil([&] { return session().pendingChoice() == ServerRequestHandler::kChoiceStoredPlace; });
    ASSERT_EQ(session().pendingChoice(), ServerRequestHandler::kChoiceStoredPlace);
    const int32_t question = core->currentScreenId();
    const Location* destination = core->navSession()->destination.get();

    session().onClose();
    EXPECT_EQ(session().pendingChoice(), 0);
    EXPECT_EQ(core->navSession()->destination.get(), destination);
    EXPECT_NE(core->currentScreenId(), question);
}

TEST_F(StoredDataExchange, TheQuestionWaitsForTheChoiceAfterTheSession) {
    start(withPlaces(), true, true);
    ASSERT_GT(port, 0);
    ASSERT_TRUE(openSession());
    runUntil([&] { return exchangeOver() && names() == "Bakery+ Cafe+ Home+"; });
    EXPECT_EQ(names(), "Bakery+ Cafe+ Home+");
    (void)core->scheduler().runPass();
    EXPECT_EQ(session().pendingChoice(), ServerRequestHandler::kChoiceAfterSession);

    session().onAnswer(0, 0);
    runUntil([&] { return session().pendingChoice() == ServerRequestHandler::kChoiceStoredPlace; });
    EXPECT_EQ(session().pendingChoice(), ServerRequestHandler::kChoiceStoredPlace);
    ASSERT_NE(session().keptPlace().get(), nullptr);
    EXPECT_EQ(session().keptPlace()->latitude, kBakeryLatitude);
}

TEST_F(StoredDataExchange, PlacesBeyondTheBooksRoomWaitOnTheServerUntilThereIsRoom) {
    // The phone's book already holds "Home".
    const ServerOptions options = overfullServer();
    std::set<std::string> onServer;
    for (const ServerOptions::SyncPlace& place : options.bookPlaces) onServer.insert(place.name);
    start(options, false, true);
    ASSERT_GT(port, 0);
    ASSERT_TRUE(openSession());
    runUntil([&] { return exchangeOver() && book().book().entryAt(0)->id != 0; });
    (void)core->scheduler().runPass();
    // The book takes what it holds; the others are not counted as received, and the user is
    // told that the book is full.
    ASSERT_EQ(book().book().count(), AddressBook::kMaxEntries);
    EXPECT_EQ(book().book().nextId(), 0);
    const String full = core->textTable().getTextWithTag(
        AddressBookHandler::kTextFull, "<app_name>", core->uiConfig().applicationName());
    EXPECT_EQ(core->currentScreenId(), kMessageScreen);
    EXPECT_TRUE(shownMessage().equals(full)) << utf8(shownMessage());
    ASSERT_TRUE(core->dismissProgress(false));
    // The place offered as the destination is the last the book took in, not one left out.
    ASSERT_EQ(session().pendingChoice(), ServerRequestHandler::kChoiceStoredPlace);
    EXPECT_EQ(session().keptPlace()->latitude, 51000000 + 97);
    session().onClose();

    // What the phone reads back is what it holds.
    {
        AddressBookHandler again(*core, AddressBookHandler::kHandlerId);
        again.init();
        EXPECT_EQ(again.book().count(), AddressBook::kMaxEntries);
    }
    // The user deletes 25 places: each deletion reaches the server.
    std::set<std::string> deleted;
    for (int i = 0; i < 25; ++i) {
        const int32_t count = book().book().count();
        deleted.insert(utf8(book().book().entryAt(count / 2)->name));
        book().confirmDelete(count / 2);
        book().onAnswer(0, 0);
        runUntil([&] { return book().book().count() == count - 1; });
        ASSERT_EQ(book().book().count(), count - 1);
    }
    // The next exchange brings the places that waited, and then the counter moves on.
    session().startSession(0);
    runUntil([&] { return logged("type=15") == 2 && exchangeOver(); });
    (void)core->scheduler().runPass();
    ASSERT_EQ(session().pendingChoice(), ServerRequestHandler::kChoiceStoredPlace);
    EXPECT_EQ(session().keptPlace()->latitude, 51000000 + 119);
    std::set<std::string> held;
    for (const auto& e : book().entryList()) held.insert(utf8(e->name));
    std::set<std::string> expected{"Home"};
    for (const std::string& name : onServer) {
        if (deleted.count(name) == 0) expected.insert(name);
    }
    EXPECT_EQ(held, expected);
    EXPECT_EQ(book().book().count(), 96);
    EXPECT_NE(book().book().nextId(), 0);
    EXPECT_NE(core->currentScreenId(), kMessageScreen) << utf8(shownMessage());
    AddressBookHandler again(*core, AddressBookHandler::kHandlerId);
    again.init();
    EXPECT_EQ(again.book().count(), 96);
}

TEST_F(StoredDataExchange,
       TheNewPlaceQuestionAskedUnderTheFullBooksNoteShowsItselfOnceTheNoteCloses) {
    services.setBackBuffer(kWidth, kHeight);
    start(overfullServer(), false, true, ComponentFactories::program());
    ASSERT_GT(port, 0);
    ASSERT_TRUE(openSession());
    // The exchange ends with the full book's note, and the question about the new place is
    // asked while the note shows.
    runUntil([&] {
        return session().pendingChoice() == ServerRequestHandler::kChoiceStoredPlace &&
               exchangeOver() && core->currentScreenId() == kMessageScreen;
    });
    ASSERT_EQ(session().pendingChoice(), ServerRequestHandler::kChoiceStoredPlace);
    ASSERT_EQ(core->currentScreenId(), kMessageScreen);

    // OK on the note: the phone shows the question, its text and its answers.
    press(SysCanvas::kKeyLeftSoft, [&] { return core->currentScreenId() != kMessageScreen; });
    ASSERT_EQ(core->currentScreenId(), Screen4::kScreenId);
    EXPECT_TRUE(services.backBuffer->writePngIfAsked("NewPlaceQuestionAfterTheFullBooksNote"));
    EXPECT_EQ(services.backBuffer->drawnWords(),
              utf8(text(ServerRequestHandler::kTextStoredPlace)) + " " +
                  utf8(text(ServerRequestHandler::kTextStoredPlaceAccept)) + " " +
                  utf8(text(ServerRequestHandler::kTextStoredPlaceDecline)));

    // Its first answer plans the route to the place it asked about.
    press(SysCanvas::kKeyLeftSoft, [&] { return session().pendingChoice() == 0; });
    EXPECT_EQ(session().pendingChoice(), 0);
    ASSERT_NE(core->navSession()->destination.get(), nullptr);
    EXPECT_EQ(core->navSession()->destination->latitude, 51000000 + 97);
}

TEST_F(StoredDataExchange, TheUsersOwnChangeInFlightIsLeftToFinish) {
    start(serverOptions());
    ASSERT_GT(port, 0);
    ASSERT_TRUE(openSession());
    runUntil([&] { return exchangeOver() && names() == "Home+"; });
    ASSERT_EQ(names(), "Home+");
    storeEntry("Shed", 0);
    addByUser("Work");
    // A fetch answer is taken in while the user's change is on its way: the entries without an
    // id wait for the next exchange.
    session().onSyncReply(SharedRef<ServerMessage>(std::make_unique<StoredDataStateMessage>()),
                          StoredDataReply{});
    (void)session().run();
    runUntil([&] { return names() == "Home+ Shed Work+"; });
    EXPECT_EQ(names(), "Home+ Shed Work+");
    EXPECT_EQ(logged("type=16"), 2);  // the first exchange's and the user's
    EXPECT_FALSE(shownMessage().equals(text(46)));
}

TEST_F(StoredDataExchange, AFailedFetchKeepsTheStoredDataAndStillSendsTheNewEntries) {
    ServerOptions options = withPlaces();
    options.faultType = 15;
    options.errorChunk = true;
    options.errorCode = -98;
    options.errorText = "unreadable";
    start(options);
    ASSERT_GT(port, 0);
    ASSERT_TRUE(openSession());
    runUntil([&] { return exchangeOver() && names() == "Home+"; });
    EXPECT_EQ(names(), "Home+");
    EXPECT_EQ(core->getDialogState(), ServerRequestHandler::kDialogFetchFailed);
    EXPECT_EQ(inbox().count(), 0);
    // Opening the book tells the user that it may be behind.
    core->openAddressBook(nullptr);
    EXPECT_TRUE(shownMessage().equals(text(47)));
}

TEST_F(StoredDataExchange, ARefusedChangeKeepsTheEntryWithoutIdAndSaysSo) {
    ServerOptions options = withPlaces();
    options.faultType = 16;
    options.errorChunk = true;
    options.errorCode = -95;
    options.errorText = "refused";
    start(options);
    ASSERT_GT(port, 0);
    ASSERT_TRUE(openSession());
    runUntil([&] { return shownMessage().equals(text(42)); });
    EXPECT_TRUE(shownMessage().equals(text(42)));
    EXPECT_EQ(names(), "Bakery+ Cafe+ Home");
    EXPECT_EQ(core->getDialogState(), ServerRequestHandler::kDialogExchangeOver);
    // What the phone stores holds the entry still.
    AddressBookHandler again(*core, AddressBookHandler::kHandlerId);
    again.init();
    EXPECT_EQ(again.book().count(), 3);
}

}  // namespace
}  // namespace kelvor
