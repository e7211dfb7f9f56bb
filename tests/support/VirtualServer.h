// An X server of a test's own (Xvfb) on a display number it picks itself; ended with the object.
#pragma once

#include <sys/types.h>

#include <string>

namespace kelvor {

class VirtualServer {
public:
    // screen: the server's screen as Xvfb takes it ("320x240x24").
    explicit VirtualServer(const std::string& screen);
    ~VirtualServer();
    VirtualServer(const VirtualServer&) = delete;
    VirtualServer& operator=(const VirtualServer&) = delete;

    // The display's name (":N"); empty when the server did not start.
    const std::string& name() const { return name_; }
    // The server's process, for a test that stops or ends it itself.
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    std::string name_;
};

}  // namespace kelvor
