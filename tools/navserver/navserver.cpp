// The stand-in navigation server as a program: navserver --port N --world-seed S [faults], or
// navserver --addresses N --world-seed S to list addresses of its world.

#include "tools/navserver/NavServer.h"
#include "tools/navserver/CityWorld.h"
#include "tools/navserver/ServerOptions.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    kelvor::ServerOptions options;
    std::string error;
    if (!options.parse(args, error)) {
        std::fprintf(stderr, "%s\n%s", error.c_str(), kelvor::ServerOptions::usage());
        return 2;
    }
    if (options.addresses > 0) {
        // One address a line: city, street, house number, postcode, latitude, longitude.
        const kelvor::CityWorld world(options.worldSeed, options.worldRegion);
        for (const kelvor::CityWorld::Address& address : world.sampleAddresses(options.addresses)) {
            int32_t latitude = 0;
            int32_t longitude = 0;
            if (!kelvor::CityWorld::toDegrees(address.place.house, latitude, longitude)) {
                continue;
            }
            const kelvor::CityWorld::Street& street =
                world.streets()[static_cast<size_t>(address.street)];
            std::fprintf(stdout, "%s\t%s\t%d\t%s\t%d\t%d\n", world.cityName().c_str(),
                         street.name.c_str(), address.number, street.postcode.c_str(), latitude,
                         longitude);
        }
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    // Writes to a client that went away must not end the server.
    std::signal(SIGPIPE, SIG_IGN);
    kelvor::NavServer server(options);
    // The port bound, which for --port 0 is the one the system chose.
    errno = 0;
    const int32_t port = server.bind();
    if (port <= 0) {
        const int reason = errno;
        std::fprintf(stderr, "navserver: cannot listen on 127.0.0.1:%d: %s\n", options.port,
                     reason == EADDRINUSE ? "the port is in use (another server holds it)"
                     : reason != 0        ? std::strerror(reason)
                                          : "the port could not be bound");
        return 1;
    }
    std::fprintf(stdout, "navserver listening on 127.0.0.1:%d\n", port);
    std::fflush(stdout);
    return server.serve() != 0 ? 1 : 0;
}
