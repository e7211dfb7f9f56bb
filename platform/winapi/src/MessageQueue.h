#pragma once
// The message queue of one thread: posted messages, messages sent from other threads that wait
// for their answer, the quit request and the thread's timers. Every field is guarded by the
// window manager's mutex; changed is notified whenever something arrives for the thread.

#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <vector>

namespace kelvor {

class MessageQueue;

// A message that another thread sent and waits for.
struct SentMessage {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    LRESULT result = 0;
    bool done = false;
    // Whose condition is notified when the answer is there.
    std::shared_ptr<MessageQueue> sender;
};

// A timer of SetTimer, named apart from foundation's Timer in the same namespace.
struct WindowTimer {
    HWND window;
    UINT_PTR id;
    UINT elapseMs;
    TIMERPROC procedure;
    std::chrono::steady_clock::time_point due;
};

class MessageQueue {
public:
    explicit MessageQueue(DWORD threadId) : threadId(threadId) {}

    const DWORD threadId;
    std::deque<MSG> posted;
    // Keyboard input, taken after the posted messages as the phone's input queue is. Its window
    // is the focus window of the moment it is taken: a key typed after a press that moves the
    // focus goes to the field that press focused, however soon it came.
    std::deque<MSG> input;
    std::deque<std::shared_ptr<SentMessage>> sent;
    std::vector<WindowTimer> timers;
    bool quit = false;
    int quitCode = 0;
    // The thread has ended: nothing is delivered to it any more.
    bool ended = false;
    std::condition_variable changed;
};

}  // namespace kelvor
