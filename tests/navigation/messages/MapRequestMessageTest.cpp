/*
 * Checks the four kinds of map request by writing each message once and comparing it twice, as hex
 * and as the fields MapRequestBody reads back. Each test picks a kind with an init call, adds
 * optional fields through setters, and then passes the bytes to the shared helpers. The prefix
 * helper confirms that no shortened body decodes. Configuration values are set before the message
 * is built.
 */
#include "navigation/messages/MapRequestMessage.h"

#include <gtest/gtest.h>

#include <vector>

#include "foundation/ByteStream.h"
#include "net/codec/MapRequestBody.h"
#include "tests/support/LocationFakes.h"
#include "tests/support/NetFakes.h"

namespace kelvor {
namespace {

using testing::hexOf;

// Both members come from the same write, so the hex and the decoded fields describe the same
// bytes.
struct Written {
    std::string hex;
    std::vector<uint8_t> bytes;
};

Written written(const MapRequestMessage& message) {
    ByteStream out(64);
    EXPECT_EQ(message.write(out), ByteStream::kOk);
    return {hexOf(out),
            std::vector<uint8_t>(out.readPointer(), out.readPointer() + out.available())};
}

MapRequestBody decoded(const std::vector<uint8_t>& bytes) {
    ByteStream in(bytes.data(), static_cast<int32_t>(bytes.size()));
    MapRequestBody body;
    EXPECT_EQ(body.read(in), ByteStream::kOk);
    return body;
}

// Every shorter body is refused by the server's decoder.
void expectPrefixesRefused(const std::vector<uint8_t>& bytes) {
    // Runs from the empty body up to one byte short; the full length is left out because that one
    // must decode.
    for (size_t n = 0; n < bytes.size(); ++n) {
        ByteStream in(bytes.data(), static_cast<int32_t>(n));
        MapRequestBody body;
        EXPECT_NE(body.read(in), ByteStream::kOk) << n << " bytes";
    }
}

class MapRequestMessageTest : public ::testing::Test {
protected:
    MapRequestMessageTest() {
        // Values the hex can show: 7 is the first byte of the bodies compared below, and 96
        // appears as 00 60 in the plain kind.
        config.client = 7;
        config.size = 96;
    }
    testing::TableConfigReader config;
    FakeLocationContext places;
};

TEST_F(MapRequestMessageTest, PlainKindIs22BytesWithTheBaseSize) {
    MapRequestMessage message(config, places);
    message.initPlain(240, 320, 1);
    message.setSpans(256, 512);
    message.setZoomPair(2);
    const Written w = written(message);
    // Numbers go high byte first: the spans take four bytes each, 00 00 01 00 for 256 and 00 00 02
    // 00 for 512, then 00 F0 is 240 and 01 40 is 320.
    EXPECT_EQ(w.hex, "07 64 00 00 01 00 00 00 02 00 00 F0 01 40 00 60 00 02 00 00 00 01");
    const MapRequestBody body = decoded(w.bytes);
    // No byte of the hex is 04, so the decoder works this kind out rather than copying it from the
    // body.
    EXPECT_EQ(body.kind, 4);
    EXPECT_EQ(body.clientByte, 7);
    EXPECT_EQ(body.spanX, 256);
    EXPECT_EQ(body.spanY, 512);
    EXPECT_EQ(body.width, 240);
    EXPECT_EQ(body.height, 320);
    EXPECT_EQ(body.size, 96);
    EXPECT_EQ(body.zoomPair, 2);
    EXPECT_EQ(body.unit, 1);
    expectPrefixesRefused(w.bytes);
}

TEST_F(MapRequestMessageTest, CurrentAndStoredViewsCarryFlagsKindAndTheirFields) {
    config.detail = true;
    MapRequestMessage message(config, places);
    message.initCurrentView(240, 320, 0, 5);
    // The flags have to be set after the init call, since init clears them.
    message.setRouteFlags(3);
    message.setRequestFlags(1);
    Written w = written(message);
    // The size is 00 C8, 200, although the configuration still says 96. Near the end, 03 01 are
    // the two flags, 00 03 the kind and 05 the zoom.
    EXPECT_EQ(w.hex, "07 64 00 00 00 00 00 00 00 00 00 F0 01 40 00 C8 00 00 03 01 07 00 03 05");
    MapRequestBody body = decoded(w.bytes);
    EXPECT_EQ(body.kind, 3);
    EXPECT_EQ(body.routeFlags, 3);
    EXPECT_EQ(body.requestFlags, 1);
    EXPECT_EQ(body.detail, MapRequestMessage::kDetailed);
    EXPECT_EQ(body.zoom, 5);
    expectPrefixesRefused(w.bytes);

    // init clears the flags again; the stored view adds its id and last byte.
    message.initStoredView(240, 320, 0, 6, 0x1234, 9);
    w = written(message);
    // The flags are back to 00 00. After kind 00 02 come zoom 06, view id 12 34 and last byte 09.
    EXPECT_EQ(w.hex,
              "07 64 00 00 00 00 00 00 00 00 00 F0 01 40 00 C8 00 00 00 00 07 00 02 06 12 34 09");
    body = decoded(w.bytes);
    EXPECT_EQ(body.kind, 2);
    EXPECT_EQ(body.viewId, 0x1234);
    EXPECT_EQ(body.last, 9);
    expectPrefixesRefused(w.bytes);
}

TEST_F(MapRequestMessageTest, AroundLocationCarriesThePlaceAndTheZoomByte) {
    MapRequestMessage message(config, places);
    // A text left in the location must not reach the request: the init call resets the place, and
    // texts[6], which is text7, decodes as null.
    message.location()->text7 = "left over";
    message.initAroundLocation(100, 80, 0, 52500000, 13400000, 4);
    const Written w = written(message);
    // 23 bytes of header and kind, the place (kind, seven empty texts, position, four values,
    // a byte), the zoom byte.
    ASSERT_EQ(w.bytes.size(), 24u + 1 + 14 + 8 + 16 + 1);
    // Each byte prints as two digits and a space, so 23 bytes are 69 characters and the expected
    // text ends in a space.
    EXPECT_EQ(w.hex.substr(0, 3 * 23),
              "07 64 00 00 00 00 00 00 00 00 00 64 00 50 00 C8 00 00 00 00 03 00 01 ");
    const MapRequestBody body = decoded(w.bytes);
    EXPECT_EQ(body.kind, 1);
    EXPECT_EQ(body.place.latitude, 52500000);
    EXPECT_EQ(body.place.longitude, 13400000);
    EXPECT_EQ(body.place.kind, Location::kKindUnknown);
    EXPECT_TRUE(body.place.texts[6].isNull());
    EXPECT_EQ(body.zoom, 4);
    expectPrefixesRefused(w.bytes);
}

TEST_F(MapRequestMessageTest, MessageIdsAndUnsetFields) {
    MapRequestMessage message(config, places);
    EXPECT_EQ(message.typeId(), 6);
    EXPECT_EQ(message.secondId(), 4);
    EXPECT_EQ(message.detail(), MapRequestMessage::kNormalDetail);
    message.initCurrentView(10, 10, 0, 1);
    // The second init replaces the first on the same message. 255 and 65535 fill their one and two
    // bytes and must come back unsigned, not as -1.
    message.initStoredView(10, 10, 0, 255, 65535, 255);
    const MapRequestBody body = decoded(written(message).bytes);
    EXPECT_EQ(body.zoom, 255);
    EXPECT_EQ(body.viewId, 65535);
}

}  // namespace
}  // namespace kelvor
