// The stand-in of the Contacts application as a user runs it: it registers the Contacts
// extension's library, lists the device's contacts, builds a contact's menus with every
// extension the registry names (loaded through COM, never linked) and runs an item by its text,
// printing the extension's result code.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/PlatformRun.h"
#include "tests/support/TempDeviceFolder.h"

namespace kelvor {
namespace {

namespace fs = std::filesystem;

// Guard times only: a sanitized host on a loaded machine ends well within them.
constexpr int kHostLimitMs = 60000;
constexpr int kRequestLimitMs = 60000;
constexpr char kOutlookClass[] = "{05058F23-20BE-11D2-8F18-0000F87A4335}";

std::string serverEntry(const std::string& clsid, const std::string& path) {
    return "[HKEY_CLASSES_ROOT\\CLSID\\" + clsid + "\\InprocServer32]\n\"\"=\"" + path + "\"\n";
}

class ContactsHostTest : public ::testing::Test {
protected:
    struct Outcome {
        int exitCode = -1;
        std::string output;  // standard output and error
    };

    void SetUp() override {
        ASSERT_FALSE(device_.path().empty());
        root_ = fs::path(device_.path()) / "root";
        fs::create_directories(root_);
        ASSERT_TRUE(device_.write(
            "contacts.txt",
            "contact 17\nfirst Anna\nlast Berg\nhome street Main Street\nhome city Springfield\n"
            "home postal 4711\n"
            "contact 18\nfirst Ben\nwork city Shelbyville\nwork street Elm Road\n"
            "other city Ogdenville\n"));
        ASSERT_TRUE(device_.write("registry.txt", serverEntry(kOutlookClass, KELVOR_POCKET_OUTLOOK)));
    }

    Outcome host(const std::vector<std::string>& args) {
        std::vector<std::string> command{KELVOR_CONTACTSHOST};
        command.insert(command.end(), args.begin(), args.end());
        const fs::path output = fs::path(device_.path()) / ("host" + std::to_string(++runs_) + ".out");
        ChildProcess child(command,
                           {"KELVOR_DEVICE=" + device_.path(), "KELVOR_ROOT=" + root_.string(),
                            "KELVOR_TEST_READER_OUT=" + requestsFile().string(),
                            "KELVOR_TEST_READER_DELAY_MS=0"},
                           output.string());
        Outcome outcome;
        if (child.started() && child.wait(kHostLimitMs)) {
            outcome.exitCode = child.exitCode();
        }
        outcome.output = child.output();
        return outcome;
    }
    fs::path requestsFile() const { return fs::path(device_.path()) / "requests.txt"; }

    TempDeviceFolder device_;
    fs::path root_;
    int runs_ = 0;
};

TEST_F(ContactsHostTest, ARegisteredExtensionFillsBothMenusUntilItIsUnregistered) {
    // An extension registered before whose library is gone is left out of the menu.
    ASSERT_TRUE(device_.write(
        "registry.txt",
        serverEntry(kOutlookClass, KELVOR_POCKET_OUTLOOK) +
            serverEntry("{00000000-0000-0000-0000-0000000000AB}", "/nonexistent/lib.so") +
            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Shell\\Extensions\\ContextMenus\\Contacts"
            "\\Main_ContextMenu\\{00000000-0000-0000-0000-0000000000AB}]\n"));
    // A path relative to where the host runs is registered as the absolute path it names, which
    // every later process finds.
    const Outcome registered =
        host({"register", fs::relative(KELVOR_CONTACTS_MENU).string()});
    EXPECT_EQ(registered.exitCode, 0);
    EXPECT_EQ(registered.output, "0\n");

    const Outcome context = host({"menu", "17"});
    EXPECT_EQ(context.exitCode, 0);
    EXPECT_NE(context.output.find("contactshost: extension {00000000-0000-0000-0000-0000000000AB} "
                                  "left out (0x"),
              std::string::npos)
        << context.output;
    EXPECT_NE(context.output.find("Navigate to Other\t102\tgreyed\nNavigate to Home\t101\tenabled\n"
                                  "Navigate to Work\t100\tgreyed\n"),
              std::string::npos)
        << context.output;
    // The soft key's menu has the other class id, whose object is the same; a hex object id.
    const Outcome softkey = host({"menu", "0x12", "softkey"});
    EXPECT_EQ(softkey.exitCode, 0);
    EXPECT_EQ(softkey.output,
              "Navigate to Other\t102\tenabled\nNavigate to Home\t101\tgreyed\n"
              "Navigate to Work\t100\tenabled\n");

    const Outcome unregistered = host({"unregister", KELVOR_CONTACTS_MENU});
    EXPECT_EQ(unregistered.exitCode, 0);
    EXPECT_EQ(unregistered.output, "0\n");
    const Outcome empty = host({"menu", "18", "softkey"});
    EXPECT_EQ(empty.exitCode, 0);
    EXPECT_EQ(empty.output, "");
}


TEST_F(ContactsHostTest, AnItemRunsByItsTextAndItsResultCodeIsPrinted) {
    ASSERT_EQ(host({"register", KELVOR_CONTACTS_MENU}).exitCode, 0);

    // What a user cannot choose runs nothing.
    struct Case {
        const char* text;
        const char* output;
    };
    const Case refused[] = {
        {"Navigate to Work", "contactshost: \"Navigate to Work\" is greyed\n"},
        {"navigate to home", "contactshost: the menu has no item \"navigate to home\"\n"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.text);
        const Outcome outcome = host({"invoke", "17", c.text});
        EXPECT_EQ(outcome.exitCode, 1);
        EXPECT_EQ(outcome.output, c.output);
    }
    // No program to start: the request was not delivered.
    const Outcome undelivered = host({"invoke", "17", "Navigate to Home"});
    EXPECT_EQ(undelivered.exitCode, 1);
    EXPECT_EQ(undelivered.output, "0x80004005\n");

    // The program's executable in its root: the shell starts it and it reads the request.
    fs::copy_file(KELVOR_REQUEST_READER, root_ / "kelvornav");
    const Outcome delivered = host({"invoke", "17", "Navigate to Home"});
    EXPECT_EQ(delivered.exitCode, 0);
    EXPECT_EQ(delivered.output, "0\n");
    const std::string request =
        "VERSION=1.0|ACTION=NAVIGATE|CITY=Springfield|STREET=Main Street|ZIP_CODE=4711|\n";
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kRequestLimitMs);
    while (PlatformRun::readText(requestsFile()) != request &&
           std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(PlatformRun::readText(requestsFile()), request);
    // The program's output is its own, not the host's.
    EXPECT_EQ(PlatformRun::readText(fs::path(device_.path()) / "program.out"), "ready\n");
}

TEST_F(ContactsHostTest, ContactsListsTheStoreWithTheirAddresses) {
    const Outcome listed = host({"contacts"});
    EXPECT_EQ(listed.exitCode, 0);
    EXPECT_EQ(listed.output,
              "17 Anna Berg\n  home: Main Street, Springfield, 4711\n"
              "18 Ben\n  work: Elm Road, Shelbyville\n  other: Ogdenville\n");
}

TEST_F(ContactsHostTest, ACommandLineThatNamesNoCommandShowsTheUsage) {
    const std::vector<std::string> cases[] = {
        {},
        {"menu"},
        {"menu", "0"},
        {"menu", "017x"},
        {"menu", "0x80000000"},
        {"menu", "17", "other"},
        {"invoke", "17"},
        {"register"},
        {"contacts", "17"},
    };
    for (const std::vector<std::string>& args : cases) {
        SCOPED_TRACE(args.empty() ? "" : args.back());
        const Outcome outcome = host(args);
        EXPECT_EQ(outcome.exitCode, 2);
        EXPECT_EQ(outcome.output.rfind("usage: contactshost", 0), 0u) << outcome.output;
    }
    // A library that does not load registers nothing.
    const Outcome missing = host({"register", "/nonexistent/lib.so"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.output.rfind("contactshost: cannot load /nonexistent/lib.so", 0), 0u)
        << missing.output;
}

}  // namespace
}  // namespace kelvor
