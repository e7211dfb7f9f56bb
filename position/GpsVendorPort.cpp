/*
 * Wraps the vendor library's entry points in an object and routes its callbacks back to that
 * object. The constructor takes a module reference and looks the entry points up; each call casts
 * its pointer back to the real signature, or returns an empty result when it is null. The object's
 * address travels through the library as the callback context, and the trampolines forward a call
 * only while that address is listed.
 */
#include "position/GpsVendorPort.h"

#include <gpsvendor.h>

#include <cstring>
#include <mutex>
#include <set>

#include "position/GpsVendorDll.h"

namespace kelvor {
namespace {

// The ports that the library may call back: a callback reaches a port only while it is listed
// here, and detach waits for a callback in progress, since the lock is held through it.
struct LivePorts {
    std::mutex mutex;
    std::set<GpsVendorPort*> ports;
};

LivePorts& livePorts() {
    static LivePorts* const live = new LivePorts();
    return *live;
}

}  // namespace

GpsVendorPort::GpsVendorPort() : module_(acquireGpsVendorModule()) {
    if (module_ == nullptr) {
        return;
    }
    init_ = resolveGpsVendorEntry(module_, "Init");
    registerPort_ = resolveGpsVendorEntry(module_, "RegisterPort");
    onSelect_ = resolveGpsVendorEntry(module_, "OnSelect");
}

GpsVendorPort::~GpsVendorPort() {
    // Runs before the module reference goes back. A derived class must detach in its own
    // destructor, since its parts are already gone here.
    detach();
    releaseGpsVendorModule(module_);
}

String GpsVendorPort::registerPort(const Address& address) {
    if (registerPort_ == nullptr) {
        return String(u"");
    }
    // One byte more than the library's buffer, always 0: a name that fills the 8 bytes without
    // an end still ends here, after at most 7 characters.
    char name[kPortNameBytes + 1] = {};
    (void)reinterpret_cast<GpsVendorRegisterPortProc>(registerPort_)(address.data(), name);
    const size_t length = strnlen(name, kPortNameBytes - 1);
    return String(std::string(name, length).c_str());
}

int32_t GpsVendorPort::init() {
    if (init_ == nullptr) {
        return 0;
    }
    {
        LivePorts& live = livePorts();
        std::lock_guard<std::mutex> lock(live.mutex);
        // Listed before Init runs, so that an early callback is not dropped. The lock is released
        // first, because a callback made on this thread inside Init would lock the mutex twice.
        live.ports.insert(this);
    }
    return reinterpret_cast<GpsVendorInitProc>(init_)(this, &GpsVendorPort::foundTrampoline,
                                                      &GpsVendorPort::finishedTrampoline);
}

bool GpsVendorPort::select(void* screen, const Address& address) {
    if (onSelect_ == nullptr) {
        return false;
    }
    (void)reinterpret_cast<GpsVendorOnSelectProc>(onSelect_)(screen, address.data());
    return true;
}

// Must not be called from onDeviceFound or onSearchFinished, which run with this non-recursive
// lock held. Repeated calls are harmless.
void GpsVendorPort::detach() {
    LivePorts& live = livePorts();
    std::lock_guard<std::mutex> lock(live.mutex);
    live.ports.erase(this);
}

uint64_t GpsVendorPort::addressValue(const Address& address) {
    uint64_t value = 0;
    for (const uint8_t byte : address) {
        // Bytes 01 02 03 04 05 06 give 0x010203040506.
        value = (value << 8) | byte;
    }
    return value;
}

GpsVendorPort::Address GpsVendorPort::addressBytes(uint64_t value) {
    Address address{};
    for (size_t i = 0; i < kAddressBytes; ++i) {
        // The shift falls from 40 for byte 0 to 0 for byte 5; bits above the 48th are dropped.
        address[i] = static_cast<uint8_t>(value >> (8 * (kAddressBytes - 1 - i)));
    }
    return address;
}

void GpsVendorPort::foundTrampoline(void* context, const uint8_t* address, const char* name) {
    if (address == nullptr) {
        return;
    }
    LivePorts& live = livePorts();
    std::lock_guard<std::mutex> lock(live.mutex);
    auto* port = static_cast<GpsVendorPort*>(context);
    // Compares the address only; the object may be gone, so it is not dereferenced before this
    // check.
    if (live.ports.count(port) == 0) {
        return;
    }
    Address bytes{};
    std::memcpy(bytes.data(), address, kAddressBytes);
    port->onDeviceFound(bytes, name != nullptr ? name : "");
}

void GpsVendorPort::finishedTrampoline(void* context) {
    LivePorts& live = livePorts();
    std::lock_guard<std::mutex> lock(live.mutex);
    auto* port = static_cast<GpsVendorPort*>(context);
    if (live.ports.count(port) != 0) {
        port->onSearchFinished();
    }
}

}  // namespace kelvor
