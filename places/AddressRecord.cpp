/*
 * Writes the body of the search request in a fixed field order and hands back the first failing
 * stream status, so a failed write may leave part of the body in the stream.
 */
#include "places/AddressRecord.h"

#include "foundation/ByteStream.h"

namespace kelvor {

int32_t AddressRecord::write(ByteStream& stream) const {
    for (const int32_t value : {firstResult, lastResult}) {
        if (const int32_t status = stream.writeInt(value); status != ByteStream::kOk) {
            return status;
        }
    }
    // The fields go out without names, so their order is the format.
    for (const String* text : {&dataSet, &regionCode, &countryText, &stateText, &city, &street,
                               &houseNumber, &secondStreet, &postalCode}) {
        if (const int32_t status = stream.writeString(*text); status != ByteStream::kOk) {
            return status;
        }
    }
    for (const int32_t value : {reserved, reserved}) {
        if (const int32_t status = stream.writeInt(value); status != ByteStream::kOk) {
            return status;
        }
    }
    return stream.writeByte(freeText);
}

}  // namespace kelvor
