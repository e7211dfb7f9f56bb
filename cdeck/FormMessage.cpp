/*
 * Serialises a form in two walks over the parameter map: the first counts the filled slots,
 * because the count goes out ahead of the parameters, and the second writes them. One status runs
 * through all the steps, so the first failure skips the later writes and is what the caller gets.
 */
#include "cdeck/FormMessage.h"

#include <algorithm>

#include "core/api/NavigatorCore.h"
#include "foundation/ByteStream.h"
#include "places/PlacesContext.h"

namespace kelvor {

FormMessage::FormMessage(NavigatorCore& core) : core_(core) {}

FormMessage::~FormMessage() = default;

int32_t FormMessage::write(ByteStream& stream) const {
    PlacesContext& places = core_.placesContext();
    // Only what is written is counted: an empty slot of the map writes nothing.
    int32_t held = 0;
    parameters_.forEach([&held](const String& /*name*/, const SharedRef<ScreenParameter>& p) {
        held += p ? 1 : 0;
    });
    const int32_t count = std::min(held, kMaxParameters);
    int32_t status = stream.writeString(target_);
    if (status == ByteStream::kOk) {
        status = stream.writeByte(places.cdeckFormByte());
    }
    if (status == ByteStream::kOk) {
        status = stream.writeString(places.defaultRegion());
    }
    if (status == ByteStream::kOk) {
        status = stream.writeShort(count);
    }
    int32_t written = 0;
    parameters_.forEach([&](const String& /*name*/, const SharedRef<ScreenParameter>& parameter) {
        // The callback cannot end the walk, so after a failure or the last counted parameter the
        // remaining entries fall through here.
        if (status != ByteStream::kOk || written >= count || !parameter) {
            return;
        }
        ++written;
        status = parameter->writeTo(stream, false);
    });
    return status;
}

}  // namespace kelvor
