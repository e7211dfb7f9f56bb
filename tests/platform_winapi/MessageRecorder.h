#pragma once
// A window class for tests whose procedure writes down every message it gets (with the thread
// that got it) before the default handling, and a pump that dispatches what the queue holds.

#include <windows.h>

#include <mutex>
#include <vector>

namespace kelvor {

struct SeenMessage {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD thread;
};

class MessageRecorder {
public:
    // The class "Recorded" (registered on first use) records into the one recorder.
    static const WCHAR* className();
    static MessageRecorder& instance();

    static HWND makeTopLevel(DWORD style = WS_VISIBLE);
    static HWND makeChild(HWND parent, int x, int y, int width, int height);

    void clear();
    std::vector<SeenMessage> seen() const;
    // The messages of one kind, in order.
    std::vector<SeenMessage> seen(UINT message) const;
    // Dispatches every message the queue has now, WM_PAINT included; false if a WM_QUIT came.
    static bool pump();

    // Answers that a window procedure gives instead of the default handling.
    LRESULT (*answer)(HWND, UINT, WPARAM, LPARAM) = nullptr;

private:
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    mutable std::mutex mutex_;
    std::vector<SeenMessage> seen_;
};

}  // namespace kelvor
