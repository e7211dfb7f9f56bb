// Reads arbitrary bytes as the files of the stand-in's device folder that a user edits by hand:
// the first byte picks the registry ("registry.txt"), the screen ("display.txt") or the ports
// and Bluetooth devices ("ports.txt"). What is read stays within each file's limits, and a
// registry that is refused leaves the tree that was loaded before.
#include "platform/winapi/src/DeviceFolder.h"
#include "platform/winapi/src/RegistryFile.h"

#include <winreg.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace kelvor;

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// The fuzzer's own device folder, made once for the process and removed at its end.
class Folder {
public:
    Folder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "fuzz_device_XXXXXX").string();
        check(mkdtemp(pattern.data()) != nullptr);
        root = pattern;
        check(setenv("KELVOR_DEVICE", pattern.c_str(), 1) == 0);
    }
    ~Folder() {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    void write(const char* name, const std::string& text) const {
        std::ofstream out(root / name, std::ios::binary | std::ios::trunc);
        out << text;
        check(out.good());
    }

    std::filesystem::path root;
};

void checkKey(const RegistryKey& key, size_t depth) {
    check(depth <= RegistryFile::kMaxDepth);
    check(key.name.size() <= RegistryFile::kMaxKeyName);
    for (const RegistryValue& value : key.values) {
        check(value.name.size() <= RegistryFile::kMaxValueName);
        check(value.type == REG_SZ || value.type == REG_DWORD || value.type == REG_BINARY);
        if (value.type == REG_DWORD) {
            check(value.data.size() == 4);
        }
    }
    for (const auto& subkey : key.subkeys) {
        check(subkey != nullptr);
        checkKey(*subkey, depth + 1);
    }
}

void readRegistry(const Folder& folder, const std::string& text) {
    folder.write("registry.txt", text);
    auto before = std::make_shared<std::vector<RegistryKey>>(1);
    std::shared_ptr<const std::vector<RegistryKey>> roots = before;
    const bool loaded = RegistryFile::load(roots);
    std::vector<RegistryKey> parsed;
    check(RegistryFile::parse(text, parsed) == loaded);
    if (!loaded) {
        check(roots == before);
        return;
    }
    check(roots->size() == static_cast<size_t>(RegistryFile::kRootCount));
    for (const RegistryKey& root : *roots) {
        checkKey(root, 0);
    }
}

void readDisplay(const Folder& folder, const std::string& text) {
    folder.write("display.txt", text);
    const DisplaySettings settings = DeviceFolder::display();
    check(settings.width >= 1 && settings.width <= 4096);
    check(settings.height >= 1 && settings.height <= 4096);
    check(settings.dpi >= 1 && settings.dpi <= 1000);
    check(settings.zoom >= 1 && settings.zoom <= 8);
}

void readPorts(const Folder& folder, const std::string& text, const std::string& name,
               uint64_t address) {
    folder.write("ports.txt", text);
    std::string target;
    if (DeviceFolder::findPort(name, target)) {
        check(!target.empty());
    }
    std::string host = "unset";
    uint16_t port = 0;
    if (DeviceFolder::findBluetooth(address, host, port)) {
        check(port != 0);
    } else {
        check(host == "unset" && port == 0);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > DeviceFolder::kMaxFileBytes) {
        return 0;
    }
    static Folder folder;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 3) {
        case 0:
            readRegistry(folder, text);
            break;
        case 1:
            readDisplay(folder, text);
            break;
        default: {
            // The port and the device asked for are the first ones the file names, when it
            // names any, so that the matching lines are reached.
            std::string name = "COM4:";
            uint64_t address = 0x000A3A58F310ull;
            const size_t port = text.find("port ");
            if (port != std::string::npos) {
                name = text.substr(port + 5, text.find_first_of(" \n", port + 5) - port - 5);
            }
            const size_t device = text.find("bluetooth ");
            if (device != std::string::npos) {
                const std::string word =
                    text.substr(device + 10, text.find_first_of(" \n", device + 10) - device - 10);
                (void)DeviceFolder::parseBluetoothAddress(word, address);
            }
            readPorts(folder, text, name, address);
            break;
        }
    }
    return 0;
}
