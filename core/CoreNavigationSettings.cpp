/*
 * Answers the main loop's questions by reading the user settings, the configuration or the session
 * at the moment of the call, so a change there shows at the next read. Apart from the first-route
 * flag the object holds no changeable values of its own. Many getters pass a stored value straight
 * on; others convert it, for example by inverting a flag, joining two words into one id or
 * clamping a period between unsigned and signed. The setters for stored values write to the same
 * places that the getters read.
 */
#include "core/CoreNavigationSettings.h"

#include <limits>

#include "core/CustomizationDefaults.h"
#include "core/SessionConfig.h"
#include "core/Settings.h"
#include "foundation/GpsFix.h"

namespace kelvor {

CoreNavigationSettings::CoreNavigationSettings(Settings& settings,
                                               const CustomizationDefaults& config,
                                               SessionConfig& session)
    : settings_(settings), config_(config), session_(session) {}

int32_t CoreNavigationSettings::unitSetting() const { return settings_.value(Settings::kTagUnits); }

int32_t CoreNavigationSettings::keepBacklight() const { return settings_.value(kTagKeepBacklight); }

bool CoreNavigationSettings::autoRerouteOff() const { return settings_.flag(kTagAutoRerouteOff); }

bool CoreNavigationSettings::testDriveMode() const {
    return settings_.flag(Settings::kTagTestDrive);
}

// Only text id 400 counts as the map: it gives 1, and any other id, such as 401, gives 2.
int32_t CoreNavigationSettings::viewMode() const {
    return settings_.getModeTextId() == kMapChoiceText ? kMapView : kManeuverView;
}

int32_t CoreNavigationSettings::viewDimension() const { return settings_.value(kTagViewDimension); }

// The settings keep the opposite flag, day colours, so both the getter and the setter invert it.
bool CoreNavigationSettings::nightMode() const { return !settings_.dayColours(); }

void CoreNavigationSettings::setNightMode(bool night) { settings_.setDayColours(!night); }

int32_t CoreNavigationSettings::displayOption() const { return settings_.value(kTagDisplayOption); }

String CoreNavigationSettings::applicationName() const { return session_.applicationName(); }

bool CoreNavigationSettings::edgeKeys() const { return config_.flag(kItemEdgeKeys); }

int32_t CoreNavigationSettings::menuLayoutMode() const { return config_.value(kItemMenuLayout); }

// Asks for the parameter's presence first, so an absent one comes back as a default String without
// a call to getServerParam().
String CoreNavigationSettings::serverParam(int32_t id) const {
    return session_.hasServerParam(id) ? session_.getServerParam(id) : String();
}

bool CoreNavigationSettings::helpEntry2Enabled() const { return config_.flag(kItemHelpEntry2); }

bool CoreNavigationSettings::showImsi() const { return config_.flag(kItemShowImsi); }

bool CoreNavigationSettings::showImei() const { return config_.flag(kItemShowImei); }

bool CoreNavigationSettings::aboutParagraphEnabled() const {
    return config_.flag(kItemAboutParagraph);
}

// Joined from the inside out: the client version and the dot first, then the build text behind
// them.
String CoreNavigationSettings::versionText() const {
    return String(String(settings_.clientVersion(), "."), settings_.buildText());
}

String CoreNavigationSettings::resourceVersionText() const { return settings_.resourceVersion(); }

int64_t CoreNavigationSettings::storedId() const {
    // The two halves as the server handed them: the high word, then the low word's bits.
    const uint64_t high = static_cast<uint32_t>(settings_.registrationHigh());
    // The cast to 32 unsigned bits keeps a negative low word from spreading ones over the high
    // half: high 1 and low -1 give 0x1FFFFFFFF, where a sign-extended low word would give -1.
    const uint64_t low = static_cast<uint32_t>(settings_.registrationLow());
    return static_cast<int64_t>((high << 32) | low);
}

String CoreNavigationSettings::imsi() const { return settings_.imsi(); }

String CoreNavigationSettings::imei() const { return settings_.imei(); }

// Any value other than 0 allows the stored position.
bool CoreNavigationSettings::storedPositionOption() const {
    return settings_.value(kTagStoredPosition) != 0;
}

// The display choice's two text ids are the ids of the two guidance screens.
int32_t CoreNavigationSettings::guidanceScreenId() const { return settings_.getModeTextId(); }

bool CoreNavigationSettings::languageChoiceEnabled() const {
    return config_.flag(CustomizationDefaults::kItemLanguageChoice);
}

int32_t CoreNavigationSettings::languageCount() const {
    return config_.list(CustomizationDefaults::kItemLanguageList).size();
}

bool CoreNavigationSettings::featureTag20Enabled() const {
    return config_.flag(CustomizationDefaults::kItemFeatureTag20);
}

int32_t CoreNavigationSettings::nonMetricUnit() const {
    return config_.value(CustomizationDefaults::kItemUnitsToggle);
}

bool CoreNavigationSettings::onlineConfiguration() const { return config_.flag(kItemOnline); }

bool CoreNavigationSettings::connectionChoiceEnabled() const {
    return config_.flag(CustomizationDefaults::kItemConnectionChoice);
}

bool CoreNavigationSettings::routeSessionFlag() const { return settings_.sessionFlag(); }

bool CoreNavigationSettings::routeOptionsOffered() const { return config_.flag(kItemRouteOptions); }

// The one option byte that no other screen reads; its default shows the command.
bool CoreNavigationSettings::driveFromOffered() const { return config_.flag(kItemDriveFrom); }

bool CoreNavigationSettings::sendBySmsEnabled() const {
    return config_.flag(CustomizationDefaults::kItemLocationMessaging) && kSmsSendCommands;
}

int32_t CoreNavigationSettings::routeParamsTextId() const {
    return settings_.getRouteParamsTextId();
}

int32_t CoreNavigationSettings::idleTimeMs() const { return config_.value(kItemIdleTime); }

int32_t CoreNavigationSettings::reportPeriodMs() const {
    const uint32_t ms = session_.routeUpdateIntervalMs();
    // The session's period is unsigned, and a value above 2147483647 would not fit the signed
    // result; 3000000000 is therefore returned as 2147483647.
    constexpr auto kMax = static_cast<uint32_t>(std::numeric_limits<int32_t>::max());
    return static_cast<int32_t>(ms > kMax ? kMax : ms);
}

// Latitude is element 0 and longitude element 1, the same order as the arguments of
// storeLastPosition().
std::array<int32_t, 2> CoreNavigationSettings::lastPosition() const {
    const GpsFix& fix = settings_.storedFix();
    return {fix.latitude, fix.longitude};
}

void CoreNavigationSettings::storeLastPosition(int32_t latitude, int32_t longitude) {
    // Starts from a copy of the stored fix, so whatever else it holds survives and only the two
    // coordinates change.
    GpsFix fix = settings_.storedFix();
    fix.latitude = latitude;
    fix.longitude = longitude;
    settings_.setStoredFix(fix);
    settings_.markDirty();
}

bool CoreNavigationSettings::trafficOption() const { return settings_.flag(Settings::kTagTraffic); }

bool CoreNavigationSettings::trafficDisabled() const {
    return settings_.flag(Settings::kTagDisableTraffic);
}

// trafficOption() and the first entry of reportOptions() read the same traffic tag, so both follow
// this switch; trafficDetail() reads its own tag, which is not written here.
void CoreNavigationSettings::switchTrafficOff() {
    settings_.setValue(Settings::kTagTraffic, 0);
    settings_.setValue(kTagTrafficFeature, 0);
    settings_.markDirty();
}

bool CoreNavigationSettings::trafficDetail() const { return settings_.flag(kTagTrafficDetail); }

int32_t CoreNavigationSettings::routePreference() const {
    return settings_.value(Settings::kTagRouteChoice);
}

std::array<bool, 2> CoreNavigationSettings::reportOptions() const {
    return {settings_.flag(Settings::kTagTraffic), settings_.flag(Settings::kTagRouteFlag)};
}

void CoreNavigationSettings::setViewDimension(int32_t dimension) {
    settings_.setValue(kTagViewDimension, dimension);
}

void CoreNavigationSettings::setDisplayOption(int32_t option) {
    settings_.setValue(kTagDisplayOption, option);
}

// viewMode() and guidanceScreenId() both derive from the settings' one mode text id, so the screen
// set here also decides which view is reported.
void CoreNavigationSettings::setGuidanceScreenId(int32_t screenId) {
    settings_.setModeByTextId(screenId);
}

void CoreNavigationSettings::setReportPeriodMs(int32_t ms) {
    // A negative period becomes 0, since the cast alone would turn -1 into 4294967295.
    session_.setRouteUpdateIntervalMs(static_cast<uint32_t>(ms < 0 ? 0 : ms));
}

}  // namespace kelvor
