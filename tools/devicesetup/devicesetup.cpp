// Prepares a demo phone as its installer would: devicesetup --root DIR --device DIR --server URL
// --player FILE (see DeviceSetup.h).
#include "tools/devicesetup/DeviceSetup.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    kelvor::DeviceSetup::Options options;
    std::string error;
    if (!kelvor::DeviceSetup::parse(argc, argv, options, error)) {
        std::fprintf(stderr, "devicesetup: %s\n%s", error.c_str(), kelvor::DeviceSetup::usage());
        return 2;
    }
    if (!kelvor::DeviceSetup(options).run(error)) {
        std::fprintf(stderr, "devicesetup: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
