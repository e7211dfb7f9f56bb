// The commands, labels and modes of the soft-key bar: which command each of the two soft
// keys gives in the bar's four modes (none, normal, menu open, a popup's own key). SoftKeyBar
// draws it with buttons and icons; this base draws the two labels only.
//
// How the canvas' operations reach the bar's own:
// clang-format off
// | The canvas                   | Here                                                     |
// |------------------------------|----------------------------------------------------------|
// | setNormalMode / setMenuMode /| setMode (1, none) / (2, none) / (3, c)                   |
// |   setPopupMode (timeout, c)  |                                                          |
// | layout + setCommands         | setScreenCommands: the screen's select command on the    |
// |                              |   left, its negative command on the right, enabled = the |
// |                              |   soft keys allowed and shown, has-menu = the menu has   |
// |                              |   rows                                                   |
// | setSoftKeyValues (a, b)      | setSide (a, b != 0)                                      |
// | takesKey (type, code)        | handlesAction (code)                                     |
// | keyPressed (code)            | commandForAction (code), the key's button highlighted    |
// clang-format on
//
// The "Menu" key stands on the left whenever the menu holds a command other than the select
// command (the use-menu-command flag). The style flag is bit 0 of the configuration's screen
// style flags (0 unless a customization sets it).
#pragma once

#include <array>
#include <cstdint>

#include "foundation/SharedString.h"
#include "ui/CanvasBar.h"

namespace kelvor {

class Font;

class SoftKeyBarBase : public CanvasBar {
public:
    enum Mode : int32_t {
        kModeNone = 0,
        kModeNormal = 1,
        kModeMenu = 2,
        kModeCustom = 3,
    };
    static constexpr int32_t kBarFont = 5;
    static constexpr int32_t kActiveIcon = 2;
    static constexpr int32_t kIconCount = 3;
    static constexpr int32_t kStyleFlagBit = 1;

    SoftKeyBarBase() = default;
    ~SoftKeyBarBase() override = default;

    SoftKeyBarBase(const SoftKeyBarBase&) = delete;
    SoftKeyBarBase& operator=(const SoftKeyBarBase&) = delete;

    // The bar's own operations.
    void init(NavigatorCore& core, SysCanvas& canvas) override;
    void setSize(int32_t width, int32_t height) override;
    // The screen's two commands and flags; named apart from the canvas' setCommands.
    void setScreenCommands(Command* left, Command* right, bool enabled, bool hasMenu);
    // Only side 0 or 1.
    void setSide(int32_t side, bool atTop);
    // The command when the style flag is set, it is shown, has a label and is of type -1.
    Command* commandAtPoint(Command* command) const;
    virtual void setMode(int32_t mode, Command* command);
    void fitLabels();
    virtual Command* commandForAction(int32_t action);
    bool handlesAction(int32_t action);

    // CanvasBar.
    int32_t height() const override { return height_; }
    int32_t top() const override { return y_; }
    bool isPlacedAtTop() const override { return atTop_; }
    bool isHidden() const override { return false; }
    bool opensMenuAtRight() const override { return side_ == 1; }
    int32_t labelWidth(int32_t index) const override;
    void setSoftKeyValues(int32_t first, int32_t second) override;
    void resetInteraction() override;
    void clearKeyHighlight() override;
    bool isActive() const override { return mode_ != kModeNone; }
    bool takesKey(int32_t type, int32_t code) override;
    bool hitTest(int32_t x, int32_t y) override;
    Command* keyPressed(int32_t code) override;
    Command* keyReleased(int32_t code) override;
    Command* pointerPressed(int32_t x, int32_t y) override;
    Command* pointerReleased(int32_t x, int32_t y) override;
    void setNormalMode() override { setMode(kModeNormal, nullptr); }
    void setMenuMode() override { setMode(kModeMenu, nullptr); }
    void setPopupMode(int32_t timeoutMs, Command* command) override;
    bool isPopupMode() const override { return mode_ == kModeCustom; }
    void layout(Command* negative, int32_t count, const PtrArray<Command>& commands,
                int32_t menuValue) override;
    void setCommands(int32_t menuResult, Command* select, Command* negative, bool allowed,
                     bool shown) override;
    bool wantsFullRepaint() const override { return false; }
    void paint(Graphics& graphics) override;
    void setIconState(int32_t slot, int32_t value) override;

    int32_t mode() const { return mode_; }
    Command* leftCommand() const { return left_; }
    Command* rightCommand() const { return right_; }
    const SharedString& label(int32_t index) const { return labels_[index & 1]; }
    bool styleFlag() const { return styleFlag_; }
    bool isEnabled() const { return enabled_; }
    bool hasMenu() const { return hasMenu_; }
    bool usesMenuCommand() const { return useMenuCommand_; }
    int32_t side() const { return side_; }
    int32_t iconState(int32_t slot) const;
    // The key whose button shows pressed (2 or 3); 0 for none.
    int32_t keyHighlight() const { return keyHighlight_; }
    int32_t barWidth() const { return width_; }

protected:
    virtual void repaintBar();
    // Paints the bar's background over its rectangle.
    void paintBackground(Graphics& graphics);

    NavigatorCore* owner_ = nullptr;
    SysCanvas* canvas_ = nullptr;
    Font* font_ = nullptr;
    int32_t width_ = -1;
    int32_t x_ = 0;
    int32_t height_ = 0;
    int32_t y_ = 0;
    int32_t screenHeight_ = -1;
    Command* menuCommand_ = nullptr;
    Command* backCommand_ = nullptr;
    Command* cancelCommand_ = nullptr;
    Command* selectCommand_ = nullptr;
    Command* screenLeft_ = nullptr;
    Command* screenRight_ = nullptr;
    Command* left_ = nullptr;
    Command* right_ = nullptr;
    std::array<SharedString, 2> labels_;
    std::array<int32_t, 2> labelWidths_{0, 0};
    int32_t cancelLabelWidth_ = 0;
    int32_t mode_ = kModeNone;
    std::array<int32_t, kIconCount> iconStates_{0, 0, 0};
    int32_t side_ = 0;
    bool atTop_ = false;
    bool styleFlag_ = false;
    bool enabled_ = false;
    bool hasMenu_ = false;
    bool useMenuCommand_ = false;
    // Shown commands the screen lists besides its select command (counted at layout).
    int32_t menuOthers_ = 0;
    int32_t menuValue_ = 0;
    int32_t keyHighlight_ = 0;
};

}  // namespace kelvor
