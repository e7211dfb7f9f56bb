// Screen 506, one route alternative: its description and up to four icons, one for each of
// the alternative's flag bits, in a row under the text that wraps when the screen is narrow.
// It shows the alternative the route planning handler displays (the previewed one, else the
// chosen one).
//
// The icon row's top is the larger of the text's bottom + m and two thirds of the viewport's
// height. The first icon's right edge is at the screen's width - 2m; each next icon goes m to
// the left of the previous one. An icon whose left edge would fall left of m starts a new row
// (once; an icon at the start of a row is drawn even when it does not fit), which lies the
// height of the last icon drawn + m lower. Absent icons take no place.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "foundation/SharedRef.h"
#include "foundation/String.h"
#include "platform/Image.h"
#include "ui/ScrollTextScreen.h"
#include "ui/text/WrappedText.h"

namespace kelvor {

class Graphics;
class RoutePlanHandler;

class Screen506 final : public ScrollTextScreen {
public:
    static constexpr int32_t kScreenId = 506;
    static constexpr int32_t kTextTitle = 198;
    static constexpr int32_t kIcons = 4;
    // The special picture of each flag bit, bit 0 first.
    static constexpr std::array<int32_t, kIcons> kIconIds = {80, 103, 141, 102};
    static constexpr int32_t kMaxLines = 20;
    static constexpr int32_t kInset = 8;

    // handler must outlive the screen.
    Screen506(NavigatorCore& core, RoutePlanHandler& handler);
    ~Screen506() override;

    // Text and icons cleared; the back command.
    void init() override;
    // The displayed alternative's flag byte, description and icons.
    void onShow() override;
    void setSize(int32_t width, int32_t height) override;
    void paintBody(Graphics& graphics) override;

    // The margin m from the display's base size unit.
    int32_t margin() const;
    uint8_t flags() const { return flags_; }
    const WrappedText* description() const { return description_.get(); }
    const SharedRef<Image>& icon(int32_t bit) const { return icons_[static_cast<size_t>(bit)]; }

private:
    void wrapDescription();

    RoutePlanHandler& handler_;
    String text_;
    std::unique_ptr<WrappedText> description_;
    std::array<SharedRef<Image>, kIcons> icons_;
    uint8_t flags_ = 0;
};

}  // namespace kelvor
