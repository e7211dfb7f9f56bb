// COM family of the stand-in Windows API: the per-thread start and end of COM, GUIDs, and
// objects of in-process servers found through the registry and loaded as shared libraries.

#include <objbase.h>
#include <objidl.h>
#include <windows.h>

#include "platform/winapi/src/GuidText.h"
#include "platform/winapi/src/SharedLibraries.h"

#include <mutex>
#include <random>
#include <string>
#include <vector>

namespace {

// Counts this thread's CoInitializeEx calls not yet matched by CoUninitialize. While it is 0,
// CoGetClassObject refuses to work on this thread, even if other threads have started COM.
thread_local int comCount = 0;

// One loaded server library; the table lives as long as the process, so that a thread's last
// CoUninitialize may run while others still hold objects. The library itself is counted among
// the process's shared libraries, as one load, which CoFreeUnusedLibraries drops.
struct ServerLibrary {
    // The key of the table: classes whose entries lead to the same path share one library and one
    // load.
    std::string path;
    HMODULE module = nullptr;
    // Never null for a library in the table, since findLibrary turns away those without the
    // export.
    LPFNGETCLASSOBJECT getClassObject = nullptr;
    LPFNCANUNLOADNOW canUnloadNow = nullptr;  // null: the library never agrees to go
};

struct ServerLibraries {
    // Held during the search and the load together, so two threads asking for the same path at
    // once load it only once.
    std::mutex mutex;
    std::vector<ServerLibrary> loaded;

    static ServerLibraries& instance() {
        static ServerLibraries* libraries = new ServerLibraries();  // never destroyed
        return *libraries;
    }
};

// The library path of the class's InprocServer32 entry; false when the class has none.
bool serverPath(REFCLSID clsid, std::u16string& path) {
    // A braced GUID has 32 digits, 4 dashes and 2 braces, 38 characters, and the NUL makes 39.
    OLECHAR text[39];
    if (StringFromGUID2(clsid, text, 39) == 0) {
        return false;
    }
    const std::u16string keyName = u"CLSID\\" + std::u16string(text) + u"\\InprocServer32";
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, keyName.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return false;
    }
    DWORD type = 0;
    DWORD bytes = 0;
    // The first query passes no buffer and only learns the type and size of the key's default
    // value; the second one fetches the text into a buffer of that size.
    bool found = RegQueryValueExW(key, nullptr, nullptr, &type, nullptr, &bytes) == ERROR_SUCCESS &&
                 (type == REG_SZ || type == REG_EXPAND_SZ) && bytes >= sizeof(WCHAR);
    if (found) {
        std::u16string value(bytes / sizeof(WCHAR), u'\0');
        found = RegQueryValueExW(key, nullptr, nullptr, &type,
                                 reinterpret_cast<LPBYTE>(value.data()), &bytes) == ERROR_SUCCESS;
        value.resize(bytes / sizeof(WCHAR));
        // Registry strings usually carry their terminator in the data: "a.dll" stored with it
        // takes 12 bytes, so 6 units, and is trimmed to 5. A NUL left inside would make the path
        // differ from the same path without it.
        while (!value.empty() && value.back() == u'\0') {
            value.pop_back();
        }
        path = value;
        // A value of nothing but NULs counts as no entry.
        found = found && !path.empty();
    }
    RegCloseKey(key);
    return found;
}

// The loaded library at path, loading it when needed.
HRESULT findLibrary(const std::string& path, LPFNGETCLASSOBJECT& getClassObject) {
    ServerLibraries& libraries = ServerLibraries::instance();
    std::lock_guard<std::mutex> guard(libraries.mutex);
    for (const ServerLibrary& library : libraries.loaded) {
        if (library.path == path) {
            getClassObject = library.getClassObject;
            return S_OK;
        }
    }
    const HMODULE module = kelvor::SharedLibraries::load(path);
    if (module == nullptr) {
        return CO_E_DLLNOTFOUND;
    }
    ServerLibrary library;
    library.path = path;
    library.module = module;
    // The step through void (*)() keeps compilers from warning about a cast between unlike
    // function types.
    library.getClassObject = reinterpret_cast<LPFNGETCLASSOBJECT>(reinterpret_cast<void (*)()>(
        kelvor::SharedLibraries::find(module, "DllGetClassObject")));
    library.canUnloadNow = reinterpret_cast<LPFNCANUNLOADNOW>(reinterpret_cast<void (*)()>(
        kelvor::SharedLibraries::find(module, "DllCanUnloadNow")));
    // A library without DllGetClassObject cannot serve any class, so its load is given back and it
    // never enters the table. A later request for the path tries the load again.
    if (library.getClassObject == nullptr) {
        (void)kelvor::SharedLibraries::free(module);  // loaded just above: cannot fail
        return CO_E_ERRORINDLL;
    }
    getClassObject = library.getClassObject;
    libraries.loaded.push_back(library);
    return S_OK;
}

}  // namespace

HRESULT CoInitializeEx(LPVOID pvReserved, DWORD dwCoInit) {
    (void)dwCoInit;
    if (pvReserved != nullptr) {
        return E_INVALIDARG;
    }
    // The old count decides the answer: three calls on one thread give S_OK, S_FALSE, S_FALSE.
    // S_FALSE is a success too, and each of the three needs its own CoUninitialize.
    return comCount++ == 0 ? S_OK : S_FALSE;
}

void CoUninitialize() {
    // The first test makes surplus calls harmless to the count, which never goes below 0. The
    // thread's last call then offers all loaded servers for unloading, including those other
    // threads use; only the ones that agree go.
    if (comCount > 0 && --comCount == 0) {
        CoFreeUnusedLibraries();
    }
}

HRESULT CoCreateGuid(GUID* pguid) {
    if (pguid == nullptr) {
        return E_INVALIDARG;
    }
    std::random_device source;
    BYTE bytes[16];
    for (BYTE& byte : bytes) {
        byte = static_cast<BYTE>(source());
    }
    // Only the marked bits are replaced and the rest stay random: 0xAB becomes 0x4B here, and 0xFF
    // in byte 8 becomes 0xBF.
    bytes[6] = static_cast<BYTE>((bytes[6] & 0x0f) | 0x40);  // version 4
    bytes[8] = static_cast<BYTE>((bytes[8] & 0x3f) | 0x80);  // the standard variant
    // The fields are put together with the high byte first, so the version digit leads Data3:
    // bytes 0x4B and 0x12 give 0x4B12, the third group of the printed GUID.
    pguid->Data1 = static_cast<DWORD>(bytes[0] << 24 | bytes[1] << 16 | bytes[2] << 8 | bytes[3]);
    pguid->Data2 = static_cast<WORD>(bytes[4] << 8 | bytes[5]);
    pguid->Data3 = static_cast<WORD>(bytes[6] << 8 | bytes[7]);
    for (int i = 0; i < 8; ++i) {
        pguid->Data4[i] = bytes[8 + i];
    }
    return S_OK;
}

HRESULT CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, COSERVERINFO* pServerInfo,
                         REFIID riid, LPVOID* ppv) {
    (void)pServerInfo;
    if (ppv == nullptr) {
        return E_INVALIDARG;
    }
    *ppv = nullptr;
    if (comCount == 0) {
        return CO_E_NOTINITIALIZED;
    }
    std::u16string registered;
    // Only in-process servers exist here, so a context without that flag gets the same answer as
    // an unregistered class.
    if ((dwClsContext & CLSCTX_INPROC_SERVER) == 0 || !serverPath(rclsid, registered)) {
        return REGDB_E_CLASSNOTREG;
    }
    std::string path;
    if (!kelvor::SharedLibraries::machinePath(registered, path)) {
        return CO_E_DLLNOTFOUND;
    }
    LPFNGETCLASSOBJECT getClassObject = nullptr;
    if (const HRESULT found = findLibrary(path, getClassObject); FAILED(found)) {
        return found;
    }
    // findLibrary has let go of the table's mutex by now, so a server may itself ask COM for
    // another class from inside this call.
    const HRESULT result = getClassObject(rclsid, riid, ppv);
    if (FAILED(result)) {
        *ppv = nullptr;
    }
    return result;
}

HRESULT CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD dwClsContext, REFIID riid,
                         LPVOID* ppv) {
    if (ppv == nullptr) {
        return E_POINTER;
    }
    *ppv = nullptr;
    void* factoryPointer = nullptr;
    const HRESULT found =
        CoGetClassObject(rclsid, dwClsContext, nullptr, IID_IClassFactory, &factoryPointer);
    if (FAILED(found)) {
        return found;
    }
    auto* factory = static_cast<IClassFactory*>(factoryPointer);
    const HRESULT result = factory->CreateInstance(pUnkOuter, riid, ppv);
    // The factory is needed for this one object only; its reference is dropped whether or not the
    // creation worked.
    factory->Release();
    if (FAILED(result)) {
        *ppv = nullptr;
    }
    return result;
}

// Asks each library whether it can go. One without DllCanUnloadNow, or answering anything but
// S_OK, stays loaded for later requests.
void CoFreeUnusedLibraries() {
    ServerLibraries& libraries = ServerLibraries::instance();
    std::lock_guard<std::mutex> guard(libraries.mutex);
    for (auto library = libraries.loaded.begin(); library != libraries.loaded.end();) {
        if (library->canUnloadNow != nullptr && library->canUnloadNow() == S_OK) {
            (void)kelvor::SharedLibraries::free(library->module);  // COM's own load
            // erase returns the entry after the removed one, so the loop steps forward itself only
            // for libraries that stay.
            library = libraries.loaded.erase(library);
        } else {
            ++library;
        }
    }
}

int StringFromGUID2(REFGUID rguid, LPOLESTR lpsz, int cchMax) {
    const std::string text = kelvor::GuidText::format(rguid);
    // The size is in characters and includes the NUL: 39 is just enough, while 38 gives 0 and
    // writes nothing. The result counts the NUL as well.
    if (lpsz == nullptr || cchMax < static_cast<int>(text.size()) + 1) {
        return 0;
    }
    for (size_t i = 0; i < text.size(); ++i) {
        lpsz[i] = static_cast<WCHAR>(text[i]);
    }
    lpsz[text.size()] = 0;
    return static_cast<int>(text.size()) + 1;
}

HRESULT CLSIDFromString(LPCOLESTR lpsz, CLSID* pclsid) {
    if (pclsid == nullptr) {
        return E_INVALIDARG;
    }
    // Long enough for the braced form and one unit more, which makes it no GUID.
    constexpr size_t kMaxUnits = 40;
    std::string text;
    for (size_t i = 0; lpsz != nullptr && lpsz[i] != u'\0' && i < kMaxUnits; ++i) {
        // Checked before narrowing, which would keep only the low byte: the unit 0x0130 would turn
        // into '0' and could pass as a digit.
        if (lpsz[i] >= 0x80) {
            return CO_E_CLASSSTRING;
        }
        text += static_cast<char>(lpsz[i]);
    }
    // Parsed into a local first, so *pclsid keeps its old value when the text is no GUID.
    GUID parsed{};
    if (!kelvor::GuidText::parse(text, parsed)) {
        return CO_E_CLASSSTRING;
    }
    *pclsid = parsed;
    return S_OK;
}

void ReleaseStgMedium(LPSTGMEDIUM pmedium) {
    if (pmedium == nullptr) {
        return;
    }
    // With pUnkForRelease set, that object is responsible for the storage, so the block is not
    // freed here; doing both could free it twice.
    if (pmedium->pUnkForRelease != nullptr) {
        pmedium->pUnkForRelease->Release();
    } else if (pmedium->tymed == TYMED_HGLOBAL && pmedium->hGlobal != nullptr) {
        (void)GlobalFree(pmedium->hGlobal);  // the medium's own block: it is freed just once
    }
    // Clearing the fields makes a second call on the same medium do nothing.
    pmedium->tymed = TYMED_NULL;
    pmedium->hGlobal = nullptr;
    pmedium->pUnkForRelease = nullptr;
}
