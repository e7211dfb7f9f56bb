#include "platform/wince/WinApplication.h"

#include <aygshell.h>

#include "core/CustomizationDefaults.h"
#include "core/api/NavigatorCore.h"
#include "core/api/NavigatorCoreFactory.h"
#include "foundation/Scheduler.h"
#include "foundation/String.h"
#include "foundation/Task.h"
#include "platform/File.h"
#include "platform/TextBox.h"
#include "platform/wince/WinDeviceServices.h"
#include "platform/wince/WinSysServices.h"
#include "platform/wince/WinTextBox.h"
#include "position/GpsVendorDll.h"
#include "ui/SysCanvas.h"

#include <cstdio>
#include <mutex>

namespace kelvor {
namespace {

// Process-wide state: the instance handle, the application, the hidden key-input box and the
// code of the last key-down the box saw.
HINSTANCE processInstance = nullptr;
WinApplication* application = nullptr;
std::unique_ptr<WinTextBox> hiddenTextBox;
char lastKeyDown = 0;

constexpr LPARAM kRepeatBit = LPARAM(1) << 30;

// The hidden box's procedure: what it does not take goes to the EDIT class's own procedure.
LRESULT CALLBACK hiddenBoxWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return WinApplication::hiddenBoxProc(window, message, wParam, lParam,
                                         WinTextBox::editProcedure());
}

}  // namespace

WinApplication::WinApplication() {
    std::lock_guard<GlobalLock> lock(globalLock());
    application = this;
}

WinApplication::~WinApplication() {
    if (window_ != nullptr) {
        KillTimer(window_, kTimerId);
    }
    std::unique_ptr<NavigatorCore> core;
    std::unique_ptr<WinSysServices> services;
    std::unique_ptr<DeviceServices> device;
    std::unique_ptr<WinTextBox> box;
    {
        // Out of reach first: a platform thread that reports from now on finds no application
        // and no core, and drops its report.
        std::lock_guard<GlobalLock> lock(globalLock());
        if (application == this) {
            application = nullptr;
        }
        core = std::move(core_);
        scheduler_ = nullptr;
        canvas_ = nullptr;
        services = std::move(services_);
        device = std::move(deviceServices_);
        if (auto* win = dynamic_cast<WinDeviceServices*>(device.get()); win != nullptr) {
            win->releaseGpsScreens();  // they belong to the core, which goes next
        }
        if (services != nullptr) {
            services->SetHiddenTextBox(nullptr);
        }
        box = std::move(hiddenTextBox);
    }
    // Deleted outside the lock: a core that waits for its threads must not hold what they wait
    // for. Nothing reaches these objects any more.
    core.reset();
    services.reset();
    device.reset();
    box.reset();
    unloadGpsVendorDll();
    if (memoryDc_ != nullptr) {
        DeleteDC(memoryDc_);
    }
}

WinApplication* WinApplication::current() { return application; }

GlobalLock& WinApplication::globalLock() {
    // Made before any thread can ask for it and never freed, so that it outlives every
    // application and every platform thread.
    static GlobalLock* const lock = new GlobalLock();
    return *lock;
}

HINSTANCE WinApplication::instance() { return processInstance; }

void WinApplication::wake() { SetTimer(window_, kTimerId, kShortestDelayMs, nullptr); }

void WinApplication::fullScreen() { SHFullScreen(window_, SHFS_HIDESIPBUTTON); }

bool WinApplication::init(HINSTANCE instance, int show) {
    (void)show;
    processInstance = instance;
    WCHAR name[kMaxClassNameLength + 1] = {};
    const int length = LoadStringW(instance, kClassNameId, name, kMaxClassNameLength);
    className_.assign(name, length > 0 ? static_cast<size_t>(length) : 0);

    WNDCLASSW windowClass{};
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = &WinApplication::wndProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(kIconId));
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    windowClass.lpszClassName = className_.c_str();
    // A class left registered by an earlier application of the process serves as well.
    (void)RegisterClassW(&windowClass);
    SHInitExtraControls();

    if (CreateWindowExW(0, className_.c_str(), u"", WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT,
                        CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance,
                        nullptr) == nullptr ||
        window_ == nullptr) {
        return false;
    }
    ShowWindow(window_, SW_SHOW);
    InvalidateRect(window_, nullptr, TRUE);
    UpdateWindow(window_);
    fullScreen();

    // The GPS vendor library, for the whole run when the device has it.
    loadGpsVendorDll();

    RECT client{};
    GetClientRect(window_, &client);
    {
        std::lock_guard<GlobalLock> lock(globalLock());
        width_ =
            client.right > client.left ? client.right - client.left : client.left - client.right;
        height_ =
            client.bottom > client.top ? client.bottom - client.top : client.top - client.bottom;
        services_ = std::make_unique<WinSysServices>(*this);
        deviceServices_ = std::make_unique<WinDeviceServices>(*services_);
        core_ = createNavigatorCore(*deviceServices_);
        if (core_ == nullptr) {
            return false;
        }
        core_->init(*services_, width_, height_);
        coreInitialised_ = true;
        scheduler_ = &core_->scheduler();
        canvas_ = core_->getCanvas();
        const String& title = core_->configuration().text(CustomizationDefaults::kItemTitle);
        const std::u16string titleUnits =
            title.isNull() ? std::u16string()
                           : std::u16string(title.chars(), static_cast<size_t>(title.length()));
        SetWindowTextW(window_, titleUnits.c_str());
        services_->SetLogger(&core_->log());
    }
    const HDC windowDc = GetDC(window_);
    memoryDc_ = CreateCompatibleDC(windowDc);
    ReleaseDC(window_, windowDc);
    services_->SetInputPanelDocked(true);
    scheduleTimer();
    UpdateWindow(window_);

    // The hidden key-input box: every key and character reaches the program through it. Without
    // one, keys reach the main window, whose procedure translates them the same way.
    std::lock_guard<GlobalLock> lock(globalLock());
    std::unique_ptr<WinTextBox> box = services_->CreateWinTextBox();
    if (box != nullptr) {
        hiddenTextBox = std::move(box);
        hiddenTextBox->setBounds(-100, -100, 10, 10);
        hiddenTextBox->setWindowProc(&hiddenBoxWindowProc);
        hiddenTextBox->setFocused(true);
        services_->SetHiddenTextBox(hiddenTextBox.get());
    }
    return true;
}

int WinApplication::runMessageLoop() {
    MSG message{};
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return static_cast<int>(message.wParam);
}

void WinApplication::scheduleTimer() {
    KillTimer(window_, kTimerId);
    uint32_t delay = kNoTimer;
    {
        std::lock_guard<GlobalLock> lock(globalLock());
        if (scheduler_ != nullptr) {
            // The one place where a library's throw or a failed allocation of a pass is caught:
            // the program says what ran and ends.
            try {
                // Requests that platform threads left for the window thread go first.
                if (services_ != nullptr) {
                    services_->DeliverContactRequests();
                    services_->DeliverMessagingReports();
                }
                delay = scheduler_->runPass();
            } catch (...) {
                const Task* task = scheduler_->currentTask();
                reportCrash(task != nullptr ? task->name() : "none");
                return;
            }
        }
    }
    if (delay != kNoTimer) {
        SetTimer(window_, kTimerId, delay == 0 ? kShortestDelayMs : delay, nullptr);
    }
}

void WinApplication::reportCrash(const char* taskName) {
    // No pass runs again: the scheduler's state is not to be trusted after the throw.
    scheduler_ = nullptr;
    char text[512];
    std::snprintf(text, sizeof text, "Exception: %X at %s\n",
                  static_cast<unsigned>(kCppExceptionCode), taskName);
    writeCrashLog(text);
    const String wide(text);
    std::u16string message(wide.chars(), static_cast<size_t>(wide.length()));
    if (message.size() > 1024) {
        message.resize(1024);
    }
    std::u16string caption;
    if (core_ != nullptr) {
        const String& title = core_->configuration().text(CustomizationDefaults::kItemTitle);
        if (!title.isNull()) {
            caption.assign(title.chars(), static_cast<size_t>(title.length()));
        }
    }
    MessageBoxW(window_, message.c_str(), caption.c_str(), MB_OK);
    SendMessageW(window_, WM_DESTROY, 0, 0);
}

void WinApplication::writeCrashLog(const std::string& text) {
    if (services_ == nullptr) {
        return;
    }
    const std::unique_ptr<File> file = services_->CreateFile();
    if (file == nullptr || !file->open(String(kCrashLogName), File::kCreateOrEmpty)) {
        return;
    }
    // The program is ending: what cannot be written is lost either way.
    (void)file->write(text.data(), static_cast<int32_t>(text.size()));
    (void)file->close();
}

int32_t WinApplication::translateKey(UINT virtualKey) {
    if (virtualKey >= '0' && virtualKey <= '9') {
        return static_cast<int32_t>(virtualKey);
    }
    if (virtualKey >= VK_NUMPAD0 && virtualKey <= VK_NUMPAD9) {
        return static_cast<int32_t>(virtualKey - VK_NUMPAD0 + '0');
    }
    if ((virtualKey >= 'A' && virtualKey <= 'Z') || (virtualKey >= 107 && virtualKey <= 110) ||
        (virtualKey >= 115 && virtualKey <= 118) || virtualKey == 121 || virtualKey == 122) {
        return static_cast<int32_t>(virtualKey);
    }
    switch (virtualKey) {
        case VK_BACK:
        case VK_ESCAPE:
            return SysCanvas::kKeyBack;
        case VK_RETURN:
            return SysCanvas::kKeySelect;
        case VK_LEFT:
            return SysCanvas::kKeyLeft;
        case VK_UP:
            return SysCanvas::kKeyUp;
        case VK_RIGHT:
            return SysCanvas::kKeyRight;
        case VK_DOWN:
            return SysCanvas::kKeyDown;
        case VK_APPS:
        case VK_F3:
            return SysCanvas::kKeyCall;
        case VK_MULTIPLY:
        case VK_F8:
            return '*';
        case VK_DIVIDE:
        case VK_F9:
            return '#';
        case VK_F1:
            return SysCanvas::kKeyLeftSoft;
        case VK_F2:
            return SysCanvas::kKeyRightSoft;
        default:
            return kNoKey;
    }
}

void WinApplication::handleKey(UINT message, WPARAM wParam, LPARAM lParam) {
    if (canvas_ == nullptr) {
        return;
    }
    if (message == WM_KEYDOWN && (lParam & kRepeatBit) != 0) {
        return;  // a held key does not repeat here; the canvas has its own repeat
    }
    int32_t code = kNoKey;
    if (message == WM_CHAR) {
        code = wParam == 0 ? kNoKey : static_cast<int32_t>(wParam);
    } else {
        code = translateKey(static_cast<UINT>(wParam));
    }
    if (code == kNoKey) {
        return;
    }
    // Soft keys and back act on their release: the press comes right before it, and their
    // key-down gives none (a second press would choose the command again, on whatever screen
    // the first choice opened).
    const bool onRelease = code == SysCanvas::kKeyLeftSoft || code == SysCanvas::kKeyRightSoft ||
                           code == SysCanvas::kKeyBack;
    bool needsPass = false;
    if (message == WM_KEYDOWN) {
        if (onRelease) {
            return;
        }
        needsPass = canvas_->keyPressed(code);
    } else if (message == WM_KEYUP) {
        if (onRelease) {
            (void)canvas_->keyPressed(code);
        }
        needsPass = canvas_->keyReleased(code);
    } else {
        (void)canvas_->keyPressed(code);
        needsPass = canvas_->keyReleased(code);
    }
    if (needsPass) {
        scheduleTimer();
    }
}

void WinApplication::handleStylus(UINT message, LPARAM lParam) {
    if (canvas_ == nullptr) {
        return;
    }
    // Signed words: a captured stylus left of or above the window arrives as a negative point.
    const int32_t x = static_cast<int16_t>(LOWORD(static_cast<DWORD_PTR>(lParam)));
    const int32_t y = static_cast<int16_t>(HIWORD(static_cast<DWORD_PTR>(lParam)));
    bool needsPass = false;
    if (message == WM_MOUSEMOVE) {
        needsPass = canvas_->pointerDragged(x, y);
    } else if (message == WM_LBUTTONDOWN) {
        SetCapture(window_);
        needsPass = canvas_->pointerPressed(x, y);
    } else {
        ReleaseCapture();
        needsPass = canvas_->pointerReleased(x, y);
    }
    if (needsPass) {
        scheduleTimer();
    }
}

LRESULT CALLBACK WinApplication::wndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    std::lock_guard<GlobalLock> lock(globalLock());
    WinApplication* const app = application;
    if (app == nullptr) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
    return app->handle(window, message, wParam, lParam);
}

LRESULT WinApplication::handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            window_ = window;
            return 0;
        case WM_DESTROY:
            if (services_ != nullptr) {
                services_->SetInputPanelDocked(false);
            }
            PostQuitMessage(0);
            return 0;
        case WM_SIZE: {
            const int32_t width = LOWORD(static_cast<DWORD_PTR>(lParam));
            const int32_t height = HIWORD(static_cast<DWORD_PTR>(lParam));
            if (width == width_ && height == height_) {
                return 0;
            }
            width_ = width;
            height_ = height;
            if (services_ != nullptr) {
                services_->RecreateBackBuffer(width, height);
            }
            if (canvas_ != nullptr && canvas_->sizeChanged(width, height)) {
                scheduleTimer();
            }
            return 0;
        }
        case WM_SETFOCUS:
            if (services_ != nullptr) {
                const HWND losing = reinterpret_cast<HWND>(wParam);
                if (losing == nullptr || !IsChild(window_, losing)) {
                    services_->SetInputPanelDocked(true);
                }
                fullScreen();
            }
            return 0;
        case WM_KILLFOCUS:
            if (services_ != nullptr) {
                const HWND gaining = reinterpret_cast<HWND>(wParam);
                if (gaining != nullptr && IsChild(window_, gaining)) {
                    return 0;
                }
                services_->SetInputPanelDocked(false);
            }
            return 0;
        case WM_ENABLE:
            if (wParam != 0) {
                fullScreen();
            }
            return 0;
        case WM_PAINT: {
            PAINTSTRUCT paint{};
            BeginPaint(window, &paint);
            if (canvas_ != nullptr && canvas_->repaintAll()) {
                scheduleTimer();
            }
            EndPaint(window, &paint);
            return 1;
        }
        case WM_ERASEBKGND:
            return 1;
        // Characters reach the program through the hidden box, which knows the key-down that
        // made them; here a character would come between a key's press and its release (return,
        // sent on by an edit box, or one the message loop made of a key), and the release of
        // the key itself would then be lost.
        case WM_KEYDOWN:
        case WM_KEYUP:
            handleKey(message, wParam, lParam);
            return 1;
        case WM_CTLCOLOREDIT: {
            // The field's own colours, for a text box of this program; the default otherwise.
            const auto control = reinterpret_cast<HWND>(lParam);
            auto* const box =
                reinterpret_cast<WinTextBox*>(GetWindowLongPtrW(control, GWLP_USERDATA));
            if (box == nullptr) {
                return DefWindowProcW(window, message, wParam, lParam);
            }
            return reinterpret_cast<LRESULT>(box->onCtlColor(reinterpret_cast<HDC>(wParam)));
        }
        case WM_TIMER:
        case kWakeMessage:
            scheduleTimer();
            return 1;
        case WM_MOUSEMOVE:
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
            handleStylus(message, lParam);
            return 1;
        default:
            return DefWindowProcW(window, message, wParam, lParam);
    }
}

LRESULT WinApplication::hiddenBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                      WNDPROC boxProcedure) {
    std::lock_guard<GlobalLock> lock(globalLock());
    WinApplication* const app = application;
    switch (message) {
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            return 0;
        case WM_KEYDOWN:
            lastKeyDown = static_cast<char>(wParam & 0xff);
            if (app != nullptr) {
                app->handleKey(message, wParam, lParam);
            }
            return 1;
        case WM_KEYUP:
            if (app != nullptr) {
                app->handleKey(message, wParam, lParam);
            }
            return 1;
        case WM_CHAR:
            // The key-down delivered this key already.
            if (static_cast<int32_t>(wParam) == static_cast<int32_t>(lastKeyDown)) {
                return 0;
            }
            if (app != nullptr) {
                app->handleKey(message, wParam, lParam);
            }
            return 1;
        default:
            return CallWindowProcW(boxProcedure, window, message, wParam, lParam);
    }
}

}  // namespace kelvor
