/*
 * Keeps one process-wide handle to the vendor DLL and hands out further references, which Windows
 * counts. Loading and unloading change only the shared handle. Acquiring first makes sure that
 * handle exists, then loads the library once more for the caller. Resolving and releasing work on
 * the caller's reference and use the shared state only for its lock.
 */
#include "position/GpsVendorDll.h"

#include <windows.h>

#include <mutex>

namespace kelvor {
namespace {

constexpr char16_t kLibraryName[] = u"BroadCommDll.dll";

// The one handle of the process and the lock that every load, unload and lookup takes.
struct VendorModule {
    std::mutex mutex;
    HMODULE handle = nullptr;
};

VendorModule& vendorModule() {
    // Never deleted, so the lock stays usable for code that still runs during process exit.
    static VendorModule* const module = new VendorModule();
    return *module;
}

}  // namespace

void loadGpsVendorDll() {
    VendorModule& module = vendorModule();
    std::lock_guard<std::mutex> lock(module.mutex);
    if (module.handle == nullptr) {
        module.handle = LoadLibraryW(kLibraryName);
    }
}

void unloadGpsVendorDll() {
    VendorModule& module = vendorModule();
    std::lock_guard<std::mutex> lock(module.mutex);
    if (module.handle != nullptr) {
        (void)FreeLibrary(module.handle);  // the handle is forgotten either way
        module.handle = nullptr;
    }
}

bool isGpsVendorDllLoaded() {
    VendorModule& module = vendorModule();
    std::lock_guard<std::mutex> lock(module.mutex);
    return module.handle != nullptr;
}

void* acquireGpsVendorModule() {
    VendorModule& module = vendorModule();
    std::lock_guard<std::mutex> lock(module.mutex);
    if (module.handle == nullptr) {
        module.handle = LoadLibraryW(kLibraryName);
        if (module.handle == nullptr) {
            return nullptr;
        }
    }
    // Loading a loaded library only raises its count: after a first acquire it is 2, and
    // unloadGpsVendorDll drops just the shared one.
    return LoadLibraryW(kLibraryName);
}

void (*resolveGpsVendorEntry(void* module, const char* name))() {
    VendorModule& vendor = vendorModule();
    std::lock_guard<std::mutex> lock(vendor.mutex);
    if (module == nullptr) {
        return nullptr;
    }
    return reinterpret_cast<void (*)()>(GetProcAddress(static_cast<HMODULE>(module), name));
}

void releaseGpsVendorModule(void* module) {
    VendorModule& vendor = vendorModule();
    std::lock_guard<std::mutex> lock(vendor.mutex);
    if (module != nullptr) {
        (void)FreeLibrary(static_cast<HMODULE>(module));  // nothing more to do with it
    }
}

}  // namespace kelvor
