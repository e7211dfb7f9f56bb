/*
 * These tests pin down a record of navigation values that tracks what has changed since it was
 * last read. A setter raises a bit in the change mask when the value really differs, a get call
 * hands out the value and clears its bit, and a peek call leaves the bit alone. Because reading
 * alters the mask, the tests check getChanges before they call the getters. Texts and the picture
 * are held by shared reference, which copying a record keeps.
 */
#include "guidance/NavStateRecord.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "tests/support/FakeImage.h"

namespace kelvor {
namespace {

using R = NavStateRecord;

// Fields are filled first so that reset has something to undo. Numbers go back to -1, which stands
// for no value because 0 is a real reading, while the kind goes back to 0 and the text to null.
TEST(NavStateRecordTest, ResetValuesAreMinusOneAndNoBits) {
    R record;
    record.setSpeed(50);
    record.setText("turn");
    record.setKind(3);
    record.setRouteEnd(true);
    record.reset();
    EXPECT_EQ(record.getChanges(), 0u);
    EXPECT_EQ(record.kind(), 0);
    EXPECT_TRUE(record.peekText().isNull());
    EXPECT_FALSE(record.isRouteEnd());
    for (const int32_t value : {record.getNextManeuverDistance(), record.getRemainingDistance(),
                                record.getRemainingTime(), record.getHeading(),
                                record.getRelativeDirection(), record.satellites(), record.speed(),
                                record.getMarkA(), record.getMarkB(), record.getNextSignMark()}) {
        EXPECT_EQ(value, -1);
    }
}

// Runs one setter per case on a new record and compares the whole mask, so a missing bit fails and
// so does a stray one.
TEST(NavStateRecordTest, SettersSetTheirBitOnlyOnARealChange) {
    struct Case {
        const char* name;
        // May be null, in which case the setter meets the record's initial values.
        std::function<void(R&)> before;  // brings the field to a known value, bits then cleared
        std::function<void(R&)> set;
        uint32_t bits;
    };
    // Unset numbers are -1, so setting heading -1 is no change while speed 0 is one. A null text
    // and an empty one count as equal, but emptying a real text raises the bit. Setting marks also
    // raises the next sign mark's bit when such a mark was pending, since it is dropped along with
    // the call; with none pending, the marks bit stands alone.
    const Case cases[] = {
        {"distance changes", nullptr, [](R& r) { r.setNextManeuverDistance(120); },
         R::kNextManeuverDistanceBit},
        {"distance same", [](R& r) { r.setNextManeuverDistance(120); },
         [](R& r) { r.setNextManeuverDistance(120); }, 0},
        {"remaining distance", nullptr, [](R& r) { r.setRemainingDistance(5); },
         R::kRemainingDistanceBit},
        {"remaining time", nullptr, [](R& r) { r.setRemainingTime(5); }, R::kRemainingTimeBit},
        {"heading", nullptr, [](R& r) { r.setHeading(90); }, R::kHeadingBit},
        {"heading same", nullptr, [](R& r) { r.setHeading(-1); }, 0},
        {"relative direction", nullptr, [](R& r) { r.setRelativeDirection(10); },
         R::kRelativeDirectionBit},
        {"satellites", nullptr, [](R& r) { r.setSatellites(7); }, R::kSatellitesBit},
        {"speed", nullptr, [](R& r) { r.setSpeed(0); }, R::kSpeedBit},
        {"next sign mark", nullptr, [](R& r) { r.setNextSignMark(4); }, R::kNextSignMarkBit},
        {"empty text over null", nullptr, [](R& r) { r.setText(""); }, 0},
        {"empty text over a text", [](R& r) { r.setText("Left"); }, [](R& r) { r.setText(""); },
         R::kTextBit},
        {"same text", [](R& r) { r.setText("Left"); }, [](R& r) { r.setText("Left"); }, 0},
        {"road name", nullptr, [](R& r) { r.setRoadName("Main"); }, R::kRoadNameBit},
        {"message", nullptr, [](R& r) { r.setMessage("Lost"); }, R::kMessageBit},
        {"marks with next sign mark 7", [](R& r) { r.setNextSignMark(7); },
         [](R& r) { r.setMarks(1, 2); }, R::kMarksBit | R::kNextSignMarkBit},
        {"marks without next sign mark", nullptr, [](R& r) { r.setMarks(1, 2); }, R::kMarksBit},
        {"kind has no bit", nullptr, [](R& r) { r.setKind(3); }, 0},
        {"route end has no bit", nullptr, [](R& r) { r.setRouteEnd(true); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        R record;
        if (c.before) c.before(record);
        // Drops the bits raised by the preparation, so that the mask below comes from the tested
        // setter alone.
        record.clearChanges();
        c.set(record);
        EXPECT_EQ(record.getChanges(), c.bits);
    }
}

TEST(NavStateRecordTest, MarksDropThePendingNextSignMark) {
    R record;
    record.setNextSignMark(7);
    record.setMarks(3, 4);
    // A peek is used here so that the check itself leaves the mask untouched.
    EXPECT_EQ(record.peekNextSignMark(), -1);
    EXPECT_EQ(record.getMarkB(), 4);
    // Mark B is read plainly: only getMarkA clears the shared bit.
    EXPECT_NE(record.getChanges() & R::kMarksBit, 0u);
    // The two marks share one bit, so code that wants to know whether they changed has to test the
    // bit before it reads mark A.
    EXPECT_EQ(record.getMarkA(), 3);
    EXPECT_EQ(record.getChanges() & R::kMarksBit, 0u);
}

TEST(NavStateRecordTest, AReadingGetterClearsItsBitAndKeepsTheValue) {
    R record;
    record.setRemainingDistance(800);
    record.setText("Keep right");
    // The first read leaves both bits up, the get call then takes down just the distance bit, and
    // the text bit waits for its own getter. Repeated gets return the same value, as only the bit
    // is used up.
    EXPECT_EQ(record.peekRemainingDistance(), 800);  // a plain read leaves the bit
    EXPECT_EQ(record.getChanges(), R::kRemainingDistanceBit | R::kTextBit);
    EXPECT_EQ(record.getRemainingDistance(), 800);
    EXPECT_EQ(record.getChanges(), R::kTextBit);
    EXPECT_EQ(record.getRemainingDistance(), 800);
    EXPECT_TRUE(record.getText().equals("Keep right"));
    EXPECT_TRUE(record.getText().equals("Keep right"));
    EXPECT_EQ(record.getChanges(), 0u);
}

// Pictures are compared by reference, not by content: the second image has the same 4 by 4 size
// and still counts as a change.
TEST(NavStateRecordTest, PictureChangesOnlyForAnotherReferenceAndLetsTheArgumentGo) {
    const SharedRef<Image> picture = SharedRef<Image>(std::make_unique<FakeImage>(4, 4));
    R record;
    record.setPicture(picture);
    EXPECT_EQ(record.getChanges(), R::kSignPostBit);
    // One reference belongs to this test and one to the record.
    EXPECT_EQ(picture.useCount(), 2);
    record.clearChanges();
    record.setPicture(picture);
    EXPECT_EQ(record.getChanges(), 0u);
    EXPECT_EQ(picture.useCount(), 2);  // the argument's copy is gone again
    // Storing another picture makes the record release the first, which leaves this test as its
    // one holder.
    record.setPicture(SharedRef<Image>(std::make_unique<FakeImage>(4, 4)));
    EXPECT_EQ(record.getChanges(), R::kSignPostBit);
    EXPECT_EQ(picture.useCount(), 1);
    EXPECT_FALSE(record.getPicture() == picture);
    EXPECT_EQ(record.getChanges(), 0u);
}

// The numbers set here differ from one another, so a field copied into the wrong place would show.
TEST(NavStateRecordTest, CopyToCarriesEveryFieldAndSharesTextsAndPicture) {
    const SharedRef<Image> picture = SharedRef<Image>(std::make_unique<FakeImage>(2, 2));
    R source;
    source.setKind(2);
    source.setText("Turn left");
    source.setRoadName("High Street");
    source.setMessage("msg");
    source.setPicture(picture);
    source.setNextManeuverDistance(1);
    source.setRemainingDistance(2);
    source.setRemainingTime(3);
    source.setHeading(4);
    source.setRelativeDirection(5);
    source.setSatellites(6);
    source.setSpeed(300);
    source.setMarks(8, 9);
    // Has to follow setMarks, which drops a pending next sign mark; in the other order the copy
    // would hold -1 instead of 10.
    source.setNextSignMark(10);
    source.setPositionLost(true);
    source.setRouteEnd(true);
    R copy;
    source.copyTo(copy);
    // Compared before the copy is read, because its getters below clear bits in its own mask.
    EXPECT_EQ(copy.getChanges(), source.getChanges());
    EXPECT_EQ(copy.kind(), 2);
    // For the text and the road name the test compares what chars() returns in both records, to
    // show that the copy shares the texts; the message is compared by content.
    EXPECT_EQ(copy.peekText().chars(), source.peekText().chars());
    EXPECT_EQ(copy.peekRoadName().chars(), source.peekRoadName().chars());
    EXPECT_TRUE(copy.peekMessage().equals("msg"));
    EXPECT_TRUE(copy.peekPicture() == picture);
    // Three holders: this test, the source and the copy. The image itself is not duplicated.
    EXPECT_EQ(picture.useCount(), 3);
    EXPECT_EQ(copy.getNextManeuverDistance(), 1);
    EXPECT_EQ(copy.getRemainingDistance(), 2);
    EXPECT_EQ(copy.getRemainingTime(), 3);
    EXPECT_EQ(copy.getHeading(), 4);
    EXPECT_EQ(copy.getRelativeDirection(), 5);
    EXPECT_EQ(copy.satellites(), 6);
    EXPECT_EQ(copy.speed(), 300);
    EXPECT_FALSE(copy.isSlow());
    EXPECT_EQ(copy.getMarkA(), 8);
    EXPECT_EQ(copy.getMarkB(), 9);
    EXPECT_EQ(copy.getNextSignMark(), 10);
    EXPECT_TRUE(copy.isPositionLost());
    EXPECT_TRUE(copy.isRouteEnd());
}

}  // namespace
}  // namespace kelvor
