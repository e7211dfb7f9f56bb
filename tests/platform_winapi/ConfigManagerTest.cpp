// The stand-in's configuration manager on a fresh device folder: documents that change the
// device add their settings to what it holds (and the connection manager then lists a new
// network), and a damaged document changes nothing.
#include <cfgmgrapi.h>
#include <connmgr.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/Utf8.h"
#include "tests/support/TempDeviceFolder.h"

namespace kelvor {
namespace {

class ConfigManagerTest : public ::testing::Test {
protected:
    // Processes the document; its result, the answer in answer.
    HRESULT process(const std::string& document, std::string* answer = nullptr) {
        LPWSTR out = nullptr;
        const HRESULT result = DMProcessConfigXML(wideOf(document).c_str(), CFGFLAG_PROCESS, &out);
        if (answer != nullptr) *answer = out == nullptr ? std::string() : utf8Of(out);
        delete[] out;
        return result;
    }

    std::string deviceFile(const std::string& name) const {
        std::ifstream file(device_.path() + "/" + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

    // The names of the networks the connection manager lists, in order.
    std::vector<std::string> networks() const {
        std::vector<std::string> names;
        CONNMGR_DESTINATION_INFO info;
        for (int i = 0; ConnMgrEnumDestinations(i, &info) == S_OK; ++i) {
            names.push_back(utf8Of(info.szDescription));
        }
        return names;
    }

    TempDeviceFolder device_;
};

std::string network(const std::string& name, const std::string& id) {
    return "<characteristic type=\"" + name + "\"><parm name=\"DestId\" value=\"" + id +
           "\"/></characteristic>";
}

std::string networksDocument(const std::string& networks) {
    return "<wap-provisioningdoc><characteristic type=\"CM_Networks\">" + networks +
           "</characteristic></wap-provisioningdoc>";
}

TEST_F(ConfigManagerTest, ProcessedNetworksAreListedAfterThoseOfTheConnectionManagerFile) {
    ASSERT_TRUE(device_.write("connmgr.txt",
                              "destination {11111111-2222-3333-4444-555555555555} Work GPRS\n"));
    const std::string first =
        networksDocument(network("A &amp; B", "{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}"));
    std::string answer;
    ASSERT_EQ(process(first, &answer), S_OK);
    EXPECT_EQ(answer, first);
    // The same network again replaces what the device held of it; another one is added.
    ASSERT_EQ(
        process(networksDocument(network("A &amp; B", "{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEF}") +
                                 network("C", "{CCCCCCCC-BBBB-CCCC-DDDD-EEEEEEEEEEEE}"))),
        S_OK);
    EXPECT_EQ(networks(), (std::vector<std::string>{"Work GPRS", "A & B", "C"}));
    CONNMGR_DESTINATION_INFO info;
    ASSERT_EQ(ConnMgrEnumDestinations(1, &info), S_OK);
    EXPECT_EQ(info.guid.Data4[7], 0xef);
    // Each document is kept as it came.
    EXPECT_EQ(deviceFile("provisioning/processed/0001.xml"), first);
    EXPECT_FALSE(deviceFile("provisioning/processed/0002.xml").empty());
    // The query answers what the device holds.
    ASSERT_EQ(process("<wap-provisioningdoc><characteristic-query type=\"CM_Networks\"/>"
                      "</wap-provisioningdoc>",
                      &answer),
              S_OK);
    EXPECT_NE(answer.find("{CCCCCCCC-BBBB-CCCC-DDDD-EEEEEEEEEEEE}"), std::string::npos);
}

TEST_F(ConfigManagerTest, ALongConnectionManagerFileWithWindowsLineEndsIsReadToItsEnd) {
    std::string text = "destination {11111111-2222-3333-4444-555555555555} Work GPRS\r\n";
    while (text.size() < 100 * 1024) {
        text += "note a line the connection manager does not know\r\n";
    }
    text += "destination {11111111-2222-3333-4444-555555555556} Last\r\n";
    ASSERT_TRUE(device_.write("connmgr.txt", text));
    EXPECT_EQ(networks(), (std::vector<std::string>{"Work GPRS", "Last"}));
}

TEST_F(ConfigManagerTest, ADamagedDocumentChangesNothing) {
    const std::string good = network("N", "{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}");
    const char* const cases[] = {
        "",
        "not a document",
        "<other><characteristic type=\"CM_Networks\"/></other>",
        "<wap-provisioningdoc><parm name=\"x\" value=\"1\"/></wap-provisioningdoc>",
        "<wap-provisioningdoc><characteristic type=\"../CM_Networks\"/></wap-provisioningdoc>",
        "<wap-provisioningdoc><characteristic type=\"CM_Networks\"></wap-provisioningdoc>",
        ("<wap-provisioningdoc><characteristic type=\"CM_Networks\" value=\"&bogus;\"/>"
         "</wap-provisioningdoc>"),
        "<wap-provisioningdoc/><wap-provisioningdoc/>",
    };
    for (const char* document : cases) {
        SCOPED_TRACE(document);
        std::string answer = "untouched";
        EXPECT_NE(process(document, &answer), S_OK);
        EXPECT_TRUE(answer.empty());
    }
    // Nesting past the reader's depth is refused too, without a stack to match it.
    std::string deep = "<wap-provisioningdoc>";
    for (int i = 0; i < 100000; ++i) deep += "<characteristic type=\"CM_Networks\">";
    EXPECT_NE(process(deep), S_OK);
    EXPECT_FALSE(std::filesystem::exists(device_.path() + "/provisioning"));
    EXPECT_TRUE(networks().empty());
    // A document that changes two lists, one of which the device holds damaged, changes
    // neither.
    std::filesystem::create_directories(device_.path() + "/provisioning");
    ASSERT_TRUE(device_.write("provisioning/CM_GPRSEntries.xml", "<wap-provisioningdoc>"));
    EXPECT_NE(process("<wap-provisioningdoc><characteristic type=\"CM_Networks\">" + good +
                      "</characteristic><characteristic type=\"CM_GPRSEntries\">" + good +
                      "</characteristic></wap-provisioningdoc>"),
              S_OK);
    EXPECT_TRUE(networks().empty());
    EXPECT_FALSE(std::filesystem::exists(device_.path() + "/provisioning/processed"));
    EXPECT_FALSE(std::filesystem::exists(device_.path() + "/provisioning/CM_Networks.xml"));
}

}  // namespace
}  // namespace kelvor
