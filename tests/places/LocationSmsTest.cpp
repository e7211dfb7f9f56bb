// The location messages' handler over FakeCore: what screen 701 is prepared with, the
// recipient picked from the contacts.
#include "places/LocationSms.h"

#include "foundation/AppLocation.h"
#include "tests/places/AddressSearchFixture.h"
#include "tests/support/ui/FakeCore.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace kelvor::placestest {
namespace {

class LocationSmsTest : public ::testing::Test {
protected:
    SharedRef<Location> place(const char* title) {
        auto made = std::make_unique<AppLocation>(core.richLocationContext(), 1);
        made->title = title;
        made->latitude = 51500000;
        made->longitude = -120000;
        return SharedRef<Location>(std::move(made));
    }

    std::string calls() {
        std::string text = core.callText();
        core.calls.clear();
        return text;
    }

    FakeCore core;
    LocationSms sms{core, LocationSms::kHandlerId};
};

TEST_F(LocationSmsTest, PrepareProposesTheGivenTitleElseThePlaces) {
    struct Case {
        const char* given;
        const char* expected;
    };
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
    sms.chooseRecipient();
    EXPECT_EQ(utf8(sms.recipient()), "");
    EXPECT_EQ(calls(), "showTopScreen()\nnavigateToContact(1)\n");

    sms.setRecipient(String("07700 900123"));
    EXPECT_EQ(utf8(sms.recipient()), "07700 900123");
    EXPECT_EQ(calls(), "showTopScreen()\n");
}

}  // namespace
}  // namespace kelvor::placestest
