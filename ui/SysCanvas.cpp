/*
 * Queues window input in a ring, leaving out releases and drags that have no matching press, and
 * routes it from the scheduled task. A run settles pending size changes first; otherwise it takes
 * one event and offers it to the active bar, then to an open menu, or else to the current screen.
 * Commands coming back from the bar or menu are acted on here or passed to the screen. Opening or
 * closing the menu and switching popup mode also set the bar's mode and empty the ring, so input
 * queued under one mode does not act in the next. The standard commands exist only once setup has
 * run.
 */
#include "ui/SysCanvas.h"

#include <algorithm>
#include <vector>

#include "core/api/NavigatorCore.h"
#include "foundation/Log.h"
#include "foundation/Scheduler.h"
#include "foundation/TextTable.h"
#include "platform/Image.h"
#include "platform/SysServices.h"
#include "platform/TextBox.h"
#include "ui/Command.h"
#include "ui/DrawingHelpers.h"
#include "ui/KeyRepeatTimer.h"
#include "ui/Painter.h"
#include "ui/UiComponent.h"
#include "ui/text/TextFormatter.h"
#include "ui/text/UiConfig.h"

namespace kelvor {

namespace {

struct StandardCommandSpec {
    int32_t textId;  // -1: the fixed label below
    const char* label;
    int32_t type;
    int32_t priority;
};

// Row order must match the StandardCommand enum, because setup stores row i in commands_[i] and
// command() looks it up by enum value. Row 5, for instance, is kPrevPage with the fixed label
// "Prev".
constexpr StandardCommandSpec kStandardCommands[SysCanvas::kStandardCommandCount] = {
    {410, nullptr, 1, -1},  {412, nullptr, 1, -1}, {376, nullptr, 9, -1}, {375, nullptr, -1, -1},
    {377, nullptr, -1, -1}, {-1, "Prev", 1, -1},   {-1, "Next", 1, -1},   {374, nullptr, 9, 225},
    {364, nullptr, 2, -1},  {365, nullptr, 2, -1}, {366, nullptr, 2, -1}, {389, nullptr, 10, -1},
};

// Gradient images of the background: alpha and row length of the drawing helpers' fade.
constexpr int32_t kTopImageAlpha = 200;
constexpr int32_t kEdgeImageAlpha = 160;
constexpr int32_t kGradientLength = 32;
constexpr int32_t kBackgroundImageId = 1;
// One alpha per entry of shadeBands_, paired by index with the colours in rebuildShadeBands.
constexpr int32_t kShadeAlpha[3] = {130, 170, 200};
// Serves as a colour and also as the mask that keeps the low 24 bits of a configured colour.
constexpr int32_t kWhite = 0xFFFFFF;

// Builds a strip from count colours running between from and to. A count below 1, as on a very
// narrow canvas, gives an empty reference instead of an image.
SharedRef<Image> gradientImage(TextFormatter& formatter, int32_t from, int32_t to, int32_t count,
                               int32_t alpha, bool vertical) {
    if (count < 1) {
        return {};
    }
    std::vector<int32_t> colours(static_cast<size_t>(count));
    fillGradient(from, to, to, count, colours, count);
    return SharedRef<Image>(
        formatter.makeFadedImage(colours, count, alpha, kGradientLength, vertical));
}

}  // namespace

// Members are initialised in declaration order, so bar_ and menu_ can take their pointers from the
// defaults built before them. The factory is used only during construction. The widgets are built
// here but not initialised until setup.
SysCanvas::SysCanvas(NavigatorCore& core, CanvasWidgets& widgets)
    : Task("SysCanvas", kTag),
      core_(core),
      defaultBar_(widgets.makeBar()),
      defaultMenu_(widgets.makeMenu()),
      timer_(std::make_unique<KeyRepeatTimer>(core.scheduler())),
      popup_(widgets.makePopup()),
      bar_(defaultBar_.get()),
      menu_(defaultMenu_.get()),
      painter_(std::make_unique<Painter>(*this)) {
    core_.scheduler().addTask(*this, kPriority);
    wake();
}

// Defined here because the header only forward-declares types such as Painter and Command, and
// unique_ptr needs the complete type to delete them.
SysCanvas::~SysCanvas() = default;

// Gives null for a value outside the enum's range, and also for each command until setup has
// filled the table.
Command* SysCanvas::command(StandardCommand which) const {
    if (which < 0 || which >= kStandardCommandCount) {
        return nullptr;
    }
    return commands_[static_cast<size_t>(which)].get();
}

int32_t SysCanvas::shadeBandHeight() const {
    // Adding 50 before the division rounds to the nearest row: a scale of 160 gives 1330 / 100 =
    // 13. A scale below 7 gives 0 rows.
    return (core_.uiConfig().displayScale() * 8 + 50) / 100;
}

// Clearing pressedKey_ as well means that the release of a key or pointer still held down is
// dropped later in enqueueEvent, so no receiver gets a release whose press was thrown away.
void SysCanvas::emptyRing() {
    read_ = write_;
    pressedKey_ = 0;
}

// pressedKey_ holds the code of the key that is down, -1 while the pointer is down, or 0 for
// neither. It follows the input as it arrives, not as run handles it. A filtered event still
// returns true, so the caller sees false only when there is no current screen.
bool SysCanvas::enqueueEvent(int32_t type, int32_t a, int32_t b) {
    if (screen_ == nullptr) {
        return false;
    }
    switch (type) {
        case kKeyPress:
            core_.stampMainLoopTime();
            pressedKey_ = a;
            break;
        case kKeyRelease: {
            // Only the latest pressed key is tracked: if 4 and then 5 go down, the release of 4
            // does not match and is not queued.
            const bool matches = pressedKey_ == a;
            pressedKey_ = 0;
            if (!matches) {
                return true;
            }
            break;
        }
        case kPointerPress:
            core_.stampMainLoopTime();
            pressedKey_ = -1;
            break;
        case kPointerRelease: {
            const bool down = pressedKey_ < 0;
            pressedKey_ = 0;
            if (!down) {
                return true;
            }
            break;
        }
        case kPointerDrag:
            if (pressedKey_ >= 0) {
                return true;
            }
            break;
        default:
            break;
    }
    // One slot stays free so that read_ == write_ can only mean empty; the ten slots hold nine
    // events. With read_ at 0 and write_ at 9, (9 + 1) % 10 is 0 and the ring counts as full.
    if ((write_ + 1) % kRingSize == read_) {
        core_.log().fatal("SysCanvas::enqueueEvent queue is full!");
        return true;
    }
    ring_[static_cast<size_t>(write_)] = Event{type, a, b};
    write_ = (write_ + 1) % kRingSize;
    wake();
    return true;
}

bool SysCanvas::keyPressed(int32_t code) { return enqueueEvent(kKeyPress, code, 0); }

bool SysCanvas::keyReleased(int32_t code) { return enqueueEvent(kKeyRelease, code, 0); }

bool SysCanvas::pointerPressed(int32_t x, int32_t y) { return enqueueEvent(kPointerPress, x, y); }

bool SysCanvas::pointerReleased(int32_t x, int32_t y) {
    return enqueueEvent(kPointerRelease, x, y);
}

bool SysCanvas::pointerDragged(int32_t x, int32_t y) { return enqueueEvent(kPointerDrag, x, y); }

// Refused while a size change is pending. Nothing is lost by that, because handleSizeChange marks
// the whole canvas dirty once the last change is done.
bool SysCanvas::repaintRect(int32_t x, int32_t y, int32_t w, int32_t h) {
    if (sizeChanges_ >= 0) {
        return false;
    }
    painter_->addDirtyRect(x, y, w, h);
    painter_->wake();
    return true;
}

bool SysCanvas::repaintAll() {
    if (sizeChanges_ >= 0) {
        return false;
    }
    painter_->markAllDirty();
    painter_->wake();
    return true;
}

// Only records the size and counts the change; the work is done in run. sizeChanges_ rests at -1,
// so two calls before the next run bring it to 1, and run then goes through handleSizeChange
// twice, both times with the latest size.
bool SysCanvas::sizeChanged(int32_t width, int32_t height) {
    width_ = width;
    height_ = height;
    ++sizeChanges_;
    emptyRing();
    wake();
    return true;
}

void SysCanvas::resetInput() {
    // Needed besides closeMenu, which returns without touching the ring when no menu is open.
    emptyRing();
    closeMenu(1, false);
}

// The default bar is told even while a screen's own bar is in use, so its values are right when it
// comes back. The second test avoids telling the same bar twice.
void SysCanvas::notifySize() {
    const UiConfig& config = core_.uiConfig();
    const int32_t first = config.softKeyValue(0);
    const int32_t second = config.softKeyValue(1);
    if (defaultBar_ != nullptr) {
        defaultBar_->setSoftKeyValues(first, second);
    }
    if (bar_ != nullptr && bar_ != defaultBar_.get()) {
        bar_->setSoftKeyValues(first, second);
    }
}

// Accepts null, so callers can pass on the result of a menu selection without checking it.
void SysCanvas::dispatch(Command* command) {
    if (screen_ != nullptr && command != nullptr) {
        screen_->dispatchCommand(command);
    }
}

int32_t SysCanvas::run() {
    if (sizeChanges_ >= 0) {
        // Size changes go before queued input, so no event is routed against bars and screens that
        // still have the old size.
        while (sizeChanges_ >= 0) {
            handleSizeChange();
        }
        return kWaitForWake;
    }
    if (read_ == write_) {
        return kWaitForWake;
    }
    const Event event = ring_[static_cast<size_t>(read_)];
    read_ = (read_ + 1) % kRingSize;
    const bool isKey = event.type == kKeyPress || event.type == kKeyRelease;

    // Lifting the pointer outside an open menu cancels it. The menu must not see this release, and
    // since closeMenu empties the ring there is no further event to run for.
    if (menu_ != nullptr && menu_->isOpen() && event.type == kPointerRelease &&
        !menu_->contains(event.a, event.b)) {
        closeMenu(1, true);
        return kWaitForWake;
    }
    const bool menuOpen = menu_ != nullptr && menu_->isOpen();
    bool taken = false;
    // Keys are offered to the bar even with the menu open, so that the soft keys can select or
    // cancel there. Pointer events then go straight to the menu.
    if (bar_ != nullptr && bar_->isActive()) {
        if (isKey) {
            taken = bar_->takesKey(event.type, event.a);
        } else if (!menuOpen) {
            taken = bar_->hitTest(event.a, event.b);
        }
    }

    if (!taken) {
        if (!menuOpen) {
            // While a popup is running, an event the bar did not take is dropped, so the screen
            // beneath does not react to it.
            const bool popupRunning = screen_ != nullptr && screen_->popupBox() != nullptr &&
                                      screen_->popupBox()->isRunning();
            if (screen_ != nullptr && !popupRunning) {
                switch (event.type) {
                    case kKeyPress:
                        screen_->keyPressed(event.a);
                        break;
                    case kKeyRelease:
                        screen_->keyReleased(event.a);
                        break;
                    case kPointerPress:
                        // Marks the gesture as the screen's. Drags and the release are passed on
                        // only while this holds, so a release whose press went to the bar does not
                        // reach the screen.
                        pointerOnScreen_ = true;
                        screen_->pointerPressed(event.a, event.b);
                        break;
                    case kPointerRelease:
                        if (pointerOnScreen_) {
                            screen_->pointerReleased(event.a, event.b);
                            pointerOnScreen_ = false;
                        }
                        break;
                    case kPointerDrag:
                        if (pointerOnScreen_) {
                            // The screen can give up the gesture by returning false; further drags
                            // and the release are then withheld until a new press.
                            pointerOnScreen_ = screen_->pointerDragged(event.a, event.b);
                        }
                        break;
                    default:
                        break;
                }
            }
        } else {
            Command* chosen = nullptr;
            switch (event.type) {
                case kKeyPress:
                    chosen = menu_->keyPressed(event.a);
                    break;
                case kKeyRelease:
                    chosen = menu_->keyReleased(event.a);
                    break;
                case kPointerPress:
                    chosen = menu_->pointerPressed(event.a, event.b);
                    break;
                case kPointerRelease:
                    chosen = menu_->pointerReleased(event.a, event.b);
                    break;
                case kPointerDrag:
                    chosen = menu_->pointerDragged(event.a, event.b);
                    break;
                default:
                    break;
            }
            if (chosen != nullptr) {
                // The menu is closed before the command runs, because closing puts the bar in
                // normal mode and empties the ring. Done afterwards, it would undo a popup mode
                // the command had set.
                closeMenu(0, true);
                dispatch(chosen);
            }
        }
    } else {
        // The bar has taken an event in the middle of a gesture the screen was following, so the
        // screen is told to abandon it; its release will not come.
        if (pointerOnScreen_ && screen_ != nullptr) {
            screen_->pointerCancelled();
        }
        pointerOnScreen_ = false;
        Command* chosen = nullptr;
        switch (event.type) {
            case kKeyPress:
                chosen = bar_->keyPressed(event.a);
                break;
            case kKeyRelease:
                chosen = bar_->keyReleased(event.a);
                break;
            case kPointerPress:
                chosen = bar_->pointerPressed(event.a, event.b);
                break;
            case kPointerRelease:
                chosen = bar_->pointerReleased(event.a, event.b);
                break;
            default:
                break;
        }
        if (chosen == nullptr) {
            // Nothing chosen.
        } else if (chosen == command(kMenu)) {
            // Opening the menu clears pressedKey_, so the release of this soft key is filtered out
            // and never reaches the bar. Without this call the button would stay highlighted.
            if (isKey) {
                bar_->clearKeyHighlight();
            }
            (void)openMenu();
        } else if (chosen == command(kCancel)) {
            // Cancel applies to whatever is in front: an open menu first, then a popup, and only
            // then does the screen receive it as a command.
            if (menu_ != nullptr && menu_->isOpen()) {
                closeMenu(1, true);
            } else if (bar_->isPopupMode()) {
                if (popup_ != nullptr) {
                    popup_->dismiss();
                }
            } else {
                dispatch(chosen);
            }
        } else {
            if (chosen == command(kSelect) && menu_ != nullptr && menu_->isOpen()) {
                // The select key stands for the highlighted row here, so the generic command is
                // replaced by the menu's own. It is read before closeMenu, while the menu is still
                // open.
                chosen = menu_->selectedCommand();
                closeMenu(0, true);
            }
            dispatch(chosen);
        }
    }
    return read_ != write_ ? kRunAgain : kWaitForWake;
}

// Handles one counted change. The menu is closed first, then painter, background images and bars
// get the new size before the screen, whose soft keys are refreshed against bars already resized.
void SysCanvas::handleSizeChange() {
    closeMenu(1, false);
    painter_->setSize(core_, width_, height_, false);
    rebuildBackgroundImages();
    if (defaultBar_ != nullptr) {
        defaultBar_->setSize(width_, height_);
    }
    if (bar_ != nullptr && bar_ != defaultBar_.get()) {
        bar_->setSize(width_, height_);
    }
    if (screen_ != nullptr) {
        attachMenus(screen_);
        screen_->refreshSoftKeyBar(screen_->width(), true);
        screen_->setSize(width_, height_);
    }
    --sizeChanges_;
    // Repainting waits for the last pending change, so the canvas is not painted between two of
    // them.
    if (sizeChanges_ < 0) {
        painter_->markAllDirty();
        painter_->wake();
    }
}

// Attaches the default menu as well when a screen uses its own, and calls attach only once when
// both are the same.
void SysCanvas::attachMenus(UiComponent* screen) {
    if (defaultMenu_ != nullptr && defaultMenu_.get() != menu_) {
        defaultMenu_->attach(screen);
    }
    if (menu_ != nullptr) {
        menu_->attach(screen);
    }
}

// Also ends the use of a menu that openMenuOf put in place, since menu_ is set anew from the
// screen or the default.
void SysCanvas::useBarsOf(const UiComponent& screen) {
    bar_ = screen.ownBar() != nullptr ? screen.ownBar() : defaultBar_.get();
    menu_ = screen.ownMenu() != nullptr ? screen.ownMenu() : defaultMenu_.get();
}

bool SysCanvas::isSoftKeyBarVisibleFor(const UiComponent& screen) const {
    const CanvasBar* bar = screen.ownBar() != nullptr ? screen.ownBar() : defaultBar_.get();
    // Having no bar at all counts as visible; only a bar that reports itself hidden gives false.
    return bar == nullptr || !bar->isHidden();
}

int32_t SysCanvas::softKeyLabelWidth() const {
    return bar_ != nullptr ? std::max(bar_->labelWidth(0), bar_->labelWidth(1)) : 0;
}

// Makes the screen current and gives it the shared popup box and key-repeat timer. Null detaches:
// screen_ is cleared before closeMenu, so the old screen gets no onMenuClosed call and the timer
// loses its listener.
void SysCanvas::setCurrentScreen(UiComponent* screen) {
    pointerOnScreen_ = false;
    if (screen == nullptr) {
        screen_ = nullptr;
        closeMenu(1, false);
        bar_ = defaultBar_.get();
        return;
    }
    screen->setCanvas(this);
    // Must come before resetInteraction and attachMenus, which act on the bar and menu now in use.
    useBarsOf(*screen);
    if (bar_ != nullptr) {
        bar_->resetInteraction();
    }
    screen->setPopupBox(popup_.get());
    screen_ = screen;
    screen->attachKeyRepeatTimer(timer_.get());
    // Keys typed for one screen must not act on the next.
    if (screen != keepInputFor_) {
        emptyRing();
    }
    attachMenus(screen);
    core_.sysServices().SetKeyInputMode(screen->keyInputMode());
    // A screen that was not current during a resize still has its old size and catches up here;
    // one that already fits skips the new layout.
    if (screen->width() != width_ || screen->height() != height_) {
        screen->setSize(width_, height_);
        screen->refreshSoftKeyBar(screen->width(), false);
    }
}

// Returns false when there is no menu or it is disabled, as it is while popup mode is on. On
// success the bar changes to menu mode and the menu takes over the key-repeat timer from the
// screen.
bool SysCanvas::openMenu() {
    if (screen_ != nullptr && screen_->refreshesSoftKeysForMenu()) {
        screen_->refreshSoftKeys();
    }
    if (menu_ == nullptr || menu_->isDisabled()) {
        timer_->setListener(nullptr);
        return false;
    }
    if (screen_ != nullptr) {
        screen_->endItemEdit();
    }
    if (bar_ != nullptr) {
        bar_->setMenuMode();
    }
    menu_->setKeyRepeatTimer(timer_.get());
    menu_->open();
    // Drops what was typed before the menu showed, and with pressedKey_ cleared the release of the
    // key or touch that opened it cannot choose a row.
    emptyRing();
    return true;
}

bool SysCanvas::openMenuOf(CanvasMenu& menu) {
    if (menu_ != &menu) {
        // closeMenu works through menu_, so the previous menu has to be closed before the pointer
        // moves; otherwise it would stay open with nothing here referring to it.
        closeMenu(1, false);
        menu_ = &menu;
    }
    return openMenu();
}

// screenValue goes to the screen's onMenuClosed: callers here pass 0 when a command was chosen and
// 1 when the menu is cancelled or closed for another reason. When no menu is open this does
// nothing, not even a repaint.
void SysCanvas::closeMenu(int32_t screenValue, bool repaint) {
    if (menu_ == nullptr || !menu_->isOpen()) {
        return;
    }
    menu_->close();
    if (screen_ != nullptr) {
        screen_->attachKeyRepeatTimer(timer_.get());
    } else {
        timer_->setListener(nullptr);
    }
    if (bar_ != nullptr) {
        bar_->setNormalMode();
    }
    emptyRing();
    if (screen_ != nullptr) {
        screen_->onMenuClosed(screenValue);
    }
    if (repaint) {
        (void)repaintAll();
    }
}

// Disabling the menu is what makes openMenu fail while the popup has the soft keys; turning the
// mode off enables it again. The ring is emptied both ways, so keys meant for the screen do not
// answer the popup, nor the reverse.
void SysCanvas::setPopupMode(bool on, int32_t timeoutMs, Command* command) {
    if (bar_ != nullptr) {
        if (on) {
            bar_->setPopupMode(timeoutMs, command);
        } else {
            bar_->setNormalMode();
        }
    }
    if (menu_ != nullptr) {
        menu_->setDisabled(on);
    }
    emptyRing();
}

// The order matters: the menu's layout result is an input to the bar's setCommands. The bar ends
// in normal mode whatever it was in before. Without a bar the menu is not laid out either.
void SysCanvas::layoutSoftKeys(int32_t count, const PtrArray<Command>& commands, int32_t menuValue,
                               Command* select, Command* negative, bool allowed, bool shown) {
    if (bar_ == nullptr) {
        return;
    }
    bar_->layout(negative, count, commands, menuValue);
    const int32_t menuResult = menu_ != nullptr ? menu_->layout(count, commands) : 0;
    bar_->setCommands(menuResult, select, negative, allowed, shown);
    bar_->setNormalMode();
}

void SysCanvas::setBarIconState(int32_t slot, int32_t value) {
    if (bar_ != nullptr) {
        bar_->setIconState(slot, value);
    }
}

// The standard commands are made before the bar and menu are initialised, so that command()
// already has them to give when those ask this canvas. Bars belonging to screens are not
// initialised here.
void SysCanvas::setup(int32_t width, int32_t height) {
    width_ = width;
    height_ = height;
    painter_->setSize(core_, width, height, true);
    const UiConfig& config = core_.uiConfig();
    textBox_ = core_.sysServices().CreateTextBox();
    if (textBox_ != nullptr) {
        textBox_->setStyle(config.textBoxFont(), config.textBoxValue(0), kTextBoxColour);
    }
    TextFormatter& formatter = core_.textFormatter();
    for (int32_t i = 0; i < kStandardCommandCount; ++i) {
        const StandardCommandSpec& spec = kStandardCommands[i];
        const SharedString text = spec.textId >= 0
                                      ? core_.textTable().readText(spec.textId)
                                      : SharedString(String(spec.label).toSharedString());
        auto made = std::make_unique<Command>(String(formatter.displayText(text)), spec.type,
                                              spec.priority);
        commands_[static_cast<size_t>(i)] = std::move(made);
    }
    rebuildShadeBands();
    rebuildBackgroundImages();
    if (defaultBar_ != nullptr) {
        defaultBar_->init(core_, *this);
        defaultBar_->setSize(width, height);
    }
    if (defaultMenu_ != nullptr) {
        defaultMenu_->init(core_, *this);
    }
    if (popup_ != nullptr) {
        popup_->init(core_);
    }
}

// Each band is the full canvas width in one flat translucent colour. If there are no rows or no
// width, the old bands are released rather than kept at a stale size.
void SysCanvas::rebuildShadeBands() {
    const int32_t rows = shadeBandHeight();
    if (rows < 1 || width_ < 1) {
        for (auto& band : shadeBands_) {
            band.reset();
        }
        return;
    }
    const int32_t background =
        core_.uiConfig().colour(UiConfig::Colour::kScreenBackground) & kWhite;
    const int32_t colours[3] = {background, background, kWhite};
    std::vector<uint32_t> pixels(static_cast<size_t>(width_) * static_cast<size_t>(rows));
    for (size_t i = 0; i < shadeBands_.size(); ++i) {
        // Alpha goes in the top byte above the 24-bit colour: the third band, white at alpha 200,
        // becomes 0xC8FFFFFF.
        const uint32_t pixel = (static_cast<uint32_t>(colours[i]) & 0xFFFFFFu) |
                               (static_cast<uint32_t>(kShadeAlpha[i]) << 24);
        std::fill(pixels.begin(), pixels.end(), pixel);
        shadeBands_[i] =
            SharedRef<Image>(core_.sysServices().CreateImageFromPixels(pixels, width_, rows, true));
    }
}

void SysCanvas::rebuildBackgroundImages() {
    const UiConfig& config = core_.uiConfig();
    const int32_t flags = config.backgroundStyleFlags();
    const int32_t background = config.colour(UiConfig::Colour::kScreenBackground) & kWhite;
    // All four are cleared first, so a style whose flag is not set leaves an empty reference. Flag
    // 1 selects a full image and excludes the gradients; flags 8, 4 and 2 add top, left and right
    // independently.
    backgroundImage_.reset();
    topImage_.reset();
    leftImage_.reset();
    rightImage_.reset();
    if ((flags & 1) != 0) {
        core_.getImageDefault(backgroundImage_, kBackgroundImageId);
        return;
    }
    TextFormatter& formatter = core_.textFormatter();
    if ((flags & 8) != 0) {
        topImage_ = gradientImage(formatter, 0, background, (config.displayScale() * 12 + 50) / 100,
                                  kTopImageAlpha, false);
    }
    // Five percent of the width, rounded down: 240 gives 12 columns, and a width under 20 gives 0
    // and so no edge images.
    const int32_t edge = (width_ * 5) / 100;
    if ((flags & 4) != 0) {
        leftImage_ = gradientImage(formatter, 0, background, edge, kEdgeImageAlpha, true);
    }
    if ((flags & 2) != 0) {
        // The colours run opposite to the left strip, from the background to 0, so the two edges
        // mirror each other.
        rightImage_ = gradientImage(formatter, background, 0, edge, kEdgeImageAlpha, true);
    }
}

}  // namespace kelvor
