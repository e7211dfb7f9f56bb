// The inbox over FakeCore: "data/inbox" read and written (ids, the tenth message, foreign and
// cut files, a failed write), the unread count, the commands on a message, and the fetch of
// the server's deliveries through handler 652.
#include "places/Inbox.h"

#include "foundation/AppLocation.h"
#include "foundation/ByteStream.h"
#include "foundation/StoredLocation.h"
#include "net/codec/ResponseBuilder.h"
#include "net/codec/StoredDataAnswer.h"
#include "places/AddressBookSync.h"
#include "places/InboxCounter.h"
#include "places/StoredDataReply.h"
#include "tests/places/AddressSearchFixture.h"
#include "tests/support/FakeImage.h"
#include "tests/support/FaultyFile.h"
#include "tests/support/QueueFakes.h"
#include "tests/support/ui/FakeCore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kelvor::placestest {
namespace {

// The core holds the file system, so inboxes opened one after another in a test work on the same
// file. A test changes one inbox and opens a second one to see what was really saved, not just
// what the first holds in memory.
class InboxTest : public ::testing::Test {
protected:
    // These are the three texts the expected call strings spell out. A test that waits for another
    // message text must add its number here, with a tab after the number and a newline after the
    // text.
    InboxTest() { EXPECT_TRUE(core.setTexts("45\tNot saved\n66\tDelete?\n614\tFull\n")); }

    // The defaults give an unread location message. The text is also the place's title, so a call
    // that shows "t" may have taken it from either. The caller owns the result and moves it into a
    // list.
    std::unique_ptr<InboxMessage> message(const char* text, bool read = false,
                                          int32_t kind = InboxMessage::kLocationSms,
                                          const char* sender = "+4479460958") {
        auto m = std::make_unique<InboxMessage>();
        auto place = std::make_unique<AppLocation>(core.richLocationContext(), 1);
        place->latitude = 51500000;
        place->longitude = -120000;
        place->title = text;
        m->location = SharedRef<Location>(std::move(place));
        m->text = text;
        m->text2 = "second";
        m->sender = sender;
        m->kind = kind;
        m->readFlag = read;
        return m;
    }

    // A fresh inbox that reads the file.
    std::unique_ptr<Inbox> open() {
        // The constructor alone does not load anything the tests rely on; init() reads the file,
        // so it must come before the first look at the messages.
        auto inbox = std::make_unique<Inbox>(core, Inbox::kHandlerId);
        inbox->init();
        return inbox;
    }

    // Texts are given oldest first: adding "a", "b", "c" leaves "c" at index 0. The read flag
    // applies to the whole list, so a mix of read and unread messages needs several calls or a
    // markRead() afterwards.
    void add(Inbox& inbox, std::initializer_list<const char*> texts, bool read = false) {
        Inbox::Messages list;
        for (const char* t : texts) list.push_back(message(t, read));
        inbox.addMessages(std::move(list));
    }

    // "text:id" of each message, newest first; a "*" marks the unread ones.
    static std::string describe(const Inbox& inbox) {
        std::string out;
        for (int32_t i = 0; i < inbox.count(); ++i) {
            const InboxMessage* m = inbox.messageAt(i);
            // The separator goes in front of each entry but the first, so nothing has to be
            // trimmed. Two messages, "b" unread with id 1 and "a" read with id 0, give "b:1* a:0".
            out += (out.empty() ? "" : " ") + utf8(m->text) + ":" + std::to_string(m->id) +
                   (m->readFlag ? "" : "*");
        }
        return out;
    }

    // Drops everything from a colon up to the next space or star. The flag is cleared before the
    // character is tested, so the space or star itself is kept: "b:1* a:0" becomes "b* a". A
    // message text with a colon in it would be cut too, so the tests use none.
    static std::string withoutIds(const std::string& described) {
        std::string out;
        bool inId = false;
        for (char ch : described) {
            if (ch == ':') inId = true;
            if (ch == ' ' || ch == '*') inId = false;
            if (!inId) out += ch;
        }
        return out;
    }

    // The file's bytes with version, sequence and count as given, then the messages' records.
    MemoryFileSystem::Bytes fileOf(int32_t count, std::initializer_list<const char*> texts,
                                   int32_t sequence = 7) {
        // The count is written as given and not taken from the texts. That lets a test build a
        // file whose header disagrees with its records, such as a count of 0x7fffffff before one
        // record. The three integers take 12 bytes, which other tests rely on to skip the header.
        ByteStream stream(256);
        EXPECT_EQ(stream.writeInt(Inbox::kVersion), ByteStream::kOk);
        EXPECT_EQ(stream.writeInt(sequence), ByteStream::kOk);
        EXPECT_EQ(stream.writeInt(count), ByteStream::kOk);
        for (const char* t : texts) EXPECT_EQ(message(t)->write(stream), ByteStream::kOk);
        const uint8_t* p = stream.readPointer();
        // Nothing has been read from the stream, so the unread part is the whole file, header
        // included.
        return MemoryFileSystem::Bytes(p, p + stream.available());
    }

    MemoryFileSystem& files() { return core.services.files(); }
    MemoryFileSystem::Bytes fileBytes() { return files().bytes(String(Inbox::kPath)); }

    // Takes the recorded calls and empties the record. Each check thus sees what happened since
    // the last one, and a bare calls() throws away the noise of the setup.
    std::string calls() {
        std::string text = core.callText();
        core.calls.clear();
        return text;
    }

    FakeCore core;
};

TEST_F(InboxTest, ReadBackGivesIdsCountingDownFromTheNextId) {
    auto first = open();
    add(*first, {"a", "b", "c"});
    EXPECT_EQ(describe(*first), "c:2* b:1* a:0*");
    // The argument is an index counted from the newest, not an id. Index 1 is "b", and its missing
    // star in the second inbox shows that marking saves the file.
    first->markRead(1);

    auto again = open();
    EXPECT_EQ(describe(*again), "c:2* b:1 a:0*");
    // Ids are not stored values here but follow from the count in the file: with three messages
    // the newest gets 2, the oldest 0, and the next one to arrive will get 3.
    EXPECT_EQ(again->nextId(), 3);
    EXPECT_EQ(again->unreadCount(), 2);
    const MemoryFileSystem::Bytes bytes = fileBytes();
    ASSERT_GE(bytes.size(), 12u);
    // Three integers, high byte first: version 2, sequence 0 because no delivery has set one, and
    // count 3. This pins the layout on disk, so a change to it shows up here even if reading and
    // writing still agree with each other.
    EXPECT_EQ(MemoryFileSystem::Bytes(bytes.begin(), bytes.begin() + 12),
              (MemoryFileSystem::Bytes{0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 3}));
}

TEST_F(InboxTest, TextsLongerThanTheFileHoldsAreCutWhenKept) {
    // The letters are one byte each, so the length in characters checked below equals the length
    // in bytes. 70000 is above the limit for a stored text.
    const String longText(std::string(70000, 'x').c_str());
    auto inbox = open();
    Inbox::Messages one;
    one.push_back(message("a"));
    one.back()->text = longText;
    one.back()->sender = longText;
    one.back()->location->text7 = longText;
    // A text that is too long does not fail the save. It is shortened, in the message's own fields
    // as well as in its place, and the call still succeeds.
    ASSERT_TRUE(inbox->addMessages(std::move(one)));
    const auto again = open();
    ASSERT_EQ(again->count(), 1);
    const InboxMessage& kept = *again->messageAt(0);
    EXPECT_EQ(kept.text.length(), ByteStream::kMaxTextBytes);
    EXPECT_EQ(kept.sender.length(), ByteStream::kMaxTextBytes);
    EXPECT_EQ(kept.location->text7.length(), ByteStream::kMaxTextBytes);
}

TEST_F(InboxTest, AFullInboxMakesRoomOnlyWithMessagesTheUserHasOpened) {
    // Ten messages "1" (the oldest) to "10", of which those listed were opened; then two new
    // ones arrive.
    struct Case {
        const char* name;
        std::vector<int32_t> opened;
        std::string kept;  // newest first, "*" unread
        std::vector<size_t> waiting;
    };
    // In the mixed case 2, 5 and 9 were opened and two messages arrive, so 2 and 5 leave and 9
    // stays although it was opened. With only 4 opened, "a" takes its place and "b" has to wait,
    // which is reported as index 1 of the given list.
    const Case cases[] = {
        {"ten opened", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, "b* a* 10 9 8 7 6 5 4 3", {}},
        {"ten unopened", {}, "10* 9* 8* 7* 6* 5* 4* 3* 2* 1*", {0, 1}},
        {"mixed: the oldest opened go first", {2, 5, 9}, "b* a* 10* 9 8* 7* 6* 4* 3* 1*", {}},
        {"one opened: one is taken", {4}, "a* 10* 9* 8* 7* 6* 5* 3* 2* 1*", {1}},
    };
    for (const Case& c : cases) {
        // The cases share one core, so the file of the previous case must go before the next inbox
        // loads.
        files().remove(String(Inbox::kPath));
        auto inbox = open();
        add(*inbox, {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"});
        // Turns a message's name into its index: "1" is the oldest and sits at 10 - 1 = 9, "10"
        // sits at 0. Marking does not move messages, so the sum holds for the whole loop.
        for (const int32_t opened : c.opened) inbox->markRead(Inbox::kCapacity - opened);
        calls();
        Inbox::Messages two;
        two.push_back(message("a"));
        two.push_back(message("b"));
        std::vector<size_t> waiting;
        // The call succeeds even when messages had to wait. Success speaks of the save; the list
        // of waiting positions tells the caller what was not taken.
        ASSERT_TRUE(inbox->addMessages(std::move(two), true, &waiting)) << c.name;
        EXPECT_EQ(withoutIds(describe(*inbox)), c.kept) << c.name;
        EXPECT_EQ(waiting, c.waiting) << c.name;
        // With ten messages held, room() counts the opened ones, since they may be pushed out.
        // After two new ones follow ten opened, 2 are unread and the room is 8.
        EXPECT_EQ(inbox->unreadCount(), Inbox::kCapacity - inbox->room()) << c.name;
        // The file holds what the inbox shows; a message that waits is told.
        EXPECT_EQ(withoutIds(describe(*open())), c.kept) << c.name;
        const bool told = calls().find("showMessage(\"Full\",3,5000)") != std::string::npos;
        EXPECT_EQ(told, !c.waiting.empty()) << c.name;
    }
}

TEST_F(InboxTest, DeletingLowersTheUnreadCountOnlyForAnUnreadMessage) {
    auto inbox = open();
    add(*inbox, {"a"}, true);
    add(*inbox, {"b"}, false);
    // Deleting goes by id, not by index. The ids of the others do not move when one leaves, so "b"
    // is still found under 1 after "a" is gone.
    inbox->deleteById(0);  // "a", read
    EXPECT_EQ(inbox->unreadCount(), 1);
    inbox->deleteById(1);  // "b", unread
    EXPECT_EQ(inbox->unreadCount(), 0);
    // An id nobody has is ignored. The unread count was already 0 and must not drop below it.
    inbox->deleteById(5);  // none such
    EXPECT_EQ(inbox->count(), 0);
    EXPECT_EQ(open()->count(), 0);
}

TEST_F(InboxTest, MarkingAReadMessageAgainWritesNothing) {
    auto inbox = open();
    add(*inbox, {"a"});
    inbox->markRead(0);
    EXPECT_EQ(inbox->unreadCount(), 0);
    // Removing the file makes a write visible: any save would create it again. The second
    // markRead(0) meets a message already read and markRead(3) an index outside the inbox, and
    // neither may save.
    files().remove(String(Inbox::kPath));
    inbox->markRead(0);
    inbox->markRead(3);
    EXPECT_FALSE(files().contains(String(Inbox::kPath)));
    EXPECT_EQ(inbox->unreadCount(), 0);
}

TEST_F(InboxTest, FilesAsTheyAreRead) {
    const std::vector<const char*> twelve = {"m0", "m1", "m2", "m3", "m4",  "m5",
                                             "m6", "m7", "m8", "m9", "m10", "m11"};
    struct Case {
        const char* name;
        MemoryFileSystem::Bytes bytes;
        std::string messages;
        int32_t nextId;
        bool kept;  // the file is still there afterwards
        bool aside;  // the file as it was is kept as "data/inbox.bad"
    };
    MemoryFileSystem::Bytes cut = fileOf(3, {"x", "y", "z"});
    // Takes bytes from the end of the third record while the header still says 3. The two whole
    // records are kept, and their ids come from the header's count: "x" gets 2, "y" gets 1.
    cut.resize(cut.size() - 5);
    MemoryFileSystem::Bytes longFile = fileOf(12, {});
    for (const char* t : twelve) {
        const MemoryFileSystem::Bytes one = fileOf(0, {t});
        // Each text is first written as a small file of its own, and its record is then copied
        // without the 12 header bytes. The header in front announces 12 messages, more than the
        // inbox may hold.
        longFile.insert(longFile.end(), one.begin() + 12, one.end());
    }
    // Too many messages are no damage: the first ten records are the newest and are kept, and no
    // copy is put aside. An impossible count or a short header gives an empty inbox, and the file
    // moves to the side name. A cut record keeps what came before it and also puts a copy aside.
    const Case cases[] = {
        {"twelve keep the newest ten", longFile,
         "m0:9* m1:8* m2:7* m3:6* m4:5* m5:4* m6:3* m7:2* m8:1* m9:0*", 10, true, false},
        {"a huge count in a short file", fileOf(0x7fffffff, {"x"}), "", 0, false, true},
        {"a negative count", fileOf(-1, {}), "", 0, false, true},
        {"a file cut in a place", cut, "x:2* y:1*", 3, true, true},
        {"a header alone", MemoryFileSystem::Bytes{0, 0, 0, 2}, "", 0, false, true},
    };
    const String aside("data/inbox.bad");
    for (const Case& c : cases) {
        files().put(String(Inbox::kPath), c.bytes);
        // Without this, a copy put aside by an earlier case would pass for one made by this case.
        files().remove(aside);
        auto inbox = open();
        EXPECT_EQ(describe(*inbox), c.messages) << c.name;
        EXPECT_EQ(inbox->nextId(), c.nextId) << c.name;
        EXPECT_EQ(files().contains(String(Inbox::kPath)), c.kept) << c.name;
        // The copy must match the original byte for byte, also when part of it could be read. A
        // file that does not exist reads as empty bytes, so the same comparison proves that no
        // copy was made.
        EXPECT_EQ(files().bytes(aside), c.aside ? c.bytes : MemoryFileSystem::Bytes()) << c.name;
        if (c.kept) {
            // The 7 is the default of fileOf(). A damaged record must not cost the sequence, which
            // tells the server what this inbox has already received.
            EXPECT_EQ(inbox->sequence(), 7) << c.name;
            // What was kept was written back and reads the same.
            EXPECT_EQ(withoutIds(describe(*open())), withoutIds(c.messages)) << c.name;
        }
    }
}

TEST_F(InboxTest, AFullInboxOfFullLengthTextsIsWrittenAndReadBack) {
    // Ten messages with every text as long as a stored text may be: a file of some 3 MB.
    const auto full = [](int32_t i, char fill) {
        // The number in front sets the messages apart and the fill letter sets the fields apart,
        // so a text that ends up in the wrong message or field is noticed. 100 + i always has
        // three digits here.
        std::string text = std::to_string(100 + i);
        text.resize(ByteStream::kMaxTextBytes, fill);
        return String(text.c_str());
    };
    auto inbox = open();
    Inbox::Messages list;
    for (int32_t i = 0; i < Inbox::kCapacity; ++i) {
        auto m = message("");
        m->sender = full(i, 's');
        m->text = full(i, 'n');
        m->text2 = full(i, 'p');
        m->location->title = full(i, 't');
        m->location->text7 = full(i, 'x');
        list.push_back(std::move(m));
    }
    ASSERT_TRUE(inbox->addMessages(std::move(list)));
    // Ten messages with five texts of 65535 bytes make 3276750 bytes of text alone, above the
    // 3145728 compared with.
    EXPECT_GT(fileBytes().size(), 3U * 1024 * 1024);
    auto again = open();
    ASSERT_EQ(again->count(), Inbox::kCapacity);
    for (int32_t i = 0; i < again->count(); ++i) {
        const InboxMessage& read = *again->messageAt(i);
        const InboxMessage& held = *inbox->messageAt(i);
        // Compared as one truth value, so a failure prints the index and not texts of 64 KB each.
        EXPECT_TRUE(read.sender.equals(held.sender) && read.text.equals(held.text) &&
                    read.text2.equals(held.text2) && read.location->equals(*held.location))
            << i;
    }
}

TEST_F(InboxTest, AFailedSaveKeepsTheOldFileIsToldAndTheNextSaveWritesAgain) {
    auto inbox = open();
    add(*inbox, {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"});
    // Index 9 is "1", the oldest. Once opened it may be pushed out, so the new message below gets
    // past the check for room and reaches the failing save.
    inbox->markRead(9);
    const MemoryFileSystem::Bytes before = fileBytes();
    const std::string held = describe(*inbox);
    core.services.fileFactory = [this] {
        return std::make_unique<FaultyFile>(files(), FaultyFile::Fault::kHalfWrite);
    };
    calls();
    Inbox::Messages one;
    one.push_back(message("new"));
    // The new message is not kept: the oldest it pushed out is back, as the file has it.
    EXPECT_FALSE(inbox->addMessages(std::move(one)));
    // The failed add is undone in memory as well, including the order, the ids and the read flags.
    // Otherwise the inbox would show a message that is gone after the next start.
    EXPECT_EQ(describe(*inbox), held);
    EXPECT_EQ(inbox->unreadCount(), 9);
    inbox->markRead(0);
    // Index 1 is "9". Unlike the failed add, this delete and the mark on "10" just before stay in
    // memory although their saves fail; the last check of the test depends on it.
    inbox->deleteById(inbox->messageAt(1)->id);
    // Three operations, three failed saves, and each is told once.
    EXPECT_EQ(calls(), "showMessage(\"Not saved\",0,5000)\nshowTopIfCurrent(702)\n"
                       "showTopIfCurrent(100)\nshowMessage(\"Not saved\",0,5000)\n"
                       "showMessage(\"Not saved\",0,5000)\n");
    EXPECT_EQ(fileBytes(), before);

    // Once the file can be written, the next save writes the whole inbox.
    core.services.fileFactory = nullptr;
    // Nine messages are left after the delete, so "later" fits without pushing out "1". The save
    // writes the whole inbox, and with it the earlier mark on "10" and the delete of "9".
    add(*inbox, {"later"});
    EXPECT_EQ(withoutIds(describe(*open())), "later* 10 8* 7* 6* 5* 4* 3* 2* 1");
}

// ---- The commands ----

class InboxCommandTest : public InboxTest {
protected:
    InboxCommandTest() {
        // Choosing a place for a requester also records it among the recent places of this
        // handler, so it has to be registered and loaded before a command runs.
        core.handlers[AddressSearchHandler::kHandlerId] = &search;
        search.init();
        // The icon of a plain place of kind 1.
        core.images[48] = SharedRef<Image>(std::make_unique<FakeImage>(4, 4));
    }

    AddressSearchHandler search{core, AddressSearchHandler::kHandlerId};
};

TEST_F(InboxCommandTest, CommandsOnAMessage) {
    using Command = void (Inbox::*)(int32_t);
    struct Case {
        const char* name;
        Command command;
        bool requester;
        bool addressSms;  // the flag on and the message of kind 2
        std::string calls;
        int32_t pending;
    };
    const std::string resolve = "openMessageLocation()\n";
    // With the flag on, an address message has to be located before its place can be used: the
    // command then just opens the location step and notes the action to run later. Showing the
    // details and selecting without a requester do not wait, and act on the place as it is.
    const Case cases[] = {
        {"select for a requester", &Inbox::selectMessage, true, false, "createHandler(601)\n", 0},
        {"select from the menu", &Inbox::selectMessage, false, false, "setSessionRef(place)\n", 0},
        {"select an address", &Inbox::selectMessage, true, true, resolve, Inbox::kActionSelect},
        {"select an address from the menu", &Inbox::selectMessage, false, true,
         "setSessionRef(place)\n", 0},
        {"navigate", &Inbox::navigateToMessage, false, false, "navigateTo(place)\n", 0},
        {"navigate an address", &Inbox::navigateToMessage, true, true, resolve,
         Inbox::kActionNavigate},
        {"details", &Inbox::showDetails, false, false,
         "getImage(48,1)\nshowPlaceResult(place,\"t\",icon,\"second\",\"\",null)\n", 0},
        {"details of an address", &Inbox::showDetails, false, true,
         "getImage(48,1)\nshowPlaceResult(place,\"t\",icon,\"second\",\"Chez Paul\",null)\n", 0},
        {"send", &Inbox::sendMessageBySms, false, false,
         "sendLocationSms(place,\"t\",\"second\")\n", 0},
        {"send an address", &Inbox::sendMessageBySms, false, true, resolve, Inbox::kActionSend},
        {"call", &Inbox::callSender, false, false, "setStatusText(\"+4479460958\")\n", 0},
        {"save", &Inbox::saveMessage, false, false, "editAddressBookEntry(place,702)\n", 0},
        {"save an address", &Inbox::saveMessage, false, true, resolve, Inbox::kActionSave},
        {"delete", &Inbox::askDelete, false, false,
         "showChoice(\"Delete?\",listener,1,372,373,1,null)\n", 0},
    };
    for (const Case& c : cases) {
        files().remove(String(Inbox::kPath));
        auto inbox = open();
        TestRequester requester;
        Inbox::Messages list;
        list.push_back(message("t", false, c.addressSms ? InboxMessage::kAddressSms : 0));
        // Set in all cases, but expected in the details of an address message alone; the plain one
        // shows an empty text there.
        list.back()->title = "Chez Paul";
        inbox->addMessages(std::move(list));
        core.placeData.addressSms = c.addressSms;
        // The requester is what makes selectMessage() hand the place over instead of setting it
        // for the session. The calls made by opening are thrown away on the next line.
        if (c.requester) inbox->openWithAction(&requester);
        calls();
        (inbox.get()->*c.command)(0);
        (inbox.get()->*c.command)(1);  // outside the inbox: nothing
        EXPECT_EQ(calls(), c.calls) << c.name;
        EXPECT_EQ(inbox->pendingAction(), c.pending) << c.name;
        // Using a message in any of these ways opens it, which also frees it to be pushed out
        // later. Asking whether to delete must not, because the user may still say no.
        const bool marked = c.command != &Inbox::askDelete;
        EXPECT_EQ(inbox->unreadCount(), marked ? 0 : 1) << c.name;
        // A place that must be located first is not handed over yet, so the requester has received
        // nothing at this point.
        const bool delivered = c.requester && !c.addressSms;
        EXPECT_EQ(requester.delivered.size(), delivered ? 1u : 0u) << c.name;
        if (delivered) {
            EXPECT_EQ(search.recentLocations().count(), 1) << c.name;
        }
    }
}

TEST_F(InboxCommandTest, CallingWithoutASenderDoesNothing) {
    auto inbox = open();
    Inbox::Messages list;
    list.push_back(message("t", false, 0, ""));
    inbox->addMessages(std::move(list));
    calls();
    inbox->callSender(0);
    EXPECT_EQ(calls(), "");
    // A call that could not be made does not count as opening the message.
    EXPECT_EQ(inbox->unreadCount(), 1);
}

TEST_F(InboxCommandTest, TheDeleteQuestion) {
    auto inbox = open();
    add(*inbox, {"a", "b"});
    calls();
    inbox->askDelete(1);
    // The command takes index 1, but what is remembered is the id of "a", which is 0. An id still
    // means the same message if the list changes while the question is shown.
    EXPECT_EQ(inbox->selectedId(), 0);
    inbox->onClose();
    EXPECT_EQ(inbox->count(), 2);
    inbox->askDelete(1);
    inbox->onAnswer(0, 0);
    EXPECT_EQ(describe(*inbox), "b:1*");
    EXPECT_EQ(inbox->selectedId(), -1);
    // Closing and answering both go back one screen; the answer alone deletes.
    EXPECT_EQ(calls(),
              "showChoice(\"Delete?\",listener,1,372,373,1,null)\ngoBack(1)\n"
              "showChoice(\"Delete?\",listener,1,372,373,1,null)\ngoBack(1)\n");
}

TEST_F(InboxCommandTest, TheResolvedPlaceRunsTheWaitingAction) {
    struct Case {
        int32_t action;
        const char* call;
    };
    const Case cases[] = {
        {Inbox::kActionSelect, "setSessionRef(place)\n"},
        {Inbox::kActionNavigate, "navigateTo(place)\n"},
        {Inbox::kActionSend, "sendLocationSms(place,\"t\",\"\")\n"},
        {Inbox::kActionSave, "editAddressBookEntry(place,702)\n"},
    };
    core.placeData.addressSms = true;
    using Command = void (Inbox::*)(int32_t);
    // Indexed by the action number, so the order must follow the values of the action constants.
    // Slot 0 fills the place of no action and is not used by the cases.
    const Command commands[] = {nullptr, &Inbox::selectMessage, &Inbox::navigateToMessage,
                                &Inbox::sendMessageBySms, &Inbox::saveMessage};
    for (const Case& c : cases) {
        // The file is not removed between cases, so older messages pile up. The new one is always
        // the newest, which is why index 0 is right each time.
        auto inbox = open();
        TestRequester requester;
        Inbox::Messages list;
        list.push_back(message("t", false, InboxMessage::kAddressSms));
        inbox->addMessages(std::move(list));
        inbox->openWithAction(&requester);
        (inbox.get()->*commands[c.action])(0);
        calls();
        // Returning to screen 702 comes first, so the action starts from the inbox and not from
        // the location step. The pending action is cleared, and the same place cannot run it
        // twice.
        inbox->runPendingAction(inbox->messageAt(0)->location);
        EXPECT_EQ(calls(), "unwindToScreen(702)\n" + std::string(c.call)) << c.action;
        EXPECT_EQ(inbox->pendingAction(), Inbox::kActionNone);
    }
}

// ---- The server's deliveries ----

class InboxFetchTest : public InboxTest {
protected:
    InboxFetchTest() {
        // The fetch goes out through the rig's manager, where a test can read the request and
        // answer it by hand. The sync handler has to be registered because the inbox looks for it
        // through the core.
        core.manager = &rig.manager;
        core.handlers[AddressBookSync::kHandlerId] = &sync;
    }

    // A delivery of the server: a stored place with the name and phone.
    StoredDataQuery::Entry delivered(const char* name, const char* phone) {
        StoredLocation stored(core.richLocationContext());
        stored.storedKind = 1;
        stored.storedText4 = name;
        stored.latitude = 48850000;
        stored.longitude = 2350000;
        ByteStream form(256);
        EXPECT_EQ(stored.writeTo(form, false, false), ByteStream::kOk);
        StoredDataQuery::Entry entry;
        entry.name = name;
        entry.description = "";
        entry.phone = phone;
        entry.kind = Location::kKindStored;
        // The place travels as its own block of bytes inside the record, so the inbox has to
        // decode it again just as it would a real delivery.
        entry.placeForm = ResponseBuilder::unreadBytes(form);
        return entry;
    }

    void answer(const std::vector<StoredDataAnswer::Store>& stores) {
        // The first passes bring the request out of the queue, so that last() is the one just
        // made; the passes after the response carry the answer back to the inbox. The assertion
        // above the response leaves this helper only, so a caller that must stop wraps the call.
        rig.runPasses();
        ByteStream payload(256);
        ASSERT_EQ(StoredDataAnswer::writeSyncData(payload, stores), ByteStream::kOk);
        rig.last().respond(
            ResponseBuilder(7).plainChunk(24, ResponseBuilder::unreadBytes(payload)).end().str());
        rig.runPasses();
    }

    ::kelvor::testing::QueueRig rig;
    AddressBookSync sync{core, AddressBookSync::kHandlerId};
};

TEST_F(InboxFetchTest, DeliveriesBecomeUnreadMessagesWithTheNewSequence) {
    files().put(String(Inbox::kPath), fileOf(1, {"kept"}, 41));
    auto inbox = open();
    TestRequester requester;
    calls();
    inbox->openWithAction(&requester);
    rig.runPasses();
    // The request names the inbox (kind 2) and the sequence it holds.
    const std::vector<uint8_t>& body = rig.last().body();
    const std::vector<uint8_t> state = {1, 2, 0, 0, 0, 41};
    // Only this run of bytes is looked for, so other parts of the request may change without
    // breaking the test. The sequence is the last four bytes, high byte first.
    EXPECT_NE(std::search(body.begin(), body.end(), state.begin(), state.end()), body.end());

    StoredDataAnswer::Store store;
    store.kind = StoredDataReply::kInbox;
    store.value = 44;
    store.records = {delivered("Harbour", "0123"), delivered("Mill", "")};
    answer({store});

    // Records arrive oldest first, so the last one, "Mill", ends up on top. The phone becomes the
    // second text of the message.
    EXPECT_EQ(describe(*inbox), "Mill:2* Harbour:1* kept:0*");
    EXPECT_EQ(inbox->messageAt(0)->kind, InboxMessage::kFromServer);
    EXPECT_EQ(utf8(inbox->messageAt(1)->text2), "0123");
    EXPECT_EQ(inbox->sequence(), 44);
    // A second inbox proves that the new sequence was saved together with the messages and will be
    // sent with the next request after a restart.
    EXPECT_EQ(open()->sequence(), 44);
    EXPECT_FALSE(inbox->openForAction());
    const std::string shown = calls();
    EXPECT_NE(shown.find("openScreen(702,0)"), std::string::npos) << shown;

    // The menu reads the count through its own interface.
    InboxCounter* counter = inbox.get();
    EXPECT_EQ(counter->newMessageCount(), 3);
}

TEST_F(InboxFetchTest, ADeliveryThatFindsTheInboxFullOfUnopenedOnesStaysOnTheServer) {
    files().put(String(Inbox::kPath), fileOf(10, {"1", "2", "3", "4", "5", "6", "7", "8", "9",
                                                   "10"},
                                              41));
    auto inbox = open();
    const MemoryFileSystem::Bytes before = fileBytes();
    StoredDataAnswer::Store store;
    store.kind = StoredDataReply::kInbox;
    store.value = 44;
    store.records = {delivered("Harbour", "0123"), delivered("Mill", "")};
    inbox->fetch(false);
    calls();
    answer({store});
    // Nothing is pushed out, the sequence stays where the server resends from, the user is told.
    EXPECT_EQ(inbox->count(), Inbox::kCapacity);
    EXPECT_EQ(inbox->sequence(), 41);
    EXPECT_EQ(fileBytes(), before);
    EXPECT_NE(calls().find("showMessage(\"Full\",3,5000)"), std::string::npos);

    // One delete is not room for both: the next fetch, which the delete starts, leaves them.
    inbox->deleteById(inbox->messageAt(0)->id);
    ASSERT_NO_FATAL_FAILURE(answer({store}));
    EXPECT_EQ(inbox->count(), Inbox::kCapacity - 1);
    EXPECT_EQ(inbox->sequence(), 41);
    // Once the user opened one more, the delete's fetch takes the whole delivery.
    inbox->markRead(3);
    inbox->deleteById(inbox->messageAt(0)->id);
    rig.runPasses();
    const std::vector<uint8_t>& body = rig.last().body();
    const std::vector<uint8_t> state = {1, 2, 0, 0, 0, 41};
    EXPECT_NE(std::search(body.begin(), body.end(), state.begin(), state.end()), body.end());
    answer({store});
    EXPECT_EQ(withoutIds(describe(*open())), "Mill* Harbour* 3* 4* 5 6* 7* 8* 9* 10*");
    EXPECT_EQ(open()->sequence(), 44);
}

// A full data folder at start: a delivery that brings nothing new (no place, the sequence the
// file holds) writes nothing and tells nothing; one that moves the sequence has a value to
// keep, and its failed save is told.
TEST_F(InboxFetchTest, ADeliveryWithNothingNewWritesNothingOnAFullDisk) {
    struct Case {
        const char* name;
        bool fileThere;
        int32_t delivered;
        bool told;
    };
    const Case cases[] = {
        {"no inbox yet, no sequence", false, 0, false},
        {"the sequence the file holds", true, 41, false},
        {"a new sequence", true, 44, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        (void)files().remove(String(Inbox::kPath));
        if (c.fileThere) files().put(String(Inbox::kPath), fileOf(1, {"kept"}, 41));
        auto inbox = open();
        const MemoryFileSystem::Bytes before = fileBytes();
        // Switched on after the inbox has loaded, so the delivery's save is the first thing that
        // can fail.
        files().setWritesFail(true);
        StoredDataAnswer::Store store;
        store.kind = StoredDataReply::kInbox;
        store.value = c.delivered;
        inbox->fetch(false);
        calls();
        ASSERT_NO_FATAL_FAILURE(answer({store}));
        EXPECT_EQ(calls().find("Not saved") != std::string::npos, c.told);
        EXPECT_EQ(files().contains(String(Inbox::kPath)), c.fileThere);
        EXPECT_EQ(fileBytes(), before);
        // In the third case the save of sequence 44 fails and the inbox goes back to 41, the value
        // in the file, so the server is asked from there again.
        EXPECT_EQ(inbox->sequence(), c.fileThere ? 41 : 0);
        files().setWritesFail(false);
    }
}

TEST_F(InboxFetchTest, AFailedFetchOpensTheInboxWithWhatItHolds) {
    auto inbox = open();
    inbox->openWithAction(nullptr);
    rig.runPasses();
    // The server answers with an error in place of data. The screen must open all the same, or the
    // user could not reach messages that are already on the device.
    rig.last().respond(ResponseBuilder(7).serverError(-98, String("no")).str());
    rig.runPasses();
    const std::string shown = calls();
    EXPECT_NE(shown.find("openScreen(702,0)"), std::string::npos) << shown;
    EXPECT_FALSE(inbox->openForAction());
    EXPECT_EQ(inbox->count(), 0);
}

}  // namespace
}  // namespace kelvor::placestest
