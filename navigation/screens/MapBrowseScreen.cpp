/*
 * Lets the user explore a map picture with a cursor driven by keys, select objects on it, zoom,
 * and follow the GPS position. Arrow keys move the cursor inside the view; a step that leaves the
 * view asks the handler for a shifted map. While the zoom chooser is open it takes the keys
 * instead. Cursor, objects and position are kept in view coordinates, and viewX_ and viewY_ are
 * added for painting. The selection is a bare pointer into the object lists, so it must be dropped
 * before they are emptied. The follow flag lives in the session, and moving the cursor or panning
 * switches it off.
 */
#include "navigation/screens/MapBrowseScreen.h"

#include <algorithm>
#include <cstdlib>

#include "core/api/NavigatorCore.h"
#include "foundation/Scheduler.h"
#include "foundation/StoredLocation.h"
#include "foundation/TextTable.h"
#include "guidance/NavSession.h"
#include "navigation/session/NavigationHandler.h"
#include "navigation/session/NavigationSettings.h"
#include "places/AddressSearchHandler.h"
#include "platform/Font.h"
#include "platform/Graphics.h"
#include "platform/Image.h"
#include "platform/SysServices.h"
#include "ui/CanvasBar.h"
#include "ui/KeyRepeatTimer.h"
#include "ui/SysCanvas.h"
#include "ui/text/TextFormatter.h"
#include "ui/text/UiConfig.h"

namespace kelvor {

namespace {

constexpr int32_t kStatusTimerId = 1;
constexpr int32_t kFlagged = KeyRepeatTimer::kHalvingMode;
constexpr int32_t kSteady = 1;
constexpr int32_t kCursorRepeatMs = 200;
constexpr int32_t kNearEdgeRepeatMs = 50;
constexpr int32_t kChooserRepeatMs = 150;
constexpr int32_t kChooserFirstMs = 400;
// Place kinds whose title describes them on the status line.
constexpr int32_t kDescribedKindA = 13;
constexpr int32_t kDescribedKindB = 15;

// Column 0 and row 0 already count as outside, so a cursor pushed to the left or top edge triggers
// a pan. In a view 240 wide, x from 1 to 239 is inside.
bool inside(int32_t x, int32_t y, int32_t width, int32_t height) {
    return x >= 1 && x < width && y >= 1 && y < height;
}

}  // namespace

// Creates the fixed objects so that an object's kind equals its index in fixed_; placeFixed and
// trackPositionMark rely on that. A negative entry in the image table leaves the object without an
// image, and drawObject then draws a plain shape.
MapBrowseScreen::MapBrowseScreen(NavigatorCore& core, int32_t screenId, NavigationHandler& handler)
    : UiComponent(core, screenId),
      handler_(handler),
      chooser_(core, handler),
      statusTimer_(kStatusTimerId, this, kStatusMs) {
    for (int32_t kind = 0; kind < kFixedObjects; ++kind) {
        auto object = std::make_unique<MapObject>();
        object->kind = static_cast<int8_t>(kind);
        if (kFixedImages[static_cast<size_t>(kind)] >= 0) {
            getImage(object->image, kFixedImages[static_cast<size_t>(kind)]);
        }
        fixed_[static_cast<size_t>(kind)] = std::move(object);
    }
    status_ = core.textTable().getText(kTextStatus);
    wrapLines(statusLines_, status_);
    backgroundStyle = kBackgroundStyle;
    // The flag belongs to the session and may still be set from earlier, so a new screen clears
    // it.
    session().followPosition = false;
}

// The timer is a member, so it must leave the scheduler before it is destroyed; otherwise it could
// fire into a dead screen.
MapBrowseScreen::~MapBrowseScreen() { owner().scheduler().cancelTimer(&statusTimer_); }

int32_t MapBrowseScreen::scale() const { return owner().uiConfig().displayScale(); }

uint32_t MapBrowseScreen::uptime() const { return owner().sysServices().GetUptimeMillis(); }

NavSession& MapBrowseScreen::session() const { return handler_.navSession(); }

bool MapBrowseScreen::following() const { return session().followPosition; }

void MapBrowseScreen::setFollowing(bool on) { session().followPosition = on; }

void MapBrowseScreen::repaint() {
    if (SysCanvas* canvas = owner().getCanvas(); canvas != nullptr) {
        (void)canvas->repaintAll();
    }
}

void MapBrowseScreen::repaintArea(int32_t x, int32_t y, int32_t width, int32_t height) {
    if (SysCanvas* canvas = owner().getCanvas(); canvas != nullptr) {
        (void)canvas->repaintRect(x, y, width, height);
    }
}

// ---- Geometry and the cursor ----

void MapBrowseScreen::setViewRect(int32_t x, int32_t y, int32_t width, int32_t height) {
    // Cursor and anchor both return to the middle of the new view. The anchor is the point from
    // which panToCursor measures its distance and zoomToCursorBox opens its box. The handler must
    // learn the same size, since positions on the view are worked out by its projection.
    viewX_ = x;
    viewY_ = y;
    viewWidth_ = width;
    viewHeight_ = height;
    cursorX_ = anchorX_ = width / 2;
    cursorY_ = anchorY_ = height / 2;
    handler_.setViewSize(width, height);
    // The chooser stands in the view: a view under a header must not have it over the header.
    chooser_.layout(x, y, height);
}

void MapBrowseScreen::setCursorMode(int32_t mode, bool reset) {
    cursorMode_ = mode;
    if (reset) {
        cursorX_ = anchorX_ = viewWidth_ / 2;
        cursorY_ = anchorY_ = viewHeight_ / 2;
    }
}

SharedRef<Location> MapBrowseScreen::locationAtCentre() const {
    return handler_.locationAt(viewWidth_ / 2, viewHeight_ / 2);
}

// Moves the cursor by dx and dy steps scaled to the display and keeps the selection in line with
// it. Returns -1 when the cursor has left the view, 1 when it is close to the edge it is heading
// for, and 0 otherwise. The cursor is not clamped: after -1 it stands outside, and panToCursor
// uses that distance.
int32_t MapBrowseScreen::moveCursor(int32_t dx, int32_t dy) {
    const int32_t s = scale();
    const int32_t oldX = cursorX_;
    const int32_t oldY = cursorY_;
    // The 50 takes the sign of the step so that both directions round alike: at scale 150 a step
    // of 1 gives 200 / 100 = 2 and a step of -1 gives -2. A zero step gives -50 / 100, which
    // integer division turns into 0.
    cursorX_ += (s * dx + (dx >= 1 ? 50 : -50)) / 100;
    cursorY_ += (s * dy + (dy >= 1 ? 50 : -50)) / 100;

    int32_t result = -1;
    if (inside(cursorX_, cursorY_, viewWidth_, viewHeight_)) {
        // The width of the edge band: at scale 100 it is 10 * 105 / 100 = 10 pixels. Just the edge
        // in the direction of travel counts, so moving away from an edge does not report 1.
        const int32_t e = (10 * (s + 5)) / 100;
        const bool nearEdge = (dx < 0 && cursorX_ < e) || (dx > 0 && cursorX_ > viewWidth_ - e) ||
                              (dy < 0 && cursorY_ < e) || (dy > 0 && cursorY_ > viewHeight_ - e);
        result = nearEdge ? 1 : 0;
    }

    MapObject* const before = selected_;
    const int32_t h = hitMargin();
    // An object is let go once the cursor is more than the hit margin from its centre on either
    // axis. The search below may pick it up again at once if its box still covers the cursor, and
    // then nothing counts as changed.
    if (result == -1 || (selected_ != nullptr && (std::abs(cursorX_ - selected_->centreX) > h ||
                                                  std::abs(cursorY_ - selected_->centreY) > h))) {
        selected_ = nullptr;
    }
    if (selected_ == nullptr && result >= 0) {
        selected_ = objectAt(cursorX_, cursorY_, h);
        setStatusMessage(selected_, true);
    }

    // A new selection changes its frame and the status line as well, so everything is repainted.
    // Otherwise the rectangle spanning the old and new cursor is enough: reach covers the arrow
    // heads that drawCursor places around the point, plus 3 pixels.
    if (selected_ != before) {
        onSelectionChanged();
        repaint();
    } else {
        const int32_t reach = percent(9, 50) + percent(3, 50) + 3;
        const int32_t left = std::min(oldX, cursorX_) - reach;
        const int32_t top = std::min(oldY, cursorY_) - reach;
        repaintArea(viewX_ + left, viewY_ + top, std::abs(cursorX_ - oldX) + 2 * reach,
                    std::abs(cursorY_ - oldY) + 2 * reach);
    }
    // If following stayed on, the next position event could pull the map back from where the user
    // is looking.
    setFollowing(false);
    return result;
}

// Asks the handler to shift the map by the distance between cursor and anchor, provided one axis
// reaches the minimum. With the anchor at y 160 and the cursor pushed up to y 0, dy is -160 and
// the mirrored call hands over 160. After a sent request the cursor stays where it is; in the
// other cases it returns to the anchor.
int32_t MapBrowseScreen::panToCursor(bool mirrored) {
    const int32_t d = percent(6, 50);
    const int32_t dx = cursorX_ - anchorX_;
    const int32_t dy = cursorY_ - anchorY_;
    int32_t result = 0;
    if (std::abs(dx) >= d || std::abs(dy) >= d) {
        // The handler takes the offset of a dragged map; a cursor pushed past the edge moves
        // the map the other way.
        result = mirrored ? handler_.moveMap(NavigationHandler::kModeMove, -dx, -dy)
                          : handler_.moveMap(NavigationHandler::kModeMove, dx, dy);
    }
    if (result == NavigationHandler::kStateSent) {
        cursorMode_ = 1;
        statusStep();
    } else {
        cursorX_ = anchorX_;
        cursorY_ = anchorY_;
        if (result == NavigationHandler::kStateFailed) {
            handler_.showMessage(-1, 0);
        }
    }
    setFollowing(false);
    return result;
}

// Both axes must reach the minimum here, whereas a pan is content with one, because a box that is
// nearly a line gives no useful zoom. A box that is too small sends nothing and returns 0.
int32_t MapBrowseScreen::zoomToCursorBox() {
    const int32_t d = percent(6, 50);
    int32_t result = 0;
    if (std::abs(cursorX_ - anchorX_) >= d && std::abs(cursorY_ - anchorY_) >= d) {
        result = handler_.zoomToBox(anchorX_, anchorY_, cursorX_, cursorY_);
        if (result == NavigationHandler::kStateSent) {
            statusStep();
        } else if (result == NavigationHandler::kStateFailed) {
            handler_.showMessage(-1, 0);
        }
    }
    setFollowing(false);
    return result;
}

// Asks for a map at the given zoom with the point x, y in its middle. The pair -1, -1 stands for
// the cursor, or for the view's centre if the cursor has a negative coordinate. The cursor returns
// to the centre whatever the handler answers.
int32_t MapBrowseScreen::recentre(int32_t x, int32_t y, int32_t zoom) {
    if (x == -1 && y == -1) {
        x = cursorX_;
        y = cursorY_;
        if (x < 0 || y < 0) {
            x = viewWidth_ / 2;
            y = viewHeight_ / 2;
        }
    }
    // The offset is that of a dragged map: in a view 240 wide, a point at x 180 gives 120 - 180 =
    // -60, so the picture moves 60 pixels left.
    const int32_t result = handler_.zoomMap(zoom, viewWidth_ / 2 - x, viewHeight_ / 2 - y);
    cursorX_ = anchorX_ = viewWidth_ / 2;
    cursorY_ = anchorY_ = viewHeight_ / 2;
    if (result == NavigationHandler::kStateSent) {
        statusStep();
    } else if (result < 0) {
        handler_.showMessage(-1, 0);
    }
    return result;
}

// ---- Keys ----

void MapBrowseScreen::stopRepeat() {
    if (KeyRepeatTimer* timer = keyRepeatTimer(); timer != nullptr) {
        timer->stop();
    }
}

void MapBrowseScreen::startRepeat(int32_t code, int32_t firstMs, int32_t repeatMs) {
    if (KeyRepeatTimer* timer = keyRepeatTimer(); timer != nullptr) {
        timer->start(code, firstMs, repeatMs);
    }
}

// The chooser's idle wait shares the key repeat timer with the arrow keys. The key handlers
// therefore stop the timer first, and start this wait again when a key is released.
void MapBrowseScreen::restartPopupTimer() {
    startRepeat(kRepeatChooser, kChooserIdleMs, kChooserIdleMs);
}

// Repaints when the selection really moved and reports it, so that at the end of the list nothing
// is redrawn.
bool MapBrowseScreen::moveChooser(bool towardZero) {
    const bool moved = chooser_.moveSelection(towardZero);
    if (moved) {
        repaint();
    }
    return moved;
}

// The first step is taken at once and the timer is armed for the following ones. A step that
// leaves the view pans instead and arms no repeat, so a held key does not go on pushing while the
// new map is on its way.
void MapBrowseScreen::arrowPressed(int32_t dx, int32_t dy, int32_t code) {
    const int32_t result = moveCursor(dx, dy);
    if (result == -1) {
        (void)panToCursor(true);
        return;
    }
    if (KeyRepeatTimer* timer = keyRepeatTimer(); timer != nullptr) {
        timer->setRepeatMode(kCursorRepeatMs, kFlagged);
        timer->start(code, kCursorRepeatMs, 0);
    }
}

// Phase 0 is the press, and the other phases are treated as the release. The running repeat is
// stopped on both, which is what ends a cursor movement when the key is let go.
void MapBrowseScreen::onUp(int32_t phase, int32_t) {
    stopRepeat();
    if (chooser_.isOpen()) {
        if (phase == 0) {
            (void)moveChooser(true);
            startRepeat(kRepeatUp, kChooserRepeatMs, kChooserRepeatMs);
        } else {
            restartPopupTimer();
        }
        return;
    }
    if (phase == 0) {
        arrowPressed(0, -1, kRepeatUp);
    }
}

void MapBrowseScreen::onDown(int32_t phase, int32_t) {
    stopRepeat();
    if (chooser_.isOpen()) {
        if (phase == 0) {
            (void)moveChooser(false);
            startRepeat(kRepeatDown, kChooserRepeatMs, kChooserRepeatMs);
        } else {
            restartPopupTimer();
        }
        return;
    }
    if (phase == 0) {
        arrowPressed(0, 1, kRepeatDown);
    }
}

void MapBrowseScreen::onLeft(int32_t phase, int32_t) {
    stopRepeat();
    if (!chooser_.isOpen() && phase == 0) {
        arrowPressed(-1, 0, kRepeatLeft);
    }
}

void MapBrowseScreen::onRight(int32_t phase, int32_t) {
    stopRepeat();
    if (!chooser_.isOpen() && phase == 0) {
        arrowPressed(1, 0, kRepeatRight);
    }
}

// Takes one more step for a held key. It answers 0 when the chooser could not move for an up or
// down key, or when the cursor left the view and the map was panned, and 1 after an ordinary step.
int32_t MapBrowseScreen::keyRepeated(int32_t key, int32_t) {
    if (chooser_.isOpen()) {
        if (key == kRepeatUp || key == kRepeatDown) {
            return moveChooser(key == kRepeatUp) ? 1 : 0;
        }
        return key == kRepeatLeft || key == kRepeatRight ? 0 : 1;
    }
    // Repeats go further than the first press. At scale 100, t is 2 * 125 / 100 = 2 and moveCursor
    // turns that into 2 pixels, against 1 for the press; at scale 200 it is 4 steps, or 8 pixels,
    // against 2.
    const int32_t t = (2 * (scale() + 25)) / 100;
    int32_t result = 0;
    switch (key) {
        case kRepeatRight:
            result = moveCursor(t, 0);
            break;
        case kRepeatLeft:
            result = moveCursor(-t, 0);
            break;
        case kRepeatDown:
            result = moveCursor(0, t);
            break;
        case kRepeatUp:
            result = moveCursor(0, -t);
            break;
        default:
            return 1;
    }
    // Inside the edge band the repeat interval drops from 200 to 50 ms, so the cursor soon reaches
    // the point where the map pans.
    if (result == 1) {
        if (KeyRepeatTimer* timer = keyRepeatTimer(); timer != nullptr) {
            timer->setRepeatMode(kNearEdgeRepeatMs, kSteady);
        }
    } else if (result == -1) {
        (void)panToCursor(true);
        return 0;
    }
    return 1;
}

int32_t MapBrowseScreen::selectHeld(int32_t, int32_t) {
    if (chooser_.isOpen()) {
        applyPopupChoice();
    }
    return 0;
}

void MapBrowseScreen::onSelect(int32_t phase, int32_t) {
    if (phase != 1) {
        return;
    }
    if (chooser_.isOpen()) {
        applyPopupChoice();
        return;
    }
    routeToSelection();
    setFollowing(false);
}

// The chooser, while open, swallows every key but Back, which goBack turns into closing it. With
// the chooser closed, '#' and '*' act on the press, while '0' and the edge keys act on the
// release.
void MapBrowseScreen::onKey(int32_t phase, int32_t code) {
    // The phone's back key acts on its release, as the Back command does.
    if (phase == 1 && code == SysCanvas::kKeyBack) {
        goBack();
        return;
    }
    const bool zoomKey = code == '#' || code == '*';
    if (chooser_.isOpen()) {
        if (!zoomKey) {
            stopRepeat();
        } else if (phase == 0) {
            (void)moveChooser(code == '#');
            startRepeat(code == '#' ? kRepeatUp : kRepeatDown, kChooserRepeatMs, kChooserRepeatMs);
        } else {
            // The release of the key that opened the chooser arrives here as well. It ends that
            // key's repeat and starts the idle wait.
            restartPopupTimer();
        }
        return;
    }
    if (phase == 0) {
        if (zoomKey) {
            openZoomChooser(code);
        } else {
            UiComponent::onKey(phase, code);
        }
        return;
    }
    if (code == '0') {
        handleCommand(3);
        return;
    }
    // Placing the cursor in the middle of an edge and panning from there moves the map by half a
    // view when the anchor is in the centre: '2' in a view 320 high shifts it by 160 pixels.
    // panToCursor switches following off itself, so these keys can return early.
    if (handler_.settings().edgeKeys() &&
        (code == '2' || code == '8' || code == '4' || code == '6')) {
        switch (code) {
            case '2':
                setCursor(viewWidth_ / 2, 0);
                break;
            case '8':
                setCursor(viewWidth_ / 2, viewHeight_);
                break;
            case '4':
                setCursor(0, viewHeight_ / 2);
                break;
            default:
                setCursor(viewWidth_, viewHeight_ / 2);
                break;
        }
        (void)panToCursor(true);
        return;
    }
    setFollowing(false);
    UiComponent::onKey(phase, code);
}

// Back closes an open chooser before it leaves the screen. In session states other than 0 and 5 it
// leads to the menu screen instead of the usual step back.
void MapBrowseScreen::goBack() {
    if (chooser_.isOpen()) {
        closePopup();
        return;
    }
    const int32_t state = session().mainLoopState;
    if (state != 0 && state != 5) {
        owner().showScreenConfirmed(kMenuScreen);
        return;
    }
    UiComponent::goBack();
}

// ---- The zoom chooser ----

void MapBrowseScreen::openZoomChooser(int32_t key) {
    if (chooser_.isOpen()) {
        return;
    }
    // The selection is brought in line first, because the level read below decides whether the
    // held key has anywhere left to go. '#' moves toward level 0, so at level 0 it gets no repeat.
    chooser_.syncSelection();
    rebuildCommands();
    refreshSoftKeys();
    const int32_t level = chooser_.selectedLevel();
    const bool in = key == '#';
    if ((in && level > 0) || (!in && level < PopupListPainter::kLevelCount)) {
        if (KeyRepeatTimer* timer = keyRepeatTimer(); timer != nullptr) {
            timer->setRepeatMode(kChooserRepeatMs, kSteady);
            timer->start(in ? kRepeatUp : kRepeatDown, kChooserFirstMs, kChooserRepeatMs);
        }
    }
    repaint();
}

// Opened by command, the chooser has no held key. The 0 counts as the '*' side in openZoomChooser
// and can arm a stepping repeat, so the timer is started again here with the chooser's own code.
void MapBrowseScreen::openPopup() {
    openZoomChooser(0);
    startRepeat(kRepeatChooser, kChooserOpenMs, kChooserOpenMs);
}

void MapBrowseScreen::closePopup() {
    stopRepeat();
    chooser_.close();
    rebuildCommands();
    refreshSoftKeys();
    repaint();
}

// Takes a point in view coordinates. With the view at 0, 30 and the chooser's left edge at 5, the
// point 12, 40 is tested as 7, 70.
bool MapBrowseScreen::chooserRowAt(int32_t x, int32_t y) {
    // The chooser hit-tests in screen rows and from its own left edge.
    return chooser_.rowAt(x + viewX_ - chooser_.x(), y + viewY_);
}

void MapBrowseScreen::applyPopupChoice() {
    // The level is read before the chooser closes, so the choice does not depend on what closing
    // does to the selection. Choosing the level already in use sends no request.
    const int32_t level = chooser_.selectedLevel();
    closePopup();
    if (level == handler_.zoomLevelForTarget()) {
        return;
    }
    // While following, the zoom is centred on the position so that it stays in sight. A negative
    // positionX_ means that no position has been placed yet, and then the view's centre is used.
    if (following() && positionX_ >= 0) {
        (void)recentre(positionX_, positionY_, level);
    } else {
        (void)recentre(viewWidth_ / 2, viewHeight_ / 2, level);
    }
}

// ---- Following the position ----

void MapBrowseScreen::setFollowPosition(bool on) {
    setFollowing(on);
    if (!on) {
        return;
    }
    if (!owner().getCurrentFix(NavigationHandler::kFixMaxAgeSeconds, false, 1)) {
        setFollowing(false);
    }
    if (handler_.viewFromPosition() == NavigationHandler::kStateSent) {
        statusStep();
    }
}

// Chooses how many levels to zoom out when the position nears the edge t milliseconds after the
// last recentring. Each level counts as doubling that time, until it reaches about 9.1 seconds.
// For t = 3000 the value goes to 6000 and then 12000, so the answer is 2; for 9500 it is 0. The
// cap kLastLevel ends the loop for very small t.
int32_t MapBrowseScreen::zoomOutLevels(int64_t t) {
    // Counted in integers: x x 1.1 < 10000 is x x 11 < 100000. A recentring right after the
    // last one (or a clock set back) has t of 0 or less, which would never double out.
    int64_t x = std::max<int64_t>(t, 1);
    int32_t k = 0;
    while (x * 11 < 100000 && k < kLastLevel) {
        x *= 2;
        ++k;
    }
    return k;
}

void MapBrowseScreen::onForwardedEvent(int32_t, int32_t) {
    if (!following()) {
        return;
    }
    int32_t x = positionX_;
    int32_t y = positionY_;
    const int32_t result = handler_.latestFixOnView(x, y);
    onPosition(result, x, y);
}

// Remembers where the position mark stands and repaints its old and new boxes if it moved. With a
// mark 15 pixels wide, if that is the larger size, w is 17 and the box starts 8 pixels left of x.
// The first position has no old box, so nothing is repainted for it.
void MapBrowseScreen::trackPositionMark(int32_t x, int32_t y) {
    const MapObject& mark = *fixed_[4];
    const int32_t w = std::max<int32_t>(mark.width, percent(9, 50)) + 2;
    const int32_t h = std::max<int32_t>(mark.height, percent(9, 50)) + 2;
    const std::array<int32_t, 4> box{viewX_ + x - w / 2, viewY_ + y - h / 2, w, h};
    if (positionX_ >= 0 && box != positionBox_) {
        repaintArea(positionBox_[0], positionBox_[1], positionBox_[2], positionBox_[3]);
        repaintArea(box[0], box[1], box[2], box[3]);
    }
    positionBox_ = box;
    positionX_ = x;
    positionY_ = y;
}

// Decides for one position event whether the map must move. Result 0 reuses the last point as long
// as the last fix is not too old, and -1 ends following. Other results bring a new point, and -2
// among them asks for a new view even when the point is central.
void MapBrowseScreen::onPosition(int32_t result, int32_t x, int32_t y) {
    if (result == 0) {
        const std::optional<GpsFix>& fix = session().lastFix;
        const bool stale =
            !fix || fix->stamp == GpsFix::kNoValue || int64_t{uptime()} - fix->stamp > kFixLostMs;
        if (stale) {
            setFollowing(false);
            return;
        }
        x = positionX_;
        y = positionY_;
    } else if (result == -1) {
        setFollowing(false);
        return;
    } else {
        trackPositionMark(x, y);
    }
    // A requested map has not arrived yet, so moving again would work from an outdated view. This
    // test stands before the skip, so that a position arriving meanwhile does not use the skip up.
    if (busy_) {
        return;
    }
    if (skipNext_) {
        skipNext_ = false;
        return;
    }
    // The map is left alone while the position is at least a fifth of the view away from each
    // edge. In a view of 240 by 320 that is x from 48 to 192 and y from 64 to 256.
    const int32_t mx = (20 * viewWidth_) / 100;
    const int32_t my = (20 * viewHeight_) / 100;
    const bool central = x >= mx && x <= viewWidth_ - mx && y >= my && y <= viewHeight_ - my;
    if (result != -2 && central) {
        return;
    }
    const int64_t t = int64_t{uptime()} - lastRecentre_;
    if (t >= kNewViewMs) {
        (void)handler_.viewFromPosition();
    } else {
        // The position reached the margin soon after the last recentring, so it is moving fast for
        // this scale. Zooming out makes the next view last longer, and kLastLevel bounds the sum.
        const int32_t zoom = std::min(handler_.zoomLevelForTarget() + zoomOutLevels(t), kLastLevel);
        (void)recentre(x, y, zoom);
    }
    repaint();
    // Holds further recentring back until selectAtCursor or handleViewEvent clears the flag.
    busy_ = true;
}

// ---- Objects ----

void MapBrowseScreen::clearObjects() {
    // The selection may point into either list, so it goes first. Fixed objects are merely hidden,
    // because their slots must stay filled for access by kind.
    selected_ = nullptr;
    places_.clear();
    picked_.clear();
    for (auto& object : fixed_) {
        object->visible = 0;
    }
}

void MapBrowseScreen::refresh() { clearObjects(); }

// The object is hidden first and shown again only if its location is set and can be projected, so
// a removed or distant point does not linger at its old place.
void MapBrowseScreen::placeFixed(int32_t kind, const Location* location) {
    MapObject& object = *fixed_[static_cast<size_t>(kind)];
    object.visible = 0;
    if (location == nullptr || location->latitude == Location::kUnset) {
        return;
    }
    MapViewProjection projection = handler_.projection();
    if (!projection.mapToScreen(location->latitude, location->longitude, 0)) {
        return;
    }
    object.visible = 1;
    object.centreX = static_cast<int16_t>(projection.lastPoint()[0]);
    object.centreY = static_cast<int16_t>(projection.lastPoint()[1]);
}

// Rebuilds the markers from the handler's current view. Both lists are made anew, so pointers to
// their old objects become invalid and the selection is dropped; a caller that wants one must
// search again. The fixed objects are placed again in their own slots.
void MapBrowseScreen::rebuildObjects() {
    selected_ = nullptr;
    places_.clear();
    picked_.clear();
    const int32_t size = percent(9, 50);
    MapViewProjection projection = handler_.projection();
    auto add = [&](std::vector<std::unique_ptr<MapObject>>& list, int8_t kind,
                   SharedRef<Location> location) {
        if (!location || !projection.mapToScreen(location->latitude, location->longitude, 0)) {
            return;
        }
        auto object = std::make_unique<MapObject>();
        object->kind = kind;
        object->visible = 1;
        object->centreX = static_cast<int16_t>(projection.lastPoint()[0]);
        object->centreY = static_cast<int16_t>(projection.lastPoint()[1]);
        object->width = static_cast<int16_t>(size);
        object->height = static_cast<int16_t>(size);
        object->name = location->titleText(true);
        object->location = std::move(location);
        list.push_back(std::move(object));
    };
    const int32_t shown = handler_.shownRecord();
    if (handler_.holdsView(shown)) {
        for (const auto& place : handler_.record(shown).locations()) {
            // Places are cloned, so these markers do not depend on the record's own objects.
            // Picked objects below share the handler's location instead, so changing one here
            // would change it there.
            add(places_, kKindPlace, SharedRef<Location>(place->clone()));
        }
    }
    for (const SharedRef<Location>& object : handler_.objects()) {
        add(picked_, kKindPicked, object);
    }
    placeFixed(1, session().origin.get());
    placeFixed(2, session().destination.get());
    placeFixed(3, handler_.marked().get());
    MapObject& position = *fixed_[4];
    position.visible = 0;
    // The projection's last point is read right after this call, so no other projection may come
    // in between. Answer 1 shows the mark plainly, 0 shows it with a question mark, and other
    // answers leave it hidden.
    const int32_t where = handler_.positionOnView();
    if (where == 1 || where == 0) {
        position.visible = where == 1 ? 1 : 2;
        position.centreX = static_cast<int16_t>(handler_.projection().lastPoint()[0]);
        position.centreY = static_cast<int16_t>(handler_.projection().lastPoint()[1]);
    }
    for (auto& object : fixed_) {
        if (object->image) {
            object->width = static_cast<int16_t>(object->image->getWidth());
            object->height = static_cast<int16_t>(object->image->getHeight());
        } else if (object->width == 0) {
            object->width = static_cast<int16_t>(size);
            object->height = static_cast<int16_t>(size);
        }
    }
}

// Finds the object whose box, widened by margin on each side, holds the point. Places come before
// picked objects and those before the fixed ones, and the first hit wins. The position mark, kind
// 4, cannot be selected.
MapObject* MapBrowseScreen::objectAt(int32_t x, int32_t y, int32_t margin) const {
    auto hit = [&](const MapObject& object) {
        if (object.visible == 0) {
            return false;
        }
        int32_t left = 0;
        int32_t top = 0;
        if (object.isPin()) {
            // A pin is drawn up and to the right of its point, so its box must match the offset in
            // drawObject. Clearing the lowest bit equals twice the halved height used there: for a
            // height of 15 both give 14.
            left = object.centreX - 2 - margin;
            top = object.centreY - (object.height & ~1) + 2 - margin;
        } else {
            left = object.centreX - (object.width >> 1) - margin;
            top = object.centreY - (object.height >> 1) - margin;
        }
        return x >= left && x < left + object.width + 2 * margin && y >= top &&
               y < top + object.height + 2 * margin;
    };
    for (const auto* list : {&places_, &picked_}) {
        for (const auto& object : *list) {
            if (hit(*object)) {
                return object.get();
            }
        }
    }
    for (const auto& object : fixed_) {
        if (object->kind < 4 && hit(*object)) {
            return object.get();
        }
    }
    return nullptr;
}

// Starts afresh on a new view with the cursor in its middle, and selects what lies there. The
// change mark is cleared before the rebuild. The time stored here is what onPosition measures from
// when it chooses how far to zoom out.
void MapBrowseScreen::selectAtCursor() {
    cursorMode_ = 0;
    cursorX_ = anchorX_ = viewWidth_ / 2;
    cursorY_ = anchorY_ = viewHeight_ / 2;
    handler_.clearObjectsChanged();
    cursorLocation_ = handler_.locationAt(cursorX_, cursorY_);
    if (handler_.hasObjects()) {
        rebuildObjects();
        selected_ = objectAt(cursorX_, cursorY_, hitMargin());
        setStatusMessage(selected_, true);
    }
    busy_ = false;
    skipNext_ = true;
    lastRecentre_ = uptime();
}

// Gives the selected object's place, or else the point under the cursor. Selected fixed objects
// carry no location, so they take the second way too. The result can be null, and an untitled
// point receives a general label.
SharedRef<Location> MapBrowseScreen::selectionLocation() const {
    if (selected_ != nullptr && selected_->location) {
        return selected_->location;
    }
    SharedRef<Location> point = handler_.locationAt(cursorX_, cursorY_);
    if (point && point->title.length() == 0) {
        point->title = owner().textTable().getText(kTextPoint);
    }
    return point;
}

void MapBrowseScreen::routeToSelection() {
    if (SharedRef<Location> target = selectionLocation()) {
        handler_.openRoutePlanning(target);
    }
    setFollowing(false);
}

void MapBrowseScreen::showSelectedObject() {
    // Only a real object's place goes into the recent locations; a bare point under the cursor is
    // shown without being remembered.
    if (selected_ != nullptr && selected_->location) {
        if (auto* search =
                dynamic_cast<AddressSearchHandler*>(owner().createHandler(kAddressSearchHandler))) {
            search->addRecentLocation(selected_->location);
        }
    }
    const SharedRef<Location> place = selectionLocation();
    if (!place) {
        handler_.showMessage(kTextNoLocation, 0);
        return;
    }
    // The label goes on a copy: a picked object's place is the handler's own, and it keeps its
    // name for the other commands.
    SharedRef<Location> shown(place->clone());
    shown->title = owner().textTable().getText(kTextPoint);
    handler_.showPlace(shown);
}

// ---- The status line ----

Font* MapBrowseScreen::statusFont() const { return font(); }

// Leaves a margin on both sides, at scale 100 two pixels each, so 240 becomes 236. If soft key
// labels share the line, the wider of the two is taken off as well. The result does not go below
// 0.
int32_t MapBrowseScreen::statusWidth() const {
    int32_t available = width() - 2 * ((2 * (scale() + 25)) / 100);
    if (owner().uiConfig().softKeyLabelsInTitle()) {
        if (const CanvasBar* bar = barInUse(); bar != nullptr) {
            available -= std::max(bar->labelWidth(0), bar->labelWidth(1));
        }
    }
    return std::max(available, 0);
}

void MapBrowseScreen::wrapLines(WrappedText& lines, const String& text) {
    lines.setText(text);
    if (text.length() > 0) {
        (void)owner().textFormatter().wrapText(lines, statusFont(), kStatusLines, statusWidth(),
                                               false);
    }
}

void MapBrowseScreen::setSize(int32_t width, int32_t height) {
    // The base class must take the new size first, because statusWidth reads width() when both
    // texts are wrapped again.
    UiComponent::setSize(width, height);
    wrapLines(statusLines_, status_);
    wrapLines(titleLines_, titleLine_);
}

// Serves two separate lines. Without show it ignores the object and renews the title line from the
// current record. With show it sets the status line for the object and starts the timer that
// clears it.
void MapBrowseScreen::setStatusMessage(const MapObject* object, bool show) {
    if (!show) {
        const int32_t current = handler_.currentRecord();
        // The conditional yields a temporary String, and binding it to this const reference keeps
        // it alive to the end of the block.
        const String& name =
            handler_.holdsView(current) ? handler_.record(current).name() : String();
        titleLine_ = name.length() > 0 ? name : owner().textTable().getText(kTextNoRecord);
        wrapLines(titleLines_, titleLine_);
        return;
    }
    Scheduler& scheduler = owner().scheduler();
    // The old timer is stopped first, so that it cannot wipe the text set below. No object, or a
    // fixed one, clears the line at once and needs no timer.
    scheduler.cancelTimer(&statusTimer_);
    if (object == nullptr || object->kind < kKindPlace) {
        status_ = String(u"");
        statusPending_ = false;
        wrapLines(statusLines_, status_);
        return;
    }
    const Location* location = object->location.get();
    // Only the two described kinds give a text. Other places leave the line empty, although the
    // timer is still armed.
    status_ = location != nullptr &&
                      (location->kind == kDescribedKindA || location->kind == kDescribedKindB)
                  ? location->titleText(true)
                  : String(u"");
    wrapLines(statusLines_, status_);
    statusPending_ = true;
    (void)scheduler.armTimer(&statusTimer_);
}

int32_t MapBrowseScreen::onTimer(int32_t) {
    status_ = String(u"");
    statusLines_.clearText();
    statusPending_ = false;
    if (isShown()) {
        repaint();
    }
    return 0;
}

// Passes false for show, so the selection plays no part and just the title line is renewed.
void MapBrowseScreen::statusStep() { setStatusMessage(selected_, false); }

// ---- Commands and events ----

SharedRef<Location> MapBrowseScreen::makePointLocation(int32_t latitude, int32_t longitude) const {
    return handler_.pointLocation(latitude, longitude);
}

// Runs a command by number. The result is 0 except for command 1, which passes on the handler's
// answer; unknown numbers do nothing.
int32_t MapBrowseScreen::handleCommand(int32_t command) {
    switch (command) {
        case 0:
            openPopup();
            break;
        case 1:
            cursorLocation_ = locationAtCentre();
            return handler_.pickPoint(viewWidth_ / 2, viewHeight_ / 2);
        case 2:
            showSelectedObject();
            break;
        case 3:
            setFollowPosition(true);
            refreshSoftKeys();
            break;
        case 4:
            if (SharedRef<Location> place = selectionLocation()) {
                const String text = selected_ != nullptr && selected_->name.length() > 0
                                        ? selected_->name
                                        : owner().textTable().getText(kTextPoint);
                handler_.sendLocationSms(place, text);
            }
            break;
        case 5:
            handler_.addToAddressBook(selectionLocation());
            break;
        case 6:
            // The list owns the selected place, so the pointer must go before the list is cleared.
            // A selected picked object lives in the other list and stays selected.
            if (selected_ != nullptr && selected_->kind == kKindPlace) {
                selected_ = nullptr;
            }
            places_.clear();
            refreshSoftKeys();
            break;
        case 7:
            handler_.showUpdateScreen();
            break;
        case 8:
            handler_.requestRouteUpdate();
            break;
        default:
            break;
    }
    return 0;
}

// Takes the event left for this screen and acts on it: 1 and 4 remove the objects, 2 rebuilds them
// and 3 zooms by the handler's step around the cursor. Since onShow runs it each time, following
// survives a show only with code 4.
void MapBrowseScreen::handleViewEvent() {
    const int32_t code = handler_.takePendingEvent();
    if (code == 1 || code == 4) {
        clearObjects();
    } else if (code == 2) {
        rebuildObjects();
    } else if (code == 3) {
        (void)recentre(-1, -1, handler_.zoomLevelForTarget() + handler_.zoomStep());
    }
    statusStep();
    busy_ = false;
    skipNext_ = true;
    setFollowing(code == 4);
}

void MapBrowseScreen::onShow() { handleViewEvent(); }

void MapBrowseScreen::onUpdate() {
    // A failed request with a message goes first; changed objects are then not rebuilt in this
    // update.
    if (handler_.requestState() == NavigationHandler::kStateFailed &&
        handler_.messageText().length() > 0) {
        handler_.showMessage(-1, 0);
    } else if (handler_.objectsChanged()) {
        rebuildObjects();
    }
    repaint();
}

// ---- Painting ----

void MapBrowseScreen::drawObject(Graphics& graphics, const MapObject& object) const {
    const int32_t w = object.width;
    const int32_t h = object.height;
    const int32_t left = object.centreX - (w >> 1);
    const int32_t top = object.centreY - (h >> 1);
    // The test is made in view coordinates, before the view's origin is added, and skips objects
    // that lie wholly outside.
    if (!(left < viewWidth_ + w && left + w > 0 && top < viewHeight_ + h && top + h > 0)) {
        return;
    }
    const int32_t x = left + viewX_;
    const int32_t y = top + viewY_;
    if (!object.image) {
        if (object.kind == 0) {
            graphics.setColor(kCrossColour);
            // Three copies shifted sideways by one pixel make the cross thicker.
            for (const int32_t d : {0, 1, -1}) {
                graphics.drawLine(x - 1 + d, y - 1, x + w + d, y + h);
                graphics.drawLine(x - 1 + d, y + h, x + w + d, y - 1);
            }
        } else {
            const int32_t bits = object.kind & 3;
            // The two lowest bits of the kind pick the colour: kind 1 is blue, 2 green and 3 red,
            // while kind 4 has both bits clear and is blue again.
            graphics.setColor(bits == 3 ? 0xfa0000 : bits == 2 ? 0x00fa00 : 0x0000fa);
            graphics.fillRect(x, y, w, h);
        }
    } else if (object.isPin()) {
        graphics.drawImage(object.image.get(), x + (w >> 1) - 2, y - (h >> 1) + 2, 0);
    } else {
        graphics.drawImage(object.image.get(), x, y, 0);
    }
    if (object.kind == 4 && object.visible == 2) {
        graphics.setColor(0x000000);
        graphics.drawChar(u'?', object.centreX + viewX_, object.centreY + viewY_, 33);
    }
}

// Draws four arrow heads around the cursor and leaves the middle free, so the map point stays
// visible. With a = 9 and a spacing of 3, gap is 7 and half is 4: the right head has its tip at cx
// + 3 and its base at cx + 11. A larger head needs a larger reach in moveCursor, or traces remain
// after a move.
void MapBrowseScreen::drawCursor(Graphics& graphics) const {
    const int32_t a = percent(9, 50);
    const int32_t gap = percent(3, 50) + a / 2;
    const int32_t cx = viewX_ + cursorX_;
    const int32_t cy = viewY_ + cursorY_;
    const int32_t half = a / 2;
    // Each head points at the cursor from its side: right, left, below, above.
    const std::array<std::array<int32_t, 6>, 4> heads{{
        {cx + gap - half, cy, cx + gap + half, cy - half, cx + gap + half, cy + half},
        {cx - gap + half, cy, cx - gap - half, cy - half, cx - gap - half, cy + half},
        {cx, cy + gap - half, cx - half, cy + gap + half, cx + half, cy + gap + half},
        {cx, cy - gap + half, cx - half, cy - gap - half, cx + half, cy - gap - half},
    }};
    for (const auto& p : heads) {
        graphics.setColor(kCursorFill);
        graphics.fillTriangle(p[0], p[1], p[2], p[3], p[4], p[5]);
        graphics.setColor(kCursorOutline);
        graphics.drawLine(p[0], p[1], p[2], p[3]);
        graphics.drawLine(p[2], p[3], p[4], p[5]);
        graphics.drawLine(p[4], p[5], p[0], p[1]);
    }
}

void MapBrowseScreen::paintBody(Graphics& graphics) {
    if (const SharedRef<Image>& picture = handler_.picture(); picture) {
        graphics.drawImage(picture.get(), viewX_, viewY_, 0);
    }
    // The lists are drawn backwards, so an earlier entry covers a later one, which agrees with
    // objectAt taking the first hit. The selected object is left out here and drawn after all the
    // others.
    for (const auto* list : {&picked_, &places_}) {
        for (auto it = list->rbegin(); it != list->rend(); ++it) {
            if ((*it)->visible != 0 && it->get() != selected_) {
                drawObject(graphics, **it);
            }
        }
    }
    for (auto it = fixed_.rbegin(); it != fixed_.rend(); ++it) {
        if ((*it)->visible != 0 && it->get() != selected_) {
            drawObject(graphics, **it);
        }
    }
    if (selected_ != nullptr) {
        drawObject(graphics, *selected_);
        const int32_t left = viewX_ + selected_->centreX - (selected_->width >> 1);
        const int32_t top = viewY_ + selected_->centreY - (selected_->height >> 1);
        graphics.setColor(kCursorFill);
        graphics.drawRect(left - 1, top - 1, selected_->width + 1, selected_->height + 1);
        graphics.drawRect(left - 2, top - 2, selected_->width + 3, selected_->height + 3);
    }
    if (cursorShown_) {
        drawCursor(graphics);
    }
    // The status lines stand on the view's bottom edge; the title lines are the subclasses'
    // to show in their title area.
    if (Font* font = statusFont(); font != nullptr && statusLines_.rewind()) {
        const int32_t pad = (2 * (scale() + 25)) / 100;
        // y is the bottom of the first line, chosen so that the last one ends just above the
        // view's edge. With two lines of height 14, a view bottom at 300 and a pad of 2, they
        // stand at 284 and 298.
        int32_t y = viewY_ + viewHeight_ - pad - (statusLines_.lineCount() - 1) * font->getHeight();
        graphics.setFont(font);
        graphics.setColor(kCursorFill);
        while (statusLines_.drawNextLine(graphics, viewX_ + pad, y,
                                         Graphics::kLeft | Graphics::kBottom) == 0) {
            y += font->getHeight();
        }
    }
    if (chooser_.isOpen()) {
        chooser_.paint(graphics);
    }
    // The order is top, left, right, bottom. It must agree with kEdgeAnchors and with the index
    // given to setEdgeLabel.
    const std::array<std::array<int32_t, 2>, 4> edges{{
        {viewX_ + viewWidth_ / 2, viewY_},
        {viewX_, viewY_ + viewHeight_ / 2},
        {viewX_ + viewWidth_, viewY_ + viewHeight_ / 2},
        {viewX_ + viewWidth_ / 2, viewY_ + viewHeight_},
    }};
    for (size_t i = 0; i < edges.size(); ++i) {
        paintEdgeLabel(graphics, static_cast<int32_t>(i), kEdgeAnchors[i], edges[i][0],
                       edges[i][1]);
    }
}

// An index out of range is ignored, and an empty text hides the label, since paintEdgeLabel skips
// it.
void MapBrowseScreen::setEdgeLabel(int32_t index, const String& text) {
    if (index >= 0 && index < static_cast<int32_t>(edgeLabels_.size())) {
        edgeLabels_[static_cast<size_t>(index)] = text;
    }
}

void MapBrowseScreen::paintEdgeLabel(Graphics& graphics, int32_t index, int32_t anchor, int32_t x,
                                     int32_t y) {
    const String& text = edgeLabels_[static_cast<size_t>(index)];
    Font* font = statusFont();
    if (font == nullptr || text.length() == 0) {
        return;
    }
    graphics.setFont(font);
    graphics.setColor(kCursorFill);
    graphics.drawString(text, x, y, anchor);
}

}  // namespace kelvor
