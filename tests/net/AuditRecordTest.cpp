/*
 * Checks how an audit record is turned into bytes, read back and saved to its session and route
 * files. One record holds the route counters 1 to 13 together with the session counters 100 to 104
 * and three session texts; its kind picks the half that write() puts out. Both forms have a
 * four-byte kind, a four-byte entry count, then entries of a four-byte number and a text with a
 * two-byte length, counters being decimal text. AuditData::save writes one file per flag, here
 * into fake file services whose contents are compared as hex.
 */
#include "net/AuditRecord.h"

#include "foundation/ByteStream.h"
#include "net/AuditData.h"
#include "tests/support/FakeFileServices.h"
#include "tests/support/FaultyFile.h"
#include "tests/support/NetFakes.h"

#include <gtest/gtest.h>

#include <string>

namespace kelvor {
namespace {

using testing::hexOf;

// 64 is only a starting size: the route form in WritesTheFormOfItsKind comes to 101 bytes and must
// still be written whole.
std::string hexOfRecord(const AuditRecord& record) {
    ByteStream stream(64);
    EXPECT_EQ(record.write(stream), ByteStream::kOk);
    return hexOf(stream);
}

// Takes pairs of hex digits with one space between them, hence the step of 3; the last pair needs
// no space after it. The result points to the caller's stream, which has to outlive its use.
ByteStream* streamOf(const std::string& hex, ByteStream& stream) {
    for (size_t i = 0; i + 1 < hex.size(); i += 3) {
        EXPECT_EQ(stream.writeByte(std::stoi(hex.substr(i, 2), nullptr, 16)), 0);
    }
    return &stream;
}

// Eight entries: counters 100 to 104 (0x64 to 0x68) and texts 105 to 107 (0x69 to 0x6B). Counter
// 102 starts at 1, so its text is 31, while the others are 30; an empty text is just a length of
// zero.
const std::string kFreshSession =
    "00 00 00 01 00 00 00 08 "
    "00 00 00 64 00 01 30 00 00 00 65 00 01 30 00 00 00 66 00 01 31 "
    "00 00 00 67 00 01 30 00 00 00 68 00 01 30 "
    "00 00 00 69 00 00 00 00 00 6A 00 00 00 00 00 6B 00 00";

TEST(AuditRecordTest, WritesTheFormOfItsKind) {
    AuditRecord fresh;
    fresh.setKind(AuditRecord::kSessionKind);
    EXPECT_EQ(hexOfRecord(fresh), kFreshSession);

    AuditRecord route;
    route.setKind(AuditRecord::kRouteKind);
    route.setCounter(1, 12);
    route.setCounter(13, -3);
    std::string expected = "00 00 00 02 00 00 00 0D 00 00 00 01 00 02 31 32";
    for (int id = 2; id <= 12; ++id) {
        // One hex digit is enough because the loop ends at 12, which is C. Entry 13 has its own
        // line below, where -3 is written as the two characters 2D 33.
        expected += " 00 00 00 0" + std::string(1, "0123456789ABCDEF"[id]) + " 00 01 30";
    }
    expected += " 00 00 00 0D 00 02 2D 33";
    EXPECT_EQ(hexOfRecord(route), expected);

    AuditRecord texts;
    texts.setKind(AuditRecord::kSessionKind);
    // Session text n is written as entry 104 + n, so text 1 lands in 105 (0x69) and text 3 in 107
    // (0x6B), while text 2 stays empty between them.
    texts.setSessionText(1, String("de"));
    texts.setSessionText(3, String("v2"));
    texts.setSessionCounter(100, 321);
    EXPECT_EQ(hexOfRecord(texts),
              "00 00 00 01 00 00 00 08 "
              "00 00 00 64 00 03 33 32 31 00 00 00 65 00 01 30 00 00 00 66 00 01 31 "
              "00 00 00 67 00 01 30 00 00 00 68 00 01 30 "
              "00 00 00 69 00 02 64 65 00 00 00 6A 00 00 00 00 00 6B 00 02 76 32");
}

TEST(AuditRecordTest, CountersOutsideTheirRangesAreIgnored) {
    AuditRecord record;
    // 0 and 14 lie just outside the route range; 100 is a good session number but not a route one,
    // so the two ranges must not leak into each other. The second loop does the same from the
    // other side, with 99 and 105 around 100 to 104.
    for (const int32_t n : {0, 14, 99, 100, 105}) {
        record.incrementCounter(n);
        record.setCounter(n, 9);
    }
    for (const int32_t n : {1, 13, 99, 105}) {
        record.incrementSessionCounter(n);
        record.setSessionCounter(n, 9);
    }
    for (int32_t n = AuditRecord::kFirstCounter; n <= AuditRecord::kLastCounter; ++n) {
        EXPECT_EQ(record.counter(n), 0) << n;
    }
    for (int32_t n = AuditRecord::kFirstSessionCounter; n <= AuditRecord::kLastSessionCounter;
         ++n) {
        EXPECT_EQ(record.sessionCounter(n), n == 102 ? 1 : 0) << n;
    }

    record.incrementCounter(1);
    record.incrementCounter(13);
    record.incrementSessionCounter(104);
    record.setSessionCounter(102, 7);
    record.setSessionText(2, String("x"));
    EXPECT_EQ(record.counter(1), 1);
    EXPECT_EQ(record.counter(13), 1);
    // Each reset touches its own half only. The session reset puts counter 102 back to 1, its
    // starting value, not to 0, and empties the texts.
    record.resetRoute();
    EXPECT_EQ(record.counter(13), 0);
    EXPECT_EQ(record.sessionCounter(104), 1);
    record.resetSession();
    EXPECT_EQ(record.sessionCounter(104), 0);
    EXPECT_EQ(record.sessionCounter(102), 1);
    EXPECT_TRUE(record.sessionText(2).equals(""));
}

TEST(AuditRecordTest, ReadsBackWhatItWrote) {
    AuditRecord written;
    written.setKind(AuditRecord::kSessionKind);
    written.setSessionCounter(101, 4);
    written.setSessionText(1, String("en"));
    ByteStream stream(64);
    ASSERT_EQ(written.write(stream), 0);
    AuditRecord read;
    ASSERT_TRUE(read.readFrom(stream));
    EXPECT_EQ(read.kind(), AuditRecord::kSessionKind);
    EXPECT_EQ(read.sessionCounter(101), 4);
    EXPECT_TRUE(read.sessionText(1).equals("en"));
    EXPECT_TRUE(read.sessionText(2).equals("")) << "empty, not null";

    // The same record now writes its route half. The reader takes the kind from the bytes, so it
    // needs no setKind() beforehand.
    written.setKind(AuditRecord::kRouteKind);
    written.setCounter(5, 99);
    ByteStream routeStream(64);
    ASSERT_EQ(written.write(routeStream), 0);
    AuditRecord route;
    ASSERT_TRUE(route.readFrom(routeStream));
    EXPECT_EQ(route.kind(), AuditRecord::kRouteKind);
    EXPECT_EQ(route.counter(5), 99);
}

TEST(AuditRecordTest, DamagedFilesReadNothingBeyondWhatTheyHold) {
    struct Case {
        const char* name;
        std::string hex;
        int32_t counter1;
        int32_t counter5;
    };
    // The count must fit the kind, 13 for a route and 8 for a session; otherwise no entry is
    // applied, and counter 5 keeps its preset 5. A later fault doesn't undo earlier entries: the
    // cut answer leaves counter 1 at 1 and counter 5 at 8, though readFrom returns false. Text 78
    // is the letter x, so counter 5 isn't changed. Callers can't take false to mean an untouched
    // record.
    const Case cases[] = {
        {"route count 12", "00 00 00 02 00 00 00 0C 00 00 00 01 00 01 35", 0, 5},
        {"session count 13", "00 00 00 01 00 00 00 0D 00 00 00 64 00 01 35", 0, 5},
        {"cut after the fifth entry",
         "00 00 00 02 00 00 00 0D 00 00 00 01 00 01 31 00 00 00 02 00 01 31 00 00 00 03 00 01 31 "
         "00 00 00 04 00 01 31 00 00 00 05 00 01 38",
         1, 8},
        {"a counter that is not a number keeps its value",
         "00 00 00 02 00 00 00 0D 00 00 00 01 00 01 31 00 00 00 02 00 01 31 00 00 00 03 00 01 31 "
         "00 00 00 04 00 01 31 00 00 00 05 00 01 78",
         1, 5},
    };
    for (const Case& c : cases) {
        ByteStream stream(64);
        AuditRecord record;
        record.setCounter(5, 5);
        EXPECT_FALSE(record.readFrom(*streamOf(c.hex, stream))) << c.name;
        EXPECT_EQ(record.counter(5), c.counter5) << c.name;
        EXPECT_EQ(record.counter(1), c.counter1) << c.name;
        EXPECT_EQ(record.sessionCounter(100), 0) << c.name;
    }
}

TEST(AuditRecordTest, SaveWritesEachFileOfTheFlags) {
    struct Case {
        const char* name;
        int32_t flags;
        bool writesFail;
        bool saved;
        bool sessionFile;
        bool routeFile;
    };
    const Case cases[] = {
        {"session", AuditData::kSaveSession, false, true, true, false},
        {"route", AuditData::kSaveRoute, false, true, false, true},
        {"both", AuditData::kSaveSession | AuditData::kSaveRoute, false, true, true, true},
        {"neither", 0, false, true, false, false},
        {"writes fail", AuditData::kSaveSession | AuditData::kSaveRoute, true, false, false, false},
    };
    for (const Case& c : cases) {
        FakeFileServices services;
        services.files().setWritesFail(c.writesFail);
        AuditRecord record;
        EXPECT_EQ(AuditData::save(services, &record, c.flags), c.saved) << c.name;
        EXPECT_EQ(services.files().contains(String(AuditData::kSessionFile)), c.sessionFile)
            << c.name;
        EXPECT_EQ(services.files().contains(String(AuditData::kRouteFile)), c.routeFile) << c.name;
        if (c.saved && c.sessionFile) {
            EXPECT_EQ(hexOf(services.files().bytes(String(AuditData::kSessionFile))), kFreshSession)
                << c.name;
        }
        if (c.saved && c.routeFile) {
            ByteStream stream(64);
            // save() sets the record's kind itself, and with both flags the route comes last. The
            // record is left in route form, so writing it again here gives the bytes to compare
            // with the file.
            ASSERT_EQ(record.write(stream), 0);
            EXPECT_EQ(record.kind(), AuditRecord::kRouteKind) << c.name;
            EXPECT_EQ(hexOf(services.files().bytes(String(AuditData::kRouteFile))), hexOf(stream))
                << c.name;
        }
    }

    FakeFileServices services;
    AuditRecord record;
    EXPECT_FALSE(AuditData::save(services, nullptr, AuditData::kSaveSession)) << "no record";
    services.createFileFails = true;
    EXPECT_FALSE(AuditData::save(services, &record, AuditData::kSaveSession)) << "no file";
    EXPECT_TRUE(services.files().names().empty());
}

TEST(AuditRecordTest, ReplaceWholeKeepsTheStoredAuditWhenAWriteFailsHalfWay) {
    FakeFileServices services;
    AuditRecord record;
    record.setCounter(1, 3);
    ASSERT_TRUE(AuditData::save(services, &record, AuditData::kSaveSession));
    const auto stored = services.files().bytes(String(AuditData::kSessionFile));

    // Installed only after the first save has succeeded, so the fault hits the second save alone,
    // part of the way through its write.
    services.fileFactory = [&services] {
        return std::make_unique<FaultyFile>(services.files(), FaultyFile::Fault::kHalfWrite);
    };
    record.setCounter(1, 4);
    EXPECT_FALSE(AuditData::save(services, &record, AuditData::kSaveSession));
    EXPECT_EQ(services.files().bytes(String(AuditData::kSessionFile)), stored);
    // Just the one name may remain: a failed save must not leave a partly written file beside the
    // stored one.
    EXPECT_EQ(services.files().names(), std::vector<std::string>{AuditData::kSessionFile});
}

}  // namespace
}  // namespace kelvor
