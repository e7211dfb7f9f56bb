#pragma once
// The route request of a guided drive (message type 4, or 9 when the type switch is off): the
// route session sends it when a drive starts, is recalculated or switches routes. A route id
// other than -1 asks for a route the server already offered, and the body is that one byte;
// id -1 ("none") is followed by the whole request.

#include <cstdint>
#include <vector>

#include "foundation/Location.h"
#include "foundation/SharedRef.h"
#include "net/RouteOption.h"
#include "net/ServerMessage.h"

namespace kelvor {

class NetConfigReader;
class RouteChoices;

class GuidanceRouteRequest final : public ServerMessage {
public:
    static constexpr int32_t kTypeRoute = 4;
    static constexpr int32_t kTypeRouteAlternate = 9;
    static constexpr int32_t kReplyType = 8;
    static constexpr int32_t kNoRouteId = -1;
    static constexpr int32_t kNoPosition = INT32_MIN;
    // Kinds of request.
    static constexpr int32_t kKindNew = 0;
    static constexpr int32_t kKindRecalculation = 1;
    static constexpr int32_t kKindRecalculationAgain = 2;
    static constexpr int32_t kKindChange = 4;
    static constexpr int32_t kKindFromRoutePosition = 5;
    static constexpr int32_t kKindPickedAlternative = 6;
    static constexpr int32_t kKindTrafficChange = 7;
    // Traffic modes on the wire.
    static constexpr int32_t kTrafficOff = 0;
    static constexpr int32_t kTrafficPlain = 2;
    static constexpr int32_t kTrafficDetailed = 3;
    // Route flag bits.
    static constexpr int32_t kFlagSession = 0x1;
    static constexpr int32_t kFlagTraffic = 0x2;
    // The two fixed bytes among the four preference bytes.
    static constexpr int32_t kFixedByteA = 100;
    static constexpr int32_t kFixedByteB = 3;

    // settings are read when the message is written (the traffic route flag) and must outlive
    // the message; defaultsByte is the configuration byte of the core's defaults.
    GuidanceRouteRequest(const NetConfigReader& settings, int32_t defaultsByte);

    void setKind(int32_t kind) { kind_ = kind; }
    void setRouteId(int32_t routeId) { routeId_ = routeId; }
    void setOrigin(const SharedRef<Location>& origin) { origin_ = origin; }
    void setDestination(const SharedRef<Location>& destination) { destination_ = destination; }
    void setCurrentPosition(int32_t value) { currentPosition_ = value; }
    void setPreferenceByte(int32_t value) { preferenceByte_ = value; }
    void setDistances(int32_t a, int32_t b, int32_t c) {
        distances_[0] = a;
        distances_[1] = b;
        distances_[2] = c;
    }
    // Empties the option list and fills it from the user's choices.
    void setOptions(const RouteChoices& choices);
    void setTraffic(bool wanted, bool detail) {
        trafficWanted_ = wanted;
        trafficDetail_ = detail;
    }
    void setSessionFlag(bool flag) { sessionFlag_ = flag; }
    void setShortValues(int32_t a, int32_t b) {
        shortA_ = a;
        shortB_ = b;
    }
    void setSettingsPreference(int32_t value) { settingsPreference_ = value; }
    // true: message type 4; false: type 9.
    void setTypeSwitch(bool typeFour) { typeSwitch_ = typeFour; }
    void setDisplayLimits(int32_t a, int32_t b) {
        displayLimitA_ = a;
        displayLimitB_ = b;
    }
    void setFirstRoute(bool first) { firstRoute_ = first; }
    void setExtraPreference(bool flag) { extraPreference_ = flag; }

    // A whole body without an origin or a destination is not whole: Location::kErrBadRecord.
    [[nodiscard]] int32_t write(ByteStream& stream) const override;
    int32_t typeId() const override { return typeSwitch_ ? kTypeRoute : kTypeRouteAlternate; }
    int32_t replyType() const override { return kReplyType; }

    int32_t kind() const { return kind_; }
    int32_t routeId() const { return routeId_; }
    bool firstRoute() const { return firstRoute_; }
    const SharedRef<Location>& origin() const { return origin_; }
    const std::vector<RouteOption>& options() const { return options_; }

private:
    const NetConfigReader& settings_;
    int32_t kind_ = kKindNew;
    int32_t routeId_ = kNoRouteId;
    SharedRef<Location> origin_;
    SharedRef<Location> destination_;
    int32_t currentPosition_ = kNoPosition;
    int32_t preferenceByte_ = 0;
    int32_t distances_[3] = {0, 0, 0};
    std::vector<RouteOption> options_;
    bool trafficWanted_ = false;
    bool trafficDetail_ = false;
    bool sessionFlag_ = false;
    int32_t shortA_ = 0;
    int32_t shortB_ = 0;
    int32_t defaultsByte_;
    int32_t settingsPreference_ = 0;
    bool typeSwitch_ = true;
    int32_t displayLimitA_ = 0;
    int32_t displayLimitB_ = 0;
    bool firstRoute_ = false;
    bool extraPreference_ = false;
};

}  // namespace kelvor
