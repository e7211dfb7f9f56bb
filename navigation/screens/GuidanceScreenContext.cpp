/*
 * Reads the colour choice, the unit choice and the display record afresh from settings and session
 * at every call, so nothing here goes stale.
 */
#include "navigation/screens/GuidanceScreenContext.h"

#include "guidance/NavSession.h"
#include "navigation/session/NavigationSettings.h"

namespace kelvor {

bool GuidanceScreenContext::dayColours() const { return !settings.nightMode(); }

bool GuidanceScreenContext::metricUnits() const { return settings.unitSetting() == 0; }

NavStateRecord& GuidanceScreenContext::state() const { return session.displayState; }

}  // namespace kelvor
