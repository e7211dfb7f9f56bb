#include "position/screens/GpsInfoHandler.h"

#include "core/api/NavigatorCore.h"
#include "foundation/Location.h"
#include "foundation/PositionSource.h"
#include "foundation/TextTable.h"
#include "guidance/NavSession.h"
#include "platform/DeviceServices.h"

namespace kelvor {

GpsInfoHandler::GpsInfoHandler(NavigatorCore& core, int32_t id) : HandlerBase(core, id) {}

GpsInfoHandler::~GpsInfoHandler() = default;

bool GpsInfoHandler::gpsSettingEnabled(const String& setting) {
    if (setting.isNull() || setting.length() == 0) {
        return true;
    }
    const char16_t kind = setting.charAt(0);
    return (kind == u'1' || kind == u'2') && setting.length() > 1;
}

bool GpsInfoHandler::gpsEnabled() const { return gpsSettingEnabled(owner().gpsSetting()); }

GpsFix GpsInfoHandler::displayedFix() const {
    const bool recent = owner().getCurrentFixQuiet(kRecentFixSeconds, false);
    const NavSession* session = owner().navSession();
    if (session == nullptr) {
        return GpsFix();
    }
    // The core's recent fix is the newest one only while that is valid; after a receiver fell
    // silent it is the last valid one, and the screen must show the fix its state line claims.
    const bool newestValid =
        session->lastFix.has_value() && session->lastFix->status == GpsFix::kStatusValid;
    const std::optional<GpsFix>& chosen =
        recent && newestValid ? session->lastFix : session->previousFix;
    return chosen.has_value() ? *chosen : GpsFix();
}

void GpsInfoHandler::setupGps() {
    if (NavSession* session = owner().navSession();
        session != nullptr && session->positionSource != nullptr) {
        session->positionSource->stop();
    }
    owner().getDeviceServices().OpenGpsSetup();
}

void GpsInfoHandler::currentCoordinates(int32_t& latitude, int32_t& longitude) const {
    latitude = GpsFix::kNoCoordinate;
    longitude = GpsFix::kNoCoordinate;
    const NavSession* session = owner().navSession();
    // The core moves the session's current location to each recent fix it reports.
    if (const Location* here = session != nullptr ? session->startLocation.get() : nullptr) {
        latitude = here->latitude;
        longitude = here->longitude;
    }
}

void GpsInfoHandler::sendPosition() {
    if (!owner().getCurrentFixQuiet(kRecentFixSeconds, true)) {
        return;
    }
    int32_t latitude = 0;
    int32_t longitude = 0;
    currentCoordinates(latitude, longitude);
    owner().showConfirmDefault(this, owner().textTable().getText(kWaitText));
    owner().sendPointRequest(this, latitude, longitude);
}

void GpsInfoHandler::onLocation(const SharedRef<Location>& location) {
    (void)owner().dismissDialog(false);
    owner().sendLocationSms(location, String(u""), String(u""));
}

// A failed lookup closes the wait dialog and says why, as the place lookups do.
void GpsInfoHandler::onLocationError(const String& text) {
    (void)owner().dismissDialog(false);
    if (text.length() > 0) {
        owner().showMessage(text, kFailureKind, kFailureMs);
    }
}

void GpsInfoHandler::onCancel(int32_t value) {
    (void)value;
    owner().cancelRequestsOf(this);
    (void)owner().goBack(1);
    owner().releaseHelper(0, 0);
}

}  // namespace kelvor
