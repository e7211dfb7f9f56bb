#include "platform/wince/WinSocket.h"

#include <winsock2.h>

#include "core/api/NavigatorCore.h"
#include "platform/SocketListener.h"
#include "platform/wince/WinApplication.h"

#include <mutex>

namespace kelvor {

// What the socket and its thread share. The flags and the socket are decided under the
// record's own lock; the listener is reached only under the global lock and only while the
// socket has not stopped.
struct WinSocket::State {
    SocketListener* listener = nullptr;
    uint16_t port = 0;
    std::mutex mutex;
    bool ok = true;
    std::string error;
    bool stopped = false;
    bool finished = false;
    SOCKET socket = INVALID_SOCKET;
    HANDLE thread = nullptr;
};

namespace {

using State = WinSocket::State;

void setError(State& state, const char* text, bool failed) {
    std::lock_guard<std::mutex> lock(state.mutex);
    state.error = text;
    if (failed) {
        state.ok = false;
    }
}

// Hands one datagram to the listener, unless the socket stopped or the program is going.
void report(State& state, const uint8_t* bytes, int32_t length) {
    std::lock_guard<GlobalLock> global(WinApplication::globalLock());
    WinApplication* const application = WinApplication::current();
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        if (state.stopped) {
            return;
        }
    }
    if (application == nullptr || application->core() == nullptr) {
        return;
    }
    state.listener->onDatagram(bytes, length);
    application->wake();
}

void receiveAll(State& state, SOCKET socket) {
    uint8_t buffer[WinSocket::kBufferBytes];
    for (;;) {
        SOCKADDR_IN from{};
        int fromLength = sizeof from;
        const int got = recvfrom(socket, reinterpret_cast<char*>(buffer), sizeof buffer, 0,
                                 reinterpret_cast<SOCKADDR*>(&from), &fromLength);
        {
            std::lock_guard<std::mutex> lock(state.mutex);
            if (state.stopped) {
                return;
            }
        }
        if (got == SOCKET_ERROR) {
            setError(state, "recv() failed", false);
            return;
        }
        // An empty datagram is a datagram too: it is handed over, and receiving goes on.
        report(state, buffer, got);
    }
}

DWORD WINAPI receiveThread(LPVOID parameter) {
    const std::unique_ptr<std::shared_ptr<State>> held(static_cast<std::shared_ptr<State>*>(parameter));
    State& state = **held;
    WSADATA data{};
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) {
        setError(state, "InitUdp : WSAStartup failed", true);
        std::lock_guard<std::mutex> lock(state.mutex);
        state.finished = true;
        return 0;
    }
    const SOCKET socket = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    bool receiving = socket != INVALID_SOCKET;
    if (!receiving) {
        setError(state, "socket() failed", true);
    } else {
        std::lock_guard<std::mutex> lock(state.mutex);
        state.socket = socket;
        receiving = !state.stopped;
    }
    if (receiving) {
        SOCKADDR_IN local{};
        local.sin_family = AF_INET;
        local.sin_port = htons(state.port);
        local.sin_addr.s_addr = INADDR_ANY;
        if (bind(socket, reinterpret_cast<SOCKADDR*>(&local), sizeof local) != 0) {
            setError(state, "bind() failed", false);
        } else {
            receiveAll(state, socket);
        }
    }
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        if (state.socket != INVALID_SOCKET) {
            (void)closesocket(state.socket);
            state.socket = INVALID_SOCKET;
        }
        state.finished = true;
    }
    (void)WSACleanup();
    return 0;
}

}  // namespace

WinSocket::WinSocket(WinApplication& application, SocketListener& listener, uint16_t port)
    : state_(std::make_shared<State>()) {
    (void)application;  // reports reach the application of the moment, under the global lock
    state_->listener = &listener;
    state_->port = port;
}

WinSocket::~WinSocket() { close(); }

void WinSocket::startReceiving() {
    if (state_ == nullptr || state_->thread != nullptr) {
        return;
    }
    auto* shared = new std::shared_ptr<State>(state_);
    state_->thread = CreateThread(nullptr, 0, &receiveThread, shared, 0, nullptr);
    if (state_->thread == nullptr) {
        delete shared;
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->ok = false;
        state_->finished = true;
    }
}

void WinSocket::close() {
    if (state_ == nullptr) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->stopped = true;
        // A receive that waits returns at once; the thread closes the socket as it ends.
        if (state_->socket != INVALID_SOCKET) {
            (void)shutdown(state_->socket, SD_BOTH);
        }
    }
    if (state_->thread != nullptr) {
        CloseHandle(state_->thread);
        state_->thread = nullptr;
    }
    state_.reset();
}

std::string WinSocket::lastError() const {
    if (state_ == nullptr) {
        return std::string();
    }
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->error;
}

bool WinSocket::finished() const {
    if (state_ == nullptr) {
        return false;
    }
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->finished;
}

}  // namespace kelvor
