/*
 * Builds a map request in one of four kinds and writes it to a stream. Each init variant first
 * resets the shared fields through init(), then sets its kind and the fields that kind sends.
 * write() puts out a common header, then either the short plain ending or five bytes closing with
 * the kind, followed by what that kind needs. The first failed write ends the output and its
 * status is returned.
 */
#include "navigation/messages/MapRequestMessage.h"

#include <memory>

#include "foundation/ByteStream.h"
#include "net/NetConfigReader.h"

namespace kelvor {

// The detail level is read from the configuration once, here, while write() asks for the client
// byte and base size each time.
MapRequestMessage::MapRequestMessage(const NetConfigReader& config, LocationContext& places)
    : config_(config),
      detail_(config.mapDetail() ? kDetailed : kNormalDetail),
      location_(std::make_unique<AppLocation>(places, Location::kKindUnknown)) {}

// Leaves kind_, version_ and detail_ as they are, so a caller of init() alone keeps the kind of
// the previous request.
void MapRequestMessage::init(int32_t width, int32_t height, int32_t unit) {
    width_ = width;
    height_ = height;
    unit_ = unit;
    spanX_ = 0;
    spanY_ = 0;
    routeFlags_ = 0;
    requestFlags_ = 0;
    zoomPair_ = 0;
    location_->latitude = 0;
    location_->longitude = 0;
    zoom_ = kUnsetByte;
    viewId_ = kUnsetViewId;
    last_ = kUnsetByte;
}

void MapRequestMessage::initAroundLocation(int32_t width, int32_t height, int32_t unit,
                                           int32_t latitude, int32_t longitude, int32_t zoom) {
    // Has to come first: init() puts zoom_ back to kUnsetByte and zeroes the coordinates, which
    // would wipe the values set below.
    init(width, height, unit);
    kind_ = kKindAroundLocation;
    // A fresh place at the point: no texts of an earlier request travel along.
    location_->clear();
    location_->latitude = latitude;
    location_->longitude = longitude;
    zoom_ = zoom;
}

void MapRequestMessage::initStoredView(int32_t width, int32_t height, int32_t unit, int32_t zoom,
                                       int32_t viewId, int32_t last) {
    init(width, height, unit);
    kind_ = kKindStoredView;
    zoom_ = zoom;
    viewId_ = viewId;
    last_ = last;
}

void MapRequestMessage::initCurrentView(int32_t width, int32_t height, int32_t unit, int32_t zoom) {
    init(width, height, unit);
    kind_ = kKindCurrentView;
    zoom_ = zoom;
}

void MapRequestMessage::initPlain(int32_t width, int32_t height, int32_t unit) {
    init(width, height, unit);
    kind_ = kKindPlain;
}

int32_t MapRequestMessage::write(ByteStream& stream) const {
    const bool plain = kind_ == kKindPlain;
    int32_t s = stream.writeByte(config_.clientByte());
    if (s == ByteStream::kOk) s = stream.writeByte(plain ? kVersion : version_);
    if (s == ByteStream::kOk) s = stream.writeInt(spanX_);
    if (s == ByteStream::kOk) s = stream.writeInt(spanY_);
    if (s == ByteStream::kOk) s = stream.writeShort(width_);
    if (s == ByteStream::kOk) s = stream.writeShort(height_);
    if (s == ByteStream::kOk) s = stream.writeShort(plain ? config_.baseSize() : kFixedSize);
    if (s == ByteStream::kOk) s = stream.writeShort(zoomPair_);
    if (plain) {
        // Three zeros stand where the other kinds send route flags, request flags and detail, so
        // the unit keeps its offset; no kind byte follows it.
        for (int32_t i = 0; i < 3 && s == ByteStream::kOk; ++i) s = stream.writeByte(0);
        if (s == ByteStream::kOk) s = stream.writeByte(unit_);
        return s;
    }
    // The kind goes last because it decides which fields come after it.
    for (const int32_t value : {routeFlags_, requestFlags_, detail_, unit_, kind_}) {
        if (s == ByteStream::kOk) s = stream.writeByte(value);
    }
    if (s != ByteStream::kOk) return s;
    switch (kind_) {
        case kKindAroundLocation:
            s = location_->writeTo(stream, false, false);
            if (s == ByteStream::kOk) s = stream.writeByte(zoom_);
            return s;
        case kKindStoredView:
            s = stream.writeByte(zoom_);
            if (s == ByteStream::kOk) s = stream.writeShort(viewId_);
            if (s == ByteStream::kOk) s = stream.writeByte(last_);
            return s;
        case kKindCurrentView:
            return stream.writeByte(zoom_);
        // A kind without fields of its own ends after the kind byte, with s still kOk.
        default:
            return s;
    }
}

}  // namespace kelvor
