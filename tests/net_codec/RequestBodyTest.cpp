// The server's decoders of request bodies refuse what the client never writes.
#include <gtest/gtest.h>

#include <vector>

#include "foundation/ByteStream.h"
#include "net/codec/MapRequestBody.h"
#include "net/codec/PlannedRouteBody.h"
#include "net/codec/RouteRequestBody.h"

namespace kelvor {
namespace {

using Bytes = std::vector<uint8_t>;

// Client byte, version, spans, size, base size and zoom pair: the 18 bytes every map request
// opens with.
Bytes mapHead() {
    // The test cases append their own tails to this head. It has to stay acceptable in itself, or
    // the status would no longer tell what is wrong with the tail.
    Bytes head{7, 100, 0, 0, 1, 0, 0, 0, 2, 0, 0, 240, 1, 64, 0, 200, 0, 0};
    return head;
}

// Runs one decoder over the bytes and hands back its status alone. Tests that look at the decoded
// fields build the stream and the body themselves.
template <typename Body>
int32_t readBody(const Bytes& bytes) {
    ByteStream in(bytes.data(), static_cast<int32_t>(bytes.size()));
    Body body;
    return body.read(in);
}

TEST(RequestBodyTest, MapRequestFormsTheClientNeverWritesAreRefused) {
    struct Case {
        const char* name;
        Bytes tail;
        int32_t status;
    };
    // The refused rows differ from an accepted one in a single detail: filler 3 in place of 0,
    // kind 5 in place of 3, or an extra 9 at the end. The last row runs out of bytes inside its
    // view and so gets the stream's own status instead of the decoder's.
    const Case cases[] = {
        {"plain", {0, 0, 0, 1}, ByteStream::kOk},
        {"plain with filler", {0, 3, 0, 1}, MapRequestBody::kErrBadBody},
        {"current view", {0, 0, 3, 0, 3, 5}, ByteStream::kOk},
        {"unknown kind", {0, 0, 3, 0, 5, 5}, MapRequestBody::kErrBadBody},
        {"bytes left over", {0, 0, 3, 0, 3, 5, 9}, MapRequestBody::kErrBadBody},
        {"stored view cut short", {0, 0, 3, 0, 2, 5, 1}, ByteStream::kErrClosed},
    };
    for (const Case& c : cases) {
        Bytes bytes = mapHead();
        bytes.insert(bytes.end(), c.tail.begin(), c.tail.end());
        EXPECT_EQ(readBody<MapRequestBody>(bytes), c.status) << c.name;
    }
}

TEST(RequestBodyTest, RouteRequestOptionCountMustFitTheBody) {
    // Route id -1, two empty places, position, preference, three distances, then the count.
    ByteStream out(256);
    int32_t s = out.writeByte(-1);
    for (int32_t place = 0; place < 2; ++place) {
        // An empty place takes 40 bytes: the kind, seven zero shorts for seven texts without
        // characters, six zero numbers and a closing byte.
        s |= out.writeByte(11);
        for (int32_t i = 0; i < 7; ++i) s |= out.writeShort(0);
        for (int32_t i = 0; i < 6; ++i) s |= out.writeInt(0);
        s |= out.writeByte(2);
    }
    s |= out.writeInt(0) | out.writeByte(0);
    for (int32_t i = 0; i < 3; ++i) s |= out.writeInt(0);
    ASSERT_EQ(s, 0);
    // The head is copied out so that the three variants below can share it. It holds 98 bytes: 1
    // for the route id, 80 for the places and 17 for the rest.
    const Bytes head(out.readPointer(), out.readPointer() + out.available());

    Bytes whole = head;
    whole.insert(whole.end(), {0, 0, 0, 0, 0, 0, 9, 100, 3, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(readBody<RouteRequestBody>(whole), ByteStream::kOk);
    Bytes trailing = whole;
    trailing.push_back(0);
    EXPECT_EQ(readBody<RouteRequestBody>(trailing), RouteRequestBody::kErrBadBody);
    Bytes manyOptions = head;
    // Just the first two bytes of the tail, where the count begins, differ from the accepted body.
    // The decoder has to see that so many options cannot fit and refuse the body, not read on
    // until the stream ends.
    manyOptions.insert(manyOptions.end(), {0xff, 0xff, 0, 0, 0, 0, 9, 100, 3, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(readBody<RouteRequestBody>(manyOptions), RouteRequestBody::kErrBadBody);
}

TEST(RequestBodyTest, RouteIdsAreReadUnsigned) {
    struct Case {
        uint8_t byte;
        int32_t routeId;
    };
    // The values sit on both sides of the sign bit: read as a signed byte, 128 would turn into
    // -128 and 254 into -2.
    for (const Case c : {Case{0, 0}, Case{127, 127}, Case{128, 128}, Case{254, 254}}) {
        const Bytes bytes{c.byte};
        ByteStream in(bytes.data(), 1);
        RouteRequestBody body;
        // The cast to int makes a failure print the number, since a uint8_t would be streamed as a
        // character.
        ASSERT_EQ(body.read(in), ByteStream::kOk) << int{c.byte};
        EXPECT_TRUE(body.byRouteId()) << int{c.byte};
        EXPECT_EQ(body.routeId, c.routeId);
    }
    // 0xff alone is the head of a whole body, not a route id.
    const Bytes cut{0xff};
    // Running out of bytes shows that the decoder went on past 0xff to look for the places.
    EXPECT_EQ(readBody<RouteRequestBody>(cut), ByteStream::kErrClosed);
}

// Mode, two empty places and the units byte, then what the mode lists.
Bytes plannedBody(int32_t mode, const Bytes& list, int32_t closing) {
    ByteStream out(256);
    int32_t s = out.writeByte(mode);
    for (int32_t place = 0; place < 2; ++place) {
        s |= out.writeByte(11);
        for (int32_t i = 0; i < 7; ++i) s |= out.writeShort(0);
        for (int32_t i = 0; i < 6; ++i) s |= out.writeInt(0);
        s |= out.writeByte(2);
    }
    s |= out.writeByte(0);
    // The list goes in as raw bytes with no check against its own count, which lets a case
    // announce more entries than it holds.
    s |= out.write(list.data(), static_cast<int32_t>(list.size()));
    s |= out.writeInt(closing);
    // This cannot be an ASSERT, because those return without a value and the function has to
    // return the bytes.
    EXPECT_EQ(s, 0);
    return Bytes(out.readPointer(), out.readPointer() + out.available());
}

TEST(RequestBodyTest, PlanningRequestListsMustFitTheBody) {
    struct Case {
        const char* name;
        Bytes bytes;
        int32_t status;
    };
    // In the options list, 3 is followed by a two-byte count and four bytes for the one option.
    // The parameter list opens with its count: 0, 1 is one parameter, 0, 7 its id, 0, 1 the text
    // length. The oversized rows change just the count, to 0xffff and to 0x4000.
    const Case cases[] = {
        {"options", plannedBody(0, {3, 0, 1, 0, 0, 100, 1}, -1), ByteStream::kOk},
        {"parameters", plannedBody(1, {0, 1, 0, 7, 0, 1, 'a'}, -1), ByteStream::kOk},
        {"options beyond the body", plannedBody(0, {3, 0xff, 0xff, 0, 0, 100, 1}, -1),
         PlannedRouteBody::kErrBadBody},
        {"parameters beyond the body", plannedBody(1, {0x40, 0, 0, 7, 0, 1, 'a'}, -1),
         PlannedRouteBody::kErrBadBody},
        {"closing field not -1", plannedBody(0, {3, 0, 0}, 0), PlannedRouteBody::kErrBadBody},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(readBody<PlannedRouteBody>(c.bytes), c.status) << c.name;
    }
    // Decodes the "parameters" row again to look at its fields, so that row has to stay second in
    // the table.
    ByteStream in(cases[1].bytes.data(), static_cast<int32_t>(cases[1].bytes.size()));
    PlannedRouteBody body;
    ASSERT_EQ(body.read(in), ByteStream::kOk);
    ASSERT_EQ(body.params.size(), 1u);
    EXPECT_EQ(body.params[0].id, 7);
    EXPECT_EQ(body.params[0].text, "a");
}

}  // namespace
}  // namespace kelvor
