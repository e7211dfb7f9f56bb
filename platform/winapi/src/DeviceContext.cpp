#include "platform/winapi/src/DeviceContext.h"

#include <utility>

namespace kelvor {
namespace {

struct Table {
    std::mutex mutex;
    std::map<uintptr_t, std::shared_ptr<DeviceContext>> contexts;
    // Apart from every window and kernel handle, never 0.
    uintptr_t next = 0x10000004;
};

Table& table() {
    static Table* const instance = new Table();
    return *instance;
}

}  // namespace

HDC DeviceContext::add(std::shared_ptr<DeviceContext> context) {
    Table& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    const uintptr_t value = t.next;
    t.next += 4;
    t.contexts.emplace(value, std::move(context));
    return reinterpret_cast<HDC>(value);
}

std::shared_ptr<DeviceContext> DeviceContext::find(HDC handle) {
    Table& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    const auto found = t.contexts.find(reinterpret_cast<uintptr_t>(handle));
    return found == t.contexts.end() ? nullptr : found->second;
}

std::shared_ptr<DeviceContext> DeviceContext::remove(HDC handle) {
    Table& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    const auto found = t.contexts.find(reinterpret_cast<uintptr_t>(handle));
    if (found == t.contexts.end()) {
        return nullptr;
    }
    std::shared_ptr<DeviceContext> context = std::move(found->second);
    t.contexts.erase(found);
    return context;
}

}  // namespace kelvor
