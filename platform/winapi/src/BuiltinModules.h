#pragma once
// The modules (DLLs) that this platform builds in, by name, each with its exports by name and
// by ordinal. A family that stands in for a device library adds its module once (the first
// LoadLibraryW asks every family's adder); a test may add its own. The device folder's
// "modules.txt" marks modules missing, one line "missing <name>" each, so that a run can go
// without one.

#include <windows.h>

#include <string>
#include <vector>

namespace kelvor {

class BuiltinModules {
public:
    struct Export {
        const char* name;  // null: only by ordinal
        WORD ordinal;      // 0: only by name
        FARPROC procedure;
    };

    // Any function as an export; the caller casts it back to its own type before calling it.
    template <class Function>
    static FARPROC procedureOf(Function* function) {
        return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(function));
    }

    // Adds (or replaces) a module; name compares without regard to ASCII case.
    static void add(const std::u16string& name, std::vector<Export> exports);
    static HMODULE load(const std::u16string& path);
    static bool free(HMODULE module);
    // Null with ERROR_PROC_NOT_FOUND when absent, ERROR_INVALID_HANDLE for a module not loaded.
    static FARPROC find(HMODULE module, const char* name, WORD ordinal);
};

}  // namespace kelvor
