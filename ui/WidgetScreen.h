// A screen that owns an ordered list of widgets (drawable elements) with a focused and a
// pressed widget: the pointer presses, drags and releases widgets, the direction keys may move
// the focus between them.
#pragma once

#include <cstdint>

#include "foundation/PtrArray.h"
#include "ui/UiComponent.h"

namespace kelvor {

class UiElement;

class WidgetScreen : public UiComponent {
public:
    static constexpr int32_t kNone = -1;
    static constexpr int32_t kWidgetGrowth = 4;

    WidgetScreen(NavigatorCore& owner, int32_t screenId);
    ~WidgetScreen() override;

    void paint(Graphics& graphics) override;
    void pointerPressed(int32_t x, int32_t y) override;
    void pointerReleased(int32_t x, int32_t y) override;
    bool pointerDragged(int32_t x, int32_t y) override;
    void pointerCancelled() override;
    void onUp(int32_t phase, int32_t key) override;
    void onDown(int32_t phase, int32_t key) override;
    void onRight(int32_t phase, int32_t key) override;
    void onLeft(int32_t phase, int32_t key) override;
    void onSelect(int32_t phase, int32_t key) override;

    // True when the index is focused (or was already, or cannot take the focus); false and
    // no focus for an index out of range.
    virtual bool focusWidget(int32_t index, int32_t cause);
    virtual void paintWidgets(Graphics& graphics);
    virtual void repaintWidget(const UiElement& widget);
    virtual void moveFocus(bool forward);
    virtual void onWidgetPressed(UiElement& widget, int32_t index, int32_t dx, int32_t dy);
    virtual void onWidgetReleased(UiElement& widget, int32_t focused, int32_t dx, int32_t dy);
    virtual void onWidgetDragged(UiElement& widget, int32_t focused, int32_t dx, int32_t dy);
    virtual void onWidgetCancelled(UiElement& widget, int32_t index);
    virtual void onFocusChanged(int32_t oldIndex, int32_t newIndex, int32_t cause);

    // Appends a widget (the screen does not own it) and returns its index.
    int32_t addWidget(UiElement* widget);
    UiElement* widget(int32_t index) const { return widgets_.get(index); }
    int32_t widgetCount() const { return widgetCount_; }
    int32_t focusedIndex() const { return focused_; }
    int32_t pressedIndex() const { return pressed_; }
    bool widgetNavigation() const { return widgetNavigation_; }
    void setWidgetNavigation(bool on) { widgetNavigation_ = on; }

private:
    // Neither hidden nor inert.
    static bool isLive(const UiElement& widget);
    // The first live widget (other than skip) under the point; kNone when none.
    int32_t widgetAt(int32_t x, int32_t y, int32_t skip) const;
    void press(int32_t index, int32_t x, int32_t y);

    PtrArray<UiElement> widgets_{0};
    int32_t focused_ = kNone;
    int32_t pressed_ = kNone;
    int32_t widgetCount_ = 0;
    bool widgetNavigation_ = false;
};

}  // namespace kelvor
