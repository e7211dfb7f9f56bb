/*
 * These tests drive a navigation session through its public fields and a hand-set clock, and check
 * what it reports. A session reads the settings and the clock while it is constructed, so tests
 * that depend on either set them first. Later steps write the fixes, the fix count or the state
 * into the session, move the clock and then call the method under test. Times are millisecond
 * counts that may wrap past 32 bits, whereas age limits are passed in seconds. End points are
 * shared references, and use counts show who still holds them.
 */
#include "guidance/NavSession.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "foundation/AppLocation.h"
#include "foundation/LocationContext.h"
#include "guidance/NavSessionSettings.h"
#include "platform/Image.h"
#include "tests/guidance/RouteFixtures.h"
#include "tests/support/FakeClock.h"

namespace kelvor {
namespace {

// Offers no texts, formatter or images: the lookups return null and getImage empties the caller's
// reference. The tests look at a location's kind and identity, so nothing more is needed to build
// one.
class PlainPlaces : public LocationContext {
public:
    int32_t contextValue() const override { return 0; }
    const TextSource* textSource() const override { return nullptr; }
    const CoordinateFormatter* coordinateFormatter() const override { return nullptr; }
    void getImage(SharedRef<Image>& out, int32_t, int32_t) override { out.reset(); }
};

// The answers are plain public fields, so a test can change them between two sessions. A change
// has to come before the session is constructed to show in its routes and its previous fix.
class FixedSettings : public NavSessionSettings {
public:
    bool alternativeRoutesEnabled() const override { return alternatives; }
    GpsFix lastKnownPosition() const override { return lastPosition; }

    bool alternatives = false;
    GpsFix lastPosition;
};

// The stamp comes in unsigned so that cases can write clock values beyond the sign bit; the cast
// keeps the 32-bit pattern, so 0xfffff000 is stored as -4096. The longitude is the same for all
// fixes made here, which leaves the latitude as the mark that tells two of them apart.
GpsFix fixAt(int32_t latitude, int32_t status, uint32_t stamp) {
    GpsFix fix;
    fix.latitude = latitude;
    fix.longitude = 13000000;
    fix.status = status;
    fix.stamp = static_cast<int32_t>(stamp);
    return fix;
}

// Wraps a newly made location in its first reference, so the use counts checked below start from a
// single holder.
SharedRef<Location> place(PlainPlaces& places, int32_t kind) {
    return SharedRef<Location>(std::make_unique<AppLocation>(places, kind));
}

// GoogleTest builds a new fixture for each test, so the clock starts at 5000 again every time.
// Sessions are locals of the test bodies and are gone before these members, which they were
// constructed with.
class NavSessionTest : public ::testing::Test {
protected:
    FakeClock clock{5000};
    PlainPlaces places;
    FixedSettings settings;
};

TEST_F(NavSessionTest, StartsFromTheSettingsAndTheClock) {
    settings.lastPosition = fixAt(52000000, GpsFix::kStatusValid, 1234);
    for (bool alternatives : {false, true}) {
        settings.alternatives = alternatives;
        NavSession session(clock, places, settings);
        ASSERT_TRUE(session.origin);
        // Both names refer to one shared location, not to two equal ones: a new session starts at
        // the current position.
        EXPECT_EQ(session.origin, session.startLocation);
        EXPECT_EQ(session.startLocation->kind, NavSession::kKindCurrentPosition);
        EXPECT_EQ(session.destination->kind, Location::kKindUnknown);
        EXPECT_EQ(session.previousFix, settings.lastPosition);
        ASSERT_TRUE(session.lastFix);
        // The newest fix exists from the start but has no status yet. It is stamped with the
        // clock's 5000, while the position from the settings goes to previousFix with its own
        // stamp, 1234.
        EXPECT_EQ(session.lastFix->status, GpsFix::kStatusNone);
        EXPECT_EQ(session.lastFix->stamp, 5000);
        EXPECT_EQ(session.createdAt, 5000u);
        EXPECT_FALSE(session.storedPosition);
        EXPECT_NE(session.route, nullptr);
        EXPECT_EQ(session.alternativeRoute != nullptr, alternatives);
        EXPECT_EQ(session.hasAlternativeRoute, alternatives ? 1 : 0);
        EXPECT_EQ(session.state, 0);
        EXPECT_EQ(session.fixCount, 0);
    }
}

TEST_F(NavSessionTest, CurrentFixPrefersTheNewestValidFixAndAgesThePrevious) {
    constexpr uint32_t kNone = NavSession::kNoAgeLimit;
    // Expected latitude 1 means the newest fix was copied out, 2 the previous one. Expected status
    // 1 is valid; 0 means that the fix was too old or that fewer than minFixCount fixes had
    // arrived. The position is still handed out in both cases.
    const struct {
        const char* name;
        int32_t lastStatus;
        // Stamps and now are in milliseconds, maxAge in seconds. With now 100000 and a limit of
        // 15, stamp 85000 is exactly 15000 ms old and still counts, while 84999 is 15001 ms old
        // and does not. Ages are unsigned differences, so a wrapped clock works: 0x800 -
        // 0xfffff000 is 0x1800, or 6144 ms, within 10 s but not within 5 s.
        uint32_t previousStamp, now, maxAge;
        int32_t fixCount, minFixCount;
        int32_t latitude, status;
    } cases[] = {
        {"valid newest fix", 1, 0, 100000, 1, 3, 3, 1, 1},
        {"valid newest fix, too few fixes", 1, 0, 100000, 1, 2, 3, 1, 0},
        {"invalid newest: the previous one", 2, 90000, 100000, 15, 3, 0, 2, 1},
        {"previous fix exactly at the age limit", 2, 85000, 100000, 15, 3, 0, 2, 1},
        {"previous fix older than the limit", 2, 84999, 100000, 15, 3, 0, 2, 0},
        {"no age limit keeps it as copied", 0, 0, 4000000, kNone, 3, 0, 2, 1},
        {"an age limit beyond 32 bits of ms", 0, 0, 4000000, 0xfffffffe, 3, 0, 2, 1},
        {"the clock wrapped since the previous fix", 2, 0xfffff000, 0x800, 10, 3, 0, 2, 1},
        {"wrapped and too old", 2, 0xfffff000, 0x800, 5, 3, 0, 2, 0},
        {"the clock passed its sign bit", 2, 0x7fffff00, 0x80000100, 10, 3, 0, 2, 1},
        {"previous fix but too few fixes", 2, 90000, 100000, 15, 0, 1, 2, 0},
    };
    for (const auto& c : cases) {
        NavSession session(clock, places, settings);
        // The newest fix is stamped with the current time, so its own age is zero and the age
        // limit can only affect the previous one.
        session.lastFix = fixAt(1, c.lastStatus, c.now);
        session.previousFix = fixAt(2, GpsFix::kStatusValid, c.previousStamp);
        session.fixCount = c.fixCount;
        clock.set(c.now);
        GpsFix out;
        session.currentFix(out, c.maxAge, c.minFixCount);
        EXPECT_EQ(out.latitude, c.latitude) << c.name;
        EXPECT_EQ(out.status, c.status) << c.name;
    }
}

// After the receiver loses its fix the session keeps the last valid position as the last valid
// one and stops reporting it as current once it is older than the caller's limit; a receiver
// that falls silent after a valid fix ages the same way.
TEST_F(NavSessionTest, FixLossAgesTheLastValidPosition) {
    for (const bool silent : {false, true}) {
        SCOPED_TRACE(silent ? "silent receiver" : "no-fix records");
        NavSession session(clock, places, settings);
        clock.set(10000);
        session.lastFix = fixAt(5, GpsFix::kStatusValid, 10000);
        // A valid fix is held in both places. The silent run leaves both as they are; in the other
        // run the newest is overwritten below and latitude 5 can come only from previousFix.
        session.previousFix = session.lastFix;
        session.fixCount = 1;
        // With a limit of 3 s and a fix from 10000, the rounds at 11000, 12000 and 13000 report it
        // as valid and those at 14000 and 15000 do not. The minimum of one fix is met throughout,
        // so age alone decides.
        for (uint32_t now = 11000; now <= 15000; now += 1000) {
            clock.set(now);
            if (!silent) {
                session.lastFix = fixAt(GpsFix::kNoCoordinate, GpsFix::kStatusInvalid, now);
                ++session.fixCount;
            }
            GpsFix out;
            session.currentFix(out, 3, 1);
            EXPECT_EQ(out.latitude, 5) << now;
            EXPECT_EQ(out.status, now <= 13000 ? GpsFix::kStatusValid : GpsFix::kStatusNone) << now;
            // Asking again without a limit gives a valid status even after the limited call
            // withheld it: the status is lowered in the caller's copy, not in the session's fix.
            session.currentFix(out, NavSession::kNoAgeLimit, 1);
            EXPECT_EQ(out.status, GpsFix::kStatusValid) << now;
        }
    }
}

TEST_F(NavSessionTest, CurrentFixWithoutFixes) {
    NavSession session(clock, places, settings);
    session.previousFix.reset();
    // An invalid newest fix is normally passed over for the previous one. With that one emptied,
    // the newest is handed out as it is, invalid status included.
    session.lastFix = fixAt(1, GpsFix::kStatusInvalid, 0);
    GpsFix out;
    session.currentFix(out, 15, 0);
    EXPECT_EQ(out.latitude, 1);  // no previous fix to fall back on
    EXPECT_EQ(out.status, GpsFix::kStatusInvalid);

    session.lastFix.reset();
    // With neither fix present the call writes nothing, so a caller must give out a meaningful
    // value beforehand.
    GpsFix untouched = fixAt(7, GpsFix::kStatusValid, 3);
    session.currentFix(untouched, 15, 0);
    EXPECT_EQ(untouched, fixAt(7, GpsFix::kStatusValid, 3));
}

TEST_F(NavSessionTest, StoredPositionHoldsUntilItsTime) {
    // The position holds while its time is still ahead of the clock; at the very same time it has
    // already ended. The comparison survives a wrap: time 0x10 is 32 ms ahead of now 0xfffffff0,
    // and the swapped pair is 32 ms behind.
    const struct {
        bool exists;
        uint32_t time, now;
        bool expected;
    } cases[] = {
        {false, 0, 0, false},      {true, 6000, 5000, true},       {true, 5000, 5000, false},
        {true, 4000, 5000, false}, {true, 0x10, 0xfffffff0, true}, {true, 0xfffffff0, 0x10, false},
    };
    for (const auto& c : cases) {
        NavSession session(clock, places, settings);
        if (c.exists) {
            session.storedPosition.emplace();
            session.storedPosition->time = static_cast<int32_t>(c.time);
        }
        clock.set(c.now);
        EXPECT_EQ(session.hasStoredPosition(), c.expected) << c.time << " " << c.now;
    }
}

TEST_F(NavSessionTest, NavigatingInStatesOneAndTwo) {
    NavSession session(clock, places, settings);
    const bool expected[] = {false, true, true, false, false};
    for (int32_t state = 0; state < 5; ++state) {
        session.state = state;
        EXPECT_EQ(session.isNavigating(), expected[state]) << state;
    }
}

TEST_F(NavSessionTest, TakeEndPointsTakesWhatTheHoldersHold) {
    NavSession session(clock, places, settings);
    const SharedRef<Location> oldOrigin = session.origin;
    SharedRef<Location> first;
    SharedRef<Location> second = place(places, 4);
    const SharedRef<Location> wanted = second;
    // An empty holder leaves the session's end point alone. A filled one gives up its reference,
    // so afterwards two remain: the session's and the test's own copy.
    session.takeEndPoints(first, second);
    EXPECT_EQ(session.origin, oldOrigin);
    EXPECT_EQ(session.destination, wanted);
    EXPECT_TRUE(second.isEmpty());
    EXPECT_EQ(wanted.useCount(), 2);  // the session and this test

    first = place(places, 11);
    const SharedRef<Location> newOrigin = first;
    // The mirrored case: second was emptied by the first call, so the destination must now stay
    // while the origin changes.
    session.takeEndPoints(first, second);
    EXPECT_EQ(session.origin, newOrigin);
    EXPECT_EQ(session.destination, wanted);
    EXPECT_TRUE(first.isEmpty());
}

TEST_F(NavSessionTest, AdoptPendingTargetStartsFromTheCurrentPosition) {
    NavSession session(clock, places, settings);
    SharedRef<Location> first = place(places, 1);
    SharedRef<Location> second = place(places, 4);
    // A new session's origin already is its start location. Replacing both end points first makes
    // the checks below prove that adoptPendingTarget really sets them.
    session.takeEndPoints(first, second);
    const SharedRef<Location> oldDestination = session.destination;
    session.adoptPendingTarget();
    EXPECT_EQ(session.origin, session.startLocation);
    EXPECT_NE(session.destination, oldDestination);
    EXPECT_EQ(session.destination->kind, Location::kKindUnknown);
    // One holder is left, this test, so the session has let go of the destination it had.
    EXPECT_EQ(oldDestination.useCount(), 1);
}

TEST_F(NavSessionTest, ClearRouteDataEmptiesBothRoutes) {
    for (bool alternatives : {false, true}) {
        settings.alternatives = alternatives;
        NavSession session(clock, places, settings);
        // The load must succeed, otherwise the unloaded state checked after clearing would prove
        // nothing.
        ASSERT_EQ(test::load(*session.route, test::straightRoad()), RouteData::kTaken);
        if (alternatives) {
            ASSERT_EQ(test::load(*session.alternativeRoute, test::straightRoad()),
                      RouteData::kTaken);
        }
        session.clearRouteData();
        EXPECT_FALSE(session.route->isLoaded());
        if (alternatives) {
            EXPECT_FALSE(session.alternativeRoute->isLoaded());
        } else {
            // Without alternatives there is no second route object; clearing has to cope with the
            // null pointer and must not create one.
            EXPECT_EQ(session.alternativeRoute, nullptr);
        }
    }
}

}  // namespace
}  // namespace kelvor
