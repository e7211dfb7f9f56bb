/*
 * Keeps two sockets, a listener that lives until close and the one connection accepted last. The
 * constructor binds and listens, accept fills the connection, send writes to it and drop ends it.
 * Both descriptors are -1 when unused, so closing twice does no harm.
 */
#include "tests/support/LoopbackServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace kelvor {

LoopbackServer::LoopbackServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port; getsockname below reads back which one it was.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (listener_ < 0 ||
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 4) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        close();
        return;
    }
    port_ = ntohs(address.sin_port);
}

LoopbackServer::~LoopbackServer() {
    drop();
    close();
}

bool LoopbackServer::accept(int32_t timeoutMs) {
    if (listener_ < 0) {
        return false;
    }
    pollfd waiting{listener_, POLLIN, 0};
    if (::poll(&waiting, 1, timeoutMs) != 1) {
        return false;
    }
    const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) {
        return false;
    }
    // The old connection goes only once a new one is there, so a wait that times out leaves the
    // current link working.
    drop();
    connection_ = connection;
    ++accepted_;
    return true;
}

bool LoopbackServer::send(const std::string& bytes) const {
    size_t done = 0;
    while (done < bytes.size()) {
        // One call may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a link
        // closed by the peer into an error result instead of a SIGPIPE that would end the test
        // program.
        const ssize_t sent =
            ::send(connection_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) {
            continue;
        }
        if (sent <= 0) {
            return false;
        }
        done += static_cast<size_t>(sent);
    }
    return true;
}

void LoopbackServer::drop() {
    if (connection_ >= 0) {
        ::close(connection_);
        connection_ = -1;
    }
}

void LoopbackServer::close() {
    if (listener_ >= 0) {
        ::close(listener_);
        listener_ = -1;
    }
}

}  // namespace kelvor
