/*
 * Runs a reader thread on a Windows CE message queue and passes what it reads to the window
 * thread. readLoop waits, reads and decodes a message, report parses it into pending and wakes the
 * loop, and deliverPending later calls the listener. The thread knows only the Shared record, not
 * the queue object, so the object can go while the thread is still ending. report takes the global
 * lock before flagsMutex, and code that holds flagsMutex must not ask for the global lock.
 */
#include "platform/wince/InitiatorQueue.h"

#include <msgqueue.h>

#include <atomic>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "core/NavigationRequestParser.h"
#include "core/api/NavigatorCore.h"
#include "platform/GlobalLock.h"
#include "platform/wince/WinApplication.h"

namespace kelvor {

// What the reader thread shares with the queue object. The stop and finished flags are decided
// under the record's own mutex, and whichever side sets the second frees the record. The
// listener and the pending requests are kept under the global lock; the handles are set before
// the thread runs.
struct InitiatorQueue::Shared {
    explicit Shared(WinApplication& application) : owner(application) {}

    WinApplication& owner;
    NavigationRequestListener* listener = nullptr;
    std::deque<NavigationRequestListener::Fields> pending;
    HANDLE queue = nullptr;
    HANDLE thread = nullptr;
    std::mutex flagsMutex;
    bool stopped = false;
    bool finished = false;
    std::atomic<uint32_t> handled{0};

    bool isStopped() {
        std::lock_guard<std::mutex> lock(flagsMutex);
        return stopped;
    }
};

namespace {

std::atomic<int32_t> initiatorReadersRunning{0};

// Finds the window by the class name in the program's resources; without a name or a window
// nothing happens.
void bringInitiatorTargetToFront() {
    WCHAR name[WinApplication::kMaxClassNameLength + 1] = {};
    if (LoadStringW(WinApplication::instance(), WinApplication::kClassNameId, name,
                    WinApplication::kMaxClassNameLength) <= 0) {
        return;
    }
    if (const HWND window = FindWindowW(name, nullptr)) {
        SetForegroundWindow(window);
    }
}

}  // namespace

InitiatorQueue::InitiatorQueue(WinApplication& owner) : owner_(owner) {}

InitiatorQueue::~InitiatorQueue() { stop(); }

int32_t InitiatorQueue::runningReaders() { return initiatorReadersRunning.load(); }

uint32_t InitiatorQueue::messagesHandled() const {
    return shared_ == nullptr ? 0 : shared_->handled.load();
}

// The bytes are joined low byte first, whatever their alignment. Five bytes 41 00 42 00 43 give 5
// / 2 = 2 units, "AB".
String InitiatorQueue::textOf(const uint8_t* bytes, DWORD length) {
    std::u16string units(length / 2, u'\0');
    for (size_t i = 0; i < units.size(); ++i) {
        units[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    }
    return String(units.data(), 0, static_cast<int32_t>(units.size()));
}

void InitiatorQueue::startReading(NavigationRequestListener& listener) {
    // A running reader is kept and only its listener changes, under the global lock because report
    // reads the listener on the other thread.
    if (shared_ != nullptr) {
        std::lock_guard<GlobalLock> global(WinApplication::globalLock());
        shared_->listener = &listener;
        return;
    }
    (void)startQueue();
}

void InitiatorQueue::stopReading() { stopQueue(); }

bool InitiatorQueue::startQueue() {
    if (shared_ != nullptr) {
        return true;
    }
    // MSGQUEUE_ALLOW_BROKEN lets the read end exist while no writer has the queue open; the 0 sets
    // no limit on the number of messages, and TRUE asks for read access.
    MSGQUEUEOPTIONS options{sizeof(MSGQUEUEOPTIONS), MSGQUEUE_ALLOW_BROKEN, 0, kMaxMessageBytes,
                            TRUE};
    const HANDLE queue = CreateMsgQueue(kQueueName, &options);
    if (queue == nullptr) {
        char line[48];
        std::snprintf(line, sizeof(line), "CreateMsgQueue failed: %x\n",
                      static_cast<unsigned>(GetLastError()));
        const std::string narrow(line);
        OutputDebugStringW(std::u16string(narrow.begin(), narrow.end()).c_str());
        return false;
    }
    auto* shared = new Shared(owner_);
    shared->queue = queue;
    shared->listener = listener();
    // Counted before the thread exists, since the thread takes itself off the count and could end
    // before CreateThread returns here. A failed start takes it back.
    ++initiatorReadersRunning;
    shared->thread = CreateThread(nullptr, 0, &InitiatorQueue::readLoop, shared, 0, nullptr);
    if (shared->thread == nullptr) {
        --initiatorReadersRunning;
        (void)CloseMsgQueue(queue);
        delete shared;
        return false;
    }
    shared_ = shared;
    return true;
}

void InitiatorQueue::stopQueue() {
    Shared* const shared = shared_;
    if (shared == nullptr) {
        return;
    }
    // Cleared first: from here on the object has no reader, and a second stop returns at once.
    shared_ = nullptr;
    // Taken before the flag: from then on the thread may free the record.
    const HANDLE queue = shared->queue;
    const HANDLE thread = shared->thread;
    bool release = false;
    {
        std::lock_guard<std::mutex> lock(shared->flagsMutex);
        shared->stopped = true;
        // If the thread finished earlier, for example after a failed read, this side frees the
        // record; otherwise finish does. The answer is kept in a local because the record may be
        // gone once the mutex is free.
        release = shared->finished;
    }
    // Gives up the handle only; the thread runs on until it leaves its loop.
    CloseHandle(thread);
    // Ends the wait in progress; the thread sees the flag and finishes.
    (void)CloseMsgQueue(queue);
    if (release) {
        delete shared;
    }
}

DWORD WINAPI InitiatorQueue::readLoop(LPVOID record) {
    auto* shared = static_cast<Shared*>(record);
    std::vector<uint8_t> buffer(kReadBufferBytes);
    while (!shared->isStopped()) {
        if (WaitForSingleObject(shared->queue, INFINITE) != WAIT_OBJECT_0) {
            break;
        }
        DWORD got = 0;
        DWORD flags = 0;
        if (!ReadMsgQueue(shared->queue, buffer.data(), kReadBufferBytes, &got, 0, &flags)) {
            // Another reader took the message, or one too large went; anything else would fail
            // again at once.
            const DWORD error = GetLastError();
            // Neither error ends the reader: it goes back to waiting for the next message.
            if (error == ERROR_TIMEOUT || error == ERROR_INSUFFICIENT_BUFFER) {
                continue;
            }
            break;
        }
        report(*shared, textOf(buffer.data(), got));
        ++shared->handled;
    }
    // The record may be freed in this call, so nothing after it touches shared; the running count
    // lives outside the record for that reason.
    finish(shared);
    --initiatorReadersRunning;
    return 0;
}

void InitiatorQueue::report(Shared& shared, const String& text) {
    std::lock_guard<GlobalLock> global(WinApplication::globalLock());
    // With eight requests waiting, a ninth is dropped before it is parsed. The stop flag is looked
    // at under the global lock, so a stop made under that lock cannot fall between this check and
    // the push.
    if (shared.isStopped() || shared.listener == nullptr ||
        shared.pending.size() >= kMaxPendingRequests) {
        return;
    }
    WinApplication* const application = WinApplication::current();
    if (application != &shared.owner) {
        return;
    }
    NavigatorCore* const core = application->core();
    if (core == nullptr || core->isExiting()) {
        return;
    }
    NavigationRequestListener::Fields fields;
    parseNavigationRequest(text, fields);
    shared.pending.push_back(std::move(fields));
    application->wake();
}

void InitiatorQueue::deliverPending() {
    if (shared_ == nullptr || shared_->pending.empty()) {
        return;
    }
    bringInitiatorTargetToFront();
    std::deque<NavigationRequestListener::Fields> requests;
    // The loop runs over a local deque, because the listener may stop the reader and the record
    // with its own deque may then be freed.
    requests.swap(shared_->pending);
    for (const NavigationRequestListener::Fields& fields : requests) {
        // A request may stop the reader: the rest go with it.
        if (shared_ == nullptr || shared_->listener == nullptr) {
            return;
        }
        shared_->listener->onNavigationRequest(fields);
    }
}

// The counterpart of stopQueue: both set their flag and read the other's under one mutex, so
// exactly one of them sees both set and deletes the record.
void InitiatorQueue::finish(Shared* shared) {
    bool release = false;
    {
        std::lock_guard<std::mutex> lock(shared->flagsMutex);
        shared->finished = true;
        release = shared->stopped;
    }
    if (release) {
        delete shared;
    }
}

}  // namespace kelvor
