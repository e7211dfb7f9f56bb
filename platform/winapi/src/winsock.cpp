// Winsock family of the stand-in Windows API: Bluetooth RFCOMM stream sockets whose connect
// goes to the loopback TCP address that the device folder gives the Bluetooth device (the
// service class and channel of the address are not looked at: the device folder names one
// service per device), and IPv4 datagram sockets over the host's UDP.

#include <windows.h>
#include <winsock2.h>
#include <ws2bth.h>

#include "platform/winapi/src/BluetoothDevices.h"
#include "platform/winapi/src/DeviceFolder.h"
#include "platform/winapi/src/HandleTable.h"
#include "platform/winapi/src/HostLookup.h"
#include "platform/winapi/src/KernelObject.h"
#include "platform/winapi/src/PosixDescriptor.h"
#include "platform/winapi/src/UdpDescriptor.h"
#include "foundation/Utf8.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace kelvor {
namespace {

// Successful startups not yet undone by a cleanup. Creating a socket, resolving a host name and
// beginning a lookup need it above zero; calls that take an existing handle do not test it.
std::atomic<int32_t> startups{0};

// Calls hold a shared reference to the socket while they use it, so removing its handle in one
// thread does not destroy the descriptor under a recv in another.
class BluetoothSocket final : public KernelObject {
public:
    explicit BluetoothSocket(std::unique_ptr<PosixDescriptor> io) : io_(std::move(io)) {}

    // Wakes the descriptor, so that a connect or read waiting on it can end with the Woken status,
    // which errorOf turns into WSAEINTR.
    void handleClosed() override { io_->wake(); }
    // One thread at a time connects or receives; closing may come from any thread.
    PosixDescriptor& io() { return *io_; }

private:
    const std::unique_ptr<PosixDescriptor> io_;
};

// A UDP socket; closing its handle shuts it down, so that a receive that waits ends.
class UdpSocket final : public KernelObject {
public:
    void handleClosed() override { io_.shutDown(); }
    UdpDescriptor& io() { return io_; }

private:
    UdpDescriptor io_;
};

// A lookup of the Bluetooth devices in range: the list as it was at its start, and the next.
class NameLookup final : public KernelObject {
public:
    // The flags given at the start are kept because each step combines them with its own. Both
    // members are const, so only next needs the mutex.
    NameLookup(std::vector<BluetoothDevices::Device> devices, DWORD flags)
        : devices_(std::move(devices)), flags_(flags) {}

    std::mutex mutex;
    const std::vector<BluetoothDevices::Device>& devices() const { return devices_; }
    DWORD flags() const { return flags_; }
    size_t next = 0;

private:
    const std::vector<BluetoothDevices::Device> devices_;
    const DWORD flags_;
};

// Any status without a case of its own, Ok included, becomes WSAENETDOWN, so callers must test for
// Ok first.
int udpError(UdpDescriptor::Status status) {
    switch (status) {
        case UdpDescriptor::Status::AddressInUse:
            return WSAEADDRINUSE;
        case UdpDescriptor::Status::Denied:
            return WSAEACCES;
        case UdpDescriptor::Status::Invalid:
            return WSAEINVAL;
        case UdpDescriptor::Status::ShutDown:
            return WSAESHUTDOWN;
        default:
            return WSAENETDOWN;
    }
}

// Stores the code in the calling thread's last-error slot, where WSAGetLastError finds it.
// Functions that return a socket or a pointer ignore this result and return their own failure
// value.
int fail(int error) {
    SetLastError(static_cast<DWORD>(error));
    return SOCKET_ERROR;
}

// Ok and EndOfStream would both fall to WSAECONNRESET here, so recv has to deal with them before
// it calls this.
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

// Failures are returned directly and not stored through fail, so WSAGetLastError does not report
// them.
int WSAStartup(WORD wVersionRequested, LPWSADATA lpWSAData) {
    // The major version is in the low byte: 0x0102 asks for version 2.1, not 1.2.
    const BYTE major = LOBYTE(wVersionRequested);
    const BYTE minor = HIBYTE(wVersionRequested);
    if (major < 1 || (major == 1 && minor < 1)) {
        return WSAVERNOTSUPPORTED;
    }
    if (lpWSAData == nullptr) {
        return WSAEFAULT;
    }
    std::memset(lpWSAData, 0, sizeof *lpWSAData);
    // A request above 2.2 is lowered to 2.2 and any other accepted one is echoed: 3.0 gives 2.2,
    // while 1.1 stays 1.1.
    lpWSAData->wVersion =
        major > 2 || (major == 2 && minor > 2) ? MAKEWORD(2, 2) : wVersionRequested;
    lpWSAData->wHighVersion = MAKEWORD(2, 2);
    std::strcpy(lpWSAData->szDescription, "WinSock 2.2");
    std::strcpy(lpWSAData->szSystemStatus, "Running");
    // Counted last, so a refused startup needs no matching WSACleanup.
    kelvor::startups.fetch_add(1);
    return 0;
}

int WSACleanup() {
    int32_t count = kelvor::startups.load();
    // A failed exchange reloads count, so the test for zero is repeated on the fresh value. With
    // one startup left and two threads cleaning up, one takes it to 0 and the other gets
    // WSANOTINITIALISED; a plain decrement could reach -1.
    do {
        if (count <= 0) {
            return kelvor::fail(WSANOTINITIALISED);
        }
    } while (!kelvor::startups.compare_exchange_weak(count, count - 1));
    return 0;
}

// The result belongs to the calling thread and stays valid until its next successful lookup, which
// overwrites it. Callers copy what they want to keep and free nothing.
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
    // Resolved into a local first, so a failed lookup leaves the thread's previous result intact.
    std::vector<uint32_t> addresses;
    if (!kelvor::HostLookup::ipv4Addresses(name, addresses) || addresses.empty()) {
        kelvor::fail(WSAHOST_NOT_FOUND);
        return nullptr;
    }
    entry.name = name;
    entry.addresses = std::move(addresses);
    entry.addressList.clear();
    // The list points into entry.addresses, so that vector must have its final content before this
    // loop and must not grow afterwards. Two addresses give three pointers, the last one null.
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

// The returned SOCKET is a handle of the shared handle table. The later calls look it up by object
// type, so a datagram socket passed to connect or recv is answered with WSAENOTSOCK.
SOCKET socket(int af, int type, int protocol) {
    if (kelvor::startups.load() <= 0) {
        kelvor::fail(WSANOTINITIALISED);
        return INVALID_SOCKET;
    }
    if (af == AF_INET) {
        if (type != SOCK_DGRAM) {
            kelvor::fail(WSAESOCKTNOSUPPORT);
            return INVALID_SOCKET;
        }
        // A datagram socket may leave the protocol at 0, whereas the Bluetooth branch below
        // insists on BTHPROTO_RFCOMM.
        if (protocol != 0 && protocol != IPPROTO_UDP) {
            kelvor::fail(WSAEPROTONOSUPPORT);
            return INVALID_SOCKET;
        }
        auto udp = std::make_shared<kelvor::UdpSocket>();
        // Tested before the object enters the table, so no handle exists for a socket that could
        // not be opened.
        if (!udp->io().isOpen()) {
            kelvor::fail(WSAEMFILE);
            return INVALID_SOCKET;
        }
        return reinterpret_cast<SOCKET>(HandleTable::instance().add(std::move(udp)));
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
    // This only creates the descriptor object. It counts as open after connect, which is how
    // connect and recv tell a connected socket from a new one.
    std::unique_ptr<kelvor::PosixDescriptor> io = kelvor::PosixDescriptor::create();
    if (io == nullptr) {
        kelvor::fail(WSAEMFILE);
        return INVALID_SOCKET;
    }
    const HANDLE handle =
        HandleTable::instance().add(std::make_shared<BluetoothSocket>(std::move(io)));
    return reinterpret_cast<SOCKET>(handle);
}

// Resolves the Bluetooth address to a host and port through the device folder, then connects the
// socket's descriptor there. The argument checks come first, so a rejected call leaves the
// descriptor untouched.
int connect(SOCKET s, const struct sockaddr* name, int namelen) {
    const auto socket =
        HandleTable::instance().findAs<BluetoothSocket>(reinterpret_cast<HANDLE>(s));
    if (socket == nullptr) {
        return kelvor::fail(WSAENOTSOCK);
    }
    if (name == nullptr || namelen < static_cast<int>(sizeof(SOCKADDR_BTH))) {
        return kelvor::fail(WSAEFAULT);
    }
    // Copied out rather than cast, because the caller's pointer need not be aligned for
    // SOCKADDR_BTH.
    SOCKADDR_BTH address;
    std::memcpy(&address, name, sizeof address);
    if (address.addressFamily != AF_BTH) {
        return kelvor::fail(WSAEAFNOSUPPORT);
    }
    // An open descriptor means an earlier connect succeeded, and a second one would replace a live
    // connection.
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

// Returns the number of bytes read, which may be less than len, 0 at the end of the stream, or
// SOCKET_ERROR.
int recv(SOCKET s, char* buf, int len, int flags) {
    const auto socket =
        HandleTable::instance().findAs<BluetoothSocket>(reinterpret_cast<HANDLE>(s));
    if (socket == nullptr) {
        return kelvor::fail(WSAENOTSOCK);
    }
    if (flags != 0) {
        return kelvor::fail(WSAEOPNOTSUPP);
    }
    // A null buffer is accepted only with length 0. A negative length gives WSAEINVAL with a
    // buffer and WSAEFAULT without one.
    if (len < 0 || (buf == nullptr && len > 0)) {
        return kelvor::fail(buf == nullptr ? WSAEFAULT : WSAEINVAL);
    }
    if (!socket->io().isOpen()) {
        return kelvor::fail(WSAENOTCONN);
    }
    size_t got = 0;
    const kelvor::PosixDescriptor::Status status =
        socket->io().read(reinterpret_cast<uint8_t*>(buf), static_cast<size_t>(len), -1, got);
    // The peer's orderly end is not an error. It must be caught before the Ok test, or errorOf
    // would report it as a reset connection.
    if (status == kelvor::PosixDescriptor::Status::EndOfStream) {
        return 0;
    }
    if (status != kelvor::PosixDescriptor::Status::Ok) {
        return kelvor::fail(kelvor::errorOf(status));
    }
    return static_cast<int>(got);
}

namespace {

// Null when the handle is unknown or names another kind of object. The reference returned keeps
// the socket alive for the rest of the call, even if another thread closes it.
std::shared_ptr<kelvor::UdpSocket> udpOf(SOCKET s) {
    return HandleTable::instance().findAs<kelvor::UdpSocket>(reinterpret_cast<HANDLE>(s));
}

// The address and port (network byte order) of a Windows IPv4 address.
bool addressOf(const struct sockaddr* name, int namelen, ULONG& address, u_short& port) {
    if (name == nullptr || namelen < static_cast<int>(sizeof(SOCKADDR_IN))) {
        return false;
    }
    SOCKADDR_IN in;
    std::memcpy(&in, name, sizeof in);
    // Both values stay in network order, as bind and send receive them. They are written even when
    // the family is wrong, so callers must go by the return value.
    address = in.sin_addr.s_addr;
    port = in.sin_port;
    return in.sin_family == AF_INET;
}

}  // namespace

int bind(SOCKET s, const struct sockaddr* name, int namelen) {
    const auto socket = udpOf(s);
    if (socket == nullptr) {
        return kelvor::fail(WSAENOTSOCK);
    }
    ULONG address = 0;
    u_short port = 0;
    if (!addressOf(name, namelen, address, port)) {
        return kelvor::fail(WSAEFAULT);
    }
    const kelvor::UdpDescriptor::Status status = socket->io().bind(address, port);
    return status == kelvor::UdpDescriptor::Status::Ok ? 0
                                                       : kelvor::fail(kelvor::udpError(status));
}

// Returns the size received and, where there is room, the sender. Closing or shutting down the
// socket from another thread ends a waiting call.
int recvfrom(SOCKET s, char* buf, int len, int flags, struct sockaddr* from, int* fromlen) {
    const auto socket = udpOf(s);
    if (socket == nullptr) {
        return kelvor::fail(WSAENOTSOCK);
    }
    if (flags != 0) {
        return kelvor::fail(WSAEOPNOTSUPP);
    }
    if (len < 0 || (buf == nullptr && len > 0)) {
        return kelvor::fail(WSAEFAULT);
    }
    size_t got = 0;
    uint32_t address = 0;
    uint16_t port = 0;
    const kelvor::UdpDescriptor::Status status =
        socket->io().receive(buf, static_cast<size_t>(len), got, address, port);
    if (status != kelvor::UdpDescriptor::Status::Ok) {
        return kelvor::fail(kelvor::udpError(status));
    }
    // The sender is optional: without both pointers, or with too little room, the data is still
    // returned and *fromlen is left alone.
    if (from != nullptr && fromlen != nullptr && *fromlen >= static_cast<int>(sizeof(SOCKADDR_IN))) {
        SOCKADDR_IN sender{};
        sender.sin_family = AF_INET;
        // Address and port are stored as receive gives them, with no byte swap, so the result can
        // go straight to sendto as a reply address.
        sender.sin_port = port;
        sender.sin_addr.s_addr = address;
        std::memcpy(from, &sender, sizeof sender);
        *fromlen = sizeof sender;
    }
    return static_cast<int>(got);
}

int sendto(SOCKET s, const char* buf, int len, int flags, const struct sockaddr* to, int tolen) {
    const auto socket = udpOf(s);
    if (socket == nullptr) {
        return kelvor::fail(WSAENOTSOCK);
    }
    ULONG address = 0;
    u_short port = 0;
    // addressOf is evaluated last, so address and port are filled only when the other arguments
    // have passed.
    if (flags != 0 || len < 0 || (buf == nullptr && len > 0) ||
        !addressOf(to, tolen, address, port)) {
        return kelvor::fail(WSAEFAULT);
    }
    size_t sent = 0;
    const kelvor::UdpDescriptor::Status status =
        socket->io().send(buf, static_cast<size_t>(len), address, port, sent);
    return status == kelvor::UdpDescriptor::Status::Ok ? static_cast<int>(sent)
                                                       : kelvor::fail(kelvor::udpError(status));
}

int shutdown(SOCKET s, int how) {
    const auto socket = udpOf(s);
    if (socket == nullptr) {
        return kelvor::fail(WSAENOTSOCK);
    }
    // Relies on the values SD_RECEIVE 0, SD_SEND 1 and SD_BOTH 2 being consecutive.
    if (how < SD_RECEIVE || how > SD_BOTH) {
        return kelvor::fail(WSAEINVAL);
    }
    if (how != SD_SEND) {
        socket->io().shutDown();
    }
    return 0;
}

u_short htons(u_short hostshort) { return kelvor::UdpDescriptor::toNetwork16(hostshort); }
// The same conversion serves both directions because swapping bytes undoes itself: on a
// little-endian host 0x1234 becomes 0x3412 and then 0x1234 again.
u_short ntohs(u_short netshort) { return kelvor::UdpDescriptor::toNetwork16(netshort); }
ULONG htonl(ULONG hostlong) { return kelvor::UdpDescriptor::toNetwork32(hostlong); }

// Takes the handle out of the table first, so that no new call can find the socket, and then ends
// the calls still waiting on it.
int closesocket(SOCKET s) {
    if (const auto udp = udpOf(s)) {
        // Null here means another thread removed the handle after udpOf found it; that thread does
        // the closing, so handleClosed is not run twice from here.
        if (HandleTable::instance().remove(reinterpret_cast<HANDLE>(s)) == nullptr) {
            return kelvor::fail(WSAENOTSOCK);
        }
        udp->handleClosed();
        return 0;
    }
    // Looked up by type before removal, so a handle of some other kind is refused and stays in the
    // table.
    const auto object =
        HandleTable::instance().findAs<BluetoothSocket>(reinterpret_cast<HANDLE>(s));
    if (object == nullptr ||
        HandleTable::instance().remove(reinterpret_cast<HANDLE>(s)) == nullptr) {
        return kelvor::fail(WSAENOTSOCK);
    }
    object->handleClosed();
    return 0;
}

INT WSALookupServiceBeginW(LPWSAQUERYSETW lpqsRestrictions, DWORD dwControlFlags,
                           LPHANDLE lphLookup) {
    if (kelvor::startups.load() <= 0) {
        return kelvor::fail(WSANOTINITIALISED);
    }
    // Only device inquiries are served: the Bluetooth name space with LUP_CONTAINERS set.
    if (lpqsRestrictions == nullptr || lphLookup == nullptr ||
        lpqsRestrictions->dwNameSpace != NS_BTH || (dwControlFlags & LUP_CONTAINERS) == 0) {
        return kelvor::fail(WSAEINVAL);
    }
    *lphLookup = HandleTable::instance().add(
        std::make_shared<kelvor::NameLookup>(kelvor::BluetoothDevices::devices(), dwControlFlags));
    kelvor::DeviceFolder::appendLog("bluetooth: lookup begin");
    return 0;
}

// Each successful call hands out one device, until WSA_E_NO_MORE. Everything is packed into the
// caller's single buffer, and the pointers in the result point into that buffer, so it must not be
// moved while they are in use.
INT WSALookupServiceNextW(HANDLE hLookup, DWORD dwControlFlags, LPDWORD lpdwBufferLength,
                          LPWSAQUERYSETW lpqsResults) {
    const auto lookup = HandleTable::instance().findAs<kelvor::NameLookup>(hLookup);
    if (lookup == nullptr || lpdwBufferLength == nullptr) {
        return kelvor::fail(WSAEINVAL);
    }
    // Held from the end test to the increment, so two threads sharing a lookup do not get the same
    // device.
    std::lock_guard<std::mutex> lock(lookup->mutex);
    if (lookup->next >= lookup->devices().size()) {
        return kelvor::fail(WSA_E_NO_MORE);
    }
    const DWORD flags = dwControlFlags | lookup->flags();
    const kelvor::BluetoothDevices::Device& device = lookup->devices()[lookup->next];
    // The result buffer: the set, the address record and its socket address, then the name.
    const std::u16string name = kelvor::wideOf(device.name);
    const bool withName = (flags & LUP_RETURN_NAME) != 0 && !name.empty();
    const bool withAddress = (flags & LUP_RETURN_ADDR) != 0;
    const size_t addressAt = sizeof(WSAQUERYSETW);
    const size_t socketAt = addressAt + sizeof(CSADDR_INFO);
    // The padding rounds the socket address up to a multiple of 8: a size of 30 would get 2 bytes,
    // and the outer remainder makes a size of 32 get none instead of 8.
    const size_t nameAt = socketAt + sizeof(SOCKADDR_BTH) + (8 - sizeof(SOCKADDR_BTH) % 8) % 8;
    // The extra unit is the terminating null, so a name of 5 units takes 12 bytes.
    const size_t needed = nameAt + (withName ? (name.size() + 1) * sizeof(char16_t) : 0);
    // The needed size is reported and next stays put, so the caller can retry with a larger buffer
    // and get the same device.
    if (lpqsResults == nullptr || *lpdwBufferLength < needed) {
        *lpdwBufferLength = static_cast<DWORD>(needed);
        return kelvor::fail(WSAEFAULT);
    }
    auto* base = reinterpret_cast<uint8_t*>(lpqsResults);
    // Clearing leaves the address count at 0 and the pointers null for parts that were not
    // requested.
    std::memset(base, 0, needed);
    lpqsResults->dwSize = sizeof(WSAQUERYSETW);
    lpqsResults->dwNameSpace = NS_BTH;
    if (withAddress) {
        auto* info = reinterpret_cast<CSADDR_INFO*>(base + addressAt);
        SOCKADDR_BTH remote{};
        remote.addressFamily = AF_BTH;
        remote.btAddr = device.address;
        std::memcpy(base + socketAt, &remote, sizeof remote);
        info->RemoteAddr.lpSockaddr = reinterpret_cast<LPSOCKADDR>(base + socketAt);
        info->RemoteAddr.iSockaddrLength = sizeof(SOCKADDR_BTH);
        info->iSocketType = SOCK_STREAM;
        info->iProtocol = BTHPROTO_RFCOMM;
        lpqsResults->dwNumberOfCsAddrs = 1;
        lpqsResults->lpcsaBuffer = info;
    }
    if (withName) {
        auto* text = reinterpret_cast<char16_t*>(base + nameAt);
        std::memcpy(text, name.c_str(), (name.size() + 1) * sizeof(char16_t));
        lpqsResults->lpszServiceInstanceName = text;
    }
    // Advanced only after the result is complete.
    ++lookup->next;
    return 0;
}

INT WSALookupServiceEnd(HANDLE hLookup) {
    // The type test keeps this call from removing a socket or other object. A step running in
    // another thread holds its own reference and can finish.
    if (HandleTable::instance().findAs<kelvor::NameLookup>(hLookup) == nullptr ||
        HandleTable::instance().remove(hLookup) == nullptr) {
        return kelvor::fail(WSAEINVAL);
    }
    kelvor::DeviceFolder::appendLog("bluetooth: lookup end");
    return 0;
}
