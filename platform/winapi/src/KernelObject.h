#pragma once
// What a kernel handle of the stand-in Windows API refers to: a thread, an event, a semaphore, a
// serial port, a file or a socket. Objects live as long as a handle or a call in progress holds
// them.

#include <windows.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace kelvor {

class KernelObject {
public:
    virtual ~KernelObject() = default;

    // The handle went away (CloseHandle, closesocket): ends whatever blocks on the object.
    virtual void handleClosed() {}
    // Reads as ReadFile does; only ports and files read. Sets the last error on failure.
    virtual BOOL read(void* buffer, DWORD size, DWORD& got);
    // Writes as WriteFile does; only files write. Sets the last error on failure.
    virtual BOOL write(const void* bytes, DWORD size, DWORD& written);
};

// An object that WaitForSingleObject takes: an event, a thread or a semaphore.
class WaitTarget : public KernelObject {
public:
    // True once taken within timeoutMs (INFINITE: without limit).
    virtual bool wait(DWORD timeoutMs) = 0;
};

// An object that a wait can take: signalled or not, reset by the wait that takes it when it
// resets automatically.
class Waitable : public WaitTarget {
public:
    Waitable(bool manualReset, bool signalled) : manualReset_(manualReset), signalled_(signalled) {}

    void set();
    void reset();
    // True once signalled within timeoutMs (INFINITE: without limit).
    bool wait(DWORD timeoutMs) override;

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    const bool manualReset_;
    bool signalled_;
};

}  // namespace kelvor
