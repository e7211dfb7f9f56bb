// The base of every screen: title, soft-key and menu commands, geometry, colours and
// background, the shared popup box and the hidden key sequence. It turns the canvas' key codes
// into direction, select and plain-key operations, paints background, title and body in a
// fixed order and routes the commands chosen on the soft keys or in the command menu.
#pragma once

#include <cstdint>
#include <span>

#include "foundation/PtrArray.h"
#include "foundation/SharedRef.h"
#include "foundation/SharedString.h"
#include "foundation/String.h"
#include "ui/KeyRepeatListener.h"
#include "ui/UiObject.h"

namespace kelvor {

class CanvasBar;
class CanvasMenu;
class CanvasPopup;
class Command;
class Font;
class Graphics;
class Image;
class KeyRepeatTimer;
class NavigatorCore;
class PopupListener;
class SysCanvas;

class UiComponent : public UiObject, public KeyRepeatListener {
public:
    // Title alignment codes.
    static constexpr int16_t kAlignStart = 0;
    static constexpr int16_t kAlignCentre = -1;
    static constexpr int16_t kAlignEnd = -2;
    static constexpr int32_t kDefaultTextColour = 0x2B3B41;
    static constexpr int32_t kCommandGrowth = 4;

    UiComponent(NavigatorCore& owner, int32_t screenId);
    ~UiComponent() override;

    UiComponent(const UiComponent&) = delete;
    UiComponent& operator=(const UiComponent&) = delete;

    virtual void init() {}
    virtual int32_t screenId() const { return screenId_; }
    virtual void refresh() {}
    virtual void onPopped() {}
    virtual void show();
    virtual void hide();
    virtual void onPainted(bool full) { (void)full; }
    virtual void onForwardedEvent(int32_t a, int32_t b) {
        (void)a;
        (void)b;
    }
    virtual void onUpdate() {}
    // The ids of the screen's group of sibling screens; empty for none.
    virtual std::span<const int32_t> siblingGroup() const { return {}; }
    virtual int32_t keyInputMode() const { return keyInputMode_; }
    virtual bool enterFromSibling(bool forward, int32_t previousId) {
        (void)forward;
        (void)previousId;
        return false;
    }
    virtual bool leaveToSibling(bool forward, int32_t newId, bool newIsFirst) {
        (void)forward;
        (void)newId;
        (void)newIsFirst;
        return false;
    }
    virtual bool isDisposable() const { return false; }
    virtual void setSize(int32_t width, int32_t height);
    virtual void paint(Graphics& graphics);
    virtual void attachKeyRepeatTimer(KeyRepeatTimer* timer);
    virtual void addHeaderStrip(int32_t height);
    virtual bool refreshesSoftKeysForMenu() const { return false; }
    virtual void refreshSoftKeyBar(int32_t ignored, bool relayout);
    virtual void endItemEdit() {}
    virtual void onMenuClosed(int32_t value) { (void)value; }
    virtual void keyPressed(int32_t code);
    virtual void keyReleased(int32_t code);
    virtual void pointerPressed(int32_t x, int32_t y) {
        (void)x;
        (void)y;
    }
    virtual void pointerReleased(int32_t x, int32_t y) {
        (void)x;
        (void)y;
    }
    virtual bool pointerDragged(int32_t x, int32_t y) {
        (void)x;
        (void)y;
        return false;
    }
    virtual void pointerCancelled() {}
    virtual void onUp(int32_t phase, int32_t key) {
        (void)phase;
        (void)key;
    }
    virtual void onDown(int32_t phase, int32_t key) {
        (void)phase;
        (void)key;
    }
    virtual void onRight(int32_t phase, int32_t key);
    virtual void onLeft(int32_t phase, int32_t key);
    virtual void onSelect(int32_t phase, int32_t key) {
        (void)phase;
        (void)key;
    }
    virtual void onKey(int32_t phase, int32_t code);
    virtual void paintBody(Graphics& graphics);
    virtual void paintBackground(Graphics& graphics);
    virtual void paintTitle(Graphics& graphics);
    virtual void paintHeaderStrip(Graphics& graphics) { (void)graphics; }
    virtual void onCommand(Command* command) { (void)command; }
    virtual void goBack();
    virtual void onShow() {}
    virtual void onHide() {}

    // KeyRepeatListener: the base screen repeats nothing.
    int32_t keyRepeated(int32_t key, int32_t kind) override;
    void digitHeld(int32_t digit, int32_t pressCount, int32_t secondDigit) override;
    int32_t selectHeld(int32_t value, int32_t kind) override;
    void timerTick(int32_t value, int32_t kind) override;

    void setTitle(const String& title, int16_t alignment);
    void setTitleFromDefaults(int32_t contentTop);
    void layoutTitle();
    int32_t textAnchorFor(int32_t alignment) const;
    void addCommand(Command* command);
    void removeCommand(Command* command);
    void removeAllCommands();
    void setSoftKeysShown(bool shown, bool allowed);
    void setSoftKeyBar(CanvasBar* bar, CanvasMenu* menu);
    void refreshSoftKeys();
    bool isSoftKeyBarVisible() const;
    void dispatchCommand(Command* command);
    void showPopup(const String& text, const String& second, int32_t timeoutMs);
    // listener hears the popup's dismissal (none for null); softKey is the popup's own soft
    // key while it runs (null: the canvas' cancel command).
    void showPopupInArea(const String& text, int32_t x, int32_t y, int32_t w, int32_t h,
                         int32_t timeoutMs, PopupListener* listener = nullptr,
                         Command* softKey = nullptr);
    void hidePopup(bool repaint);
    bool isPopupActive() const;
    SharedRef<Image>& getImage(SharedRef<Image>& out, int32_t id);
    SharedRef<Image>& getImage(SharedRef<Image>& out, int32_t id, int32_t variant);
    void paintShadeBand(Graphics& graphics, int32_t style, int32_t x, int32_t y, int32_t w,
                        int32_t h);
    // Pixels above and below the title text: (2 x (dpi + 25)) / 100.
    int32_t titlePad() const;

    // The value handed to the bar and menu layout with the commands (the command style).
    int32_t menuValue() const { return menuValue_; }
    void setMenuValue(int32_t value) { menuValue_ = value; }

    NavigatorCore& owner() const { return owner_; }
    SysCanvas* canvas() const { return canvas_; }
    void setCanvas(SysCanvas* canvas) { canvas_ = canvas; }
    CanvasPopup* popupBox() const { return popup_; }
    void setPopupBox(CanvasPopup* popup) { popup_ = popup; }
    CanvasBar* ownBar() const { return ownBar_; }
    CanvasMenu* ownMenu() const { return ownMenu_; }
    const String& title() const { return title_; }
    const SharedString& fittedTitle() const { return fittedTitle_; }
    int16_t titleAlignment() const { return titleAlignment_; }
    int32_t commandCount() const { return commandCount_; }
    Command* commandAt(int32_t index) const { return commands_.get(index); }
    const PtrArray<Command>& commands() const { return commands_; }
    Command* selectCommand() const { return selectCommand_; }
    Command* negativeCommand() const { return negativeCommand_; }
    bool softKeysOn() const { return softKeysShown_ && softKeysAllowed_; }
    bool softKeysShown() const { return softKeysShown_; }
    bool softKeysAllowed() const { return softKeysAllowed_; }
    bool isShown() const { return shown_; }
    bool isPopupPending() const { return popupPending_; }
    bool digitCapture() const { return digitCapture_; }
    void setDigitCapture(bool on) { digitCapture_ = on; }
    KeyRepeatTimer* keyRepeatTimer() const { return keyRepeatTimer_; }
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    int32_t contentHeight() const { return contentHeight_; }
    int32_t contentTop() const { return contentTop_; }
    int32_t headerStripHeight() const { return headerStrip_; }
    int32_t titleStripHeight() const { return titleStripHeight_; }
    Font* font() const { return font_; }
    const String& keyBuffer() const { return keyBuffer_; }
    void setKeyInputMode(int32_t mode) { keyInputMode_ = mode; }
    int32_t popupTimeoutMs() const { return popupTimeoutMs_; }

    int32_t backgroundColour = 0;
    int32_t textColour = kDefaultTextColour;
    int32_t secondTextColour = kDefaultTextColour;
    int32_t thirdTextColour = kDefaultTextColour;
    int32_t titleColour = 0;
    int32_t titleTextColour = 0;
    int32_t backgroundStyle = 0;
    SharedRef<Image> backgroundImage;
    SharedRef<Image> titleImage;

protected:
    // The screen's font, which its title takes too: the title's band is made to fit it.
    virtual void setScreenFont(Font* font);
    // The bar and menu in use: the screen's own or the canvas' defaults.
    CanvasBar* barInUse() const;
    // The height the soft keys take from the content: the bar in use while soft keys are on.
    void updateContentHeight(CanvasBar* bar);
    void startPopup();

    String title_;
    SharedString fittedTitle_;
    // The font the title is drawn in: the screen's, or a smaller one of its style that holds
    // the title whole.
    Font* titleFont_ = nullptr;
    int32_t commandCount_ = 0;
    PtrArray<Command> commands_{0};
    SysCanvas* canvas_ = nullptr;
    CanvasPopup* popup_ = nullptr;
    CanvasBar* ownBar_ = nullptr;
    CanvasMenu* ownMenu_ = nullptr;
    Command* selectCommand_ = nullptr;
    Command* negativeCommand_ = nullptr;
    int32_t popupTimeoutMs_ = 0;
    // The soft key of the popup that starts next; null for the canvas' cancel command.
    Command* popupSoftKey_ = nullptr;
    bool softKeysShown_ = true;
    bool softKeysAllowed_ = true;
    bool shown_ = false;
    bool popupPending_ = false;
    bool popupStarting_ = false;
    bool digitCapture_ = false;
    NavigatorCore& owner_;
    KeyRepeatTimer* keyRepeatTimer_ = nullptr;
    int32_t width_ = 0;
    int32_t contentHeight_ = 0;
    int32_t height_ = 0;
    int32_t titleStripHeight_ = 0;
    int32_t contentTop_ = 0;
    int32_t headerStrip_ = 0;
    Font* font_ = nullptr;
    int16_t titleAlignment_ = kAlignCentre;
    String keyBuffer_;
    String hiddenSequence_;
    int32_t screenId_;
    int32_t keyInputMode_ = 1;
    int32_t menuValue_ = 0;

private:
    void routeKey(int32_t phase, int32_t code);
};

}  // namespace kelvor
