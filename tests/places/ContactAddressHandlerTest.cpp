// Handlers 950 and 952 over FakeCore with the scripted contact chooser: the chooser runs only
// from the handler's task step; one address goes straight to the address search, two or three
// open screen 950, none shows text 322; a cancel changes nothing; with the waiting screen it is
// closed again; a picked number becomes handler 700's recipient; the address labels.
#include "places/ContactAddressHandler.h"

#include "places/LocationSms.h"
#include "tests/support/ui/FakeCore.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace kelvor {
namespace {

// A null result from toMultiByte becomes "(null)": building a std::string from a null pointer is
// undefined, and the marker keeps such a result from matching an expected "".
std::string utf8(const String& text) {
    const std::unique_ptr<char[]> bytes = text.toMultiByte();
    return bytes == nullptr ? std::string("(null)") : std::string(bytes.get());
}

// Takes street before city, while fromParts wants the city first and the street after it. The
// fixed parts come out in every label built from this, as in "Main Street Ashford Kent UK TN1
// 1AA".
AddressFields address(const char* street, const char* city) {
    return AddressFields::fromParts(String("Kent"), String("UK"), String(city), String(street),
                                    String(""), String("TN1 1AA"));
}

// A contact named Anna Berg with the addresses given (null: absent) at home, work and other.
std::shared_ptr<const ContactEntry> contact(const AddressFields* home, const AddressFields* work,
                                            const AddressFields* other) {
    auto entry = std::make_shared<ContactEntry>();
    entry->firstName = String("Anna");
    entry->lastName = String("Berg");
    // The order must match the ContactEntry indexes: the tests pass an address as the second
    // argument and look for it under kWork.
    const AddressFields* given[] = {home, work, other};
    for (size_t i = 0; i < 3; ++i) {
        if (given[i] != nullptr) {
            // The entry gets its own copy, so it does not depend on the lifetime of the caller's
            // address. A slot left null is what marks an address as absent.
            entry->addresses[i] = std::make_unique<AddressFields>(*given[i]);
        }
    }
    return entry;
}

class ContactAddressHandlerTest : public ::testing::Test {
protected:
    ContactAddressHandlerTest() {
        // Each line is a text number, a tab and the text. The expected search strings below end in
        // texts 316 to 318. A constructor cannot use the ASSERT_ macros, so a failed load is
        // reported and the test still runs.
        EXPECT_TRUE(
            core.setTexts("190\tContacts\n316\tWork\n317\tHome\n318\tOther\n"
                          "322\tNo address\n"));
        core.handlers[LocationSms::kHandlerId] = &sms;
        core.calls.clear();
    }

    // Several passes, so that work which becomes due only after an earlier pass is still done
    // before the expectations are checked.
    void runTask() {
        for (int i = 0; i < 3; ++i) {
            (void)core.scheduler().runPass();
        }
    }

    // Reading the log also empties it, so each expectation covers only the calls made since the
    // previous one.
    std::string calls() {
        std::string text = core.callText();
        core.calls.clear();
        return text;
    }

    // Must stay declared before sms and handler: both are constructed with a reference to it and
    // are destroyed before it.
    FakeCore core;
    LocationSms sms{core, LocationSms::kHandlerId};
    ContactAddressHandler handler{core, ContactAddressHandler::kHandlerId};
    const AddressFields street_ = address("Main Street", "Ashford");
    const AddressFields dock_ = address("Dock Lane", "Dover");
};

TEST_F(ContactAddressHandlerTest, OnlyAWorkAddressGoesStraightToTheAddressSearch) {
    core.services.contactPicks.push_back(contact(nullptr, &street_, nullptr));
    handler.start(ContactAddressHandler::kModeAddress);
    // The chooser blocks: it runs from the task's step, not from start.
    EXPECT_EQ(core.services.contactChoosers, 0);
    EXPECT_TRUE(handler.isRequested());
    runTask();
    EXPECT_EQ(core.services.contactChoosers, 1);
    // The request is used up by the one chooser run, so later passes do not open the chooser
    // again.
    EXPECT_FALSE(handler.isRequested());
    // The search text is last name, first name and the label of the address kind, here text 316.
    EXPECT_EQ(calls(), "openAddressSearchWith(\"Berg Anna Work\")\n");
    ASSERT_NE(handler.contact(), nullptr);
    EXPECT_TRUE(handler.hasAddress(ContactEntry::kWork));
    EXPECT_FALSE(handler.hasAddress(ContactEntry::kHome));
}

TEST_F(ContactAddressHandlerTest, TwoAddressesOpenTheListAndARowSearchesItsAddress) {
    core.services.contactPicks.push_back(contact(&street_, nullptr, &dock_));
    handler.start(ContactAddressHandler::kModeAddress);
    runTask();
    EXPECT_EQ(calls(), "openScreen(950,0)\n");
    handler.navigateToAddress(ContactEntry::kOther);
    EXPECT_EQ(calls(), "openAddressSearchWith(\"Berg Anna Other\")\n");
    // An absent address or an index beyond the three searches nothing.
    handler.navigateToAddress(ContactEntry::kWork);
    handler.navigateToAddress(3);
    EXPECT_EQ(calls(), "");
}

// The contact itself is present and only its three slots are null. This differs from a cancelled
// chooser, which shows no message.
TEST_F(ContactAddressHandlerTest, AContactWithoutAddressesShowsTheNoteAndNoList) {
    core.services.contactPicks.push_back(contact(nullptr, nullptr, nullptr));
    handler.start(ContactAddressHandler::kModeAddress);
    runTask();
    EXPECT_EQ(calls(), "showMessage(\"No address\",2,3000)\n");
}

TEST_F(ContactAddressHandlerTest, ACancelChangesNothingAndForgetsTheLastContact) {
    core.services.contactPicks.push_back(contact(&street_, &dock_, nullptr));
    // Picks are used in the order queued: the first start gets the contact, the second gets null,
    // which stands for a cancel.
    core.services.contactPicks.push_back(nullptr);
    handler.start(ContactAddressHandler::kModeAddress);
    runTask();
    ASSERT_NE(handler.contact(), nullptr);
    // Drops the calls of the first pick, so that the empty log expected below speaks for the
    // cancel alone.
    calls();
    handler.start(ContactAddressHandler::kModeAddress);
    // The old contact is gone as soon as start returns, before the chooser has run.
    EXPECT_EQ(handler.contact(), nullptr);
    runTask();
    EXPECT_EQ(core.services.contactChoosers, 2);
    EXPECT_EQ(calls(), "");
    EXPECT_EQ(handler.contact(), nullptr);
    // Without a request the task's step asks for nothing.
    handler.wake();
    runTask();
    EXPECT_EQ(core.services.contactChoosers, 2);
}

TEST_F(ContactAddressHandlerTest, TheWaitingScreenAsksForTheChooserAndIsClosedAfterIt) {
    // Stays in force for both starts below. With it set, start only opens screen 952, and the
    // chooser waits for a separate request().
    handler.setWaitScreenShown(true);
    core.services.contactPicks.push_back(nullptr);
    core.services.contactPicks.push_back(contact(&street_, nullptr, nullptr));
    handler.start(ContactAddressHandler::kModeAddress);
    EXPECT_EQ(calls(), "openScreen(952,0)\n");
    // Screen 952 makes the request when it is shown.
    runTask();
    EXPECT_EQ(core.services.contactChoosers, 0);
    handler.request();
    runTask();
    // The cancel closes the waiting screen with goBack, whereas a pick removes it with popScreens
    // before the search opens, so the search does not end up on top of it.
    EXPECT_EQ(calls(), "goBack(1)\n");

    handler.start(ContactAddressHandler::kModeAddress);
    handler.request();
    runTask();
    EXPECT_EQ(calls(),
              "openScreen(952,0)\npopScreens(1)\nopenAddressSearchWith(\"Berg Anna Home\")\n");
}

TEST_F(ContactAddressHandlerTest, APickedNumberBecomesTheMessagesRecipient) {
    core.services.phoneNumberPicks.push_back(String("+44 7700 900123"));
    // An empty string is the phone chooser's "nothing picked", as null is for contacts.
    core.services.phoneNumberPicks.push_back(String(""));
    handler.start(ContactAddressHandler::kModePhone);
    runTask();
    EXPECT_EQ(core.services.phoneNumberChoosers, 1);
    EXPECT_EQ(core.services.contactChoosers, 0);
    EXPECT_EQ(utf8(sms.recipient()), "+44 7700 900123");
    EXPECT_EQ(calls(), "createHandler(700)\nshowTopScreen()\n");

    // No number leaves the recipient as it was.
    handler.start(ContactAddressHandler::kModePhone);
    runTask();
    EXPECT_EQ(core.services.phoneNumberChoosers, 2);
    EXPECT_EQ(utf8(sms.recipient()), "+44 7700 900123");
    // The handler's own number does change to the empty pick; only the recipient held by sms keeps
    // the earlier one.
    EXPECT_EQ(utf8(handler.phone()), "");
    EXPECT_EQ(calls(), "");
}

TEST_F(ContactAddressHandlerTest, AddressLabels) {
    struct Case {
        const char* name;
        AddressFields address;
        const char* label;
    };
    AddressFields numbered = address("Main Street", "Ashford");
    numbered.houseNumber = String("12");
    // Copied after the house number is set, so it still holds "12" when its street is emptied; the
    // label must then begin with the city.
    AddressFields noStreet = numbered;
    noStreet.street = String("");
    AddressFields nullNumber = address("Main Street", "Ashford");
    // A null String, unlike the empty one that address() passes; both must leave the label without
    // a number or a stray blank.
    nullNumber.houseNumber = String();
    // Null parts are skipped together with their blanks: with only "Quay" and "CT1" left, the
    // second line is "Quay CT1".
    AddressFields sparse = AddressFields::fromParts(String(), String(), String(), String("Quay"),
                                                    String(), String("CT1"));
    AddressFields postalOnly = AddressFields::fromParts(String(), String(), String(), String(),
                                                        String(), String("CT1 2AB"));
    const Case cases[] = {
        {"whole", numbered, "Home\n12 Main Street Ashford Kent UK TN1 1AA"},
        {"an empty street drops the number", noStreet, "Home\nAshford Kent UK TN1 1AA"},
        {"null house number", nullNumber, "Home\nMain Street Ashford Kent UK TN1 1AA"},
        {"no city, state or country", sparse, "Home\nQuay CT1"},
        {"only a postal code", postalOnly, "Home\nCT1 2AB"},
    };
    for (const Case& c : cases) {
        // The work address is the same in each round, so the last contact picked still has it for
        // the check after the loop. With two addresses present, no round starts a search.
        core.services.contactPicks.push_back(contact(&c.address, &dock_, nullptr));
        handler.start(ContactAddressHandler::kModeAddress);
        runTask();
        EXPECT_EQ(utf8(handler.addressLabel(ContactEntry::kHome)), c.label) << c.name;
    }
    EXPECT_EQ(utf8(handler.addressLabel(ContactEntry::kWork)),
              "Work\nDock Lane Dover Kent UK TN1 1AA");
    // An absent address and an index past the last slot both give an empty label, without even the
    // kind's heading.
    EXPECT_EQ(utf8(handler.addressLabel(ContactEntry::kOther)), "");
    EXPECT_EQ(utf8(handler.addressLabel(3)), "");
    EXPECT_EQ(utf8(handler.contactTitle()), "Berg Anna");
}

}  // namespace
}  // namespace kelvor
