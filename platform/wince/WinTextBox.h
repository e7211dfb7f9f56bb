// A text field of the core (SysServices::CreateTextBox) as the phone's own edit control, so
// that the device's input panel and input method serve it: an EDIT child of the main window
// whose procedure sends the keys that leave the field (return, up on the first line, down on
// the last, the soft and call keys) on to the main window's key handling.
//
// The window application's hidden key-input box is a WinTextBox too, whose procedure is
// replaced once more (setWindowProc). Every key reaches the program through that box, so it
// takes the keyboard focus on setFocused(true) like any box; only the input panel and its
// closing timer are left out for it, since it is no field the user types into.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "platform/TextBox.h"

namespace kelvor {

class WinApplication;

class WinTextBox final : public TextBox {
public:
    // The field's styles: child, tab stop, multi-line, growing downwards, taking return (which
    // the box procedure sends on, so it never breaks a line).
    static constexpr DWORD kStyle = 0x40011044;
    // The timer that hides the input panel a moment after the field lost the focus, unless a
    // field took it again meanwhile.
    static constexpr UINT_PTR kPanelTimerId = 1;
    static constexpr UINT kPanelDelayMs = 150;
    // WM_GETDLGCODE: the field wants every key.
    static constexpr LRESULT kWantsAllKeys = 4;
    static constexpr size_t kInitialBufferUnits = 64;

    // An EDIT child of the application's main window, right aligned when the core's user
    // interface language is Hebrew. Call under the global lock.
    explicit WinTextBox(WinApplication& application);
    ~WinTextBox() override;

    WinTextBox(const WinTextBox&) = delete;
    WinTextBox& operator=(const WinTextBox&) = delete;

    void setStyle(const Font* font, int32_t textColour, int32_t backgroundColour) override;
    void setInputMode(int32_t mode, int32_t maxLength) override;
    void setBounds(int32_t x, int32_t y, int32_t width, int32_t height) override;
    void setText(const String& text) override;
    String getText() const override;
    void selectAll() override;
    void setVisible(bool visible) override;
    void setFocused(bool focused) override;
    void repaint() override;

    // The parent's WM_CTLCOLOREDIT for this field: the field's colours into the context; the
    // background brush.
    HBRUSH onCtlColor(HDC dc);
    // Replaces the field's procedure (the hidden box's); the input panel is then left alone.
    void setWindowProc(WNDPROC procedure);

    HWND window() const { return window_; }
    // The EDIT class's own procedure, kept when the first box was made; null before.
    static WNDPROC editProcedure();

private:
    static LRESULT CALLBACK boxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static void CALLBACK hidePanel(HWND window, UINT message, UINT_PTR id, DWORD time);
    // Whether the key leaves the field for the main window: the back key (escape), return,
    // F1 to F4 always, up on the first line and down on the last.
    static bool leavesField(HWND window, WPARAM key);
    static WinTextBox* boxOf(HWND window);
    // The key whose press went to the main window, so that its release follows it there.
    static void rememberSentOn(HWND window, WPARAM key);
    static bool takeSentOn(HWND window, WPARAM key);

    WinApplication& application_;
    HWND window_ = nullptr;
    COLORREF background_ = 0;
    COLORREF text_ = 0;
    HBRUSH brush_ = nullptr;
    mutable std::vector<char16_t> buffer_;
    bool procedureReplaced_ = false;
    WPARAM sentOnKey_ = 0;
};

}  // namespace kelvor
