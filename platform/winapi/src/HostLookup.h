#pragma once
// Host name look-up through the system's resolver, apart from the Windows declarations (whose
// socket names the POSIX headers share).

#include <cstdint>
#include <vector>

namespace kelvor {

class HostLookup {
public:
    // The IPv4 addresses of name (a host name or a dotted address), each in network byte
    // order as four bytes in memory; false when the name does not resolve.
    [[nodiscard]] static bool ipv4Addresses(const char* name, std::vector<uint32_t>& addresses);
};

}  // namespace kelvor
