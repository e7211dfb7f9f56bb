// The one drawing surface of the program and the owner of all input. The window calls the
// input operations; key and pointer calls become events in a ring of ten, and the task
// "SysCanvas" hands one event per run to the soft-key bar, the open command menu or the
// current screen. Repaints go to the Painter. The canvas also owns the default bar and menu,
// the shared popup box, the key-repeat timer, the twelve standard commands and the background
// and translucent strip images that screens paint with.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "foundation/PtrArray.h"
#include "foundation/SharedRef.h"
#include "foundation/Task.h"
#include "ui/CanvasWidgets.h"

namespace kelvor {

class Command;
class Image;
class KeyRepeatTimer;
class NavigatorCore;
class Painter;
class TextBox;
class UiComponent;

class SysCanvas : public Task {
public:
    static constexpr int32_t kTag = 990;
    static constexpr int32_t kPriority = 10;
    static constexpr int32_t kRingSize = 10;
    static constexpr int32_t kTextBoxColour = 0xFEFEDA;
    // The popup time of a screen that asks for none.
    static constexpr int32_t kDefaultPopupTimeoutMs = 3000;

    // Event types and key codes.
    enum EventType : int32_t {
        kKeyPress = 0,
        kKeyRelease = 1,
        kPointerPress = 2,
        kPointerRelease = 3,
        kPointerDrag = 4,
    };
    static constexpr int32_t kKeyCall = 1;
    static constexpr int32_t kKeyLeftSoft = 2;
    static constexpr int32_t kKeyRightSoft = 3;
    static constexpr int32_t kKeyUp = 4;
    static constexpr int32_t kKeyDown = 5;
    static constexpr int32_t kKeyLeft = 6;
    static constexpr int32_t kKeyRight = 7;
    static constexpr int32_t kKeySelect = 8;
    static constexpr int32_t kKeyBack = 9;

    struct Event {
        int32_t type = 0;
        int32_t a = 0;
        int32_t b = 0;
    };

    // The standard commands, in the order they are made.
    enum StandardCommand : int32_t {
        kExit,
        kMenu,
        kSelect,
        kCancel,
        kBack,
        kPrevPage,
        kNextPage,
        kOk,
        kSettings,
        kPosition,
        kHome,
        kClearStatus,
        kStandardCommandCount,
    };

    // Adds the task to the core's scheduler (made ready at once); the widgets come from the
    // factory.
    SysCanvas(NavigatorCore& core, CanvasWidgets& widgets);
    ~SysCanvas() override;

    SysCanvas(const SysCanvas&) = delete;
    SysCanvas& operator=(const SysCanvas&) = delete;

    // Window operations.
    virtual bool repaintRect(int32_t x, int32_t y, int32_t w, int32_t h);
    virtual bool repaintAll();
    virtual bool pointerDragged(int32_t x, int32_t y);
    virtual bool pointerPressed(int32_t x, int32_t y);
    virtual bool pointerReleased(int32_t x, int32_t y);
    virtual bool keyPressed(int32_t code);
    virtual bool keyReleased(int32_t code);
    virtual bool sizeChanged(int32_t width, int32_t height);
    virtual void resetInput();
    virtual void notifySize();

    int32_t run() override;

    // 1 when taken or dropped by rule, 0 without a current screen.
    bool enqueueEvent(int32_t type, int32_t a, int32_t b);
    void setCurrentScreen(UiComponent* screen);
    // Showing screen (and only it) leaves the queued input alone while set; null ends it. The
    // screen stack sets it around showing its current screen again, whose queued keys are still
    // meant for it.
    void keepQueuedInputFor(const UiComponent* screen) { keepInputFor_ = screen; }
    void setup(int32_t width, int32_t height);
    bool openMenu();
    // Makes menu the one in use and opens it: a screen's own panel opening itself.
    bool openMenuOf(CanvasMenu& menu);
    void closeMenu(int32_t screenValue, bool repaint);
    // command: the popup's own soft key (null: the cancel command).
    void setPopupMode(bool on, int32_t timeoutMs, Command* command = nullptr);
    void layoutSoftKeys(int32_t count, const PtrArray<Command>& commands, int32_t menuValue,
                        Command* select, Command* negative, bool allowed, bool shown);
    // Makes the screen's own bar and menu (or the defaults) the ones in use.
    void useBarsOf(const UiComponent& screen);
    bool isSoftKeyBarVisibleFor(const UiComponent& screen) const;
    int32_t softKeyLabelWidth() const;
    void rebuildShadeBands();
    void setBarIconState(int32_t slot, int32_t value);

    NavigatorCore& core() const { return core_; }
    CanvasBar* defaultBar() const { return defaultBar_.get(); }
    CanvasMenu* defaultMenu() const { return defaultMenu_.get(); }
    CanvasPopup* popupBox() const { return popup_.get(); }
    CanvasBar* barInUse() const { return bar_; }
    CanvasMenu* menuInUse() const { return menu_; }
    KeyRepeatTimer& keyRepeatTimer() const { return *timer_; }
    UiComponent* currentScreen() const { return screen_; }
    Painter& painter() const { return *painter_; }
    TextBox* textBox() const { return textBox_.get(); }
    Command* command(StandardCommand which) const;
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    int32_t pressedKey() const { return pressedKey_; }
    int32_t queuedEvents() const { return (write_ - read_ + kRingSize) % kRingSize; }
    bool isSizeChangePending() const { return sizeChanges_ >= 0; }

    const SharedRef<Image>& backgroundImage() const { return backgroundImage_; }
    const SharedRef<Image>& rightImage() const { return rightImage_; }
    const SharedRef<Image>& leftImage() const { return leftImage_; }
    const SharedRef<Image>& topImage() const { return topImage_; }
    // No title strip image is made: its height is 0.
    const SharedRef<Image>& titleStripImage() const { return titleStripImage_; }
    const SharedRef<Image>& shadeBand(int32_t style) const { return shadeBands_[style]; }
    // Rows of a translucent strip: (dpi x 8 + 50) / 100.
    int32_t shadeBandHeight() const;

private:
    void emptyRing();
    void handleSizeChange();
    void rebuildBackgroundImages();
    void attachMenus(UiComponent* screen);
    void dispatch(Command* command);

    NavigatorCore& core_;
    std::unique_ptr<CanvasBar> defaultBar_;
    std::unique_ptr<CanvasMenu> defaultMenu_;
    std::unique_ptr<KeyRepeatTimer> timer_;
    std::unique_ptr<CanvasPopup> popup_;
    CanvasBar* bar_ = nullptr;
    CanvasMenu* menu_ = nullptr;
    UiComponent* screen_ = nullptr;
    SharedRef<Image> backgroundImage_;
    SharedRef<Image> rightImage_;
    SharedRef<Image> leftImage_;
    SharedRef<Image> topImage_;
    SharedRef<Image> titleStripImage_;
    std::array<SharedRef<Image>, 3> shadeBands_;
    std::unique_ptr<TextBox> textBox_;
    std::unique_ptr<Painter> painter_;
    std::array<std::unique_ptr<Command>, kStandardCommandCount> commands_;
    int32_t write_ = 0;
    int32_t read_ = 0;
    std::array<Event, kRingSize> ring_{};
    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t pressedKey_ = 0;
    int32_t sizeChanges_ = -1;
    bool pointerOnScreen_ = false;
    const UiComponent* keepInputFor_ = nullptr;
};

}  // namespace kelvor
