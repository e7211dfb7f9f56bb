// What the screen, canvas and painter suites share: a FakeCore whose canvas is a SysCanvas on
// recording bar, menu and popup doubles and a 240 x 320 back buffer, and a screen that logs
// the operations the canvas and the base call on it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Graphics.h"
#include "tests/support/ui/FakeCore.h"
#include "tests/support/ui/RecordingCanvasWidgets.h"
#include "ui/Command.h"
#include "ui/SysCanvas.h"
#include "ui/UiElement.h"
#include "ui/WidgetScreen.h"

namespace kelvor {

// Builds a ready canvas for a test and turns what reaches a screen into text that can be compared.
// The constructor wires core, widget doubles and canvas together, gives back buffer and canvas the
// same size, and empties the logs. A test then drives the canvas or a ProbeScreen, calls settle()
// to run scheduled work and checks the log. ProbeScreen writes one line per logged call into a
// vector the test owns; joined() turns such a vector into one string and empties it for the next
// step.
struct CanvasFixture {
    static constexpr int32_t kWidth = 240;
    static constexpr int32_t kHeight = 320;

    CanvasFixture() : canvas(core, widgets) {
        (void)core.setTexts(
            "410\tExit\n412\tMenu\n376\tSelect\n375\tCancel\n377\tBack\n374\tOK\n"
            "364\tSettings\n365\tPosition\n366\tHome\n389\tClear\n");
        // The core has its canvas and the back buffer exists before setup() runs, so setup can
        // rely on both.
        core.canvas = &canvas;
        core.services.setBackBuffer(kWidth, kHeight);
        canvas.setup(kWidth, kHeight);
        // Cleared last, so a test's expected log starts with its own first action and not with
        // calls made during setup.
        widgets.log.clear();
        core.calls.clear();
    }

    RecordingGraphics& surface() { return *core.services.backBuffer; }
    // Runs scheduler passes until nothing is due.
    void settle() {
        // A pass that returns 0 lets the loop go on; another result ends it. The cap of 50 keeps a
        // task that reschedules itself from hanging the test.
        for (int i = 0; i < 50 && core.scheduler().runPass() == 0; ++i) {
        }
    }

    FakeCore core;
    RecordingCanvasWidgets widgets;
    // Must stay declared after core and widgets: it is constructed from them, and members are
    // built in declaration order and destroyed in reverse.
    SysCanvas canvas;
};

// Logs the overridable operations the canvas and the base call.
class ProbeScreen : public WidgetScreen {
public:
    ProbeScreen(NavigatorCore& owner, std::vector<std::string>& log)
        : WidgetScreen(owner, 7), log_(log) {}

    // The line is logged before the base runs, so operations the base calls in turn appear after
    // the event that caused them.
    void keyPressed(int32_t code) override {
        add("keyPressed", {code});
        WidgetScreen::keyPressed(code);
    }
    void keyReleased(int32_t code) override {
        add("keyReleased", {code});
        WidgetScreen::keyReleased(code);
    }
    void pointerPressed(int32_t x, int32_t y) override {
        add("pointerPressed", {x, y});
        WidgetScreen::pointerPressed(x, y);
    }
    void pointerReleased(int32_t x, int32_t y) override {
        add("pointerReleased", {x, y});
        WidgetScreen::pointerReleased(x, y);
    }
    bool pointerDragged(int32_t x, int32_t y) override {
        add("pointerDragged", {x, y});
        return WidgetScreen::pointerDragged(x, y);
    }
    void pointerCancelled() override {
        add("pointerCancelled", {});
        WidgetScreen::pointerCancelled();
    }
    // Up and down stop here, unlike left, right and select, which go on to the base.
    void onUp(int32_t phase, int32_t key) override { add("onUp", {phase, key}); }
    void onDown(int32_t phase, int32_t key) override { add("onDown", {phase, key}); }
    void onLeft(int32_t phase, int32_t key) override {
        add("onLeft", {phase, key});
        WidgetScreen::onLeft(phase, key);
    }
    void onRight(int32_t phase, int32_t key) override {
        add("onRight", {phase, key});
        WidgetScreen::onRight(phase, key);
    }
    void onSelect(int32_t phase, int32_t key) override {
        add("onSelect", {phase, key});
        WidgetScreen::onSelect(phase, key);
    }
    void onKey(int32_t phase, int32_t code) override {
        add("onKey", {phase, code});
        WidgetScreen::onKey(phase, code);
    }
    void onCommand(Command* command) override {
        log_.push_back("onCommand(" + FakeCore::quoted(command->label()) + ")");
    }
    void onMenuClosed(int32_t value) override { add("onMenuClosed", {value}); }
    void onPainted(bool full) override { add("onPainted", {full ? 1 : 0}); }
    void paintBody(Graphics& graphics) override {
        add("paintBody", {});
        // Off by default, which keeps the base's drawing out of the recorded graphics.
        if (paintBackgroundToo) {
            WidgetScreen::paintBody(graphics);
        }
    }
    void onShow() override {
        add("onShow", {});
        // Set popupOnShow before the screen is shown to test a popup opened from inside onShow().
        if (popupOnShow) {
            showPopup(String("shown"), String(), 0);
        }
    }
    void onWidgetPressed(UiElement&, int32_t index, int32_t dx, int32_t dy) override {
        add("onWidgetPressed", {index, dx, dy});
    }
    void onWidgetReleased(UiElement&, int32_t focused, int32_t dx, int32_t dy) override {
        add("onWidgetReleased", {focused, dx, dy});
    }
    void onWidgetDragged(UiElement&, int32_t focused, int32_t dx, int32_t dy) override {
        add("onWidgetDragged", {focused, dx, dy});
    }
    void onWidgetCancelled(UiElement&, int32_t index) override {
        add("onWidgetCancelled", {index});
    }
    void onFocusChanged(int32_t oldIndex, int32_t newIndex, int32_t cause) override {
        add("onFocusChanged", {oldIndex, newIndex, cause});
    }

    bool paintBackgroundToo = false;
    bool popupOnShow = false;

private:
    // Values are joined by commas without spaces: add("onUp", {0, 5}) logs "onUp(0,5)", and an
    // empty list gives "onShow()".
    void add(const char* name, std::initializer_list<int32_t> values) {
        std::string line = std::string(name) + "(";
        bool first = true;
        for (int32_t v : values) {
            line += (first ? "" : ",") + std::to_string(v);
            first = false;
        }
        log_.push_back(line + ")");
    }
    // Held by reference, so the test's vector must outlive the screen.
    std::vector<std::string>& log_;
};

inline std::string joined(std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines) {
        out += line + "\n";
    }
    // Emptying the caller's vector means the next call returns just the lines logged since this
    // one.
    lines.clear();
    return out;
}

}  // namespace kelvor
