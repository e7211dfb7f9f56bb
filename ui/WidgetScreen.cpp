/*
 * Routes pointer and key input to a list of widgets and paints them over the base component. A
 * pointer press finds a widget by hit test, focuses it and records it as pressed; later drags,
 * releases and cancels go to that recorded widget. Keys work through the focused index instead.
 * Subclasses react through the onWidget and onFocusChanged hooks, which do nothing here.
 */
#include "ui/WidgetScreen.h"

#include "ui/SysCanvas.h"
#include "ui/UiElement.h"

namespace kelvor {

WidgetScreen::WidgetScreen(NavigatorCore& owner, int32_t screenId) : UiComponent(owner, screenId) {}

WidgetScreen::~WidgetScreen() = default;

int32_t WidgetScreen::addWidget(UiElement* widget) {
    // Room is added four slots at a time, when the list is full. The returned index is the count
    // before the append, so the first widget gets 0.
    if (widgetCount_ >= widgets_.capacity()) {
        widgets_.ensureCapacity(widgets_.capacity() + kWidgetGrowth);
    }
    widgets_.set(widgetCount_, widget);
    return widgetCount_++;
}

bool WidgetScreen::isLive(const UiElement& widget) {
    return !widget.isHidden() && !widget.isDisabled();
}

// Searches in the order of adding, so the lowest index wins where widgets overlap. Null slots and
// hidden or disabled widgets are passed over.
int32_t WidgetScreen::widgetAt(int32_t x, int32_t y, int32_t skip) const {
    for (int32_t i = 0; i < widgetCount_; ++i) {
        const UiElement* w = widgets_.get(i);
        if (i != skip && w != nullptr && isLive(*w) && w->contains(x, y)) {
            return i;
        }
    }
    return kNone;
}

// The index must name a non-null widget, as widgetAt ensures. Focus moves before the press hook
// runs, and pressed_ changes after it, so the hook still sees the previous pressed index. A
// kNoFocus widget is pressed without taking the focus.
void WidgetScreen::press(int32_t index, int32_t x, int32_t y) {
    UiElement& w = *widgets_.get(index);
    (void)focusWidget(index, 1);
    onWidgetPressed(w, index, x - w.left(), y - w.top());
    pressed_ = index;
}

void WidgetScreen::paint(Graphics& graphics) {
    UiComponent::paint(graphics);
    paintWidgets(graphics);
}

void WidgetScreen::pointerPressed(int32_t x, int32_t y) {
    const int32_t index = widgetAt(x, y, kNone);
    if (index != kNone) {
        press(index, x, y);
    }
}

void WidgetScreen::pointerReleased(int32_t x, int32_t y) {
    UiElement* w = widgets_.get(pressed_);
    if (w != nullptr && w->contains(x, y)) {
        // The hook receives the focused index, which can differ from the pressed one, for example
        // when the pressed widget has kNoFocus.
        onWidgetReleased(*w, focused_, x - w->left(), y - w->top());
    }
}

bool WidgetScreen::pointerDragged(int32_t x, int32_t y) {
    UiElement* w = widgets_.get(pressed_);
    if (w == nullptr) {
        return false;
    }
    if (w->contains(x, y)) {
        onWidgetDragged(*w, focused_, x - w->left(), y - w->top());
        return true;
    }
    // Sliding off the pressed widget cancels it and hands the press to a live widget under the
    // point. Dragging from widget 2 to widget 3 calls the cancel hook for 2, then focuses and
    // presses 3, and returns true; over blank space the result is false.
    const int32_t old = pressed_;
    onWidgetCancelled(*w, old);
    pressed_ = kNone;
    const int32_t index = widgetAt(x, y, old);
    if (index != kNone) {
        press(index, x, y);
    }
    return pressed_ != kNone;
}

void WidgetScreen::pointerCancelled() {
    if (UiElement* w = widgets_.get(pressed_); w != nullptr) {
        onWidgetCancelled(*w, pressed_);
    }
    pressed_ = kNone;
}

void WidgetScreen::onUp(int32_t phase, int32_t key) {
    (void)key;
    // Only phase 0 moves the focus, so one key stroke with several phases gives one step. Without
    // widget navigation the key is ignored here, while left and right go to the base class.
    if (widgetNavigation_ && phase == 0) {
        moveFocus(false);
    }
}

void WidgetScreen::onDown(int32_t phase, int32_t key) {
    (void)key;
    if (widgetNavigation_ && phase == 0) {
        moveFocus(true);
    }
}

void WidgetScreen::onLeft(int32_t phase, int32_t key) {
    if (!widgetNavigation_) {
        UiComponent::onLeft(phase, key);
    } else if (phase == 0) {
        moveFocus(false);
    }
}

void WidgetScreen::onRight(int32_t phase, int32_t key) {
    if (!widgetNavigation_) {
        UiComponent::onRight(phase, key);
    } else if (phase == 0) {
        moveFocus(true);
    }
}

void WidgetScreen::onSelect(int32_t phase, int32_t key) {
    (void)key;
    UiElement* w = widgets_.get(focused_);
    // Focus can rest on a widget that has since been hidden or disabled, so liveness is tested
    // again before a hook is called.
    if (w == nullptr || !isLive(*w)) {
        return;
    }
    if (phase == 0) {
        // A key has no pointer position, so -1, -1 stands in for the offsets. pressed_ is left
        // alone.
        onWidgetPressed(*w, focused_, -1, -1);
    } else {
        onWidgetReleased(*w, focused_, -1, -1);
    }
}

bool WidgetScreen::focusWidget(int32_t index, int32_t cause) {
    if (index >= 0 && index < widgetCount_) {
        const UiElement* w = widgets_.get(index);
        if (index == focused_ || w == nullptr || w->hasFlag(UiElement::kNoFocus)) {
            return true;
        }
        // The hook runs before focused_ is updated, so focusedIndex() still gives the old index
        // inside it.
        onFocusChanged(focused_, index, cause);
        focused_ = index;
        return true;
    }
    if (focused_ != kNone) {
        onFocusChanged(focused_, kNone, cause);
    }
    focused_ = kNone;
    return false;
}

void WidgetScreen::moveFocus(bool forward) {
    if (widgetCount_ < 2) {
        return;
    }
    const bool fromNone = focused_ < 0 || focused_ >= widgetCount_;
    // With no focus, the start lies just outside the list, so the first step lands on widget 0
    // going forward or on the last one going back. With focus on 1 of 3 widgets, forward tries 2,
    // 0, then 1.
    int32_t index = fromNone ? (forward ? kNone : widgetCount_) : focused_;
    // Each widget is visited at most once; the start counts when it was focused.
    for (int32_t step = 0; step < widgetCount_; ++step) {
        index += forward ? 1 : -1;
        if (index >= widgetCount_) {
            if (fromNone) {
                break;
            }
            index = 0;
        } else if (index < 0) {
            index = widgetCount_ - 1;
        }
        const UiElement* w = widgets_.get(index);
        if (w != nullptr && isLive(*w) && !w->hasFlag(UiElement::kNoFocus)) {
            (void)focusWidget(index, 0);
            return;
        }
    }
    (void)focusWidget(kNone, 0);
}

void WidgetScreen::paintWidgets(Graphics& graphics) {
    for (int32_t i = 0; i < widgetCount_; ++i) {
        UiElement* w = widgets_.get(i);
        // Disabled widgets are still painted; only hidden and unpainted ones are left out.
        if (w != nullptr && !w->isHidden() && !w->isUnpainted()) {
            w->paint(graphics, i == focused_);
        }
    }
}

void WidgetScreen::repaintWidget(const UiElement& widget) {
    if (SysCanvas* c = canvas(); c != nullptr) {
        (void)c->repaintRect(widget.left(), widget.top(), widget.width(), widget.height());
    }
}

void WidgetScreen::onWidgetPressed(UiElement& widget, int32_t index, int32_t dx, int32_t dy) {
    (void)widget;
    (void)index;
    (void)dx;
    (void)dy;
}

void WidgetScreen::onWidgetReleased(UiElement& widget, int32_t focused, int32_t dx, int32_t dy) {
    (void)widget;
    (void)focused;
    (void)dx;
    (void)dy;
}

void WidgetScreen::onWidgetDragged(UiElement& widget, int32_t focused, int32_t dx, int32_t dy) {
    (void)widget;
    (void)focused;
    (void)dx;
    (void)dy;
}

void WidgetScreen::onWidgetCancelled(UiElement& widget, int32_t index) {
    (void)widget;
    (void)index;
}

void WidgetScreen::onFocusChanged(int32_t oldIndex, int32_t newIndex, int32_t cause) {
    (void)oldIndex;
    (void)newIndex;
    (void)cause;
}

}  // namespace kelvor
