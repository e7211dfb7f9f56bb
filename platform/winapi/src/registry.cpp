// Registry family of the stand-in Windows API over the tree that RegistryFile reads from the
// device folder. An open key keeps the tree it was opened in, so a key reads the same until
// it is closed; opening from a predefined root reads the stored tree again.

#include <windows.h>

#include "platform/winapi/src/RegistryFile.h"
#include "platform/winapi/src/RegistryLock.h"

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

// The raw key pointer points into tree, so the shared pointer beside it must be kept for as long
// as key is used. A copy of an OpenKey shares the same tree, which leaves the pointer valid in the
// copy too.
struct OpenKey {
    Tree tree;
    const RegistryKey* key = nullptr;
    // Where the key is: a change finds it again by its names in the tree it rereads.
    int32_t root = 0;
    std::vector<std::u16string> path;
};

class OpenKeys {
public:
    static OpenKeys& instance() {
        // Made on the heap and never deleted, so registry calls made while the process is ending
        // still find the table.
        static OpenKeys* const keys = new OpenKeys();
        return *keys;
    }

    HKEY add(const OpenKey& key) {
        std::lock_guard<std::mutex> lock(mutex_);
        // Handles count up 4, 8, 12 and so on, and closing one doesn't give its number back, so a
        // stale handle isn't mistaken for a key opened right after it.
        const uintptr_t value = next_;
        next_ += 4;
        keys_[value] = key;
        return reinterpret_cast<HKEY>(value);
    }
    // Copies the entry out under the lock. The caller then works without the lock, and its copy
    // keeps the tree alive even if another thread closes the handle meanwhile.
    bool find(HKEY handle, OpenKey& key) const {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto found = keys_.find(reinterpret_cast<uintptr_t>(handle));
        if (found == keys_.end()) {
            return false;
        }
        key = found->second;
        return true;
    }
    // After a change through the key, it reads the tree the change wrote.
    void refresh(HKEY handle, const OpenKey& key) {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto found = keys_.find(reinterpret_cast<uintptr_t>(handle));
        // A handle closed while the change was being written stays closed: the entry is replaced
        // only if it is still there, never added again.
        if (found != keys_.end()) {
            found->second = key;
        }
    }
    bool remove(HKEY handle) {
        std::lock_guard<std::mutex> lock(mutex_);
        // Drops the table's share in the tree; the tree itself goes with its last holder. A second
        // close of the same handle erases nothing and answers false.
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
        // The cast through the signed LONG extends the sign where pointers are wider than 32 bits:
        // index 1 is 0x80000001 there as 0xFFFFFFFF80000001. Without it the comparison would miss
        // the predefined handles on such builds.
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
    // Roots are tried first because they have no entry in the table. An open handle answers with
    // the tree it already holds, while a root costs a load of the stored registry on each call.
    const int32_t root = rootIndex(handle);
    if (root < 0) {
        return OpenKeys::instance().find(handle, key) ? static_cast<LONG>(ERROR_SUCCESS)
                                                      : static_cast<LONG>(ERROR_INVALID_HANDLE);
    }
    if (!RegistryFile::load(key.tree)) {
        return ERROR_BADDB;
    }
    // The root's index is also its position in the loaded vector, so the tree must hold its roots
    // in the order that rootIndex counts them.
    key.key = &(*key.tree)[static_cast<size_t>(root)];
    key.root = root;
    key.path.clear();
    return ERROR_SUCCESS;
}

// The names of a subkey path ("\\" separated, a leading and a trailing one allowed):
// ERROR_FILE_NOT_FOUND for an empty name inside it, ERROR_INVALID_PARAMETER for one longer than
// a key name may be.
LONG splitPath(LPCWSTR subKey, std::vector<std::u16string>& names) {
    // A null or empty path, or a single "\\", gives no names and succeeds, which callers take as
    // the key itself. On failure names may hold the part that was split before the bad name, so it
    // must not be used then.
    names.clear();
    std::u16string path = subKey == nullptr ? std::u16string() : std::u16string(subKey);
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
        if (name.size() > RegistryFile::kMaxKeyName) {
            return ERROR_INVALID_PARAMETER;
        }
        if (name.empty()) {
            return ERROR_FILE_NOT_FOUND;
        }
        names.push_back(name);
        // Steps past the separator. For "A\\B\\" the names are taken at 0 and 2, then begin is 4,
        // the size, and the loop ends without an empty last name. For "A\\\\B" the second round
        // finds end equal to begin, hence an empty name and ERROR_FILE_NOT_FOUND.
        begin = end + 1;
    }
    return ERROR_SUCCESS;
}

// The writable lookup used inside a change. The pointer returned belongs to the parent's list and
// stays valid when further subkeys are added, since each key is its own heap object and only the
// owning pointers move.
RegistryKey* findChild(RegistryKey& parent, const std::u16string& name) {
    for (auto& subkey : parent.subkeys) {
        if (RegistryFile::sameName(subkey->name, name)) {
            return subkey.get();
        }
    }
    return nullptr;
}

// The key at path below root in a tree; null when a name on the way is missing.
RegistryKey* walk(std::vector<RegistryKey>& roots, int32_t root,
                  const std::vector<std::u16string>& path) {
    // An empty path returns the root itself.
    RegistryKey* key = &roots[static_cast<size_t>(root)];
    for (const std::u16string& name : path) {
        key = findChild(*key, name);
        if (key == nullptr) {
            return nullptr;
        }
    }
    return key;
}

// The same walk for trees already shared between handles, which are const and must not be changed.
const RegistryKey* walk(const std::vector<RegistryKey>& roots, int32_t root,
                        const std::vector<std::u16string>& path) {
    const RegistryKey* key = &roots[static_cast<size_t>(root)];
    for (const std::u16string& name : path) {
        key = key->findSubkey(name);
        if (key == nullptr) {
            return nullptr;
        }
    }
    return key;
}

// One change of the stored registry: under the lock shared by the device's processes, the tree
// is read afresh, changed and written whole. change answers ERROR_SUCCESS to have it written.
template <class Change>
LONG changeRegistry(Tree& written, Change change) {
    // Held from before the load until after the store. If it covered only the store, two processes
    // could start from the same tree and the later one would wipe out the other's change.
    RegistryLock lock;
    if (!lock.held()) {
        return ERROR_GEN_FAILURE;
    }
    // A private tree, not one that open handles share, so the change can edit it freely while
    // those handles go on reading their old one.
    auto roots = std::make_shared<std::vector<RegistryKey>>();
    if (!RegistryFile::load(*roots)) {
        return ERROR_BADDB;
    }
    // A change that fails halfway may leave edits in roots, but they are dropped with it and the
    // stored registry stays as it was.
    if (const LONG result = change(*roots); result != ERROR_SUCCESS) {
        return result;
    }
    if (!RegistryFile::store(*roots)) {
        return ERROR_GEN_FAILURE;
    }
    // Set only once the store has succeeded, so callers may use written only after ERROR_SUCCESS;
    // otherwise it is still null.
    written = roots;
    return ERROR_SUCCESS;
}

}  // namespace
}  // namespace kelvor

using kelvor::OpenKey;

// Opening below an open handle shares that handle's tree, so the new key sees the registry as its
// parent does, even if the store has changed since. An empty subkey path gives a second,
// independent handle to the same key, which needs its own close. Options and access rights have no
// effect.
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
    std::vector<std::u16string> names;
    if (const LONG split = kelvor::splitPath(lpSubKey, names); split != ERROR_SUCCESS) {
        return split;
    }
    for (const std::u16string& name : names) {
        // Only the local copy moves down the tree; the entry of hKey in the table is untouched.
        key.key = key.key->findSubkey(name);
        if (key.key == nullptr) {
            return ERROR_FILE_NOT_FOUND;
        }
        key.path.push_back(name);
    }
    *phkResult = kelvor::OpenKeys::instance().add(key);
    return ERROR_SUCCESS;
}

// Serves both steps of the usual pattern: a call with null lpData learns the size in bytes, and a
// second call with a buffer fetches the data. The type is written before the size is checked, so
// it is filled in even when the answer is ERROR_MORE_DATA.
LONG RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType,
                      LPBYTE lpData, LPDWORD lpcbData) {
    if (lpReserved != nullptr || (lpData != nullptr && lpcbData == nullptr)) {
        return ERROR_INVALID_PARAMETER;
    }
    OpenKey key;
    if (const LONG resolved = kelvor::resolve(hKey, key); resolved != ERROR_SUCCESS) {
        return resolved;
    }
    // A null name means the value with the empty name.
    const std::u16string name = lpValueName == nullptr ? std::u16string() : lpValueName;
    const kelvor::RegistryValue* value = key.key->findValue(name);
    if (value == nullptr) {
        return ERROR_FILE_NOT_FOUND;
    }
    if (lpType != nullptr) {
        *lpType = value->type;
    }
    const auto size = static_cast<DWORD>(value->data.size());
    // With neither buffer nor size the call only tests that the value exists, and reads its type
    // if asked.
    if (lpcbData == nullptr) {
        return ERROR_SUCCESS;
    }
    // For 10 bytes of data and a buffer of 8, nothing is copied and the caller's count becomes 10,
    // the size to retry with.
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

// Name lengths are in UTF-16 units without the terminator, and data lengths are in bytes. A caller
// sizing a buffer for RegEnumKeyExW must therefore add one to the longest subkey name. Class,
// security descriptor and write time are not kept by this layer and read as empty or zero.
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
        // Even an empty class needs room for its terminator. This return comes before the outputs
        // are touched.
        if (*lpcchClass < 1) {
            return ERROR_MORE_DATA;
        }
        lpClass[0] = 0;
    }
    if (lpcchClass != nullptr) {
        *lpcchClass = 0;
    }
    // The maxima start at zero, which is the answer for a key without subkeys or values.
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

// The index counts through the subkeys in the order the tree holds them. Through an opened handle
// that order stays put between calls, but a predefined root is loaded anew each time, so another
// process's change can shift the indexes during a loop.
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
    // Equal is too small as well, because the terminator needs a unit: a name of 3 needs a count
    // of 4. The count is left as it was here, and on success it becomes the length without the
    // terminator, 3.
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
    // Predefined roots hold nothing in the table, so closing one succeeds and changes nothing.
    if (kelvor::rootIndex(hKey) >= 0) {
        return ERROR_SUCCESS;
    }
    return kelvor::OpenKeys::instance().remove(hKey) ? static_cast<LONG>(ERROR_SUCCESS)
                                                     : static_cast<LONG>(ERROR_INVALID_HANDLE);
}

// Creates each missing key along the path in one change, so either the whole path is stored or
// none of it. The new handle reads the tree just written, while hKey keeps its earlier tree and
// doesn't list the new subkey. With an empty path it opens the key itself again.
LONG RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD Reserved, LPWSTR lpClass, DWORD dwOptions,
                     REGSAM samDesired, LPSECURITY_ATTRIBUTES lpSecurityAttributes,
                     PHKEY phkResult, LPDWORD lpdwDisposition) {
    (void)Reserved;
    (void)lpClass;
    (void)dwOptions;
    (void)samDesired;
    (void)lpSecurityAttributes;
    if (phkResult == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    *phkResult = nullptr;
    OpenKey key;
    if (const LONG resolved = kelvor::resolve(hKey, key); resolved != ERROR_SUCCESS) {
        return resolved;
    }
    std::vector<std::u16string> names;
    if (const LONG split = kelvor::splitPath(lpSubKey, names); split != ERROR_SUCCESS) {
        // An empty name inside the path can't be created, so here it counts as a bad argument and
        // not as a missing key.
        return split == ERROR_FILE_NOT_FOUND ? static_cast<LONG>(ERROR_INVALID_PARAMETER) : split;
    }
    std::vector<std::u16string> path = key.path;
    path.insert(path.end(), names.begin(), names.end());
    DWORD disposition = REG_OPENED_EXISTING_KEY;
    kelvor::Tree written;
    const LONG changed =
        kelvor::changeRegistry(written, [&](std::vector<kelvor::RegistryKey>& roots) -> LONG {
            // The key is found again by its names because key.key points into the older tree, not
            // the one being changed. A null here means it was deleted after hKey was opened.
            kelvor::RegistryKey* parent = kelvor::walk(roots, key.root, key.path);
            if (parent == nullptr) {
                return ERROR_KEY_DELETED;
            }
            for (const std::u16string& name : names) {
                kelvor::RegistryKey* child = kelvor::findChild(*parent, name);
                if (child == nullptr) {
                    parent->subkeys.push_back(std::make_unique<kelvor::RegistryKey>());
                    parent->subkeys.back()->name = name;
                    child = parent->subkeys.back().get();
                    // One missing level is enough: creating "A\\B" where only A exists reports a
                    // new key.
                    disposition = REG_CREATED_NEW_KEY;
                }
                parent = child;
            }
            return ERROR_SUCCESS;
        });
    if (changed != ERROR_SUCCESS) {
        return changed;
    }
    OpenKey created;
    created.tree = written;
    created.root = key.root;
    created.path = path;
    // Looks the key up in the tree that was stored, so that the pointer and the tree in the new
    // entry belong together.
    created.key = kelvor::walk(*written, key.root, path);
    *phkResult = kelvor::OpenKeys::instance().add(created);
    if (lpdwDisposition != nullptr) {
        *lpdwDisposition = disposition;
    }
    return ERROR_SUCCESS;
}

LONG RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD Reserved, DWORD dwType,
                    const BYTE* lpData, DWORD cbData) {
    (void)Reserved;
    if (dwType != REG_SZ && dwType != REG_EXPAND_SZ) {
        return ERROR_NOT_SUPPORTED;
    }
    // Text comes as whole 16-bit units, so an odd byte count is refused. Null data with a count of
    // zero is accepted and stores an empty text.
    if ((lpData == nullptr && cbData > 0) || cbData % sizeof(WCHAR) != 0) {
        return ERROR_INVALID_PARAMETER;
    }
    // The text up to its first NUL unit, stored with one; a line break would end the stored
    // line, so a text with one is refused.
    std::vector<uint8_t> data;
    for (DWORD i = 0; i + 1 < cbData; i += 2) {
        // Joins two bytes with the low one first: 0x41, 0x00 gives 0x0041.
        const auto unit = static_cast<char16_t>(lpData[i] | lpData[i + 1] << 8);
        if (unit == u'\0') {
            break;
        }
        if (unit == u'\n' || unit == u'\r') {
            return ERROR_INVALID_PARAMETER;
        }
        data.push_back(lpData[i]);
        data.push_back(lpData[i + 1]);
    }
    // The terminator is added whether or not the caller sent one. "Hi" passed as 4 bytes is stored
    // as 6, and passed as 6 with its NUL it is also stored as 6, so a later query can report more
    // bytes than were set.
    data.push_back(0);
    data.push_back(0);
    const std::u16string name = lpValueName == nullptr ? std::u16string() : lpValueName;
    if (name.size() > kelvor::RegistryFile::kMaxValueName ||
        name.find_first_of(u"\r\n") != std::u16string::npos) {
        return ERROR_INVALID_PARAMETER;
    }
    OpenKey key;
    if (const LONG resolved = kelvor::resolve(hKey, key); resolved != ERROR_SUCCESS) {
        return resolved;
    }
    kelvor::Tree written;
    const LONG changed =
        kelvor::changeRegistry(written, [&](std::vector<kelvor::RegistryKey>& roots) -> LONG {
            kelvor::RegistryKey* target = kelvor::walk(roots, key.root, key.path);
            if (target == nullptr) {
                return ERROR_KEY_DELETED;
            }
            for (kelvor::RegistryValue& value : target->values) {
                // A value already there is overwritten in place, keeping its position and the
                // spelling of its name; otherwise a new one goes at the end.
                if (kelvor::RegistryFile::sameName(value.name, name)) {
                    value.type = dwType;
                    value.data = data;
                    return ERROR_SUCCESS;
                }
            }
            target->values.push_back(kelvor::RegistryValue{name, dwType, data});
            return ERROR_SUCCESS;
        });
    if (changed != ERROR_SUCCESS) {
        return changed;
    }
    // Lets the caller read back through the same handle what it just set. Other handles to this
    // key keep their old tree, and a root needs no refresh as it is loaded on each use.
    if (kelvor::rootIndex(hKey) < 0) {
        key.tree = written;
        key.key = kelvor::walk(*written, key.root, key.path);
        kelvor::OpenKeys::instance().refresh(hKey, key);
    }
    return ERROR_SUCCESS;
}

// Removes the last key of the path together with everything below it, since a key owns its
// subkeys. Handles still open on a removed key go on reading their own tree, but setting a value
// through one answers ERROR_KEY_DELETED.
LONG RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey) {
    OpenKey key;
    if (const LONG resolved = kelvor::resolve(hKey, key); resolved != ERROR_SUCCESS) {
        return resolved;
    }
    std::vector<std::u16string> names;
    if (const LONG split = kelvor::splitPath(lpSubKey, names); split != ERROR_SUCCESS) {
        return split;
    }
    if (names.empty()) {
        return ERROR_INVALID_PARAMETER;  // a key does not delete itself
    }
    kelvor::Tree written;
    return kelvor::changeRegistry(written, [&](std::vector<kelvor::RegistryKey>& roots) -> LONG {
        std::vector<std::u16string> parentPath = key.path;
        // The path without its last name leads to the parent: a handle at A with "B\\C" walks to
        // A, B and looks there for C. Taking end() - 1 relies on the check above that names is not
        // empty.
        parentPath.insert(parentPath.end(), names.begin(), names.end() - 1);
        kelvor::RegistryKey* parent = kelvor::walk(roots, key.root, parentPath);
        if (parent == nullptr) {
            return ERROR_FILE_NOT_FOUND;
        }
        for (auto child = parent->subkeys.begin(); child != parent->subkeys.end(); ++child) {
            if (kelvor::RegistryFile::sameName((*child)->name, names.back())) {
                // Erasing invalidates the iterator, so the loop must be left at once.
                parent->subkeys.erase(child);
                return ERROR_SUCCESS;
            }
        }
        return ERROR_FILE_NOT_FOUND;
    });
}
