/*
 * Wraps a native EDIT window so that the core can use it as a text field. The constructor puts
 * boxProc in front of the EDIT procedure; boxProc either sends a key on to the parent window or
 * lets the message fall through to the kept procedure. The static callbacks find their object
 * through the window's user data, which the constructor sets and the destructor clears. Focus
 * changes also drive the input method and the input panel, whose hiding is delayed by a timer that
 * regaining the focus cancels.
 */
#include "platform/wince/WinTextBox.h"

#include <imm.h>

#include "core/Settings.h"
#include "core/api/NavigatorCore.h"
#include "foundation/String.h"
#include "platform/wince/WinApplication.h"
#include "platform/wince/WinFont.h"
#include "platform/wince/WinSysServices.h"

#include <mutex>

namespace kelvor {
namespace {

// The EDIT class's procedure, the same for every box; kept when the first box is made.
WNDPROC keptEditProcedure = nullptr;

// A 0xRRGGBB colour as the drawing layer takes it.
COLORREF colourOf(int32_t rgb) {
    const auto value = static_cast<uint32_t>(rgb);
    // COLORREF keeps red in the lowest byte, so the order turns round: 0xFF8000 becomes
    // 0x000080FF. Anything above the low 24 bits is dropped by the shifts and casts.
    return RGB(static_cast<BYTE>(value >> 16), static_cast<BYTE>(value >> 8),
               static_cast<BYTE>(value));
}

WinSysServices* servicesOf(WinApplication* application) {
    return application != nullptr ? application->services() : nullptr;
}

bool rightToLeft(WinApplication& application) {
    NavigatorCore* const core = application.core();
    return core != nullptr &&
           core->settings().text(Settings::kTagUiLanguage).equals(String("he"));
}

}  // namespace

WinTextBox::WinTextBox(WinApplication& application)
    : application_(application), buffer_(kInitialBufferUnits, 0) {
    // The alignment is fixed here: a later change of language does not reach a box that already
    // exists.
    const DWORD style = kStyle | (rightToLeft(application) ? ES_RIGHT : 0);
    // The style has no WS_VISIBLE, so the box stays hidden, one pixel in size, until setBounds and
    // setVisible are called.
    window_ = CreateWindowExW(0, u"EDIT", nullptr, style, 0, 0, 1, 1, application.getWindow(),
                              nullptr, WinApplication::instance(), nullptr);
    if (window_ != nullptr) {
        const auto previous = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
            window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WinTextBox::boxProc)));
        if (keptEditProcedure == nullptr) {
            keptEditProcedure = previous;
        }
        // Until setStyle is called, onCtlColor answers with the context's own default colours.
        const HDC dc = GetDC(window_);
        background_ = GetBkColor(dc);
        text_ = GetTextColor(dc);
        ReleaseDC(window_, dc);
        // Set after the procedure, so a message that arrives in between finds a null box, which
        // rememberSentOn and takeSentOn allow for.
        SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    brush_ = CreateSolidBrush(RGB(255, 255, 255));
}

WinTextBox::~WinTextBox() {
    if (window_ != nullptr) {
        // Nothing reaches this object through the window from here on.
        SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
        KillTimer(window_, kPanelTimerId);
        DestroyWindow(window_);
    }
    if (brush_ != nullptr) {
        DeleteObject(brush_);
    }
}

WNDPROC WinTextBox::editProcedure() { return keptEditProcedure; }

void WinTextBox::setStyle(const Font* font, int32_t textColour, int32_t backgroundColour) {
    // A null font, or one that is no WinFont, leaves the current font in place.
    if (const auto* winFont = dynamic_cast<const WinFont*>(font); winFont != nullptr) {
        SendMessageW(window_, WM_SETFONT, reinterpret_cast<WPARAM>(winFont->handle()), 0);
    }
    background_ = colourOf(backgroundColour);
    // The old brush is deleted only after brush_ names the new one, so onCtlColor does not hand
    // out a deleted brush.
    const HBRUSH replaced = brush_;
    brush_ = CreateSolidBrush(background_);
    if (replaced != nullptr) {
        DeleteObject(replaced);
    }
    // Converted as the background is: a red text stays red.
    text_ = colourOf(textColour);
}

void WinTextBox::setInputMode(int32_t mode, int32_t maxLength) {
    LONG_PTR style = GetWindowLongPtrW(window_, GWL_STYLE);
    // This style bit is the only record of the mode. setFocused reads it to choose the input
    // method's mode, so a change made while the box has the focus takes effect there at the next
    // setFocused(true).
    style = mode == kDigitsOnly ? (style | ES_NUMBER) : (style & ~LONG_PTR{ES_NUMBER});
    SetWindowLongPtrW(window_, GWL_STYLE, style);
    // Zero means the control's own maximum, not an empty field. The limit holds for typing, not
    // for setText.
    SendMessageW(window_, EM_LIMITTEXT, static_cast<WPARAM>(maxLength > 0 ? maxLength : 0), 0);
}

void WinTextBox::setBounds(int32_t x, int32_t y, int32_t width, int32_t height) {
    SetWindowPos(window_, nullptr, x, y, width, height, SWP_NOZORDER);
}

void WinTextBox::setText(const String& text) {
    // A null text clears the field. The copy supplies the terminating zero that SetWindowTextW
    // needs; a zero inside the text would cut it short there.
    const std::u16string units = text.isNull() ? std::u16string()
                                               : std::u16string(text.chars(),
                                                                static_cast<size_t>(text.length()));
    SetWindowTextW(window_, units.c_str());
}

String WinTextBox::getText() const {
    const LRESULT length = SendMessageW(window_, WM_GETTEXTLENGTH, 0, 0);
    if (length <= 0) {
        return String(u"");
    }
    // The length leaves out the terminating zero: 63 units fit the initial 64, while 64 units grow
    // the buffer to 65. It does not shrink again.
    if (static_cast<size_t>(length) + 1 > buffer_.size()) {
        buffer_.resize(static_cast<size_t>(length) + 1);
    }
    const int copied = GetWindowTextW(window_, buffer_.data(), static_cast<int>(buffer_.size()));
    return String(buffer_.data(), 0, copied > 0 ? copied : 0);
}

void WinTextBox::selectAll() { SendMessageW(window_, EM_SETSEL, 0, -1); }

void WinTextBox::setVisible(bool visible) { ShowWindow(window_, visible ? SW_SHOW : SW_HIDE); }

void WinTextBox::setFocused(bool focused) {
    // The context has to be released on both paths, before the focus moves.
    const HIMC ime = ImmGetContext(window_);
    WinSysServices* const services = servicesOf(&application_);
    if (focused) {
        ImmSetOpenStatus(ime, TRUE);
        const bool digits = (GetWindowLongPtrW(window_, GWL_STYLE) & ES_NUMBER) != 0;
        ImmEscapeW(nullptr, ime, IME_ESC_SET_MODE,
                   reinterpret_cast<LPVOID>(static_cast<uintptr_t>(digits ? IM_NUMBERS : IM_SPELL)));
        ImmReleaseContext(window_, ime);
        if (!procedureReplaced_) {
            // Cancels a hiding still pending from a focus loss less than kPanelDelayMs ago;
            // otherwise the panel could close under the newly focused field.
            KillTimer(window_, kPanelTimerId);
            if (services != nullptr) {
                services->ShowInputPanel(2);
            }
        }
        SetFocus(window_);
        return;
    }
    ImmSetOpenStatus(ime, FALSE);
    ImmReleaseContext(window_, ime);
    // The focus goes to the main window, which boxProc recognises in WM_KILLFOCUS and so leaves
    // the panel docked.
    SetFocus(GetParent(window_));
    if (!procedureReplaced_) {
        // Setting the same id again restarts the wait, so repeated losses do not pile up timers.
        SetTimer(window_, kPanelTimerId, kPanelDelayMs, &WinTextBox::hidePanel);
    }
}

void WinTextBox::repaint() { RedrawWindow(window_, nullptr, nullptr, RDW_INVALIDATE); }

// The box keeps ownership of the returned brush, and the next setStyle deletes it, so the caller
// must neither delete nor store it.
HBRUSH WinTextBox::onCtlColor(HDC dc) {
    SetTextColor(dc, text_);
    SetBkColor(dc, background_);
    SetBkMode(dc, OPAQUE);
    return brush_;
}

void WinTextBox::setWindowProc(WNDPROC procedure) {
    // The new procedure takes the place of boxProc altogether, including its key forwarding; it
    // can reach the plain EDIT behaviour through editProcedure().
    SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(procedure));
    procedureReplaced_ = true;
}

void CALLBACK WinTextBox::hidePanel(HWND window, UINT message, UINT_PTR id, DWORD time) {
    (void)message;
    (void)time;
    std::lock_guard<GlobalLock> lock(WinApplication::globalLock());
    // A window timer repeats until it is killed; this makes it fire once.
    KillTimer(window, id);
    // A field that took the focus meanwhile keeps the panel up.
    const HWND focus = GetFocus();
    // A field is known by its procedure. The box given another one by setWindowProc does not
    // count, so the panel still closes when that box holds the focus.
    if (focus != nullptr &&
        reinterpret_cast<WNDPROC>(GetWindowLongPtrW(focus, GWLP_WNDPROC)) == &WinTextBox::boxProc) {
        return;
    }
    if (WinSysServices* services = servicesOf(WinApplication::current())) {
        services->ShowInputPanel(0);
    }
}

WinTextBox* WinTextBox::boxOf(HWND window) {
    return reinterpret_cast<WinTextBox*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

void WinTextBox::rememberSentOn(HWND window, WPARAM key) {
    if (WinTextBox* box = boxOf(window)) {
        box->sentOnKey_ = key;
    }
}

// Answers true once for each remembered press: the match clears the key, so a second release
// without a new press is not taken again.
bool WinTextBox::takeSentOn(HWND window, WPARAM key) {
    WinTextBox* box = boxOf(window);
    if (box == nullptr || box->sentOnKey_ != key) {
        return false;
    }
    box->sentOnKey_ = 0;
    return true;
}

bool WinTextBox::leavesField(HWND window, WPARAM key) {
    switch (key) {
        // The phone's back key leaves the field for the screen (backspace stays the box's).
        case VK_ESCAPE:
        case VK_RETURN:
        case VK_F1:
        case VK_F2:
        case VK_F3:
        case VK_F4:
            return true;
        case VK_UP:
            // Minus one asks for the line of the caret, or of the start of a selection; lines
            // count from zero.
            return SendMessageW(window, EM_LINEFROMCHAR, static_cast<WPARAM>(-1), 0) == 0;
        case VK_DOWN:
            return SendMessageW(window, EM_LINEFROMCHAR, static_cast<WPARAM>(-1), 0) + 1 >=
                   SendMessageW(window, EM_GETLINECOUNT, 0, 0);
        default:
            return false;
    }
}

LRESULT CALLBACK WinTextBox::boxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Messages sent to the box from in here, such as those in leavesField, enter this procedure
    // again on the same thread, so the lock must let its owner take it again.
    std::lock_guard<GlobalLock> lock(WinApplication::globalLock());
    WinApplication* const application = WinApplication::current();
    WinSysServices* const services = servicesOf(application);
    switch (message) {
        case WM_GETDLGCODE:
            return kWantsAllKeys;
        case WM_SETFOCUS:
            if (services != nullptr) {
                services->SetInputPanelDocked(true);
            }
            break;
        case WM_KILLFOCUS:
            // wParam is the window that gets the focus. When that is another box, the panel is
            // undocked here and docked again by that box's WM_SETFOCUS.
            if (services != nullptr && reinterpret_cast<HWND>(wParam) != application->getWindow()) {
                services->SetInputPanelDocked(false);
            }
            break;
        case WM_KEYDOWN:
            if (leavesField(window, wParam)) {
                // Noted before sending, because the parent's handler runs to its end inside
                // SendMessageW and may change the focus or the box.
                rememberSentOn(window, wParam);
                return SendMessageW(GetParent(window), message, wParam, lParam);
            }
            break;
        case WM_KEYUP:
            // Up and down are released where they were pressed: a press that moved the caret
            // onto the first or last line gives the program no release it never saw pressed.
            if (takeSentOn(window, wParam) ||
                (wParam != VK_UP && wParam != VK_DOWN && leavesField(window, wParam))) {
                // Return, escape and F1 to F4 are sent on even without a remembered press, for
                // instance when the key went down before this box had the focus.
                return SendMessageW(GetParent(window), message, wParam, lParam);
            }
            break;
        case WM_CHAR:
            // A return press also arrives as a character. Without this the EDIT procedure would
            // insert a line break, although the key press itself was sent on.
            if (wParam == VK_RETURN) {
                return SendMessageW(GetParent(window), message, wParam, lParam);
            }
            break;
        default:
            break;
    }
    return CallWindowProcW(keptEditProcedure, window, message, wParam, lParam);
}

}  // namespace kelvor
