#pragma once
// The registry's stored form: the text file "registry.txt" in the device folder, read into a
// tree of keys. The text, UTF-8, one item a line:
//
//   [HKEY_LOCAL_MACHINE\Drivers\BuiltIn\GPSSerial]    a key (and its parents); the root is one
//                                                     of HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER,
//                                                     HKEY_CLASSES_ROOT, HKEY_USERS
//   "Prefix"="COM"                                    a text value (REG_SZ) of the key above
//   "Index"=dword:00000004                            a number (REG_DWORD), 1 to 8 hex digits
//   "Data"=hex:01,a0,ff                               bytes (REG_BINARY)
//
// In quoted names and texts, \\ stands for \ and \" for ". Empty lines and lines that start
// with ";" or "#" are skipped. Names compare without regard to ASCII case. Anything else makes
// the whole file unreadable.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kelvor {

struct RegistryValue {
    std::u16string name;
    uint32_t type = 0;
    std::vector<uint8_t> data;
};

struct RegistryKey {
    std::u16string name;
    std::vector<std::unique_ptr<RegistryKey>> subkeys;  // in the order written
    std::vector<RegistryValue> values;

    // The subkey or value of that name; null when there is none.
    const RegistryKey* findSubkey(const std::u16string& wanted) const;
    const RegistryValue* findValue(const std::u16string& wanted) const;
};

class RegistryFile {
public:
    // Windows' limits: key names of 255 units, value names of 16383 units.
    static constexpr size_t kMaxKeyName = 255;
    static constexpr size_t kMaxValueName = 16383;
    static constexpr size_t kMaxFileBytes = 1024 * 1024;
    static constexpr size_t kMaxDepth = 512;

    // The predefined roots, by their low bits (0x80000000 + index).
    static constexpr int32_t kRootCount = 4;

    // Reads the device folder's registry. A missing file gives an empty tree; false when the
    // file cannot be read or is not in the form above.
    [[nodiscard]] static bool load(std::shared_ptr<const std::vector<RegistryKey>>& roots);
    [[nodiscard]] static bool load(std::vector<RegistryKey>& roots);
    // The device folder's registry file as it stands, in a text of the file's own size; an
    // empty text when there is no file. False when it cannot be read or holds more than
    // kMaxFileBytes.
    [[nodiscard]] static bool readText(std::string& text);
    // Rewrites the device folder's registry whole with the tree (a new file renamed over the
    // old, so a reader sees one or the other); the caller holds the RegistryLock. False when it
    // cannot be written.
    [[nodiscard]] static bool store(const std::vector<RegistryKey>& roots);
    // The text form of the tree: every key a section of its own, its values below it.
    static std::string format(const std::vector<RegistryKey>& roots);
    // Parses text into kRootCount roots; false when it is not in the form above.
    [[nodiscard]] static bool parse(const std::string& text, std::vector<RegistryKey>& roots);

    static bool sameName(const std::u16string& a, const std::u16string& b);
};

}  // namespace kelvor
