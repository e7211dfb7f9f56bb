/*
 * Registers one window class and keeps the messages its windows get in a single shared list.
 * Windows from the make functions report to procedure, which appends under the mutex and then
 * answers; tests clear the list, pump the queue and read copies back. Creating a window already
 * sends messages, so a test that wants only later ones clears the list after making it.
 */
#include "tests/platform_winapi/MessageRecorder.h"

namespace kelvor {

const WCHAR* MessageRecorder::className() {
    // A static initialiser runs once even when several threads arrive together, so the class is
    // not registered twice.
    static const bool registered = [] {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = procedure;
        windowClass.lpszClassName = u"Recorded";
        windowClass.hbrBackground = reinterpret_cast<HBRUSH>(1);
        return RegisterClassW(&windowClass) != 0;
    }();
    (void)registered;
    return u"Recorded";
}

MessageRecorder& MessageRecorder::instance() {
    // Never deleted, so a window procedure that runs during exit still finds a recorder.
    static MessageRecorder* const recorder = new MessageRecorder();
    return *recorder;
}

HWND MessageRecorder::makeTopLevel(DWORD style) {
    return CreateWindowExW(0, className(), u"top", style, CW_USEDEFAULT, CW_USEDEFAULT,
                           CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
}

HWND MessageRecorder::makeChild(HWND parent, int x, int y, int width, int height) {
    return CreateWindowExW(0, className(), u"child", WS_CHILD | WS_VISIBLE, x, y, width, height,
                           parent, nullptr, nullptr, nullptr);
}

void MessageRecorder::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    seen_.clear();
}

std::vector<SeenMessage> MessageRecorder::seen() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return seen_;
}

std::vector<SeenMessage> MessageRecorder::seen(UINT message) const {
    std::vector<SeenMessage> kind;
    // seen() locks and returns a copy. Holding mutex_ here as well would lock it twice on one
    // thread.
    for (const SeenMessage& each : seen()) {
        if (each.message == message) {
            kind.push_back(each);
        }
    }
    return kind;
}

bool MessageRecorder::pump() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        // Messages behind a WM_QUIT stay in the queue.
        if (message.message == WM_QUIT) {
            return false;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return true;
}

LRESULT CALLBACK MessageRecorder::procedure(HWND window, UINT message, WPARAM wParam,
                                            LPARAM lParam) {
    MessageRecorder& recorder = instance();
    {
        // The lock ends before the message is answered, because an answer may send messages that
        // re-enter this procedure on the same thread and need the mutex.
        std::lock_guard<std::mutex> lock(recorder.mutex_);
        recorder.seen_.push_back(
            SeenMessage{window, message, wParam, lParam, GetCurrentThreadId()});
    }
    if (recorder.answer != nullptr) {
        return recorder.answer(window, message, wParam, lParam);
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace kelvor
