// The refresh that every instrument widget shares: texts by change bit, the traffic delay only
// on a current guidance screen with an event ahead, the heading and the reception image.

#include "navigation/screens/InstrumentWidget.h"

#include <string>

#include "foundation/GpsFix.h"
#include "navigation/screens/RemainingTimeWidget.h"
#include "tests/navigation/screens/GuidanceFixture.h"

namespace kelvor::test {
namespace {

// A text that was never set compares as the bare word null, while a set one comes in escaped
// quotes, so the tests can tell a missing text from one with content.
std::string utf8(const StringRep& text) { return FakeCore::quoted(String(text)); }

class InstrumentWidgetTest : public GuidanceFixture {
protected:
    void setFix(int32_t satellites) {
        GpsFix fix;
        fix.status = GpsFix::kStatusValid;
        fix.satellites = satellites;
        session.lastFix = fix;
    }

    // Searches the call log from its end, because the calls of earlier updates stay in it; the
    // result is empty when no image was asked for.
    std::string lastImageCall() const {
        for (auto it = core.calls.rbegin(); it != core.calls.rend(); ++it) {
            if (it->rfind("getImage(", 0) == 0) {
                return *it;
            }
        }
        return "";
    }

    // Each test gets its own widget, so the texts start as null; context and font() come from the
    // base fixture, which is constructed first.
    RemainingTimeWidget widget{context, font()};
};

TEST_F(InstrumentWidgetTest, SatelliteCountPicksTheReceptionImageByDayAndNight) {
    // The counts sit at the edges of the bands: 3 still gives 145 and 4 already gives 147. The
    // night image is the day image plus one, so 4 satellites at night give 148.
    const struct {
        int32_t satellites;
        int32_t day;
    } cases[] = {{-1, 143}, {0, 143}, {1, 145}, {3, 145}, {4, 147},
                 {5, 147},  {6, 149}, {8, 149}, {9, 151}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.satellites);
        setFix(c.satellites);
        settings.night = false;
        // No change bit is passed, so the image has to follow the satellite count and the night
        // setting without one.
        widget.update(0);
        EXPECT_EQ(lastImageCall(), "getImage(" + std::to_string(c.day) + ",1)");
        settings.night = true;
        widget.update(0);
        EXPECT_EQ(lastImageCall(), "getImage(" + std::to_string(c.day + 1) + ",1)");
    }
}

TEST_F(InstrumentWidgetTest, TextsFollowTheirChangeBitsOnly) {
    state.setRemainingDistance(1500);
    // 12300 seconds, shown as 03:25.
    state.setRemainingTime(3 * 3600 + 25 * 60);
    state.setHeading(90);
    session.mainLoopState = 5;
    widget.update(0);
    EXPECT_EQ(utf8(widget.distanceText()), "null");
    widget.update(0xffff);
    EXPECT_EQ(utf8(widget.distanceText()), "\"1.5 km\"");
    EXPECT_EQ(utf8(widget.timeText()), "\"03:25 left\"");
    EXPECT_EQ(utf8(widget.directionText()), "\"E\"");

    // Right to left, the suffix comes first; no heading while idle or arrived.
    core.config.leftToRight = false;
    for (const int32_t status : {0, 6}) {
        session.mainLoopState = status;
        // The time bit is needed here too: without it the text built left to right would stay, and
        // the check after the loop would fail.
        widget.update(NavStateRecord::kRemainingTimeBit | NavStateRecord::kHeadingBit);
        EXPECT_EQ(utf8(widget.directionText()), "null");
    }
    EXPECT_EQ(utf8(widget.timeText()), "\"left 03:25\"");
}

TEST_F(InstrumentWidgetTest, TrafficMinutesOnlyFromACurrentGuidanceScreenWithAnEventAhead) {
    settings.online = true;
    widget.update(0);
    EXPECT_EQ(utf8(widget.minutesText()), "null");  // no screen at all

    (void)showDelayScreen(402);
    widget.update(0);
    EXPECT_EQ(utf8(widget.minutesText()), "null");

    DelayScreen& screen = showDelayScreen(401);
    screen.ahead = false;
    widget.update(0);
    EXPECT_EQ(utf8(widget.minutesText()), "null");
    // Only this flag differs from the update before, so the minutes appear because of it alone.
    screen.ahead = true;
    widget.update(0);
    EXPECT_EQ(utf8(widget.minutesText()), "\"+7 min\"");

    // Without the feature the last value stays.
    settings.online = false;
    // A refresh would now give +9, so an unchanged +7 shows that the minutes were left alone.
    screen.minutes = 9;
    widget.update(0);
    EXPECT_EQ(utf8(widget.minutesText()), "\"+7 min\"");
}

TEST_F(InstrumentWidgetTest, AnotherComponentUnderTheGuidanceIdIsNoTrafficSource) {
    settings.online = true;
    // It has a guidance id and is shown, but it is a plain UiComponent with no delay to read.
    UiComponent plain(core, 400);
    core.components[400] = &plain;
    core.shown.push_back(&plain);
    widget.update(0);
    EXPECT_EQ(utf8(widget.minutesText()), "null");
}

}  // namespace
}  // namespace kelvor::test
