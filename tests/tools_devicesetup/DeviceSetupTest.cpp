// The installer's step of a demo phone: the settings file as the program reads it back, the
// device folder's files, the refusals of a bad command line; and the build's runtime tree, whose
// version files say that its packs are the ones the stand-in server hands out.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/CustomizationDefaults.h"
#include "core/ResourceCategory.h"
#include "core/ResourceSync.h"
#include "core/Settings.h"
#include "foundation/ByteStream.h"
#include "foundation/String.h"
#include "platform/posix/PosixSysServices.h"
#include "tools/devicesetup/DeviceSetup.h"
#include "tools/navserver/PackStore.h"

namespace kelvor {
namespace {

namespace fs = std::filesystem;

std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct TempFolder {
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "kelvor-setup-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) path = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    std::string path;
};

TEST(DeviceSetupTest, WritesTheSettingsAndTheDeviceFolder) {
    TempFolder folder;
    ASSERT_FALSE(folder.path.empty());
    const std::string root = folder.path + "/root";
    fs::create_directories(root + "/res");
    DeviceSetup::Options options;
    options.root = root;
    options.device = folder.path + "/device";
    options.serverUrl = "http://127.0.0.1:4711/";
    options.mediaPlayer = "/opt/kelvor/lib\"player\".so";
    std::string error;
    ASSERT_TRUE(DeviceSetup(options).run(error)) << error;

    // The program's own reading of the file: the installer's values over the defaults.
    PosixSysServices services(root);
    CustomizationDefaults config;
    Settings settings(config, services, services, nullptr);
    ASSERT_TRUE(settings.loadSettingsFile());
    EXPECT_TRUE(settings.text(Settings::kTagServerUrl).equals("http://127.0.0.1:4711/"));
    EXPECT_EQ(settings.value(Settings::kTagTestDrive), 1);
    const uint8_t internet[] = {0x44, 0xF1, 0x6E, 0x43, 0xFB, 0xB4, 0x63, 0x48,
                                0xA0, 0x41, 0x8F, 0x90, 0x5A, 0x62, 0xC5, 0x72};
    EXPECT_EQ(std::memcmp(settings.connection().bytes(), internet, sizeof internet), 0);
    Settings defaults(config, services, services, nullptr);
    EXPECT_EQ(settings.value(Settings::kTagLanguagePack),
              defaults.value(Settings::kTagLanguagePack));
    EXPECT_EQ(settings.value(Settings::kTagUnits), defaults.value(Settings::kTagUnits));

    const fs::path device = options.device;
    EXPECT_EQ(readText(device / "registry.txt"),
              "[HKEY_CLASSES_ROOT\\CLSID\\{6BF52A52-394A-11D3-B153-00C04F79FAA6}\\InprocServer32]\n"
              "\"\"=\"/opt/kelvor/lib\\\"player\\\".so\"\n");
    EXPECT_EQ(readText(device / "connmgr.txt"),
              "destination {436EF144-B4FB-4863-A041-8F905A62C572} The Internet\nstatus 16\n"
              "establish 1\n");
    EXPECT_EQ(readText(device / "display.txt"), "width 240\nheight 320\n");
    EXPECT_EQ(readText(device / "phone.txt"), "imei 350123451234560\nimsi 001010123456789\n");
    // The test network's serving cell, which the phone's radio reports.
    EXPECT_EQ(readText(device / "cell.txt"), "mcc 1\nmnc 1\nlac 4660\ncell 513\n");
}

// The installation names the server in its configuration too: a damaged settings file is kept
// aside and its defaults still reach the installer's server; the configuration's other items
// stay, and a second set-up with the same server adds nothing.
TEST(DeviceSetupTest, ADamagedSettingsFileStillReachesTheInstallersServer) {
    TempFolder folder;
    ASSERT_FALSE(folder.path.empty());
    const std::string root = folder.path + "/root";
    fs::create_directories(root + "/res");
    PosixSysServices services(root);
    ByteStream name(64);
    ASSERT_EQ(name.writeInt(CustomizationDefaults::kItemTitle), ByteStream::kOk);
    ASSERT_EQ(name.writeString(String("Test Navigator")), ByteStream::kOk);
    ASSERT_TRUE(services.replaceWholeFile(String(DeviceSetup::kCustomizationPath),
                                          name.readPointer(), name.available()));
    DeviceSetup::Options options;
    options.root = root;
    options.device = folder.path + "/device";
    options.serverUrl = "http://127.0.0.1:4711/";
    options.mediaPlayer = "/p.so";
    std::string error;
    ASSERT_TRUE(DeviceSetup(options).run(error)) << error;
    const std::string configured = readText(root + "/res/customization.bin");
    ASSERT_TRUE(DeviceSetup(options).run(error)) << error;
    EXPECT_EQ(readText(root + "/res/customization.bin"), configured);

    std::ofstream(root + "/data/settings", std::ios::binary | std::ios::trunc) << "damaged";
    // The program's start: its configuration, then its settings.
    CustomizationDefaults config;
    ASSERT_TRUE(config.loadCustomization(services));
    EXPECT_TRUE(config.text(CustomizationDefaults::kItemTitle).equals("Test Navigator"));
    Settings settings(config, services, services, nullptr);
    EXPECT_FALSE(settings.loadSettingsFile());
    EXPECT_TRUE(settings.text(Settings::kTagServerUrl).equals("http://127.0.0.1:4711/"));
    EXPECT_EQ(readText(root + "/data/settings.bad"), "damaged");
}

TEST(DeviceSetupTest, RegistersThePocketOutlookApplicationAndLaysTheContactsStore) {
    TempFolder folder;
    ASSERT_FALSE(folder.path.empty());
    fs::create_directories(folder.path + "/root/res");
    const std::string store = "contact 1\nfirst Ann\n";
    std::ofstream(folder.path + "/contacts.in") << store;
    DeviceSetup::Options options;
    options.root = folder.path + "/root";
    options.device = folder.path + "/device";
    options.serverUrl = "http://127.0.0.1:4711/";
    options.mediaPlayer = "/p.so";
    options.outlook = "/o.so";
    options.contacts = folder.path + "/contacts.in";
    std::string error;
    ASSERT_TRUE(DeviceSetup(options).run(error)) << error;
    EXPECT_EQ(readText(options.device + "/registry.txt"),
              "[HKEY_CLASSES_ROOT\\CLSID\\{6BF52A52-394A-11D3-B153-00C04F79FAA6}\\InprocServer32]\n"
              "\"\"=\"/p.so\"\n"
              "[HKEY_CLASSES_ROOT\\CLSID\\{05058F23-20BE-11D2-8F18-0000F87A4335}\\InprocServer32]\n"
              "\"\"=\"/o.so\"\n");
    EXPECT_EQ(readText(options.device + "/contacts.txt"), store);

    // A store that cannot be read stops the set-up with its name.
    options.contacts = folder.path + "/missing.in";
    EXPECT_FALSE(DeviceSetup(options).run(error));
    EXPECT_NE(error.find("missing.in"), std::string::npos) << error;
}

TEST(DeviceSetupTest, ARootWithoutPacksIsRefused) {
    TempFolder folder;
    DeviceSetup::Options options;
    options.root = folder.path;
    options.device = folder.path + "/device";
    options.serverUrl = "http://127.0.0.1:1/";
    options.mediaPlayer = "/x.so";
    std::string error;
    EXPECT_FALSE(DeviceSetup(options).run(error));
    EXPECT_NE(error.find("no res/"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(folder.path + "/data/settings"));
    EXPECT_FALSE(fs::exists(options.device));
}

TEST(DeviceSetupTest, TheCommandLine) {
    struct Case {
        std::vector<const char*> args;
        bool ok;
        const char* error;
    } cases[] = {
        {{"--root", "r", "--device", "d", "--server", "u", "--player", "p", "--width", "480",
          "--height", "640", "--outlook", "o", "--contacts", "c"},
         true,
         ""},
        {{"--root", "r", "--device", "d", "--server", "u"}, false, "all needed"},
        {{"--root", "r", "--device"}, false, "missing value after --device"},
        {{"--root", "r", "--colour", "red"}, false, "unknown flag --colour"},
        {{"--root", "r", "--device", "d", "--server", "u", "--player", "p", "--width", "0"},
         false,
         "bad value for --width"},
        {{"--root", "r", "--device", "d", "--server", "u", "--player", "p", "--height", "9x"},
         false,
         "bad value for --height"},
    };
    for (const Case& c : cases) {
        std::vector<const char*> argv = {"devicesetup"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        DeviceSetup::Options options;
        std::string error;
        EXPECT_EQ(DeviceSetup::parse(static_cast<int>(argv.size()), argv.data(), options, error),
                  c.ok)
            << c.args.back();
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        if (c.ok) {
            EXPECT_EQ(options.width, 480);
            EXPECT_EQ(options.height, 640);
            EXPECT_EQ(options.mediaPlayer, "p");
            EXPECT_EQ(options.outlook, "o");
            EXPECT_EQ(options.contacts, "c");
        }
    }
}

// A phone laid from the build's tree finds every basic pack the tree holds current: its stored
// version is the one the stand-in server gives the same files.
TEST(RuntimeTreeTest, ThePacksCarryTheServersVersions) {
    const std::string root = KELVOR_RUNTIME_ROOT;
    const PackStore server(root + "/res", "");
    PosixSysServices files(root);
    ResourceSync sync(files);
    int32_t held = 0;
    for (const char* name : ResourceCategory::kBasicPacks) {
        const std::optional<PackStore::Pack> pack = server.find(name, "en");
        if (!pack) continue;
        ++held;
        EXPECT_TRUE(sync.readVersion(String(name)).equals(pack->version.c_str())) << name;
    }
    // The tree holds the sound pack and the countries at least.
    EXPECT_GE(held, 2);
}

}  // namespace
}  // namespace kelvor
