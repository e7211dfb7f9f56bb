#include "navigation/messages/RouteResult.h"

#include "foundation/ByteStream.h"
#include "foundation/LocationContext.h"
#include "foundation/TextSource.h"
#include "navigation/messages/RouteResultOwner.h"

namespace kelvor {

RouteResult::RouteResult(TimeServices& time, LocationContext& places)
    : time_(time), places_(places), package_(std::make_unique<RoutePackage>(time)) {}

RouteResult::~RouteResult() = default;

void RouteResult::init(const RouteResultOwner* owner) {
    owner_ = owner;
    package_ = SharedRef<RoutePackage>(std::make_unique<RoutePackage>(time_));
    status_ = kStatusNone;
}

int32_t RouteResult::read(ByteStream& stream) {
    status_ = kStatusNone;
    locations_.clear();
    int32_t s = stream.readInt(distance_);
    if (s == ByteStream::kOk) s = stream.readByte(flag_);
    if (s == ByteStream::kOk) s = stream.readShort(value_);
    if (s != ByteStream::kOk) return status_;
    // A view shared with a copy of this record stays the copy's: this record reads a new one.
    if (!package_ || package_.useCount() > 1) {
        package_ = SharedRef<RoutePackage>(std::make_unique<RoutePackage>(time_));
    }
    if (package_->read(stream, 0, false) == ByteStream::kOk && package_->isLoaded()) {
        status_ = kStatusRead;
    }
    return status_;
}

int32_t RouteResult::readLocations(ByteStream& stream) {
    int32_t s = stream.readInt(value1_);
    if (s == ByteStream::kOk) s = stream.readInt(value2_);
    int32_t count = 0;
    if (s == ByteStream::kOk) s = stream.readInt(count);
    locations_.clear();
    if (s != ByteStream::kOk) return s;
    if (count < 0) count = 0;
    // The count comes from the server: each location takes at least kMinLocationBytes.
    if (count > stream.available() / kMinLocationBytes) return kErrBadCount;
    locations_.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        auto place = std::make_unique<StoredLocation>(places_);
        place->clear();
        s = place->readFrom(stream, false, true);
        if (s != ByteStream::kOk) {
            locations_.clear();
            return s;
        }
        // The short form carries the kind it was sent with, which the record keeps as its
        // stored kind; the record itself is a stored place.
        place->kind = Location::kKindStored;
        locations_.push_back(std::move(place));
    }
    return ByteStream::kOk;
}

void RouteResult::clear() {
    // A view shared with a copy of this record stays the copy's: this record takes an empty one.
    if (package_.useCount() > 1) {
        package_ = SharedRef<RoutePackage>(std::make_unique<RoutePackage>(time_));
    } else if (package_) {
        package_->clear();
    }
    status_ = kStatusNone;
}

String RouteResult::text(int32_t id) const {
    const TextSource* texts = places_.textSource();
    return texts != nullptr ? texts->getText(id) : String();
}

void RouteResult::setName(const RouteResultOwner& handler, SharedRef<Location> target,
                          std::optional<int32_t> extraSecond) {
    const int32_t mode = handler.requestMode();
    if (mode == kModeRoute) name_ = text(kTextRoute);
    if (mode == kModeNoPosition) {
        name_ = text(kTextNoPosition);
        return;
    }
    if (mode == kModeAroundPlace && target && target->kind != kKindCurrentPosition) {
        name_ = target->titleText(true);
        return;
    }
    if (mode == kModeUnnamed || (extraSecond && *extraSecond >= 0)) name_.clear();
}

void RouteResult::copyFrom(const RouteResult& other) {
    if (&other == this) {
        return;
    }
    status_ = other.status_;
    requestMode_ = other.requestMode_;
    value1_ = other.value1_;
    value2_ = other.value2_;
    name_ = other.name_;
    distance_ = other.distance_;
    flag_ = other.flag_;
    value_ = other.value_;
    package_ = other.package_;
    locations_.clear();
    for (const auto& location : other.locations_) {
        locations_.push_back(std::unique_ptr<StoredLocation>(
            static_cast<StoredLocation*>(location->clone().release())));
    }
}

}  // namespace kelvor
