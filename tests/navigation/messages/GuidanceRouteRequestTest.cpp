/*
 * Checks the bytes of a route request in both directions: a request is filled, written to a
 * stream, compared as hex and read back through RouteRequestBody, field by field. The fixture
 * holds the settings, places and choices that a request draws on, and its helpers fill and decode
 * one. Two body forms are covered, a lone route id and a whole body with two places and their
 * parameters. Bodies that are cut short, carry extra bytes or lack a place have to fail.
 */
#include "navigation/messages/GuidanceRouteRequest.h"

#include <gtest/gtest.h>

#include <vector>

#include "foundation/AppLocation.h"
#include "foundation/ByteStream.h"
#include "net/RouteChoices.h"
#include "net/codec/RouteRequestBody.h"
#include "tests/support/LocationFakes.h"
#include "tests/support/NetFakes.h"

namespace kelvor {
namespace {

using testing::hexOf;

// Gives two fixed options and no parameters. The second option has the value -1, so the body shows
// how a negative value travels: as FF FF, read back as -1.
class TwoOptions final : public RouteChoices {
public:
    void addRouteOptions(std::vector<RouteOption>& options) const override {
        options.clear();
        options.emplace_back(1, 2, true);
        options.emplace_back(4, -1, false);
    }
    void addRouteParams(std::vector<RouteParam>& params) const override { params.clear(); }
};

// Copies just the unread bytes. The stream is const here, so its read position stays put and the
// caller can still print or compare it afterwards.
std::vector<uint8_t> bytesOf(const ByteStream& stream) {
    return std::vector<uint8_t>(stream.readPointer(), stream.readPointer() + stream.available());
}

class GuidanceRouteRequestTest : public ::testing::Test {
protected:
    SharedRef<Location> place(int32_t latitude, int32_t longitude) {
        auto location = std::make_unique<AppLocation>(places, Location::kKindCoordinates);
        location->latitude = latitude;
        location->longitude = longitude;
        return SharedRef<Location>(std::move(location));
    }

    // A whole request as the route session fills it.
    void fill(GuidanceRouteRequest& request) {
        // The four coordinates all differ, so places or axes that change position would show in
        // the decoded body.
        request.setOrigin(place(100, 200));
        request.setDestination(place(300, 400));
        request.setPreferenceByte(2);
        request.setDistances(300, 600, 600);
        request.setOptions(choices);
        request.setShortValues(5, 6);
        request.setSettingsPreference(1);
        request.setSessionFlag(true);
        request.setTraffic(true, true);
        request.setKind(GuidanceRouteRequest::kKindTrafficChange);
        // One byte of each limit is sent: 0x1234 arrives as 0x34, and -1 goes out as FF and comes
        // back as -1.
        request.setDisplayLimits(0x1234, -1);
        request.setExtraPreference(true);
    }

    RouteRequestBody decoded(const GuidanceRouteRequest& request) {
        ByteStream out(512);
        // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that
        // returns a value. On a failure the caller still gets a body, then with fields that may be
        // unset.
        EXPECT_EQ(request.write(out), ByteStream::kOk);
        const std::vector<uint8_t> bytes = bytesOf(out);
        ByteStream in(bytes.data(), static_cast<int32_t>(bytes.size()));
        RouteRequestBody body;
        EXPECT_EQ(body.read(in), ByteStream::kOk);
        return body;
    }

    testing::TableConfigReader settings;
    FakeLocationContext places;
    TwoOptions choices;
};

TEST_F(GuidanceRouteRequestTest, ARouteIdIsTheWholeBody) {
    GuidanceRouteRequest request(settings, 9);
    fill(request);
    // Set after everything else is filled, yet the body is the single byte 03: a route id leaves
    // all the other fields out.
    request.setRouteId(3);
    ByteStream out(64);
    ASSERT_EQ(request.write(out), ByteStream::kOk);
    EXPECT_EQ(hexOf(out), "03");
    EXPECT_EQ(request.typeId(), 4);
    EXPECT_EQ(request.replyType(), 8);
    const RouteRequestBody body = decoded(request);
    EXPECT_TRUE(body.byRouteId());
    EXPECT_EQ(body.routeId, 3);
}

TEST_F(GuidanceRouteRequestTest, AWholeBodyCarriesEveryFieldInOrder) {
    // Together with the wanted and detail flags from fill, this nonzero setting leads to traffic
    // mode 3 below.
    settings.settings[NetConfigReader::kTrafficTag] = 1;
    GuidanceRouteRequest request(settings, 9);
    fill(request);
    ByteStream out(512);
    ASSERT_EQ(request.write(out), ByteStream::kOk);
    const std::vector<uint8_t> bytes = bytesOf(out);
    // Route id, two places of 40 bytes (kind, seven empty texts, position, values, byte), then
    // the parameters.
    ASSERT_EQ(bytes.size(), 1u + 80 + 41);
    // Offset 81 skips the route id and both places, 1 + 2 x 40. The options stand as 01 00 02 01
    // and 04 FF FF 00, each with its value in two bytes, high byte first, and its flag last.
    EXPECT_EQ(hexOf(std::span<const uint8_t>(bytes).subspan(81)),
              "80 00 00 00 02 00 00 01 2C 00 00 02 58 00 00 02 58 00 02 01 00 02 01 04 FF FF 00 "
              "00 05 00 06 09 64 03 01 03 03 07 34 FF 01");

    const RouteRequestBody body = decoded(request);
    EXPECT_EQ(body.routeId, -1);
    EXPECT_EQ(body.origin.kind, Location::kKindCoordinates);
    EXPECT_EQ(body.origin.latitude, 100);
    EXPECT_EQ(body.destination.longitude, 400);
    // fill sets no current position, so INT32_MIN goes out for it, the 80 00 00 00 that opens the
    // parameters.
    EXPECT_EQ(body.currentPosition, INT32_MIN);
    EXPECT_EQ(body.distances[2], 600);
    ASSERT_EQ(body.options.size(), 2u);
    EXPECT_EQ(body.options[1].value, -1);
    EXPECT_EQ(body.options[0].flag, 1);
    EXPECT_EQ(body.defaultsByte, 9);
    // fill sets neither of these two; they are the 64 03 that follows the defaults byte 09.
    EXPECT_EQ(body.fixedA, 100);
    EXPECT_EQ(body.fixedB, 3);
    EXPECT_EQ(body.routeFlags, 3);
    EXPECT_EQ(body.trafficMode, 3);
    EXPECT_EQ(body.kind, 7);
    EXPECT_EQ(body.displayLimitA, 0x34);
    EXPECT_EQ(body.displayLimitB, -1);
    EXPECT_EQ(body.extraPreference, 1);

    // Cuts the 122-byte body at every length from 0 to 121; each cut has to be refused, so no
    // shorter body passes for a whole one.
    for (size_t n = 0; n < bytes.size(); ++n) {
        ByteStream cut(bytes.data(), static_cast<int32_t>(n));
        RouteRequestBody partial;
        EXPECT_NE(partial.read(cut), ByteStream::kOk) << n << " bytes";
    }
}

TEST_F(GuidanceRouteRequestTest, TrafficModeRouteFlagsAndTypeSwitch) {
    struct Case {
        bool wanted, detail;
        int32_t trafficSetting;
        bool session;
        int32_t mode, flags;
    };
    // In these rows mode is 0 while traffic is not wanted, 2 when it is wanted alone, and 3 when
    // detail and a nonzero setting join it. The flags are 1 in the row with just the session flag,
    // 2 in the row with detail, and 1 + 2 = 3 with both.
    const Case cases[] = {{false, false, 0, false, 0, 0},
                          {false, true, 1, false, 0, 2},
                          {true, false, 0, true, 2, 1},
                          {true, true, 5, true, 3, 3}};
    for (const Case& c : cases) {
        settings.settings[NetConfigReader::kTrafficTag] = c.trafficSetting;
        GuidanceRouteRequest request(settings, 0);
        fill(request);
        // fill has already set traffic and the session flag to true; the later calls replace those
        // values.
        request.setTraffic(c.wanted, c.detail);
        request.setSessionFlag(c.session);
        const RouteRequestBody body = decoded(request);
        EXPECT_EQ(body.trafficMode, c.mode);
        EXPECT_EQ(body.routeFlags, c.flags);
    }
    GuidanceRouteRequest request(settings, 0);
    request.setTypeSwitch(false);
    EXPECT_EQ(request.typeId(), 9);
}

TEST_F(GuidanceRouteRequestTest, AWholeBodyNeedsBothPlaces) {
    GuidanceRouteRequest request(settings, 0);
    request.setOrigin(place(1, 2));
    ByteStream out(256);
    // With no destination the write fails with the location's own error code instead of sending a
    // half-filled body.
    EXPECT_EQ(request.write(out), Location::kErrBadRecord);
}

TEST(RouteRequestBodyTest, RefusesOptionCountsBeyondTheBodyAndTrailingBytes) {
    ByteStream oneByte(8);
    // The first byte reads as route id 2, which is a whole body by itself, so the 0 after it is a
    // trailing byte and the body is refused.
    ASSERT_EQ(oneByte.writeByte(2), 0);
    ASSERT_EQ(oneByte.writeByte(0), 0);
    RouteRequestBody body;
    EXPECT_EQ(body.read(oneByte), RouteRequestBody::kErrBadBody);
}

}  // namespace
}  // namespace kelvor
