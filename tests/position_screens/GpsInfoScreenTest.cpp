/*
 * Tests the screen that shows the state of GPS reception and the handler behind its commands. The
 * fixture connects a fake core, a real session, the handler and the screen; a test puts fixes into
 * the session and tells the core whether they are recent, then refreshes or shows the screen. The
 * texts are read back directly, while requests, dialogs and drawing are checked through the logs
 * of the core and the graphics. Settings that decide on commands or layout have to be in place
 * before show().
 */
#include "position/screens/GpsInfoScreen.h"

#include "foundation/Location.h"
#include "foundation/PositionSource.h"
#include "guidance/NavSession.h"
#include "guidance/NavSessionSettings.h"
#include "platform/Font.h"
#include "position/screens/GpsInfoHandler.h"
#include "tests/support/FakeImage.h"
#include "tests/support/RecordingGraphics.h"
#include "tests/support/TestText.h"
#include "tests/support/ui/FakeCore.h"
#include "ui/Command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace kelvor {
namespace {

// Gives the session a default-built fix as its stored position, so that a fresh session has
// nothing to show.
class NoStoredPosition final : public NavSessionSettings {
public:
    bool alternativeRoutesEnabled() const override { return false; }
    GpsFix lastKnownPosition() const override { return GpsFix(); }
};

// Stands in for a receiver and counts how often it is stopped. It never delivers a fix: getFix()
// leaves the caller's object as it is and answers 0.
class CountingSource final : public PositionSource {
public:
    void start() override {}
    void stop() override { ++stops; }
    bool isAvailable() const override { return true; }
    uint32_t getFix(GpsFix& out) override { return (void)out, 0; }
    uint32_t fixCount() override { return 0; }
    int32_t sourceKind() const override { return kKindSerial; }

    int32_t stops = 0;
};

const char kTexts[] =
    "0\tOK\n1\tBack\n2\tMenu\n3\tSelect\n136\tLooking up\n179\tGPS status\n276\tLatitude\n"
    "278\tLongitude\n279\tsatellite\n280\tsatellites\n368\tSend position\n"
    "552\tnorth\n553\tnorth-east\n554\teast\n555\tsouth-east\n556\tsouth\n557\tsouth-west\n"
    "558\twest\n559\tnorth-west\n560\t<coord> N\n561\t<coord> S\n562\t<coord> E\n"
    "563\t<coord> W\n574\tmph\n575\tkm/h\n";

// A fix that reports every word.
GpsFix fullFix() {
    GpsFix fix;
    fix.status = GpsFix::kStatusValid;
    fix.latitude = 48117300;
    fix.longitude = -122500000;
    // 25:04:05 in milliseconds, which the screen shows as 01:04.
    fix.timeOfDay = (25 * 3600 + 4 * 60 + 5) * 1000;  // past midnight: shown modulo 24
    fix.course = 90;
    // In tenths of a metre per second: 11.5 m/s is 41.4 km/h or 25.7 mph, shown as 41 and 25
    // because the fraction is cut off.
    fix.speed = 115;
    fix.satellites = 7;
    return fix;
}

class GpsInfoScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(core_.setTexts(kTexts)) << core_.error();
        // The core holds only a plain pointer to the session, which the fixture owns.
        core_.navigation = &session_;
        core_.positionState = String(u"Fix");
        // The set-up command depends on this text and is not offered when it is empty.
        core_.device.gpsChoiceText = String(u"GPS source");
    }

    std::vector<std::string> texts() const {
        // The order of this list is the order of the expected texts in the tests: state, latitude,
        // longitude, time, heading, speed, satellites.
        return {narrow(screen_.stateText()),     narrow(screen_.latitudeText()),
                narrow(screen_.longitudeText()), narrow(screen_.timeText()),
                narrow(screen_.headingText()),   narrow(screen_.speedText()),
                narrow(screen_.satellitesText())};
    }

    // Each member below is built from ones above it, so the order of declaration matters.
    FakeCore core_;
    NoStoredPosition stored_;
    NavSession session_{core_.services, core_.richLocationContext(), stored_};
    GpsInfoHandler handler_{core_, GpsInfoHandler::kHandlerId};
    GpsInfoScreen screen_{core_, GpsInfoScreen::kScreenId, handler_};
};

// Changes one word of a full fix per case and expects only the matching text to change. A last fix
// that is invalid or not recent is replaced as a whole by the previous one.
TEST_F(GpsInfoScreenTest, RefreshShowsWhatTheChosenFixReports) {
    GpsFix statusNone = fullFix();
    statusNone.status = GpsFix::kStatusNone;
    GpsFix noLatitude = fullFix();
    // A missing coordinate in a valid fix gives a placeholder for that row and does not bring in
    // the previous fix.
    noLatitude.latitude = GpsFix::kNoCoordinate;
    GpsFix oneSatellite = fullFix();
    oneSatellite.satellites = 1;
    GpsFix twoSatellites = fullFix();
    twoSatellites.satellites = 2;
    GpsFix tooMany = fullFix();
    // A count of 25 is beyond what the screen accepts and is shown as unknown.
    tooMany.satellites = 25;
    GpsFix unknownWords = fullFix();
    unknownWords.timeOfDay = GpsFix::kNoValue;
    unknownWords.course = GpsFix::kNoValue;
    unknownWords.speed = GpsFix::kNoValue;
    GpsFix previous = fullFix();
    // A latitude of exactly one degree marks the previous fix, so the expected texts tell which of
    // the two was shown.
    previous.latitude = 1000000;

    struct Case {
        const char* name;
        GpsFix fix;
        bool recent;  // else the previous fix is shown
        int32_t units;
        std::vector<std::string> expected;
    };
    // Coordinates are in millionths of a degree: 0.1173 degrees are 7.038 minutes, and 0.038
    // minutes are 2.28 seconds, cut to 02. The sign turns into the letter, so -122.5 becomes 122
    // 30' W.
    const std::string lat = "48 07'02\" N";
    const std::string lon = "122 30'00\" W";
    const Case cases[] = {
        // The receiver fell silent: the core's recent fix is the last valid one, which the
        // screen shows with the state that claims it.
        {"status 0 after a valid fix",
         statusNone,
         true,
         0,
         {"Fix", "1 00'00\" N", lon, "01:04", "east", "41 km/h", "7 satellites"}},
        {"no latitude",
         noLatitude,
         true,
         0,
         {"Fix", "----", lon, "01:04", "east", "41 km/h", "7 satellites"}},
        {"1 satellite",
         oneSatellite,
         true,
         0,
         {"Fix", lat, lon, "01:04", "east", "41 km/h", "1 satellite"}},
        {"2 satellites",
         twoSatellites,
         true,
         0,
         {"Fix", lat, lon, "01:04", "east", "41 km/h", "2 satellites"}},
        {"25 satellites", tooMany, true, 0, {"Fix", lat, lon, "01:04", "east", "41 km/h", "--"}},
        {"imperial",
         fullFix(),
         true,
         1,
         {"Fix", lat, lon, "01:04", "east", "25 mph", "7 satellites"}},
        {"unknown words",
         unknownWords,
         true,
         0,
         {"Fix", lat, lon, "--:--", "--", "--", "7 satellites"}},
        {"old fix",
         fullFix(),
         false,
         0,
         {"Fix", "1 00'00\" N", lon, "01:04", "east", "41 km/h", "7 satellites"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        session_.lastFix = c.fix;
        session_.previousFix = previous;
        core_.currentFix = c.recent;
        core_.config.units = c.units;
        // The same screen serves all cases, so a text that a refresh forgets to replace shows up
        // as a leftover of the case before.
        screen_.refresh();
        EXPECT_EQ(texts(), c.expected);
    }
    // The second argument is 0 here, where sending a position passes 1: a refresh must not bother
    // the user with the reason for a missing fix.
    EXPECT_NE(core_.callText().find("getCurrentFixQuiet(15,0)\n"), std::string::npos);
}

// The core claims a recent fix, but the session has none that is valid. The state line still reads
// "Fix", as it comes from the core and not from the session.
TEST_F(GpsInfoScreenTest, WithoutAValidSessionFixEverythingIsAPlaceholder) {
    core_.currentFix = true;
    screen_.refresh();
    const std::vector<std::string> expected = {"Fix", "----", "----", "--:--", "--", "--", "--"};
    EXPECT_EQ(texts(), expected);
    // A fix with status 0 shows nothing of its other words.
    GpsFix statusNone = fullFix();
    statusNone.status = GpsFix::kStatusNone;
    session_.lastFix = statusNone;
    // The previous fix is made invalid as well, or the screen would fall back on it.
    session_.previousFix = statusNone;
    screen_.refresh();
    EXPECT_EQ(texts(), expected);
}

// Set-up needs a setting that is empty, of kind 1, or of kind 2 with a port, and also a label.
// Sending needs the same kind of setting and location messages, but no label: "2COM3:" with an
// empty label offers only sending. "3" and a bare "2" offer neither.
TEST_F(GpsInfoScreenTest, CommandsFollowTheGpsSettingTheSetUpLabelAndLocationMessages) {
    struct Case {
        const char16_t* setting;
        const char16_t* choiceText;
        bool sms;
        bool setup;
        bool send;
    };
    const Case cases[] = {
        {u"", u"GPS source", true, true, true},    {u"1123456", u"GPS source", true, true, true},
        {u"2COM3:", u"", true, false, true},       {u"2COM3:", u"GPS source", false, true, false},
        {u"3", u"GPS source", true, false, false}, {u"2", u"GPS source", true, false, false},
    };
    for (const Case& c : cases) {
        // The setting alone would not tell the two "2COM3:" cases apart, so the message flag is
        // part of the trace.
        SCOPED_TRACE(narrow(String(c.setting)) + " " + std::to_string(c.sms));
        core_.storeGpsSetting(String(c.setting));
        core_.device.gpsChoiceText = String(c.choiceText);
        core_.placeData.sms = c.sms;
        screen_.show();
        EXPECT_EQ(screen_.setupCommand() != nullptr, c.setup);
        EXPECT_EQ(screen_.sendCommand() != nullptr, c.send);
        // Counting as well as looking for the two commands shows that repeated calls of show() do
        // not pile up commands from earlier cases.
        EXPECT_EQ(screen_.commandCount(), (c.setup ? 1 : 0) + (c.send ? 1 : 0));
        EXPECT_EQ(narrow(screen_.title()), "GPS status");
    }
}

TEST_F(GpsInfoScreenTest, SetUpStopsThePositionSourceAndOpensTheDeviceServicesSetUp) {
    auto source = std::make_unique<CountingSource>();
    // The session takes over the source in the next line; this pointer stays usable only as long
    // as the session keeps it. Set-up must therefore stop the source without releasing it before
    // the count is read.
    CountingSource* counting = source.get();
    session_.positionSource = std::move(source);
    screen_.show();
    ASSERT_NE(screen_.setupCommand(), nullptr);
    screen_.dispatchCommand(screen_.setupCommand());
    EXPECT_EQ(counting->stops, 1);
    EXPECT_EQ(core_.device.gpsSetupsOpened, 1);
}

// Goes through the whole exchange: a refusal without a recent fix, the request, the answer and an
// error. The log is cleared before each step, so that each comparison covers that step alone.
TEST_F(GpsInfoScreenTest, SendPositionAsksTheServerAndItsAnswerOpensALocationMessage) {
    screen_.show();
    ASSERT_NE(screen_.sendCommand(), nullptr);

    // Without a recent fix the core reports why, and nothing is sent.
    core_.calls.clear();
    screen_.dispatchCommand(screen_.sendCommand());
    EXPECT_EQ(core_.callText(), "getCurrentFixQuiet(15,1)\n");

    core_.currentFix = true;
    // The request carries the coordinates of the session's start location, so these are set to
    // values that can be recognised in the log.
    session_.startLocation->latitude = 52500000;
    session_.startLocation->longitude = 13400000;
    core_.calls.clear();
    screen_.dispatchCommand(screen_.sendCommand());
    // The wait dialog opens before the request goes out, so an answer always finds a dialog to
    // dismiss.
    EXPECT_EQ(core_.callText(),
              "getCurrentFixQuiet(15,1)\nshowConfirmDefault(listener,\"Looking up\")\n"
              "sendPointRequest(listener,52500000,13400000)\n");
    // The handler, not the screen, has to be registered for the answer, which is why the test
    // calls it directly below.
    ASSERT_EQ(core_.locationListener, &handler_);

    core_.calls.clear();
    // A copy, so that the answered place is an object apart from the session's start location.
    SharedRef<Location> place(session_.startLocation->clone());
    handler_.onLocation(place);
    const std::string calls = core_.callText();
    // Searching backwards from position 0 can match only at the start, so the dialog must be
    // dismissed before anything else happens.
    EXPECT_EQ(calls.rfind("dismissDialog(0)\n", 0), 0u) << calls;
    EXPECT_NE(calls.find("sendLocationSms("), std::string::npos) << calls;
    EXPECT_NE(calls.find(",\"\",\"\")\n"), std::string::npos) << calls;

    core_.calls.clear();
    handler_.onLocationError(String(u"No server"));
    EXPECT_EQ(core_.callText(), "dismissDialog(0)\nshowMessage(\"No server\",3,4000)\n");
}

// The exact log fixes the order: open requests are cancelled first and the helper is released
// last, so no answer is still due to a handler that has been given up.
TEST_F(GpsInfoScreenTest, LeavingTheWaitDialogCancelsGoesBackAndReleases) {
    core_.calls.clear();
    handler_.onCancel(1);
    EXPECT_EQ(core_.callText(), "cancelRequestsOf(listener)\ngoBack(1)\nreleaseHelper(0,0)\n");
}

// The drawString line of the log that draws text.
std::string drawnAt(const std::string& text, int32_t x, int32_t y, int32_t anchor) {
    // Has to match the log format of RecordingGraphics character for character, as the tests
    // search for it as plain text.
    return "drawString(\"" + text + "\"," + std::to_string(x) + "," + std::to_string(y) + "," +
           std::to_string(anchor) + ")";
}

// Paints the same fix in both reading directions and looks for the exact drawing calls. The
// expected positions come from the font and the screen's own measures, so the test does not depend
// on a particular font.
TEST_F(GpsInfoScreenTest, RowsPutTheLabelColumnAtTheStartEdgeAndMirrorRightToLeft) {
    session_.lastFix = fullFix();
    core_.currentFix = true;
    screen_.setSize(240, 320);
    for (const bool leftToRight : {true, false}) {
        SCOPED_TRACE(leftToRight);
        core_.config.leftToRight = leftToRight;
        screen_.show();
        RecordingGraphics graphics(screen_.width(), screen_.height());
        // The direction is set before show() and painting comes after it, so both see the same
        // setting.
        screen_.paintBody(graphics);
        EXPECT_TRUE(graphics.writePngIfAsked(leftToRight ? "gps-info-ltr" : "gps-info-rtl"));
        const std::string log = graphics.logText();

        const Font* font = screen_.font();
        ASSERT_NE(font, nullptr);
        const int32_t gap = screen_.lineGap();
        // Three hundredths of the font height, rounded to the nearest pixel: a height of 20 gives
        // 110 / 100 = 1, a height of 16 gives 98 / 100 = 0.
        EXPECT_EQ(gap, (font->getHeight() * 3 + 50) / 100);
        // The state line takes the first text row, so the coordinates begin one row and one more
        // gap below it.
        const int32_t firstRow = screen_.contentTop() + gap + font->getHeight() + gap;
        const std::string label = narrow(screen_.latitudeLabel());
        // The wider of the two labels, and 4 pixels.
        const int32_t column = std::max(font->stringWidth(String(screen_.latitudeLabel())),
                                        font->stringWidth(String(screen_.longitudeLabel()))) +
                               4;
        const int32_t pad = screen_.titlePad();
        const int32_t side = leftToRight ? Graphics::kLeft : Graphics::kRight;
        // Read from right to left, the label is anchored by its right end at the width minus the
        // pad, and the value moves left from there by the column width.
        const int32_t edge = leftToRight ? pad : screen_.width() - pad;
        const int32_t valueX = leftToRight ? edge + column : edge - column;
        EXPECT_NE(log.find(drawnAt(label, edge, firstRow, side | Graphics::kTop)),
                  std::string::npos)
            << log;
        EXPECT_NE(log.find(drawnAt(narrow(screen_.latitudeText()), valueX, firstRow,
                                   side | Graphics::kTop)),
                  std::string::npos)
            << log;
        // The state is centred and so stands at the same place in both directions.
        EXPECT_NE(log.find(drawnAt("Fix", screen_.width() / 2, screen_.contentTop() + gap,
                                   Graphics::kHCenter | Graphics::kTop)),
                  std::string::npos)
            << log;
    }
}

// Tests the limit at which a coordinate moves from beside its label to a row of its own. A picture
// that fills the free room exactly still leaves it beside the label; one more pixel pushes it
// down.
TEST_F(GpsInfoScreenTest, ShortCoordinatesStandBesideTheirLabelsOnlyWhereThePictureLeavesRoom) {
    // Coordinates of a few characters, which fit beside their labels on a narrow screen unless
    // the picture at the rows' end takes the room.
    GpsFix fix = fullFix();
    fix.latitude = 1000000;
    fix.longitude = 2000000;
    session_.lastFix = fix;
    core_.currentFix = true;
    screen_.setSize(240, 320);
    screen_.show();
    const Font* font = screen_.font();
    ASSERT_NE(font, nullptr);
    const int32_t column = std::max(font->stringWidth(String(screen_.latitudeLabel())),
                                    font->stringWidth(String(screen_.longitudeLabel()))) +
                           GpsInfoScreen::kLabelPad;
    const int32_t widest = std::max(font->stringWidth(String(screen_.latitudeText())),
                                    font->stringWidth(String(screen_.longitudeText())));
    // What remains of the width after both side pads, the label column and the wider coordinate.
    const int32_t room = screen_.width() - 2 * screen_.titlePad() - column - widest;
    // Keeps the picture widths below above zero, since 0 stands for having no picture. A font too
    // wide for this test fails here with a clear message.
    ASSERT_GT(room, GpsInfoScreen::kLabelPad + 1) << "the coordinates are not short";
    const int32_t step = font->getHeight() + screen_.lineGap();
    const int32_t firstRow = screen_.contentTop() + screen_.lineGap() + step;
    const int32_t edge = screen_.titlePad();
    const int32_t side = Graphics::kLeft | Graphics::kTop;
    // The picture's width with its gap: the room and a pixel over it, just the room, none.
    struct Case {
        int32_t pictureWidth;
        bool beside;
    };
    // If the room were 60 and the pad 4, the pictures would be 57 and 56 wide: with the pad that
    // makes 61, one too many, and 60, which just fits.
    const Case cases[] = {{room - GpsInfoScreen::kLabelPad + 1, false},
                          {room - GpsInfoScreen::kLabelPad, true},
                          {0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pictureWidth);
        // Removes the picture of the case before, so that the last case really runs without one.
        core_.images.erase(GpsInfoScreen::kImageId);
        if (c.pictureWidth > 0) {
            core_.images[GpsInfoScreen::kImageId] =
                SharedRef<Image>(std::make_unique<FakeImage>(c.pictureWidth, 8));
        }
        screen_.show();
        RecordingGraphics graphics(screen_.width(), screen_.height());
        screen_.paintBody(graphics);
        const std::string log = graphics.logText();
        const std::string latitude = narrow(screen_.latitudeText());
        // Beside its label the value starts after the label column; otherwise it moves one row
        // down and back to the edge where the label starts.
        const std::string shown = c.beside ? drawnAt(latitude, edge + column, firstRow, side)
                                           : drawnAt(latitude, edge, firstRow + step, side);
        EXPECT_NE(log.find(shown), std::string::npos) << log;
    }
}

}  // namespace
}  // namespace kelvor
