/*
 * Implements LoadLibraryW, FreeLibrary and GetProcAddress over two sources: a table of built-in
 * modules and the real shared libraries behind SharedLibraries. Loading tries the table first and
 * falls back to a shared library only for a name with a folder in it. Freeing and looking up first
 * ask SharedLibraries whether it holds the handle, and otherwise go to the table. The table is one
 * process-wide map under one mutex, with a load count per module; a handle works only while its
 * count is above zero. Failures are reported through SetLastError.
 */
#include "platform/winapi/src/BuiltinModules.h"

#include <aygshell.h>
#include <bthutil.h>
#include <cfgmgrapi.h>
#include <connmgr.h>
#include <extapi.h>
#include <gpsvendor.h>
#include <ril.h>

#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>

#include "platform/winapi/src/DeviceFolder.h"
#include "platform/winapi/src/SharedLibraries.h"
#include "foundation/Utf8.h"

namespace kelvor {
namespace {

// Lowers only ASCII letters; the bytes of multi-byte UTF-8 characters lie outside 'A' to 'Z' and
// pass through unchanged.
std::string folded(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c + 32);
        }
    }
    return text;
}

// One table entry. The exports stay in place when loads falls back to 0, so the module can be
// loaded again under the same handle.
struct Module {
    std::vector<BuiltinModules::Export> exports;
    int loads = 0;
};

class Modules {
public:
    // Created with the built-in modules on first use and not deleted, so handles stay valid until
    // the process ends.
    static Modules& instance() {
        static Modules* const modules = new Modules();
        return *modules;
    }

    std::mutex mutex;
    // By folded name; a module's address is its handle, so entries are never removed.
    std::map<std::string, std::unique_ptr<Module>> byName;

    // Compares addresses instead of casting the handle back, so that a stale or foreign value is
    // never dereferenced. The caller holds the mutex.
    Module* findLocked(HMODULE handle) {
        for (auto& entry : byName) {
            if (reinterpret_cast<HMODULE>(entry.second.get()) == handle) {
                return entry.second.get();
            }
        }
        return nullptr;
    }

private:
    // The keys must be written in lower case, because load looks names up after folding them. An
    // export with a null name is found only by ordinal, one with ordinal 0 only by name; the
    // bthutil.dll entries can be found both ways.
    Modules() {
        auto shell = std::make_unique<Module>();
        shell->exports = {
            {"SHFullScreen", 0, BuiltinModules::procedureOf(&SHFullScreen)},
            {"SHInitExtraControls", 0, BuiltinModules::procedureOf(&SHInitExtraControls)},
            {nullptr, kProcessConfigXmlOrdinal, BuiltinModules::procedureOf(&DMProcessConfigXML)},
            {nullptr, kChooseContactOrdinal, BuiltinModules::procedureOf(&ChooseContact)}};
        byName["aygshell.dll"] = std::move(shell);
        auto cellcore = std::make_unique<Module>();
        cellcore->exports = {
            {"ConnMgrConnectionStatus", 0, BuiltinModules::procedureOf(&ConnMgrConnectionStatus)},
            {"ConnMgrEstablishConnectionSync", 0,
             BuiltinModules::procedureOf(&ConnMgrEstablishConnectionSync)},
            {"ConnMgrProviderMessage", 0, BuiltinModules::procedureOf(&ConnMgrProviderMessage)},
            {"ConnMgrReleaseConnection", 0, BuiltinModules::procedureOf(&ConnMgrReleaseConnection)},
            {nullptr, kConnMgrEnumDestinationsOrdinal,
             BuiltinModules::procedureOf(&ConnMgrEnumDestinations)},
            {nullptr, kLineGetGeneralInfoOrdinal, BuiltinModules::procedureOf(&lineGetGeneralInfo)},
            {nullptr, kLineGetRegisterStatusOrdinal,
             BuiltinModules::procedureOf(&lineGetRegisterStatus)},
            {nullptr, kTapiRequestMakeCallOrdinal,
             BuiltinModules::procedureOf(&tapiRequestMakeCall)}};
        byName["cellcore.dll"] = std::move(cellcore);
        auto ril = std::make_unique<Module>();
        ril->exports = {
            {"RIL_Initialize", 0, BuiltinModules::procedureOf(&RIL_Initialize)},
            {"RIL_GetCellTowerInfo", 0, BuiltinModules::procedureOf(&RIL_GetCellTowerInfo)},
            {"RIL_Deinitialize", 0, BuiltinModules::procedureOf(&RIL_Deinitialize)}};
        byName["ril.dll"] = std::move(ril);
        auto bthutil = std::make_unique<Module>();
        bthutil->exports = {
            {"BthSetMode", kBthSetModeOrdinal, BuiltinModules::procedureOf(&BthSetMode)},
            {"BthGetMode", kBthGetModeOrdinal, BuiltinModules::procedureOf(&BthGetMode)}};
        byName["bthutil.dll"] = std::move(bthutil);
        auto vendor = std::make_unique<Module>();
        vendor->exports = {
            {"Init", 0, BuiltinModules::procedureOf(&GpsVendorInit)},
            {"RegisterPort", 0, BuiltinModules::procedureOf(&GpsVendorRegisterPort)},
            {"OnSelect", 0, BuiltinModules::procedureOf(&GpsVendorOnSelect)}};
        byName["broadcommdll.dll"] = std::move(vendor);
    }
};

// True when "modules.txt" of the device folder has the line "missing <name>".
bool markedMissing(const std::string& name) {
    // The file is read again on each call, so a changed mark counts from the next load. A file
    // that cannot be opened yields no bytes and so marks nothing. The name passed in must already
    // be folded, as only the file's side is folded here.
    std::ifstream file(DeviceFolder::path() + "/modules.txt", std::ios::binary);
    std::string text(DeviceFolder::kMaxFileBytes, '\0');
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<size_t>(file.gcount()));
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string kind;
        std::string module;
        if (words >> kind >> module && kind == "missing" && folded(module) == name) {
            return true;
        }
    }
    return false;
}

}  // namespace

void BuiltinModules::add(const std::u16string& name, std::vector<Export> exports) {
    Modules& modules = Modules::instance();
    std::lock_guard<std::mutex> lock(modules.mutex);
    std::unique_ptr<Module>& module = modules.byName[folded(utf8Of(name))];
    // A null pointer means that the lookup above has just created the entry. For an existing
    // module only the exports are replaced: the Module object stays, and with it the handles given
    // out and the load count.
    if (module == nullptr) {
        module = std::make_unique<Module>();
    }
    module->exports = std::move(exports);
}

HMODULE BuiltinModules::load(const std::u16string& path) {
    // The name is the part after the last folder separator.
    const size_t slash = path.find_last_of(u"\\/");
    // Folders are ignored for built-in modules: "\Windows\RIL.DLL" is looked up as "ril.dll". No
    // extension is added, so "ril" alone does not match.
    const std::string name =
        folded(utf8Of(slash == std::u16string::npos ? path : path.substr(slash + 1)));
    Modules& modules = Modules::instance();
    std::lock_guard<std::mutex> lock(modules.mutex);
    const auto found = modules.byName.find(name);
    // The mark is tested last, so "modules.txt" is read only for a name that is in the table. A
    // path that ends in a separator leaves an empty name, which is refused.
    if (found == modules.byName.end() || name.empty() || markedMissing(name)) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    // Each successful load needs its own free; repeated loads return the same handle.
    ++found->second->loads;
    return reinterpret_cast<HMODULE>(found->second.get());
}

bool BuiltinModules::free(HMODULE handle) {
    Modules& modules = Modules::instance();
    std::lock_guard<std::mutex> lock(modules.mutex);
    Module* const module = modules.findLocked(handle);
    // Refusing at 0 keeps the count from going negative when a module is freed more often than it
    // was loaded.
    if (module == nullptr || module->loads == 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    --module->loads;
    return true;
}

FARPROC BuiltinModules::find(HMODULE handle, const char* name, WORD ordinal) {
    Modules& modules = Modules::instance();
    std::lock_guard<std::mutex> lock(modules.mutex);
    Module* const module = modules.findLocked(handle);
    if (module == nullptr || module->loads == 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    for (const Export& entry : module->exports) {
        // A non-null name selects the search by name, which is case-sensitive, and the ordinal is
        // then ignored. Ordinal 0 marks an export without one, so asking for 0 matches nothing.
        const bool matches = name != nullptr
                                 ? entry.name != nullptr && std::string(entry.name) == name
                                 : ordinal != 0 && entry.ordinal == ordinal;
        if (matches) {
            return entry.procedure;
        }
    }
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
}

}  // namespace kelvor

namespace {

// A name with a folder in front that names no built-in module is a shared library's path.
bool isLibraryPath(const std::u16string& path) {
    return path.find_first_of(u"\\/") != std::u16string::npos;
}

// Takes real names only; ordinals are handled by the callers. The ordinal 0 passed on is unused
// there, since the name is not null.
FARPROC findByName(HMODULE module, const char* name) {
    if (kelvor::SharedLibraries::holds(module)) {
        return kelvor::SharedLibraries::find(module, name);
    }
    return kelvor::BuiltinModules::find(module, name, 0);
}

}  // namespace

HMODULE LoadLibraryW(LPCWSTR lpLibFileName) {
    if (lpLibFileName == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const std::u16string path(lpLibFileName);
    // Built-in modules win even when the path has a folder. One that is marked missing fails here
    // like an unknown name, so with a folder in front it can still be found as a shared library.
    if (HMODULE builtin = kelvor::BuiltinModules::load(path); builtin != nullptr) {
        return builtin;
    }
    std::string machine;
    // A bare name stops here, before any search for a file.
    if (!isLibraryPath(path) || !kelvor::SharedLibraries::machinePath(path, machine)) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    return kelvor::SharedLibraries::load(machine);
}

BOOL FreeLibrary(HMODULE hLibModule) {
    if (kelvor::SharedLibraries::holds(hLibModule)) {
        return kelvor::SharedLibraries::free(hLibModule) ? TRUE : FALSE;
    }
    return kelvor::BuiltinModules::free(hLibModule) ? TRUE : FALSE;
}

FARPROC GetProcAddress(HMODULE hModule, LPCSTR lpProcName) {
    const auto value = reinterpret_cast<uintptr_t>(lpProcName);
    // By the Windows convention, a pointer value below 0x10000 is an ordinal and not an address,
    // so it must not be read as text. A null name arrives as ordinal 0 and ends in
    // ERROR_PROC_NOT_FOUND for a loaded built-in module.
    if (value < 0x10000) {
        // A shared library exports by name only.
        if (kelvor::SharedLibraries::holds(hModule)) {
            SetLastError(ERROR_PROC_NOT_FOUND);
            return nullptr;
        }
        return kelvor::BuiltinModules::find(hModule, nullptr, static_cast<WORD>(value));
    }
    return findByName(hModule, lpProcName);
}

FARPROC GetProcAddressW(HMODULE hModule, LPCWSTR lpProcName) {
    const auto value = reinterpret_cast<uintptr_t>(lpProcName);
    // Ordinals are passed on before the conversion to UTF-8, which would read the small value as a
    // string's address.
    if (value < 0x10000) {
        return GetProcAddress(hModule, reinterpret_cast<LPCSTR>(value));
    }
    const std::string name = kelvor::utf8Of(lpProcName);
    return findByName(hModule, name.c_str());
}
