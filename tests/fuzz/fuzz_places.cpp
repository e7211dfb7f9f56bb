// Reads place records from arbitrary bytes, as the address book, recent locations and inbox
// files are read, and checks that a record that reads writes back to one that reads equal.

#include "foundation/AppLocation.h"
#include "foundation/ByteStream.h"
#include "foundation/LocationContext.h"
#include "foundation/StoredLocation.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

using kelvor::AppLocation;
using kelvor::ByteStream;
using kelvor::Location;
using kelvor::StoredLocation;

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

class Context : public kelvor::LocationContext {
public:
    int32_t contextValue() const override { return 0; }
    const kelvor::TextSource* textSource() const override { return nullptr; }
    const kelvor::CoordinateFormatter* coordinateFormatter() const override { return nullptr; }
    void getImage(kelvor::SharedRef<kelvor::Image>& /*out*/, int32_t /*imageId*/,
                  int32_t /*variant*/) override {}
};

// Reads a record of the form; when it reads, writes it and reads that back into `again`.
// leadingKind: the form opens with a kind byte that the file's reader takes first.
void roundTrip(Location& first, Location& again, ByteStream& in, bool longForm, bool withList,
               bool leadingKind) {
    if (leadingKind) {
        int8_t kind = 0;
        if (in.readByte(kind) != ByteStream::kOk) {
            return;
        }
    }
    if (first.readFrom(in, longForm, withList) != ByteStream::kOk) {
        return;
    }
    ByteStream out(64);
    // A text of malformed bytes may grow past the length field once re-encoded.
    if (first.writeTo(out, longForm, false) != ByteStream::kOk) {
        return;
    }
    if (leadingKind) {
        int8_t kind = 0;
        check(out.readByte(kind) == ByteStream::kOk);
    }
    check(again.readFrom(out, longForm, true) == ByteStream::kOk);
    check(out.available() == 0);
    check(again.equals(first));
    check(again.text7.equals(first.text7) && again.latitude == first.latitude &&
          again.value4 == first.value4 && again.byteValue == first.byteValue);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 65536) {
        return 0;
    }
    // The first byte picks the record and its form.
    const bool longForm = (data[0] & 1) != 0;
    const bool withList = (data[0] & 2) != 0;
    ByteStream in(data + 1, static_cast<int32_t>(size - 1));
    Context context;
    if ((data[0] & 4) != 0) {
        AppLocation first(context, 8);
        AppLocation again(context, 8);
        roundTrip(first, again, in, longForm, withList, true);
    } else {
        StoredLocation first(context);
        StoredLocation again(context);
        roundTrip(first, again, in, longForm, withList, longForm);
    }
    return 0;
}
