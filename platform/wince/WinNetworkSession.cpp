/*
 * Holds the phone's data connection and the WinINet session opened over it. connect asks the
 * connection manager for the chosen destination and records the proxy found for it; openSession
 * later passes that record to WinINet, so a session that is already open keeps its old proxy until
 * close drops it. Calls that touch the state take the one mutex, and connect holds it while
 * establishment blocks, so the others may wait up to 60000 ms.
 */
#include "platform/wince/WinNetworkSession.h"

#include <cstring>

#include "foundation/ConnectionId.h"
#include "platform/wince/WinSysServices.h"

namespace kelvor {
namespace {

// A module's export as the function type that the caller knows it has.
template <class Function>
Function procedureAs(FARPROC procedure) {
    // The step through void (*)() keeps compilers from warning about incompatible function types;
    // a null export stays null.
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(procedure));
}

}  // namespace

WinNetworkSession& WinNetworkSession::instance() {
    // Never destroyed: a worker may still finish while the program ends.
    static WinNetworkSession* const session = new WinNetworkSession();
    return *session;
}

bool WinNetworkSession::loadLibraryLocked() {
    if (library_ == nullptr) {
        library_ = LoadLibraryW(u"cellcore.dll");
        if (library_ == nullptr) {
            return false;
        }
    }
    status_ = procedureAs<ConnMgrConnectionStatusProc>(
        GetProcAddress(library_, "ConnMgrConnectionStatus"));
    establish_ = procedureAs<ConnMgrEstablishConnectionSyncProc>(
        GetProcAddress(library_, "ConnMgrEstablishConnectionSync"));
    providerMessage_ =
        procedureAs<ConnMgrProviderMessageProc>(GetProcAddress(library_, "ConnMgrProviderMessage"));
    if (release_ == nullptr) {
        release_ = procedureAs<ConnMgrReleaseConnectionProc>(
            GetProcAddress(library_, "ConnMgrReleaseConnection"));
    }
    return true;
}

bool WinNetworkSession::connect(const ConnectionId& destination) {
    if (destination.isNull()) {
        return false;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    if (!loadLibraryLocked() || status_ == nullptr || establish_ == nullptr) {
        return false;
    }
    DWORD status = 0;
    // Only the held connection is asked about, not destination, so a move to another network takes
    // a close first.
    if (status_(connection_, &status) >= 0 && status == CONNMGR_STATUS_CONNECTED) {
        return true;
    }
    CONNMGR_CONNECTIONINFO info;
    std::memset(&info, 0, sizeof info);
    info.cbSize = sizeof info;
    info.dwParams = kConnectionInfoParams;
    info.dwFlags = kConnectionInfoFlags;
    info.dwPriority = kConnectionPriority;
    info.bExclusive = FALSE;
    info.bDisabled = FALSE;
    static_assert(sizeof info.guidDestNet == ConnectionId::kSize);
    std::memcpy(&info.guidDestNet, destination.bytes(), ConnectionId::kSize);
    HANDLE connection = nullptr;
    // A failure leaves connection_, proxy_ and accessType_ as they were.
    if (establish_(&info, &connection, kEstablishTimeoutMs, &status) != 0) {
        return false;
    }
    connection_ = connection;
    std::u16string proxy;
    const bool found =
        WinSysServices::queryProxy(destination, connection_, providerMessage_, proxy);
    // A destination without a proxy also empties the text, so that the former destination's proxy
    // does not linger.
    proxy_ = found ? proxy : std::u16string();
    accessType_ = found ? INTERNET_OPEN_TYPE_PROXY : INTERNET_OPEN_TYPE_DIRECT;
    return true;
}

HINTERNET WinNetworkSession::openSession() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (session_ == nullptr) {
        session_ = InternetOpenW(u"Vestrel", accessType_, proxy_.c_str(), u"", 0);
    }
    return session_;
}

void WinNetworkSession::close() {
    std::lock_guard<std::mutex> lock(mutex_);
    // The session goes before the connection that carries it.
    if (session_ != nullptr) {
        InternetCloseHandle(session_);
        session_ = nullptr;
    }
    if (connection_ != nullptr && release_ != nullptr) {
        (void)release_(connection_, 0);
    }
    connection_ = nullptr;
}

void WinNetworkSession::teardown() {
    // This must come before the lock below, since close takes the same non-recursive mutex, and
    // before FreeLibrary, since it calls release_.
    close();
    std::lock_guard<std::mutex> lock(mutex_);
    if (library_ != nullptr) {
        FreeLibrary(library_);
        library_ = nullptr;
    }
    // These point into the freed library; a later connect loads it and looks them up again.
    status_ = nullptr;
    establish_ = nullptr;
    providerMessage_ = nullptr;
    release_ = nullptr;
    accessType_ = INTERNET_OPEN_TYPE_DIRECT;
    proxy_.clear();
}

HINTERNET WinNetworkSession::session() {
    std::lock_guard<std::mutex> lock(mutex_);
    return session_;
}

DWORD WinNetworkSession::accessType() {
    std::lock_guard<std::mutex> lock(mutex_);
    return accessType_;
}

std::u16string WinNetworkSession::proxy() {
    std::lock_guard<std::mutex> lock(mutex_);
    return proxy_;
}

}  // namespace kelvor
