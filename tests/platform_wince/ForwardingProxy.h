// A small HTTP proxy on loopback for the tests of requests that go through a proxy: it takes
// one connection at a time, reads a request whose target is an absolute "http://" URL, sends
// it on to that host in origin form (closing after the answer) and copies the answer back.
// Every request line it received is kept.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kelvor {

class ForwardingProxy {
public:
    ForwardingProxy();
    ~ForwardingProxy();
    ForwardingProxy(const ForwardingProxy&) = delete;
    ForwardingProxy& operator=(const ForwardingProxy&) = delete;

    // 0 when it does not listen.
    uint16_t port() const { return port_; }
    std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
    std::vector<std::string> requestLines() const;

private:
    void serve();
    void forward(int client);

    int listener_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
    std::thread thread_;
};

}  // namespace kelvor
