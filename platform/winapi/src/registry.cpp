// Registry family of the stand-in Windows API over the tree that RegistryFile reads from the
// device folder. An open key keeps the tree it was opened in, so a key reads the same until
// it is closed; opening from a predefined root reads the stored tree again.

#include <windows.h>

#include "platform/winapi/src/RegistryFile.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace kelvor {
namespace {

using Tree = std::shared_ptr<const std::vector<RegistryKey>>;

struct OpenKey {
    Tree tree;
    const RegistryKey* key = nullptr;
};

class OpenKeys {
public:
    static OpenKeys& instance() {
        static OpenKeys* const keys = new OpenKeys();
        return *keys;
    }

    HKEY add(const OpenKey& key) {
        std::lock_guard<std::mutex> lock(mutex_);
        const uintptr_t value = next_;
        next_ += 4;
        keys_[value] = key;
        return reinterpret_cast<HKEY>(value);
    }
    bool find(HKEY handle, OpenKey& key) const {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto found = keys_.find(reinterpret_cast<uintptr_t>(handle));
        if (found == keys_.end()) {
            return false;
        }
        key = found->second;
        return true;
    }
    bool remove(HKEY handle) {
        std::lock_guard<std::mutex> lock(mutex_);
        return keys_.erase(reinterpret_cast<uintptr_t>(handle)) == 1;
    }

private:
    mutable std::mutex mutex_;
    std::map<uintptr_t, OpenKey> keys_;
    uintptr_t next_ = 4;
};

// The index of a predefined root, or -1.
int32_t rootIndex(HKEY key) {
    for (int32_t i = 0; i < RegistryFile::kRootCount; ++i) {
        const auto value =
            static_cast<ULONG_PTR>(static_cast<LONG>(0x80000000u + static_cast<uint32_t>(i)));
        if (reinterpret_cast<ULONG_PTR>(key) == value) {
            return i;
        }
    }
    return -1;
}

// The open key or root that handle names: ERROR_SUCCESS, ERROR_INVALID_HANDLE or ERROR_BADDB.
LONG resolve(HKEY handle, OpenKey& key) {
    const int32_t root = rootIndex(handle);
    if (root < 0) {
        return OpenKeys::instance().find(handle, key) ? static_cast<LONG>(ERROR_SUCCESS)
                                                      : static_cast<LONG>(ERROR_INVALID_HANDLE);
    }
    if (!RegistryFile::load(key.tree)) {
        return ERROR_BADDB;
    }
    key.key = &(*key.tree)[static_cast<size_t>(root)];
    return ERROR_SUCCESS;
}

}  // namespace
}  // namespace kelvor

using kelvor::OpenKey;

LONG RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD ulOptions, REGSAM samDesired,
                   PHKEY phkResult) {
    (void)ulOptions;
    (void)samDesired;
    if (phkResult == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    *phkResult = nullptr;
    OpenKey key;
    if (const LONG resolved = kelvor::resolve(hKey, key); resolved != ERROR_SUCCESS) {
        return resolved;
    }
    std::u16string path = lpSubKey == nullptr ? std::u16string() : std::u16string(lpSubKey);
    if (!path.empty() && path[0] == u'\\') {
        path.erase(0, 1);
    }
    size_t begin = 0;
    while (begin < path.size()) {
        size_t end = path.find(u'\\', begin);
        if (end == std::u16string::npos) {
            end = path.size();
        }
        const std::u16string name = path.substr(begin, end - begin);
        if (name.size() > kelvor::RegistryFile::kMaxKeyName) {
            return ERROR_INVALID_PARAMETER;
        }
        key.key = name.empty() ? nullptr : key.key->findSubkey(name);
        if (key.key == nullptr) {
            return ERROR_FILE_NOT_FOUND;
        }
        begin = end + 1;
    }
    *phkResult = kelvor::OpenKeys::instance().add(key);
    return ERROR_SUCCESS;
}

LONG RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType,
                      LPBYTE lpData, LPDWORD lpcbData) {
    if (lpReserved != nullptr || (lpData != nullptr && lpcbData == nullptr)) {
        return ERROR_INVALID_PARAMETER;
    }
    OpenKey key;
    if (const LONG resolved = kelvor::resolve(hKey, key); resolved != ERROR_SUCCESS) {
        return resolved;
    }
    const std::u16string name = lpValueName == nullptr ? std::u16string() : lpValueName;
    const kelvor::RegistryValue* value = key.key->findValue(name);
    if (value == nullptr) {
        return ERROR_FILE_NOT_FOUND;
    }
    if (lpType != nullptr) {
        *lpType = value->type;
    }
    const auto size = static_cast<DWORD>(value->data.size());
    if (lpcbData == nullptr) {
        return ERROR_SUCCESS;
    }
    if (lpData != nullptr && *lpcbData < size) {
        *lpcbData = size;
        return ERROR_MORE_DATA;
    }
    if (lpData != nullptr && size > 0) {
        std::memcpy(lpData, value->data.data(), size);
    }
    *lpcbData = size;
    return ERROR_SUCCESS;
}

LONG RegQueryInfoKeyW(HKEY hKey, LPWSTR lpClass, LPDWORD lpcchClass, LPDWORD lpReserved,
                      LPDWORD lpcSubKeys, LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen,
                      LPDWORD lpcValues, LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen,
                      LPDWORD lpcbSecurityDescriptor, PFILETIME lpftLastWriteTime) {
    if (lpReserved != nullptr || (lpClass != nullptr && lpcchClass == nullptr)) {
        return ERROR_INVALID_PARAMETER;
    }
    OpenKey key;
    if (const LONG resolved = kelvor::resolve(hKey, key); resolved != ERROR_SUCCESS) {
        return resolved;
    }
    if (lpClass != nullptr) {
        if (*lpcchClass < 1) {
            return ERROR_MORE_DATA;
        }
        lpClass[0] = 0;
    }
    if (lpcchClass != nullptr) {
        *lpcchClass = 0;
    }
    DWORD longestSubkey = 0;
    for (const auto& subkey : key.key->subkeys) {
        longestSubkey = std::max(longestSubkey, static_cast<DWORD>(subkey->name.size()));
    }
    DWORD longestName = 0;
    DWORD longestData = 0;
    for (const kelvor::RegistryValue& value : key.key->values) {
        longestName = std::max(longestName, static_cast<DWORD>(value.name.size()));
        longestData = std::max(longestData, static_cast<DWORD>(value.data.size()));
    }
    if (lpcSubKeys != nullptr) {
        *lpcSubKeys = static_cast<DWORD>(key.key->subkeys.size());
    }
    if (lpcbMaxSubKeyLen != nullptr) {
        *lpcbMaxSubKeyLen = longestSubkey;
    }
    if (lpcbMaxClassLen != nullptr) {
        *lpcbMaxClassLen = 0;
    }
    if (lpcValues != nullptr) {
        *lpcValues = static_cast<DWORD>(key.key->values.size());
    }
    if (lpcbMaxValueNameLen != nullptr) {
        *lpcbMaxValueNameLen = longestName;
    }
    if (lpcbMaxValueLen != nullptr) {
        *lpcbMaxValueLen = longestData;
    }
    if (lpcbSecurityDescriptor != nullptr) {
        *lpcbSecurityDescriptor = 0;
    }
    if (lpftLastWriteTime != nullptr) {
        *lpftLastWriteTime = FILETIME{0, 0};
    }
    return ERROR_SUCCESS;
}

LONG RegEnumKeyExW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved,
                   LPWSTR lpClass, LPDWORD lpcchClass, PFILETIME lpftLastWriteTime) {
    if (lpReserved != nullptr || lpName == nullptr || lpcchName == nullptr ||
        (lpClass != nullptr && lpcchClass == nullptr)) {
        return ERROR_INVALID_PARAMETER;
    }
    OpenKey key;
    if (const LONG resolved = kelvor::resolve(hKey, key); resolved != ERROR_SUCCESS) {
        return resolved;
    }
    if (dwIndex >= key.key->subkeys.size()) {
        return ERROR_NO_MORE_ITEMS;
    }
    const std::u16string& name = key.key->subkeys[dwIndex]->name;
    if (*lpcchName <= name.size()) {
        return ERROR_MORE_DATA;
    }
    std::memcpy(lpName, name.data(), name.size() * sizeof(WCHAR));
    lpName[name.size()] = 0;
    *lpcchName = static_cast<DWORD>(name.size());
    if (lpClass != nullptr && *lpcchClass > 0) {
        lpClass[0] = 0;
    }
    if (lpcchClass != nullptr) {
        *lpcchClass = 0;
    }
    if (lpftLastWriteTime != nullptr) {
        *lpftLastWriteTime = FILETIME{0, 0};
    }
    return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY hKey) {
    if (kelvor::rootIndex(hKey) >= 0) {
        return ERROR_SUCCESS;
    }
    return kelvor::OpenKeys::instance().remove(hKey) ? static_cast<LONG>(ERROR_SUCCESS)
                                                     : static_cast<LONG>(ERROR_INVALID_HANDLE);
}
