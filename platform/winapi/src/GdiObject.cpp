/*
 * Keeps a lock-guarded map from handle values to shared objects, built with its stock entries on
 * first use. A look-up hands out a shared pointer, so an object found just before another thread
 * deletes it stays alive for its holder. Selection goes through retain and release, and remove
 * reads their count under the same lock, so a deletion and a selection of one object cannot
 * overlap.
 */
#include "platform/winapi/src/GdiObject.h"

#include <map>
#include <mutex>
#include <utility>

namespace kelvor {
namespace {

struct Table {
    std::mutex mutex;
    std::map<uintptr_t, std::shared_ptr<GdiObject>> objects;
    // Apart from windows, kernel handles, device contexts and icons; never 0.
    uintptr_t next = 0x30000004;
    std::map<int, std::shared_ptr<GdiObject>> stock;
};

std::shared_ptr<GdiObject> makeStock(GdiObject::Kind kind, COLORREF color, bool hollow) {
    auto object = std::make_shared<GdiObject>(kind);
    object->stock = true;
    object->color = color;
    object->hollow = hollow;
    return object;
}

Table& table() {
    // Built by one thread even when several make the first call together, and never freed, so
    // look-ups still work while the process ends.
    static Table* const instance = [] {
        auto* made = new Table();
        made->stock[WHITE_BRUSH] = makeStock(GdiObject::Kind::Brush, RGB(255, 255, 255), false);
        made->stock[HOLLOW_BRUSH] = makeStock(GdiObject::Kind::Brush, 0, true);
        made->stock[WHITE_PEN] = makeStock(GdiObject::Kind::Pen, RGB(255, 255, 255), false);
        made->stock[BLACK_PEN] = makeStock(GdiObject::Kind::Pen, RGB(0, 0, 0), false);
        auto font = makeStock(GdiObject::Kind::Font, 0, false);
        font->logFont.lfWeight = FW_NORMAL;
        made->stock[SYSTEM_FONT] = font;
        // What a memory device context starts with: one black pixel of one bit.
        auto bitmap = makeStock(GdiObject::Kind::Bitmap, 0, false);
        bitmap->storage.assign(1, 0);
        // The view points into storage's own buffer, so storage must not be resized while the view
        // is in use.
        bitmap->pixels = PixelView{reinterpret_cast<uint8_t*>(bitmap->storage.data()), 4, 1, 1, 1};
        made->stock[GdiObject::kDefaultBitmap] = bitmap;
        // Stock objects take the first handles in ascending index order: kDefaultBitmap (-1) gets
        // 0x30000004, WHITE_BRUSH (0) gets 0x30000008. This cannot go through add, which calls
        // table() while the table is still being built.
        for (auto& [index, object] : made->stock) {
            const uintptr_t value = made->next;
            made->next += 4;
            object->handle = reinterpret_cast<HGDIOBJ>(value);
            made->objects.emplace(value, object);
        }
        return made;
    }();
    return *instance;
}

}  // namespace

HGDIOBJ GdiObject::add(std::shared_ptr<GdiObject> object) {
    Table& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    const uintptr_t value = t.next;
    t.next += 4;
    object->handle = reinterpret_cast<HGDIOBJ>(value);
    t.objects.emplace(value, std::move(object));
    return reinterpret_cast<HGDIOBJ>(value);
}

std::shared_ptr<GdiObject> GdiObject::find(HGDIOBJ handle) {
    Table& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    const auto found = t.objects.find(reinterpret_cast<uintptr_t>(handle));
    return found == t.objects.end() ? nullptr : found->second;
}

std::shared_ptr<GdiObject> GdiObject::find(HGDIOBJ handle, Kind kind) {
    auto object = find(handle);
    // kind is const, so it can be read after find has let go of the lock.
    return object != nullptr && object->kind == kind ? object : nullptr;
}

std::shared_ptr<GdiObject> GdiObject::stockObject(int index) {
    Table& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    const auto found = t.stock.find(index);
    return found == t.stock.end() ? nullptr : found->second;
}

bool GdiObject::retain(const std::shared_ptr<GdiObject>& object) {
    Table& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    // The caller's pointer may outlive the table entry, so the handle is looked up again before
    // the count goes up.
    if (t.objects.count(reinterpret_cast<uintptr_t>(object->handle)) == 0) {
        return false;
    }
    // A bitmap's bits belong to one memory context at a time; the stock bitmap to all.
    if (object->kind == Kind::Bitmap && !object->stock && object->selections_ > 0) {
        return false;
    }
    ++object->selections_;
    return true;
}

void GdiObject::release(const std::shared_ptr<GdiObject>& object) {
    Table& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    // A release without a matching retain leaves the count at 0, as a negative count would hide a
    // later selection from remove.
    if (object->selections_ > 0) {
        --object->selections_;
    }
}

bool GdiObject::remove(HGDIOBJ handle) {
    Table& t = table();
    // Locals are destroyed in reverse order, so this has to stay declared above the lock for the
    // object to be freed after unlocking.
    std::shared_ptr<GdiObject> removed;
    std::lock_guard<std::mutex> lock(t.mutex);
    const auto found = t.objects.find(reinterpret_cast<uintptr_t>(handle));
    if (found == t.objects.end()) {
        return false;
    }
    // Tested before the count, so a stock object reports success even while it is selected.
    if (found->second->stock) {
        return true;
    }
    if (found->second->selections_ > 0) {
        return false;
    }
    // Freed outside the lock, after the table has let go.
    removed = std::move(found->second);
    t.objects.erase(found);
    return true;
}

}  // namespace kelvor
