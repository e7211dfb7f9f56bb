#include "position/GpsReader.h"

#include "foundation/Clock.h"
#include "position/BluetoothRadio.h"
#include "position/GpsVendorDll.h"
#include "position/GpsVendorPort.h"
#include "position/OpenRegistryKey.h"

#include <bthdef.h>
#include <windows.h>
#include <winsock2.h>
#include <ws2bth.h>

#include <string>

namespace kelvor {
namespace {

constexpr char16_t kThreadEventName[] = u"GpsReaderThreadEvent";
constexpr char16_t kIntermediateDriverKey[] =
    u"\\System\\CurrentControlSet\\GPS Intermediate Driver";
constexpr char16_t kBuiltInDriverKey[] = u"\\Drivers\\BuiltIn\\GPSSerial";
constexpr DWORD kDriverInterfaceBytes = 255;
constexpr DWORD kDriverNameBytes = 510;
constexpr DWORD kIntermediateDriverBaud = 57600;
constexpr DWORD kBuiltInDriverBaud = 9600;
// With these time-outs a read waits until at least one byte has arrived.
constexpr DWORD kReadTotalConstantMs = 0x7fffffff;

String toString(const std::u16string& text) { return String(text.c_str()); }

}  // namespace

GpsReader::GpsReader(const Clock& clock, const String& portName, int32_t kind)
    : kind_(kind),
      portName_(portName.isNull() ? std::u16string() : std::u16string(portName.chars())),
      hasPort_(!portName.isNull() && portName.length() > 0),
      parser_(clock),
      port_(INVALID_HANDLE_VALUE),
      socket_(INVALID_SOCKET) {}

GpsReader::GpsReader(const Clock& clock) : GpsReader(clock, String(), kKindNone) {}

GpsReader::~GpsReader() { stop(); }

bool GpsReader::vendorLibraryLoaded() const { return isGpsVendorDllLoaded(); }

bool GpsReader::portNameIsAddress() const {
    if (portName_.empty()) {
        return false;
    }
    for (const char16_t unit : portName_) {
        if (unit < u'0' || unit > u'9') {
            return false;
        }
    }
    return true;
}

std::u16string GpsReader::vendorPort() {
    // A fresh library for each registration: the old access object goes first, as it holds a
    // reference of its own.
    vendorPort_.reset();
    unloadGpsVendorDll();
    loadGpsVendorDll();
    vendorPort_ = std::make_unique<GpsVendorPort>();
    const GpsVendorPort::Address address = GpsVendorPort::addressBytes(bluetoothAddress());
    for (;;) {
        const String name = vendorPort_->registerPort(address);
        if (name.length() > 0) {
            return std::u16string(name.chars(), static_cast<size_t>(name.length()));
        }
        // The pause ends early when stop is requested.
        if (stopRequested_.load() || stopEvent_ == nullptr ||
            WaitForSingleObject(stopEvent_, kRegisterRetryMs) == WAIT_OBJECT_0 ||
            stopRequested_.load()) {
            return std::u16string();
        }
    }
}

std::unique_ptr<GpsReader> GpsReader::createConfigured(const Clock& clock, const String& setting) {
    if (setting.isNull() || setting.length() == 0) {
        return std::make_unique<GpsReader>(clock, String(u"COM2:"), kKindSerial);
    }
    const char16_t kindDigit = setting.charAt(0);
    const String portName = setting.substringFrom(1);
    const bool usable =
        (kindDigit == u'1' || kindDigit == u'2') && !portName.isNull() && portName.length() > 0;
    if (!usable) {
        return std::make_unique<GpsReader>(clock);
    }
    return std::make_unique<GpsReader>(clock, portName,
                                       kindDigit == u'1' ? kKindBluetooth : kKindSerial);
}

void GpsReader::start() {
    stop();
    if (!hasPort_) {
        return;
    }
    threadEvent_ = CreateEventW(nullptr, FALSE, FALSE, kThreadEventName);
    stopEvent_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    stopRequested_.store(false);
    const bool wantsThread = kind_ == kKindSerial || kind_ == kKindBluetooth;
    if (threadEvent_ == nullptr || stopEvent_ == nullptr || !wantsThread) {
        return;
    }
    thread_ = CreateThread(nullptr, 0, &GpsReader::threadEntry, this, 0, nullptr);
}

void GpsReader::stop() {
    receiving_.store(false);
    stopRequested_.store(true);
    if (stopEvent_ != nullptr) {
        (void)SetEvent(stopEvent_);  // a closed event has nobody to wake
    }
    // Closing the port or socket under the thread ends a blocked read or connect.
    {
        std::lock_guard<std::mutex> lock(ioMutex_);
        if (port_ != INVALID_HANDLE_VALUE) {
            (void)CloseHandle(port_);
            port_ = INVALID_HANDLE_VALUE;
        }
        if (socket_ != INVALID_SOCKET) {
            (void)closesocket(socket_);
            socket_ = INVALID_SOCKET;
        }
    }
    if (thread_ != nullptr) {
        DWORD exitCode = 0;
        if (GetExitCodeThread(thread_, &exitCode) && exitCode == STILL_ACTIVE) {
            const DWORD limit = vendorLibraryLoaded() ? kStopWaitVendorMs : kStopWaitMs;
            // The end event is the thread's last act: after it the thread touches nothing of
            // the reader. A thread that has not come to it within the limit is stuck in a call
            // that closing its port does not end, and is ended from here.
            if (WaitForSingleObject(threadEvent_, limit) != WAIT_OBJECT_0) {
                (void)TerminateThread(thread_, kForcedExitCode);
                (void)WaitForSingleObject(thread_, limit);
            }
        }
        (void)CloseHandle(thread_);
        thread_ = nullptr;
    }
    if (threadEvent_ != nullptr) {
        (void)CloseHandle(threadEvent_);
        threadEvent_ = nullptr;
    }
    if (stopEvent_ != nullptr) {
        (void)CloseHandle(stopEvent_);
        stopEvent_ = nullptr;
    }
}

bool GpsReader::isAvailable() const { return receiving_.load() && hasPort_; }

uint32_t GpsReader::getFix(GpsFix& out) { return parser_.lastFix(out); }

uint32_t GpsReader::fixCount() { return parser_.fixCount(); }

void GpsReader::detectPort(String& portName, uint32_t& baudRate) {
    std::u16string port;
    DWORD baud = 0;

    if (vendorLibraryLoaded() && portNameIsAddress()) {
        port = vendorPort();
    }

    if (OpenRegistryKey driver(HKEY_LOCAL_MACHINE, kIntermediateDriverKey); driver.isOpen()) {
        DWORD enabled = 1;
        (void)driver.number(u"IsEnabled", enabled);  // missing counts as enabled
        if (enabled == 1) {
            const OpenRegistryKey multiplexer(driver.get(), u"Multiplexer");
            const std::u16string found =
                multiplexer.text(u"DriverInterface", kDriverInterfaceBytes);
            if (!found.empty()) {
                port = found;
                baud = 0;
            }
        } else {
            const OpenRegistryKey drivers(driver.get(), u"Drivers");
            const std::u16string current = drivers.text(u"CurrentDriver", kDriverNameBytes);
            if (!current.empty()) {
                const OpenRegistryKey chosen(drivers.get(), current.c_str());
                const std::u16string found = chosen.text(u"CommPort", kDriverNameBytes);
                if (!found.empty()) {
                    port = found;
                    baud = kIntermediateDriverBaud;
                    (void)chosen.number(u"Baud", baud);  // missing keeps the default rate
                }
            }
        }
    }

    if (port.empty()) {
        const OpenRegistryKey builtIn(HKEY_LOCAL_MACHINE, kBuiltInDriverKey);
        const std::u16string prefix = builtIn.text(u"Prefix", kDriverNameBytes);
        if (!prefix.empty()) {
            port = prefix;
            DWORD index = 0;
            if (builtIn.number(u"Index", index)) {
                const std::string digits = std::to_string(index);
                port.append(digits.begin(), digits.end());
                port.push_back(u':');
                baud = kBuiltInDriverBaud;
            }
        }
    }

    if (port.empty()) {
        port = portName_;
    }
    portName = toString(port);
    baudRate = baud;
}

uint32_t GpsReader::threadEntry(void* reader) {
    auto* self = static_cast<GpsReader*>(reader);
    // Kind 1 reads the vendor library's virtual port when that library is loaded.
    if (self->kind_ == kKindSerial || self->vendorLibraryLoaded()) {
        return self->comReadThread();
    }
    return self->socketReadThread();
}

void GpsReader::signalEnd() {
    // The thread's last act: stop may return and the reader go once this is seen.
    (void)SetEvent(threadEvent_);
}

bool GpsReader::adoptPort(void* handle) {
    std::lock_guard<std::mutex> lock(ioMutex_);
    if (stopRequested_.load()) {
        return false;
    }
    port_ = handle;
    return true;
}

void GpsReader::releasePort(void* handle) {
    std::lock_guard<std::mutex> lock(ioMutex_);
    if (port_ == handle) {
        (void)CloseHandle(handle);
        port_ = INVALID_HANDLE_VALUE;
    }
}

bool GpsReader::adoptSocket(uintptr_t socket) {
    std::lock_guard<std::mutex> lock(ioMutex_);
    if (stopRequested_.load()) {
        return false;
    }
    socket_ = socket;
    return true;
}

void GpsReader::releaseSocket(uintptr_t socket) {
    std::lock_guard<std::mutex> lock(ioMutex_);
    if (socket_ == socket) {
        (void)closesocket(socket);
        socket_ = INVALID_SOCKET;
    }
}

uint32_t GpsReader::comReadThread() {
    const bool vendorMode = vendorLibraryLoaded();
    for (;;) {
        receiving_.store(false);
        String portName;
        uint32_t baudRate = 0;
        detectPort(portName, baudRate);
        const HANDLE port =
            CreateFileW(portName.chars(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (port != INVALID_HANDLE_VALUE) {
            if (!adoptPort(port)) {
                (void)CloseHandle(port);  // stop came first and found nothing to close
                break;
            }
            if (baudRate > 0) {
                DCB dcb{};
                dcb.DCBlength = sizeof dcb;
                if (GetCommState(port, &dcb)) {
                    dcb.BaudRate = baudRate;
                    (void)SetCommState(port, &dcb);  // a refused rate leaves the port's own
                }
            }
            COMMTIMEOUTS timeouts{};
            timeouts.ReadIntervalTimeout = MAXDWORD;
            timeouts.ReadTotalTimeoutMultiplier = MAXDWORD;
            timeouts.ReadTotalTimeoutConstant = kReadTotalConstantMs;
            (void)SetCommTimeouts(port, &timeouts);  // a port without them still reads
            uint8_t buffer[kReadBufferBytes];
            DWORD got = 0;
            while (ReadFile(port, buffer, sizeof buffer, &got, nullptr)) {
                if (got > 0) {
                    receiving_.store(true);
                    parser_.feed(buffer, static_cast<int32_t>(got));
                }
                if (stopRequested_.load()) {
                    break;
                }
            }
            releasePort(port);
        }
        // Only the vendor library's port comes back by itself after the link dropped.
        if (receiving_.load() && vendorMode && !stopRequested_.load()) {
            continue;
        }
        break;
    }
    receiving_.store(false);
    signalEnd();
    return 0;
}

uint64_t GpsReader::bluetoothAddress() const {
    // Digits up to the first other unit; the value wraps like any 64-bit count, and only its
    // low 48 bits make the address.
    uint64_t address = 0;
    for (const char16_t unit : portName_) {
        if (unit < u'0' || unit > u'9') {
            break;
        }
        address = address * 10u + static_cast<uint64_t>(unit - u'0');
    }
    return address;
}

uint32_t GpsReader::socketReadThread() {
    setBluetoothRadioOn(true);
    WSADATA winsock;
    if (WSAStartup(MAKEWORD(2, 2), &winsock) != 0) {
        signalEnd();
        return 1;
    }
    SOCKADDR_BTH address{};
    address.addressFamily = AF_BTH;
    address.btAddr = bluetoothAddress();
    address.serviceClassId = SerialPortServiceClass_UUID;
    address.port = 0;
    uint32_t result = 0;
    for (;;) {
        receiving_.store(false);
        const SOCKET link = socket(AF_BTH, SOCK_STREAM, BTHPROTO_RFCOMM);
        if (link == INVALID_SOCKET) {
            // stop waits for the end event, so the failed start signals it too.
            result = 1;
            break;
        }
        if (!adoptSocket(link)) {
            (void)closesocket(link);  // stop came first and found nothing to close
            break;
        }
        while (!stopRequested_.load() && connect(link, reinterpret_cast<const sockaddr*>(&address),
                                                 sizeof address) == SOCKET_ERROR) {
            // The pause ends early when stop is requested.
            (void)WaitForSingleObject(stopEvent_, kReconnectPauseMs);
        }
        if (stopRequested_.load()) {
            releaseSocket(link);
            break;
        }
        receiving_.store(true);
        char buffer[kReadBufferBytes];
        for (;;) {
            const int got = recv(link, buffer, sizeof buffer, 0);
            if (got <= 0) {
                break;
            }
            parser_.feed(reinterpret_cast<const uint8_t*>(buffer), got);
        }
        releaseSocket(link);
        // The link dropped by itself (stop clears the flag and sets the request): connect again.
        if (receiving_.load() && !stopRequested_.load()) {
            continue;
        }
        break;
    }
    (void)WSACleanup();  // pairs with the start-up above
    receiving_.store(false);
    signalEnd();
    return result;
}

}  // namespace kelvor
