// A native text entry field over the canvas (SysServices::CreateTextBox), so that the device's
// input methods (on-screen keyboard, IME) work in the core's text items.
#pragma once

#include <cstdint>

namespace kelvor {

class Font;
class String;

// The two text box descriptions agree except in these points:
//
// | Operation    | The core                        | The phone layer           | Here |
// |--------------|---------------------------------|---------------------------|----------------------|
// | setInputMode | (mode, two unused values, max)  | (mode, ..., max)          | (mode, maxLength)
// | | getText      | —                               | fills an out text         | returns the text
// | | two slots    | —                               | "answers true", "sets the | not in the
// interface | |              |                                 | owner"; no caller         | |
class TextBox {
public:
    // Input modes: 0 and 2 both take any text, 1 digits only.
    static constexpr int32_t kAnyText = 0;
    static constexpr int32_t kDigitsOnly = 1;
    static constexpr int32_t kFreeText = 2;

    virtual ~TextBox() = default;

    // Font, text colour and background colour (0xRRGGBB).
    virtual void setStyle(const Font* font, int32_t textColour, int32_t backgroundColour) = 0;
    // Mode 1 takes digits only, 0 and 2 any text; maxLength limits the text (0: the field's
    // own default).
    virtual void setInputMode(int32_t mode, int32_t maxLength) = 0;
    virtual void setBounds(int32_t x, int32_t y, int32_t width, int32_t height) = 0;
    // A null text empties the field.
    virtual void setText(const String& text) = 0;
    virtual String getText() const = 0;
    virtual void selectAll() = 0;
    virtual void setVisible(bool visible) = 0;
    // Gaining the focus shows the on-screen keyboard; losing it hides the keyboard unless
    // another field takes the focus soon after.
    virtual void setFocused(bool focused) = 0;
    virtual void repaint() = 0;
};

}  // namespace kelvor
