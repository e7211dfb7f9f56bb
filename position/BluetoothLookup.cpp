/*
 * Runs one Bluetooth device search through Winsock and passes each usable result to a callback as
 * two texts. Every result is fetched into the same buffer, from which the helpers copy out name
 * and address before the next fetch overwrites it. The decimal functions turn an address into text
 * and back.
 */
#include "position/BluetoothLookup.h"

#include <windows.h>
#include <winsock2.h>
#include <ws2bth.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <vector>

namespace kelvor {
namespace {

// Winsock for the span of one lookup.
class WinsockSession {
public:
    WinsockSession() {
        WSADATA data;
        started_ = WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }
    ~WinsockSession() {
        // Winsock counts its start-ups, so cleaning up after a failed one could take away a
        // start-up made elsewhere in the process.
        if (started_) {
            (void)WSACleanup();  // pairs with the start-up above
        }
    }
    WinsockSession(const WinsockSession&) = delete;
    WinsockSession& operator=(const WinsockSession&) = delete;

private:
    bool started_ = false;
};

// The device's name within the result, or an empty text.
String nameOf(const WSAQUERYSETW& result, const uint8_t* bufferEnd) {
    const char16_t* name = result.lpszServiceInstanceName;
    if (name == nullptr) {
        return String(u"");
    }
    // The name lies in the result buffer: it ends there at the latest.
    const auto* end = reinterpret_cast<const char16_t*>(bufferEnd);
    int32_t length = 0;
    // The bound is tested before the unit is read, so a name without a terminating zero stops at
    // the buffer's end.
    while (name + length < end && name[length] != u'\0') {
        ++length;
    }
    return length == 0 ? String(u"") : String(name, 0, length);
}

// The address is written only when the answer is true.
bool addressOf(const WSAQUERYSETW& result, uint64_t& address) {
    if (result.dwNumberOfCsAddrs < 1 || result.lpcsaBuffer == nullptr) {
        return false;
    }
    const SOCKET_ADDRESS& remote = result.lpcsaBuffer->RemoteAddr;
    if (remote.lpSockaddr == nullptr ||
        remote.iSockaddrLength < static_cast<INT>(sizeof(SOCKADDR_BTH))) {
        return false;
    }
    SOCKADDR_BTH bluetooth;
    // Copied out because the address structure need not be aligned for its 64-bit member.
    std::memcpy(&bluetooth, remote.lpSockaddr, sizeof bluetooth);
    address = bluetooth.btAddr;
    return true;
}

}  // namespace

bool BluetoothLookup::findDevices(const DeviceTaker& take) {
    // Declared first so that it is destroyed last, after the lookup has been ended.
    const WinsockSession winsock;
    WSAQUERYSETW restrictions{};
    restrictions.dwSize = sizeof restrictions;
    restrictions.dwNameSpace = NS_BTH;
    HANDLE lookup = nullptr;
    // LUP_CONTAINERS asks for devices rather than for the services they offer.
    if (WSALookupServiceBeginW(&restrictions, LUP_CONTAINERS, &lookup) != 0) {
        return false;
    }
    // Aligned for the result set that the buffer starts with.
    std::vector<uint64_t> storage(kResultBytes / sizeof(uint64_t) + 1);
    auto* result = reinterpret_cast<WSAQUERYSETW*>(storage.data());
    // Counted from kResultBytes, not from the storage: 5000 / 8 + 1 gives 626 words or 5008 bytes,
    // of which the call is offered 5000.
    const auto* bufferEnd = reinterpret_cast<const uint8_t*>(storage.data()) + kResultBytes;
    for (;;) {
        // The call may overwrite the size, so it is set again for each result.
        DWORD size = kResultBytes;
        std::memset(storage.data(), 0, kResultBytes);
        if (WSALookupServiceNextW(lookup, LUP_RETURN_NAME | LUP_RETURN_ADDR, &size, result) != 0) {
            break;  // no more results (10110) or another error: either way the lookup ends
        }
        const String name = nameOf(*result, bufferEnd);
        uint64_t address = 0;
        if (name.length() == 0 || !addressOf(*result, address)) {
            continue;
        }
        if (!take(name, decimalText(address))) {
            break;
        }
    }
    (void)WSALookupServiceEnd(lookup);  // ended whatever stopped the results
    // True says only that the search began: it may have found no device or stopped on an error.
    return true;
}

String BluetoothLookup::decimalText(uint64_t address) {
    char text[24];
    // A 48-bit address stays positive as a signed number: 0x001122334455 gives 73588229205. With
    // bit 63 set the text would start with a minus sign, which parseDecimal reads as 0.
    std::snprintf(text, sizeof text, "%" PRId64, static_cast<int64_t>(address));
    return String(text);
}

uint64_t BluetoothLookup::parseDecimal(const String& text) {
    uint64_t value = 0;
    for (int32_t i = 0; i < text.length(); ++i) {
        const char16_t unit = text.charAt(i);
        if (unit < u'0' || unit > u'9') {
            break;
        }
        // For "12a" the value goes 1, 12 and stops at the letter. Text without a leading digit
        // gives 0, and a number too large wraps at 64 bits.
        value = value * 10u + static_cast<uint64_t>(unit - u'0');
    }
    return value;
}

}  // namespace kelvor
