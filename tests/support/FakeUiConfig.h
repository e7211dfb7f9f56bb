// A UiConfig whose values tests set. Values start at the defaults the toolkit documents
// (display scale 100, left to right, no reordering, metric units, text colour 0x2B3B41,
// no title colour); where no default is given, plain test values stand in: white
// backgrounds, fonts 0..6 FixedWidthFonts of heights 10, 12, 14, 16, 10, 12, 14, and
// skin colours 0x650000 + number unless set.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "tests/support/FixedWidthFont.h"
#include "ui/text/UiConfig.h"

namespace kelvor {

class FakeUiConfig final : public UiConfig {
public:
    FakeUiConfig();

    int32_t scale = kDefaultDisplayScale;
    int32_t keyboard = 0;
    bool hardwareKeyboard = false;
    bool labelsInTitle = false;
    int32_t softKeyValues[2] = {0, 0};
    bool leftToRight = true;
    int32_t reorder = 0;
    // Fonts handed out by font(i); a test may replace one (the fake keeps ownership).
    std::unique_ptr<Font> fonts[kFontCount];
    Font* itemFont = nullptr;
    SharedString title{u""};
    String appName{"KelvorNav"};
    bool paging = false;
    int32_t screenStyle = 0;
    int32_t textBoxValues[2] = {0, 0};
    int32_t units = kUnitsMetric;
    std::map<Colour, int32_t> colours;
    int32_t backgroundStyle = 0;
    int32_t barStyle = 0;
    std::map<int32_t, int32_t> skin;

    int32_t displayScale() const override { return scale; }
    int32_t keyboardWord() const override { return keyboard; }
    bool hasHardwareKeyboard() const override { return hardwareKeyboard; }
    bool softKeyLabelsInTitle() const override { return labelsInTitle; }
    int32_t softKeyValue(int32_t index) const override;
    bool uiLeftToRight() const override { return leftToRight; }
    int32_t reorderMode() const override { return reorder; }
    Font* font(int32_t index) const override;
    // Font 0 unless a test sets another.
    Font* defaultItemFont() const override { return itemFont != nullptr ? itemFont : font(0); }
    SharedString defaultTitle() const override { return title; }
    String applicationName() const override { return appName; }
    bool pagingFlag() const override { return paging; }
    int32_t screenStyleFlags() const override { return screenStyle; }
    Font* textBoxFont() const override { return font(0); }
    int32_t textBoxValue(int32_t index) const override;
    int32_t unitSystem() const override { return units; }
    bool metricUnits() const override { return units == kUnitsMetric; }
    int32_t colour(Colour which) const override;
    int32_t backgroundStyleFlags() const override { return backgroundStyle; }
    int32_t barStyleFlags() const override { return barStyle; }
    int32_t skinColour(int32_t number) const override;
};

}  // namespace kelvor
