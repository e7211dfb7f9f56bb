/*
 * Carries out the changes asked for on the settings screen, as short operations on the owner's
 * Settings object. Flags, the unit and the two masks are read, altered, stored through setValue
 * and marked dirty; no method here calls save. Restoring defaults and choosing a language also
 * have the owner show a screen.
 */
#include "core/SettingsActionHandler.h"

#include "core/CoreNavigationSettings.h"
#include "core/ResourceSyncHandler.h"
#include "core/SessionConfig.h"
#include "core/Settings.h"
#include "core/api/NavigatorCore.h"

namespace kelvor {

SettingsActionHandler::SettingsActionHandler(NavigatorCore& core, int32_t id,
                                             const CoreNavigationSettings& reader)
    : HandlerBase(core, id), reader_(reader) {}

void SettingsActionHandler::toggleFlag(int32_t tag) {
    Settings& settings = owner().settings();
    settings.setValue(tag, settings.value(tag) != 0 ? 0 : 1);
    settings.markDirty();
}

void SettingsActionHandler::toggleUnits() {
    Settings& settings = owner().settings();
    // Any unit but 0 goes back to 0, so a stored 3 becomes 0; the configured unit is taken only
    // from 0.
    settings.setValue(Settings::kTagUnits,
                      settings.value(Settings::kTagUnits) != 0 ? 0 : reader_.nonMetricUnit());
    settings.markDirty();
}

// Exclusive or changes the given bit alone: mask 5 with bit 4 becomes 1, and a second call gives 5
// again.
void SettingsActionHandler::flipBits(int32_t tag, int32_t bit) {
    Settings& settings = owner().settings();
    settings.setValue(tag, settings.value(tag) ^ bit);
    settings.markDirty();
}

void SettingsActionHandler::toggleRouteOption(int32_t bit) {
    flipBits(Settings::kTagRouteOptions, bit);
}

void SettingsActionHandler::toggleRouteParam(int32_t bit) {
    flipBits(Settings::kTagRouteParams, bit);
}

void SettingsActionHandler::restoreDefaults() {
    owner().settings().restoreDefaults(owner().sessionConfig());
    owner().settings().markDirty();
    owner().showTopScreen();
}

void SettingsActionHandler::openLanguageChoice(int32_t value) {
    if (!reader_.languageChoiceEnabled()) {
        return;
    }
    // Without a handler of this type only the prompt is skipped; the screen still opens.
    if (auto* sync =
            dynamic_cast<ResourceSyncHandler*>(owner().createHandler(kLanguageHandlerId))) {
        sync->setPromptFlag(true);
    }
    owner().openScreen(kLanguageScreenId, value);
}

int32_t SettingsActionHandler::routeModeLabel() const {
    return owner().settings().value(Settings::kTagRouteChoice) != 0 ? kTextRouteOther
                                                                     : kTextRouteFirst;
}

}  // namespace kelvor
