#pragma once
// The GPS receiver as a position source: a thread of its own reads NMEA bytes from a serial
// port (a COM port or the GPS Intermediate Driver's port, found anew before each connection) or
// from a Bluetooth RFCOMM socket, and feeds them to the reader's NmeaParser.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "foundation/PositionSource.h"
#include "foundation/String.h"
#include "position/NmeaParser.h"

namespace kelvor {

class Clock;
class GpsVendorPort;

class GpsReader final : public PositionSource {
public:
    // A reader of kind kKindSerial or kKindBluetooth on portName (for Bluetooth the device's
    // address as a decimal number). The clock stamps the fixes and must outlive the reader.
    GpsReader(const Clock& clock, const String& portName, int32_t kind);
    // The reader of kind kKindNone: it has no port and never delivers a fix.
    explicit GpsReader(const Clock& clock);
    ~GpsReader() override;

    GpsReader(const GpsReader&) = delete;
    GpsReader& operator=(const GpsReader&) = delete;

    // The reader for the stored GPS setting: the kind digit followed by the port name. An
    // empty setting means "2COM2:"; anything but kind 1 or 2 with a port name gives the
    // reader of kind kKindNone.
    static std::unique_ptr<GpsReader> createConfigured(const Clock& clock, const String& setting);

    // Stops, then starts the reader thread when there is a port.
    void start() override;
    // Ends the reader thread: closes the port under a blocked read and waits for the end, at
    // most kStopWaitMs (kStopWaitVendorMs with the vendor library); a thread that has not ended
    // by then is forced to end.
    void stop() override;
    // True while a connection delivers data.
    bool isAvailable() const override;
    uint32_t getFix(GpsFix& out) override;
    uint32_t fixCount() override;
    int32_t sourceKind() const override { return kind_; }
    int32_t sourceConstant() const override { return 5; }

    // The port to open and its baud rate (0: leave the port's rate), searched in this order,
    // a later find replacing an earlier one: the GPS vendor library's virtual port for the
    // configured device, then the GPS Intermediate Driver's registry key, then (while nothing
    // is found) the built-in GPS serial driver's, then the configured port. The vendor library
    // is asked only when it is loaded and the configured port name is a decimal device
    // address: a serial port name such as "COM2:" is no device of that library, which would
    // otherwise be asked for device 0 for ever. It is reloaded first, then asked every
    // kRegisterRetryMs until it names a port or stop is requested.
    void detectPort(String& portName, uint32_t& baudRate);

    // Longest waits of stop for the thread's end.
    static constexpr uint32_t kStopWaitMs = 3000;
    static constexpr uint32_t kStopWaitVendorMs = 10000;
    // The exit code of a thread that stop had to force to end.
    static constexpr uint32_t kForcedExitCode = 2;
    // Pause between connection attempts of the Bluetooth socket.
    static constexpr uint32_t kReconnectPauseMs = 2000;
    static constexpr uint32_t kReadBufferBytes = 2047;
    // Pause between the vendor library's answers without a port.
    static constexpr uint32_t kRegisterRetryMs = 4000;

private:
    static uint32_t threadEntry(void* reader);
    uint32_t comReadThread();
    uint32_t socketReadThread();
    // The Bluetooth address of the configured port name, read as a decimal number.
    uint64_t bluetoothAddress() const;
    // Hand the thread's open port or socket to the reader, so that stop can close it; false
    // (the caller closes it) when stop was requested already.
    bool adoptPort(void* handle);
    bool adoptSocket(uintptr_t socket);
    // Close the port or socket unless stop closed it already, so it is closed exactly once.
    void releasePort(void* handle);
    void releaseSocket(uintptr_t socket);
    // Whether the GPS vendor library is loaded.
    bool vendorLibraryLoaded() const;
    // Whether the configured port name is a decimal number (a Bluetooth device's address).
    bool portNameIsAddress() const;
    // The vendor library's virtual port for the configured device; empty when stopped first.
    std::u16string vendorPort();
    void signalEnd();

    const int32_t kind_;
    // The configured port name; the thread reads this copy, never a shared String.
    const std::u16string portName_;
    const bool hasPort_;
    NmeaParser parser_;

    std::atomic<bool> receiving_{false};
    std::atomic<bool> stopRequested_{false};

    // The port or socket the thread has open; stop closes it to end a blocked read.
    std::mutex ioMutex_;
    void* port_;        // a HANDLE; INVALID_HANDLE_VALUE when closed
    uintptr_t socket_;  // a SOCKET; INVALID_SOCKET when closed

    // Handles of the thread, its end event "GpsReaderThreadEvent" and the event that cuts the
    // pause between connection attempts short; null when there is no thread.
    void* thread_ = nullptr;
    void* threadEvent_ = nullptr;
    void* stopEvent_ = nullptr;

    // The vendor library's access object of the last port search; only the thread uses it.
    std::unique_ptr<GpsVendorPort> vendorPort_;
};

}  // namespace kelvor
