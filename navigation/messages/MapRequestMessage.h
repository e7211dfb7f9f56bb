#pragma once
// The map view request (message type 6): a view of a given size and span around a location, a
// stored view, the current view, or a plain view. The navigation handler keeps one and sets it
// up with one of the init forms before each request.

#include <cstdint>

#include "foundation/AppLocation.h"
#include "foundation/SharedRef.h"
#include "net/ServerMessage.h"

namespace kelvor {

class LocationContext;
class NetConfigReader;

class MapRequestMessage final : public ServerMessage {
public:
    static constexpr int32_t kTypeId = 6;
    static constexpr int32_t kSecondId = 4;

    static constexpr int32_t kKindAroundLocation = 1;
    static constexpr int32_t kKindStoredView = 2;
    static constexpr int32_t kKindCurrentView = 3;
    static constexpr int32_t kKindPlain = 4;

    static constexpr int32_t kVersion = 100;
    // The size field of the kinds other than the plain one.
    static constexpr int32_t kFixedSize = 200;
    static constexpr int32_t kDetailed = 7;
    static constexpr int32_t kNormalDetail = 3;
    // The zoom byte, view id and last byte before they are set.
    static constexpr int32_t kUnsetByte = 255;
    static constexpr int32_t kUnsetViewId = 65535;

    // config gives the client byte and the base size when the message is written, and the detail
    // flag now; places makes the message's location. Both must outlive the message.
    MapRequestMessage(const NetConfigReader& config, LocationContext& places);

    // Size and unit setting; spans, flags and zoom pair 0, the location at 0, 0; zoom byte,
    // view id and last byte unset. The kind is left as it was.
    void init(int32_t width, int32_t height, int32_t unit);
    void initAroundLocation(int32_t width, int32_t height, int32_t unit, int32_t latitude,
                            int32_t longitude, int32_t zoom);
    void initStoredView(int32_t width, int32_t height, int32_t unit, int32_t zoom, int32_t viewId,
                        int32_t last);
    void initCurrentView(int32_t width, int32_t height, int32_t unit, int32_t zoom);
    void initPlain(int32_t width, int32_t height, int32_t unit);

    [[nodiscard]] int32_t write(ByteStream& stream) const override;
    int32_t typeId() const override { return kTypeId; }
    int32_t secondId() const { return kSecondId; }
    // The answers (types 9 and 7) are read by the route result records, not asked for here.
    int32_t replyType() const override { return 0; }

    int32_t kind() const { return kind_; }
    void setSpans(int32_t spanX, int32_t spanY) {
        spanX_ = spanX;
        spanY_ = spanY;
    }
    void setZoomPair(int32_t zoomPair) { zoomPair_ = zoomPair; }
    void setRouteFlags(int32_t flags) { routeFlags_ = flags; }
    void setRequestFlags(int32_t flags) { requestFlags_ = flags; }
    void setVersion(int32_t version) { version_ = version; }
    int32_t spanX() const { return spanX_; }
    int32_t spanY() const { return spanY_; }
    int32_t detail() const { return detail_; }
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    int32_t unit() const { return unit_; }
    const SharedRef<Location>& location() const { return location_; }
    int32_t version() const { return version_; }
    int32_t zoomPair() const { return zoomPair_; }
    int32_t routeFlags() const { return routeFlags_; }
    int32_t requestFlags() const { return requestFlags_; }
    int32_t zoom() const { return zoom_; }
    int32_t viewId() const { return viewId_; }
    int32_t last() const { return last_; }

private:
    const NetConfigReader& config_;
    int32_t kind_ = 0;
    int32_t version_ = kVersion;
    int32_t spanX_ = 0;
    int32_t spanY_ = 0;
    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t zoomPair_ = 0;
    int32_t routeFlags_ = 0;
    int32_t requestFlags_ = 0;
    int32_t detail_ = kNormalDetail;
    int32_t unit_ = 0;
    SharedRef<Location> location_;
    int32_t zoom_ = kUnsetByte;
    int32_t viewId_ = kUnsetViewId;
    int32_t last_ = kUnsetByte;
};

}  // namespace kelvor
