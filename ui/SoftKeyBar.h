// The soft-key bar as the canvas shows it: the two soft keys as text (or image) buttons at the
// ends of the bar and up to three small icon buttons in its middle, the third of which shows
// or hides the on-screen keyboard. The guidance screens' bar derives from it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "ui/SoftKeyBarBase.h"

namespace kelvor {

class TextElement;
class UiElement;

class SoftKeyBar : public SoftKeyBarBase {
public:
    // Images of the menu key (open, closed) and of the three icons (disabled, other states).
    static constexpr int32_t kMenuOpenImage = 246;
    static constexpr int32_t kMenuImage = 248;
    // The image id of a key without its command's icon.
    static constexpr int32_t kNoImage = -1;
    static constexpr std::array<int32_t, kIconCount> kIconDisabledImages{253, 251, 255};
    static constexpr std::array<int32_t, kIconCount> kIconImages{252, 250, 254};
    static constexpr int32_t kDisabledState = 1;
    // The platform's toggle of the input panel.
    static constexpr int32_t kToggleInputPanel = -1;

    SoftKeyBar();
    ~SoftKeyBar() override;

    void setSize(int32_t width, int32_t height) override;
    void setMode(int32_t mode, Command* command) override;
    Command* commandForAction(int32_t action) override;
    void setIconState(int32_t slot, int32_t value) override;
    bool hitTest(int32_t x, int32_t y) override { return hitTestY(x, y); }
    Command* pointerPressed(int32_t x, int32_t y) override;
    Command* pointerReleased(int32_t x, int32_t y) override;
    void resetInteraction() override;
    void paint(Graphics& graphics) override;

    // y within the bar's rows.
    bool hitTestY(int32_t x, int32_t y) const;
    void createButtons();
    // Places the buttons and icons; named apart from the canvas' layout of the commands.
    void layoutBar();
    void updateButtons();

    // The commands that the first two icons give; null for none.
    void setIconCommand(int32_t slot, Command* command);

    const TextElement* leftButton() const { return leftButton_.get(); }
    const TextElement* rightButton() const { return rightButton_.get(); }
    const UiElement* icon(int32_t slot) const;
    const TextElement* pressedButton() const { return pressed_; }

private:
    std::unique_ptr<TextElement> leftButton_;
    // The buttons' own font, which a label takes unless it would cut it.
    Font* captionFont_ = nullptr;
    std::unique_ptr<TextElement> rightButton_;
    TextElement* pressed_ = nullptr;
    std::array<std::unique_ptr<UiElement>, kIconCount> icons_;
    std::array<Command*, 2> iconCommands_{nullptr, nullptr};
    bool initialised_ = false;
    bool penPressed_ = false;
    int32_t pressedIcon_ = -1;
};

}  // namespace kelvor
