// Handler 5: the changes the settings screen makes to the user's settings, and the restricted
// mode in which the screen opens when only the choice of the network connection may be made.
#pragma once

#include <cstdint>

#include "ui/HandlerBase.h"

namespace kelvor {

class CoreNavigationSettings;

class SettingsActionHandler final : public HandlerBase {
public:
    static constexpr int32_t kHandlerId = 5;
    static constexpr int32_t kLanguageHandlerId = 216;
    static constexpr int32_t kLanguageScreenId = 216;
    // The route choice's texts: any choice but the first shows the second text.
    static constexpr int32_t kTextRouteFirst = 267;
    static constexpr int32_t kTextRouteOther = 268;

    // reader must outlive the handler.
    SettingsActionHandler(NavigatorCore& core, int32_t id, const CoreNavigationSettings& reader);

    bool restricted() const { return restricted_ != 0; }
    void setRestricted(bool on) { restricted_ = on ? 1 : 0; }

    // Each change marks the settings to be saved. A flag tag flips between 0 and 1 (any value
    // but 0 counts as on).
    void toggleFlag(int32_t tag);
    // Metric becomes the configuration's non-metric unit; any other unit becomes metric.
    void toggleUnits();
    // Flips bit of the route option mask (tag 4) or of the route parameter mask (tag 33).
    void toggleRouteOption(int32_t bit);
    void toggleRouteParam(int32_t bit);
    // The configuration's defaults, the units from the server where it gives them; the current
    // screen shows the result.
    void restoreDefaults();
    // The language screen, with the resource synchronisation asked to prompt; only where the
    // configuration offers the language choice.
    void openLanguageChoice(int32_t value);
    // The text id that names the stored route choice.
    int32_t routeModeLabel() const;

private:
    void flipBits(int32_t tag, int32_t bit);

    const CoreNavigationSettings& reader_;
    uint8_t restricted_ = 0;
};

}  // namespace kelvor
