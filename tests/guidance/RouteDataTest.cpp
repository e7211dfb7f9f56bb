/*
 * Tests the route store from the received bytes to the answers of its queries. Graph fixtures are
 * encoded into a header and data blocks, handed to receiveRecord, and read back as segments,
 * shapes, names, marks, events and clips. The header has to come first because it sets up the
 * tables that the blocks fill, and clear has to come before another header is accepted. Later
 * tests damage single bytes or fields: a bad header or block is refused as a whole, while damage
 * inside one segment or name shows when that item is read.
 */
#include "guidance/RouteData.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "guidance/RouteWalk.h"
#include "guidance/SegmentRecord.h"
#include "guidance/SegmentShape.h"
#include "tests/guidance/RouteFixtures.h"
#include "tests/support/FakeImage.h"
#include "tests/support/FakeSysServices.h"

namespace kelvor {
namespace {

using test::Bytes;
using test::Graph;
using W = RouteRecordWriter;

// A null string gets its own spelling, so the tests can tell it from an empty one.
std::u16string text(const String& s) {
    return s.isNull() ? std::u16string(u"<null>")
                      : std::u16string(s.chars(), static_cast<size_t>(s.length()));
}

// The array can be longer than its content, so just the first successorCount entries are taken.
std::vector<int32_t> successorsOf(const SegmentRecord& r) {
    return std::vector<int32_t>(r.successors.begin(), r.successors.begin() + r.successorCount);
}

class RouteDataTest : public ::testing::Test {
protected:
    FakeSysServices services;
    RouteData route{services};
    SegmentShape shape;
    SegmentRecord record;
};

TEST_F(RouteDataTest, StraightRoadAnswersShapesNamesAndSuccessors) {
    ASSERT_EQ(test::load(route, test::straightRoad()), RouteData::kTaken);
    EXPECT_TRUE(route.isLoaded());
    EXPECT_EQ(route.endIds(), (std::array<int32_t, 2>{3, 0}));
    EXPECT_EQ(route.endOffsets(), (std::array<int32_t, 2>{100, 0}));
    EXPECT_EQ(route.lastPrimaryId(), 3);
    EXPECT_EQ(route.idSpan(), 4);  // entries 0..3 of the primary table
    // The order is lowest x, lowest y, highest x, highest y over the whole route.
    EXPECT_EQ(route.bounds(), (std::array<int32_t, 4>{1000, 500, 1400, 503}));

    // The sign of an id only tells the direction of travel. Points are stored once, so -3 fills
    // the same shape as 3, with the points in stored order and the id made positive.
    ASSERT_EQ(route.fillShapeAndNames(-3, shape), RouteData::kFound);
    EXPECT_EQ(shape.id, 3);
    EXPECT_EQ(shape.pointCount, 3);
    EXPECT_EQ(std::vector<int32_t>(shape.xs.begin(), shape.xs.begin() + 3),
              (std::vector<int32_t>{1200, 1300, 1400}));
    EXPECT_EQ(std::vector<int32_t>(shape.ys.begin(), shape.ys.begin() + 3),
              (std::vector<int32_t>{501, 502, 503}));
    EXPECT_EQ(shape.roadClass, 4);
    EXPECT_EQ(shape.isPrimary, 1);
    ASSERT_EQ(shape.elementCount, 1);
    EXPECT_EQ(text(shape.elements[0]->text()), u"Main Street");
    // The end points ignore the sign as well: endX(-3) is 1400, the end of the stored line, and
    // not 1200, where reverse travel would end.
    EXPECT_EQ(route.startX(3), 1200);
    EXPECT_EQ(route.endX(-3), 1400);
    EXPECT_EQ(route.endY(3), 503);

    // Forward: the next segment and the remaining distance and time, shifted back.
    ASSERT_EQ(route.fillSegment(1, record), RouteData::kFound);
    EXPECT_EQ(successorsOf(record), (std::vector<int32_t>{2, -1}));  // turn-back appended
    EXPECT_EQ(record.nextSegment, 2);
    // The remaining distance includes the segment asked about: 300 at segment 1, and still 100 at
    // segment 3, the last one, not 0.
    EXPECT_EQ(record.remainingDistance, 300);
    EXPECT_EQ(record.remainingTime, 30);
    EXPECT_EQ(record.continues, 1);
    // The last segment has remaining values but no next segment.
    ASSERT_EQ(route.fillSegment(3, record), RouteData::kFound);
    EXPECT_EQ(record.nextSegment, 0);
    EXPECT_EQ(record.continues, 0);
    EXPECT_EQ(record.remainingDistance, 100);
    // Reverse: the reverse block (empty here) after the forward one.
    ASSERT_EQ(route.fillSegment(-2, record), RouteData::kFound);
    // travelId keeps the sign of the request while resolvedId is the plain id. The turn-back of -2
    // is 2, and -1 says that no remaining distance is known for this direction.
    EXPECT_EQ(record.travelId, -2);
    EXPECT_EQ(record.resolvedId, 2);
    EXPECT_EQ(successorsOf(record), (std::vector<int32_t>{2}));
    EXPECT_EQ(record.remainingDistance, -1);
}

TEST_F(RouteDataTest, NameTextReadsTheLengthAtThePosition) {
    ASSERT_EQ(test::load(route, test::straightRoad()), RouteData::kTaken);
    ASSERT_EQ(route.fillShapeAndNames(1, shape), RouteData::kFound);
    const int32_t position = shape.elements[0]->namePosition;
    EXPECT_EQ(text(route.nameText(position)), u"Main Street");
    // Positions before and past the name bytes give null instead of an empty text, so a bad
    // position cannot pass for a road without a name.
    EXPECT_EQ(text(route.nameText(-1)), u"<null>");
    EXPECT_EQ(text(route.nameText(100000)), u"<null>");
}

TEST_F(RouteDataTest, TJunctionCarriesSuccessorFlagsAndSecondarySegments) {
    ASSERT_EQ(test::load(route, test::tJunction()), RouteData::kTaken);
    ASSERT_EQ(route.fillSegment(1, record), RouteData::kFound);
    // The flags go by the same index as the successors, the appended turn-back included: 2, 3 and
    // -1 have first flags 1, 0, 1 and second flags 0, 1, 0. That is why countSecondFlags gives 1.
    EXPECT_EQ(successorsOf(record), (std::vector<int32_t>{2, 3, -1}));
    EXPECT_EQ(
        std::vector<uint8_t>(record.successorFlag1.begin(), record.successorFlag1.begin() + 3),
        (std::vector<uint8_t>{1, 0, 1}));
    EXPECT_EQ(
        std::vector<uint8_t>(record.successorFlag2.begin(), record.successorFlag2.begin() + 3),
        (std::vector<uint8_t>{0, 1, 0}));
    EXPECT_EQ(record.countSecondFlags(), 1);
    EXPECT_EQ(record.nextSegment, 2);
    EXPECT_EQ(record.flagA, 1);
    EXPECT_EQ(record.flagC, 1);
    EXPECT_EQ(record.flagB, 0);
    EXPECT_EQ(record.flagD, 0);
    EXPECT_EQ(record.remainingDistance, -1);
    // The turn-back of the reverse direction takes the block's second flag.
    ASSERT_EQ(route.fillSegment(-1, record), RouteData::kFound);
    EXPECT_EQ(successorsOf(record), (std::vector<int32_t>{1}));
    EXPECT_EQ(record.successorFlag2[0], 1);
    // A block that lists the segment itself keeps its own count.
    ASSERT_EQ(route.fillSegment(3, record), RouteData::kFound);
    EXPECT_EQ(successorsOf(record), (std::vector<int32_t>{-3}));

    // Secondary segment: one successor per direction, no flags, no names.
    struct Case {
        int32_t id;
        std::vector<int32_t> successors;
    };
    // With one successor each way there is nothing to choose, so it is also the next segment, and
    // no turn-back is appended. Since no flags are stored here, the 1 and 0 below are what the
    // reader fills in.
    for (const Case& c : {Case{10, {2}}, Case{-10, {-1}}}) {
        ASSERT_EQ(route.fillSegment(c.id, record), RouteData::kFound) << c.id;
        EXPECT_EQ(record.isPrimary, 0);
        EXPECT_EQ(successorsOf(record), c.successors) << c.id;
        EXPECT_EQ(record.nextSegment, c.successors[0]) << c.id;
        EXPECT_EQ(record.successorFlag1[0], 1);
        EXPECT_EQ(record.successorFlag2[0], 0);
    }
    ASSERT_EQ(route.fillShapeAndNames(10, shape), RouteData::kFound);
    EXPECT_EQ(shape.isPrimary, 0);
    // -1 marks a segment without a name list.
    EXPECT_EQ(shape.nameListIndex, -1);
    EXPECT_EQ(shape.elementCount, 0);
    EXPECT_EQ(shape.roadType, 6);
    EXPECT_EQ(route.roadClass(-10), 6);
    EXPECT_EQ(route.endX(10), 550);

    // Names: kind, direction and the preferred one for a major road.
    ASSERT_EQ(route.fillShapeAndNames(1, shape), RouteData::kFound);
    ASSERT_EQ(shape.elementCount, 2);
    EXPECT_EQ(shape.elements[0]->kind, 1);
    EXPECT_EQ(shape.elements[0]->direction, 3);
    ASSERT_NE(shape.preferredNameElement(), nullptr);
    EXPECT_EQ(text(shape.preferredNameElement()->text()), u"North Road");
}

TEST_F(RouteDataTest, LookupResults) {
    struct Case {
        int32_t id;
        RouteData::LookupResult status;
    };
    // Before a header arrives the answer is kNoRoute, kept apart from kNotAvailable, which means
    // that there is a route but not this segment.
    EXPECT_EQ(route.fillSegment(1, record), RouteData::kNoRoute);
    ASSERT_EQ(test::load(route, test::tJunction()), RouteData::kTaken);
    // Primary ids run from 1 to 3 and the one secondary id is 10, so the cases sit on both sides
    // of each range. INT32_MIN has to be refused before it is negated, because its positive value
    // does not fit into 32 bits.
    const Case cases[] = {
        {0, RouteData::kNotAvailable},  // never primary; secondary ids start at 10
        {4, RouteData::kNotAvailable},  // between the tables
        {9, RouteData::kNotAvailable},
        {11, RouteData::kNotAvailable},  // past the secondary ids
        {-10, RouteData::kFound},
        {INT32_MIN, RouteData::kNotAvailable},  // has no absolute value
    };
    for (const Case& c : cases) {
        EXPECT_EQ(route.fillShape(c.id, shape), c.status) << c.id;
        EXPECT_EQ(route.fillSegment(c.id, record), c.status) << c.id;
        // roadType returns no status, so 0 is its answer for a segment that is not there; 6 is the
        // type of segment 10.
        EXPECT_EQ(route.roadType(c.id), c.status == RouteData::kFound ? 6 : 0) << c.id;
    }
    // A failed fill leaves only the absolute id.
    ASSERT_EQ(route.fillShape(-4, shape), RouteData::kNotAvailable);
    // The shape was filled with segment 10 in the loop above. A failed fill has to wipe the
    // points, the graph and the class, or they would be taken for those of segment 4.
    EXPECT_EQ(shape.id, 4);
    EXPECT_EQ(shape.pointCount, 0);
    EXPECT_EQ(shape.graph, nullptr);
    EXPECT_EQ(shape.roadClass, -1);
}

TEST_F(RouteDataTest, RoundaboutRingIsWalkedUntilItCloses) {
    ASSERT_EQ(test::load(route, test::roundabout(), 3), RouteData::kTaken);
    RouteWalk walk;
    int32_t id = 1;
    std::vector<int32_t> exits;
    // visit answers kNew until an id comes up for the second time, which is what ends a walk round
    // a closed ring; here that happens after four segments.
    while (walk.visit(id) == RouteWalk::Step::kNew) {
        ASSERT_EQ(route.fillSegment(id, record), RouteData::kFound);
        EXPECT_EQ(route.roadType(id), 4);
        for (int32_t k = 0; k < record.successorCount; ++k) {
            // In this fixture the second flag marks the successor that leaves the ring, while
            // successors[0] stays on it. The loop therefore collects one exit per ring segment and
            // goes on round.
            if (record.successorFlag2[static_cast<size_t>(k)]) {
                exits.push_back(record.successors[static_cast<size_t>(k)]);
            }
        }
        id = record.successors[0];
    }
    EXPECT_EQ(walk.steps(), 4);
    EXPECT_EQ(exits, (std::vector<int32_t>{11, 12, 13, 14}));

    // The route itself: entry, two ring segments, the second exit.
    std::vector<int32_t> driven;
    // The walk remembers the ids it has seen. Without the restart, segment 1 would count as a
    // repeat and the walk would end on entering the ring.
    walk.restart();
    // The callback gets each segment's filled record and returns true to go on. The walk ends by
    // itself after 12, which has no next segment.
    const RouteWalk::End end = walk.followNext(route, 5, record, [&](const SegmentRecord& r) {
        driven.push_back(r.travelId);
        return true;
    });
    EXPECT_EQ(end, RouteWalk::End::kRouteEnd);
    EXPECT_EQ(driven, (std::vector<int32_t>{5, 1, 2, 12}));
}

TEST_F(RouteDataTest, SignImagesAndSpokenClipsComeFromTheRouteBuffers) {
    ASSERT_EQ(test::load(route, test::roundabout()), RouteData::kTaken);
    ASSERT_EQ(route.fillShapeAndNames(2, shape), RouteData::kFound);
    NameElement* ring = shape.findElement(1);
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(text(ring->text()), u"Ring");
    ASSERT_TRUE(ring->hasClip());
    EXPECT_EQ(Bytes(ring->clip().begin(), ring->clip().end()), (Bytes{0x49, 0x44, 0x33}));
    EXPECT_EQ(ring->clipLength(), 3);
    SharedRef<Image> image = ring->image(services);
    ASSERT_TRUE(image);
    // The image is stored as a two-byte length and these four bytes; the length must not reach the
    // image.
    EXPECT_EQ(static_cast<FakeImage&>(*image).sourceBytes(), (Bytes{0x89, 'P', 'N', 'G'}));

    ASSERT_EQ(route.fillShapeAndNames(12, shape), RouteData::kFound);
    ASSERT_NE(shape.findElement(0), nullptr);
    EXPECT_FALSE(shape.findElement(0)->hasClip());
    EXPECT_FALSE(shape.findElement(0)->image(services));
    EXPECT_EQ(shape.findElement(1), nullptr);
}

TEST_F(RouteDataTest, ASignImageWhoseLengthRunsPastTheExtraBytesGivesNoImage) {
    W writer(test::roundabout());
    W::BlockFields fields = writer.wholeBlock();
    ASSERT_EQ(fields.extraBytes.size(), 6u);  // the one image: its length and 4 bytes
    // Raises the low byte of the length from 4 to 5, one more than the bytes that follow. The
    // sections still add up, so the block is taken and the name can be read; just the image is
    // refused when it is asked for.
    fields.extraBytes[1] = 5;
    Bytes bytes;
    ASSERT_EQ(W::writeDataBlock(fields, bytes), W::kOk);
    ASSERT_EQ(route.receiveRecord(RouteData::kHeaderRecord, writer.header()), RouteData::kTaken);
    ASSERT_EQ(route.receiveRecord(RouteData::kDataBlock, bytes), RouteData::kTaken);
    ASSERT_EQ(route.fillShapeAndNames(2, shape), RouteData::kFound);
    const NameElement* ring = shape.findElement(1);
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(text(ring->text()), u"Ring");
    EXPECT_FALSE(ring->image(services));
}

TEST_F(RouteDataTest, TimeOffsetIsTheDeviceTimeOfDayAheadOfTheStamp) {
    struct Case {
        int32_t local;
        int32_t stamp;
        int32_t offset;
    };
    // The offset is the local time minus the stamp, brought into one day: 100 - 86000 = -85900,
    // and adding 86400 gives 500. The last case gives 11658 and needs 64-bit arithmetic, since
    // subtracting INT32_MIN overflows 32 bits.
    const Case cases[] = {{100, 86000, 500},
                          {7200, 3600, 3600},
                          {0, 0, 0},
                          {10, INT32_MIN, (10 + 2147483648LL) % 86400}};
    for (const Case& c : cases) {
        services.secondsOfDay = c.local;
        route.setTimeStamp(c.stamp);
        EXPECT_EQ(route.timeOffset(), c.offset) << c.stamp;
    }
    // The same numbers again, this time with the stamp arriving in the route's own records instead
    // of through setTimeStamp.
    route.clear();
    services.secondsOfDay = 100;
    Graph g = test::straightRoad();
    g.timeStamp = 86000;
    ASSERT_EQ(test::load(route, g), RouteData::kTaken);
    EXPECT_EQ(route.timeOffset(), 500);
}

TEST_F(RouteDataTest, RecordTypesAndOrder) {
    W writer(test::straightRoad());
    std::vector<Bytes> blocks;
    // With one segment to a block the three segments make three blocks, which can then be sent out
    // of order.
    ASSERT_EQ(writer.dataBlocks(1, blocks), W::kOk);
    ASSERT_EQ(blocks.size(), 3u);
    // Without a header there are no tables to fill, so known block types answer kNotLoaded. Type 9
    // is unknown whether or not a route is loaded.
    EXPECT_EQ(route.receiveRecord(RouteData::kDataBlock, blocks[0]), RouteData::kNotLoaded);
    EXPECT_EQ(route.receiveRecord(3, blocks[0]), RouteData::kNotLoaded);
    EXPECT_EQ(route.receiveRecord(9, blocks[0]), RouteData::kUnknownType);
    ASSERT_EQ(route.receiveRecord(RouteData::kHeaderRecord, writer.header()), RouteData::kTaken);

    // Segments answer once their block has arrived.
    ASSERT_EQ(route.receiveRecord(RouteData::kDataBlock, blocks[1]), RouteData::kTaken);
    EXPECT_EQ(route.fillShape(1, shape), RouteData::kNotAvailable);
    EXPECT_EQ(route.fillShape(2, shape), RouteData::kFound);
    EXPECT_EQ(route.lastPrimaryId(), 2);
    ASSERT_EQ(route.receiveRecord(RouteData::kDataBlock, blocks[0]), RouteData::kTaken);
    EXPECT_EQ(route.fillShape(1, shape), RouteData::kFound);

    // A second header without a clear is refused and changes nothing.
    Graph other = test::tJunction();
    W otherWriter(other);
    EXPECT_EQ(route.receiveRecord(RouteData::kHeaderRecord, otherWriter.header()),
              RouteData::kAlreadyLoaded);
    EXPECT_EQ(route.endIds(), (std::array<int32_t, 2>{3, 0}));
    EXPECT_EQ(route.endOffsets(), (std::array<int32_t, 2>{100, 0}));
    EXPECT_EQ(route.fillShape(2, shape), RouteData::kFound);

    route.clear();
    EXPECT_FALSE(route.isLoaded());
    // A cleared route goes back to mode 3, not to 0, which is a mode of its own.
    EXPECT_EQ(route.mode31(), 3);
    EXPECT_EQ(route.fillShape(2, shape), RouteData::kNoRoute);
    EXPECT_EQ(route.receiveRecord(RouteData::kHeaderRecord, otherWriter.header()),
              RouteData::kTaken);
}

TEST_F(RouteDataTest, BlockWithFirstPrimaryIdZeroStoresFromIdOne) {
    W writer(test::straightRoad());
    W::BlockFields block = writer.wholeBlock();
    // The block still brings three segments. Stored from entry 0 they would all sit one id too
    // low, and id 1 would answer with the data of segment 2; the checks below show ids 1 and 3 in
    // their places.
    block.firstPrimaryId = 0;
    Bytes bytes;
    ASSERT_EQ(W::writeDataBlock(block, bytes), W::kOk);
    ASSERT_EQ(route.receiveRecord(RouteData::kHeaderRecord, writer.header()), RouteData::kTaken);
    ASSERT_EQ(route.receiveRecord(RouteData::kDataBlock, bytes), RouteData::kTaken);
    EXPECT_EQ(route.startX(1), 1000);
    EXPECT_EQ(route.startX(3), 1200);
}

TEST_F(RouteDataTest, HeaderWithoutPrimaryOrNameBytesSetsUpNoTables) {
    W writer(test::straightRoad());
    for (const size_t sizeField : {32u, 36u, 48u}) {  // primary size, primary ids, name size
        Bytes header = writer.header();
        // The field at 32 is four bytes wide and those at 36 and 48 are two, so just one field is
        // cleared in each round and the rest of the header stays as written.
        std::fill_n(header.begin() + static_cast<std::ptrdiff_t>(sizeField),
                    sizeField == 32 ? 4 : 2, 0);
        route.clear();
        // Such a header is accepted and the route counts as loaded, but lookups find no segment.
        // Callers therefore cannot take isLoaded as a promise that segments exist.
        ASSERT_EQ(route.receiveRecord(RouteData::kHeaderRecord, header), RouteData::kTaken)
            << sizeField;
        EXPECT_TRUE(route.isLoaded());
        EXPECT_EQ(route.fillShape(1, shape), RouteData::kNotAvailable);
        EXPECT_EQ(route.idSpan(), 0);
        // With no tables to fill, data blocks are refused instead of copied into nothing.
        std::vector<Bytes> blocks;
        ASSERT_EQ(writer.dataBlocks(3, blocks), W::kOk);
        EXPECT_EQ(route.receiveRecord(RouteData::kDataBlock, blocks[0]), RouteData::kNotLoaded);
    }
}

TEST_F(RouteDataTest, ClipSentTwiceReplacesTheFirst) {
    W writer(test::roundabout());
    // The block holds a clip and no segments, which is a valid record. The first number is the
    // clip slot, the rest are its bytes.
    W::BlockFields block;
    block.clips = {{0, {1, 2, 3}}};
    Bytes first;
    ASSERT_EQ(W::writeDataBlock(block, first), W::kOk);
    block.clips = {{0, {9}}};
    Bytes second;
    ASSERT_EQ(W::writeDataBlock(block, second), W::kOk);
    ASSERT_EQ(route.receiveRecord(RouteData::kHeaderRecord, writer.header()), RouteData::kTaken);
    ASSERT_EQ(route.receiveRecord(RouteData::kDataBlock, first), RouteData::kTaken);
    // The index pairs a name position with a clip slot, and the first number of the first pair is
    // the position to ask for.
    const int32_t position = writer.headerFields().clipIndex[0];
    EXPECT_EQ(route.nameInfo(position).size(), 3u);
    ASSERT_EQ(route.receiveRecord(RouteData::kDataBlock, second), RouteData::kTaken);
    // The second clip is shorter on purpose: getting one byte shows that the old three were
    // replaced and not just overwritten at the front.
    EXPECT_EQ(Bytes(route.nameInfo(position).begin(), route.nameInfo(position).end()), Bytes{9});
    EXPECT_TRUE(route.nameInfo(-1).empty());
    EXPECT_TRUE(route.nameInfo(position + 1).empty());

    // A new clip index frees the clips no pair refers to.
    const Bytes index = {0, 0, 0, 4, 0, 7, 0, 3};  // (7, 3): grows the table to four clips
    // The index starts with a four-byte length, 4, followed by one pair of two-byte numbers, so 4
    // + 4 = 8 bytes are consumed.
    int32_t consumed = 0;
    EXPECT_EQ(route.readClipIndex(index, 0, consumed), RouteData::kTaken);
    EXPECT_EQ(consumed, 8);
    // The length still promises 4 bytes of pairs, but just 2 follow.
    EXPECT_EQ(route.readClipIndex(Bytes{0, 0, 0, 4, 0, 7}, 0, consumed), RouteData::kMalformed);
    EXPECT_EQ(consumed, 8);  // a refused index leaves the count alone
    EXPECT_TRUE(route.nameInfo(position).empty());
    EXPECT_EQ(route.clipSlotCount(), 4);

    route.clear();
    EXPECT_TRUE(route.nameInfo(position).empty());
    EXPECT_TRUE(route.nameInfo(7).empty());
}

TEST_F(RouteDataTest, MarksAreSearchedInDecreasingDistance) {
    Graph g = test::straightRoad();
    g.shift1 = 2;
    for (int32_t distance : {900, 600, 300}) {
        // Marks are added from far to near, the order the search relies on. The code is the
        // distance in hundreds, 9, 6 and 3, so a result shows which mark it came from.
        g.marks.push_back({static_cast<uint16_t>(distance / 100), -1, distance, 0, 1});
    }
    ASSERT_EQ(test::load(route, g), RouteData::kTaken);
    std::vector<RouteMark> marks;
    auto distances = [&] {
        std::vector<int32_t> d;
        for (const RouteMark& m : marks) {
            d.push_back(m.distance);
        }
        return d;
    };
    struct Case {
        int32_t from;
        int32_t to;
        std::vector<int32_t> distances;
    };
    // Both limits are included: 700 to 300 gives 600 and 300, and 600 to 600 gives the one mark
    // there. The larger distance has to come first; with the limits crossed, nothing is found.
    const Case cases[] = {
        {700, 300, {600, 300}},
        {900, 300, {900, 600, 300}},
        {1000, 0, {900, 600, 300}},
        {600, 600, {600}},
        {200, 100, {}},
        {500, 700, {}},  // crossed
    };
    for (const Case& c : cases) {
        // The vector is used again for each case, so the call has to replace its content. The
        // empty result for 200 to 100 would otherwise still show the 600 of the case before.
        route.marksBetween(c.from, c.to, marks);
        EXPECT_EQ(distances(), c.distances) << c.from << " " << c.to;
    }
    RouteMark mark;
    // From 650 the next mark further on is the one at 600; 900 already lies behind. At 299 even
    // the nearest mark, 300, has been passed, so the answer is 0, as it is for a null target.
    ASSERT_EQ(route.markAtDistance(&mark, 650), 1);
    EXPECT_EQ(mark.distance, 600);
    EXPECT_EQ(mark.code, 6);
    EXPECT_EQ(mark.value, -1);
    EXPECT_EQ(mark.kind, 1);
    EXPECT_EQ(route.markAtDistance(&mark, 299), 0);
    EXPECT_EQ(route.markAtDistance(nullptr, 650), 0);
}

TEST_F(RouteDataTest, EventEntriesFillUpToTheirCapacity) {
    Graph g = test::straightRoad();
    for (int32_t i = 0; i < 3; ++i) {
        // The entries get index1 and index2 of 400 and 300, then 300 and 200, then 200 and 100, so
        // any mix-up between entries or between the two fields shows in the checks.
        W::Event e;
        e.index1 = 400 - 100 * i;
        e.index2 = 300 - 100 * i;
        e.index3 = static_cast<uint16_t>(i);
        e.word1 = static_cast<int16_t>(-i);
        e.text = "Stau " + std::to_string(i);
        e.values[2] = 7;
        g.events.push_back(e);
    }
    g.eventCapacity = 2;
    ASSERT_EQ(test::load(route, g), RouteData::kTaken);
    // Three events were sent but the capacity is 2. The third is dropped and the rest of the route
    // is still taken.
    EXPECT_EQ(route.eventCount(), 2);
    RouteEventRecord event;
    ASSERT_EQ(route.eventEntryAt(1, &event), 1);
    EXPECT_EQ(event.index1, 300);
    EXPECT_EQ(event.index2, 200);
    EXPECT_EQ(event.index3, 1);
    EXPECT_EQ(event.word1, -1);
    EXPECT_EQ(event.value3, 7);
    EXPECT_EQ(text(event.text), u"Stau 1");
    EXPECT_EQ(route.eventEntryAt(2, &event), 0);
    EXPECT_EQ(route.eventEntryAt(-1, &event), 0);
    // Looks for an index2 strictly below the given value. For 250 the first entry's 300 is too
    // large and the second one's 200 fits. For 200 nothing fits, because 200 is not below itself
    // and the entry with 100 was dropped.
    ASSERT_EQ(route.eventEntryBelow(250, &event), 1);
    EXPECT_EQ(event.index2, 200);
    EXPECT_EQ(route.eventEntryBelow(200, &event), 0);
    EXPECT_EQ(event.index1, -1);  // reset first
}

TEST_F(RouteDataTest, CopyFromTakesTheContentAndTheClips) {
    ASSERT_EQ(test::load(route, test::roundabout()), RouteData::kTaken);
    route.setUserFlag(5);
    RouteData copy(services);
    // Not a plain copy: the clips move over, so the source is changed by this call.
    copy.copyFrom(route);
    ASSERT_EQ(copy.fillShapeAndNames(2, shape), RouteData::kFound);
    // The shape remembers which route filled it. It has to be the copy, because the source is
    // cleared further down.
    EXPECT_EQ(shape.graph, &copy);
    EXPECT_EQ(text(shape.findElement(1)->text()), u"Ring");
    EXPECT_TRUE(shape.findElement(1)->hasClip());
    EXPECT_EQ(copy.userFlag(), 5);
    EXPECT_EQ(copy.idSpan(), route.idSpan());
    // Each clip has one owner: the source keeps its names but no longer its clips.
    ASSERT_EQ(route.fillShapeAndNames(2, shape), RouteData::kFound);
    EXPECT_FALSE(shape.findElement(1)->hasClip());
    // Emptying the source shows that the copy holds its own tables and does not read through to
    // the source.
    route.clear();
    EXPECT_EQ(copy.fillSegment(5, record), RouteData::kFound);
    EXPECT_EQ(record.nextSegment, 1);
}

TEST_F(RouteDataTest, Mode31ForMirrorsReverseDirections) {
    struct Case {
        int32_t mode;
        int32_t forward;
        int32_t reverse;
    };
    // In reverse, modes 0 and 2 change places, 1 stays, and 3 becomes 1. A negative argument asks
    // for the reverse direction, and 0 counts as forward.
    for (const Case& c : {Case{0, 0, 2}, Case{1, 1, 1}, Case{2, 2, 0}, Case{3, 3, 1}}) {
        Graph g = test::straightRoad();
        g.mode31 = c.mode;
        g.flag31 = 1;
        route.clear();
        ASSERT_EQ(test::load(route, g), RouteData::kTaken);
        EXPECT_EQ(route.mode31For(0), c.forward) << c.mode;
        EXPECT_EQ(route.mode31For(-1), c.reverse) << c.mode;
        EXPECT_EQ(route.flag31(), 1);
    }
}

// A header and one data block of the straight road with events, marks, a clip and tree bytes,
// so that every section of a block is present.
struct FullRoute {
    FullRoute() {
        Graph g = test::straightRoad();
        g.marks = {{1, 0, 200, 0, 0}};
        W::Event e;
        e.text = "x";
        g.events = {e};
        g.segments[0].names[0].clip = {1, 2};
        // With 300 bytes the last index is 299, which the check of the undamaged block reads to
        // see that the tree was filled to its end.
        g.treeBytes = Bytes(300, 0x11);
        g.treeDepth = 1;
        W writer(g);
        header = writer.header();
        std::vector<Bytes> blocks;
        // Room for ten segments in a block puts the three of this road into a single one, so the
        // damage cases have one record to work on.
        EXPECT_EQ(writer.dataBlocks(10, blocks), W::kOk);
        EXPECT_EQ(blocks.size(), 1u);
        block = blocks[0];
    }
    Bytes header;
    Bytes block;
};

// Numbers in the records are big-endian. Both at and at + 1 must lie inside b, and bits of v above
// the low 16 are dropped.
void putU16(Bytes& b, size_t at, uint32_t v) {
    b[at] = static_cast<uint8_t>(v >> 8);
    b[at + 1] = static_cast<uint8_t>(v);
}
uint32_t getU16(const Bytes& b, size_t at) {
    return (static_cast<uint32_t>(b[at]) << 8) | b[at + 1];
}

TEST_F(RouteDataTest, CorruptedDataBlocksAreRefusedAndChangeNothing) {
    const FullRoute full;
    // A negative delta works through unsigned wrap-around: -1 becomes 0xFFFFFFFF, so 20 plus that
    // gives 19 once putU16 has kept the low 16 bits. The lambda returned holds copies of at and
    // delta, so it can be stored in the table below.
    auto add = [](size_t at, int32_t delta) {
        return
            [at, delta](Bytes& b) { putU16(b, at, getU16(b, at) + static_cast<uint32_t>(delta)); };
    };
    struct Case {
        const char* what;
        std::function<void(Bytes&)> change;
    };
    // The positions are byte offsets into the block. With first id 1, raising the count from 3 to
    // 6 reaches id 6 in a table that ends at 3. 0xfffe is -2 when read as a signed short. A
    // section one byte longer or shorter is refused because the sections must add up to the
    // record's exact length.
    const Case cases[] = {
        {"cut short by one byte", [](Bytes& b) { b.pop_back(); }},
        {"cut inside the fixed part", [](Bytes& b) { b.resize(42); }},
        {"one byte too many", [](Bytes& b) { b.push_back(0); }},
        {"primary ids beyond the table", add(2, 3)},
        {"negative primary id count", [](Bytes& b) { putU16(b, 2, 0xfffe); }},
        {"first primary id beyond the table", [](Bytes& b) { putU16(b, 0, 4); }},
        {"negative first primary id", [](Bytes& b) { putU16(b, 0, 0xfffe); }},
        {"secondary ids without a first secondary id", [](Bytes& b) { putU16(b, 6, 1); }},
        {"primary bytes one longer", add(12, 1)},
        {"primary bytes one shorter", add(12, -1)},
        {"primary offset past the buffer", add(10, 1)},
        {"name bytes one longer", add(22, 1)},
        {"name bytes one shorter", add(22, -1)},
        {"name offset past the buffer", add(20, 1)},
        {"name-list bytes one longer", add(26, 1)},
        {"name-list offset past the buffer", add(24, 1)},
        {"extra bytes where there are none", add(30, 1)},
        {"event section one longer", add(34, 1)},
        {"event section one shorter", add(34, -1)},
        {"mark section one longer", add(38, 1)},
        {"mark section one shorter", add(38, -1)},
        {"one clip more", add(40, 1)},
        {"one patch more", [](Bytes& b) { b[42] = static_cast<uint8_t>(b[42] + 1); }},
        {"patch past the tree",
         [](Bytes& b) {
             b[44] = 1;
             b[45] = 0xff;
         }},
        {"patch one byte longer", [](Bytes& b) { b[50] = static_cast<uint8_t>(b[50] + 1); }},
        {"clip one byte longer than the record", [](Bytes& b) { b[b.size() - 3] = 3; }},
    };
    for (const Case& c : cases) {
        // Each case starts with just the header loaded, so anything found afterwards must have
        // been stored by the refused block.
        route.clear();
        ASSERT_EQ(route.receiveRecord(RouteData::kHeaderRecord, full.header), RouteData::kTaken);
        Bytes bytes = full.block;
        c.change(bytes);
        EXPECT_EQ(route.receiveRecord(RouteData::kDataBlock, bytes), RouteData::kMalformed)
            << c.what;
        // Segments, events, marks and tree come from different sections. A reader that stored one
        // section before checking the next would leave the earlier ones behind, so a block has to
        // be checked to its end before any of it is kept. The tree reads 0 where the block would
        // have put 0x11.
        EXPECT_EQ(route.fillShape(1, shape), RouteData::kNotAvailable) << c.what;
        EXPECT_EQ(route.eventCount(), 0) << c.what;
        EXPECT_EQ(route.markCount(), 0) << c.what;
        EXPECT_EQ(route.treeBytes()[0], 0) << c.what;
    }
    // The undamaged block goes through the same steps last, which shows that the refusals above
    // come from the changes and not from the fixture.
    route.clear();
    ASSERT_EQ(route.receiveRecord(RouteData::kHeaderRecord, full.header), RouteData::kTaken);
    ASSERT_EQ(route.receiveRecord(RouteData::kDataBlock, full.block), RouteData::kTaken);
    EXPECT_EQ(route.eventCount(), 1);
    EXPECT_EQ(route.markCount(), 1);
    EXPECT_EQ(route.treeBytes()[299], 0x11);
}

TEST_F(RouteDataTest, CorruptedValuesInsideABlockAreRefused) {
    Graph g = test::tJunction();
    W writer(g);
    struct Case {
        const char* what;
        std::function<void(W::BlockFields&)> change;
    };
    // Here the fields are changed before the block is written, so its sizes agree and the length
    // checks cannot catch the fault. The reader has to compare the values with the tables: the one
    // secondary id is 10, so a first id of 9 lies below the table and a second offset would mean
    // id 11.
    const Case cases[] = {
        {"primary record offset past the primary bytes",
         [](W::BlockFields& b) { b.primaryOffsets[1] = 5000; }},
        {"secondary record offset past the secondary bytes",
         [](W::BlockFields& b) { b.secondaryOffsets[0] = 5000; }},
        {"secondary ids below the first secondary id",
         [](W::BlockFields& b) { b.firstSecondaryId = 9; }},
        {"secondary ids past the table",
         [](W::BlockFields& b) { b.secondaryOffsets.push_back(0); }},
        {"clip number beyond the clip slots",
         [](W::BlockFields& b) {
             b.clips = {{1, {1}}};
         }},
    };
    for (const Case& c : cases) {
        route.clear();
        ASSERT_EQ(route.receiveRecord(RouteData::kHeaderRecord, writer.header()),
                  RouteData::kTaken);
        W::BlockFields fields = writer.wholeBlock();
        c.change(fields);
        Bytes bytes;
        // The writer has to accept the bad fields, or the test would not reach the reader's
        // checks.
        ASSERT_EQ(W::writeDataBlock(fields, bytes), W::kOk) << c.what;
        EXPECT_EQ(route.receiveRecord(RouteData::kDataBlock, bytes), RouteData::kMalformed)
            << c.what;
        EXPECT_EQ(route.fillShape(1, shape), RouteData::kNotAvailable) << c.what;
    }
}

TEST_F(RouteDataTest, CorruptedHeadersAreRefused) {
    W writer(test::roundabout());
    struct Case {
        const char* what;
        std::function<void(Bytes&)> change;
    };
    // Setting byte 38 to 0x80 turns on the sign bit of a big-endian size, and 0x02 in byte 32
    // makes the primary size at least 32 MiB. Such sizes have to be refused before memory is set
    // aside for them.
    const Case cases[] = {
        {"cut short", [](Bytes& b) { b.pop_back(); }},
        {"one byte too many", [](Bytes& b) { b.push_back(0); }},
        {"cut inside the fixed part", [](Bytes& b) { b.resize(88); }},
        {"clip index longer than the record", [](Bytes& b) { putU16(b, 87, getU16(b, 87) + 2); }},
        {"tree beyond 16 MiB",
         [](Bytes& b) {
             // Together the four bytes read 0x01000001, one more than 16 MiB, so the case sits
             // right at the limit.
             b[77] = 0x01;
             b[78] = 0x00;
             b[79] = 0x00;
             b[80] = 0x01;
         }},
        {"negative secondary size", [](Bytes& b) { b[38] = 0x80; }},
        {"primary bytes beyond 16 MiB", [](Bytes& b) { b[32] = 0x02; }},
    };
    for (const Case& c : cases) {
        route.clear();
        Bytes bytes = writer.header();
        c.change(bytes);
        EXPECT_EQ(route.receiveRecord(RouteData::kHeaderRecord, bytes), RouteData::kMalformed)
            << c.what;
        EXPECT_FALSE(route.isLoaded()) << c.what;
    }
}

TEST_F(RouteDataTest, SegmentRecordsThatOverrunTheirBufferAreNotAvailable) {
    W writer(test::straightRoad());
    struct Case {
        const char* what;
        size_t at;  // byte of segment 3's record (the last in the primary bytes)
        uint8_t value;
        // Tells whether the points come before the damage, so that the shape can still be read.
        bool pointsInside;
    };
    // Byte 9 belongs to the count in front of the points, so with it neither shape nor segment can
    // be filled. Byte 15 comes after the points: the shape is still found and endX gives 1400, and
    // only fillSegment has to refuse.
    const Case cases[] = {
        {"delta count past the buffer", 9, 0x40, false},
        {"successor count past the buffer", 15, 0xF8, true},
    };
    for (const Case& c : cases) {
        route.clear();
        W::BlockFields fields = writer.wholeBlock();
        fields.primaryBytes[fields.primaryOffsets[2] + c.at] = c.value;
        Bytes bytes;
        ASSERT_EQ(W::writeDataBlock(fields, bytes), W::kOk);
        ASSERT_EQ(route.receiveRecord(RouteData::kHeaderRecord, writer.header()),
                  RouteData::kTaken);
        // The block is taken all the same: counts inside a segment's record are checked when that
        // segment is read, not on arrival.
        ASSERT_EQ(route.receiveRecord(RouteData::kDataBlock, bytes), RouteData::kTaken) << c.what;
        EXPECT_EQ(route.fillSegment(3, record), RouteData::kNotAvailable) << c.what;
        // The reverse block follows the forward one, so a bad forward count makes both directions
        // unreadable. Segment 2 has its own record and is not affected.
        EXPECT_EQ(route.fillSegment(-3, record), RouteData::kNotAvailable) << c.what;
        EXPECT_EQ(route.fillSegment(2, record), RouteData::kFound) << c.what;
        EXPECT_EQ(route.fillShape(3, shape),
                  c.pointsInside ? RouteData::kFound : RouteData::kNotAvailable)
            << c.what;
        EXPECT_EQ(route.endX(3), c.pointsInside ? 1400 : 0) << c.what;
    }
}

TEST_F(RouteDataTest, NextIndexPastTheListedSuccessorsNamesNone) {
    W writer(test::straightRoad());
    W::BlockFields fields = writer.wholeBlock();
    // Segment 3's forward block lists no successor; let its next index say 0 (the turn-back).
    fields.primaryBytes[fields.primaryOffsets[2] + 16] = 0x04;
    Bytes bytes;
    ASSERT_EQ(W::writeDataBlock(fields, bytes), W::kOk);
    ASSERT_EQ(route.receiveRecord(RouteData::kHeaderRecord, writer.header()), RouteData::kTaken);
    ASSERT_EQ(route.receiveRecord(RouteData::kDataBlock, bytes), RouteData::kTaken);
    ASSERT_EQ(route.fillSegment(3, record), RouteData::kFound);
    // The turn-back does end up at index 0, but it was appended and not listed. The next index
    // counts for listed successors only; otherwise the end of the route would send the driver
    // back.
    EXPECT_EQ(successorsOf(record), (std::vector<int32_t>{-3}));
    EXPECT_EQ(record.nextSegment, 0);
    EXPECT_EQ(record.continues, 0);
}

TEST_F(RouteDataTest, NameListsAndTextsThatOverrunTheirBuffersGiveNoName) {
    W writer(test::straightRoad());
    W::BlockFields fields = writer.wholeBlock();
    fields.nameListBytes[0] = 0x7f;  // 127 names in a 3-byte list
    fields.nameBytes[1] = 0xff;      // the name's length runs past the name bytes
    Bytes bytes;
    ASSERT_EQ(W::writeDataBlock(fields, bytes), W::kOk);
    ASSERT_EQ(route.receiveRecord(RouteData::kHeaderRecord, writer.header()), RouteData::kTaken);
    ASSERT_EQ(route.receiveRecord(RouteData::kDataBlock, bytes), RouteData::kTaken);
    // Names are an extra to the shape, so a bad name list gives no elements while the points are
    // still found.
    ASSERT_EQ(route.fillShapeAndNames(1, shape), RouteData::kFound);
    EXPECT_EQ(shape.elementCount, 0);
    EXPECT_EQ(shape.preferredNameElement(), nullptr);
    // The bad list yields no elements, so one is made by hand to reach the damaged text. Both ways
    // to the text, through the element and through the route, have to answer null.
    NameElement element(&shape);
    element.namePosition = 1;
    EXPECT_TRUE(element.text().isNull());
    EXPECT_TRUE(route.nameText(1).isNull());
}

}  // namespace
}  // namespace kelvor
