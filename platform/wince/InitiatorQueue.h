// Reads the navigation requests that the Contacts extension writes to the message queue
// "Dizavedov_IDU_ZUVIVUZAV" on a thread of its own, splits each into its twelve fields and
// leaves them for the window thread under the global lock, then wakes the loop; the window
// thread brings the program's window to the front and hands them to the listener before its
// next pass. The listener starts screens, whose native windows answer only on the window
// thread: called on the reader's thread, it waited there for the window thread, which waited
// for the global lock the reader held. What the thread uses lives in a record shared with it:
// stopping never waits for the thread, so the core may stop the reader under the global lock,
// and whichever side comes last frees the record.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "core/MessageSource.h"
#include "foundation/String.h"

namespace kelvor {

class WinApplication;

class InitiatorQueue final : public MessageSource {
public:
    static constexpr char16_t kQueueName[] = u"Dizavedov_IDU_ZUVIVUZAV";
    static constexpr DWORD kMaxMessageBytes = 8192;
    static constexpr DWORD kReadBufferBytes = 16384;
    // Requests read and not yet delivered; more are dropped, so that a flood of messages while
    // the window thread is busy holds no more than these.
    static constexpr size_t kMaxPendingRequests = 8;

    explicit InitiatorQueue(WinApplication& owner);
    // Stops the reader first.
    ~InitiatorQueue() override;
    InitiatorQueue(const InitiatorQueue&) = delete;
    InitiatorQueue& operator=(const InitiatorQueue&) = delete;

    // Opens the queue's read end and starts the reader thread; false (with "CreateMsgQueue
    // failed: <code>" on the debug output) when the queue cannot be opened. A started reader
    // stays as it is.
    [[nodiscard]] bool startQueue();
    // Sets the stop flag and closes the queue, which ends a wait in progress; returns at once.
    // Requests not yet delivered go with it.
    void stopQueue();
    // On the window thread under the global lock: brings the window to the front and hands
    // each request read since the last call to the listener.
    void deliverPending();

    // Reader threads of the process that have not finished yet.
    static int32_t runningReaders();
    // Messages the running reader has read and left for the window thread or dropped; 0 while
    // none runs.
    [[nodiscard]] uint32_t messagesHandled() const;

    // The text of a message of bytes: its whole UTF-16 units; an odd last byte is dropped.
    static String textOf(const uint8_t* bytes, DWORD length);

private:
    struct Shared;

    static DWORD WINAPI readLoop(LPVOID record);
    // Leaves the request for the window thread under the global lock while the reader is not
    // stopped, a listener is set and the application and a live core are there; then wakes the
    // loop.
    static void report(Shared& shared, const String& text);
    // Sets the finished flag; frees the record when the reader was stopped.
    static void finish(Shared* shared);

    void startReading(NavigationRequestListener& listener) override;
    void stopReading() override;

    WinApplication& owner_;
    Shared* shared_ = nullptr;
};

}  // namespace kelvor
