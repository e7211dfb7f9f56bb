#pragma once
// A route or map view as the server describes it in an answer: a summary (distance, a flag, a
// 16-bit value), the name it is shown with, the package with the picture bytes, and the list of
// the route's locations. The handlers that ask for routes and views keep one per request.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "foundation/Location.h"
#include "foundation/SharedRef.h"
#include "foundation/StoredLocation.h"
#include "foundation/String.h"
#include "navigation/messages/RoutePackage.h"

namespace kelvor {

class ByteStream;
class LocationContext;
class RouteResultOwner;
class TimeServices;

class RouteResult {
public:
    static constexpr int32_t kStatusNone = -1;
    static constexpr int32_t kStatusRead = 0;
    // A location count that the answer cannot hold.
    static constexpr int32_t kErrBadCount = -1;
    // Bytes of the smallest location on the wire: the stored short form with empty texts and
    // an empty list.
    static constexpr int32_t kMinLocationBytes = 72;
    // Texts of the route names.
    static constexpr int32_t kTextRoute = 164;
    static constexpr int32_t kTextNoPosition = 324;
    // Request modes that name the route.
    static constexpr int32_t kModeRoute = 1;
    static constexpr int32_t kModeAroundPlace = 2;
    static constexpr int32_t kModeUnnamed = 3;
    static constexpr int32_t kModeNoPosition = 13;
    // A target of this kind (the current position) gives no name.
    static constexpr int32_t kKindCurrentPosition = 12;

    // time stamps received packages; places makes the locations and gives the texts. Both must
    // outlive the result.
    RouteResult(TimeServices& time, LocationContext& places);
    ~RouteResult();
    RouteResult(const RouteResult&) = delete;
    RouteResult& operator=(const RouteResult&) = delete;

    // Binds the owner (may be null), makes a fresh empty package, status none.
    void init(const RouteResultOwner* owner);
    // The summary and the package; status read only when the package read and is loaded.
    // Answers the status. The location list is emptied first.
    int32_t read(ByteStream& stream);
    // Two values, a count and that many stored locations (each takes kind 13 and keeps the kind
    // it was sent with as its stored kind). 0, or the first error with the list emptied; a
    // count that the answer cannot hold is refused with kErrBadCount before any location is
    // made.
    [[nodiscard]] int32_t readLocations(ByteStream& stream);
    // Package header and bytes emptied, status none.
    void clear();
    // Becomes a copy of other: its summary, name and locations, sharing its package.
    void copyFrom(const RouteResult& other);
    // The name by the handler's mode: 1 text 164, 13 text 324, 2 the target's long title
    // (unless the target is the current position); mode 3, or an extra second value of 0 or
    // more, empties it. The target is let go in every case.
    void setName(const RouteResultOwner& handler, SharedRef<Location> target,
                 std::optional<int32_t> extraSecond);

    int32_t status() const { return status_; }
    int32_t distance() const { return distance_; }
    int32_t flag() const { return flag_; }
    int32_t value() const { return value_; }
    const String& name() const { return name_; }
    const SharedRef<RoutePackage>& package() const { return package_; }
    const std::vector<std::unique_ptr<StoredLocation>>& locations() const { return locations_; }
    const RouteResultOwner* owner() const { return owner_; }
    // The request mode the record was asked with (kModeAroundPlace for the background map of a
    // route; 0 until someone says).
    int32_t requestMode() const { return requestMode_; }
    void setRequestMode(int32_t mode) { requestMode_ = mode; }

private:
    String text(int32_t id) const;

    const RouteResultOwner* owner_ = nullptr;
    TimeServices& time_;
    LocationContext& places_;
    int32_t status_ = kStatusNone;
    int32_t requestMode_ = 0;
    int32_t value1_ = 0;
    int32_t value2_ = 0;
    String name_;
    int32_t distance_ = 0;
    int8_t flag_ = 0;
    int16_t value_ = 0;
    SharedRef<RoutePackage> package_;
    std::vector<std::unique_ptr<StoredLocation>> locations_;
};

}  // namespace kelvor
