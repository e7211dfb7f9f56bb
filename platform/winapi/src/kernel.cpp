// Kernel family of the stand-in Windows API: threads on pthreads, events, semaphores (named ones
// shared through the device folder), recursive critical sections, waits, the tick count, the last
// error and closing handles.

#include <windows.h>

#include "platform/winapi/src/HandleTable.h"
#include "platform/winapi/src/KernelObject.h"
#include "platform/winapi/src/LocalSemaphore.h"
#include "platform/winapi/src/NamedSemaphore.h"
#include "foundation/Utf8.h"

#include <pthread.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>

namespace kelvor {
namespace {

// Backs the kernel calls with shared objects in HandleTable: a Create call builds an object, adds
// it and returns its handle, and later calls look the handle up by the type they need, answering
// ERROR_INVALID_HANDLE when there is none. The shared pointer a call holds keeps its object alive
// even if another thread closes the handle meanwhile. A new thread runs in runThread, which
// reports its end through ThreadObject and so signals it as set() signals an event. Critical
// sections stay outside the table and own a recursive mutex each.
thread_local DWORD lastError = ERROR_SUCCESS;
std::atomic<DWORD> nextThreadId{1};
// 0 means no id yet; nextThreadId starts at 1 to leave that value free.
thread_local DWORD currentThreadId = 0;

// Built as manual-reset and unsignalled, so the one set() in finish satisfies every later wait
// too. mutex_ guards native_ and ended_, while the two codes are atomics that are read without it.
class ThreadObject final : public Waitable {
public:
    ThreadObject() : Waitable(true, false) {}

    DWORD exitCode() const { return exitCode_.load(std::memory_order_acquire); }
    void finish(DWORD code) {
        {
            // From here on the pthread may be gone, and its id another thread's.
            std::lock_guard<std::mutex> lock(mutex_);
            ended_ = true;
        }
        // The code is stored before set(), so a waiter woken by the thread's end reads the final
        // code and not STILL_ACTIVE.
        exitCode_.store(code, std::memory_order_release);
        set();
    }
    // Called by the creating thread after pthread_create, so a short routine may have finished by
    // then; ended_ is already true in that case and terminate leaves the stored id alone.
    void started(pthread_t native) {
        std::lock_guard<std::mutex> lock(mutex_);
        native_ = native;
    }
    // Asks a running thread to end at its next cancellation point (a blocking call), with
    // code as its exit code; false when it has ended already.
    bool terminate(DWORD code) {
        // Held across the test and the pthread_cancel: finish needs the same mutex to set ended_,
        // so the thread cannot exit in between and native_ still names it.
        std::lock_guard<std::mutex> lock(mutex_);
        if (ended_) {
            return false;
        }
        // Stored before the cancel, because Finish reads it while the thread unwinds.
        terminateCode_.store(code, std::memory_order_relaxed);
        return pthread_cancel(native_) == 0;
    }
    DWORD terminateCode() const { return terminateCode_.load(std::memory_order_relaxed); }

    const DWORD id = nextThreadId.fetch_add(1);

private:
    std::atomic<DWORD> exitCode_{STILL_ACTIVE};
    std::atomic<DWORD> terminateCode_{0};
    std::mutex mutex_;
    pthread_t native_{};
    bool ended_ = false;
};

// Carries the arguments into the new thread. It belongs to runThread once pthread_create succeeds,
// and to CreateThread until then.
struct ThreadStart {
    std::shared_ptr<ThreadObject> thread;
    LPTHREAD_START_ROUTINE routine;
    LPVOID parameter;
};

void* runThread(void* argument) {
    // Only the routine's blocking calls may end the thread early (TerminateThread).
    (void)pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, nullptr);
    // Declared before finish and therefore destroyed after it, so the ThreadObject that finish
    // refers to lives until its end is recorded, even when all its handles are closed.
    std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(argument));
    currentThreadId = start->thread->id;
    // Runs on the routine's return and on the unwinding of a terminated thread alike.
    struct Finish {
        ThreadObject& thread;
        bool returned = false;
        DWORD code = 0;
        ~Finish() { thread.finish(returned ? code : thread.terminateCode()); }
    } finish{*start->thread};
    (void)pthread_setcancelstate(PTHREAD_CANCEL_ENABLE, nullptr);
    finish.code = start->routine(start->parameter);
    (void)pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, nullptr);
    // Set only once cancelling is disabled again. A thread cancelled inside the routine never gets
    // here, so its exit code is terminateCode(); one that returned reports the routine's result.
    finish.returned = true;
    return nullptr;
}

// Named events of the process by name; an entry whose event has gone is replaced.
class NamedEvents {
public:
    static NamedEvents& instance() {
        static NamedEvents* const events = new NamedEvents();
        return *events;
    }

    // The event of that name, made with the flags when there is none; existed tells which.
    std::shared_ptr<Waitable> findOrMake(const std::u16string& name, bool manualReset,
                                         bool signalled, bool& existed) {
        std::lock_guard<std::mutex> lock(mutex_);
        // For a new name operator[] adds an empty weak pointer, whose lock() gives null just as
        // for an event that has gone. The lookup and the making share one lock, so two threads
        // asking for one name get one event. An event that is found keeps its own flags and state.
        if (std::shared_ptr<Waitable> event = events_[name].lock()) {
            existed = true;
            return event;
        }
        existed = false;
        auto event = std::make_shared<Waitable>(manualReset, signalled);
        events_[name] = event;
        return event;
    }

private:
    std::mutex mutex_;
    std::map<std::u16string, std::weak_ptr<Waitable>> events_;
};

}  // namespace
}  // namespace kelvor

using kelvor::HandleTable;
using kelvor::KernelObject;
using kelvor::Waitable;

DWORD GetLastError() { return kelvor::lastError; }

void SetLastError(DWORD dwErrCode) { kelvor::lastError = dwErrCode; }

HANDLE CreateThread(LPSECURITY_ATTRIBUTES lpThreadAttributes, SIZE_T dwStackSize,
                    LPTHREAD_START_ROUTINE lpStartAddress, LPVOID lpParameter,
                    DWORD dwCreationFlags, LPDWORD lpThreadId) {
    (void)lpThreadAttributes;
    (void)dwStackSize;
    // Creation flags are not supported, so a request for a suspended thread is refused rather than
    // started at once.
    if (lpStartAddress == nullptr || dwCreationFlags != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto thread = std::make_shared<kelvor::ThreadObject>();
    auto* start = new (std::nothrow) kelvor::ThreadStart{thread, lpStartAddress, lpParameter};
    if (start == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    const HANDLE handle = HandleTable::instance().add(thread);
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    // Detached, since no one joins the thread: waiters learn of its end from the ThreadObject.
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_t id;
    const int failed = pthread_create(&id, &attributes, kelvor::runThread, start);
    pthread_attr_destroy(&attributes);
    if (failed != 0) {
        // runThread never ran, so the start block is still owned here, and the handle added above
        // is withdrawn.
        delete start;
        (void)HandleTable::instance().remove(handle);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    thread->started(id);
    if (lpThreadId != nullptr) {
        *lpThreadId = thread->id;
    }
    return handle;
}

BOOL GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode) {
    const auto thread = HandleTable::instance().findAs<kelvor::ThreadObject>(hThread);
    if (thread == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (lpExitCode == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *lpExitCode = thread->exitCode();
    return TRUE;
}

BOOL TerminateThread(HANDLE hThread, DWORD dwExitCode) {
    const auto thread = HandleTable::instance().findAs<kelvor::ThreadObject>(hThread);
    if (thread == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // A thread that has ended already is left as it ended.
    (void)thread->terminate(dwExitCode);
    return TRUE;
}

DWORD GetCurrentThreadId() {
    // A thread not begun by CreateThread, such as the main one, draws its id at its first call;
    // runThread has set the others beforehand.
    if (kelvor::currentThreadId == 0) {
        kelvor::currentThreadId = kelvor::nextThreadId.fetch_add(1);
    }
    return kelvor::currentThreadId;
}

void Sleep(DWORD dwMilliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(dwMilliseconds));
}

DWORD GetTickCount() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // 12 s and 345678901 ns give 12000 + 345 = 12345 ms. The cast to DWORD wraps to 0 after 2^32
    // ms, about 49.7 days, so intervals should be taken by unsigned subtraction.
    const uint64_t ms =
        static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
    return static_cast<DWORD>(ms);
}

HANDLE CreateEventW(LPSECURITY_ATTRIBUTES lpEventAttributes, BOOL bManualReset, BOOL bInitialState,
                    LPCWSTR lpName) {
    (void)lpEventAttributes;
    std::shared_ptr<Waitable> event;
    bool existed = false;
    if (lpName == nullptr) {
        event = std::make_shared<Waitable>(bManualReset != FALSE, bInitialState != FALSE);
    } else {
        event = kelvor::NamedEvents::instance().findOrMake(lpName, bManualReset != FALSE,
                                                           bInitialState != FALSE, existed);
    }
    const HANDLE handle = HandleTable::instance().add(event);
    // Success also writes the last error, so a caller can test for ERROR_ALREADY_EXISTS without
    // clearing it first.
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

BOOL SetEvent(HANDLE hEvent) {
    const auto event = HandleTable::instance().findAs<Waitable>(hEvent);
    // A ThreadObject is a Waitable as well and would pass the lookup; without this test a caller
    // could signal a running thread as ended.
    if (event == nullptr || std::dynamic_pointer_cast<kelvor::ThreadObject>(event) != nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    event->set();
    return TRUE;
}

BOOL ResetEvent(HANDLE hEvent) {
    const auto event = HandleTable::instance().findAs<Waitable>(hEvent);
    if (event == nullptr || std::dynamic_pointer_cast<kelvor::ThreadObject>(event) != nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    event->reset();
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds) {
    const auto object = HandleTable::instance().findAs<kelvor::WaitTarget>(hHandle);
    if (object == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    if (object->wait(dwMilliseconds)) {
        return WAIT_OBJECT_0;
    }
    // A handle closed while the wait ran (a message queue's end) ends the wait as failed.
    if (HandleTable::instance().find(hHandle) != object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    return WAIT_TIMEOUT;
}

BOOL CloseHandle(HANDLE hObject) {
    // The handle leaves the table before handleClosed() runs, so a wait that this call ends finds
    // it gone and answers WAIT_FAILED.
    const std::shared_ptr<KernelObject> object = HandleTable::instance().remove(hObject);
    if (object == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    object->handleClosed();
    return TRUE;
}

void OutputDebugStringW(LPCWSTR lpOutputString) {
    if (lpOutputString != nullptr) {
        std::fputs(kelvor::utf8Of(lpOutputString).c_str(), stderr);
    }
}

// Must run before the other critical section calls, which use the pointer unchecked;
// DeleteCriticalSection frees the mutex.
void InitializeCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
    lpCriticalSection->lock = new std::recursive_mutex();
}

void EnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
    static_cast<std::recursive_mutex*>(lpCriticalSection->lock)->lock();
}

// Succeeds again for the thread that already owns the lock; each success needs its own
// LeaveCriticalSection.
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
    return static_cast<std::recursive_mutex*>(lpCriticalSection->lock)->try_lock() ? TRUE : FALSE;
}

void LeaveCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
    static_cast<std::recursive_mutex*>(lpCriticalSection->lock)->unlock();
}

// No thread may own the lock at this point, as destroying a held mutex is undefined.
void DeleteCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
    delete static_cast<std::recursive_mutex*>(lpCriticalSection->lock);
    lpCriticalSection->lock = nullptr;
}

HANDLE CreateSemaphoreW(LPSECURITY_ATTRIBUTES lpSemaphoreAttributes, LONG lInitialCount,
                        LONG lMaximumCount, LPCWSTR lpName) {
    (void)lpSemaphoreAttributes;
    // The initial count must lie in 0 to the maximum: 3 of at most 2 is refused, 0 of 2 starts
    // with nothing to take.
    if (lMaximumCount <= 0 || lInitialCount < 0 || lInitialCount > lMaximumCount) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::shared_ptr<kelvor::Semaphore> semaphore;
    bool existed = false;
    if (lpName == nullptr) {
        semaphore = std::make_shared<kelvor::LocalSemaphore>(lInitialCount, lMaximumCount);
    } else {
        semaphore = kelvor::NamedSemaphore::open(lpName, lInitialCount, lMaximumCount, existed);
        if (semaphore == nullptr) {
            SetLastError(ERROR_ACCESS_DENIED);
            return nullptr;
        }
    }
    const HANDLE handle = HandleTable::instance().add(semaphore);
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

BOOL ReleaseSemaphore(HANDLE hSemaphore, LONG lReleaseCount, LPLONG lpPreviousCount) {
    const auto semaphore = HandleTable::instance().findAs<kelvor::Semaphore>(hSemaphore);
    if (semaphore == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (lReleaseCount <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Goes through a local, so the caller's variable is written only when the release succeeded.
    LONG previous = 0;
    if (!semaphore->release(lReleaseCount, previous)) {
        return FALSE;
    }
    if (lpPreviousCount != nullptr) {
        *lpPreviousCount = previous;
    }
    return TRUE;
}
