/*
 * Holds the state that drawing calls work against and hands it out by handle. A context is built
 * either over a frame buffer or over a selected bitmap, enters a process-wide table through add,
 * is looked up with find and leaves with remove. Drawing code locks pixelMutex when there is one,
 * then takes the memory from pixels and its limits from drawable or readable. Selected objects are
 * counted through GdiObject's retain and release, so a filled slot owes exactly one release.
 */
#include "platform/winapi/src/DeviceContext.h"

#include <cstdio>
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
    // Never deleted, so the table still exists while other static objects are destroyed at exit.
    static Table* const instance = new Table();
    return *instance;
}

}  // namespace

DeviceContext::DeviceContext(HWND window, std::shared_ptr<FrameBuffer> surface, POINT origin,
                             RECT bounds, RECT clip)
    : window_(window), surface_(std::move(surface)), origin_(origin), bounds_(bounds), clip_(clip) {
    selectDefaults();
}

DeviceContext::DeviceContext() : memory_(true) {
    selectDefaults();
    // pixels() dereferences bitmap_ unchecked in a memory context, so it must be set here;
    // select() only ever swaps it for another object.
    bitmap_ = GdiObject::stockObject(GdiObject::kDefaultBitmap);
    (void)GdiObject::retain(bitmap_);  // a stock object is always there
}

DeviceContext::~DeviceContext() {
    for (const auto* held : {&bitmap_, &pen_, &brush_, &font_}) {
        // bitmap_ stays null in a window's context, because select() refuses bitmaps there.
        if (*held != nullptr) {
            GdiObject::release(*held);
        }
    }
}

void DeviceContext::selectDefaults() {
    pen_ = GdiObject::stockObject(BLACK_PEN);
    brush_ = GdiObject::stockObject(WHITE_BRUSH);
    font_ = GdiObject::stockObject(SYSTEM_FONT);
    for (const auto* held : {&pen_, &brush_, &font_}) {
        (void)GdiObject::retain(*held);  // stock objects are always there
    }
}

HGDIOBJ DeviceContext::select(const std::shared_ptr<GdiObject>& object) {
    std::shared_ptr<GdiObject>* slot = nullptr;
    switch (object->kind) {
        case GdiObject::Kind::Bitmap:
            slot = memory_ ? &bitmap_ : nullptr;
            break;
        case GdiObject::Kind::Pen:
            slot = &pen_;
            break;
        case GdiObject::Kind::Brush:
            slot = &brush_;
            break;
        case GdiObject::Kind::Font:
            slot = &font_;
            break;
        default:
            break;
    }
    if (slot == nullptr) {
        return nullptr;
    }
    // Selecting the object already in the slot must not retain it again, since only one release is
    // owed for it.
    if (*slot == object) {
        return object->handle;
    }
    // Retaining before the swap means a refusal leaves the slot and its old object untouched.
    if (!GdiObject::retain(object)) {
        return nullptr;
    }
    // The local reference keeps the old object alive until its handle has been read, even after
    // the release.
    std::shared_ptr<GdiObject> previous = std::exchange(*slot, object);
    GdiObject::release(previous);
    return previous->handle;
}

void DeviceContext::setClipRegion(const RECT* region) {
    // A separate flag is needed because an empty rectangle is still a region, while null means no
    // limit.
    hasRegion_ = region != nullptr;
    region_ = region != nullptr ? *region : RECT{};
}

std::mutex* DeviceContext::pixelMutex() const {
    return surface_ != nullptr ? &surface_->mutex() : nullptr;
}

PixelView DeviceContext::pixels() const {
    if (memory_) {
        return bitmap_->pixels;
    }
    if (surface_ == nullptr) {
        return PixelView{};
    }
    // Two bytes a pixel: a row 240 pixels wide takes 480 bytes.
    return PixelView{reinterpret_cast<uint8_t*>(surface_->pixels()), surface_->width() * 2,
                     surface_->width(), surface_->height(), 16};
}

RECT DeviceContext::readable() const {
    const PixelView view = pixels();
    RECT area = view.bounds();
    // Uses bounds_ rather than clip_, so neither the paint rectangle nor the clip region limits
    // what a blit can read.
    if (!memory_ && !intersectRects(area, bounds_, area)) {
        return RECT{};
    }
    return area;
}

RECT DeviceContext::drawable() const {
    const PixelView view = pixels();
    RECT area = view.bounds();
    if (!memory_ && !intersectRects(area, clip_, area)) {
        return RECT{};
    }
    if (hasRegion_) {
        // Moves the region into surface coordinates: with origin (10, 30), the region (0, 0, 100,
        // 50) becomes (10, 30, 110, 80). A memory context's origin is (0, 0).
        const RECT region{region_.left + origin_.x, region_.top + origin_.y,
                          region_.right + origin_.x, region_.bottom + origin_.y};
        if (!intersectRects(area, region, area)) {
            return RECT{};
        }
    }
    return area;
}

std::string DeviceContext::surfaceName() const {
    char name[48];
    if (memory_) {
        std::snprintf(name, sizeof(name), "bitmap:%#lx",
                      static_cast<unsigned long>(reinterpret_cast<uintptr_t>(bitmap_->handle)));
    } else {
        std::snprintf(name, sizeof(name), "window:%#lx",
                      static_cast<unsigned long>(reinterpret_cast<uintptr_t>(window_)));
    }
    return name;
}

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
    // The caller gets its own reference, so the context survives a remove() on another thread.
    return found == t.contexts.end() ? nullptr : found->second;
}

std::shared_ptr<DeviceContext> DeviceContext::remove(HDC handle) {
    Table& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    const auto found = t.contexts.find(reinterpret_cast<uintptr_t>(handle));
    if (found == t.contexts.end()) {
        return nullptr;
    }
    // Moved out so that the destructor, which releases the selected objects, does not run under
    // the table's lock.
    std::shared_ptr<DeviceContext> context = std::move(found->second);
    t.contexts.erase(found);
    return context;
}

}  // namespace kelvor
