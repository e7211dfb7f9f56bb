// The contact chooser through the phone layer: the chosen contact of the device folder's store is
// read through the Pocket Outlook application (its own library, loaded through the device
// registry) with its addresses in the order home, work, other; a cancel, a failed log-on or a
// contact that cannot be read gives nothing; the phone number chooser gives the mobile number.
#include "foundation/ContactEntry.h"
#include "tests/platform_wince/AppFixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace kelvor {
namespace {

const char* const kRegistry =
    "[HKEY_CLASSES_ROOT\\CLSID\\{05058F23-20BE-11D2-8F18-0000F87A4335}\\InprocServer32]\n"
    "\"\"=\"" KELVOR_POCKET_OUTLOOK "\"\n";

const char* const kStore =
    "contact 17\n"
    "first Anna\n"
    "last Berg\n"
    "phone 0x1806001f +44 7700 900123\n"
    "other street 3 Side Road\n"
    "other city Shelby\n"
    "other state Essex\n"
    "other postal EF3 4GH\n"
    "other country Ireland\n"
    "home city Springfield\n"
    "work postal IJ5 6KL\n"
    "contact 18\n"
    "last Solo\n";

std::string readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

class ChooseContactTest : public AppFixture {
protected:
    // The device as the test writes it, then the application over it.
    void start(const std::string& store, const std::string& picks) {
        ASSERT_TRUE(device_.write("registry.txt", kRegistry));
        ASSERT_TRUE(device_.write("contacts.txt", store));
        ASSERT_TRUE(device_.write("chooser.txt", picks));
        AppFixture::SetUp();
        services_ = app_->services();
        ASSERT_NE(services_, nullptr);
    }
    void SetUp() override {}

    std::string log() const { return readFile(device_.path() + "/log.txt"); }

    WinSysServices* services_ = nullptr;
};

TEST_F(ChooseContactTest, TheChosenContactIsReadWithItsAddressesInOrder) {
    start(kStore, "pick 17\n");
    ContactEntry contact;
    ASSERT_TRUE(services_->ChooseContact(contact));
    EXPECT_TRUE(contact.firstName.equals("Anna"));
    EXPECT_TRUE(contact.lastName.equals("Berg"));
    // Home has only a city, work only a postal code: both are present.
    const AddressFields* home = contact.address(ContactEntry::kHome);
    const AddressFields* work = contact.address(ContactEntry::kWork);
    const AddressFields* other = contact.address(ContactEntry::kOther);
    ASSERT_NE(home, nullptr);
    ASSERT_NE(work, nullptr);
    ASSERT_NE(other, nullptr);
    EXPECT_TRUE(home->city.equals("Springfield"));
    EXPECT_TRUE(home->street.equals(""));
    EXPECT_TRUE(work->zipCode.equals("IJ5 6KL"));
    EXPECT_TRUE(work->city.equals(""));
    EXPECT_TRUE(other->street.equals("3 Side Road"));
    EXPECT_TRUE(other->city.equals("Shelby"));
    EXPECT_TRUE(other->state.equals("Essex"));
    EXPECT_TRUE(other->zipCode.equals("EF3 4GH"));
    EXPECT_TRUE(other->country.equals("Ireland"));
    EXPECT_TRUE(other->houseNumber.equals(""));
    EXPECT_EQ(other->number, -1);
    EXPECT_EQ(log(), "pocket outlook: logon\nchooser: pick 17\n");

    // The application logs off when the services go.
    TearDown();
    EXPECT_EQ(log(), "pocket outlook: logon\nchooser: pick 17\npocket outlook: logoff\n");
}

TEST_F(ChooseContactTest, AContactWithoutAddressesHasNone) {
    start(kStore, "pick 18\n");
    ContactEntry contact;
    ASSERT_TRUE(services_->ChooseContact(contact));
    EXPECT_TRUE(contact.lastName.equals("Solo"));
    EXPECT_TRUE(contact.firstName.equals(""));
    EXPECT_EQ(contact.presentAddressCount(), 0);
}

TEST_F(ChooseContactTest, ACancelOrAContactThatCannotBeReadGivesNothing) {
    // The third pick names an id the store lacks: the application has no item for it.
    start(kStore, "cancel\npick 99\n");
    ContactEntry contact;
    contact.firstName = String("untouched");
    EXPECT_FALSE(services_->ChooseContact(contact));
    EXPECT_FALSE(services_->ChooseContact(contact));
    EXPECT_FALSE(services_->ChooseContact(contact));
    EXPECT_TRUE(contact.firstName.equals("untouched"));
}

TEST_F(ChooseContactTest, AFailedLogonLeavesChoosingUnavailable) {
    start(std::string("logon refused\n") + kStore, "pick 17\npick 17\n");
    ContactEntry contact;
    EXPECT_FALSE(services_->ChooseContact(contact));
    EXPECT_TRUE(services_->ChooseContactPhoneNumber().equals(""));
    // The chooser was not even shown, and nothing is logged off.
    TearDown();
    EXPECT_EQ(log(), "pocket outlook: logon refused\n");
}

TEST_F(ChooseContactTest, ThePhoneNumberChooserGivesTheMobileNumber) {
    start(kStore, "pick 17\ncancel\npick 18\n");
    EXPECT_TRUE(services_->ChooseContactPhoneNumber().equals("+44 7700 900123"));
    const String cancelled = services_->ChooseContactPhoneNumber();
    EXPECT_FALSE(cancelled.isNull());
    EXPECT_EQ(cancelled.length(), 0);
    // Contact 18 has no mobile number.
    EXPECT_TRUE(services_->ChooseContactPhoneNumber().equals(""));
}

}  // namespace
}  // namespace kelvor
