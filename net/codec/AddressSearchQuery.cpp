/*
 * Reads an address search body in wire order straight into the struct, and accepts it when it ends
 * exactly after the last field.
 */
#include "net/codec/AddressSearchQuery.h"

#include "foundation/ByteStream.h"
#include "net/codec/WideningReads.h"

namespace kelvor {

int32_t AddressSearchQuery::read(ByteStream& in) {
    int32_t s = in.readInt(firstResult);
    if (s == ByteStream::kOk) s = in.readInt(lastResult);
    for (String* text : {&dataSet, &regionCode, &countryText, &stateText, &city, &street,
                         &houseNumber, &secondStreet, &postalCode}) {
        if (s == ByteStream::kOk) s = in.readString(*text);
    }
    if (s == ByteStream::kOk) s = in.readInt(reservedA);
    if (s == ByteStream::kOk) s = in.readInt(reservedB);
    if (s == ByteStream::kOk) s = readS8(in, freeText);
    // A short read is answered before the check for leftovers, so kErrBadBody means that each
    // field was read. After a failure the fields read so far keep their new values.
    if (s != ByteStream::kOk) return s;
    return in.available() == 0 ? ByteStream::kOk : kErrBadBody;
}

}  // namespace kelvor
