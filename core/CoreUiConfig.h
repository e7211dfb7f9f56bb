// The toolkit's view of the core's configuration: the device information record, the session
// configuration and the settings. Colours without a configuration item answer kNoColour, so
// each drawing helper keeps its own default; text colours answer the toolkit's text colour.
#pragma once

#include "ui/text/UiConfig.h"

namespace kelvor {

class SessionConfig;
class Settings;
struct DeviceInfo;

class CoreUiConfig final : public UiConfig {
public:
    // All three belong to the core and outlive this object.
    CoreUiConfig(const DeviceInfo& device, const SessionConfig& session, const Settings& settings);

    int32_t displayScale() const override;
    int32_t keyboardWord() const override { return 0; }
    bool hasHardwareKeyboard() const override { return false; }
    bool softKeyLabelsInTitle() const override { return false; }
    int32_t softKeyValue(int32_t index) const override;
    bool uiLeftToRight() const override;
    int32_t reorderMode() const override;
    Font* font(int32_t index) const override;
    Font* defaultItemFont() const override { return font(0); }
    SharedString defaultTitle() const override;
    String applicationName() const override;
    bool pagingFlag() const override { return false; }
    int32_t screenStyleFlags() const override { return 0; }
    Font* textBoxFont() const override { return font(0); }
    int32_t textBoxValue(int32_t index) const override;
    int32_t unitSystem() const override;
    bool metricUnits() const override { return unitSystem() == kUnitsMetric; }
    int32_t colour(Colour which) const override;
    int32_t backgroundStyleFlags() const override { return 0; }
    int32_t barStyleFlags() const override { return 0; }
    int32_t skinColour(int32_t number) const override;

private:
    const DeviceInfo& device_;
    const SessionConfig& session_;
    const Settings& settings_;
};

}  // namespace kelvor
