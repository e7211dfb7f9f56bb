// A TextBox for tests that keeps what it was told. The state it keeps outlives the box (the
// canvas owns the box and may delete it), so a test reads it through the shared state that
// FakeSysServices hands out for every box it made; setting the state's text stands for typing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/String.h"
#include "platform/TextBox.h"

namespace kelvor {

class RecordingTextBox final : public TextBox {
public:
    struct State {
        const Font* font = nullptr;
        int32_t textColour = 0;
        int32_t backgroundColour = 0;
        int32_t inputMode = TextBox::kAnyText;
        int32_t maxLength = 0;
        int32_t x = 0;
        int32_t y = 0;
        int32_t width = 0;
        int32_t height = 0;
        // What the field holds: what it was given, or what the test typed.
        String text = String(u"");
        bool visible = false;
        bool focused = false;
        // Every call with its arguments, one line each, such as "setInputMode(1,20)".
        std::vector<std::string> calls;

        // The calls as lines, each ended by a newline.
        std::string callText() const;
    };

    RecordingTextBox() : state_(std::make_shared<State>()) {}

    const std::shared_ptr<State>& state() const { return state_; }

    void setStyle(const Font* font, int32_t textColour, int32_t backgroundColour) override;
    void setInputMode(int32_t mode, int32_t maxLength) override;
    void setBounds(int32_t x, int32_t y, int32_t width, int32_t height) override;
    void setText(const String& text) override;
    String getText() const override { return state_->text; }
    void selectAll() override { state_->calls.push_back("selectAll"); }
    void setVisible(bool visible) override;
    void setFocused(bool focused) override;
    void repaint() override { state_->calls.push_back("repaint"); }

private:
    std::shared_ptr<State> state_;
};

}  // namespace kelvor
