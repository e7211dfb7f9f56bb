#pragma once
// The process's kernel handles: each HANDLE (or SOCKET) value names one KernelObject. Values are
// never reused, so a handle closed twice or used after closing is refused instead of reaching
// another object.

#include <windows.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/winapi/src/KernelObject.h"

namespace kelvor {

class HandleTable {
public:
    // The one table of the process, as Windows has one handle space per process.
    static HandleTable& instance();

    HANDLE add(std::shared_ptr<KernelObject> object);
    // Null for a value that names no object.
    std::shared_ptr<KernelObject> find(HANDLE handle) const;
    template <class T>
    std::shared_ptr<T> findAs(HANDLE handle) const {
        return std::dynamic_pointer_cast<T>(find(handle));
    }
    // Takes the value out of the table; null when it named nothing.
    std::shared_ptr<KernelObject> remove(HANDLE handle);

private:
    HandleTable() = default;

    mutable std::mutex mutex_;
    std::unordered_map<uintptr_t, std::shared_ptr<KernelObject>> objects_;
    // Multiples of 4 like Windows' handles, so never 0 and never INVALID_HANDLE_VALUE.
    uintptr_t next_ = 4;
};

}  // namespace kelvor
