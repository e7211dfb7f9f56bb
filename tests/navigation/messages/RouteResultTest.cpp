/*
 * Checks how a route answer is read: RouteAnswers writes a well-formed answer into a stream, and
 * RouteResult or its RoutePackage reads it back. The fixture's fake clock supplies the receive
 * time, and its owner supplies a request mode. Other tests cut answers short or write counts by
 * hand that the remaining bytes cannot satisfy, and check both the status and that no large buffer
 * was reserved. The rest cover copies, stored places and the choice of the result's name.
 */
#include "navigation/messages/RouteResult.h"

#include <gtest/gtest.h>

#include <vector>

#include "foundation/ByteStream.h"
#include "foundation/StoredLocation.h"
#include "navigation/messages/RouteResultOwner.h"
#include "net/codec/RouteAnswers.h"
#include "tests/support/FakeClock.h"
#include "tests/support/LocationFakes.h"

namespace kelvor {
namespace {

class Owner final : public RouteResultOwner {
public:
    explicit Owner(int32_t mode) : mode_(mode) {}
    int32_t requestMode() const override { return mode_; }

private:
    int32_t mode_;
};

// Builds a new package on every call, so a test can alter its own and still compare against an
// unaltered one. The negative value16 shows that the two-byte field keeps its sign.
RouteAnswers::Package samplePackage() {
    RouteAnswers::Package package;
    package.header[0] = 11;
    package.header[5] = 66;
    package.value16 = -2;
    package.bytes = {0x89, 'P', 'N', 'G', 1, 2};
    package.serverTime = 4000;
    package.entries = {{1, "Main Street"}, {2, "B 12"}};
    return package;
}

class RouteResultTest : public ::testing::Test {
protected:
    RouteResultTest() {
        // Set before any read, because a package takes its receive time from this clock.
        clock.secondsOfDay = 3600;
        result.init(&owner);
    }

    FakeClock clock;
    FakeLocationContext places;
    // Declared ahead of result, which is given a pointer to it; members are destroyed in reverse
    // order, so the owner outlives the result.
    Owner owner{1};
    RouteResult result{clock, places};
};

TEST_F(RouteResultTest, ReadsTheSummaryAndThePackage) {
    ByteStream in(256);
    ASSERT_EQ(RouteAnswers::writeRoute(in, 12345, 1, 7, samplePackage()), 0);
    EXPECT_EQ(result.read(in), RouteResult::kStatusRead);
    // The read has to consume the whole answer, entries included. The next test relies on this
    // when it writes a second answer into the same stream.
    EXPECT_EQ(in.available(), 0);
    EXPECT_EQ(result.distance(), 12345);
    EXPECT_EQ(result.flag(), 1);
    EXPECT_EQ(result.value(), 7);
    const RoutePackage& package = *result.package();
    EXPECT_TRUE(package.isLoaded());
    // This is the local clock's 3600, kept apart from the 4000 that the server put into the
    // answer.
    EXPECT_EQ(package.receiveTime(), 3600);
    EXPECT_EQ(package.headerValue(0), 11);
    EXPECT_EQ(package.headerValue(5), 66);
    EXPECT_EQ(package.value16(), -2);
    EXPECT_EQ(package.bytes(), samplePackage().bytes);
    EXPECT_EQ(package.serverTime(), 4000);
    ASSERT_EQ(package.entries().size(), 2u);
    EXPECT_EQ(package.entries()[1].kind, 2);
    EXPECT_TRUE(package.entries()[1].text.equals("B 12"));
    result.clear();
    EXPECT_EQ(result.status(), RouteResult::kStatusNone);
    // After clear the package pointer can still be followed; the package is just empty and not
    // loaded.
    EXPECT_TRUE(result.package()->bytes().empty());
    EXPECT_FALSE(result.package()->isLoaded());
}

TEST_F(RouteResultTest, ACopysViewOutlivesTheOriginalsClearAndNextRead) {
    ByteStream in(512);
    ASSERT_EQ(RouteAnswers::writeRoute(in, 1, 1, 7, samplePackage()), 0);
    ASSERT_EQ(result.read(in), RouteResult::kStatusRead);
    RouteResult copy{clock, places};
    copy.copyFrom(result);
    RouteAnswers::Package other = samplePackage();
    // Different block bytes make it visible which answer each object holds after the second read.
    other.bytes = {9, 9};
    ASSERT_EQ(RouteAnswers::writeRoute(in, 2, 1, 8, other), 0);
    ASSERT_EQ(result.read(in), RouteResult::kStatusRead);
    EXPECT_EQ(copy.package()->bytes(), samplePackage().bytes);
    EXPECT_EQ(result.package()->bytes(), other.bytes);
    // Copying again over a filled copy replaces its old bytes. Clearing the source afterwards must
    // leave the copy loaded, so the two cannot share a state that clear resets.
    copy.copyFrom(result);
    result.clear();
    EXPECT_EQ(copy.package()->bytes(), other.bytes);
    EXPECT_TRUE(copy.package()->isLoaded());
    EXPECT_FALSE(result.package()->isLoaded());
}

TEST_F(RouteResultTest, PackageEdgeCases) {
    // No byte block: nothing allocated, loaded when the rest reads.
    RouteAnswers::Package empty = samplePackage();
    empty.bytes.clear();
    ByteStream in(256);
    ASSERT_EQ(RouteAnswers::writePackage(in, empty), 0);
    RoutePackage package(clock);
    EXPECT_EQ(package.read(in, 0, false), 0);
    EXPECT_TRUE(package.isLoaded());
    EXPECT_TRUE(package.bytes().empty());

    // Summary only: the stream stops right after the byte block.
    ByteStream summary(256);
    ASSERT_EQ(RouteAnswers::writePackage(summary, samplePackage()), 0);
    // Six header numbers of 4 bytes, the 2-byte value, the 4-byte block length and the 6 block
    // bytes: 24 + 2 + 4 + 6 = 36. The server time and the entries lie behind that and stay unread.
    const int32_t afterBlock = 6 * 4 + 2 + 4 + 6;
    EXPECT_EQ(package.read(summary, 0, true), 0);
    EXPECT_TRUE(package.isLoaded());
    // The same package was read in full just before, with two entries in that answer, so a summary
    // read must also drop old entries.
    EXPECT_TRUE(package.entries().empty());
    EXPECT_EQ(summary.readPosition(), afterBlock);
}

TEST_F(RouteResultTest, AnswerEndingInsideTheBlockFails) {
    ByteStream whole(256);
    ASSERT_EQ(RouteAnswers::writeRoute(whole, 1, 0, 0, samplePackage()), 0);
    // Summary 7 bytes, package header 30, then 3 of the 6 block bytes.
    ByteStream cut(whole.readPointer(), 7 + 30 + 3);
    // The failure shows as the status for nothing read, and the package does not count as loaded
    // although its header was complete.
    EXPECT_EQ(result.read(cut), RouteResult::kStatusNone);
    EXPECT_FALSE(result.package()->isLoaded());
}

TEST_F(RouteResultTest, CountsBeyondTheAnswerAreRefusedWithoutAllocating) {
    struct Case {
        const char* name;
        int32_t byteCount;
        int32_t entryCount;
    };
    for (const Case& c : {Case{"byte count", 0x7fffffff, 0}, Case{"entry count", 0, 30000}}) {
        SCOPED_TRACE(c.name);
        ByteStream in(64);
        // Lays out a package by hand: six header numbers, value16, the block length, the server
        // time and the entry count. After the huge block length just 4 + 2 + 4 = 10 bytes follow,
        // and after the entry count of 30000 just 4.
        for (int32_t i = 0; i < 6; ++i) ASSERT_EQ(in.writeInt(0), 0);
        ASSERT_EQ(in.writeShort(0), 0);
        ASSERT_EQ(in.writeInt(c.byteCount), 0);
        ASSERT_EQ(in.writeInt(0), 0);
        ASSERT_EQ(in.writeShort(c.entryCount), 0);
        ASSERT_EQ(in.writeInt(0), 0);  // a few stray bytes, far fewer than the counts ask for
        RoutePackage package(clock);
        EXPECT_EQ(package.read(in, 0, false), RoutePackage::kErrBadCount);
        EXPECT_FALSE(package.isLoaded());
        // Checks capacity, not size: a vector that was enlarged and then cleared would be empty
        // but still hold the memory.
        EXPECT_LT(package.bytes().capacity(), 64u);
        EXPECT_LT(package.entries().capacity(), 64u);
    }
}

TEST_F(RouteResultTest, ReadsLocationsAsStoredPlaces) {
    StoredLocation first(places);
    first.storedKind = 11;
    first.storedText4 = "Home";
    first.latitude = 1;
    first.longitude = 2;
    StoredLocation second(places);
    second.storedKind = 1;
    ByteStream in(1024);
    ASSERT_EQ(RouteAnswers::writeLocations(in, 99, 5, 6, {&first, &second}), 0);
    int32_t recordId = 0;
    // The writer puts a record id in front that readLocations does not take, so the caller must
    // read it off first.
    ASSERT_EQ(in.readInt(recordId), 0);
    EXPECT_EQ(result.readLocations(in), 0);
    EXPECT_EQ(in.available(), 0);
    ASSERT_EQ(result.locations().size(), 2u);
    // Every place read this way gets the stored kind; the kind from the answer, 11 or 1, is kept
    // separately in storedKind.
    EXPECT_EQ(result.locations()[0]->kind, Location::kKindStored);
    EXPECT_EQ(result.locations()[0]->storedKind, 11);
    EXPECT_TRUE(result.locations()[0]->storedText4.equals("Home"));
    EXPECT_EQ(result.locations()[0]->longitude, 2);
    EXPECT_EQ(result.locations()[1]->storedKind, 1);
}

TEST_F(RouteResultTest, LocationCountsThatCannotFitReadNothing) {
    for (const int32_t count : {-3, 1000000}) {
        SCOPED_TRACE(count);
        // 30 bytes in all: two values, the count, and 18 stray bytes.
        ByteStream in(64);
        ASSERT_EQ(in.writeInt(0), 0);
        ASSERT_EQ(in.writeInt(0), 0);
        ASSERT_EQ(in.writeInt(count), 0);
        for (int32_t i = 0; i < 18; ++i) ASSERT_EQ(in.writeByte(0), 0);
        const int32_t status = result.readLocations(in);
        // A negative count reads as an empty list and succeeds, while 1000000 with 18 bytes left
        // is an error. In both cases nothing is reserved.
        EXPECT_EQ(status, count < 0 ? 0 : RouteResult::kErrBadCount);
        EXPECT_TRUE(result.locations().empty());
        EXPECT_EQ(result.locations().capacity(), 0u);
    }
}

TEST_F(RouteResultTest, NameFollowsTheHandlersMode) {
    auto target = [&](int32_t kind) {
        auto place = std::make_unique<StoredLocation>(places);
        place->kind = kind;
        place->storedText4 = "Station";
        return SharedRef<Location>(std::move(place));
    };
    struct Case {
        int32_t mode;
        int32_t targetKind;  // -1: no target
        std::optional<int32_t> extra;
        const char* name;  // null: emptied; "Old": the name from before
    };
    // With mode 1 the extra decides: none gives a fixed text, 0 empties the name. With mode 2 a
    // target of kind 13 gives its stored text; for kind 12 an extra of -1 keeps the old name and 0
    // empties it. Without target or extra, mode 2 keeps the name and mode 3 empties it.
    const Case cases[] = {
        {1, -1, std::nullopt, "text 164"},
        {1, -1, 0, nullptr},
        {13, -1, 0, "text 324"},
        {2, 13, 0, "Station"},
        {2, 12, -1, "Old"},
        {2, 12, 0, nullptr},
        {2, -1, std::nullopt, "Old"},
        {3, -1, std::nullopt, nullptr},
        {5, -1, -1, "Old"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        RouteResult named(clock, places);
        // This owner has mode 1 throughout, yet the rows give different names, because setName
        // goes by the owner passed to it.
        named.init(&owner);
        auto old = std::make_unique<StoredLocation>(places);
        old->title = "Old";
        // Mode 2 with a place takes that place's title here, so each row starts from a known name
        // and "Old" in a row means the call left it alone.
        named.setName(Owner(2), SharedRef<Location>(std::move(old)), std::nullopt);
        ASSERT_TRUE(named.name().equals("Old"));
        const SharedRef<Location> kept =
            c.targetKind < 0 ? SharedRef<Location>() : target(c.targetKind);
        named.setName(Owner(c.mode), kept, c.extra);
        if (c.name == nullptr) {
            EXPECT_TRUE(named.name().isNull());
        } else {
            EXPECT_TRUE(named.name().equals(c.name));
        }
        if (kept) {
            EXPECT_EQ(kept.useCount(), 1);  // the call let its reference go
        }
    }
}

}  // namespace
}  // namespace kelvor
