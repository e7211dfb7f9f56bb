#pragma once
// The program's access to the GPS vendor library: its search (Init, with this object's two
// callbacks), the virtual serial port of a device (RegisterPort) and the user's choice
// (OnSelect). An object keeps its own reference on the library, so that the reader thread's
// reload never takes the entry points from under it.

#include <array>
#include <cstddef>
#include <cstdint>

#include "foundation/String.h"

namespace kelvor {

class GpsVendorPort {
public:
    static constexpr size_t kAddressBytes = 6;
    // RegisterPort's buffer: at most 7 characters and their end.
    static constexpr size_t kPortNameBytes = 8;
    using Address = std::array<uint8_t, kAddressBytes>;

    // Loads the library if needed and resolves "Init", "RegisterPort" and "OnSelect" (each
    // absent when the library or the entry point is missing).
    GpsVendorPort();
    virtual ~GpsVendorPort();

    GpsVendorPort(const GpsVendorPort&) = delete;
    GpsVendorPort& operator=(const GpsVendorPort&) = delete;

    // The callbacks; they come on the library's thread and do nothing here.
    virtual void onSearchFinished() {}
    virtual void onDeviceFound(const Address& address, const char* name) {
        (void)address;
        (void)name;
    }

    // The device's virtual port; empty while the library gives none (or has no entry point).
    // The name is read up to its end or 7 characters, whichever comes first.
    virtual String registerPort(const Address& address);

    // Starts the library's search with this object's callbacks; Init's answer (1: started), 0
    // without the entry point.
    int32_t init();
    // Tells the library that the user chose the device at address on screen; false without
    // the entry point.
    bool select(void* screen, const Address& address);
    // From now on the library's callbacks have no effect on this object; an ongoing callback
    // is waited for. The owner calls it before its own parts go.
    void detach();

    bool hasInit() const { return init_ != nullptr; }

    // The address as a 48-bit number, most significant byte first, and back.
    static uint64_t addressValue(const Address& address);
    static Address addressBytes(uint64_t value);

private:
    static void foundTrampoline(void* context, const uint8_t* address, const char* name);
    static void finishedTrampoline(void* context);

    using EntryPoint = void (*)();

    void* module_ = nullptr;
    EntryPoint init_ = nullptr;
    EntryPoint registerPort_ = nullptr;
    EntryPoint onSelect_ = nullptr;
};

}  // namespace kelvor
