// Screen 701 at 240 x 320 over the real location messages' handler: the message prefilled
// from the title (cut and shortened at a word), the recipient refreshed after a contact pick,
// and the send and contact commands.
#include "screens/LocationSmsScreen.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/AppLocation.h"
#include "places/LocationSms.h"
#include "tests/screens/ScreenFixture.h"
#include "ui/Command.h"
#include "ui/ListItem.h"
#include "ui/TextBoxItem.h"

namespace kelvor::screentest {
namespace {

// A text without bytes comes back as "<null>", so a failed comparison tells a null text from an
// empty one.
std::string utf8Of(const String& text) {
    const std::unique_ptr<char[]> bytes = text.toMultiByte();
    return bytes ? std::string(bytes.get()) : std::string("<null>");
}

struct SmsScreenFixture : ScreenFixture {
    SmsScreenFixture() {
        EXPECT_TRUE(core.setTexts("94\tNo recipient\n144\tSending\n167\tSend place\n"
                                  "271\tTo\n272\tMessage\n377\tBack\n378\tSend\n466\tContact\n"));
        screen.init();
        screen.setSize(240, 320);
        // Drops what the setup recorded, so each test compares its own calls alone.
        core.calls.clear();
    }

    // Prepares the handler for a place titled title and pushes the screen.
    void open(const char* title) {
        auto place = std::make_unique<AppLocation>(core.richLocationContext(), 1);
        place->title = title;
        // The handler takes over the place here, and refresh has to follow, as the boxes are
        // filled from what was prepared.
        sms.prepare(String(""), String(""), SharedRef<Location>(std::move(place)));
        screen.refresh();
        screen.show();
        core.calls.clear();
    }

    // Stands before screen because members are built in this order and the screen's constructor
    // takes a reference to it.
    LocationSms sms{core, LocationSms::kHandlerId};
    LocationSmsScreen screen{core, sms};
};

// In the first case the cut leaves "The Old Harbour Inn at Mill La". Breaking after "Mill" would
// give 27 + 3 = 30 characters again, so the break falls after "at", 22 + 3 = 25. The Norwich case
// also loses the comma before the dots, a single long word has no break and leaves the dots alone,
// and a title of 28 characters stays whole.
TEST(LocationSmsScreenTest, TheMessageIsTheTitleShortenedAtAWord) {
    struct Case {
        const char* title;
        const char* message;
    };
    const Case cases[] = {
        // 40 characters: cut to 30, then shortened at the last word that leaves room.
        {"The Old Harbour Inn at Mill Lane Snoring", "The Old Harbour Inn at..."},
        // Exactly 30 is shortened as well.
        {"Meet me at the harbour tonight", "Meet me at the harbour..."},
        {"Mill, Lane, Norwich, Norfolk, UK", "Mill, Lane, Norwich..."},
        {"Llanfairpwllgwyngyllgogerychwyrndrobwll", "..."},
        {"Harbour Inn, Mill Lane Norwich", "Harbour Inn, Mill Lane..."},
        {"Harbour Inn", "Harbour Inn"},
        {"The harbour inn at Mill Lane", "The harbour inn at Mill Lane"},
    };
    for (const Case& c : cases) {
        SmsScreenFixture f;
        f.open(c.title);
        EXPECT_EQ(utf8Of(f.screen.messageBox()->getText()), c.message) << c.title;
        EXPECT_EQ(f.screen.messageBox()->maxLength, LocationSmsScreen::kMaxMessage);
        EXPECT_EQ(f.screen.focusedItem(), f.screen.recipientBox()) << c.title;
    }
}

// The prefill must not run again on onUpdate: it would put "Harbour" back over the typed text.
TEST(LocationSmsScreenTest, AContactPickedLaterKeepsTheTypedMessage) {
    SmsScreenFixture f;
    f.open("Harbour");
    f.screen.messageBox()->setLabel(String("See you there"));
    f.screen.onCommand(f.screen.contactCommand());
    EXPECT_EQ(f.takeCalls(), "navigateToContact(1)\n");
    // Stands in for the contact screen's answer. The handler holds the number first, and the box
    // takes it over in onUpdate.
    f.sms.setRecipient(String("+44 20 7946 0958"));
    f.screen.onUpdate();
    EXPECT_EQ(utf8Of(f.screen.recipientBox()->getText()), "+44 20 7946 0958");
    EXPECT_EQ(utf8Of(f.screen.messageBox()->getText()), "See you there");
}

TEST(LocationSmsScreenTest, SendingHandsTheBoxesToTheHandler) {
    SmsScreenFixture f;
    EXPECT_EQ(utf8Of(f.screen.title()), "Send place");
    f.open("Harbour");
    // An empty recipient is the handler's to refuse.
    f.screen.onCommand(f.screen.sendCommand());
    // The exact match also shows that no screen was popped, so the user can still enter a number.
    EXPECT_EQ(f.takeCalls(), "showMessage(\"No recipient\",3,2147483647)\n");
    f.screen.recipientBox()->setLabel(String("0123 456"));
    // The button has to lead to the same sending as the command above.
    f.screen.onItemActivated(f.screen.sendButton(), 0);
    EXPECT_EQ(f.takeCalls(), "popScreens(1)\nshowConfirmDefault(listener,\"Sending\")\n"
                             "createHandler(601)\nauditCount101()\n");
    // An assertion that ends the test, because the next lines read element 0.
    ASSERT_EQ(f.core.services.sentSms.size(), 1u);
    // The blank typed in "0123 456" is gone in the number that is sent.
    EXPECT_EQ(utf8Of(f.core.services.sentSms[0].recipient), "0123456");
    EXPECT_NE(utf8Of(f.core.services.sentSms[0].text).find("\nHarbour\n"), std::string::npos);

    f.screen.paint(*f.core.services.backBuffer);
    EXPECT_TRUE(f.core.services.backBuffer->writePngIfAsked("LocationSmsScreen"));
}

TEST(LocationSmsScreenTest, TheSendButtonTakesAShareOfTheRow) {
    SmsScreenFixture f;
    EXPECT_EQ(f.screen.sendButton()->boxPercent, 25);
    // The new size alone must change the share, from 25 to 50 percent, without the screen being
    // opened again.
    f.screen.setSize(320, 120);
    EXPECT_EQ(f.screen.sendButton()->boxPercent, 50);
    EXPECT_EQ(utf8Of(String(f.screen.sendButton()->getLabel())), "Send");
}

}  // namespace
}  // namespace kelvor::screentest
