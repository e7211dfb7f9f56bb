/*
 * Writes a route request as either a single route id byte or the full body of places, distances,
 * options and preference bytes. The setters only store values; write() puts them out in a fixed
 * order, and the first status other than kOk suppresses the writes after it and is returned.
 */
#include "navigation/messages/GuidanceRouteRequest.h"

#include "foundation/ByteStream.h"
#include "net/NetConfigReader.h"
#include "net/RouteChoices.h"

namespace kelvor {
namespace {

// A place that was never set becomes an error here, after earlier fields have already gone into
// the stream.
int32_t writePlace(ByteStream& stream, const SharedRef<Location>& place) {
    return place ? place->writeTo(stream, false, true) : Location::kErrBadRecord;
}

}  // namespace

GuidanceRouteRequest::GuidanceRouteRequest(const NetConfigReader& settings, int32_t defaultsByte)
    : settings_(settings), defaultsByte_(defaultsByte) {
    options_.reserve(8);
}

void GuidanceRouteRequest::setOptions(const RouteChoices& choices) {
    options_.clear();
    choices.addRouteOptions(options_);
}

int32_t GuidanceRouteRequest::write(ByteStream& stream) const {
    int32_t s = stream.writeByte(routeId_);
    // Compares the id as the signed byte it is sent as: 255 narrows to -1 and so also gets the
    // full body.
    if (s != ByteStream::kOk || static_cast<int8_t>(routeId_) != kNoRouteId) return s;
    s = writePlace(stream, origin_);
    if (s == ByteStream::kOk) s = writePlace(stream, destination_);
    if (s == ByteStream::kOk) s = stream.writeInt(currentPosition_);
    if (s == ByteStream::kOk) s = stream.writeByte(preferenceByte_);
    for (const int32_t distance : distances_) {
        if (s == ByteStream::kOk) s = stream.writeInt(distance);
    }
    // The count goes ahead of the options, so it must match the entries written by the loop.
    if (s == ByteStream::kOk) s = stream.writeShort(static_cast<int32_t>(options_.size()));
    for (const RouteOption& option : options_) {
        if (s == ByteStream::kOk) s = option.write(stream);
    }
    if (s == ByteStream::kOk) s = stream.writeShort(shortA_);
    if (s == ByteStream::kOk) s = stream.writeShort(shortB_);
    const int32_t routeFlags =
        (sessionFlag_ ? kFlagSession : 0) |
        (settings_.settingValue(NetConfigReader::kTrafficTag) != 0 ? kFlagTraffic : 0);
    // Detail counts only when traffic is wanted; detail alone still gives kTrafficOff.
    const int32_t trafficMode =
        !trafficWanted_ ? kTrafficOff : (trafficDetail_ ? kTrafficDetailed : kTrafficPlain);
    for (const int32_t value :
         {defaultsByte_, kFixedByteA, kFixedByteB, settingsPreference_, routeFlags, trafficMode,
          kind_, displayLimitA_, displayLimitB_, extraPreference_ ? 1 : 0}) {
        if (s == ByteStream::kOk) s = stream.writeByte(value);
    }
    return s;
}

}  // namespace kelvor
