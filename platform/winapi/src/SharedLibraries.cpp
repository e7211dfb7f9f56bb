/*
 * Keeps a counted table of the libraries opened with dlopen, whose handles serve as the HMODULEs
 * given out. load either raises the count of a listed path or opens, lists and attaches the
 * library; free lowers the count and, at zero, detaches, unlists and closes it. The other lookups
 * go through findLocked. One recursive mutex covers the table and stays held while DllMain runs,
 * so other threads wait until an attach or detach is done.
 */
#include "platform/winapi/src/SharedLibraries.h"

#include <dlfcn.h>

#include <memory>
#include <mutex>
#include <vector>

#include "platform/winapi/src/ProgramPaths.h"
#include "foundation/Utf8.h"

namespace kelvor {
namespace {

typedef BOOL(WINAPI* DllMainFunction)(HINSTANCE, DWORD, LPVOID);

struct Library {
    std::string path;
    void* handle = nullptr;
    // Loads not yet matched by a free; 1 when first opened.
    int loads = 0;
};

class Libraries {
public:
    static Libraries& instance() {
        static Libraries* const libraries = new Libraries();  // never destroyed
        return *libraries;
    }

    // Recursive: a module entry may itself load or free libraries.
    std::recursive_mutex mutex;
    std::vector<Library> loaded;

    // The caller holds the mutex. The pointer is good only until loaded changes, since growing or
    // erasing moves the elements.
    Library* findLocked(HMODULE module) {
        for (Library& library : loaded) {
            if (reinterpret_cast<HMODULE>(library.handle) == module) {
                return &library;
            }
        }
        return nullptr;
    }
};

// Calls the library's module entry when it has one; true when it has none.
bool callEntry(void* handle, DWORD reason) {
    auto* entry = reinterpret_cast<DllMainFunction>(dlsym(handle, "DllMain"));
    if (entry == nullptr) {
        return true;
    }
    return entry(reinterpret_cast<HINSTANCE>(handle), reason, nullptr) != FALSE;
}

}  // namespace

bool SharedLibraries::machinePath(const std::u16string& path, std::string& result) {
    if (path.empty()) {
        return false;
    }
    // A leading slash marks a path of this machine; anything else is mapped as a device path.
    if (path[0] == u'/') {
        result = utf8Of(path);
        return !result.empty();
    }
    return ProgramPaths::map(path.c_str(), result);
}

HMODULE SharedLibraries::load(const std::string& path) {
    Libraries& libraries = Libraries::instance();
    std::lock_guard<std::recursive_mutex> guard(libraries.mutex);
    for (Library& library : libraries.loaded) {
        // Compared as text, exactly as written. A repeated load only counts and does not call
        // DllMain.
        if (library.path == path) {
            ++library.loads;
            return reinterpret_cast<HMODULE>(library.handle);
        }
    }
    // RTLD_NOW makes a library with unresolved functions fail here rather than at a later call;
    // RTLD_LOCAL keeps its exports from resolving symbols of libraries loaded afterwards.
    void* const handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    // Listed before the attach, so that the entry may ask for its own file name.
    libraries.loaded.push_back(Library{path, handle, 1});
    if (!callEntry(handle, DLL_PROCESS_ATTACH)) {
        libraries.loaded.pop_back();
        dlclose(handle);
        SetLastError(ERROR_DLL_INIT_FAILED);
        return nullptr;
    }
    return reinterpret_cast<HMODULE>(handle);
}

bool SharedLibraries::free(HMODULE module) {
    Libraries& libraries = Libraries::instance();
    std::lock_guard<std::recursive_mutex> guard(libraries.mutex);
    Library* const library = libraries.findLocked(module);
    if (library == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    // After two loads the first free leaves 1 and ends here; the second reaches 0 and goes on to
    // the detach.
    if (--library->loads > 0) {
        return true;
    }
    // Copied out because the detach may change the table and leave library pointing at a moved
    // element. The entry stays listed until DllMain returns, so it can still ask for its own file
    // name.
    void* const handle = library->handle;
    (void)callEntry(handle, DLL_PROCESS_DETACH);  // the answer to a detach means nothing
    // Found again: the entry may have loaded other libraries meanwhile.
    for (auto entry = libraries.loaded.begin(); entry != libraries.loaded.end(); ++entry) {
        if (entry->handle == handle) {
            libraries.loaded.erase(entry);
            break;
        }
    }
    dlclose(handle);
    return true;
}

bool SharedLibraries::holds(HMODULE module) {
    Libraries& libraries = Libraries::instance();
    std::lock_guard<std::recursive_mutex> guard(libraries.mutex);
    return libraries.findLocked(module) != nullptr;
}

FARPROC SharedLibraries::find(HMODULE module, const char* name) {
    Libraries& libraries = Libraries::instance();
    std::lock_guard<std::recursive_mutex> guard(libraries.mutex);
    Library* const library = libraries.findLocked(module);
    if (library == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // A null name counts as an export that is not there.
    void* const symbol = name != nullptr ? dlsym(library->handle, name) : nullptr;
    if (symbol == nullptr) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(symbol);
}

// Unlike find, leaves the last error alone when the handle is unknown.
bool SharedLibraries::fileName(HMODULE module, std::u16string& name) {
    Libraries& libraries = Libraries::instance();
    std::lock_guard<std::recursive_mutex> guard(libraries.mutex);
    Library* const library = libraries.findLocked(module);
    if (library == nullptr) {
        return false;
    }
    name = wideOf(library->path);
    return true;
}

}  // namespace kelvor
