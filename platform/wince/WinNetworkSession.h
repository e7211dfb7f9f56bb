// The program's one network state, shared by every HTTP request's worker: the data connection
// of the connection manager ("cellcore.dll", loaded once) to the destination network that the
// user chose, the HTTP proxy of that destination, and the internet session opened over it.
// Two workers may run at once (the log upload beside the request queue), so every part of the
// state is read and changed under one lock of its own.
#pragma once

#include <windows.h>
#include <wininet.h>

#include <connmgr.h>

#include <mutex>
#include <string>

namespace kelvor {

class ConnectionId;

class WinNetworkSession {
public:
    static constexpr DWORD kEstablishTimeoutMs = 60000;
    static constexpr DWORD kConnectionInfoParams = CONNMGR_PARAM_GUIDDESTNET;
    static constexpr DWORD kConnectionInfoFlags = CONNMGR_FLAG_PROXY_HTTP;
    static constexpr DWORD kConnectionPriority = CONNMGR_PRIORITY_USERINTERACTIVE;

    static WinNetworkSession& instance();

    // A data connection to destination: at once while the current one is connected (the
    // access type and proxy stay), else established anew (and its proxy found). False for the
    // null id, without the library or its functions, or when establishment fails.
    [[nodiscard]] bool connect(const ConnectionId& destination);
    // The internet session, opened on first use with the access type and proxy; null when it
    // cannot be opened.
    HINTERNET openSession();
    // Closes the session and releases the data connection (not kept for others).
    void close();
    // close, and frees the connection manager library.
    void teardown();

    // The open session (null before the first request and after close), the access type of
    // the next one and its proxy text.
    HINTERNET session();
    DWORD accessType();
    std::u16string proxy();

private:
    WinNetworkSession() = default;
    bool loadLibraryLocked();

    std::mutex mutex_;
    HINTERNET session_ = nullptr;
    HMODULE library_ = nullptr;
    ConnMgrConnectionStatusProc status_ = nullptr;
    ConnMgrEstablishConnectionSyncProc establish_ = nullptr;
    ConnMgrProviderMessageProc providerMessage_ = nullptr;
    ConnMgrReleaseConnectionProc release_ = nullptr;
    DWORD accessType_ = INTERNET_OPEN_TYPE_DIRECT;
    std::u16string proxy_;
    HANDLE connection_ = nullptr;
};

}  // namespace kelvor
