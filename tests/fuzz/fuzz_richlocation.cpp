// Reads a screen place's stored form from arbitrary bytes and checks that a place that reads
// writes back to one that reads equal, and that a failed read leaves it cleared.
#include "foundation/ByteStream.h"
#include "foundation/RichLocation.h"
#include "foundation/RichLocationContext.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

class Context : public kelvor::RichLocationContext {
public:
    int32_t contextValue() const override { return 0; }
    const kelvor::TextSource* textSource() const override { return nullptr; }
    const kelvor::CoordinateFormatter* coordinateFormatter() const override { return nullptr; }
    void getImage(kelvor::SharedRef<kelvor::Image>&, int32_t, int32_t) override {}
    void getCdeckImage(kelvor::SharedRef<kelvor::Image>&, const kelvor::String&) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 65536) {
        return 0;
    }
    Context context;
    kelvor::ByteStream in(data, static_cast<int32_t>(size));
    kelvor::RichLocation place(context);
    place.name = "before";
    if (place.readFrom(in, true, false) != kelvor::ByteStream::kOk) {
        check(place.name.isNull() && place.fields.size() == 0 &&
              place.latitude == kelvor::Location::kUnset);
        return 0;
    }
    kelvor::ByteStream out(64);
    // A text of malformed bytes may grow past the length field once re-encoded.
    if (place.writeTo(out, true, false) != kelvor::ByteStream::kOk) {
        return 0;
    }
    int8_t kind = 0;
    check(out.readByte(kind) == kelvor::ByteStream::kOk && kind == kelvor::RichLocation::kKindRich);
    kelvor::RichLocation again(context);
    check(again.readFrom(out, true, false) == kelvor::ByteStream::kOk);
    check(out.available() == 0);
    check(again.equals(place) && place.equals(again));
    return 0;
}
