// A network of our own provisioned on the phone (its document, what the device then holds),
// the failures that leave no destination chosen, and the way from a fresh device to the
// stand-in server over the destination that the platform chose.
#include "platform/wince/WinSysServices.h"

#include "core/Settings.h"
#include "foundation/Scheduler.h"
#include "foundation/StringList.h"
#include "foundation/Vector.h"
#include "net/NetworManager.h"
#include "net/NetworOwner.h"
#include "net/ServerRequest.h"
#include "platform/wince/HttpRequestState.h"
#include "platform/wince/ProvisioningDocument.h"
#include "tests/platform_wince/DestinationFixture.h"
#include "tests/support/NetFakes.h"
#include "tools/navserver/NavServer.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace kelvor {
namespace {

// Waits (bounded) until done holds, asking under the application's lock.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 10000) {
    // The deadline is taken from the steady clock, so a change of the device's or host's
    // wall-clock time neither shortens nor lengthens the wait.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        {
            // The lock lasts only for one call of done and is given up before the sleep, so that
            // threads which need it to bring the awaited state about can run between polls.
            std::lock_guard<GlobalLock> lock(WinApplication::globalLock());
            if (done()) return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The deadline has passed without a poll that succeeded; done is not asked one last time here.
    return false;
}

// User name and password hold markup characters on purpose, so a document that carried them
// unescaped would not be well-formed. Host and port are separate fields that the document joins as
// "proxy.example:8080".
const AccessPointItem kProxied{u"Kelvor GPRS", u"internet.example", true, u"proxy.example", 8080,
                               u"user<1>",     u"pa\"ss&word'"};

class ProvisionTest : public DestinationFixture {
protected:
    // Hands the file to xmllint through the shell; exit status 0 means that it parsed. The path
    // stands in single quotes, so it must not hold one itself. A machine without xmllint gives
    // false as well.
    bool wellFormed(const std::string& name) const {
        const std::string command = "xmllint --noout '" + device_.path() + "/" + name + "'";
        return std::system(command.c_str()) == 0;
    }

    // EnumNetworkDestinations fills two parallel lists, so the id and the name must match at the
    // same index; a known id under another name is not enough. The loop ends with the shorter
    // list.
    bool listedAs(const ConnectionId& id, const char* name) {
        Vector<ConnectionId> ids;
        StringList names;
        services().EnumNetworkDestinations(ids, names);
        for (int32_t i = 0; i < ids.size() && i < names.size(); ++i) {
            if (ids.get(i) == id && names.get(i).equals(String(name))) return true;
        }
        return false;
    }
};

TEST_F(ProvisionTest, TheNewNetworkIsProvisionedByAWellFormedDocumentAndThenListed) {
    configureAccessPoint(kProxied);
    ConnectionId destination;
    ASSERT_TRUE(services().ProvisionAccessPoint(destination));
    EXPECT_FALSE(destination.isNull());
    EXPECT_FALSE(WinSysServices::isBuiltInDestination(destination));

    // Processed documents are numbered from 0001 for each fresh device, which is why the first one
    // provisioned in a test is found under this name.
    const std::string document = deviceFile("provisioning/processed/0001.xml");
    ASSERT_FALSE(document.empty());
    EXPECT_TRUE(wellFormed("provisioning/processed/0001.xml")) << document;
    EXPECT_NE(document.find("value=\"proxy.example:8080\""), std::string::npos) << document;
    EXPECT_NE(document.find("value=\"pa&quot;ss&amp;word&apos;\""), std::string::npos);
    EXPECT_NE(document.find("value=\"user&lt;1&gt;\""), std::string::npos);

    // The device holds the network, its GPRS entry and its proxy.
    EXPECT_TRUE(listedAs(destination, "Kelvor GPRS"));
    const auto entries = WinSysServices::queryGprsEntries();
    // Asserted rather than expected, because the lines below read entries[0].
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].id, destination);
    EXPECT_EQ(entries[0].name, u"Kelvor GPRS");
    std::u16string proxy;
    EXPECT_TRUE(WinSysServices::queryProxy(destination, nullptr, nullptr, proxy));
    EXPECT_EQ(proxy, u"proxy.example:8080");
    // And the chosen network is valid under its configured name.
    choose(destination);
    EXPECT_TRUE(services().IsConfiguredDestinationValid());
}

TEST_F(ProvisionTest, WithoutTheProxyFlagTheNetworkHasNoProxy) {
    AccessPointItem item = kProxied;
    // Only the flag is cleared while the proxy's host and port stay filled in, so it is the flag
    // alone that decides whether a proxy is written.
    item.proxy = false;
    configureAccessPoint(item);
    ConnectionId destination;
    ASSERT_TRUE(services().ProvisionAccessPoint(destination));
    const std::string document = deviceFile("provisioning/processed/0001.xml");
    EXPECT_EQ(document.find("CM_ProxyEntries"), std::string::npos) << document;
    EXPECT_TRUE(listedAs(destination, "Kelvor GPRS"));
    std::u16string proxy;
    EXPECT_FALSE(WinSysServices::queryProxy(destination, nullptr, nullptr, proxy));
}

// The length of the document without a password is measured first, then the password is grown to
// meet the limit exactly. This works because the sample is plain ASCII and 'p' needs no escaping:
// each added character lengthens the document by one unit and the file by one byte.
TEST_F(ProvisionTest, ADocumentFillsItsBufferToTheLastUnitAndNoFurther) {
    AccessPointItem item = kProxied;
    item.password.clear();
    configureAccessPoint(item);
    ConnectionId destination;
    ASSERT_TRUE(services().ProvisionAccessPoint(destination));
    const size_t bare = deviceFile("provisioning/processed/0001.xml").size();
    // The buffer holds 8192 units, the terminating NUL among them.
    ASSERT_LT(bare, 8191u);
    // The assertion above keeps this unsigned subtraction from wrapping. With a bare document of
    // 1000 units, for example, the password gets 7191 characters, and 8191 units plus the NUL fill
    // the 8192.
    item.password = std::u16string(8191 - bare, u'p');
    configureAccessPoint(item);
    ASSERT_TRUE(services().ProvisionAccessPoint(destination));
    EXPECT_EQ(deviceFile("provisioning/processed/0002.xml").size(), 8191u);

    // One character more makes 8192 units, which leaves no room for the terminating NUL.
    item.password += u'p';
    configureAccessPoint(item);
    // The destination still holds the id from the successful call, so the comparison below shows
    // that a failed call leaves its output argument untouched.
    const ConnectionId before = destination;
    EXPECT_FALSE(services().ProvisionAccessPoint(destination));
    EXPECT_EQ(destination, before);
    EXPECT_TRUE(deviceFile("provisioning/processed/0003.xml").empty());
}

TEST_F(ProvisionTest, AFailedProvisioningChoosesNothing) {
    struct Case {
        const char* name;
        AccessPointItem item;
        std::string networksFile;  // what the device holds of its networks, when not empty
    };
    AccessPointItem control = kProxied;
    // U+0001 has no place in an XML 1.0 document, not even as a character reference, so no
    // document can be made for this name.
    control.network = u"Line\x01";
    const Case cases[] = {
        {"a name holding a control character", control, ""},
        {"the device does not take the document", kProxied, "<wap-provisioningdoc>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The framework sets the fixture up once per test, not per case. Tearing down first
        // releases the set-up before it, and the SetUp of the last case is matched by the
        // framework's own TearDown.
        TearDown();
        SetUp();
        if (!c.networksFile.empty()) {
            // The element is never closed, so the device's stored networks are not well-formed
            // XML. The file has to be written after SetUp, into the device that this case uses.
            ASSERT_TRUE(writeDevice("provisioning/CM_Networks.xml", c.networksFile));
        }
        configureAccessPoint(c.item);
        // Starting from a real id rather than a null one lets the check notice a destination that
        // was cleared as well as one that was replaced.
        const ConnectionId before = connectionIdOf(kFirstNetwork);
        ConnectionId destination = before;
        EXPECT_FALSE(services().ProvisionAccessPoint(destination));
        EXPECT_EQ(destination, before);
        EXPECT_FALSE(std::filesystem::exists(device_.path() + "/provisioning/processed"));
    }
}

TEST(ProvisioningDocumentTest, ValuesAreEscapedOrRefused) {
    struct Case {
        std::u16string value;
        bool carried;
        std::u16string escaped;
    };
    // Tab, line feed and carriage return must become numeric references, because an XML parser
    // turns the bare characters into spaces inside an attribute value. A surrogate pair passes
    // unchanged as two units, while half a pair or U+FFFE refuses the whole value.
    const Case cases[] = {
        {u"plain \u00e9", true, u"plain \u00e9"},
        {u"<a href='x'>&\"", true, u"&lt;a href=&apos;x&apos;&gt;&amp;&quot;"},
        {u"tab\tline\ncr\r", true, u"tab&#9;line&#10;cr&#13;"},
        {u"pair \U0001F600", true, u"pair \U0001F600"},
        {u"bell\a", false, u""},
        {std::u16string(u"high ") + char16_t(0xd800), false, u""},
        {std::u16string(u"low ") + char16_t(0xdc00) + u"x", false, u""},
        {std::u16string(u"non-character ") + char16_t(0xfffe), false, u""},
    };
    for (const Case& c : cases) {
        std::u16string out;
        EXPECT_EQ(ProvisioningDocument::escape(c.value, out), c.carried);
        // The output is compared only for values that are carried; what a refused value leaves in
        // it is not part of the contract checked here.
        if (c.carried) {
            EXPECT_EQ(out, c.escaped);
        }
    }
}

TEST(ProvisioningDocumentTest, ADestIdOfFortyCharactersIsReadAndALongerOneIsLeftOut) {
    // The cellular part comes before the DestId parameter here, the reverse of the order in the
    // next test, so the reader may not depend on either order.
    const auto entry = [](const std::u16string& name, const std::u16string& destId) {
        return u"<characteristic type=\"" + name +
               u"\"><characteristic type=\"DevSpecificCellular\"/><parm name=\"DestId\" "
               u"value=\"" +
               destId + u"\"/></characteristic>";
    };
    const std::u16string forty(40, u'a');
    const std::u16string answer = u"<wap-provisioningdoc><characteristic type=\"CM_GPRSEntries\">" +
                                  entry(u"Forty", forty) + entry(u"Longer", forty + u"b") +
                                  u"</characteristic></wap-provisioningdoc>";
    const auto entries = ProvisioningDocument::gprsEntries(answer);
    // The 41-character id drops its whole entry instead of being shortened, since a cut id would
    // name another network. An overlong name, by contrast, is cut and its entry kept.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, u"Forty");
    EXPECT_EQ(entries[0].destId, forty);
}

TEST(ProvisioningDocumentTest, AnAnswerYieldsTheEntriesOfItsFirstGprsList) {
    // An entry of the list: its name, then its DestId parameter and its cellular part.
    const auto entry = [](const std::u16string& name, const std::u16string& destId) {
        return u"<characteristic type=\"" + name + u"\"><parm name=\"DestId\" value=\"" + destId +
               u"\"/><characteristic type=\"DevSpecificCellular\"/></characteristic>";
    };
    const std::u16string open = u"<wap-provisioningdoc><characteristic type=\"CM_GPRSEntries\">";
    // Closes both the list and the document, so a case that adds a second list has to close the
    // first one itself.
    const std::u16string close = u"</characteristic></wap-provisioningdoc>";
    struct Case {
        const char* name;
        std::u16string answer;
        std::vector<std::pair<std::u16string, std::u16string>> entries;  // name, DestId
    };
    // In the damaged case the quote opened before B runs on to the next quote, inside the start
    // tag of C, so neither B nor C can be read as an entry. An entry without DevSpecificCellular
    // is skipped although it has a DestId.
    const Case cases[] = {
        {"two entries in order, references decoded",
         u"<?xml version=\"1.0\"?><!-- the device's answer -->" + open +
             entry(u"Op &amp; Co", u"{1}") + entry(u"Caf&#xE9; &#x1F600;", u"{2}") + close,
         {{u"Op & Co", u"{1}"}, {u"Caf\u00e9 \U0001F600", u"{2}"}}},
        {"an entry without its cellular part",
         open + u"<characteristic type=\"Wifi\"><parm name=\"DestId\" value=\"{3}\"/>"
                u"</characteristic>" + entry(u"B", u"{4}") + close,
         {{u"B", u"{4}"}}},
        {"entries before the list do not count",
         u"<wap-provisioningdoc>" + entry(u"Early", u"{5}") +
             u"<characteristic type=\"CM_GPRSEntries\">" + entry(u"Late", u"{6}") + close,
         {{u"Late", u"{6}"}}},
        {"only the first list counts",
         u"<wap-provisioningdoc><characteristic type=\"CM_GPRSEntries\">" + entry(u"A", u"{7}") +
             u"</characteristic><characteristic type=\"CM_GPRSEntries\">" + entry(u"B", u"{8}") +
             close,
         {{u"A", u"{7}"}}},
        {"reading stops at the damage, what came before stays",
         open + entry(u"A", u"{9}") + u"<characteristic type=\"B>" + entry(u"C", u"{10}") + close,
         {{u"A", u"{9}"}}},
        {"markup inside character data is text, and reading goes on after it",
         open + entry(u"A", u"{11}") + u"<![CDATA[" + entry(u"Ghost", u"{12}") + u"]]>" +
             entry(u"B", u"{14}") + close,
         {{u"A", u"{11}"}, {u"B", u"{14}"}}},
        {"a name past 128 characters is cut", open + entry(std::u16string(130, u'n'), u"{13}") + close,
         {{std::u16string(128, u'n'), u"{13}"}}},
        {"not XML", u"CM_GPRSEntries", {}},
        {"empty", u"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<std::u16string, std::u16string>> read;
        for (const ProvisioningDocument::GprsEntry& found : ProvisioningDocument::gprsEntries(c.answer)) {
            read.emplace_back(found.name, found.destId);
        }
        // Comparing whole vectors also checks the order of the entries and that there are no extra
        // ones.
        EXPECT_EQ(read, c.entries);
    }
}

// The request queue's owner in the program: the platform's services and the user's settings.
class PlatformQueueOwner final : public NetworOwner {
public:
    // Services and settings are kept by reference and must outlive this owner.
    PlatformQueueOwner(WinSysServices& services, Settings& settings)
        : services_(services), settings_(settings), scheduler_(services) {}

    NetworkServices& network() override { return services_; }
    TimeServices& time() override { return services_; }
    Scheduler& scheduler() override { return scheduler_; }
    const NetConfigReader& netConfig() const override { return config_; }
    // Counts the calls and declines, so the test can show that the queue got by without asking for
    // a connection.
    bool chooseConnection() override {
        ++choices;
        return false;
    }
    void provisionConnection() override { (void)settings_.applyConnectionChoice(); }

    int32_t choices = 0;

private:
    WinSysServices& services_;
    Settings& settings_;
    Scheduler scheduler_;
    testing::TableConfigReader config_;
};

TEST_F(ProvisionTest, AFreshDeviceReachesTheServerOverTheInternetNetwork) {
    // Braces are needed: with parentheses this line would declare a function instead of a server.
    NavServer server{ServerOptions()};
    const int32_t port = server.start();
    ASSERT_GT(port, 0);

    // Settings over the platform start with the destination that the platform chooses for
    // the default configuration.
    Settings settings(core_->customization, services(), services(), nullptr);
    EXPECT_EQ(settings.connection(), connectionIdOf(IID_DestNetInternet));
    // The null id wipes out what the constructor chose, so the next call has to make the choice
    // again by itself.
    settings.setConnection(ConnectionId());
    ASSERT_TRUE(settings.applyConnectionChoice());
    EXPECT_EQ(settings.connection(), connectionIdOf(IID_DestNetInternet));
    // The program's requests go over the connection of the core's settings.
    choose(settings.connection());

    PlatformQueueOwner owner(services(), settings);
    auto manager = std::make_unique<NetworManager>(
        owner, String(("http://127.0.0.1:" + std::to_string(port)).c_str()), 1, 45000, 900000);
    // The scheduler works on the manager by reference, so the manager must stay alive for as long
    // as passes are run.
    owner.scheduler().addTask(*manager, NetworManager::kTaskPriority);
    testing::RecordingListener listener;
    {
        // The block ends the lock before waitUntil, which takes the same lock for each poll.
        std::lock_guard<GlobalLock> lock(WinApplication::globalLock());
        manager->submit(SharedRef<ServerMessage>(std::make_unique<ServerRequest>()), &listener, 50);
    }
    // Polling also drives the work: each round runs one scheduler pass under the lock and then
    // looks for "done" as the latest event.
    EXPECT_TRUE(waitUntil([&] {
        (void)owner.scheduler().runPass();
        return !listener.events.empty() && listener.events.back() == "done";
    }));
    EXPECT_EQ(owner.choices, 0);
    ASSERT_FALSE(listener.events.empty());
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(listener.events.front().rfind("answer 11 ", 0), 0u) << listener.events.front();
    EXPECT_EQ(server.requestLog().size(), 1u);
    EXPECT_NE(
        deviceFile("log.txt").find("connmgr: establish {436EF144-B4FB-4863-A041-8F905A62C572}"),
        std::string::npos);
    {
        // The manager goes under the application's lock, and the lock is released again before the
        // wait below.
        std::lock_guard<GlobalLock> lock(WinApplication::globalLock());
        manager.reset();
    }
    // Request workers may still be finishing after the manager is gone; waiting for the count to
    // reach 0 keeps them from running on into the fixture's teardown.
    EXPECT_TRUE(waitUntil([] { return HttpRequestState::runningWorkers() == 0; }));
}

}  // namespace
}  // namespace kelvor
