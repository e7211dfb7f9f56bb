// Winsock family of the stand-in Windows API: Bluetooth RFCOMM stream sockets whose connect
// goes to the loopback TCP address that the device folder gives the Bluetooth device. The
// service class and channel of the address are not looked at: the device folder names one
// service per device.

#include <windows.h>
#include <winsock2.h>
#include <ws2bth.h>

#include "platform/winapi/src/DeviceFolder.h"
#include "platform/winapi/src/HandleTable.h"
#include "platform/winapi/src/HostLookup.h"
#include "platform/winapi/src/KernelObject.h"
#include "platform/winapi/src/PosixDescriptor.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace kelvor {
namespace {

std::atomic<int32_t> startups{0};

class BluetoothSocket final : public KernelObject {
public:
    explicit BluetoothSocket(std::unique_ptr<PosixDescriptor> io) : io_(std::move(io)) {}

    void handleClosed() override { io_->wake(); }
    // One thread at a time connects or receives; closing may come from any thread.
    PosixDescriptor& io() { return *io_; }

private:
    const std::unique_ptr<PosixDescriptor> io_;
};

int fail(int error) {
    SetLastError(static_cast<DWORD>(error));
    return SOCKET_ERROR;
}

int errorOf(PosixDescriptor::Status status) {
    switch (status) {
        case PosixDescriptor::Status::Refused:
            return WSAECONNREFUSED;
        case PosixDescriptor::Status::Unreachable:
            return WSAENETUNREACH;
        case PosixDescriptor::Status::TimedOut:
            return WSAETIMEDOUT;
        case PosixDescriptor::Status::Woken:
            return WSAEINTR;
        default:
            return WSAECONNRESET;
    }
}

}  // namespace
}  // namespace kelvor

using kelvor::BluetoothSocket;
using kelvor::HandleTable;

int WSAStartup(WORD wVersionRequested, LPWSADATA lpWSAData) {
    const BYTE major = LOBYTE(wVersionRequested);
    const BYTE minor = HIBYTE(wVersionRequested);
    if (major < 1 || (major == 1 && minor < 1)) {
        return WSAVERNOTSUPPORTED;
    }
    if (lpWSAData == nullptr) {
        return WSAEFAULT;
    }
    std::memset(lpWSAData, 0, sizeof *lpWSAData);
    lpWSAData->wVersion =
        major > 2 || (major == 2 && minor > 2) ? MAKEWORD(2, 2) : wVersionRequested;
    lpWSAData->wHighVersion = MAKEWORD(2, 2);
    std::strcpy(lpWSAData->szDescription, "WinSock 2.2");
    std::strcpy(lpWSAData->szSystemStatus, "Running");
    kelvor::startups.fetch_add(1);
    return 0;
}

int WSACleanup() {
    int32_t count = kelvor::startups.load();
    do {
        if (count <= 0) {
            return kelvor::fail(WSANOTINITIALISED);
        }
    } while (!kelvor::startups.compare_exchange_weak(count, count - 1));
    return 0;
}

struct hostent* gethostbyname(const char* name) {
    if (kelvor::startups.load() <= 0) {
        kelvor::fail(WSANOTINITIALISED);
        return nullptr;
    }
    if (name == nullptr) {
        kelvor::fail(WSAEFAULT);
        return nullptr;
    }
    // The thread's entry: its name, the addresses and the two null-ended lists.
    struct Entry {
        hostent host{};
        std::string name;
        std::vector<uint32_t> addresses;
        std::vector<char*> addressList;
        char* aliases[1] = {nullptr};
    };
    thread_local Entry entry;
    std::vector<uint32_t> addresses;
    if (!kelvor::HostLookup::ipv4Addresses(name, addresses) || addresses.empty()) {
        kelvor::fail(WSAHOST_NOT_FOUND);
        return nullptr;
    }
    entry.name = name;
    entry.addresses = std::move(addresses);
    entry.addressList.clear();
    for (uint32_t& address : entry.addresses) {
        entry.addressList.push_back(reinterpret_cast<char*>(&address));
    }
    entry.addressList.push_back(nullptr);
    entry.host.h_name = entry.name.data();
    entry.host.h_aliases = entry.aliases;
    entry.host.h_addrtype = AF_INET;
    entry.host.h_length = static_cast<short>(sizeof(uint32_t));
    entry.host.h_addr_list = entry.addressList.data();
    return &entry.host;
}

int WSAGetLastError() { return static_cast<int>(GetLastError()); }

SOCKET socket(int af, int type, int protocol) {
    if (kelvor::startups.load() <= 0) {
        kelvor::fail(WSANOTINITIALISED);
        return INVALID_SOCKET;
    }
    if (af != AF_BTH) {
        kelvor::fail(WSAEAFNOSUPPORT);
        return INVALID_SOCKET;
    }
    if (type != SOCK_STREAM) {
        kelvor::fail(WSAESOCKTNOSUPPORT);
        return INVALID_SOCKET;
    }
    if (protocol != BTHPROTO_RFCOMM) {
        kelvor::fail(WSAEPROTONOSUPPORT);
        return INVALID_SOCKET;
    }
    std::unique_ptr<kelvor::PosixDescriptor> io = kelvor::PosixDescriptor::create();
    if (io == nullptr) {
        kelvor::fail(WSAEMFILE);
        return INVALID_SOCKET;
    }
    const HANDLE handle =
        HandleTable::instance().add(std::make_shared<BluetoothSocket>(std::move(io)));
    return reinterpret_cast<SOCKET>(handle);
}

int connect(SOCKET s, const struct sockaddr* name, int namelen) {
    const auto socket =
        HandleTable::instance().findAs<BluetoothSocket>(reinterpret_cast<HANDLE>(s));
    if (socket == nullptr) {
        return kelvor::fail(WSAENOTSOCK);
    }
    if (name == nullptr || namelen < static_cast<int>(sizeof(SOCKADDR_BTH))) {
        return kelvor::fail(WSAEFAULT);
    }
    SOCKADDR_BTH address;
    std::memcpy(&address, name, sizeof address);
    if (address.addressFamily != AF_BTH) {
        return kelvor::fail(WSAEAFNOSUPPORT);
    }
    if (socket->io().isOpen()) {
        return kelvor::fail(WSAEISCONN);
    }
    std::string host;
    uint16_t port = 0;
    if (!kelvor::DeviceFolder::findBluetooth(address.btAddr, host, port)) {
        // No such device in range: the page times out.
        return kelvor::fail(WSAETIMEDOUT);
    }
    const kelvor::PosixDescriptor::Status status = socket->io().connectLoopback(host, port);
    if (status != kelvor::PosixDescriptor::Status::Ok) {
        return kelvor::fail(kelvor::errorOf(status));
    }
    return 0;
}

int recv(SOCKET s, char* buf, int len, int flags) {
    const auto socket =
        HandleTable::instance().findAs<BluetoothSocket>(reinterpret_cast<HANDLE>(s));
    if (socket == nullptr) {
        return kelvor::fail(WSAENOTSOCK);
    }
    if (flags != 0) {
        return kelvor::fail(WSAEOPNOTSUPP);
    }
    if (len < 0 || (buf == nullptr && len > 0)) {
        return kelvor::fail(buf == nullptr ? WSAEFAULT : WSAEINVAL);
    }
    if (!socket->io().isOpen()) {
        return kelvor::fail(WSAENOTCONN);
    }
    size_t got = 0;
    const kelvor::PosixDescriptor::Status status =
        socket->io().read(reinterpret_cast<uint8_t*>(buf), static_cast<size_t>(len), -1, got);
    if (status == kelvor::PosixDescriptor::Status::EndOfStream) {
        return 0;
    }
    if (status != kelvor::PosixDescriptor::Status::Ok) {
        return kelvor::fail(kelvor::errorOf(status));
    }
    return static_cast<int>(got);
}

int closesocket(SOCKET s) {
    const auto object =
        HandleTable::instance().findAs<BluetoothSocket>(reinterpret_cast<HANDLE>(s));
    if (object == nullptr ||
        HandleTable::instance().remove(reinterpret_cast<HANDLE>(s)) == nullptr) {
        return kelvor::fail(WSAENOTSOCK);
    }
    object->handleClosed();
    return 0;
}
