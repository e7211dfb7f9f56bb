// The stand-in navigation server as a program: navserver --port N --world-seed S [faults].

#include "tools/navserver/NavServer.h"
#include "tools/navserver/ServerOptions.h"

#include <csignal>
#include <cstdio>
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
    // Writes to a client that went away must not end the server.
    std::signal(SIGPIPE, SIG_IGN);
    kelvor::NavServer server(options);
    // The port bound, which for --port 0 is the one the system chose.
    const int32_t port = server.bind();
    if (port <= 0) {
        std::fprintf(stderr, "navserver: cannot listen on 127.0.0.1:%d\n", options.port);
        return 1;
    }
    std::fprintf(stdout, "navserver listening on 127.0.0.1:%d\n", port);
    std::fflush(stdout);
    return server.serve() != 0 ? 1 : 0;
}
