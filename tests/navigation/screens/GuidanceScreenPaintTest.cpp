// The guidance screen's painting by guidance state and layout, over a recording graphics and a
// stand-in map picture.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "navigation/screens/GuidanceScreen.h"
#include "navigation/session/CoveredAreas.h"
#include "navigation/session/GuidanceRenderer.h"
#include "tests/navigation/screens/GuidanceFixture.h"
#include "tests/navigation/screens/RecordingGuidanceLink.h"
#include "tests/support/RecordingGraphics.h"

namespace kelvor::test {
namespace {

// A map view whose finished picture is one rectangle far larger than any map area, in its own
// colour: what of it shows is what the clip let through.
class PictureStub final : public GuidanceRenderer {
public:
    static constexpr int32_t kColour = 0x123456;

    int32_t requestRender(const RouteData*, ProjectionHelper*, const IdHistory*) override {
        return 1;
    }
    void setLayer(int32_t, SharedRef<Image>) override {}
    void setRenderListener(RenderListener*) override {}
    void resize(int32_t, int32_t) override {}
    bool isBusy() const override { return false; }
    void setManeuvers(const ManeuverPicture*) override {}
    void setPalette(bool) override {}
    void clearView() override {}
    void paintTo(Graphics& graphics, int32_t x, int32_t y) override {
        graphics.setColor(kColour);
        graphics.fillRect(x, y, 1000, 1000);
    }
    bool routePlaceInPicture(int32_t remaining, int32_t& x, int32_t& y) override {
        if (remaining != placeRemaining) {
            return false;
        }
        x = placeX;
        y = placeY;
        return true;
    }
    void showMap(int32_t, int32_t, int32_t) override {}
    void setCoveredAreas(const CoveredAreas& areas) override { covered = areas; }
    void setDisplayOption(int32_t) override {}
    int32_t tiltBy(int32_t) override { return 0; }
    void setViewMode(int32_t) override {}
    void createOverlays() override {}
    void createPalettes() override {}
    void renderMap(const TrackerStatus*, int32_t) override {}
    void showManeuver(int32_t, int32_t) override {}
    void renderManeuver() override {}
    void updateManeuverMarker(const TrackerStatus&) override {}

    CoveredAreas covered;
    // The one route place the picture shows: its remaining distance (-1 none) and pixel.
    int32_t placeRemaining = -1;
    int32_t placeX = 0;
    int32_t placeY = 0;
};

class GuidanceScreenPaintTest : public GuidanceFixture {
protected:
    GuidanceScreenPaintTest() {
        EXPECT_TRUE(core.setTexts(
            "323\tArrive\n564\tmetres\n565\tm\n566\tkilometres\n567\tkm\n588\tNotice\n"));
        core.images[10] = fakeImage(11, 11);
        core.images[51] = fakeImage(20, 16);
        core.images[69] = fakeImage(24, 18);
        core.images[70] = fakeImage(25, 18);
        core.images[104] = fakeImage(30, 30);
        core.images[220] = fakeImage(40, 24);
        link.large[0] = fakeImage(61, 50);
        link.large[5] = fakeImage(65, 50);
        link.next[5] = fakeImage(25, 21);
        link.next[7] = fakeImage(27, 21);
        link.view = &picture;
        settings.night = false;
    }

    ModeScreen& make(int32_t mode, int32_t guidanceState) {
        screen = std::make_unique<ModeScreen>(mode, context, 400, link);
        screen->init();
        screen->setSize(240, 320);
        link.state = guidanceState;
        state.setText(String("Elm Street"));
        state.setRoadName(String("Main Road"));
        state.setNextManeuverDistance(350);
        state.setMarks(5, 0);
        state.setNextSignMark(7);
        state.setMessage(String("Route ends here"));
        state.setRelativeDirection(30);
        screen->onShow();
        return *screen;
    }

    std::string paint() {
        RecordingGraphics g(240, 320);
        screen->paintBody(g);
        return g.logText();
    }

    RecordingGuidanceLink link;
    PictureStub picture;
    std::unique_ptr<ModeScreen> screen;
};

// The parts of a paint in the order drawn, one letter each: B background, P map picture, F the
// frame line over the map, X field box, D distance, T top band, S street, 2 second line, W widget,
// A direction arrow, H header band, M message panel, G arrow ground, L / l large image of mark 5 /
// of 0, N / n next image of the next sign mark 7 / of mark A 5.
std::string parts(const RecordingGraphics& g) {
    static const std::pair<const char*, char> kMarks[] = {
        {"fillRect(0,0,240,320) c=0xf6f7f8", 'B'},    {"fillRect(0,16,1000,1000) c=0x123456", 'P'},
        {"drawLine(0,15,240,15) c=0x92aabf", 'F'},    {"drawLine(0,41,240,41) c=0x92aabf", 'F'},
        {"drawImage(66,35,170,18,20)", 'X'},          {"drawString(\"350", 'D'},
        {"fillRect(0,0,240,15) c=0xffffff", 'T'},  // map layouts: above the frame line
        {"fillRect(0,0,240,16) c=0xffffff", 'T'},  // arrow layouts: above the next-turn image
        {"drawChars(\"Elm Street\",85,2,20)", 'S'},   {"drawChars(\"Main Road\",120,296,17)", '2'},
        {"fillTriangle(166,96,31,200,109,195)", 'A'}, {"fillTriangle(162,104,39,197,110,194)", 'A'},
        {"fillRect(0,0,240,32) c=0xf9f5ef", 'H'},     {"fillRect(19,19,202,301) c=0xf9f5ef", 'M'},
        {"fillRect(0,42,240,253) c=0x445054", 'G'},   {"drawImage(65,50,120,168,3)", 'L'},
        {"drawImage(61,50,120,168,3)", 'l'},          {"drawImage(27,21,218,28,3)", 'N'},
        {"drawImage(25,21,218,28,3)", 'n'},
    };
    std::string out;
    for (const std::string& op : g.ops()) {
        // The widget paints translated to its panel's top.
        if (op.starts_with("translate(0,") && !op.starts_with("translate(0,-")) {
            out += 'W';
        }
        for (const auto& [text, letter] : kMarks) {
            if (op.find(text) != std::string::npos) {
                out += letter;
                break;
            }
        }
    }
    return out;
}

// The op lines that start with prefix, without the state suffix.
std::string linesWith(const RecordingGraphics& g, const std::string& prefix) {
    std::string out;
    for (const std::string& op : g.ops()) {
        if (op.starts_with(prefix)) {
            out += op.substr(0, op.find(')') + 1) + "\n";
        }
    }
    return out;
}

TEST_F(GuidanceScreenPaintTest, EachGuidanceStatePaintsItsParts) {
    const struct {
        int32_t mode;
        int32_t state;
        const char* parts;
    } cases[] = {
        {1, 0, "BPFXDTS2W"}, {1, 1, "BAHW"}, {1, 2, "BAH"},        {1, 3, "BMW"},
        {1, 4, "BPFXDTS2W"}, {1, 7, "BW"},   {2, 0, "BGLFNDTS2W"}, {2, 1, "BAHW"},
        {2, 2, "BAH"},       {2, 3, "BMW"},  {2, 4, "BGlFnDTS2W"}, {2, 7, "BW"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + "/" + std::to_string(c.state));
        make(c.mode, c.state);
        RecordingGraphics g(240, 320);
        screen->paintBody(g);
        EXPECT_EQ(parts(g), c.parts);
    }
}

TEST_F(GuidanceScreenPaintTest, EveryLayoutModeFillsItsMapArea) {
    for (int32_t mode = 1; mode <= 6; ++mode) {
        SCOPED_TRACE(mode);
        make(mode, 0);
        const UiElement& map = screen->mapArea();
        const std::string area = std::to_string(map.left()) + "," + std::to_string(map.top()) +
                                 "," + std::to_string(map.width()) + "," +
                                 std::to_string(map.height());
        RecordingGraphics g(240, 320);
        screen->paintBody(g);
        // The map picture under a clip of the map area, or the arrow's ground filling it.
        const std::string expected = screen->arrowLayout()
                                         ? "fillRect(" + area + ") c=0x445054"
                                         : "fillRect(" + std::to_string(map.left()) + "," +
                                               std::to_string(map.top()) +
                                               ",1000,1000) c=0x123456 clip=" + area;
        EXPECT_NE(g.logText().find(expected), std::string::npos) << expected;
    }
}

TEST_F(GuidanceScreenPaintTest, ASlidingWidgetIsPaintedAloneExceptInStateTwo) {
    for (const int32_t guidance : {0, 2}) {
        SCOPED_TRACE(guidance);
        make(1, 0);
        screen->onUp(1, 0);
        runFor(30);
        ASSERT_TRUE(screen->instrument()->isSliding());
        link.state = guidance;
        screen->updateInstruments();
        RecordingGraphics g(240, 320);
        screen->paintBody(g);
        EXPECT_EQ(parts(g), guidance == 0 ? "W" : "BAH");
    }
}

TEST_F(GuidanceScreenPaintTest, OnTheSmallStreetPlatformTheFieldsStandStackedWithoutABox) {
    core.device.platformName = String("Telit");
    make(1, 0);
    RecordingGraphics g(240, 320);
    screen->paintBody(g);
    // x = (240 + 239 + 1) / 2; from map top 16 + m 2, one street-font height 12 + m apart.
    EXPECT_EQ(linesWith(g, "drawString"),
              "drawString(\"350\",240,18,17)\ndrawString(\"m\",240,32,17)\n");
    EXPECT_EQ(linesWith(g, "drawImage"), "drawImage(5,1,240,46,17)\n");
}

TEST_F(GuidanceScreenPaintTest, TheMessagePanelsRectangles) {
    make(1, 3);
    RecordingGraphics g(240, 320);
    screen->paintBody(g);
    g.clearLog();
    screen->paintMessagePanel(g);
    // Panel left 19 (map left + 240 x 8 / 100), top 19, right 221; the mark centred at 120.
    EXPECT_EQ(linesWith(g, "fillRect") + linesWith(g, "drawRect") + linesWith(g, "drawLine"),
              "fillRect(19,19,202,301)\nfillRect(19,19,202,30)\n"
              "fillRect(116,23,8,5)\nfillRect(117,28,6,5)\nfillRect(118,33,4,5)\n"
              "fillRect(117,40,6,6)\n"
              "drawRect(19,19,202,297)\ndrawRect(20,20,200,295)\n"
              "drawLine(19,49,221,49)\ndrawLine(19,50,221,50)\n");
    // Lines in bold medium from t + 35.
    EXPECT_EQ(linesWith(g, "drawChars"), "drawChars(\"Route ends here\",120,54,17)\n");
}

TEST_F(GuidanceScreenPaintTest, TheDirectionArrowIsOutlinedThreeTimesAndKeepsItsPoints) {
    make(1, 1);
    const std::array<int32_t, 8> points = screen->layout().arrow;
    RecordingGraphics g(240, 320);
    screen->paintBody(g);
    EXPECT_EQ(linesWith(g, "drawLine(166,96,").size() + linesWith(g, "drawLine(165,96,").size() +
                  linesWith(g, "drawLine(166,97,").size(),
              3 * std::string("drawLine(166,96,31,200)\n").size());
    EXPECT_EQ(screen->layout().arrow, points);
}

TEST_F(GuidanceScreenPaintTest, WithoutAMapViewTheMapAreaKeepsTheBackground) {
    make(1, 0);
    link.view = nullptr;
    RecordingGraphics g(240, 320);
    screen->paintBody(g);
    EXPECT_EQ(parts(g), "BFXDTS2W");
    EXPECT_EQ(g.getClipHeight(), 320);
}

TEST_F(GuidanceScreenPaintTest, TheClipAfterThePictureIsTheClipBefore) {
    const struct {
        int32_t mode;
        int32_t state;
        int32_t clip[4];
        const char* picture;  // the clip the picture was drawn under
    } cases[] = {
        {1, 0, {0, 100, 240, 220}, "clip=0,100,240,195"},
        {1, 0, {0, 0, 240, 10}, ""},  // the clip does not meet the map area
        {2, 0, {5, 0, 200, 60}, ""},
        {2, 4, {5, 0, 200, 60}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + "/" + std::to_string(c.state));
        make(c.mode, c.state);
        RecordingGraphics g(240, 320);
        g.setClip(c.clip[0], c.clip[1], c.clip[2], c.clip[3]);
        screen->paintBody(g);
        EXPECT_EQ(g.getClipX(), c.clip[0]);
        EXPECT_EQ(g.getClipY(), c.clip[1]);
        EXPECT_EQ(g.getClipWidth(), c.clip[2]);
        EXPECT_EQ(g.getClipHeight(), c.clip[3]);
        std::string drawn;
        for (const std::string& op : g.ops()) {
            if (op.find("c=0x123456") != std::string::npos) {
                drawn = op.substr(op.find("clip="), std::string("clip=0,100,240,195").size());
            }
        }
        EXPECT_EQ(drawn, c.picture);
    }
}

TEST_F(GuidanceScreenPaintTest, TheHeaderBandOverThePictureClipsItToTheMapArea) {
    make(5, 0);
    RecordingGraphics g(240, 320);
    screen->paintMapWithHeader(g);
    const int32_t band = 320 - screen->mapArea().height();
    EXPECT_EQ(linesWith(g, "fillRect(0,0,"), "fillRect(0,0,240," + std::to_string(band) + ")\n");
    EXPECT_NE(g.logText().find("fillRect(0," + std::to_string(band) +
                               ",1000,1000) c=0x123456 clip=0," + std::to_string(band) + ",240," +
                               std::to_string(screen->mapArea().height())),
              std::string::npos);
    EXPECT_EQ(g.getClipHeight(), 320);
}

TEST_F(GuidanceScreenPaintTest, InTheArrowLayoutsTheTopBandStopsAboveTheDistance) {
    for (const bool nextTurnImage : {true, false}) {
        if (!nextTurnImage) {
            core.images.erase(220);
        }
        for (const int32_t mode : {2, 4, 6}) {
            SCOPED_TRACE(std::to_string(mode) + (nextTurnImage ? " with" : " without") +
                         " the next-turn image");
            make(mode, 4);
            ASSERT_TRUE(screen->arrowLayout());
            RecordingGraphics g(240, 320);
            screen->paintBody(g);
            const std::string bands = linesWith(g, "fillRect(0,0,240,");
            ASSERT_FALSE(bands.empty());
            // The last full-width fill from the top is the band, painted after the number.
            const std::string last = bands.substr(bands.rfind("fillRect"));
            const int32_t band = std::stoi(last.substr(std::string("fillRect(0,0,240,").size()));
            const int32_t numberTop =
                screen->layout().numberY - screen->numberFont()->getHeight() / 2;
            EXPECT_LE(band, numberTop);
            EXPECT_NE(linesWith(g, "drawString(\"350").find("350"), std::string::npos);
        }
    }
}

TEST_F(GuidanceScreenPaintTest, RepeatedPaintsMakeNoImageWrapNoTextAndClearNoChange) {
    settings.online = true;
    link.alternatives = 1;
    make(1, 0);
    screen->setTrafficBox(20, 60, 200, 40);
    screen->setTrafficTexts(SharedString(u"Jam"), SharedString(u"+7 min"));
    state.setRouteEnd(true);
    screen->updateInstruments();
    RecordingGraphics first(240, 320);
    screen->paintBody(first);
    const Image* box = screen->fieldBoxDay().get();
    const Image* traffic = screen->trafficBox().get();
    const Image* routeEnd = screen->dataUnavailableImage().get();
    ASSERT_NE(traffic, nullptr);
    ASSERT_NE(routeEnd, nullptr);

    // A new street name waits for the next update: painting neither wraps it nor takes its
    // change.
    state.setText(String("Oak Street"));
    state.setMarks(6, 0);
    const uint32_t changes = state.getChanges();
    RecordingGraphics second(240, 320);
    screen->paintBody(second);
    EXPECT_EQ(second.logText(), first.logText());
    EXPECT_EQ(state.getChanges(), changes);
    EXPECT_EQ(screen->fieldBoxDay().get(), box);
    EXPECT_EQ(screen->trafficBox().get(), traffic);
    EXPECT_EQ(screen->dataUnavailableImage().get(), routeEnd);
}

// The street name stands on the top band in the title fill: it takes the title's text colour,
// not the screen's (dark on the dark band was unreadable).
TEST_F(GuidanceScreenPaintTest, TheStreetNameTakesTheTitleTextColourOnTheTopBand) {
    core.config.colours[UiConfig::Colour::kTitle] = 0x445054;
    core.config.colours[UiConfig::Colour::kTitleText] = 0xffffff;
    for (const int32_t mode : {1, 2}) {
        SCOPED_TRACE(mode);
        make(mode, 0);
        const std::string log = paint();
        EXPECT_NE(log.find("c=0x445054"), std::string::npos) << log;
        const size_t street = log.find("drawChars(\"Elm Street\"");
        ASSERT_NE(street, std::string::npos) << log;
        const std::string line = log.substr(street, log.find('\n', street) - street);
        EXPECT_NE(line.find("c=0xffffff"), std::string::npos) << line;
    }
}

TEST_F(GuidanceScreenPaintTest, TheArrowBlinksOnTheClockWhateverTheRepaints) {
    make(2, 0);
    state.setNextManeuverDistance(9);
    screen->updateInstruments();
    ASSERT_EQ(screen->blinkCount(), 2);
    // The ground below the approach bar's left edge, painted every 100 ms.
    std::string phases;
    for (int32_t t = 0; t < 2500; t += 100) {
        RecordingGraphics g(240, 320);
        screen->paintBody(g);
        phases += g.rgbAt(1, 200) == (RecordingGraphics::toRgb888(
                                         RecordingGraphics::toRgb565(GuidanceScreen::kArrowGround)))
                      ? 'd'
                      : 'L';
        runFor(100);
    }
    // Light, dark, light for 500 ms each, then dark for good.
    EXPECT_EQ(phases, "LLLLLdddddLLLLLdddddddddd");
    EXPECT_EQ(screen->blinkCount(), GuidanceScreen::kBlinkDone);
}

TEST_F(GuidanceScreenPaintTest, OnlyAMarkBAboveZeroStandsOverTheArrow) {
    for (const int32_t markB : {-1, 0, 3}) {
        SCOPED_TRACE(markB);
        make(2, 0);
        state.setMarks(5, markB);
        RecordingGraphics g(240, 320);
        screen->paintBody(g);
        // On the map area's centre, its bottom edge there (anchor hcenter|bottom).
        std::string number;
        for (const std::string& op : g.ops()) {
            if (op.find(",120,168,33)") != std::string::npos) {
                number += op.substr(0, op.find(')') + 1);
            }
        }
        EXPECT_EQ(number, markB > 0 ? "drawChars(\"3\",120,168,33)" : "");
    }
}

TEST_F(GuidanceScreenPaintTest, TheOverlaysByTheirFlags) {
    settings.online = true;
    link.hasEvent = true;
    link.event.metresAhead = 500;
    const struct {
        bool muted;
        bool event;
        bool lost;
        bool spare;
        bool routeEnd;
        const char* images;  // the images drawn after the street name
    } cases[] = {
        {false, false, false, false, false, ""},
        {true, false, false, false, false, "drawImage(24,18,226,281,3)\n"},
        {false, true, false, false, false, "drawImage(9,9,2,18,20)\n"},
        {false, false, true, false, false, "drawImage(20,16,2,292,36)\n"},
        {false, false, true, true, false, ""},
        {false, false, false, false, true, "drawImage(11,11,5,21,20)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.images);
        link.muted = c.muted;
        session.trafficPoints = c.event;
        make(1, 0);
        state.setPositionLost(c.lost);
        state.setRouteEnd(c.routeEnd);
        screen->spareImage() = c.spare ? fakeImage(3, 3) : SharedRef<Image>();
        RecordingGraphics g(240, 320);
        screen->paintOverlays(g);
        EXPECT_EQ(linesWith(g, "drawImage"), c.images);
    }
}

TEST_F(GuidanceScreenPaintTest, TheEventsSignStandsOnTheRoadWhereThePictureShowsItsPlace) {
    settings.online = true;
    session.trafficPoints = true;
    link.hasEvent = true;
    link.event.metresAhead = 500;
    link.event.remainingDistance = 1500;
    picture.placeX = 100;
    picture.placeY = 150;
    const struct {
        const char* what;
        int32_t mode;
        int32_t placeShown;  // the one route place the picture shows
        bool onMap;
    } cases[] = {
        {"its place in the picture", 1, 1500, true},
        {"the picture shows another place", 1, 900, false},
        {"an arrow layout, no map", 2, 1500, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        picture.placeRemaining = c.placeShown;
        make(c.mode, 0);
        const UiElement& map = screen->mapArea();
        const GuidanceScreen::Layout& l = screen->layout();
        // Centred on the place's pixel, counted from the map area's corner where the picture
        // is drawn; else at its place in the map's corner.
        const std::string sign = c.onMap ? "drawImage(9,9," + std::to_string(map.left() + 100) +
                                               "," + std::to_string(map.top() + 150) + ",3)"
                                         : "drawImage(9,9," + std::to_string(l.eventX) + "," +
                                               std::to_string(l.eventY) + ",20)";
        RecordingGraphics g(240, 320);
        screen->paintBody(g);
        std::vector<std::string> signs;
        size_t signAt = 0;
        size_t boxAt = 0;
        for (size_t i = 0; i < g.ops().size(); ++i) {
            const std::string& op = g.ops()[i];
            if (op.starts_with("drawImage(9,9,")) {
                signs.push_back(op.substr(0, op.find(')') + 1));
                signAt = i;
            } else if (op.starts_with("drawImage(66,35,")) {
                boxAt = i;
            }
        }
        EXPECT_EQ(signs, std::vector<std::string>{sign});
        if (c.onMap) {
            // Part of the map: the field box over it.
            EXPECT_LT(signAt, boxAt);
        }
    }
}

TEST_F(GuidanceScreenPaintTest, TheMapViewKnowsWhereEachImageOverTheMapLies) {
    // Whatever the screen draws over the map, the map view is told of (its road labels keep
    // clear of it), and of nothing the screen no longer draws.
    settings.online = true;
    link.hasEvent = true;
    link.event.metresAhead = 500;
    const struct {
        const char* what;
        bool muted;
        bool event;
        bool lost;
        bool spare;
        bool routeEnd;
        bool traffic;
        bool eventOnMap = false;
    } cases[] = {
        {"the field box alone", false, false, false, false, false, false},
        {"sound off", true, false, false, false, false, false},
        {"event ahead", false, true, false, false, false, false},
        {"event ahead on the map", false, true, false, false, false, false, true},
        {"no GPS", false, false, true, false, false, false},
        {"no GPS, the spare image shown", false, false, true, true, false, false},
        {"route end", false, false, false, false, true, false},
        {"traffic offer", false, false, false, false, false, true},
        {"all at once", true, true, true, false, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        link.muted = c.muted;
        session.trafficPoints = c.event;
        link.alternatives = c.traffic ? 1 : 0;
        link.event.remainingDistance = 1500;
        picture.placeRemaining = c.eventOnMap ? 1500 : -1;
        picture.placeX = 60;
        picture.placeY = 200;
        make(1, 0);
        screen->setTrafficBox(20, 160, 200, 40);
        state.setPositionLost(c.lost);
        state.setRouteEnd(c.routeEnd);
        screen->spareImage() = c.spare ? fakeImage(3, 3) : SharedRef<Image>();
        screen->updateInstruments();
        RecordingGraphics g(240, 320);
        screen->paintBody(g);
        const UiElement& map = screen->mapArea();
        const CoveredAreas& covered = picture.covered;
        // Each image the paint puts over the map lies inside a covered rectangle; the field
        // box and the traffic box are images too, and what they hold lies inside them.
        int32_t overMap = 0;
        std::vector<bool> used(static_cast<size_t>(covered.count()), false);
        for (const std::string& op : g.ops()) {
            int32_t w = 0;
            int32_t h = 0;
            int32_t x = 0;
            int32_t y = 0;
            int32_t anchor = 0;
            if (std::sscanf(op.c_str(), "drawImage(%d,%d,%d,%d,%d)", &w, &h, &x, &y, &anchor) !=
                5) {
                continue;
            }
            x -= (anchor & Graphics::kHCenter) != 0 ? w / 2 : 0;
            y -= (anchor & Graphics::kVCenter) != 0 ? h / 2 : 0;
            y -= (anchor & Graphics::kBottom) != 0 ? h : 0;
            if (x >= map.right() || x + w <= map.left() || y >= map.bottom() ||
                y + h <= map.top()) {
                continue;
            }
            ++overMap;
            bool inside = false;
            for (int32_t i = 0; i < covered.count(); ++i) {
                const CoveredAreas::Rect& r = covered.rect(i);
                if (x - map.left() >= r.left && x + w - map.left() <= r.right &&
                    y - map.top() >= r.top && y + h - map.top() <= r.bottom) {
                    inside = true;
                    used[static_cast<size_t>(i)] = true;
                }
            }
            EXPECT_TRUE(inside) << op;
        }
        EXPECT_GT(overMap, 0);
        for (size_t i = 0; i < used.size(); ++i) {
            EXPECT_TRUE(used[i]) << "covered but not drawn: " << i;
        }
    }
}

TEST_F(GuidanceScreenPaintTest, TheTrafficBoxOnlyWhileTheOfferIsOpen) {
    settings.online = true;
    link.alternatives = 1;
    make(1, 0);
    screen->setTrafficTexts(SharedString(u"Jam"), SharedString(u"+7 min"));
    screen->updateInstruments();
    ASSERT_TRUE(screen->trafficOpen());
    // Until the subclass places the box there is nothing to draw it in.
    RecordingGraphics unplaced(240, 320);
    screen->paintOverlays(unplaced);
    EXPECT_EQ(unplaced.logText().find("draw"), std::string::npos);

    // A box placed at another size is made again at that size.
    screen->setTrafficBox(20, 60, 100, 30);
    screen->paintOverlays(unplaced);
    screen->setTrafficBox(20, 60, 200, 40);
    RecordingGraphics open(240, 320);
    screen->paintOverlays(open);
    // Title at the box top + (4 x 96 + 50) / 100, the detail a panel-font height and gap lower.
    EXPECT_EQ(linesWith(open, "drawImage"), "drawImage(200,40,20,60,20)\n");
    EXPECT_EQ(linesWith(open, "drawString"),
              "drawString(\"Jam\",120,64,17)\ndrawString(\"+7 min\",120,80,17)\n");

    // Once the subclass shows the title in an element of its own, the box shows no detail.
    UiElement title(core, 0, 0, 1, 1, 7);
    screen->setTrafficElements(&title, nullptr);
    RecordingGraphics placed(240, 320);
    screen->paintOverlays(placed);
    EXPECT_EQ(linesWith(placed, "drawString"), "drawString(\"Jam\",120,64,17)\n");

    link.deadline = 0;  // passed
    screen->updateInstruments();
    ASSERT_FALSE(screen->trafficOpen());
    RecordingGraphics closed(240, 320);
    screen->paintOverlays(closed);
    EXPECT_EQ(linesWith(closed, "drawImage") + linesWith(closed, "drawString"), "");
    EXPECT_FALSE(screen->trafficBox());
}

}  // namespace
}  // namespace kelvor::test
