// Screen 901: the text and picture of the server-driven item whose details were asked for,
// which the content controller holds. The picture is centred at the top, the text centred
// under it; without a picture the text starts at the top.
#pragma once

#include <cstdint>

#include "foundation/SharedRef.h"
#include "platform/Image.h"
#include "ui/ScrollTextScreen.h"
#include "ui/text/WrappedText.h"

namespace kelvor {

class CdeckController;
class Graphics;

class Screen901 final : public ScrollTextScreen {
public:
    static constexpr int32_t kScreenId = 901;
    static constexpr int32_t kCommandStyle = 15;
    static constexpr int32_t kMaxLines = 300;

    // controller must outlive the screen.
    Screen901(NavigatorCore& core, CdeckController& controller);
    ~Screen901() override;

    // Style 15 and the back command.
    void init() override;
    // Takes the controller's detail text (wrapped to the text width) and picture.
    void onShow() override;
    void setSize(int32_t width, int32_t height) override;
    void paintBody(Graphics& graphics) override;

    const WrappedText& text() const { return text_; }
    const SharedRef<Image>& image() const { return image_; }

private:
    void wrap();

    CdeckController& controller_;
    WrappedText text_;
    SharedRef<Image> image_;
};

}  // namespace kelvor
