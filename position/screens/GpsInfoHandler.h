#pragma once
// Handler 101: what the position information screen shows and does. It picks the fix to show
// (the newest while the core counts it as recent, else the last valid one), stops the position
// source and opens the GPS set-up, and sends the current position to the server behind a wait
// dialog, whose answer opens a location message.
//
// The GPS setting counts as enabled when it gives a reader of a receiver: empty (the default
// serial port "COM2:"), or kind 1 (Bluetooth) or 2 (serial) followed by a port or address. No
// other flag switches the GPS off.

#include <cstdint>

#include "core/api/LocationReplyListener.h"
#include "core/api/ProgressCancelListener.h"
#include "foundation/GpsFix.h"
#include "foundation/String.h"
#include "ui/HandlerBase.h"

namespace kelvor {

class GpsInfoHandler final : public HandlerBase,
                             public LocationReplyListener,
                             public ProgressCancelListener {
public:
    static constexpr int32_t kHandlerId = 101;
    static constexpr int32_t kScreenId = 101;
    // A fix older than this is not the current position.
    static constexpr int32_t kRecentFixSeconds = 15;
    static constexpr int32_t kWaitText = 136;
    // How the text of a failed request is shown.
    static constexpr int32_t kFailureKind = 3;
    static constexpr int32_t kFailureMs = 4000;

    GpsInfoHandler(NavigatorCore& core, int32_t id);
    ~GpsInfoHandler() override;

    // Whether the stored GPS setting gives a reader of a receiver (see above).
    static bool gpsSettingEnabled(const String& setting);
    bool gpsEnabled() const;

    // The fix to show: the session's newest fix when it is valid and the core has a fix no
    // older than 15 s, else the previous (last valid) one; a fix with status 0 when the
    // session has neither.
    GpsFix displayedFix() const;
    // The receiver's time of day in whole seconds.
    static int32_t timeSeconds(const GpsFix& fix) { return fix.timeOfDay / 1000; }

    // Stops the current position source, then has the device services show the GPS set-up.
    void setupGps();
    // With a recent fix: the wait dialog (text 136) and the point request for the current
    // position; without one the core reports why and nothing is sent.
    void sendPosition();

    // LocationReplyListener: the answer opens a location message of the place.
    void onLocation(const SharedRef<Location>& location) override;
    void onLocationError(const String& text) override;
    // ProgressCancelListener: the user left the wait dialog.
    void onCancel(int32_t value) override;

private:
    void currentCoordinates(int32_t& latitude, int32_t& longitude) const;
};

}  // namespace kelvor
