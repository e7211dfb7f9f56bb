// Recording doubles of the soft-key bar, the command menu and the popup box, and the factory
// that hands them to a SysCanvas. Every call that changes something is written to one shared
// log as a line ("bar.setPopupMode(3000)", "menu.open", "popup.paint(0)"); queries answer
// fields the test sets.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/CanvasWidgets.h"

namespace kelvor {

class RecordingBar final : public CanvasBar {
public:
    explicit RecordingBar(std::vector<std::string>& log) : log_(log) {}

    // Answers.
    int32_t barHeight = 20;
    int32_t barTop = 300;
    bool atTop = false;
    bool hidden = false;
    int32_t labelWidths[2] = {0, 0};
    bool active = true;
    // Key codes the bar takes, and the rectangle its hit test accepts.
    std::vector<int32_t> keys;
    int32_t hitX = 0, hitY = 300, hitW = 0, hitH = 20;
    // Commands the four event operations choose.
    Command* keyCommand = nullptr;
    Command* pointerCommand = nullptr;
    bool fullRepaint = false;
    // State.
    bool popupMode = false;
    Command* select = nullptr;
    Command* negative = nullptr;
    int32_t lastMenuValue = -1;

    void init(NavigatorCore&, SysCanvas&) override { add("bar.init"); }
    void setSize(int32_t w, int32_t h) override;
    int32_t height() const override { return barHeight; }
    int32_t top() const override { return barTop; }
    bool isPlacedAtTop() const override { return atTop; }
    bool isHidden() const override { return hidden; }
    int32_t labelWidth(int32_t index) const override { return labelWidths[index & 1]; }
    void setSoftKeyValues(int32_t first, int32_t second) override;
    void resetInteraction() override { add("bar.resetInteraction"); }
    void clearKeyHighlight() override { add("bar.clearKeyHighlight"); }
    bool isActive() const override { return active; }
    bool takesKey(int32_t type, int32_t code) override;
    bool hitTest(int32_t x, int32_t y) override;
    Command* keyPressed(int32_t code) override;
    Command* keyReleased(int32_t code) override;
    Command* pointerPressed(int32_t x, int32_t y) override;
    Command* pointerReleased(int32_t x, int32_t y) override;
    void setNormalMode() override;
    void setMenuMode() override { add("bar.setMenuMode"); }
    void setPopupMode(int32_t timeoutMs, Command* command) override;
    bool isPopupMode() const override { return popupMode; }
    void layout(Command* negative, int32_t count, const PtrArray<Command>& commands,
                int32_t menuValue) override;
    void setCommands(int32_t menuResult, Command* select, Command* negative, bool allowed,
                     bool shown) override;
    bool wantsFullRepaint() const override { return fullRepaint; }
    void paint(Graphics& graphics) override;
    void setIconState(int32_t slot, int32_t value) override;
    void setPagingLabels(int32_t backward, int32_t forward) override;
    void setEntryMode(int32_t mode) override;

private:
    void add(const std::string& line) { log_.push_back(line); }
    std::vector<std::string>& log_;
};

class RecordingMenu final : public CanvasMenu {
public:
    explicit RecordingMenu(std::vector<std::string>& log) : log_(log) {}

    bool opened = false;
    bool disabled = false;
    bool fullScreen = false;
    int32_t menuX = 0, menuY = 100, menuW = 100, menuH = 100;
    // What the five input operations choose, and the selected command.
    Command* chosen = nullptr;
    Command* selected = nullptr;
    KeyRepeatTimer* timer = nullptr;
    UiComponent* attached = nullptr;

    void init(NavigatorCore&, SysCanvas&) override { add("menu.init"); }
    void attach(UiComponent* screen) override { attached = screen; }
    void setKeyRepeatTimer(KeyRepeatTimer* t) override { timer = t; }
    int32_t layout(int32_t count, const PtrArray<Command>& commands) override;
    void open() override;
    void close() override;
    bool isOpen() const override { return opened; }
    bool isDisabled() const override { return disabled; }
    void setDisabled(bool on) override;
    bool isFullScreen() const override { return fullScreen; }
    int32_t x() const override { return menuX; }
    int32_t y() const override { return menuY; }
    int32_t width() const override { return menuW; }
    int32_t height() const override { return menuH; }
    bool contains(int32_t x, int32_t y) const override;
    Command* keyPressed(int32_t code) override;
    Command* keyReleased(int32_t code) override;
    Command* pointerPressed(int32_t x, int32_t y) override;
    Command* pointerReleased(int32_t x, int32_t y) override;
    Command* pointerDragged(int32_t x, int32_t y) override;
    Command* selectedCommand() const override { return selected; }
    void paint(Graphics& graphics) override;

private:
    void add(const std::string& line) { log_.push_back(line); }
    std::vector<std::string>& log_;
};

class RecordingPopup final : public CanvasPopup {
public:
    explicit RecordingPopup(std::vector<std::string>& log) : log_(log) {}

    bool running = false;
    // What paint phase 0 answers.
    bool coversScreen = false;

    void init(NavigatorCore&) override { add("popup.init"); }
    void layoutText(const String& text, const String& second, int32_t width,
                    int32_t height) override;
    void layoutInArea(const String& text, int32_t x, int32_t y, int32_t width,
                      int32_t height) override;
    void start() override;
    void stop() override;
    void resume() override { add("popup.resume"); }
    void dismiss() override;
    bool isRunning() const override { return running; }
    bool paint(Graphics& graphics, int32_t phase) override;

private:
    void add(const std::string& line) { log_.push_back(line); }
    std::vector<std::string>& log_;
};

// Hands out one bar, menu and popup each, which keep logging into log; the pointers stay
// valid as long as the canvas that took them.
class RecordingCanvasWidgets final : public CanvasWidgets {
public:
    std::vector<std::string> log;
    RecordingBar* bar = nullptr;
    RecordingMenu* menu = nullptr;
    RecordingPopup* popup = nullptr;

    std::unique_ptr<CanvasBar> makeBar() override;
    std::unique_ptr<CanvasMenu> makeMenu() override;
    std::unique_ptr<CanvasPopup> makePopup() override;

    // The log lines joined by newlines (each ended by one); clears the log when asked.
    std::string take();
};

}  // namespace kelvor
