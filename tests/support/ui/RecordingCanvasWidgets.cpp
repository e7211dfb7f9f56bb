/*
 * Turns calls on a canvas's bar, menu and popup into text lines and returns answers preset by the
 * test. The factory methods give all three widgets a reference to the same log, so its lines show
 * the order of calls across widgets. A test sets fields through the bar, menu and popup pointers
 * once the widgets are made, then calls take to compare the text. The factory object must outlive
 * its widgets, which write into its log.
 */
#include "tests/support/ui/RecordingCanvasWidgets.h"

#include <algorithm>

#include "tests/support/ui/FakeCore.h"
#include "ui/Command.h"

namespace kelvor {

namespace {

// Builds the argument part of a log line: 3 and 4 give (3,4), and an empty list gives ().
std::string args(std::initializer_list<int32_t> values) {
    std::string out = "(";
    bool first = true;
    for (int32_t v : values) {
        if (!first) {
            out += ",";
        }
        out += std::to_string(v);
        first = false;
    }
    return out + ")";
}

std::string label(const Command* command) {
    return command == nullptr ? "null" : FakeCore::quoted(command->label());
}

}  // namespace

void RecordingBar::setSize(int32_t w, int32_t h) { add("bar.setSize" + args({w, h})); }

void RecordingBar::setSoftKeyValues(int32_t first, int32_t second) {
    add("bar.setSoftKeyValues" + args({first, second}));
}

bool RecordingBar::takesKey(int32_t type, int32_t code) {
    (void)type;
    // type plays no part: a code listed in keys is taken whatever type is passed, and the query
    // adds no log line.
    return std::find(keys.begin(), keys.end(), code) != keys.end();
}

bool RecordingBar::hitTest(int32_t x, int32_t y) {
    // The right and bottom edges lie outside. With the default hitY 300 and hitH 20, y from 300 to
    // 319 fits, but hitW 0 rejects every point until a test widens it.
    return x >= hitX && x < hitX + hitW && y >= hitY && y < hitY + hitH;
}

Command* RecordingBar::keyPressed(int32_t code) {
    add("bar.keyPressed" + args({code}));
    // The bar chooses a command on key press but on pointer release; the two opposite events
    // always answer null.
    return keyCommand;
}

Command* RecordingBar::keyReleased(int32_t code) {
    add("bar.keyReleased" + args({code}));
    return nullptr;
}

Command* RecordingBar::pointerPressed(int32_t x, int32_t y) {
    add("bar.pointerPressed" + args({x, y}));
    return nullptr;
}

Command* RecordingBar::pointerReleased(int32_t x, int32_t y) {
    add("bar.pointerReleased" + args({x, y}));
    return pointerCommand;
}

void RecordingBar::setNormalMode() {
    popupMode = false;
    add("bar.setNormalMode");
}

// setNormalMode is what ends this state; setMenuMode leaves popupMode as it is.
void RecordingBar::setPopupMode(int32_t timeoutMs, Command* command) {
    popupMode = true;
    // The cancel command (null) keeps the plain line; a popup's own key is named after it.
    add("bar.setPopupMode" + args({timeoutMs}) + (command != nullptr ? label(command) : ""));
}

void RecordingBar::layout(Command* negativeCommand, int32_t count,
                          const PtrArray<Command>& commands, int32_t menuValue) {
    (void)commands;
    lastMenuValue = menuValue;
    // Only the count is logged, not the commands, so a different list with the same count gives
    // the same line.
    add("bar.layout(" + label(negativeCommand) + "," + std::to_string(count) + "," +
        std::to_string(menuValue) + ")");
}

void RecordingBar::setCommands(int32_t menuResult, Command* selectCommand, Command* negativeCommand,
                               bool allowed, bool shown) {
    select = selectCommand;
    negative = negativeCommand;
    add("bar.setCommands(" + std::to_string(menuResult) + "," + label(selectCommand) + "," +
        label(negativeCommand) + "," + std::to_string(allowed) + "," + std::to_string(shown) + ")");
}

void RecordingBar::paint(Graphics&) { add("bar.paint"); }

void RecordingBar::setIconState(int32_t slot, int32_t value) {
    add("bar.setIconState" + args({slot, value}));
}

void RecordingBar::setPagingLabels(int32_t backward, int32_t forward) {
    add("bar.setPagingLabels" + args({backward, forward}));
}

void RecordingBar::setEntryMode(int32_t mode) { add("bar.setEntryMode" + args({mode})); }

int32_t RecordingMenu::layout(int32_t count, const PtrArray<Command>&) {
    add("menu.layout" + args({count}));
    return count;
}

void RecordingMenu::open() {
    opened = true;
    add("menu.open");
}

void RecordingMenu::close() {
    opened = false;
    add("menu.close");
}

void RecordingMenu::setDisabled(bool on) {
    disabled = on;
    add("menu.setDisabled" + args({on ? 1 : 0}));
}

bool RecordingMenu::contains(int32_t px, int32_t py) const {
    // Edges are half-open as in the bar's hit test: by default x 0 to 99 and y 100 to 199 are
    // inside. Whether the menu is open is not considered.
    return px >= menuX && px < menuX + menuW && py >= menuY && py < menuY + menuH;
}

Command* RecordingMenu::keyPressed(int32_t code) {
    add("menu.keyPressed" + args({code}));
    // All five input methods answer the same chosen pointer and leave opened alone, so choosing a
    // command does not close the menu here.
    return chosen;
}

Command* RecordingMenu::keyReleased(int32_t code) {
    add("menu.keyReleased" + args({code}));
    return chosen;
}

Command* RecordingMenu::pointerPressed(int32_t px, int32_t py) {
    add("menu.pointerPressed" + args({px, py}));
    return chosen;
}

Command* RecordingMenu::pointerReleased(int32_t px, int32_t py) {
    add("menu.pointerReleased" + args({px, py}));
    return chosen;
}

Command* RecordingMenu::pointerDragged(int32_t px, int32_t py) {
    add("menu.pointerDragged" + args({px, py}));
    return chosen;
}

void RecordingMenu::paint(Graphics&) { add("menu.paint"); }

void RecordingPopup::layoutText(const String& text, const String& second, int32_t width,
                                int32_t height) {
    add("popup.layoutText(" + FakeCore::quoted(text) + "," + FakeCore::quoted(second) + "," +
        std::to_string(width) + "," + std::to_string(height) + ")");
}

void RecordingPopup::layoutInArea(const String& text, int32_t x, int32_t y, int32_t width,
                                  int32_t height) {
    add("popup.layoutInArea(" + FakeCore::quoted(text) + "," + std::to_string(x) + "," +
        std::to_string(y) + "," + std::to_string(width) + "," + std::to_string(height) + ")");
}

void RecordingPopup::start() {
    running = true;
    add("popup.start");
}

void RecordingPopup::stop() {
    running = false;
    add("popup.stop");
}

void RecordingPopup::dismiss() {
    // Leaves the same state as stop; only the log line tells the two apart.
    running = false;
    add("popup.dismiss");
}

bool RecordingPopup::paint(Graphics&, int32_t phase) {
    add("popup.paint" + args({phase}));
    // coversScreen counts for phase 0 alone; other phases answer false whatever the test set.
    return phase == 0 && coversScreen;
}

std::unique_ptr<CanvasBar> RecordingCanvasWidgets::makeBar() {
    auto made = std::make_unique<RecordingBar>(log);
    // The raw pointer is taken before ownership passes to the caller; a second call replaces it,
    // and it dangles once the widget is destroyed.
    bar = made.get();
    return made;
}

std::unique_ptr<CanvasMenu> RecordingCanvasWidgets::makeMenu() {
    auto made = std::make_unique<RecordingMenu>(log);
    menu = made.get();
    return made;
}

std::unique_ptr<CanvasPopup> RecordingCanvasWidgets::makePopup() {
    auto made = std::make_unique<RecordingPopup>(log);
    popup = made.get();
    return made;
}

std::string RecordingCanvasWidgets::take() {
    std::string out;
    for (const std::string& line : log) {
        out += line + "\n";
    }
    // Clearing makes the next take return only lines logged since this one; an empty log gives an
    // empty string.
    log.clear();
    return out;
}

}  // namespace kelvor
