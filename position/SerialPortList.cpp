/*
 * Walks the subkeys of the built-in driver key and reads prefix, index and friendly name from
 * each. A key that passes the checks becomes a port name and a label, which go to the caller's
 * function at once; nothing is stored. If the parent key cannot be opened or counted, the function
 * is never called.
 */
#include "position/SerialPortList.h"

#include <windows.h>

#include <string>

#include "position/OpenRegistryKey.h"

namespace kelvor {
namespace {

constexpr char16_t kBuiltInKey[] = u"\\Drivers\\BuiltIn";
constexpr DWORD kFriendlyNameBytes = 255;

String toString(const std::u16string& text) { return String(text.c_str()); }

}  // namespace

void SerialPortList::enumeratePorts(const PortTaker& take) {
    const OpenRegistryKey builtIn(HKEY_LOCAL_MACHINE, kBuiltInKey);
    DWORD subkeys = 0;
    if (!builtIn.isOpen() ||
        RegQueryInfoKeyW(builtIn.get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr,
                         nullptr, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
        return;
    }
    for (DWORD index = 0; index < subkeys; ++index) {
        char16_t name[kMaxKeyNameChars + 1] = {};
        // Set anew for each key, because the call replaces the buffer size with the length of the
        // name it found.
        DWORD nameChars = kMaxKeyNameChars + 1;
        if (RegEnumKeyExW(builtIn.get(), index, name, &nameChars, nullptr, nullptr, nullptr,
                          nullptr) != ERROR_SUCCESS) {
            // One unreadable key does not end the list.
            continue;
        }
        const std::u16string path = std::u16string(kBuiltInKey) + u"\\" + name;
        const OpenRegistryKey driver(HKEY_LOCAL_MACHINE, path.c_str());
        DWORD portIndex = 0;
        const std::u16string prefix = driver.text(u"Prefix", kMaxPrefixBytes);
        if (!driver.number(u"Index", portIndex) || prefix != u"COM") {
            continue;
        }
        const std::string digits = std::to_string(static_cast<int32_t>(portIndex));  // "%d"
        // Prefix "COM" and index 3 give "COM3:".
        std::u16string port = prefix + std::u16string(digits.begin(), digits.end()) + u":";
        const std::u16string friendly = driver.text(u"FriendlyName", kFriendlyNameBytes);
        const std::u16string label = friendly.empty() ? port : friendly + u" (" + port + u")";
        // The caller's false ends the listing, so it can stop early.
        if (!take(toString(label), toString(port))) {
            return;
        }
    }
}

}  // namespace kelvor
