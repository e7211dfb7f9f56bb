// The location messages' handler over FakeCore with the real inbox: what screen 701 is
// prepared with, the recipient picked from the contacts, the text sent (golden strings), the
// texts read back (location and address messages), the messages received with their
// questions, and the send's result reported from the task's step.
#include "places/LocationSms.h"

#include "foundation/AppLocation.h"
#include "foundation/RichLocation.h"
#include "foundation/StoredLocation.h"
#include "places/AddressBook.h"
#include "places/AddressBookHandler.h"
#include "places/Inbox.h"
#include "tests/places/AddressSearchFixture.h"
#include "tests/support/ui/FakeCore.h"
#include "ui/UiComponent.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace kelvor::placestest {
namespace {

// Records the thread that ends the program.
class ThreadCore : public FakeCore {
public:
    void quit(int32_t first, int32_t second) override {
        FakeCore::quit(first, second);
        // Recorded next to the base call, which keeps the text for calls(). A default thread id
        // equals no running thread, so a quit that never came fails the comparison too.
        quitThread = std::this_thread::get_id();
    }
    std::thread::id quitThread;
};

class LocationSmsTest : public ::testing::Test {
protected:
    LocationSmsTest() {
        // The placeholders are filled in before a text is shown: <app_name> appears as "KelvorNav"
        // and <sender> as the numbers of the senders. The expected strings below hold the finished
        // texts.
        EXPECT_TRUE(core.setTexts(
            "45\tNot saved\n73\tNot sent\n91\tSent\n93\t<app_name> could not send\n"
            "94\tNo recipient\n"
            "96\t<app_name> still sending\n97\tUnreadable from <sender>\n123\tOpen inbox?\n"
            "144\tSending\n589\tOpen address?\n614\tFull\n"));
        inbox.init();
        // The message handler finds the inbox through the core, so a test can put another inbox in
        // its place by changing this entry.
        core.handlers[Inbox::kHandlerId] = &inbox;
        core.calls.clear();
    }

    SharedRef<Location> place(const char* title, int32_t kind = 1) {
        auto made = std::make_unique<AppLocation>(core.richLocationContext(), kind);
        made->title = title;
        made->latitude = 51500000;
        made->longitude = -120000;
        return SharedRef<Location>(std::move(made));
    }

    MemoryFileSystem& files() { return core.services.files(); }

    std::string calls() {
        std::string text = core.callText();
        core.calls.clear();
        return text;
    }

    // Hands texts from senders to the handler as the platform's inbox listener does.
    // Answers which of them may leave the phone.
    std::vector<bool> receive(std::initializer_list<std::pair<const char*, std::string>> messages) {
        // Senders and texts are two lists matched by position. The answer has one value per
        // message in the same order, and true means the phone may drop that message.
        StringList senders;
        StringList texts;
        for (const auto& [sender, text] : messages) {
            senders.append(String(sender));
            texts.append(String(text.c_str()));
        }
        return sms.onMessagesReceived(senders, texts);
    }

    // Sends a place to a number through the screen's operation, as far as the platform.
    void sendOne(const char* recipient = "0123") {
        // Sending uses up the prepared place, so each send needs its own prepare() before it.
        sms.prepare(String("Harbour"), String(""), place("Harbour"));
        sms.composeOutgoing(String(recipient), String("Meet here"));
    }

    void runTask() {
        // Reports, retries and quitting happen in the handler's task, not in the call that causes
        // them. Nothing runs the scheduler on its own here; a few passes let the task finish its
        // step.
        for (int i = 0; i < 5; ++i) (void)core.scheduler().runPass();
    }

    // The inbox and the handler are built with a reference to the core, so it is declared first
    // and destroyed last.
    ThreadCore core;
    Inbox inbox{core, Inbox::kHandlerId};
    LocationSms sms{core, LocationSms::kHandlerId};
};

TEST_F(LocationSmsTest, PrepareProposesTheGivenTitleElseThePlaces) {
    struct Case {
        const char* given;
        const char* expected;
    };
    // A given title wins over the place's own; an empty one falls back to "Harbour Inn".
    for (const Case& c : {Case{"Meet here", "Meet here"}, Case{"", "Harbour Inn"}}) {
        sms.prepare(String(c.given), String("0123"), place("Harbour Inn"));
        EXPECT_EQ(utf8(sms.title()), c.expected) << c.given;
        EXPECT_EQ(utf8(sms.phone()), "0123");
        EXPECT_FALSE(sms.place().isEmpty());
        EXPECT_EQ(calls(), "showComponent(701,handler700)\n");
    }
}

TEST_F(LocationSmsTest, PickedRecipientIsKeptAndShown) {
    sms.setRecipient(String("+44 20 7946 0958"));
    // The earlier number is cleared before the contacts open, so backing out of them leaves no old
    // recipient behind.
    sms.chooseRecipient();
    EXPECT_EQ(utf8(sms.recipient()), "");
    // The first call comes from setRecipient(), the second from chooseRecipient().
    EXPECT_EQ(calls(), "showTopScreen()\nnavigateToContact(1)\n");

    sms.setRecipient(String("07700 900123"));
    EXPECT_EQ(utf8(sms.recipient()), "07700 900123");
    EXPECT_EQ(calls(), "showTopScreen()\n");
}

TEST_F(LocationSmsTest, OutgoingTexts) {
    StoredLocation stored(core.richLocationContext());
    // The kind decides whether the category is written, so it is set here by hand. It is the 13 at
    // the start of the last line, with the icon id 42 right after it.
    stored.kind = Location::kKindStored;
    stored.iconId = 42;
    stored.latitude = 48858370;
    stored.longitude = 2294481;
    const SharedRef<Location> plain = place("Mill", 1);
    struct Case {
        const char* name;
        const Location* place;
        String text;
        const char* expected;
    };
    // A marker line, four text lines and one line of fields: kind, category for a stored place,
    // latitude, longitude and the version 2. A line break inside the text would shift the lines
    // that follow, so it becomes a space. A null text still leaves its empty line.
    const Case cases[] = {
        {"a stored place carries its category", &stored, String("Eiffel"),
         "KVR \nEiffel\n\n\n\n13;42;48858370;2294481;2"},
        {"a plain place does not", plain.get(), String("Mill"),
         "KVR \nMill\n\n\n\n1;51500000;-120000;2"},
        {"two lines become one", plain.get(), String("Meet\nat noon"),
         "KVR \nMeet at noon\n\n\n\n1;51500000;-120000;2"},
        {"no text", plain.get(), String(), "KVR \n\n\n\n\n1;51500000;-120000;2"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(utf8(LocationSms::outgoingText(*c.place, c.text)), c.expected) << c.name;
    }
}

TEST_F(LocationSmsTest, RecipientNumbers) {
    struct Case {
        const char* typed;
        const char* sent;
    };
    // Digits are kept, and a plus only as the first character kept. "0+1" loses its plus because a
    // digit came before it, and "++33 1" keeps one of two. Spaces in front do not count, so "
    // 07700 900123 " is read from its first digit.
    const Case cases[] = {
        {"+44 (0)20 7946-0958", "+4402079460958"},
        {"0+1", "01"},
        {"++33 1", "+331"},
        {"  07700 900123 ", "07700900123"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(utf8(LocationSms::normalizeNumber(String(c.typed))), c.sent) << c.typed;
    }
    // A null number stays null and does not turn into an empty text.
    EXPECT_TRUE(LocationSms::normalizeNumber(String()).isNull());
}

TEST_F(LocationSmsTest, SendingGoesThroughThePlatformOnThePort) {
    // The send asks for handler 601, as the expected calls show, and must go through even when the
    // core has none to give.
    core.handlers[AddressSearchHandler::kHandlerId] = nullptr;
    sendOne(" +44 (0)20 7946-0958 ");
    EXPECT_EQ(calls(),
              "showComponent(701,handler700)\npopScreens(1)\n"
              "showConfirmDefault(listener,\"Sending\")\ncreateHandler(601)\nauditCount101()\n");
    // The number that reaches the platform is the cleaned one, without the spaces, brackets and
    // dash that were typed.
    ASSERT_EQ(core.services.sentSms.size(), 1u);
    const auto& sent = core.services.sentSms[0];
    EXPECT_EQ(utf8(sent.recipient), "+4402079460958");
    EXPECT_EQ(sent.port, LocationSms::kPort);
    EXPECT_EQ(utf8(sent.text), "KVR \nMeet here\n\n\n\n1;51500000;-120000;2");
    // The place went with the message.
    EXPECT_TRUE(sms.place().isEmpty());
}

TEST_F(LocationSmsTest, RefusedSends) {
    sms.prepare(String("Harbour"), String(""), place("Harbour"));
    calls();
    // Nothing is left of this number once it is cleaned, so it is refused just like the null one
    // below. A refusal keeps the prepared place, which is why the third attempt can send without a
    // new prepare().
    sms.composeOutgoing(String("  - "), String("x"));
    EXPECT_EQ(calls(), "showMessage(\"No recipient\",3,2147483647)\n");
    sms.composeOutgoing(String(), String("x"));
    EXPECT_EQ(calls(), "showMessage(\"No recipient\",3,2147483647)\n");

    // A send the user left still runs: a second one waits for its result.
    sms.composeOutgoing(String("0123"), String("x"));
    // Cancelling closes the user's view of the send but does not call the message back; the
    // platform has still to report on it. Until then another send is refused.
    sms.onCancel(1);
    calls();
    sms.prepare(String("Harbour"), String(""), place("Harbour"));
    sms.composeOutgoing(String("0456"), String("x"));
    EXPECT_EQ(calls(), "showComponent(701,handler700)\n"
                       "showMessage(\"KelvorNav still sending\",3,2147483647)\n");
    EXPECT_EQ(core.services.sentSms.size(), 1u);
}

TEST_F(LocationSmsTest, TheResultIsReportedFromTheTask) {
    struct Case {
        const char* name;
        bool silent;
        bool cancelled;
        int32_t code;  // 0 sent
        bool paramSms;
        std::string calls;
    };
    const std::string dismiss = "dismissDialog(0)\n";
    // A silent send reports a failure only, with a text of its own, and has no dialog to dismiss.
    // A cancelled one reports neither result, because the user has already left it.
    const Case cases[] = {
        {"sent", false, false, 0, false, dismiss + "showMessage(\"Sent\",0,2147483647)\n"},
        {"failed", false, false, SmsListener::kSendFailed, false,
         dismiss + "showMessage(\"KelvorNav could not send\",0,2147483647)\n"},
        {"busy", false, false, SmsListener::kBusy, true,
         dismiss + "showMessage(\"KelvorNav could not send\",0,2147483647)\n"},
        {"silent and sent", true, false, 0, false, ""},
        {"silent and failed", true, false, SmsListener::kSendFailed, false,
         "showMessage(\"Not sent\",0,2147483647)\n"},
        {"cancelled", false, true, 0, false, ""},
        {"cancelled and failed", false, true, SmsListener::kSendFailed, false, ""},
    };
    for (const Case& c : cases) {
        core.placeData.params.clear();
        // Set to true in each case so that a change can be seen. It goes to false in the case
        // where the server parameter is set, and is left alone in the others.
        core.placeData.smsParamFlag = true;
        if (c.paramSms) core.placeData.params[LocationSms::kParamSmsFlag] = String("1");
        sms.send(String("0123"), String("KVR"), LocationSms::kPort, c.silent);
        if (c.cancelled) sms.onCancel(1);
        calls();
        // Taken from the last message sent, since the list grows over the cases.
        SmsListener* listener = core.services.sentSms.back().listener;
        if (c.code == 0) {
            listener->onSmsSent();
        } else {
            listener->onSmsFailed(c.code);
        }
        // The platform may call back on a thread of its own, so the callback just leaves the
        // result for the task. Screen calls made from it directly would show up here.
        EXPECT_EQ(calls(), "") << c.name << ": nothing before the task runs";
        runTask();
        EXPECT_EQ(calls(), c.calls) << c.name;
        // The mark of a cancelled send must be gone once the result is in, or the next send would
        // be taken for cancelled and its result kept quiet.
        EXPECT_FALSE(sms.isCancelled()) << c.name;
        EXPECT_EQ(core.placeData.smsParamFlag, !c.paramSms) << c.name;
    }
}

TEST_F(LocationSmsTest, ExitAfterTheSendQuitsFromTheTaskNotTheSendersThread) {
    core.placeData.exitSms = true;
    sendOne();
    calls();
    SmsListener* listener = core.services.sentSms.back().listener;
    // A real second thread plays the platform. It is joined before the task runs, so an empty call
    // record proves that the quit was not made from that thread.
    std::thread sender([listener] { listener->onSmsFailed(SmsListener::kSendFailed); });
    sender.join();
    EXPECT_EQ(calls(), "");
    runTask();
    // With the exit flag set a failed send ends the program as well, and no result is shown first.
    EXPECT_EQ(calls(), "quit(1,0)\n");
    EXPECT_EQ(core.quitThread, std::this_thread::get_id());
}

// ---- Reading ----

// unit count times.
std::string repeated(const std::string& unit, size_t count) {
    std::string out;
    for (size_t i = 0; i < count; ++i) out += unit;
    return out;
}

struct ParseCase {
    const char* name;
    std::string text;
    // "kind text|text2|title|lat,lon" of the message, or "" for refused.
    std::string read;
};

std::string describeMessage(const InboxMessage* m) {
    if (m == nullptr) return "";
    const Location& p = *m->location;
    std::string out = std::to_string(p.kind) + " " + utf8(m->text) + "|" + utf8(m->text2) + "|" +
                      utf8(p.title) + "|" + std::to_string(p.latitude) + "," +
                      std::to_string(p.longitude);
    // The category and phone are added according to the type of the object and not its kind
    // number. A stored place shows "cat42 phone 0123 456", so a message read with the right kind
    // but into the wrong class fails the comparison.
    if (const auto* stored = dynamic_cast<const StoredLocation*>(&p)) {
        out += " cat" + std::to_string(stored->iconId) + " phone " + utf8(stored->storedText7);
    }
    if (const auto* rich = dynamic_cast<const RichLocation*>(&p)) {
        out += " phone " + utf8(rich->phoneNumber);
    }
    return out;
}

TEST_F(LocationSmsTest, ReadingLocationMessages) {
    // Versions 1 and 2 are read, 3 is refused, and so is a missing or malformed field. In the long
    // note "a" and 32768 two-byte letters make 65537 bytes; "a" and 32767 of them make exactly
    // 65535, the longest text that can be stored.
    const ParseCase cases[] = {
        {"the program's own text", "KVR \nMeet here\n\n\n\n1;51500000;-120000;2",
         "1 Meet here|||51500000,-120000"},
        {"a stored place", "KVR \nLunch\nThe Mill\n0123 456\n\n13;42;48858370;2294481;2",
         "13 Lunch|0123 456|The Mill|48858370,2294481 cat42 phone 0123 456"},
        {"a rich place", "KVR \nHere\nShop\n0777\n\n15;1;2;1", "15 Here|0777|Shop|1,2 phone 0777"},
        {"version 3", "KVR \nx\n\n\n\n1;1;2;3", ""},
        {"version x", "KVR \nx\n\n\n\n1;1;2;x", ""},
        {"no version", "KVR \nx\n\n\n\n1;1;2;", ""},
        {"a latitude that is no number", "KVR \nx\n\n\n\n1;4x;2;2", ""},
        {"a kind that is no number", "KVR \nx\n\n\n\nk;1;2;2", ""},
        {"a category that is no number", "KVR \nx\n\n\n\n13;c;1;2;2", ""},
        {"a longitude missing", "KVR \nx\n\n\n\n1;1;;2", ""},
        // Longer than a stored text: cut between two characters, before it is shown or kept.
        {"a long note", "KVR \na" + repeated("\u00e9", 32768) + "\n\n\n\n1;1;2;2",
         "1 a" + repeated("\u00e9", 32767) + "|||1,2"},
    };
    for (const ParseCase& c : cases) {
        const auto message = sms.parseLocationSms(String("+4479460958"), String(c.text.c_str()));
        // Compared as a truth value so that a failure does not print the long note.
        EXPECT_TRUE(describeMessage(message.get()) == c.read) << c.name;
        if (message != nullptr) {
            EXPECT_EQ(message->kind, InboxMessage::kLocationSms);
            EXPECT_EQ(utf8(message->sender), "+4479460958");
            // The message's text is the place's description.
            EXPECT_EQ(utf8(message->location->text7), utf8(message->text)) << c.name;
        }
    }
    // What the program sends reads back as the same place.
    StoredLocation stored(core.richLocationContext());
    stored.kind = Location::kKindStored;
    stored.iconId = 7;
    stored.latitude = -33856784;
    stored.longitude = 151215297;
    // A round trip guards against a writer and a reader that change apart from each other. The
    // negative latitude checks that the sign survives as well.
    const auto back = sms.parseLocationSms(String("1"), LocationSms::outgoingText(stored, String("Opera")));
    // The text ends in a space because the phone is empty: this message had none to send.
    EXPECT_EQ(describeMessage(back.get()), "13 Opera|||-33856784,151215297 cat7 phone ");
}

TEST_F(LocationSmsTest, ReadingAddressMessages) {
    // "kind text|text2|title|lat,lon" and then the address: number, street, postcode, city,
    // the address line, the message's title.
    const auto describe = [](const InboxMessage* m) -> std::string {
        if (m == nullptr) return "";
        const Location& p = *m->location;
        return utf8(m->text) + "|" + utf8(p.text1) + "|" + utf8(p.text4) + "|" + utf8(p.text3) +
               "|" + utf8(p.text6) + "|" + utf8(p.text2) + "|" + utf8(p.title) + "|" +
               utf8(m->title);
    };
    // The text is a French number, a note up to the semicolon, the address, and a title after the
    // closing dot. The dot of "av." does not end the address. The postcode is the five-digit word,
    // so neither 1945 nor 123456 is taken for it; when there is none, 7500 is. "5bis" gives the
    // number 5, while the address line keeps it whole.
    const ParseCase cases[] = {
        {"a plain address", "+33612345678 Rendez-vous; 12 rue Foch 75016 Paris. Chez Paul",
         "Rendez-vous|FR--|12|rue Foch|75016|Paris|12 rue Foch 75016 Paris|Chez Paul"},
        {"a street with digits", "+33612345678 RDV; 12 rue du 8 Mai 1945 75002 Paris. Chez Paul",
         "RDV|FR--|12|rue du 8 Mai 1945|75002|Paris|12 rue du 8 Mai 1945 75002 Paris|Chez Paul"},
        {"an abbreviation", "+33612345678 RDV; 12 av. Foch 75016 Paris. Chez Paul",
         "RDV|FR--|12|av. Foch|75016|Paris|12 av. Foch 75016 Paris|Chez Paul"},
        {"a six-digit word before the postcode", "+33612345678 RDV; 12 rue 123456 75002 Paris. X",
         "RDV|FR--|12|rue 123456|75002|Paris|12 rue 123456 75002 Paris|X"},
        {"no five-digit word", "+33612345678 RDV; 5 rue Foch 7500 Paris. X",
         "RDV|FR--|5|rue Foch|7500|Paris|5 rue Foch 7500 Paris|X"},
        {"a house number with a letter", "+33612345678 RDV; 5bis rue Foch 75016 Paris. X",
         "RDV|FR--|5|rue Foch|75016|Paris|5bis rue Foch 75016 Paris|X"},
        {"not a French sender number", "+44612345678 RDV; 12 rue Foch 75016 Paris. X", ""},
        {"a postcode with a letter", "+33612345678 RDV; 12 rue Foch 75A16 Paris. X", ""},
        {"no house number", "+33612345678 RDV; rue Foch 75016 Paris. X", ""},
        {"no semicolon", "+33612345678 RDV 12 rue Foch 75016 Paris. X", ""},
        {"no dot", "+33612345678 RDV; 12 rue Foch 75016 Paris", ""},
    };
    for (const ParseCase& c : cases) {
        // The sender given here is the server's name. The number of the person who shared the
        // place stands in the text, and that is what ends up in text2.
        const auto message = sms.parseAddressSms(String("SERVER"), String(c.text.c_str()));
        EXPECT_EQ(describe(message.get()), c.read) << c.name;
        if (message != nullptr) {
            EXPECT_EQ(message->kind, InboxMessage::kAddressSms);
            EXPECT_EQ(message->location->kind, 1);
            EXPECT_EQ(utf8(message->text2), "+33612345678");
        }
    }
}

// ---- Receiving ----

TEST_F(LocationSmsTest, ReceivedMessagesGoToTheInbox) {
    const std::string good = "KVR \nMeet here\n\n\n\n1;51500000;-120000;2";
    // The bad message stands between two good ones: it must not stop the reading of the third, and
    // the good ones must not hide its report.
    receive({{"+441", good}, {"+442", "KVR \nbad\n\n\n\n1;4x;2;2"}, {"+443", good}});
    EXPECT_EQ(inbox.count(), 2);
    EXPECT_EQ(inbox.unreadCount(), 2);
    // Messages in one delivery are added in the order given, so the last good one is the newest.
    EXPECT_EQ(utf8(inbox.messageAt(0)->sender), "+443");
    EXPECT_EQ(calls(),
              "createHandler(702)\nshowTopIfCurrent(702)\nshowTopIfCurrent(100)\n"
              "showProgressDefault([\"Unreadable from +442\"],3,2147483647)\n");
    receive({{"+442", "nonsense"}});
    EXPECT_EQ(inbox.count(), 2);
}

TEST_F(LocationSmsTest, TheNewMessagesQuestion) {
    const std::string good = "KVR \nMeet here\n\n\n\n1;51500000;-120000;2";
    core.placeData.askOpenInbox = true;
    receive({{"+441", good}});
    EXPECT_EQ(sms.question(), LocationSms::kQuestionNewMessages);
    EXPECT_EQ(calls(), "createHandler(702)\nshowTopIfCurrent(702)\nshowTopIfCurrent(100)\n"
                       "showChoice(\"Open inbox?\",listener,1,370,476,1,null)\n");
    // Answering yes opens the newest message as if the user had selected it, which also marks it
    // read; this is why the unread count drops to 0.
    sms.onAnswer(0, 0);
    EXPECT_EQ(calls(), "createHandler(702)\nsetSessionRef(place)\n");
    EXPECT_EQ(inbox.unreadCount(), 0);
    receive({{"+441", good}});
    calls();
    sms.onClose();
    EXPECT_EQ(calls(), "goBack(1)\n");
    // Closing must also clear the question, or a later answer could be applied to messages that
    // were already dealt with.
    EXPECT_EQ(sms.question(), LocationSms::kQuestionNone);
}

TEST_F(LocationSmsTest, AddressMessagesFromTheServersSender) {
    const std::string address = "+33612345678 RDV; 12 rue Foch 75016 Paris. X";
    const std::string location = "KVR \nMeet here\n\n\n\n1;51500000;-120000;2";
    struct Case {
        const char* name;
        bool addressSms;
        bool param5;
        const char* autoAccept;  // server parameter 6, null for none
        int32_t stored;          // messages in the inbox afterwards
        bool asked;              // the address question
    };
    // The sender is compared without regard to case, since "Server" matches "SERVER", and "TRUE"
    // is accepted in capitals. Taking a message at once stores it before the question; otherwise
    // it is held outside the inbox until the user answers.
    const Case cases[] = {
        {"waits for the answer", true, true, nullptr, 0, true},
        {"taken at once", true, true, "TRUE", 1, true},
        {"parameter 6 not true", true, true, "no", 0, true},
        // Read as a location message, which it is not.
        {"without parameter 5", true, false, "true", 0, false},
        {"without the flag", false, true, "true", 0, false},
    };
    for (const Case& c : cases) {
        while (inbox.count() > 0) inbox.deleteById(inbox.messageAt(0)->id);
        core.placeData.addressSms = c.addressSms;
        // Parameters stay in the shared core, so those of the previous case have to be removed
        // first.
        core.placeData.params.clear();
        if (c.param5) core.placeData.params[LocationSms::kParamAddressSender] = String("Server");
        if (c.autoAccept != nullptr) {
            core.placeData.params[LocationSms::kParamAutoAccept] = String(c.autoAccept);
        }
        calls();
        receive({{"SERVER", address}});
        EXPECT_EQ(inbox.count(), c.stored) << c.name;
        EXPECT_EQ(sms.question() == LocationSms::kQuestionAddress, c.asked) << c.name;
        EXPECT_EQ(calls().find("showChoice(\"Open address?\",listener,1,370,375,1,null)") !=
                      std::string::npos,
                  c.asked)
            << c.name;
        if (c.asked) {
            sms.onAnswer(0, 0);
            // The answer opens the location step for the message and does not add it to the inbox.
            // The count after the next message shows it: still c.stored + 1.
            EXPECT_EQ(calls(), "createHandler(702)\nopenMessageLocation()\n") << c.name;
            EXPECT_EQ(inbox.unreadCount(), 0) << c.name;
        }
        // A location message from another sender is read as one.
        receive({{"+441", location}});
        EXPECT_EQ(inbox.count(), c.stored + 1) << c.name;
    }
}

TEST_F(LocationSmsTest, SeveralAddressMessagesInOneDeliveryAreEachAskedAboutOrKept) {
    core.placeData.addressSms = true;
    core.placeData.params[LocationSms::kParamAddressSender] = String("Server");
    for (const int n : {2, 5}) {
        SCOPED_TRACE(n);
        while (inbox.count() > 0) inbox.deleteById(inbox.messageAt(0)->id);
        core.services.smsInbox.clear();
        std::set<std::string> sent;
        for (int i = 0; i < n; ++i) {
            // Each message gets a house number of its own, so a lost or repeated one can be told
            // from the rest.
            const std::string line = std::to_string(10 + i) + " rue Foch 75016 Paris";
            core.services.smsInbox.emplace_back(
                String("SERVER"), String(("+33612345678 RDV; " + line + ". X").c_str()));
            sent.insert(line);
        }
        // Starting to listen also hands over the messages already waiting on the phone, here n of
        // them in a single delivery.
        sms.startListening();
        calls();
        // Every message has left the phone: the last is asked about, the others are in the
        // inbox, unread, where a fresh load finds them.
        EXPECT_TRUE(core.services.smsInbox.empty());
        EXPECT_EQ(sms.question(), LocationSms::kQuestionAddress);
        ASSERT_NE(sms.pendingMessage(), nullptr);
        Inbox again{core, Inbox::kHandlerId};
        again.init();
        EXPECT_EQ(again.count(), n - 1);
        EXPECT_EQ(again.unreadCount(), n - 1);
        std::set<std::string> seen{utf8(sms.pendingMessage()->location->title)};
        for (int32_t i = 0; i < again.count(); ++i) {
            EXPECT_EQ(again.messageAt(i)->kind, InboxMessage::kAddressSms);
            seen.insert(utf8(again.messageAt(i)->location->title));
        }
        // The pending place and the n - 1 stored ones are collected in a set, so the order does
        // not matter. As n places must give n different lines, a lost message or one kept twice
        // fails here.
        EXPECT_EQ(seen, sent);
        sms.onAnswer(0, 0);
        EXPECT_EQ(calls(), "createHandler(702)\nopenMessageLocation()\n");
    }
}

TEST_F(LocationSmsTest, AnAddressMessageStillAskedAboutIsKeptWhenAnotherComes) {
    core.placeData.addressSms = true;
    core.placeData.params[LocationSms::kParamAddressSender] = String("Server");
    receive({{"SERVER", "+33612345678 RDV; 12 rue Foch 75016 Paris. X"}});
    EXPECT_EQ(inbox.count(), 0);
    receive({{"SERVER", "+33612345678 RDV; 14 rue Foch 75016 Paris. X"}});
    ASSERT_EQ(inbox.count(), 1);
    // There is one question at a time. The second message takes it over, and the first goes to the
    // inbox, because it has already left the phone and would be lost otherwise.
    EXPECT_EQ(utf8(inbox.messageAt(0)->location->title), "12 rue Foch 75016 Paris");
    EXPECT_EQ(utf8(sms.pendingMessage()->location->title), "14 rue Foch 75016 Paris");
}

// ---- Reports the screen could not show ----

TEST_F(LocationSmsTest, UnreadableMessagesStayOnThePhoneUntilTheirReportIsShown) {
    // A notice is on screen: the core drops any other message meanwhile.
    UiComponent notice(core, LocationSms::kMessageScreenId);
    core.shown.push_back(&notice);
    core.services.smsInbox = {{String("+441"), String("nonsense")},
                              {String("+442"), String("KVR \nbad\n\n\n\n1;4x;2;2")}};
    sms.startListening();
    // An unreadable message may leave the phone once the user has been told of it. As the report
    // could not be shown, both stay and the report is owed.
    EXPECT_EQ(core.services.smsInbox.size(), 2U);
    EXPECT_TRUE(sms.reportOwed());
    // Running the task while the notice is still up must change nothing: no report, and nothing
    // removed.
    runTask();
    EXPECT_EQ(core.services.smsInbox.size(), 2U);
    EXPECT_EQ(calls().find("showProgress"), std::string::npos);

    // Once the notice is closed the phone's inbox is read again and both are named.
    core.shown.pop_back();
    // The owed report is tried again after a wait, so freeing the screen is not enough; the clock
    // has to move on as well.
    core.services.clock().advance(LocationSms::kOwedWaitMs);
    runTask();
    EXPECT_TRUE(core.services.smsInbox.empty());
    EXPECT_FALSE(sms.reportOwed());
    EXPECT_EQ(calls(), "showProgressDefault([\"Unreadable from +441, +442\"],3,2147483647)\n");
}

TEST_F(LocationSmsTest, AFailedSaveWhileANoticeIsShownIsToldOnceTheScreenIsFree) {
    files().setWritesFail(true);
    core.services.smsInbox = {
        {String("+442"), String("KVR \nMeet here\n\n\n\n1;51500000;-120000;2")}};
    UiComponent notice(core, LocationSms::kMessageScreenId);
    core.shown.push_back(&notice);
    sms.startListening();
    EXPECT_EQ(calls().find("showProgress"), std::string::npos);
    // The place could not be saved, so the phone still has the only copy and must keep it.
    EXPECT_EQ(core.services.smsInbox.size(), 1U);
    core.shown.pop_back();
    core.services.clock().advance(LocationSms::kOwedWaitMs);
    runTask();
    EXPECT_NE(calls().find("showProgressDefault([\"Not saved\"],0,5000)"), std::string::npos);
    // Telling the user about the failed save settles the report, not the message. It stays on the
    // phone until a save succeeds.
    EXPECT_EQ(core.services.smsInbox.size(), 1U);

    // Once the inbox can be written the place goes into it and leaves the phone.
    files().setWritesFail(false);
    // The platform hands the message over a second time. Nothing was kept from the failed attempt,
    // so the inbox ends with one message and not two.
    core.services.deliverInbox();
    EXPECT_TRUE(core.services.smsInbox.empty());
    EXPECT_EQ(inbox.count(), 1);
}

TEST_F(LocationSmsTest, AMessageThatFindsTenUnopenedOnesWaitsOnThePhoneUntilADelete) {
    // The delete has to reach this handler through the core to have it read the phone again, so it
    // is registered here; most tests do without.
    core.handlers[LocationSms::kHandlerId] = &sms;
    const auto text = [](int32_t i) {
        return "KVR \nPlace " + std::to_string(i) + "\n\n\n\n1;51500000;-120000;2";
    };
    for (int32_t i = 1; i <= 10; ++i) {
        core.services.smsInbox.push_back({String("+44"), String(text(i).c_str())});
    }
    core.services.smsInbox.push_back({String("+44"), String(text(11).c_str())});
    sms.startListening();
    // Ten unopened messages: the eleventh is not taken, stays on the phone, and is told.
    EXPECT_EQ(inbox.count(), Inbox::kCapacity);
    // Index 9 is the oldest. It is still "Place 1", so the eleventh message did not push out one
    // the user has not opened.
    EXPECT_EQ(utf8(inbox.messageAt(9)->text), "Place 1");
    ASSERT_EQ(core.services.smsInbox.size(), 1U);
    EXPECT_NE(calls().find("showProgressDefault([\"Full\"]"), std::string::npos);

    // A new notification hands it over again: still full, still on the phone.
    core.services.deliverInbox();
    EXPECT_EQ(core.services.smsInbox.size(), 1U);

    // A delete makes room: the phone is read again on the handler's step and the place is in.
    inbox.deleteById(inbox.messageAt(4)->id);
    // The delete itself just notes that there is work to do; the phone is read when the task runs.
    // No waiting time has to pass, unlike after a notice.
    EXPECT_TRUE(sms.reportOwed());
    runTask();
    EXPECT_TRUE(core.services.smsInbox.empty());
    EXPECT_EQ(utf8(inbox.messageAt(0)->text), "Place 11");
    Inbox again{core, Inbox::kHandlerId};
    again.init();
    // Read from the file, so the message was saved before the phone was allowed to drop it.
    EXPECT_EQ(again.count(), Inbox::kCapacity);
    EXPECT_EQ(again.unreadCount(), Inbox::kCapacity);
}

TEST_F(LocationSmsTest, AnAddressMessageAskedAboutThatFindsTheInboxFullWaitsForADelete) {
    core.handlers[LocationSms::kHandlerId] = &sms;
    // Ten deliveries of one message each fill the inbox with unopened messages, so nothing in it
    // may be pushed out.
    for (int32_t i = 0; i < Inbox::kCapacity; ++i) {
        receive({{"+44", "KVR \nPlace\n\n\n\n1;51500000;-120000;2"}});
    }
    core.placeData.addressSms = true;
    core.placeData.params[LocationSms::kParamAddressSender] = String("Server");
    receive({{"SERVER", "+33612345678 RDV; 12 rue Foch 75016 Paris. X"}});
    // Asked about, it has left the phone; the next one takes the question and finds no room.
    receive({{"SERVER", "+33612345678 RDV; 14 rue Foch 75016 Paris. X"}});
    ASSERT_EQ(inbox.count(), Inbox::kCapacity);
    // The question belongs to the newer message now. The older one is neither in the full inbox
    // nor on the phone, so the handler itself has to hold on to it until there is room.
    EXPECT_EQ(utf8(sms.pendingMessage()->location->title), "14 rue Foch 75016 Paris");
    // A delete makes room: it comes in on the handler's next step, with nothing on the phone.
    inbox.deleteById(inbox.messageAt(0)->id);
    runTask();
    ASSERT_EQ(inbox.count(), Inbox::kCapacity);
    EXPECT_EQ(utf8(inbox.messageAt(0)->location->title), "12 rue Foch 75016 Paris");
}

// ---- What is kept reads back ----

TEST_F(LocationSmsTest, WhatIsAcceptedReadsBackFromTheInboxAndTheAddressBook) {
    // Outside the range of -128 to 127 that a record can hold, so it cannot be mistaken for the
    // kind of an accepted message.
    constexpr int32_t kRefused = 999;
    const std::string cjk = "\u4e2d";  // three bytes
    struct Case {
        const char* name;
        std::string note;
        std::string fields;  // after the four lines
        // The kind and the note as kept; kRefused for a message refused as unreadable.
        int32_t kind;
        std::string kept;
    };
    // A kind has to fit in one byte: 269 would wrap to 269 - 256 = 13 and turn into a stored
    // place, so it is refused. For the notes, 21845 characters of three bytes are exactly 65535.
    // With an "a" in front it is one byte too many, and the whole last character goes, leaving
    // 65533.
    const Case cases[] = {
        {"kind 0", "zero", "0;47036006;8064324;2", 0, "zero"},
        {"the largest kind a record holds", "top", "127;47036006;8064324;2", 127, "top"},
        {"the smallest", "low", "-128;47036006;8064324;2", -128, "low"},
        {"a kind the record's byte cannot hold", "x", "269;47036006;8064324;2", kRefused, ""},
        {"a negative one", "x", "-200;47036006;8064324;2", kRefused, ""},
        {"a field missing", "x", "1;47000000;2", kRefused, ""},
        {"a stored place with its category missing", "x", "13;47036006;8064324;2", kRefused, ""},
        {"a note of 65535 bytes", repeated(cjk, 21845), "1;47036006;8064324;2", 1,
         repeated(cjk, 21845)},
        // Cut between two characters, not inside the last one.
        {"a note of 65536 bytes", "a" + repeated(cjk, 21845), "1;47036006;8064324;2", 1,
         "a" + repeated(cjk, 21844)},
    };
    for (const Case& c : cases) {
        files().remove(String(Inbox::kPath));
        files().remove(String(AddressBook::kPath));
        Inbox fresh{core, Inbox::kHandlerId};
        fresh.init();
        // The handler must write to the inbox of this case and not to the fixture's, which still
        // holds its own messages.
        core.handlers[Inbox::kHandlerId] = &fresh;
        calls();
        const std::string text = "KVR \n" + c.note + "\n\n\n\n" + c.fields;
        const std::vector<bool> handled = receive({{"+100", text}});
        // True for the refused messages as well: the user has been told, so there is no reason to
        // keep them on the phone.
        EXPECT_EQ(handled, std::vector<bool>{true}) << c.name;
        if (c.kind == kRefused) {
            EXPECT_EQ(calls(), "showProgressDefault([\"Unreadable from +100\"],3,2147483647)\n")
                << c.name;
            EXPECT_EQ(fresh.count(), 0) << c.name;
            continue;
        }
        // A fresh load of the inbox.
        Inbox again{core, Inbox::kHandlerId};
        again.init();
        ASSERT_EQ(again.count(), 1) << c.name;
        const InboxMessage& m = *again.messageAt(0);
        EXPECT_EQ(utf8(m.text), c.kept) << c.name;
        EXPECT_EQ(m.location->kind, c.kind) << c.name;
        EXPECT_EQ(utf8(m.location->text7), c.kept) << c.name;
        EXPECT_EQ(m.location->latitude, 47036006) << c.name;
        EXPECT_EQ(m.location->longitude, 8064324) << c.name;

        // The inbox's Save asks the core for the address book's entry screen with the place,
        // which the book's handler stores as the user confirms it; a fresh load gives it back.
        core.handlers[Inbox::kHandlerId] = &again;
        again.saveMessage(0);
        EXPECT_NE(calls().find("editAddressBookEntry(place,702)"), std::string::npos) << c.name;
        // The fake core just records the request for the entry screen, so the book's part is
        // played by hand: first the place is handed over, then the entry is confirmed, which
        // stores it.
        AddressBookHandler book{core, AddressBookHandler::kHandlerId};
        book.init();
        book.saveLocationWithTexts(again.messageAt(0)->location, Inbox::kScreenId);
        book.onEntryConfirmed(String("Saved"), String(""), String(""));
        // A book of its own, read from the file, so the check does not see what the handler holds
        // in memory.
        AddressBook reread(core.services, core.richLocationContext());
        EXPECT_TRUE(reread.load()) << c.name;
        ASSERT_EQ(reread.count(), 1) << c.name;
        const Location& saved = *reread.entryAt(0)->place;
        EXPECT_EQ(saved.kind, c.kind) << c.name;
        // The note passes through two file formats, the inbox's and the address book's, and must
        // come out of both with the same length.
        EXPECT_EQ(utf8(saved.text7), c.kept) << c.name;
        EXPECT_EQ(saved.latitude, 47036006) << c.name;
        core.handlers[Inbox::kHandlerId] = &inbox;
    }
}

TEST_F(LocationSmsTest, ATooLongNoteDoesNotCostTheMessagesAfterIt) {
    // 25000 characters of three bytes are 75000 bytes, above the 65535 a stored text may have.
    const std::string note = repeated("\u4e2d", 25000);  // 75 KB
    receive({{"+100", "KVR \n" + note + "\n\n\n\n1;47036006;8064324;2"},
             {"+101", "KVR \nLunch\n\n\n\n1;51500000;-120000;2"}});
    // Index 1 is the long message, as "Lunch" came later. Marking it saves the inbox once more, so
    // the shortened note is written twice before it is read back.
    inbox.markRead(1);
    Inbox again{core, Inbox::kHandlerId};
    again.init();
    ASSERT_EQ(again.count(), 2);
    EXPECT_EQ(utf8(again.messageAt(0)->text), "Lunch");
    EXPECT_EQ(utf8(again.messageAt(1)->sender), "+100");
    EXPECT_TRUE(again.messageAt(1)->readFlag);
}

TEST_F(LocationSmsTest, EveryUnreadableSenderIsNamedAndOnlyWhatIsSavedLeavesThePhone) {
    const std::string good = "KVR \nMeet here\n\n\n\n1;51500000;-120000;2";
    // The two unreadable messages stand around a good one. The report collects their senders in
    // the order received and leaves out +102.
    EXPECT_EQ(receive({{"+100", "KVR \nx\n\n\n\n269;1;2;2"}, {"+102", good}, {"+101", "nonsense"}}),
              (std::vector<bool>{true, true, true}));
    EXPECT_EQ(calls(),
              "createHandler(702)\nshowTopIfCurrent(702)\nshowTopIfCurrent(100)\n"
              "showProgressDefault([\"Unreadable from +100, +101\"],3,2147483647)\n");

    // While the inbox cannot be written its messages stay on the phone; the unreadable one,
    // told about, goes. Both are told in one message: the screen shows one at a time.
    files().setWritesFail(true);
    // One answer per message: +103 was not saved and stays on the phone, while +104 is reported
    // and may go. Answering for the delivery as a whole would lose the first or repeat the second.
    EXPECT_EQ(receive({{"+103", good}, {"+104", "nonsense"}}), (std::vector<bool>{false, true}));
    EXPECT_EQ(inbox.count(), 1);
    EXPECT_NE(calls().find("showProgressDefault([\"Unreadable from +104\",\"Not saved\"],3,"
                           "2147483647)"),
              std::string::npos);
    files().setWritesFail(false);
    // The same message is handed over again and is now taken. The count of 1 before it shows that
    // the failed attempt left no copy behind.
    EXPECT_EQ(receive({{"+103", good}}), std::vector<bool>{true});
    EXPECT_EQ(inbox.count(), 2);
}

TEST_F(LocationSmsTest, ListeningStartsWithTheMarker) {
    sms.startListening();
    // The marker is how the texts sent by outgoingText() begin, so a change to one needs the same
    // change to the other.
    EXPECT_EQ(utf8(core.services.inboxMarker), "KVR");
    EXPECT_EQ(core.services.inboxListener, &sms);
}

}  // namespace
}  // namespace kelvor::placestest
