// The phone's network destinations: which one the program chooses for the configuration,
// whether the chosen one is usable, their list and names, and the device's GPRS entries, over
// the stand-in's connection manager and configuration manager.
#include "platform/wince/WinSysServices.h"

#include "foundation/StringList.h"
#include "foundation/Vector.h"
#include "platform/winapi/src/BuiltinModules.h"
#include "tests/platform_wince/DestinationFixture.h"

#include <extapi.h>

#include <string>
#include <vector>

namespace kelvor {
namespace {

// An id the tests never put in connmgr.txt, so it serves as a destination the connection manager
// does not list: the stale entry in listed, a chosen destination without a name, and the id of
// GPRS entries.
constexpr GUID kThirdNetwork = {
    0x12345678, 0x9abc, 0xdef0, {0x12, 0x34, 0x56, 0x78, 0x9a, 0xbc, 0xde, 0xf0}};
constexpr const char* kThirdNetworkText = "{12345678-9ABC-DEF0-1234-56789ABCDEF0}";

// One line of connmgr.txt, the file that gives the device its destinations. The name runs to the
// end of the line, so it may hold spaces, as "Work GPRS" does.
std::string line(const char* id, const char* name) {
    return std::string("destination ") + id + " " + name + "\n";
}

// A GPRS entry of a query answer.
std::string gprsEntry(const std::string& name, const std::string& destId, bool cellular = true) {
    // Name and id go into the XML as they are, so a caller must escape them itself, as the "A
    // &amp; B" entry does. Without the cellular part the entry keeps its DestId but must not count
    // as a GPRS entry.
    return "<characteristic type=\"" + name + "\"><parm name=\"DestId\" value=\"" + destId +
           "\"/>" +
           (cellular ? "<characteristic type=\"DevSpecificCellular\"><parm "
                       "name=\"GPRSInfoAccessPointName\" value=\"apn\"/></characteristic>"
                     : "") +
           "</characteristic>";
}

// With empty entries this is still a well-formed answer whose list holds nothing, which is how a
// case says that the device has no GPRS entry.
std::string gprsAnswer(const std::string& entries) {
    return "<wap-provisioningdoc><characteristic type=\"CM_GPRSEntries\">" + entries +
           "</characteristic></wap-provisioningdoc>";
}

using Names = std::vector<std::u16string>;

// Turns the two parallel lists that the services fill into single strings, so that a test can
// compare order, names and ids in one expectation.
class DestinationTest : public DestinationFixture {
protected:
    // The device's destinations as the program lists them: "name=id" each.
    std::vector<std::string> listed() {
        Vector<ConnectionId> ids;
        StringList names;
        ids.append(connectionIdOf(kThirdNetwork));  // what the lists held is replaced
        names.append(String("stale"));
        services().EnumNetworkDestinations(ids, names);
        EXPECT_EQ(ids.size(), names.size());
        std::vector<std::string> out;
        // Bounded by both sizes, because the expectation above only records a mismatch and lets
        // the loop run on.
        for (int32_t i = 0; i < ids.size() && i < names.size(); ++i) {
            GUID guid;
            std::memcpy(&guid, ids.get(i).bytes(), sizeof guid);
            // The text of a GUID has 38 characters with its braces, 39 with the terminating null.
            // StringFromGUID2 returns 0 when the buffer is too small.
            WCHAR text[40] = {};
            EXPECT_GT(StringFromGUID2(guid, text, 40), 0);
            out.push_back(std::string(names.get(i).toMultiByte().get()) + "=" +
                          String(text).toMultiByte().get());
        }
        return out;
    }
};

// Checks the order of precedence: the position in the preferred names first, then the position in
// the device's listing, then the GPRS entries. In the first case the listing has B before A, yet
// A's network wins because A is preferred before B.
TEST_F(DestinationTest, TheEarliestPreferredNameWinsOverTheFirstListedDestination) {
    struct Case {
        const char* name;
        Names preferred;
        std::string destinations;  // connmgr.txt
        std::string gprs;          // the GPRS entries the device holds
        // The expected return value. When it is false, the expected id is not looked at, and the
        // caller's id must come back unchanged.
        bool chosen;
        GUID expected;
    };
    const Case cases[] = {
        {"preferred A, B against B then A",
         {u"A", u"B"},
         line(kFirstNetworkText, "B") + line(kSecondNetworkText, "A"),
         "",
         true,
         kSecondNetwork},
        {"two destinations of one name: the first listed",
         {u"A"},
         line(kFirstNetworkText, "A") + line(kSecondNetworkText, "A"),
         "",
         true,
         kFirstNetwork},
        {"a destination before a GPRS entry",
         {u"A", u"B"},
         line(kFirstNetworkText, "B"),
         gprsEntry("A", kSecondNetworkText),
         true,
         kFirstNetwork},
        {"no destination matches: the GPRS entry",
         {u"A", u"B"},
         line(kFirstNetworkText, "C"),
         gprsEntry("B", kThirdNetworkText),
         true,
         kThirdNetwork},
        {"nothing matches and nothing to provision",
         {u"A"},
         line(kFirstNetworkText, "B"),
         "",
         false,
         GUID{}},
        {"no preferred names: the Internet",
         {},
         line(kFirstNetworkText, "A"),
         "",
         true,
         IID_DestNetInternet},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The framework has already set the fixture up once, so each case first takes that down
        // and then builds its own. This keeps the preferred names of one case from reaching the
        // next.
        TearDown();
        SetUp();
        ASSERT_TRUE(device_.write("connmgr.txt", c.destinations));
        ASSERT_TRUE(writeDevice("provisioning/CM_GPRSEntries.xml", gprsAnswer(c.gprs)));
        prefer(c.preferred);
        // A recognisable id instead of an empty one, so that a call which finds nothing can be
        // seen to leave its argument alone.
        const ConnectionId before = connectionIdOf(kThirdNetwork);
        ConnectionId destination = before;
        EXPECT_EQ(services().ProvisionAccessPoint(destination), c.chosen);
        EXPECT_EQ(destination, c.chosen ? connectionIdOf(c.expected) : before);
    }
}

// With no preferred names and no access point, a listed network is valid under whatever name it
// has, and the built-in one is valid unlisted. As soon as either is configured, the chosen id must
// be listed under a name the configuration allows: with A and B preferred, the first network
// passes as "B" and fails as "C".
TEST_F(DestinationTest, TheChosenDestinationIsValidByTheConfiguration) {
    // Only the network name "Own" decides these cases; it is what the listed destination's name is
    // compared with.
    const AccessPointItem ownNetwork{u"Own", u"apn.example", false, u"", 0, u"", u""};
    struct Case {
        const char* name;
        Names preferred;
        bool provisioning;
        // A pointer, so that a case without a choice differs from a case with an all-zero GUID.
        const GUID* chosen;  // null: none chosen
        std::string destinations;
        bool valid;
    };
    const Case cases[] = {
        {"none chosen", {}, false, nullptr, line(kFirstNetworkText, "A"), false},
        {"built-in, nothing preferred or provisioned", {}, false, &IID_DestNetWAP, "", true},
        {"built-in with preferred names, not listed",
         {u"A"},
         false,
         &IID_DestNetInternet,
         "",
         false},
        {"built-in with provisioning, not listed", {}, true, &IID_DestNetInternet, "", false},
        {"not listed", {}, false, &kSecondNetwork, line(kFirstNetworkText, "A"), false},
        {"listed, nothing configured",
         {},
         false,
         &kFirstNetwork,
         line(kFirstNetworkText, "A"),
         true},
        {"listed under a preferred name",
         {u"A", u"B"},
         false,
         &kFirstNetwork,
         line(kFirstNetworkText, "B"),
         true},
        {"listed under another name",
         {u"A", u"B"},
         false,
         &kFirstNetwork,
         line(kFirstNetworkText, "C"),
         false},
        {"listed under the provisioned network's name",
         {},
         true,
         &kFirstNetwork,
         line(kFirstNetworkText, "Own"),
         true},
        {"listed under another name than the provisioned network's",
         {},
         true,
         &kFirstNetwork,
         line(kFirstNetworkText, "Other"),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        ASSERT_TRUE(device_.write("connmgr.txt", c.destinations));
        prefer(c.preferred);
        if (c.provisioning) {
            configureAccessPoint(ownNetwork);
        }
        // A default-constructed id stands for no choice.
        choose(c.chosen == nullptr ? ConnectionId() : connectionIdOf(*c.chosen));
        EXPECT_EQ(services().IsConfiguredDestinationValid(), c.valid);
    }
}

// The answer alone would not show whether the device was asked, so the log is searched for the
// connection manager's destination entries too.
TEST_F(DestinationTest, TheInternetIsValidWithoutAskingTheDevice) {
    choose(connectionIdOf(IID_DestNetInternet));
    EXPECT_TRUE(services().IsConfiguredDestinationValid());
    EXPECT_EQ(deviceFile("log.txt").find("connmgr: destination"), std::string::npos);
}

TEST_F(DestinationTest, TheDevicesDestinationsAreListedAndTheChosenOneNamed) {
    // The third line has an id that cannot be parsed. It must be left out without ending the
    // listing or shifting the names against the ids.
    ASSERT_TRUE(device_.write("connmgr.txt", line(kFirstNetworkText, "Work GPRS") +
                                                 line(kSecondNetworkText, "Home") +
                                                 "destination {not-an-id} Lost\n"));
    EXPECT_EQ(listed(), (std::vector<std::string>{std::string("Work GPRS=") + kFirstNetworkText,
                                                  std::string("Home=") + kSecondNetworkText}));
    choose(connectionIdOf(kSecondNetwork));
    EXPECT_TRUE(services().GetSelectedDestinationName().equals(String("Home")));
    // An id that is not in the listing gives an empty name, not the name chosen before it.
    choose(connectionIdOf(kThirdNetwork));
    EXPECT_TRUE(services().GetSelectedDestinationName().equals(String("")));
}

TEST_F(DestinationTest, WithoutTheConnectionManagerNothingIsListedAndNothingIsValid) {
    ASSERT_TRUE(device_.write("connmgr.txt", line(kFirstNetworkText, "A")));
    // The destination file is still in place and its network is the chosen one, so only the absent
    // library can make the list empty and the choice invalid.
    ASSERT_TRUE(device_.write("modules.txt", "missing cellcore.dll\n"));
    choose(connectionIdOf(kFirstNetwork));
    EXPECT_TRUE(listed().empty());
    EXPECT_FALSE(services().IsConfiguredDestinationValid());
    EXPECT_TRUE(services().GetSelectedDestinationName().equals(String("")));
}

// A connection manager that never says the list has ended: every index is a destination.
int endlessAsked = 0;
// A plain function, because the module table takes a procedure without any object; that is why the
// call count is a global.
HRESULT endlessDestinations(int index, CONNMGR_DESTINATION_INFO* info) {
    (void)index;
    ++endlessAsked;
    // Clearing the whole record also ends the description with a null after the single letter
    // written below.
    std::memset(info, 0, sizeof *info);
    info->guid = kFirstNetwork;
    info->szDescription[0] = u'A';
    return S_OK;
}

// Puts the endless listing in place of the connection manager's for the object's life, the
// module's other calls kept.
class EndlessConnectionManager {
public:
    // Looks up the module's procedures while they are still the real ones and keeps them for the
    // destructor. The replacement table is a copy of that list with one entry changed.
    EndlessConnectionManager() {
        const HMODULE module = LoadLibraryW(u"cellcore.dll");
        for (const char* name : {"ConnMgrConnectionStatus", "ConnMgrEstablishConnectionSync",
                                 "ConnMgrProviderMessage", "ConnMgrReleaseConnection"}) {
            original_.push_back({name, 0, GetProcAddress(module, name)});
        }
        // These calls are exported by number, so the ordinal travels in the pointer argument of
        // GetProcAddress. The enumeration must stay first here, because its place in the list is
        // used below.
        for (const WORD ordinal : {kConnMgrEnumDestinationsOrdinal, kLineGetGeneralInfoOrdinal,
                                   kLineGetRegisterStatusOrdinal, kTapiRequestMakeCallOrdinal}) {
            original_.push_back({nullptr, ordinal,
                                 GetProcAddress(module, reinterpret_cast<LPCSTR>(
                                                            static_cast<uintptr_t>(ordinal)))});
        }
        FreeLibrary(module);
        std::vector<BuiltinModules::Export> endless = original_;
        // The four named exports fill places 0 to 3, so place 4 is the first ordinal, the
        // enumeration. Adding a name above or reordering the ordinals would replace the wrong
        // call.
        endless[4].procedure = BuiltinModules::procedureOf(&endlessDestinations);
        BuiltinModules::add(u"cellcore.dll", endless);
    }
    // Registers the saved procedures under the same module name, so the endless listing does not
    // reach later tests in the process.
    ~EndlessConnectionManager() { BuiltinModules::add(u"cellcore.dll", original_); }
    EndlessConnectionManager(const EndlessConnectionManager&) = delete;
    EndlessConnectionManager& operator=(const EndlessConnectionManager&) = delete;

private:
    std::vector<BuiltinModules::Export> original_;
};

TEST_F(DestinationTest, AListingThatNeverEndsStopsAtAThousand) {
    // The counter is global and would otherwise carry over when the test is repeated in one
    // process.
    endlessAsked = 0;
    std::vector<WinSysServices::NetworkDestination> found;
    {
        // Lives only in this block: the real enumeration has to be back before the last listing of
        // the test.
        const EndlessConnectionManager endless;
        found = WinSysServices::enumerateDestinations();
    }
    // Exactly as many questions as results, so the limit is applied without asking for one
    // destination more.
    EXPECT_EQ(endlessAsked, 1000);
    ASSERT_EQ(found.size(), 1000u);
    EXPECT_EQ(found.back().id, connectionIdOf(kFirstNetwork));
    EXPECT_EQ(found.back().name, u"A");
    // The device's own listing is back.
    ASSERT_TRUE(device_.write("connmgr.txt", line(kFirstNetworkText, "Work GPRS")));
    EXPECT_EQ(WinSysServices::enumerateDestinations().size(), 1u);
}

// Of the eight entries written here, three count. The others fail for one reason each: another
// list, no cellular part, no DestId, an id text of 41 characters instead of 38, and a text that is
// no id.
TEST_F(DestinationTest, TheGprsEntriesAreThoseWithACellularPartAndADestId) {
    const std::string answer =
        "<wap-provisioningdoc>"
        // Entries of another list do not count.
        "<characteristic type=\"CM_Networks\">" +
        gprsEntry("Elsewhere", kFirstNetworkText) +
        "</characteristic>"
        "<characteristic type=\"CM_GPRSEntries\">" +
        gprsEntry("Plain", kFirstNetworkText) +
        gprsEntry("No cellular part", kSecondNetworkText, false) +
        "<characteristic type=\"No DestId\"><characteristic type=\"DevSpecificCellular\"/>"
        "</characteristic>" +
        gprsEntry("Too long", std::string(kThirdNetworkText) + "xxx") +
        gprsEntry("Not an id", "{nothing}") + gprsEntry("A &amp; B", kThirdNetworkText) +
        gprsEntry(std::string(130, 'n'), kSecondNetworkText) +
        "</characteristic></wap-provisioningdoc>";
    // The file lies in a subfolder, which writeDevice creates first.
    ASSERT_TRUE(writeDevice("provisioning/CM_GPRSEntries.xml", answer));
    const auto entries = WinSysServices::queryGprsEntries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].name, u"Plain");
    EXPECT_EQ(entries[0].id, connectionIdOf(kFirstNetwork));
    // The escaped ampersand comes back decoded.
    EXPECT_EQ(entries[1].name, u"A & B");
    EXPECT_EQ(entries[1].id, connectionIdOf(kThirdNetwork));
    // The name was written with 130 letters; it is cut to 128 and the entry is kept.
    EXPECT_EQ(entries[2].name, std::u16string(128, u'n'));
    EXPECT_NE(deviceFile("log.txt").find("provisioning: query CM_GPRSEntries"), std::string::npos);
}

}  // namespace
}  // namespace kelvor
