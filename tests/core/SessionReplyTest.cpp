// The session reply read field by field, and a reply cut short at every byte.
#include "core/SessionReply.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "foundation/ByteStream.h"
#include "guidance/SessionItem.h"

namespace kelvor {
namespace {

// A reply with every field set to a distinct value, one pair, one group of two items and two
// server parameters.
std::vector<uint8_t> fullReply() {
    // The writes stand in the order in which the reply is read, so moving one of them shifts the
    // fields that follow it.
    ByteStream out(1024);
    // ASSERT_EQ needs a function that returns void, which fullReply is not, so the check sits in a
    // lambda.
    auto ok = [](int32_t status) { ASSERT_EQ(status, 0); };
    ok(out.writeByte(1));
    ok(out.writeString(String("sid7")));
    ok(out.writeInt(5));
    // Only the top bit is set, which makes the value negative as an int32_t; the test compares it
    // as unsigned.
    ok(out.writeInt(static_cast<int32_t>(0x80000000u)));
    ok(out.writeInt(0x36));
    ok(out.writeString(String("tx")));
    // Must come back as -1 and not as 255, so the byte is read with its sign.
    ok(out.writeByte(-1));
    for (const char* text : {"a", "b", "c", "d", "e"}) ok(out.writeString(String(text)));
    ok(out.writeByte(12));
    ok(out.writeString(String("https://x")));
    ok(out.writeByte(9));
    // These three follow the five texts above in the same array of the reply, at texts[5] to
    // texts[7].
    for (const char* text : {"f", "g", "h"}) ok(out.writeString(String(text)));
    ok(out.writeByte(1));
    ok(out.writeString(String("pair")));
    ok(out.writeByte(4));
    ok(out.writeByte(3));
    ok(out.writeString(String("s1")));
    ok(out.writeString(String("s2")));
    ok(out.writeByte(1));  // one group
    ok(out.writeByte(10));
    ok(out.writeByte(11));
    ok(out.writeString(String("g1")));
    ok(out.writeString(String("g2")));
    ok(out.writeByte(2));
    for (int32_t id : {100, 200}) {
        ok(out.writeInt(id));
        for (const char* text : {"i1", "i2", "i3", "i4"}) ok(out.writeString(String(text)));
        // 0x12 is 16 + 2 and must give the flags {0, 1, 0, 0, 1, 1}; 0x01 must give the first flag
        // alone.
        ok(out.writeCount(id == 100 ? 0x12 : 0x01));
        // The high and low halves of one 64-bit value: 1 and -1 make (1 << 32) | 0xffffffff, that
        // is 8589934591. A low half widened with its sign would turn the whole value into -1.
        ok(out.writeInt(1));
        ok(out.writeInt(-1));
    }
    // The count of the server parameters, each a short id followed by its text.
    ok(out.writeShort(2));
    ok(out.writeShort(14));
    ok(out.writeString(String("2")));
    ok(out.writeShort(30));
    ok(out.writeString(String("thirty")));
    // Copied out, because the pointer leads into the buffer of a stream that ends with this
    // function.
    const uint8_t* start = out.readPointer();
    return std::vector<uint8_t>(start, start + out.available());
}

TEST(SessionReplyTest, ReadsEveryFieldInStreamOrder) {
    const std::vector<uint8_t> bytes = fullReply();
    ByteStream in(bytes.data(), static_cast<int32_t>(bytes.size()));
    SessionReply reply;
    ASSERT_EQ(reply.read(in), 0);
    // Nothing may be left over: a field skipped at the end would show only here.
    EXPECT_EQ(in.available(), 0);
    EXPECT_EQ(reply.action, 1);
    EXPECT_TRUE(reply.sessionId.equals("sid7"));
    EXPECT_EQ(reply.identityHigh, 5);
    EXPECT_EQ(static_cast<uint32_t>(reply.identityLow), 0x80000000u);
    EXPECT_EQ(reply.flags, 0x36);
    EXPECT_TRUE(reply.transactionId.equals("tx"));
    EXPECT_EQ(reply.status, -1);
    const char* texts[] = {"a", "b", "c", "d", "e", "f", "g", "h"};
    for (int32_t i = 0; i < 8; ++i) {
        EXPECT_TRUE(reply.texts[i].equals(texts[i])) << i;
    }
    EXPECT_EQ(reply.secondAction, 12);
    EXPECT_TRUE(reply.url.equals("https://x"));
    EXPECT_EQ(reply.keptByte, 9);
    ASSERT_EQ(reply.pairs.size(), 1u);
    EXPECT_TRUE(reply.pairs[0].first.equals("pair"));
    EXPECT_EQ(reply.pairs[0].second, 4);
    EXPECT_EQ(reply.sessionByte, 3);
    EXPECT_TRUE(reply.sessionTexts[1].equals("s2"));
    ASSERT_EQ(reply.itemGroups.size(), 1u);
    const SessionItemGroup& group = *reply.itemGroups[0];
    EXPECT_EQ(group.a(), 10);
    EXPECT_EQ(group.b(), 11);
    EXPECT_TRUE(group.text2().equals("g2"));
    ASSERT_EQ(group.count(), 2);
    const SessionItem& first = *group.itemAt(0);
    EXPECT_EQ(first.id, 100);
    EXPECT_TRUE(first.texts[3].equals("i4"));
    // Bits 2 and 16 both set the sixth flag as well.
    EXPECT_EQ(first.flags, (std::array<uint8_t, 6>{0, 1, 0, 0, 1, 1}));
    EXPECT_EQ(first.value, (int64_t{1} << 32) | 0xffffffff);
    EXPECT_EQ(group.itemAt(1)->flags, (std::array<uint8_t, 6>{1, 0, 0, 0, 0, 0}));
    ASSERT_EQ(reply.serverParams.size(), 2u);
    EXPECT_EQ(reply.serverParams[1].first, 30);
    EXPECT_TRUE(reply.serverParams[1].second.equals("thirty"));
}

TEST(SessionReplyTest, AReplyCutAtAnyByteFails) {
    const std::vector<uint8_t> bytes = fullReply();
    // Runs from the empty stream to one byte short of the full reply. The full length is left out
    // because it is the one that reads successfully, so no part of the tail is optional.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        ByteStream in(bytes.data(), static_cast<int32_t>(cut));
        SessionReply reply;
        EXPECT_NE(reply.read(in), 0) << "cut at " << cut;
    }
}

}  // namespace
}  // namespace kelvor
