#pragma once
// One open end of a message queue between the device's processes (CreateMsgQueue): a POSIX
// message queue named after the device folder and the queue's name, with the ends kept as locks
// on files beside it in the device folder ("msgqueues/<name hash>.holders" for every end,
// ".readers" for read ends), which die with their process. Opening and closing take
// ".guard", so that the last end to close removes the queue before anyone opens it again. Every
// end also locks the queue's entry in the user's one list of queues, by which the next open of
// any queue removes a queue whose ends were all killed.

#include <windows.h>

#include <msgqueue.h>

#include <memory>
#include <string>

#include "platform/winapi/src/KernelObject.h"

namespace kelvor {

class MsgQueueEnd final : public WaitTarget {
public:
    ~MsgQueueEnd() override;
    MsgQueueEnd(const MsgQueueEnd&) = delete;
    MsgQueueEnd& operator=(const MsgQueueEnd&) = delete;

    // Opens an end of the named queue of the current device folder; null with error set.
    static std::shared_ptr<MsgQueueEnd> open(const std::u16string& name,
                                             const MSGQUEUEOPTIONS& options, DWORD& error);

    // The POSIX queue behind the named queue of the device folder (a full path, as realpath
    // gives it).
    static std::string posixName(const std::string& deviceFolder, const std::u16string& name);

    // A read end until a message waits, a write end until there is room; false on time-out or
    // once the end is closed.
    bool wait(DWORD timeoutMs) override;
    // CloseMsgQueue: every wait and read in progress returns at once.
    void handleClosed() override;

    // ERROR_SUCCESS or the error of ReadMsgQueue.
    [[nodiscard]] DWORD receive(void* buffer, DWORD size, DWORD& got, DWORD timeoutMs,
                                DWORD& flags);
    // ERROR_SUCCESS or the error of WriteMsgQueue.
    [[nodiscard]] DWORD send(const void* bytes, DWORD size, DWORD timeoutMs, DWORD flags);

private:
    MsgQueueEnd() = default;
    // Polls the queue for events and the close event; 1 ready, 0 timed out, -1 closed.
    int pollQueue(short events, DWORD timeoutMs) const;
    bool readerPresent() const;

    std::string queueName_;   // the POSIX queue's name
    std::string lockBase_;    // the lock files' path without their extension
    int queueFd_ = -1;
    int closeFd_ = -1;        // an eventfd, written when the end is closed
    int holderLock_ = -1;
    int readerLock_ = -1;
    int listLock_ = -1;  // the queue's entry in the user's list of queues
    bool readEnd_ = false;
    DWORD maxMessageBytes_ = 0;   // this end's bound
    long queueMessageBytes_ = 0;  // the queue's own size of a message
};

}  // namespace kelvor
