/*
 * Relays HTTP requests from a loopback socket to the host each one names, on a single worker
 * thread. The constructor opens the listener and starts the thread; serve accepts clients one
 * after another and hands each to forward, which reads the request, records its first line,
 * rewrites the head and copies the answer back as raw bytes. The recorded lines are shared with
 * the test's thread under the mutex, and the destructor ends the worker through the stop flag.
 */
#include "tests/platform_wince/ForwardingProxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace kelvor {
namespace {

// Every wait of the proxy is bounded, so a test that goes wrong cannot hang in it.
constexpr int kWaitMs = 60000;
constexpr size_t kMaxRequestBytes = 1024 * 1024;

// True also when the peer has hung up or the socket has failed, since poll reports those as well;
// the call that follows then returns the failure. A timeout gives false.
bool readable(int socket, int timeoutMs) {
    pollfd entry{socket, POLLIN, 0};
    return poll(&entry, 1, timeoutMs) > 0;
}

// send may take only part of the bytes, so it goes on from where it stopped. MSG_NOSIGNAL makes a
// closed peer a false result instead of a SIGPIPE, which would end the test process.
bool sendAll(int socket, const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

int connectTo(const std::string& host, uint16_t port) {
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    // inet_pton takes numeric IPv4 addresses only, so a host name such as localhost gives -1, just
    // as a refused connection does.
    if (socket < 0 || inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1 ||
        ::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        if (socket >= 0) ::close(socket);
        return -1;
    }
    return socket;
}

}  // namespace

ForwardingProxy::ForwardingProxy() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // The port stays 0, so the system picks a free one, which getsockname reads back below.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(listener_, 4) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return;
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
}

ForwardingProxy::~ForwardingProxy() {
    stopping_ = true;
    // Joined before the listener is closed, so the worker cannot poll a closed descriptor.
    if (thread_.joinable()) thread_.join();
    if (listener_ >= 0) ::close(listener_);
}

std::vector<std::string> ForwardingProxy::requestLines() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
}

void ForwardingProxy::serve() {
    while (!stopping_) {
        // The short wait lets an idle worker notice the stop flag within about 50 ms.
        if (!readable(listener_, 50)) continue;
        const int client = ::accept(listener_, nullptr, nullptr);
        if (client < 0) continue;
        forward(client);
        ::close(client);
    }
}

void ForwardingProxy::forward(int client) {
    // The head, then as many body bytes as Content-Length says.
    std::string request;
    size_t headEnd = std::string::npos;
    size_t wanted = 0;
    char buffer[4096];
    while (request.size() < kMaxRequestBytes) {
        // The 4 is the length of the empty line's separator: a head ending at 120 with a
        // Content-Length of 10 is complete at 134 bytes.
        if (headEnd != std::string::npos && request.size() >= headEnd + 4 + wanted) break;
        if (!readable(client, kWaitMs)) return;
        const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
        if (n <= 0) return;
        request.append(buffer, static_cast<size_t>(n));
        if (headEnd == std::string::npos &&
            (headEnd = request.find("\r\n\r\n")) != std::string::npos) {
            const size_t field = request.find("Content-Length:");
            if (field != std::string::npos && field < headEnd) {
                wanted =
                    static_cast<size_t>(std::strtoul(request.c_str() + field + 15, nullptr, 10));
            }
        }
    }
    const size_t lineEnd = request.find("\r\n");
    const std::string line = request.substr(0, lineEnd);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        lines_.push_back(line);
    }
    // "POST http://host:port/path HTTP/1.1"
    const size_t target = line.find(" http://");
    const size_t version = line.rfind(' ');
    if (target == std::string::npos || version <= target) return;
    const std::string url = line.substr(target + 8, version - target - 8);
    const size_t slash = url.find('/');
    const std::string authority = url.substr(0, slash);
    const std::string path = slash == std::string::npos ? "/" : url.substr(slash);
    const size_t colon = authority.find(':');
    const std::string host = authority.substr(0, colon);
    const uint16_t port = colon == std::string::npos
                              ? 80
                              : static_cast<uint16_t>(std::atoi(authority.c_str() + colon + 1));
    // The same head in origin form, without keeping the connection.
    std::string head = line.substr(0, target) + " " + path + line.substr(version) + "\r\n";
    size_t at = lineEnd + 2;
    while (at < headEnd) {
        // The last field's line end is also where the head ends, so the step past it finishes the
        // loop.
        const size_t end = request.find("\r\n", at);
        const std::string field = request.substr(at, end - at);
        if (field.rfind("Proxy-Connection:", 0) != 0 && field.rfind("Connection:", 0) != 0) {
            head += field + "\r\n";
        }
        at = end + 2;
    }
    // The answer's length is not parsed; the server closing the connection is what ends the
    // copying below.
    head += "Connection: close\r\n\r\n";
    const int server = connectTo(host, port);
    if (server < 0) return;
    if (sendAll(server, head + request.substr(headEnd + 4))) {
        while (readable(server, kWaitMs)) {
            const ssize_t n = ::recv(server, buffer, sizeof buffer, 0);
            if (n <= 0 || !sendAll(client, std::string(buffer, static_cast<size_t>(n)))) break;
        }
    }
    ::close(server);
}

}  // namespace kelvor
