/*
 * Each setter stores its arguments in the shared state and then appends a line for the call, so a
 * test can check the latest values as well as the order of calls. Nothing is drawn or checked for
 * range.
 */
#include "tests/support/RecordingTextBox.h"

#include <cstdio>

namespace kelvor {

namespace {

std::string utf8(const String& text) {
    const std::unique_ptr<char[]> bytes = text.toMultiByte();
    // Guards against building a std::string from a null pointer.
    return bytes ? bytes.get() : "(null)";
}

std::string hex(int32_t value) {
    char buffer[16];
    // Pads to at least six digits, so 0x2b41 gives "0x002b41"; a negative value prints as its
    // unsigned bits, -1 as "0xffffffff", which still fits the buffer.
    std::snprintf(buffer, sizeof buffer, "0x%06x", static_cast<unsigned>(value));
    return buffer;
}

}  // namespace

std::string RecordingTextBox::State::callText() const {
    std::string out;
    for (const std::string& call : calls) {
        out += call;
        out += '\n';
    }
    return out;
}

void RecordingTextBox::setStyle(const Font* font, int32_t textColour, int32_t backgroundColour) {
    state_->font = font;
    state_->textColour = textColour;
    state_->backgroundColour = backgroundColour;
    // The line tells only whether a font was given; which one it was must be read from the state's
    // pointer.
    state_->calls.push_back("setStyle(" + std::string(font ? "font" : "null") + "," +
                            hex(textColour) + "," + hex(backgroundColour) + ")");
}

void RecordingTextBox::setInputMode(int32_t mode, int32_t maxLength) {
    state_->inputMode = mode;
    state_->maxLength = maxLength;
    state_->calls.push_back("setInputMode(" + std::to_string(mode) + "," +
                            std::to_string(maxLength) + ")");
}

void RecordingTextBox::setBounds(int32_t x, int32_t y, int32_t width, int32_t height) {
    state_->x = x;
    state_->y = y;
    state_->width = width;
    state_->height = height;
    state_->calls.push_back("setBounds(" + std::to_string(x) + "," + std::to_string(y) + "," +
                            std::to_string(width) + "," + std::to_string(height) + ")");
}

void RecordingTextBox::setText(const String& text) {
    // A null text empties the field.
    state_->text = text.isNull() ? String(u"") : text;
    // Logs the argument as it was passed, so the empty replacement stored above does not show
    // here.
    state_->calls.push_back("setText(\"" + utf8(text) + "\")");
}

void RecordingTextBox::setVisible(bool visible) {
    state_->visible = visible;
    state_->calls.push_back(std::string("setVisible(") + (visible ? "1" : "0") + ")");
}

void RecordingTextBox::setFocused(bool focused) {
    state_->focused = focused;
    state_->calls.push_back(std::string("setFocused(") + (focused ? "1" : "0") + ")");
}

}  // namespace kelvor
