/*
 * Builds and writes a route request in one of two forms, carrying either parameters or options.
 * The set method fixes the form and has the matching list filled from the user's choices; write
 * then sends the mode, both places and the units, followed by the part that belongs to the form.
 */
#include "net/RouteRequestMessage.h"

#include "foundation/ByteStream.h"
#include "net/NetConfigReader.h"
#include "net/RouteChoices.h"

namespace kelvor {

namespace {

// A missing place answers an error status, which keeps write from sending anything after it.
int32_t writePlace(ByteStream& stream, const SharedRef<Location>& place) {
    return place ? place->writeTo(stream, false, true) : Location::kErrBadRecord;
}

}  // namespace

void RouteRequestMessage::set(int32_t mode, const SharedRef<Location>& origin,
                              const SharedRef<Location>& destination, const RouteChoices& choices) {
    // Any mode other than kParamsMode becomes kOptionsMode, so write has just two forms to deal
    // with.
    mode_ = mode == kParamsMode ? kParamsMode : kOptionsMode;
    origin_ = origin;
    destination_ = destination;
    // Both lists are emptied because only one is refilled; a message set again in the other mode
    // keeps no old items.
    options_.clear();
    params_.clear();
    if (mode_ == kParamsMode) {
        choices.addRouteParams(params_);
    } else {
        choices.addRouteOptions(options_);
    }
}

int32_t RouteRequestMessage::write(ByteStream& stream) const {
    int32_t result = stream.writeByte(mode_);
    if (result == ByteStream::kOk) result = writePlace(stream, origin_);
    if (result == ByteStream::kOk) result = writePlace(stream, destination_);
    // This setting and the route type are read at writing time, not when set was called.
    if (result == ByteStream::kOk)
        result = stream.writeByte(settings_.settingValue(NetConfigReader::kDistanceUnitsTag));
    if (mode_ == kParamsMode) {
        if (result == ByteStream::kOk)
            result = stream.writeShort(static_cast<int32_t>(params_.size()));
        for (const RouteParam& param : params_) {
            if (result == ByteStream::kOk) result = param.write(stream);
        }
    } else {
        if (result == ByteStream::kOk)
            result = stream.writeByte(settings_.settingValue(NetConfigReader::kRouteTypeTag));
        if (result == ByteStream::kOk)
            result = stream.writeShort(static_cast<int32_t>(options_.size()));
        for (const RouteOption& option : options_) {
            if (result == ByteStream::kOk) result = option.write(stream);
        }
    }
    if (result == ByteStream::kOk) result = stream.writeCount(-1);
    return result;
}

}  // namespace kelvor
