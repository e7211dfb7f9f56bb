// Delivers navigation requests to the program through the message queue
// "Dizavedov_IDU_ZUVIVUZAV", starting the program first when no process of it runs. A program
// that was just started opens its reader only after its session with the server, so after a
// start the request is written again every 250 ms for as long as no reader is there, up to a
// minute; with the program running, three writes are tried.
#pragma once

#include <windows.h>

#include <cstdint>

#include "contacts_ext/NavigationRequest.h"

namespace kelvor {

class NavigationRequestSender {
public:
    static constexpr char16_t kQueueName[] = u"Dizavedov_IDU_ZUVIVUZAV";
    static constexpr char16_t kProgramFile[] = u"KelvorNav.exe";
    static constexpr DWORD kMaxMessageBytes = 8192;
    static constexpr DWORD kWriteTimeoutMs = 2000;
    static constexpr int32_t kWriteTries = 3;
    static constexpr DWORD kStartRetryPauseMs = 250;
    static constexpr DWORD kStartDeliveryBoundMs = 60000;

    NavigationRequestSender() = default;
    ~NavigationRequestSender() { close(); }
    NavigationRequestSender(const NavigationRequestSender&) = delete;
    NavigationRequestSender& operator=(const NavigationRequestSender&) = delete;

    // Opens the queue's write end; false when the queue cannot be opened.
    [[nodiscard]] bool open();
    void close();
    // Makes sure that the program runs, then writes the request; true when it was delivered.
    // False when the program cannot be started, without a write end, for a request above the
    // encoder's buffer or the queue's message size, and when no reader took it in time.
    [[nodiscard]] bool send(const NavigationRequest& request);

private:
    static bool programRuns();
    static bool startProgram();
    bool write(const WCHAR* text, int32_t length, bool justStarted);

    HANDLE queue_ = nullptr;
};

}  // namespace kelvor
