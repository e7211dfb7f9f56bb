/*
 * Checks the route update request from both ends of the wire. Requests built through the setters
 * are written to a byte stream, compared as hex and read back through RouteUpdateBody, so writer
 * and reader must agree on one six-byte layout. Further tests feed the reader bodies of the wrong
 * length and compare the request's sample reply with what RouteAnswers writes for the same offer.
 */
#include "navigation/messages/RouteUpdateRequest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/ByteStream.h"
#include "net/codec/RouteAnswers.h"
#include "net/codec/RouteUpdateBody.h"
#include "tests/support/NetFakes.h"

namespace kelvor {
namespace {

using testing::hexOf;

TEST(RouteUpdateRequestTest, FlagsSpeedAndWireForm) {
    struct Case {
        int32_t trigger;
        int32_t preference;
        int32_t speed;
        int32_t flags;
        // Speed after the round trip: 200 comes back as 127 (7F), while 127 and 50 pass unchanged.
        int32_t sentSpeed;
        const char* hex;
    };
    // In each row the positions 10 and -1 come first as 00 0A and FF FF, high byte first, then one
    // byte of flags and one of speed.
    const Case cases[] = {
        {0, 1, 200, 1, 127, "00 0A FF FF 01 7F"},
        {2, 0, 50, 2, 50, "00 0A FF FF 02 32"},
        {0, 0, 127, 3, 127, "00 0A FF FF 03 7F"},
        {1, 4, 0, 0, 0, "00 0A FF FF 00 00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hex);
        RouteUpdateRequest request;
        request.setRoutePositions(10, -1);
        request.setTrigger(c.trigger, c.preference);
        request.setSpeed(c.speed);
        EXPECT_EQ(request.flags(), c.flags);
        ByteStream out(16);
        ASSERT_EQ(request.write(out), ByteStream::kOk);
        EXPECT_EQ(hexOf(out), c.hex);
        RouteUpdateBody body;
        ASSERT_EQ(body.read(out), ByteStream::kOk);
        EXPECT_EQ(body.positionA, 10);
        EXPECT_EQ(body.positionB, -1);
        EXPECT_EQ(body.flags, c.flags);
        EXPECT_EQ(body.speed, c.sentSpeed);
    }
    RouteUpdateRequest request;
    EXPECT_EQ(request.typeId(), 14);
    EXPECT_EQ(request.replyType(), 9);
}

TEST(RouteUpdateRequestTest, TruncatedBodiesAreRefused) {
    const uint8_t bytes[] = {0, 1, 0, 2, 3, 4, 5};
    // Each prefix of 0 to 5 bytes must fail; which error it gives is left open.
    for (int32_t n = 0; n < 6; ++n) {
        ByteStream in(bytes, n);
        RouteUpdateBody body;
        EXPECT_NE(body.read(in), ByteStream::kOk) << n;
    }
    // One byte beyond the six is an error too, so trailing data is not ignored.
    ByteStream tooLong(bytes, 7);
    RouteUpdateBody body;
    EXPECT_EQ(body.read(tooLong), RouteUpdateBody::kErrBadBody);
}

TEST(RouteUpdateRequestTest, SampleReplyIsTheServersTrafficOffer) {
    RouteAnswers::TrafficOffer offer;
    offer.validitySeconds = 30;
    offer.setId = 0;
    offer.delay = 30;
    offer.replyTime = 300;
    offer.alternatives.push_back(
        {0, 0, 0, "Route A: 50 Km, 20 Min, no traffic events on route", 1, {}});
    offer.alternatives.push_back(
        {1,
         1,
         1,
         "Route B: 40 Km, 30 Min, 3 traffic events on route",
         0,
         {{3, "Traffic event # 1"}, {3, "Traffic event # 2"}, {3, "Traffic event # 3"}}});
    ByteStream expected(512);
    ASSERT_EQ(RouteAnswers::writeTrafficOffer(expected, offer), ByteStream::kOk);

    RouteUpdateRequest request;
    ByteStream sample(512);
    EXPECT_EQ(request.writeSampleReply(sample), RouteUpdateRequest::kSampleReplyType);
    EXPECT_EQ(hexOf(sample), hexOf(expected));
    // Fixed bytes catch a layout change that both writers would share. hexOf gives three
    // characters per byte, so this is the first 15 bytes: 1E is 30, 01 2C is 300 and the final 02
    // counts the alternatives.
    EXPECT_EQ(hexOf(sample).substr(0, 3 * 15), "00 00 00 1E 00 00 00 00 00 1E 00 00 01 2C 02 ");
}

}  // namespace
}  // namespace kelvor
