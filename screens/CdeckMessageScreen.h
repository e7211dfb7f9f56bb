// Screen 1001: a title and a wrapped text that the server-driven screens' controller stored,
// in the scrolling text frame, with a back command. The text is wrapped again on every show,
// so a new message replaces the old one.
#pragma once

#include <cstdint>
#include <memory>

#include "ui/ScrollTextScreen.h"
#include "ui/text/WrappedText.h"

namespace kelvor {

class CdeckMessageSource;
class Graphics;

class CdeckMessageScreen final : public ScrollTextScreen {
public:
    static constexpr int32_t kScreenId = 1001;
    static constexpr int32_t kCommandStyle = 7;
    static constexpr int32_t kMaxLines = 300;
    // The text is this much narrower than its panel.
    static constexpr int32_t kInset = 8;
    static constexpr int32_t kTextX = 4;
    static constexpr int32_t kTextY = 4;
    // Title alignment: centred.
    static constexpr int16_t kTitleCentred = -1;

    // source must outlive the screen.
    CdeckMessageScreen(NavigatorCore& core, CdeckMessageSource& source);
    ~CdeckMessageScreen() override;

    // Takes the source's title and wraps its text.
    void show() override;
    // Drops the wrapped text and the scroll position.
    void hide() override;
    void setSize(int32_t width, int32_t height) override;
    void paintBody(Graphics& graphics) override;

    // Null while the screen is not shown.
    const WrappedText* text() const { return text_.get(); }

private:
    void wrap();

    CdeckMessageSource& source_;
    std::unique_ptr<WrappedText> text_;
};

}  // namespace kelvor
