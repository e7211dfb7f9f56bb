/*
 * Pins down the bytes that RouteRecordWriter produces and the routes it refuses. The first tests
 * call the static functions for a header, a data block, a mark and an event with hand-filled
 * fields and compare the output byte by byte. The later ones give a whole Route to the
 * constructor, which does the encoding; status() must be kOk before the header or blocks are of
 * use. dataBlocks() then cuts the records into blocks of consecutive ids.
 */
#include "tools/routecodec/RouteRecordWriter.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace kelvor {
namespace {

using Bytes = std::vector<uint8_t>;
using W = RouteRecordWriter;

TEST(RouteRecordWriterTest, HeaderBytesFollowTheLayout) {
    W::HeaderFields f;
    f.total1 = 0x01020304;
    // Negative values and values with four different bytes show up a wrong sign, width or byte
    // order: -2 must come out as FF FF FF FE, high byte first.
    f.total2 = -2;
    f.total3 = 5;
    // Both shifts share one byte, shift1 in the upper half: 3 * 16 + 2 = 0x32.
    f.shift1 = 3;
    f.shift2 = 2;
    f.value13 = -3;
    f.total4 = 0x0A0B0C0D;
    // The end points are written in reverse, second before first, and each box corner has y before
    // x. Distinct values in every pair make a swap visible.
    f.endIds[0] = 7;
    f.endIds[1] = 8;
    f.endOffsets[0] = 0x20;
    f.endOffsets[1] = 0x100;
    // These two share a byte with the flag in the lowest bit: 2 * 2 + 1 = 5.
    f.flag31 = 1;
    f.mode31 = 2;
    f.primarySize = 0x1234;
    f.primaryIdCount = 3;
    f.secondarySize = 0x10;
    f.firstSecondaryId = 4;
    f.secondaryIdCount = 2;
    f.nameListSize = 5;
    f.nameSize = 6;
    f.eventCapacity = 2;
    f.markCapacity = 3;
    f.timeStamp = 3600;
    f.minX = 0x100;
    f.minY = 0x200;
    f.maxX = 0x300;
    f.maxY = 0x400;
    f.treeDepth = 2;
    f.treeSize = 0x1FF;
    f.clipSlots = 1;
    f.clipIndex = {9, 0};
    const Bytes expected = {
        0x01, 0x02, 0x03, 0x04, 0xFF, 0xFF, 0xFF, 0xFE, 0x00, 0x00, 0x00, 0x05,  // totals 1-3
        0x32, 0xFF, 0xFD, 0x0A, 0x0B, 0x0C, 0x0D,                    // shifts, value13, total4
        0x00, 0x08, 0x00, 0x00, 0x01, 0x00,                          // second end id, offset
        0x00, 0x07, 0x00, 0x00, 0x00, 0x20,                          // first end id, offset
        0x05,                                                        // flag31, mode31
        0x00, 0x00, 0x12, 0x34, 0x00, 0x03,                          // primary size, ids
        0x00, 0x00, 0x00, 0x10, 0x00, 0x04, 0x00, 0x02,              // secondary size, first, ids
        0x00, 0x05, 0x00, 0x06, 0x00, 0x00, 0x00, 0x02, 0x00, 0x03,  // sizes, capacities
        0x00, 0x00, 0x0E, 0x10,                                      // time stamp
        0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x00,              // min y, min x
        0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x03, 0x00,              // max y, max x
        0x02, 0x00, 0x00, 0x01, 0xFF, 0x00, 0x01,                    // depth, tree size, clip slots
        0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x09, 0x00, 0x00,  // skipped, clip index
    };
    Bytes out;
    ASSERT_EQ(W::writeHeader(f, out), W::kOk);
    EXPECT_EQ(out, expected);
}

TEST(RouteRecordWriterTest, DataBlockBytesFollowTheLayout) {
    // No length or count is set here. Those in the expected bytes come from the sizes of the
    // vectors, such as 2 for primaryBytes and 9 for the single mark.
    W::BlockFields f;
    f.firstPrimaryId = 2;
    f.primaryOffset = 0x10;
    f.nameOffset = 1;
    f.nameListOffset = 2;
    f.extraOffset = 3;
    // 0xFFFFFF is the largest offset a 24-bit table entry can hold.
    f.primaryOffsets = {0x10, 0xFFFFFF};
    f.primaryBytes = {0xAA, 0xBB};
    f.nameListBytes = {0xC1};
    f.nameBytes = {0xD1, 0xD2};
    f.patches = {{1, 2, {0xE1, 0xE2}}};
    // The second argument is a shift applied to the mark's third value: 800 >> 3 = 100, written as
    // 00 64.
    ASSERT_EQ(W::appendMark({0x0102, -1, 800, 5, 6}, 3, f.markBytes), W::kOk);
    f.clips = {{0, {0xF1}}};
    const Bytes expected = {
        0x00, 0x02, 0x00, 0x02, 0xFF, 0xFF, 0x00, 0x00,        // ids
        0x00, 0x00, 0x00, 0x10, 0x00, 0x02,                    // primary offset, length
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00,                    // secondary offset, length
        0x00, 0x01, 0x00, 0x02, 0x00, 0x02, 0x00, 0x01,        // names, name list
        0x00, 0x03, 0x00, 0x00,                                // extra
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x09,        // events, marks
        0x00, 0x01, 0x01,                                      // clips, patches
        0x00, 0x01, 0x02, 0x02, 0xE1, 0xE2,                    // patch and payload
        0x00, 0x00, 0x10, 0xFF, 0xFF, 0xFF,                    // u24 table
        0xAA, 0xBB, 0xC1, 0xD1, 0xD2,                          // primary, name-list, name bytes
        0x01, 0x02, 0xFF, 0xFF, 0x00, 0x64, 0x00, 0x05, 0x06,  // mark
        0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0xF1,              // clip
    };
    Bytes out;
    ASSERT_EQ(W::writeDataBlock(f, out), W::kOk);
    EXPECT_EQ(out, expected);
}

TEST(RouteRecordWriterTest, EventBytesFollowTheLayout) {
    W::Event e;
    e.word1 = -2;
    e.word2 = 3;
    // With the shift of 3 passed below, 64 becomes 8 and 32 becomes 4. index3 is not shifted and
    // comes first in the output, ahead of word1.
    e.index1 = 64;
    e.index2 = 32;
    e.index3 = 0x0102;
    e.index4 = 7;
    // One character but two bytes in UTF-8, so the length written before the text has to be 2,
    // counting bytes.
    e.text = "\xC3\xA9";
    e.values[0] = 1;
    e.values[1] = -1;
    e.values[2] = 2;
    const Bytes expected = {0x01, 0x02, 0xFF, 0xFE, 0x00, 0x03, 0x00, 0x08, 0x00, 0x04, 0x07, 0x00,
                            0x01, 0x00, 0x02, 0xC3, 0xA9, 0x00, 0x01, 0xFF, 0xFF, 0x00, 0x02};
    Bytes out;
    ASSERT_EQ(W::appendEvent(e, 3, out), W::kOk);
    EXPECT_EQ(out, expected);
}

TEST(RouteRecordWriterTest, SegmentRecordNamesAndSuccessorsFollowTheLayout) {
    W::Route route;
    route.shift1 = 3;
    route.shift2 = 2;
    W::Segment s;
    s.id = 1;
    // The first point is stored whole, with 24 bits for each coordinate. The second is stored as a
    // signed one-byte step from it: +1 in x and -2 in y give 01 FE.
    s.points = {{0x010203, 0x040506}, {0x010204, 0x040504}};
    // Class and type share a byte, the class in the top three bits: 2 * 32 + 4 = 0x44.
    s.roadClass = 2;
    s.roadType = 4;
    W::Name name;
    name.kind = 1;
    name.direction = 2;
    name.text = "A";
    s.names = {name};
    s.forward.successors = {{2, true, false}};
    s.forward.nextIndex = 0;
    s.forward.flagD = true;
    s.forward.hasRemaining = true;
    // Distance is scaled by shift1 and time by shift2: 80 >> 3 = 10 and 12 >> 2 = 3, the 00 0A and
    // 00 03 that end the forward block.
    s.forward.remainingDistance = 80;
    s.forward.remainingTime = 12;
    s.reverse.turnBackFlag2 = true;
    route.segments = {s};
    W writer(route);
    ASSERT_EQ(writer.status(), W::kOk);
    const Bytes record = {
        0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x44, 0x00, 0x00, 0x00, 0x01,
        0x01, 0xFE, 0x08, 0x06, 0x00, 0x02, 0x01, 0x00, 0x0A, 0x00, 0x03,  // forward block
        0x02, 0xF8};                                                       // reverse block
    EXPECT_EQ(writer.wholeBlock().primaryBytes, record);
    EXPECT_EQ(writer.wholeBlock().nameBytes, (Bytes{0x14, 0x00, 0x01, 0x41}));
    EXPECT_EQ(writer.wholeBlock().nameListBytes, (Bytes{0x01, 0x00, 0x00}));
    EXPECT_EQ(writer.headerFields().primaryIdCount, 1);
    // The route has no secondary segments, so the first secondary id lies one past the last
    // primary id, 1 + 1 = 2.
    EXPECT_EQ(writer.headerFields().firstSecondaryId, 2);
    // The header of the layout test is 93 bytes long. Without its two 16-bit clip index entries,
    // 89 remain.
    EXPECT_EQ(writer.header().size(), 89u);
}

TEST(RouteRecordWriterTest, RefusesWhatTheWireCannotCarry) {
    // Builds a small route anew for each case, so that one change cannot carry over into the next.
    // Its step of 10 in x and y fits a signed byte.
    auto base = [] {
        W::Route r;
        W::Segment s;
        s.id = 1;
        s.points = {{10, 10}, {20, 20}};
        r.segments = {s};
        return r;
    };
    struct Case {
        const char* what;
        std::function<void(W::Route&)> change;
        int32_t status;
    };
    // Several cases sit right at a limit. 138 - 10 = 128 is one more than a signed byte holds, and
    // class 8 is the first that needs a fourth bit. The id 40000 would fit an unsigned 16-bit
    // field but not a signed one, which ends at 32767, and must be refused.
    const Case cases[] = {
        {"id 0", [](W::Route& r) { r.segments[0].id = 0; }, W::kBadId},
        {"id beyond 16 bits", [](W::Route& r) { r.segments[0].id = 40000; }, W::kBadId},
        {"the same id twice", [](W::Route& r) { r.segments.push_back(r.segments[0]); }, W::kBadId},
        {"no points", [](W::Route& r) { r.segments[0].points.clear(); }, W::kBadPoints},
        {"step of 128", [](W::Route& r) { r.segments[0].points[1].x = 138; }, W::kBadPoints},
        {"first point beyond 24 bits",
         [](W::Route& r) {
             // One more than 0xFFFFFF, the largest coordinate that three bytes can carry.
             r.segments[0].points = {{0x1000000, 0}};
         },
         W::kBadPoints},
        {"road class 8", [](W::Route& r) { r.segments[0].roadClass = 8; }, W::kBadValue},
        {"heights not one per point", [](W::Route& r) { r.segments[0].heights = {1}; },
         W::kBadValue},
        {"32 successors", [](W::Route& r) { r.segments[0].forward.successors.resize(32); },
         W::kBadSuccessors},
        {"next index past the successors", [](W::Route& r) { r.segments[0].forward.nextIndex = 0; },
         W::kBadSuccessors},
        {"remaining distance beyond 16 bits after the shift",
         [](W::Route& r) {
             r.segments[0].forward.hasRemaining = true;
             // This is too large only while shift1 is 0; a shift of 1 would bring it down to
             // 32768, which fits in 16 bits.
             r.segments[0].forward.remainingDistance = 0x10000;
         },
         W::kBadValue},
        {"shift of 16", [](W::Route& r) { r.shift1 = 16; }, W::kBadValue},
        {"two successors of a secondary segment",
         [](W::Route& r) {
             // Makes id 1 itself secondary, so the two successors, which a primary segment may
             // have, become the error.
             r.firstSecondaryId = 1;
             r.segments[0].forward.successors = {{2}, {3}};
         },
         W::kBadSuccessors},
    };
    for (const Case& c : cases) {
        W::Route route = base();
        c.change(route);
        W writer(route);
        EXPECT_EQ(writer.status(), c.status) << c.what;
        // A refused route must leave no partial header behind for a caller to send.
        EXPECT_TRUE(writer.header().empty()) << c.what;
    }
}

TEST(RouteRecordWriterTest, SplitsRecordsIntoBlocksOfConsecutiveIds) {
    W::Route route;
    for (int32_t id = 1; id <= 5; ++id) {
        W::Segment s;
        s.id = id;
        s.points = {{id * 10, 0}, {id * 10 + 5, 0}};
        route.segments.push_back(s);
    }
    W writer(route);
    ASSERT_EQ(writer.status(), W::kOk);
    std::vector<Bytes> blocks;
    // Five ids at two to a block make blocks of 2, 2 and 1; the last one is short and is not
    // padded.
    ASSERT_EQ(writer.dataBlocks(2, blocks), W::kOk);
    ASSERT_EQ(blocks.size(), 3u);
    // First id and id count of each block.
    const int expected[3][2] = {{1, 2}, {3, 2}, {5, 1}};
    for (size_t i = 0; i < blocks.size(); ++i) {
        // Puts the big-endian 16-bit fields together by hand: bytes 0 and 1 hold the first id,
        // bytes 2 and 3 the number of ids.
        EXPECT_EQ((blocks[i][0] << 8) | blocks[i][1], expected[i][0]);
        EXPECT_EQ((blocks[i][2] << 8) | blocks[i][3], expected[i][1]);
    }
}

}  // namespace
}  // namespace kelvor
