/*
 * Turns pen strokes, keys and menu choices into operations on a browsable map. A press stores the
 * anchor and cursor in view coordinates, a drag moves the cursor, and release or cancel hands both
 * to finishGesture, which picks box zoom, pan or tap from the distance between them. Painting
 * reads the same pointer state to show the stroke under way. Menu commands live in indexed slots:
 * buildCommands must fill them before rebuildCommands sets their visibility and loads the menu.
 * The view rectangle depends on the title strip and the soft-key bar, so it is laid out again when
 * the size changes.
 */
#include "screens/Screen499.h"

#include <algorithm>
#include <cstdlib>

#include "core/api/NavigatorCore.h"
#include "foundation/TextTable.h"
#include "guidance/NavSession.h"
#include "navigation/session/NavHelper.h"
#include "navigation/session/NavigationHandler.h"
#include "navigation/session/NavigationSettings.h"
#include "navigation/session/RouteSession.h"
#include "platform/Font.h"
#include "platform/Graphics.h"
#include "screens/ScreenFonts.h"
#include "ui/Command.h"
#include "ui/SoftKeyBar.h"
#include "ui/SysCanvas.h"
#include "ui/text/UiConfig.h"

namespace kelvor {

Screen499::Screen499(NavigatorCore& core, int32_t screenId, NavigationHandler& handler)
    : MapBrowseScreen(core, screenId, handler), softKeyBar_(std::make_unique<SoftKeyBar>()) {
    // The title and status lines are in the core's text font.
    font_ = ScreenFonts::text(core.uiConfig());
}

// The base is handed a raw pointer to the bar this class owns, and members are destroyed before
// the base destructor runs, so the pointer is withdrawn here while the bar still exists.
Screen499::~Screen499() { setSoftKeyBar(nullptr, nullptr); }

const NavigationSettings& Screen499::settings() const { return handler().settings(); }

// Integer pixels, rounded down: a base size unit of 50 gives (60 * 5) / 100 = 3.
int32_t Screen499::hitRadius() const {
    return ((ScreenFonts::baseSizeUnit(owner().uiConfig()) + 10) * 5) / 100;
}

// With a hit radius of 3, a pan starts after 1 pixel and a box after 3. This only decides what is
// shown during the drag; finishGesture applies the larger moveThreshold to decide the outcome.
int32_t Screen499::dragThreshold() const {
    return gestureMode_ == kGestureBox ? hitRadius() : hitRadius() / 2;
}

// A base size unit of 50 gives (55 * 10) / 100 = 5, and finishGesture compares with "greater
// than", so a 5 pixel stroke still counts as a tap.
int32_t Screen499::moveThreshold() const {
    return ((ScreenFonts::baseSizeUnit(owner().uiConfig()) + 5) * 10) / 100;
}

// Null for an index out of range and for a slot that buildCommands left empty, so callers must
// allow for both.
Command* Screen499::command(int32_t index) const {
    return index >= 0 && index < kCommandSlots ? mapCommands_[static_cast<size_t>(index)].get()
                                               : nullptr;
}

int32_t Screen499::navigationMode() const {
    // The cast gives null when there is no handler or it is of another type; both cases end as
    // mode 0, which applyCommandVisibility treats as not navigating.
    auto* routes = dynamic_cast<RouteSession*>(owner().createHandler(kRouteSessionId));
    const NavHelper* helper = routes != nullptr ? routes->helper() : nullptr;
    return helper != nullptr ? helper->mode() : 0;
}

bool Screen499::handlerHoldsObjects() const {
    return handler().hasObjects() || !handler().objects().empty();
}

bool Screen499::trafficKeysOn() const {
    const NavigationSettings& s = settings();
    // The disabled flag counts only while switching off is allowed; otherwise the traffic option
    // alone decides.
    const bool switchedOff = s.trafficSwitchOffAllowed() && s.trafficDisabled();
    return s.trafficOption() && !switchedOff;
}

// ---- Set-up and layout ----

void Screen499::attachSoftKeyBar() {
    SysCanvas* canvas = owner().getCanvas();
    // The canvas may not exist yet at init, so onShow calls this again; barBound_ makes sure the
    // bar is initialised only once.
    if (canvas != nullptr && !barBound_) {
        softKeyBar_->init(owner(), *canvas);
        barBound_ = true;
    }
    setSoftKeyBar(softKeyBar_.get(), nullptr);
}

void Screen499::init() {
    gestureMode_ = kGesturePan;
    // The commands must exist before rebuildCommands, which dereferences the save and clear slots.
    buildCommands();
    attachSoftKeyBar();
    layoutView();
    rebuildCommands();
}

void Screen499::refresh() {
    MapBrowseScreen::refresh();
    gestureMode_ = kGesturePan;
    pointerState_ = kPointerUp;
    gesture_ = kGestureNone;
}

void Screen499::layoutView() {
    // The height is clamped to 0 so that a title strip taller than the content cannot give a
    // negative view.
    setViewRect(0, contentTop(), width(), std::max(contentHeight() - contentTop(), 0));
}

void Screen499::setSize(int32_t width, int32_t height) {
    // The bar is sized first because its height is subtracted below. For a height of 320, a bar of
    // 30 and a title strip of 20, the content ends at 290 and the view is 270 high.
    softKeyBar_->setSize(width, height);
    MapBrowseScreen::setSize(width, height);
    contentHeight_ = height - (softKeysOn() ? softKeyBar_->height() : 0);
    layoutView();
}

void Screen499::onUpdate() {
    const SysCanvas* canvas = owner().getCanvas();
    // While a request is pending, a canvas size change is taken over here and the base update is
    // left for the next call.
    if (handler().requestState() == NavigationHandler::kStateWaiting && canvas != nullptr &&
        (canvas->width() != width() || canvas->height() != height())) {
        setSize(canvas->width(), canvas->height());
        return;
    }
    MapBrowseScreen::onUpdate();
    settleStatus();
}

void Screen499::settleStatus() {
    // With a selection the status line belongs to that object, so text is removed only when
    // nothing is selected and the handler already holds the view for its current record.
    if (selected() == nullptr && statusText().length() > 0 &&
        handler().holdsView(handler().currentRecord())) {
        setStatusMessage(nullptr, true);
    }
}

void Screen499::onShow() {
    attachSoftKeyBar();
    rebuildCommands();
    MapBrowseScreen::onShow();
    settleStatus();
}

void Screen499::repaintView() { repaintArea(viewX(), viewY(), viewWidth(), viewHeight()); }

// ---- Commands ----

void Screen499::buildCommands() {
    const TextTable& texts = owner().textTable();
    for (int32_t i = 0; i < kCommandCount; ++i) {
        // The SMS command needs its setting and the two traffic commands need the online
        // configuration. A command that is left out keeps an empty slot, so an index always means
        // the same command.
        const bool exists = (i != kSendSms || settings().sendBySmsEnabled()) &&
                            ((i != kTrafficList && i != kTrafficUpdate) ||
                             settings().onlineConfiguration());
        auto& slot = mapCommands_[static_cast<size_t>(i)];
        slot.reset();
        if (exists) {
            slot = std::make_unique<Command>(texts.getText(kCommandTexts[static_cast<size_t>(i)]),
                                             kCommandType, kCommandPriority);
        }
    }
}

void Screen499::applyCommandVisibility() {
    // The clear and save commands are built unconditionally, so only the traffic pair is tested
    // for null below.
    Command* clear = command(kClearObjects);
    clear->setShown(!places().empty());
    Command* save = command(kSave);
    // Exactly one of the two is the default: clear while there are places to clear, save
    // otherwise.
    save->setPlacement(clear->isShown() ? 0 : kDefaultPlacement);
    clear->setPlacement(clear->isShown() ? kDefaultPlacement : 0);

    Command* list = command(kTrafficList);
    Command* update = command(kTrafficUpdate);
    if (list == nullptr || update == nullptr) {
        return;
    }
    // Both are hidden first, so each early exit leaves them hidden. Outside navigation only the
    // list is offered; during navigation both appear, but only with traffic on the route.
    list->setShown(false);
    update->setShown(false);
    if (!trafficKeysOn()) {
        return;
    }
    if (navigationMode() == 0) {
        list->setShown(true);
    } else if (handler().navSession().trafficOnRoute) {
        list->setShown(true);
        update->setShown(true);
    }
}

void Screen499::rebuildCommands() {
    removeAllCommands();
    SysCanvas* canvas = owner().getCanvas();
    // An open chooser replaces the whole map menu with cancel alone.
    if (isPopupOpen()) {
        if (canvas != nullptr) {
            addCommand(canvas->command(SysCanvas::kCancel));
        }
        setMenuValue(kStylePopup);
        return;
    }
    applyCommandVisibility();
    setMenuValue(kStyleMap);
    if (canvas != nullptr) {
        addCommand(canvas->command(SysCanvas::kBack));
    }
    for (int32_t i = 0; i < kCommandCount; ++i) {
        addCommand(command(i));
    }
}

void Screen499::onCommand(Command* chosen) {
    // Empty slots are null too, so a null command would match the first missing one in the loop
    // below.
    if (chosen == nullptr) {
        return;
    }
    const SysCanvas* canvas = owner().getCanvas();
    if (isPopupOpen()) {
        if (canvas == nullptr) {
            return;
        }
        if (chosen == canvas->command(SysCanvas::kOk)) {
            // A negative level means no choice was made, so OK then just closes the chooser.
            if (chooser().selectedLevel() < 0) {
                closePopup();
            } else {
                applyPopupChoice();
            }
        } else if (chosen == canvas->command(SysCanvas::kBack) ||
                   chosen == canvas->command(SysCanvas::kCancel)) {
            closePopup();
        }
        rebuildCommands();
        refreshSoftKeys();
        return;
    }
    for (int32_t i = 0; i < kCommandCount; ++i) {
        if (chosen != command(i)) {
            continue;
        }
        const int32_t result = handleCommand(i);
        if (i == kPickCentre && result != 0) {
            rebuildCommands();
            refreshSoftKeys();
        } else if (i == kClearObjects) {
            // Not refreshView: that rebuilds the lists from the handler's view, which would
            // bring back the objects just cleared.
            rebuildCommands();
            refreshSoftKeys();
            repaint();
        } else if (i == kPopup) {
            rebuildCommands();
            refreshSoftKeys();
        }
        return;
    }
}

void Screen499::refreshView(bool redraw) {
    setStatusMessage(nullptr, true);
    setCursorMode(cursorMode(), true);
    MapObject* previous = selected();
    // Must be worked out before rebuildObjects, which may destroy the object that previous points
    // to. The range test keeps the kind a valid index, and the address comparison tells a fixed
    // object from a list object of the same kind.
    const bool previousKept =
        previous != nullptr && previous->kind >= 0 && previous->kind < kFixedObjects &&
        previous == &fixedObject(previous->kind);
    rebuildObjects();
    handler().clearObjectsChanged();
    if (isPopupActive()) {
        hidePopup(false);
        // The area the popup covered has to be drawn again even if the caller asked for no redraw.
        redraw = true;
    }
    if (!handlerHoldsObjects()) {
        // The lists' objects were just rebuilt: only a fixed object survives as the previous
        // selection.
        select(previousKept ? previous : nullptr);
        handler().showMessage(kTextNothingSelected, 0);
    } else {
        // The view holds objects: what lies at the cursor (maybe nothing) is the selection,
        // and no message claims there is nothing to see.
        select(objectAt(cursorX(), cursorY(), hitRadius()));
        rebuildCommands();
        refreshSoftKeys();
    }
    setStatusMessage(selected(), true);
    if (redraw && isShown()) {
        repaint();
    }
}

// ---- Keys ----

void Screen499::onKey(int32_t phase, int32_t code) {
    // On the press only: the release would send the traffic request a second time.
    if (phase == 0 && (code == '7' || code == '9') && settings().onlineConfiguration() &&
        trafficKeysOn()) {
        (void)handleCommand(code == '7' ? kTrafficList : kTrafficUpdate);
    }
    MapBrowseScreen::onKey(phase, code);
}

// ---- The pen ----

void Screen499::pointerPressed(int32_t x, int32_t y) {
    x -= viewX();
    y -= viewY();
    // A press outside the view leaves the pointer state up, so the drags and the release that
    // follow it start no gesture.
    if (x < 0 || x >= viewWidth() || y < 0 || y >= viewHeight()) {
        return;
    }
    if (isPopupOpen()) {
        if (chooserRowAt(x, y)) {
            repaintView();
        }
        return;
    }
    pointerState_ = kPointerDown;
    gesture_ = kGestureNone;
    setAnchor(x, y);
    setCursor(x, y);
    MapObject* hit = objectAt(x, y, hitRadius());
    if (hit != selected()) {
        select(hit);
        setStatusMessage(hit, true);
        repaint();
    }
}

bool Screen499::pointerDragged(int32_t x, int32_t y) {
    x -= viewX();
    y -= viewY();
    if (isPopupOpen()) {
        if (chooserRowAt(x, y)) {
            restartPopupTimer();
            repaintView();
        }
        return true;
    }
    if (pointerState_ != kPointerDown) {
        return false;
    }
    // A pen that leaves the view is held at its edge. The inner max keeps the upper bound at 0 or
    // more for an empty view, since std::clamp requires low not above high.
    x = std::clamp(x, 0, std::max(viewWidth() - 1, 0));
    y = std::clamp(y, 0, std::max(viewHeight() - 1, 0));
    setCursor(x, y);
    const int32_t t = dragThreshold();
    if (gesture_ == kGestureNone &&
        (std::abs(x - anchorX()) >= t || std::abs(y - anchorY()) >= t)) {
        // Set once per stroke: moving back towards the anchor does not undo it.
        gesture_ = gestureMode_;
        setStatusMessage(gesture_ == kGesturePan ? nullptr : selected(), true);
    }
    repaint();
    return true;
}

void Screen499::finishGesture(bool fromCancel) {
    const int32_t dx = std::abs(cursorX() - anchorX());
    const int32_t dy = std::abs(cursorY() - anchorY());
    const int32_t m = moveThreshold();
    // A box needs movement on both axes, a pan on either one. With a threshold of 5, a stroke of
    // 20 by 3 pans, but in box mode it falls through to the tap or cancel branch.
    if (gestureMode_ == kGestureBox && dx > m && dy > m) {
        (void)zoomToCursorBox();
        setCursorMode(cursorMode(), true);
    } else if (gestureMode_ == kGesturePan && (dx > m || dy > m)) {
        (void)panToCursor(false);
        setCursorMode(cursorMode(), true);
    } else if (fromCancel) {
        // A cancelled stroke selects what lies under the last cursor position but does not route
        // to it, unlike a tap.
        select(objectAt(cursorX(), cursorY(), hitRadius()));
        setStatusMessage(selected(), true);
        setCursorMode(0, true);
    } else {
        setStatusMessage(selected(), true);
        setCursorMode(0, false);
        // The cursor stays on the tap; later cursor moves measure from the view centre.
        setAnchor(viewWidth() / 2, viewHeight() / 2);
        routeToSelection();
    }
    repaint();
}

void Screen499::pointerReleased(int32_t x, int32_t y) {
    if (pointerState_ == kPointerDown) {
        x = std::clamp(x - viewX(), 0, std::max(viewWidth() - 1, 0));
        y = std::clamp(y - viewY(), 0, std::max(viewHeight() - 1, 0));
        setCursor(x, y);
        // Set to up before finishGesture so that a repaint from there no longer draws the map
        // shifted or the box.
        pointerState_ = kPointerUp;
        finishGesture(false);
    }
    if (isPopupOpen()) {
        restartPopupTimer();
    }
    pointerState_ = kPointerUp;
    gesture_ = kGestureNone;
}

void Screen499::pointerCancelled() {
    if (pointerState_ == kPointerDown) {
        pointerState_ = kPointerUp;
        finishGesture(true);
    }
    if (isPopupOpen()) {
        closePopup();
        rebuildCommands();
        refreshSoftKeys();
    }
    pointerState_ = kPointerUp;
    gesture_ = kGestureNone;
}

// ---- Painting ----

void Screen499::paintTitleArea(Graphics& graphics) {
    const int32_t top = contentTop();
    if (top <= 0) {
        return;
    }
    graphics.setColor(titleColour);
    graphics.fillRect(0, 0, width(), top);
    Font* titleFont = font();
    if (titleFont == nullptr) {
        return;
    }
    graphics.setFont(titleFont);
    graphics.setColor(titleTextColour);
    const int32_t anchor = textAnchorFor(titleAlignment());
    int32_t x = titlePad();
    if ((anchor & Graphics::kHCenter) != 0) {
        x = width() / 2;
    } else if ((anchor & Graphics::kRight) != 0) {
        x = width() - titlePad();
    }
    WrappedText& lines = titleLines();
    if (lines.rewind()) {
        // As many of the wrapped lines as the strip holds.
        const int32_t lineHeight = titleFont->getHeight();
        // With a strip of 40, a pad of 4 and a line height of 16, lines go at 4 and 20; a third at
        // 36 would end at 52 and is dropped.
        for (int32_t y = titlePad(); y + lineHeight <= top; y += lineHeight) {
            if (lines.drawNextLine(graphics, x, y, anchor) < 0) {
                break;
            }
        }
    } else if (!fittedTitle().isNull()) {
        graphics.drawString(fittedTitle(), x, titlePad(), anchor);
    }
}

void Screen499::paintBody(Graphics& graphics) {
    paintMap(graphics);
    paintTitleArea(graphics);
}

void Screen499::paintMap(Graphics& graphics) {
    graphics.setColor(backgroundColour);
    graphics.fillRect(viewX(), viewY(), viewWidth(), viewHeight());
    if (pointerState_ == kPointerDown && gesture_ == kGesturePan) {
        // The map follows the pen until the new view comes: drawn shifted by the drag, with
        // the cursor under the pen.
        const int32_t dx = cursorX() - anchorX();
        const int32_t dy = cursorY() - anchorY();
        const int32_t penX = cursorX();
        const int32_t penY = cursorY();
        // The cursor is put back on the anchor because the translation moves it too: anchor 100
        // and pen 130 give a shift of 30, so it is drawn at 130.
        setCursor(anchorX(), anchorY());
        const int32_t clipX = graphics.getClipX();
        const int32_t clipY = graphics.getClipY();
        const int32_t clipW = graphics.getClipWidth();
        const int32_t clipH = graphics.getClipHeight();
        // Clipped before translating, so the clip stays on the view while the map slides beneath
        // it and the title strip is not overdrawn.
        graphics.clipRect(viewX(), viewY(), viewWidth(), viewHeight());
        graphics.translate(dx, dy);
        MapBrowseScreen::paintBody(graphics);
        // The translation is undone before the clip is restored, because the saved clip was read
        // in untranslated coordinates.
        graphics.translate(-dx, -dy);
        graphics.setClip(clipX, clipY, clipW, clipH);
        setCursor(penX, penY);
    } else {
        MapBrowseScreen::paintBody(graphics);
    }
    if (pointerState_ == kPointerDown && gesture_ == kGestureBox) {
        graphics.setColor(kCursorFill);
        // The minimum and the absolute difference allow a drag in any direction: anchor 80 and
        // cursor 30 give a left edge of 30 and a width of 50, offset by the view origin.
        graphics.drawRect(viewX() + std::min(anchorX(), cursorX()),
                          viewY() + std::min(anchorY(), cursorY()),
                          std::abs(cursorX() - anchorX()), std::abs(cursorY() - anchorY()));
    }
}

}  // namespace kelvor
