/*
 * Resolves a name to IPv4 addresses with getaddrinfo and copies them out before freeing its list.
 */
#include "platform/winapi/src/HostLookup.h"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace kelvor {

bool HostLookup::ipv4Addresses(const char* name, std::vector<uint32_t>& addresses) {
    addresses.clear();
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // Without a socket type the resolver may list the same address once for each type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (name == nullptr || getaddrinfo(name, nullptr, &hints, &found) != 0) {
        return false;
    }
    for (const addrinfo* item = found; item != nullptr; item = item->ai_next) {
        if (item->ai_family == AF_INET && item->ai_addr != nullptr) {
            addresses.push_back(
                reinterpret_cast<const sockaddr_in*>(item->ai_addr)->sin_addr.s_addr);
        }
    }
    freeaddrinfo(found);
    return true;
}

}  // namespace kelvor
