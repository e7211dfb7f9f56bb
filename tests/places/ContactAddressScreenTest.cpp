// Screens 950 and 952 at 240 x 320 over the real contact handler and the scripted chooser:
// 950's title, commands and rows (only the present addresses, each carrying its index) and the
// row chosen with select; 952's title, its request when shown, and its body, which paints the
// title again only when the painted area begins above the title's lower edge.
#include "places/ContactAddressChoiceScreen.h"
#include "places/ContactAddressHandler.h"
#include "places/ContactAddressScreen.h"
#include "tests/places/AddressScreenFixture.h"

#include <algorithm>
#include <cstdio>

namespace kelvor::placestest {
namespace {

std::string hex(int32_t rgb) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%06x", static_cast<unsigned>(rgb) & 0xFFFFFFu);
    return text;
}

class ContactAddressScreenTest : public AddressScreenFixture {
public:
    ContactAddressScreenTest() {
        EXPECT_TRUE(core.setTexts(std::string(kTexts) + kScreenTexts +
                                  "190\tContacts\n316\tWork\n317\tHome\n318\tOther\n"));
        core.handlers[ContactAddressHandler::kHandlerId] = &contacts;
        core.calls.clear();
    }

    // Lets the user pick Anna Berg, with a home and an other address but no work address.
    void pickContact() {
        auto entry = std::make_shared<ContactEntry>();
        entry->firstName = String("Anna");
        entry->lastName = String("Berg");
        entry->addresses[ContactEntry::kHome] = std::make_unique<AddressFields>(
            AddressFields::fromParts(String(""), String(""), String("Ashford"),
                                     String("Main Street"), String(""), String("TN1")));
        entry->addresses[ContactEntry::kOther] = std::make_unique<AddressFields>(
            AddressFields::fromParts(String(""), String(""), String("Dover"), String("Dock Lane"),
                                     String(""), String("")));
        core.services.contactPicks.push_back(entry);
        contacts.start(ContactAddressHandler::kModeAddress);
        settle();
        core.calls.clear();
    }

    ContactAddressHandler contacts{core, ContactAddressHandler::kHandlerId};
};

TEST_F(ContactAddressScreenTest, TheListShowsOnlyThePresentAddresses) {
    pickContact();
    ContactAddressScreen screen(core, contacts);
    screen.init();
    screen.show();
    EXPECT_EQ(utf8(screen.title()), "Berg Anna");
    EXPECT_EQ(offered(screen), "Back|Select");
    // Each part but the postal code is followed by a blank.
    EXPECT_EQ(labels(screen), "Home\nMain Street Ashford TN1|Other\nDock Lane Dover ");
    ASSERT_NE(screen.headItem(), nullptr);
    ASSERT_NE(screen.headItem()->next, nullptr);
    EXPECT_EQ(screen.headItem()->itemId, ContactEntry::kHome);
    EXPECT_EQ(screen.headItem()->next->itemId, ContactEntry::kOther);

    // Select on the second row searches the other address.
    screen.focusItem(screen.headItem()->next, false);
    core.calls.clear();
    screen.onCommand(screen.selectCommand());
    EXPECT_EQ(core.callText(), "openAddressSearchWith(\"Berg Anna Other\")\n");
}

TEST_F(ContactAddressScreenTest, TheWaitingScreenRequestsTheChooserAndPaintsItsTitle) {
    ContactAddressChoiceScreen screen(core, contacts);
    screen.init();
    screen.setSize(kWidth, kHeight);
    EXPECT_EQ(utf8(screen.title()), "Contacts");
    EXPECT_FALSE(contacts.isRequested());
    screen.show();
    EXPECT_TRUE(contacts.isRequested());
    ASSERT_GT(screen.contentTop(), 1);

    struct Case {
        int32_t clipTop;
        bool title;
    };
    for (const Case c :
         {Case{0, true}, Case{screen.contentTop() - 1, true}, Case{screen.contentTop(), false}}) {
        RecordingGraphics graphics(kWidth, kHeight);
        graphics.setClip(0, c.clipTop, kWidth, kHeight - c.clipTop);
        graphics.clearLog();
        screen.paintBody(graphics);
        const std::vector<std::string>& ops = graphics.ops();
        ASSERT_FALSE(ops.empty());
        EXPECT_EQ(ops[0], "setColor(" + hex(screen.backgroundColour) + ")") << c.clipTop;
        EXPECT_EQ(ops[1].rfind("fillRect(0,0,240,320)", 0), 0u) << ops[1];
        const bool titled = std::any_of(ops.begin(), ops.end(), [](const std::string& op) {
            return op.find("\"Contacts\"") != std::string::npos;
        });
        EXPECT_EQ(titled, c.title) << c.clipTop;
    }
}

}  // namespace
}  // namespace kelvor::placestest
