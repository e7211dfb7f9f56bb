// The point-of-interest search request byte for byte: without a chosen centre (the placeholder
// goes out), around the current position, and with a name to match.
#include "places/PoiSearchRequest.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/AppLocation.h"
#include "foundation/ByteStream.h"
#include "net/codec/PlaceFormWriter.h"
#include "tests/support/ui/FakeCore.h"

namespace kelvor {
namespace {

using Bytes = std::vector<uint8_t>;

// The expected body, written field by field with the stream's own writers and the server's
// place writer for the centre.
class Body {
public:
    // Each writer returns the body itself, so a case reads as one chain in the order of the bytes.
    // EXPECT is used since the ASSERT macros need a function that returns void.
    Body& i32(int32_t value) {
        EXPECT_EQ(out_.writeInt(value), ByteStream::kOk);
        return *this;
    }
    Body& byte(int32_t value) {
        EXPECT_EQ(out_.writeByte(value), ByteStream::kOk);
        return *this;
    }
    Body& text(const char* value) {
        EXPECT_EQ(out_.writeString(String(value)), ByteStream::kOk);
        return *this;
    }
    Body& place(const PlaceFormWriter::Place& place) {
        EXPECT_EQ(PlaceFormWriter::writePlace(out_, place), ByteStream::kOk);
        return *this;
    }
    // The unread part of the stream; nothing here reads from it, so this is the whole body from
    // the first byte.
    Bytes bytes() const { return Bytes(out_.readPointer(), out_.readPointer() + out_.available()); }

private:
    ByteStream out_{256};
};

Bytes bytesOf(const ServerMessage& message) {
    ByteStream out(256);
    EXPECT_EQ(message.write(out), ByteStream::kOk);
    return Bytes(out.readPointer(), out.readPointer() + out.available());
}

TEST(PoiSearchRequestTest, WritesTheWindowCategoryRegionCentreAndName) {
    FakeCore core;
    // Kind -1 and otherwise default fields: this must match what a fresh AppLocation of kind -1
    // sends, as the loop below sets no coordinates for it.
    PlaceFormWriter::Place placeholder;
    placeholder.kind = -1;
    PlaceFormWriter::Place position;
    position.kind = 12;
    position.latitude = 51500000;
    position.longitude = -120000;
    struct Case {
        const char* name;
        int32_t centreKind;  // 0: no centre
        const char* categoryName;
        Bytes expected;
    };
    const Case cases[] = {
        {"placeholder centre", -1, "",
         Body().i32(20).i32(39).i32(11).text("GB--").byte(1).place(placeholder).text("").i32(-1)
             .byte(0).bytes()},
        {"current position", 12, "",
         Body().i32(20).i32(39).i32(11).text("GB--").byte(1).place(position).text("").i32(-1)
             .byte(0).bytes()},
        {"a name, no centre", 0, "Kelby Arms",
         Body().i32(20).i32(39).i32(11).text("GB--").byte(0).text("Kelby Arms").i32(-1).byte(0)
             .bytes()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PoiSearchRequest request;
        // The second page of twenty: both ends belong to the window, so 20 to 39 asks for 20
        // places.
        request.firstIndex = 20;
        request.lastIndex = 39;
        request.categoryId = 11;
        request.regionCode = String("GB--");
        request.categoryName = String(c.categoryName);
        // With kind 0 the centre stays empty, and the expected body has flag byte 0 followed
        // directly by the name. The other two kinds, the placeholder's -1 included, give flag byte
        // 1 and then the place.
        if (c.centreKind != 0) {
            auto centre = std::make_unique<AppLocation>(core.richLocationContext(), c.centreKind);
            if (c.centreKind == 12) {
                centre->latitude = 51500000;
                centre->longitude = -120000;
            }
            request.centre = SharedRef<Location>(std::move(centre));
        }
        // Comparing whole vectors also checks the length, so a missing or extra byte at the end
        // fails the case.
        EXPECT_EQ(bytesOf(request), c.expected);
        EXPECT_EQ(request.typeId(), 3);
        EXPECT_EQ(request.replyType(), 4);
    }
}

}  // namespace
}  // namespace kelvor
