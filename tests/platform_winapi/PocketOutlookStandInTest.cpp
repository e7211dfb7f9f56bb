/*
 * Loads the contacts server through COM, as a client program would, and checks what it answers
 * from the text store in the device folder; the store's parser is also tested on its own. The
 * registry file must name the server library before the object is created, and the tests write
 * contacts.txt before they log on. Item reads depend on a granted logon, and the log file shows
 * which session calls took effect. Whoever obtains an interface pointer or a text here also gives
 * it back.
 */
#include <objbase.h>
#include <oleauto.h>
#include <pimstore.h>

#include "platform/winapi/src/ContactStore.h"
#include "tests/support/TempDeviceFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace kelvor {
namespace {

// A file that cannot be opened reads as an empty string, so a missing log fails the comparison
// instead of stopping the test.
std::string readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Contact 17 has a different text in each address field, so a getter placed at the wrong slot
// gives a visibly wrong answer. Contact 18 has only a last name, for the empty answers. The Å
// takes two bytes here and must come back as one UTF-16 unit.
const char* const kStore =
    "contact 17\n"
    "first Åsa\n"
    "last Berg\n"
    "phone 0x1806001f +44 7700 900123\n"
    "home street 12 Main Street\n"
    "home city Springfield\n"
    "home state Kent\n"
    "home postal AB1 2CD\n"
    "home country UK\n"
    "other street 3 Side Road\n"
    "other city Shelby\n"
    "other state Essex\n"
    "other postal EF3 4GH\n"
    "other country Ireland\n"
    "work street 9 Dock Lane\n"
    "work city Ogden\n"
    "work state Kent West\n"
    "work postal IJ5 6KL\n"
    "work country Wales\n"
    "contact 18\n"
    "last Solo\n";

class PocketOutlookStandInTest : public ::testing::Test {
protected:
    // A failed ASSERT here skips the test body, but gtest still calls TearDown, which therefore
    // has to cope with a null application_.
    void SetUp() override {
        // KELVOR_POCKET_OUTLOOK has to expand to a string literal, since it is joined to its
        // neighbours to form the library path in the key's default value.
        ASSERT_TRUE(device_.write(
            "registry.txt",
            "[HKEY_CLASSES_ROOT\\CLSID\\{05058F23-20BE-11D2-8F18-0000F87A4335}\\InprocServer32]\n"
            "\"\"=\"" KELVOR_POCKET_OUTLOOK "\"\n"));
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
        // As a program asks for it: IUnknown first, then the application interface.
        void* unknown = nullptr;
        ASSERT_EQ(CoCreateInstance(CLSID_Application, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                   &unknown),
                  S_OK);
        void* application = nullptr;
        // EXPECT rather than ASSERT, so that the first reference is still released when the query
        // fails; the null check at the end then stops the test.
        EXPECT_EQ(static_cast<IUnknown*>(unknown)->QueryInterface(IID_IPOutlookApp, &application),
                  S_OK);
        static_cast<IUnknown*>(unknown)->Release();
        application_ = static_cast<IPOutlookApp*>(application);
        ASSERT_NE(application_, nullptr);
    }

    void TearDown() override {
        if (application_ != nullptr) {
            // The last reference has to go before CoUninitialize, after which COM may unload the
            // library that holds the object's code.
            application_->Release();
        }
        CoUninitialize();
    }

    // The contact of oid as IContact; null when it cannot be had.
    IContact* contactOf(LONG oid) {
        IDispatch* item = nullptr;
        if (application_->GetItemFromOid(oid, &item) != S_OK) {
            return nullptr;
        }
        void* contact = nullptr;
        EXPECT_EQ(item->QueryInterface(IID_IContact, &contact), S_OK);
        // The query took a reference of its own, so the item's can go; the caller must release the
        // returned contact.
        item->Release();
        return static_cast<IContact*>(contact);
    }

    TempDeviceFolder device_;
    IPOutlookApp* application_ = nullptr;
};

// The getter at slot of the contact's table, called by its place as a reader of the interface
// that knows only the slots does.
std::u16string textAtSlot(IContact* contact, int slot) {
    using Getter = HRESULT (*)(IContact*, BSTR*);
    // A COM object begins with the pointer to its method table. Slots count from 0 at
    // QueryInterface, and the object itself is passed as the first argument.
    Getter* const table = *reinterpret_cast<Getter**>(contact);
    BSTR text = nullptr;
    EXPECT_EQ(table[slot](contact, &text), S_OK) << "slot " << slot;
    // SysStringLen gives 0 for a null BSTR, so a null text and an empty one both compare equal to
    // u"".
    std::u16string value(text == nullptr ? u"" : text, SysStringLen(text));
    SysFreeString(text);
    return value;
}

TEST_F(PocketOutlookStandInTest, AContactsNameAndAddressesComeFromTheStoreByTheirSlots) {
    ASSERT_TRUE(device_.write("contacts.txt", kStore));
    ASSERT_EQ(application_->Logon(0), S_OK);
    IContact* contact = contactOf(17);
    ASSERT_NE(contact, nullptr);

    BSTR first = nullptr;
    BSTR last = nullptr;
    ASSERT_EQ(contact->get_FirstName(&first), S_OK);
    ASSERT_EQ(contact->get_LastName(&last), S_OK);
    EXPECT_EQ(std::u16string(first), u"Åsa");
    EXPECT_EQ(std::u16string(last), u"Berg");
    SysFreeString(first);
    SysFreeString(last);

    // Three blocks of five slots: home from 36, other from 41, work from 46, each in the order
    // street, city, state, postal code, country. Slot 43 is thus 41 + 2, the other state, Essex.
    const struct {
        int slot;
        const char16_t* text;
    } slots[] = {{36, u"12 Main Street"}, {37, u"Springfield"}, {38, u"Kent"},
                 {39, u"AB1 2CD"},        {40, u"UK"},          {41, u"3 Side Road"},
                 {42, u"Shelby"},         {43, u"Essex"},       {44, u"EF3 4GH"},
                 {45, u"Ireland"},        {46, u"9 Dock Lane"}, {47, u"Ogden"},
                 {48, u"Kent West"},      {49, u"IJ5 6KL"},     {50, u"Wales"}};
    for (const auto& entry : slots) {
        EXPECT_EQ(textAtSlot(contact, entry.slot), entry.text) << "slot " << entry.slot;
    }
    BSTR number = nullptr;
    // The contact does have a phone line in the store, yet this getter reports that it is not
    // offered.
    EXPECT_EQ(contact->get_MobileTelephoneNumber(&number), E_NOTIMPL);
    contact->Release();

    // A contact without addresses answers empty texts; an id the store lacks is no item.
    IContact* solo = contactOf(18);
    ASSERT_NE(solo, nullptr);
    EXPECT_EQ(textAtSlot(solo, 36), u"");
    solo->Release();
    // Starts as a non-null value, so the null seen afterwards proves that the failing call cleared
    // it.
    IDispatch* item = reinterpret_cast<IDispatch*>(1);
    EXPECT_EQ(application_->GetItemFromOid(99, &item), E_INVALIDARG);
    EXPECT_EQ(item, nullptr);

    ASSERT_EQ(application_->Logoff(), S_OK);
    EXPECT_EQ(readFile(device_.path() + "/log.txt"),
              "pocket outlook: logon\npocket outlook: logoff\n");
}

TEST_F(PocketOutlookStandInTest, ARefusedLogonGivesNoItems) {
    // Contact 17 is still in the store, so only the refused logon can be what keeps it back:
    // E_FAIL, not the E_INVALIDARG of an unknown id.
    ASSERT_TRUE(device_.write("contacts.txt", std::string("logon refused\n") + kStore));
    EXPECT_EQ(application_->Logon(0), E_FAIL);
    IDispatch* item = nullptr;
    EXPECT_EQ(application_->GetItemFromOid(17, &item), E_FAIL);
    EXPECT_EQ(item, nullptr);
    // Without a session there is nothing to end: the call fails and adds no line to the log.
    EXPECT_EQ(application_->Logoff(), E_FAIL);
    EXPECT_EQ(readFile(device_.path() + "/log.txt"), "pocket outlook: logon refused\n");
}

TEST_F(PocketOutlookStandInTest, OtherMethodsAreNotOffered) {
    BSTR version = nullptr;
    EXPECT_EQ(application_->get_Version(&version), E_NOTIMPL);
    IDispatch* created = nullptr;
    EXPECT_EQ(application_->CreateItem(0, &created), E_NOTIMPL);
    void* other = nullptr;
    EXPECT_EQ(application_->QueryInterface(IID_IClassFactory, &other), E_NOINTERFACE);
    // Called through its vtable only: no type information, no late-bound calls.
    UINT typeInfos = 7;
    // The count starts at 7, so the 0 has to come from the call.
    EXPECT_EQ(application_->GetTypeInfoCount(&typeInfos), S_OK);
    EXPECT_EQ(typeInfos, 0u);
    EXPECT_EQ(application_->GetTypeInfoCount(nullptr), E_POINTER);
    EXPECT_EQ(application_->Invoke(1, IID_IUnknown, 0, 0, nullptr, nullptr, nullptr, nullptr),
              E_NOTIMPL);
}

TEST(ContactStoreTest, BadBlocksAndLinesAreSkipped) {
    const ContactStore store = ContactStore::parse(
        "# a comment\n"
        "first Nobody\n"           // before any contact: no one's
        "contact 5\r\n"
        "first Ann\r\n"
        "home city  Old Town\n"    // blanks before the text are not kept
        "home planet Mars\n"       // no such field
        "phone 0x3a0001f 555\n"
        "phone nonsense 1\n"
        "contact 5\n"              // repeated id: its block is skipped
        "first Second\n"
        "contact 0\n"              // ids run from 1
        "first Zero\n"
        "contact 2147483648\n"     // above the largest id
        "first Big\n"
        "contact 7\n"
        "last \xff\n");            // not UTF-8
    // Of five contact lines only 5 and 7 count. The lines under a skipped header are dropped with
    // it and do not fall to the contact before, so Ann keeps her name.
    ASSERT_EQ(store.contacts().size(), 2u);
    const ContactStore::Contact* ann = store.find(5);
    ASSERT_NE(ann, nullptr);
    EXPECT_EQ(ann->firstName, u"Ann");
    EXPECT_EQ(ann->home.city, u"Old Town");
    EXPECT_EQ(ann->home.street, u"");
    ASSERT_EQ(ann->phones.size(), 1u);
    ASSERT_NE(ann->phone(0x3a0001f), nullptr);
    EXPECT_EQ(*ann->phone(0x3a0001f), u"555");
    EXPECT_EQ(ann->phone(PIMPR_MOBILE_TELEPHONE_NUMBER), nullptr);
    ASSERT_NE(store.find(7), nullptr);
    // A byte that is not UTF-8 becomes the replacement character; the line itself is kept.
    EXPECT_EQ(store.find(7)->lastName, u"\xfffd");
    EXPECT_FALSE(store.logonRefused());
}

}  // namespace
}  // namespace kelvor
