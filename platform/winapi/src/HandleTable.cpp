/*
 * Stores kernel objects under increasing handle values, with the map and the counter guarded by
 * one mutex.
 */
#include "platform/winapi/src/HandleTable.h"

#include <utility>

namespace kelvor {

HandleTable& HandleTable::instance() {
    // Never destroyed: threads that outlive main may still close their handles.
    static HandleTable* const table = new HandleTable();
    return *table;
}

HANDLE HandleTable::add(std::shared_ptr<KernelObject> object) {
    std::lock_guard<std::mutex> lock(mutex_);
    const uintptr_t value = next_;
    next_ += 4;
    objects_.emplace(value, std::move(object));
    return reinterpret_cast<HANDLE>(value);
}

// The returned pointer shares ownership, so the object outlives a remove by another thread for as
// long as the caller holds it.
std::shared_ptr<KernelObject> HandleTable::find(HANDLE handle) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = objects_.find(reinterpret_cast<uintptr_t>(handle));
    return found == objects_.end() ? nullptr : found->second;
}

std::shared_ptr<KernelObject> HandleTable::remove(HANDLE handle) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = objects_.find(reinterpret_cast<uintptr_t>(handle));
    if (found == objects_.end()) {
        return nullptr;
    }
    // Moved out rather than dropped here, so that the object's destructor runs with the caller and
    // not under the table's lock.
    std::shared_ptr<KernelObject> object = std::move(found->second);
    objects_.erase(found);
    return object;
}

}  // namespace kelvor
