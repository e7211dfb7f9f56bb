// The program's one window and its main loop: the window's timer drives the core's scheduler,
// keys and stylus messages become canvas events, painting goes to the canvas, and one global
// lock serialises all of it with the platform threads that report to the core.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/GlobalLock.h"

namespace kelvor {

class DeviceServices;
class NavigatorCore;
class Scheduler;
class SysCanvas;
class TextBox;
class WinSysServices;

class WinApplication {
public:
    // The scheduler's timer and the message that wakes the loop.
    static constexpr UINT_PTR kTimerId = 1025;
    static constexpr UINT kWakeMessage = WM_USER + 1;
    // What a pass answers when only a wake-up or input can bring work: no timer is set.
    static constexpr uint32_t kNoTimer = 0x7ffffff;
    // A pass that asks to run again at once is given this many ms.
    static constexpr UINT kShortestDelayMs = 10;
    // String resource of the window class name, icon resource of the class.
    static constexpr UINT kClassNameId = 109;
    static constexpr WORD kIconId = 107;
    static constexpr int kMaxClassNameLength = 100;
    // The code that Windows gives C++ exceptions, which the crash text shows.
    static constexpr uint32_t kCppExceptionCode = 0xE06D7363;
    // The file that the crash text goes to, in the program's folder.
    static constexpr const char* kCrashLogName = "lastError.txt";
    // What translateKey gives for a key that the program ignores.
    static constexpr int32_t kNoKey = -1;

    // Becomes the process's application; nothing is made before init.
    WinApplication();
    // Kills the timer, then takes the core and the services out of reach under the global lock
    // before deleting them, so that a platform thread reporting late finds no core.
    virtual ~WinApplication();

    WinApplication(const WinApplication&) = delete;
    WinApplication& operator=(const WinApplication&) = delete;

    // Wakes the loop: the next scheduler pass runs within 10 ms. Any thread may call it.
    virtual void wake();
    virtual HWND getWindow() const { return window_; }
    // The core; null before init and once the application is being deleted.
    virtual NavigatorCore* core() { return core_.get(); }
    // The core once its init has returned: what it owns (its settings) exists only then, and
    // a service the core calls while it is being set up must not reach for it.
    NavigatorCore* initialisedCore() { return coreInitialised_ ? core_.get() : nullptr; }

    // Registers the class, makes the window and every owned object and initialises the core;
    // false when the window cannot be made.
    [[nodiscard]] bool init(HINSTANCE instance, int show);
    // Runs until WM_QUIT; the quit code.
    int runMessageLoop();
    // One scheduler pass under the global lock, then the timer for the next one.
    void scheduleTimer();
    // Writes text to the crash file in the program's folder, replacing it.
    void writeCrashLog(const std::string& text);

    static LRESULT CALLBACK wndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // The procedure of the hidden key-input box, which hands keys and characters to the canvas.
    // boxProcedure is the box's own procedure, called for everything else.
    static LRESULT hiddenBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                 WNDPROC boxProcedure);
    // The canvas key code of a virtual key; kNoKey for a key the program ignores.
    static int32_t translateKey(UINT virtualKey);

    // The process's application; null when there is none. Read it under the global lock.
    static WinApplication* current();
    // The one lock of the process. It outlives every application, so that a platform thread
    // may take it, then look whether an application and a core are still there.
    static GlobalLock& globalLock();
    static HINSTANCE instance();

    WinSysServices* services() { return services_.get(); }
    DeviceServices* deviceServices() { return deviceServices_.get(); }
    SysCanvas* canvas() { return canvas_; }
    int32_t clientWidth() const { return width_; }
    int32_t clientHeight() const { return height_; }

private:
    LRESULT handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // Key translation of WM_KEYDOWN, WM_KEYUP and WM_CHAR; nothing without a canvas.
    void handleKey(UINT message, WPARAM wParam, LPARAM lParam);
    void handleStylus(UINT message, LPARAM lParam);
    // The pass threw: the crash text goes to the file and a message box, and the program ends.
    void reportCrash(const char* taskName);
    void fullScreen();

    HDC memoryDc_ = nullptr;
    std::unique_ptr<NavigatorCore> core_;
    bool coreInitialised_ = false;
    std::u16string className_;
    std::unique_ptr<WinSysServices> services_;
    std::unique_ptr<DeviceServices> deviceServices_;
    HWND window_ = nullptr;
    Scheduler* scheduler_ = nullptr;
    SysCanvas* canvas_ = nullptr;
    int32_t width_ = 0;
    int32_t height_ = 0;
    // The GPS vendor library; not loaded while the device has none.
};

}  // namespace kelvor
