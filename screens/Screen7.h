// Screen 7, the help text: up to seven headings, each followed by its description, in the
// scrolling text frame. The first two pairs belong to features the configuration may leave out.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "ui/ScrollTextScreen.h"
#include "ui/text/WrappedText.h"

namespace kelvor {

class Graphics;
class NavigationSettings;

class Screen7 final : public ScrollTextScreen {
public:
    static constexpr int32_t kScreenId = 7;
    static constexpr int32_t kCommandStyle = 7;
    static constexpr int32_t kTextTitle = 594;
    static constexpr int32_t kPairs = 7;
    static constexpr int32_t kInset = 8;
    static constexpr int32_t kTextX = 4;
    // Enough for any description of the help at the narrowest width.
    static constexpr int32_t kMaxLines = 50;

    // settings must outlive the screen.
    Screen7(NavigatorCore& core, const NavigationSettings& settings);
    ~Screen7() override;

    // The back command.
    void init() override;
    // On every push: the texts laid out again.
    void refresh() override;
    void setSize(int32_t width, int32_t height) override;
    void paintBody(Graphics& graphics) override;

    // Null for a pair that is left out.
    const WrappedText* heading(int32_t pair) const { return headings_[pair].get(); }
    const WrappedText* description(int32_t pair) const { return descriptions_[pair].get(); }

private:
    void layout();

    const NavigationSettings& settings_;
    std::array<std::unique_ptr<WrappedText>, kPairs> headings_;
    std::array<std::unique_ptr<WrappedText>, kPairs> descriptions_;
};

}  // namespace kelvor
