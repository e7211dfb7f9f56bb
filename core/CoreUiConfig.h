// The toolkit's view of the core's configuration: the device information record, the session
// configuration, the settings and the customization's colour table.
//
// Colour roles and the colour-table entries that give them (defaults in brackets), chosen so
// that the built-in table paints dark text on a light ground with a dark title and soft-key bar:
//   screen background       1  (0xFFFFFF)    title fill            0  (0x445054)
//   title text              3  (0xFFFFFF)    list row background   4  (0xD6E0E3)
//   row and item text       5  (0x2B3B41)    focused row           12 (0xFFB924)
//   focused row text        6  (0x2B3B41)    icon-list row text    7  (0x2B3B41)
//   highlighted icon row    14 (0x9E0B0E)    popup background      25 (0xFFFFFF)
//   popup bar               27 (0x445054)    popup text            28 (0x2B3B41)
//   menu background         20 (0xFFFFFF)    menu text             18 (0x2B3B41)
//   soft-key bar            19 (0x445054)    second bar            21 (0x445054)
//   soft-key text           16 (0xFFFFFF)
// Skin colours of the box painter: 65 row frame 8 (0xB4BCBF), 69 row shadow 11 (0xD3DADC),
// 70 focused frame and 76 focused shadow 9 and 10 (0x445054), 80 menu highlight frame 10.
// Only the title fill and the soft-key bar may be "none" (0xff000000): the screen background
// then shows through the title, and the bar images stand in for the bar. Any other role that a
// customization sets outside 0..0xFFFFFF keeps its built-in colour, so text is never drawn
// over an unpainted (black) ground.
#pragma once

#include "ui/text/UiConfig.h"

namespace kelvor {

class CustomizationDefaults;
class SessionConfig;
class Settings;
struct DeviceInfo;

class CoreUiConfig final : public UiConfig {
public:
    // All four belong to the core and outlive this object.
    CoreUiConfig(const DeviceInfo& device, const SessionConfig& session, const Settings& settings,
                 const CustomizationDefaults& customization);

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
    // The colour of table entry index; "none" is kept only where noneAllowed.
    int32_t tableColour(int32_t index, bool noneAllowed) const;

    const DeviceInfo& device_;
    const SessionConfig& session_;
    const Settings& settings_;
    const CustomizationDefaults& customization_;
};

}  // namespace kelvor
