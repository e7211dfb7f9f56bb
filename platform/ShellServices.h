// The device's shell and input: ending the program, the console, opening URLs and documents,
// and the on-screen keyboard with the text boxes and key-input mode it serves.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/String.h"

namespace kelvor {

class TextBox;

class ShellServices {
public:
    virtual ~ShellServices() = default;

    // Ends the program: the main window goes, which ends the message loop.
    virtual void ExitApplication() = 0;
    // True when the platform has a console for log output.
    virtual bool HasConsole() = 0;
    // Opens a URL or document with the shell; true when the shell took it.
    virtual bool OpenUrl(const String& url) = 0;

    // On-screen keyboard: mode -1 toggles it, 0 hides, 2 shows.
    virtual void ShowInputPanel(int32_t mode) { (void)mode; }
    // Height of the keyboard in pixels; -1 when unknown.
    virtual int32_t GetInputPanelHeight() { return -1; }
    virtual void RefreshInputPanelLayout() {}
    // Docked, an open keyboard never covers the program's soft-key bar.
    virtual void SetInputPanelDocked(bool docked) { (void)docked; }
    virtual std::unique_ptr<TextBox> CreateTextBox() = 0;
    // Input mode of the hidden key-input field, for the screen that became current.
    virtual void SetKeyInputMode(int32_t mode) { (void)mode; }
};

}  // namespace kelvor
