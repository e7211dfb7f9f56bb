// The soft-key bar as the canvas, the screens and the painter use it. The canvas builds its
// default bar through CanvasWidgets; a screen may bring its own.
#pragma once

#include <cstdint>

#include "foundation/PtrArray.h"

namespace kelvor {

class Command;
class Graphics;
class NavigatorCore;
class SysCanvas;

class CanvasBar {
public:
    virtual ~CanvasBar() = default;

    virtual void init(NavigatorCore& core, SysCanvas& canvas) = 0;
    virtual void setSize(int32_t width, int32_t height) = 0;
    virtual int32_t height() const = 0;
    // Rows: the top edge of the bar, and whether it is placed at the top of the canvas.
    virtual int32_t top() const = 0;
    virtual bool isPlacedAtTop() const = 0;
    virtual bool isHidden() const = 0;
    // Whether the command menu opens at the right edge of the screen (else at the left).
    virtual bool opensMenuAtRight() const { return false; }
    // Width of the left (0) or right (1) label.
    virtual int32_t labelWidth(int32_t index) const = 0;
    virtual void setSoftKeyValues(int32_t first, int32_t second) = 0;
    // Forgets the pressed key, the pressed area and the highlight.
    virtual void resetInteraction() = 0;
    virtual void clearKeyHighlight() = 0;
    virtual bool isActive() const = 0;
    // Whether the bar takes the key event (type 0 press, 1 release) or the pointer point.
    virtual bool takesKey(int32_t type, int32_t code) = 0;
    virtual bool hitTest(int32_t x, int32_t y) = 0;
    // The command an event chooses; null for none.
    virtual Command* keyPressed(int32_t code) = 0;
    virtual Command* keyReleased(int32_t code) = 0;
    virtual Command* pointerPressed(int32_t x, int32_t y) = 0;
    virtual Command* pointerReleased(int32_t x, int32_t y) = 0;
    virtual void setNormalMode() = 0;
    virtual void setMenuMode() = 0;
    // The popup's own key: command, or the cancel command when null.
    virtual void setPopupMode(int32_t timeoutMs, Command* command) = 0;
    virtual bool isPopupMode() const = 0;
    // Layout from the negative command, the listed commands and the screen's menu value.
    virtual void layout(Command* negative, int32_t count, const PtrArray<Command>& commands,
                        int32_t menuValue) = 0;
    // The menu's layout result, the two soft-key commands and the two soft-key flags.
    virtual void setCommands(int32_t menuResult, Command* select, Command* negative, bool allowed,
                             bool shown) = 0;
    // Whether a paint with the menu open must repaint the whole surface.
    virtual bool wantsFullRepaint() const = 0;
    virtual void paint(Graphics& graphics) = 0;
    // The three icon states that the core shows on the bar (slot 0..2).
    virtual void setIconState(int32_t slot, int32_t value) = 0;
    // What list screens tell the bar; a bar that shows neither paging labels nor an entry
    // mode ignores them.
    // The paging labels: 2 enabled, 1 disabled (backward, then forward).
    virtual void setPagingLabels(int32_t backward, int32_t forward) {
        (void)backward;
        (void)forward;
    }
    // 2 while an entry line is focused (and no hardware keyboard exists), else 1.
    virtual void setEntryMode(int32_t mode) { (void)mode; }
};

}  // namespace kelvor
