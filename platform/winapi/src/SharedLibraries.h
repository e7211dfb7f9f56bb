#pragma once
// The shared libraries this process has loaded (LoadLibraryW of a path, and COM's in-process
// servers), one entry per library however often it is loaded, so that the module entry
// (DllMain) sees one attach when the first load opens it and one detach before the last load
// closes it.

#include <windows.h>

#include <string>

namespace kelvor {

class SharedLibraries {
public:
    // The machine path of a library's path as the device gives it: an absolute path of this
    // machine as it is, a device path mapped as files are. False for one that leads nowhere.
    [[nodiscard]] static bool machinePath(const std::u16string& path, std::string& result);
    // Opens the library at the machine path, or counts one more load of it; null with
    // ERROR_MOD_NOT_FOUND when it cannot be opened, ERROR_DLL_INIT_FAILED when its DllMain
    // refuses the attach.
    static HMODULE load(const std::string& path);
    // Drops one load; the last one detaches and closes the library. False with
    // ERROR_INVALID_HANDLE for a handle that is no loaded library.
    static bool free(HMODULE module);
    // True when the handle is a loaded library of this table.
    static bool holds(HMODULE module);
    // An export by name; null with ERROR_PROC_NOT_FOUND when absent.
    static FARPROC find(HMODULE module, const char* name);
    // The path the library was loaded from; false for a handle that is no loaded library.
    static bool fileName(HMODULE module, std::u16string& name);
};

}  // namespace kelvor
