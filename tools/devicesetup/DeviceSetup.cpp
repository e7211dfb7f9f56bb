#include "tools/devicesetup/DeviceSetup.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/CustomizationDefaults.h"
#include "core/Settings.h"
#include "foundation/ByteStream.h"
#include "foundation/ConnectionId.h"
#include "foundation/String.h"
#include "platform/FileServices.h"
#include "platform/posix/PosixSysServices.h"

namespace kelvor {
namespace {

// Writes text as the whole of path; false when it cannot be written whole.
bool writeText(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    return !out.fail();
}

// The registry's quoting of a text value: \ and " escaped.
std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '\\' || c == '"') {
            out.push_back('\\');
        }
        out.push_back(c);
    }
    return out + "\"";
}

// The connection manager's Internet destination network, as its GUID lies in memory
// ({436EF144-B4FB-4863-A041-8F905A62C572}): the settings keep the chosen destination so.
ConnectionId internetDestination() {
    static constexpr uint8_t kBytes[ConnectionId::kSize] = {0x44, 0xF1, 0x6E, 0x43, 0xFB, 0xB4,
                                                            0x63, 0x48, 0xA0, 0x41, 0x8F, 0x90,
                                                            0x5A, 0x62, 0xC5, 0x72};
    ConnectionId id;
    std::memcpy(id.bytes(), kBytes, sizeof kBytes);
    return id;
}

bool readNumber(const char* text, int low, int high, int& value) {
    char* end = nullptr;
    const long number = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || number < low || number > high) {
        return false;
    }
    value = static_cast<int>(number);
    return true;
}

}  // namespace

const char* DeviceSetup::usage() {
    return "usage: devicesetup --root DIR --device DIR --server URL --player FILE"
           " [--outlook FILE] [--contacts FILE] [--width N] [--height N]\n"
           "  --root    the program root (its res/ is read, data/settings is written)\n"
           "  --device  the device folder (made when missing)\n"
           "  --server  the navigation server's URL, for example http://127.0.0.1:8080/\n"
           "  --player  the media player control's library, registered for its class\n"
           "  --outlook the Pocket Outlook application's library, registered for its class\n"
           "  --contacts a contacts store (see platform/winapi/src/DeviceFolder.h), copied as\n"
           "            the device's contacts.txt\n"
           "  --width, --height  the screen in pixels (240 x 320 unless given)\n";
}

bool DeviceSetup::parse(int argc, const char* const* argv, Options& options, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        if (i + 1 >= argc) {
            error = "missing value after " + flag;
            return false;
        }
        const char* value = argv[++i];
        if (flag == "--root") {
            options.root = value;
        } else if (flag == "--device") {
            options.device = value;
        } else if (flag == "--server") {
            options.serverUrl = value;
        } else if (flag == "--player") {
            options.mediaPlayer = value;
        } else if (flag == "--outlook") {
            options.outlook = value;
        } else if (flag == "--contacts") {
            options.contacts = value;
        } else if (flag == "--width" || flag == "--height") {
            int& size = flag == "--width" ? options.width : options.height;
            if (!readNumber(value, 1, 4096, size)) {
                error = "bad value for " + flag + ": " + value;
                return false;
            }
        } else {
            error = "unknown flag " + flag;
            return false;
        }
    }
    if (options.root.empty() || options.device.empty() || options.serverUrl.empty() ||
        options.mediaPlayer.empty()) {
        error = "--root, --device, --server and --player are all needed";
        return false;
    }
    return true;
}

bool DeviceSetup::run(std::string& error) const {
    return writeSettings(error) && writeDevice(error);
}

bool DeviceSetup::writeSettings(std::string& error) const {
    std::error_code failure;
    if (!std::filesystem::is_directory(options_.root + "/res", failure)) {
        error = "no res/ folder in " + options_.root;
        return false;
    }
    // The settings as the program makes them: its defaults over the root's configuration items,
    // then the installer's values: the server, the test drive, and the Internet destination as
    // the chosen connection (the one the device folder's connection manager has connected).
    PosixSysServices services(options_.root);
    CustomizationDefaults config;
    (void)config.loadCustomization(services);
    if (!nameServerInConfiguration(services, config)) {
        error = "cannot write " + options_.root + "/res/customization.bin";
        return false;
    }
    Settings settings(config, services, services, nullptr);
    settings.setText(Settings::kTagServerUrl, String(options_.serverUrl.c_str()));
    settings.setValue(Settings::kTagTestDrive, 1);
    settings.setConnection(internetDestination());
    settings.markDirty();
    if (!settings.save()) {
        error = "cannot write " + options_.root + "/data/settings";
        return false;
    }
    return true;
}

// The installation's configuration names the server too: a settings file that is lost or
// damaged is replaced by defaults that take their server from it, so the phone still reaches
// this server. The item goes after those there (the last of an item counts), once.
bool DeviceSetup::nameServerInConfiguration(FileServices& files,
                                            CustomizationDefaults& config) const {
    const String url(options_.serverUrl.c_str());
    if (config.text(CustomizationDefaults::kItemServerUrl).equals(url)) {
        return true;
    }
    const String path(kCustomizationPath);
    std::vector<uint8_t> bytes;
    const FileServices::ReadStatus status =
        files.readWholeFile(path, CustomizationDefaults::kMaxCustomizationBytes, bytes);
    if (status != FileServices::ReadStatus::kOk && status != FileServices::ReadStatus::kMissing) {
        return false;
    }
    ByteStream item(64);
    if (item.writeInt(CustomizationDefaults::kItemServerUrl) != ByteStream::kOk ||
        item.writeString(url) != ByteStream::kOk) {
        return false;
    }
    bytes.insert(bytes.end(), item.readPointer(), item.readPointer() + item.available());
    if (!files.replaceWholeFile(path, bytes.data(), static_cast<int32_t>(bytes.size()))) {
        return false;
    }
    return config.loadCustomization(files);
}

bool DeviceSetup::writeDevice(std::string& error) const {
    namespace fs = std::filesystem;
    const fs::path device(options_.device);
    std::error_code failure;
    fs::create_directories(device, failure);
    if (failure) {
        error = "cannot make the device folder " + options_.device;
        return false;
    }
    std::string registry = std::string("[HKEY_CLASSES_ROOT\\CLSID\\") + kPlayerClassId +
                           "\\InprocServer32]\n\"\"=" + quoted(options_.mediaPlayer) + "\n";
    if (!options_.outlook.empty()) {
        registry += std::string("[HKEY_CLASSES_ROOT\\CLSID\\") + kOutlookClassId +
                    "\\InprocServer32]\n\"\"=" + quoted(options_.outlook) + "\n";
    }
    // The device lists the Internet destination among its networks, and every connection to it
    // is connected.
    const std::string connections = "destination " + std::string(kInternetDestination) +
                                    " The Internet\nstatus " + std::to_string(kConnected) +
                                    "\nestablish 1\n";
    const std::string display = "width " + std::to_string(options_.width) + "\nheight " +
                                std::to_string(options_.height) + "\n";
    // The phone's identity: an equipment number and a subscriber of a test network. The device
    // has no GPS set-up of its own to offer, so nothing is written for one.
    const std::string phone = "imei 350123451234560\nimsi 001010123456789\n";
    // It is registered on that network, so its radio names a serving cell at once: a phone
    // without one keeps the program's window waiting about 9 s whenever it asks the server
    // where the phone is (places nearby, my position without a fix).
    const std::string cell = "mcc 1\nmnc 1\nlac 4660\ncell 513\n";
    const struct {
        const char* name;
        const std::string& text;
    } files[] = {{"registry.txt", registry},
                 {"connmgr.txt", connections},
                 {"display.txt", display},
                 {"phone.txt", phone},
                 {"cell.txt", cell}};
    for (const auto& file : files) {
        if (!writeText(device / file.name, file.text)) {
            error = "cannot write " + (device / file.name).string();
            return false;
        }
    }
    if (!options_.contacts.empty() &&
        !fs::copy_file(options_.contacts, device / "contacts.txt",
                       fs::copy_options::overwrite_existing, failure)) {
        error = "cannot copy the contacts store " + options_.contacts;
        return false;
    }
    return true;
}

}  // namespace kelvor
