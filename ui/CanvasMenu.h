// The command menu as the canvas, the screens and the painter use it. The canvas builds its
// default menu through CanvasWidgets; a screen may bring its own.
#pragma once

#include <cstdint>

#include "foundation/PtrArray.h"

namespace kelvor {

class Command;
class Graphics;
class KeyRepeatTimer;
class NavigatorCore;
class SysCanvas;
class UiComponent;

class CanvasMenu {
public:
    virtual ~CanvasMenu() = default;

    virtual void init(NavigatorCore& core, SysCanvas& canvas) = 0;
    virtual void attach(UiComponent* screen) = 0;
    virtual void setKeyRepeatTimer(KeyRepeatTimer* timer) = 0;
    // Lays the entries out from the commands; the result goes to the bar.
    virtual int32_t layout(int32_t count, const PtrArray<Command>& commands) = 0;
    virtual void open() = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    virtual bool isDisabled() const = 0;
    virtual void setDisabled(bool disabled) = 0;
    // Whether the open menu covers the whole canvas.
    virtual bool isFullScreen() const = 0;
    virtual int32_t x() const = 0;
    virtual int32_t y() const = 0;
    virtual int32_t width() const = 0;
    virtual int32_t height() const = 0;
    virtual bool contains(int32_t x, int32_t y) const = 0;
    // The command an event chooses; null for none.
    virtual Command* keyPressed(int32_t code) = 0;
    virtual Command* keyReleased(int32_t code) = 0;
    virtual Command* pointerPressed(int32_t x, int32_t y) = 0;
    virtual Command* pointerReleased(int32_t x, int32_t y) = 0;
    virtual Command* pointerDragged(int32_t x, int32_t y) = 0;
    virtual Command* selectedCommand() const = 0;
    virtual void paint(Graphics& graphics) = 0;
};

}  // namespace kelvor
