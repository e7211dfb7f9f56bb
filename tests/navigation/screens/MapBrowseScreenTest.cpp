// The map browse screen on a recording navigation handler: the cursor and its steps, the arrow
// keys and their repeats, panning and zooming to the cursor, the zoom chooser, following the
// position on the clock, hit testing, the status line, the commands and the back key, and the
// painting of objects and cursor.
#include "navigation/screens/MapBrowseScreen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/api/RequestSender.h"
#include "foundation/AppLocation.h"
#include "foundation/ByteStream.h"
#include "foundation/StoredLocation.h"
#include "navigation/messages/MapRequestMessage.h"
#include "navigation/session/NavigationHandler.h"
#include "net/codec/RouteAnswers.h"
#include "places/AddressSearchHandler.h"
#include "places/RecentLocations.h"
#include "tests/navigation/session/MainLoopFixture.h"
#include "tests/support/FakeImage.h"
#include "tests/support/NetFakes.h"
#include "tests/support/QueueFakes.h"
#include "tests/support/RecordingGraphics.h"
#include "tests/support/ui/RecordingCanvasWidgets.h"
#include "ui/KeyRepeatTimer.h"
#include "ui/SysCanvas.h"

namespace kelvor::test {
namespace {

std::string str(const String& text) { return testing::textOf(text); }

class RecordingSender : public RequestSender {
public:
    void send(SharedRef<ServerMessage> message, RequestListener*) override {
        sent.push_back(message);
    }
    void reportError(int32_t, const String&, int32_t) override {}

    std::vector<SharedRef<ServerMessage>> sent;
};

// Records the map operations the screen asks for and answers them as told.
class RecordingHandler : public NavigationHandler {
public:
    using NavigationHandler::addToAddressBook;
    using NavigationHandler::NavigationHandler;
    using NavigationHandler::sendLocationSms;
    using NavigationHandler::showPlace;

    int32_t moveMap(int32_t code, int32_t dx, int32_t dy) override {
        return log("moveMap(" + join({code, dx, dy}) + ")");
    }
    int32_t zoomMap(int32_t zoom, int32_t dx, int32_t dy) override {
        return log("zoomMap(" + join({zoom, dx, dy}) + ")");
    }
    int32_t zoomToBox(int32_t x1, int32_t y1, int32_t x2, int32_t y2) override {
        return log("zoomToBox(" + join({x1, y1, x2, y2}) + ")");
    }
    int32_t viewFromPosition() override { return log("viewFromPosition"); }
    int32_t latestFixOnView(int32_t& x, int32_t& y) override {
        x = fixX;
        y = fixY;
        return fixResult;
    }
    void showPlace(const SharedRef<Location>& place) override {
        (void)log("showPlace(" + str(place->titleText(true)) + ")");
    }
    void addToAddressBook(const SharedRef<Location>& place) override {
        (void)log("addToAddressBook(" + str(place->titleText(true)) + ")");
    }
    void sendLocationSms(const SharedRef<Location>& place, const String& text) override {
        (void)log("sendLocationSms(" + str(place->titleText(true)) + "," + str(text) + ")");
    }
    void showUpdateScreen() override { (void)log("showUpdateScreen"); }
    void requestRouteUpdate() override { (void)log("requestRouteUpdate"); }
    int32_t zoomLevelForTarget() const override { return level; }

    static std::string join(std::initializer_list<int32_t> values) {
        std::string text;
        for (const int32_t value : values) {
            text += (text.empty() ? "" : ",") + std::to_string(value);
        }
        return text;
    }
    int32_t log(const std::string& call) {
        calls.push_back(call);
        return answer;
    }

    std::vector<std::string> calls;
    int32_t answer = NavigationHandler::kStateSent;
    int32_t level = 0;
    int32_t fixResult = 0;
    int32_t fixX = 0;
    int32_t fixY = 0;
};

// The screen as the map screens use it, with its repaints recorded.
class TestMapScreen : public MapBrowseScreen {
public:
    TestMapScreen(NavigatorCore& core, NavigationHandler& handler)
        : MapBrowseScreen(core, NavigationHandler::kMapScreenId, handler) {}

    void repaint() override { ++fullRepaints; }
    void repaintArea(int32_t x, int32_t y, int32_t w, int32_t h) override {
        areas.push_back({x, y, w, h});
    }

    int32_t fullRepaints = 0;
    std::vector<std::array<int32_t, 4>> areas;
};

class MapBrowseScreenTest : public ::testing::Test {
protected:
    static constexpr int32_t kWidth = 240;
    static constexpr int32_t kHeight = 200;
    static constexpr const char* kTexts =
        "85\tNothing to say\n88\tNo map\n90\tNo place here\n139\tLoading map\n199\tNo place\n"
        "249\tMap point\n";

    MapBrowseScreenTest() {
        EXPECT_TRUE(core.setTexts(kTexts)) << core.error();
        core.config.scale = 100;
        core.services.setUptime(100000);
        screen.attachKeyRepeatTimer(&timer);
        screen.setViewRect(0, 0, kWidth, kHeight);
    }

    SharedRef<Location> place(const char* title, int32_t kind = Location::kKindCoordinates) {
        auto location = std::make_unique<AppLocation>(places, kind);
        location->latitude = 47000000;
        location->longitude = 8000000;
        location->title = String(title);
        return SharedRef<Location>(std::move(location));
    }
    MapObject& addObject(std::vector<std::unique_ptr<MapObject>>& list, int8_t kind, int32_t x,
                         int32_t y, int32_t w, int32_t h) {
        auto object = std::make_unique<MapObject>();
        object->kind = kind;
        object->visible = 1;
        object->centreX = static_cast<int16_t>(x);
        object->centreY = static_cast<int16_t>(y);
        object->width = static_cast<int16_t>(w);
        object->height = static_cast<int16_t>(h);
        list.push_back(std::move(object));
        return *list.back();
    }
    MapObject& placeFixed(int32_t kind, int32_t x, int32_t y, int32_t w, int32_t h,
                          int8_t visible = 1) {
        MapObject& object = screen.fixedObject(kind);
        object.visible = visible;
        object.centreX = static_cast<int16_t>(x);
        object.centreY = static_cast<int16_t>(y);
        object.width = static_cast<int16_t>(w);
        object.height = static_cast<int16_t>(h);
        return object;
    }
    // Lets the clock run, as the canvas does: a scheduler pass, then the repeat resumes.
    void runFor(uint32_t ms) {
        core.services.advance(ms);
        (void)core.scheduler().runPass();
        timer.resume();
    }
    bool called(const std::string& prefix) const {
        return std::any_of(core.calls.begin(), core.calls.end(),
                           [&](const std::string& line) { return line.rfind(prefix, 0) == 0; });
    }
    // Requests go into a queue that never runs; the test answers them.
    void connectServer() {
        core.manager = &queue.manager;
        core.sender = &sender;
    }
    static std::vector<uint8_t> bytesOf(const std::function<int32_t(ByteStream&)>& write) {
        ByteStream out(4096);
        EXPECT_EQ(write(out), ByteStream::kOk);
        return std::vector<uint8_t>(out.readPointer(), out.readPointer() + out.available());
    }
    void answer(NavigationHandler& to, int32_t type, const std::vector<uint8_t>& bytes) {
        ByteStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
        to.onAnswer(SharedRef<ServerMessage>(), type, stream, static_cast<int32_t>(bytes.size()));
        while (queue.manager.pendingCount() > 0) {
            queue.manager.cancelRequests(queue.manager.pendingAt(0)->message());
        }
    }
    // The answer to the running request: a north-up view (record 1) of the spans (tenths of a
    // metre) around a centre, with a picture.
    void answerView(NavigationHandler& to, int32_t latitude, int32_t longitude, int32_t spanX,
                    int32_t spanY) {
        RouteAnswers::Package view;
        const int32_t header[6] = {latitude, longitude, longitude, spanX, spanY, 0};
        std::copy(std::begin(header), std::end(header), view.header);
        view.bytes = {0x89, 'P', 'N', 'G'};
        answer(to, NavigationHandler::kAnswerView, bytesOf([&](ByteStream& out) {
                   return RouteAnswers::writeRoute(out, 1, 4, 0xffff, view);
               }));
    }
    // The places of record 1.
    void answerPlaces(NavigationHandler& to,
                      std::initializer_list<std::pair<int32_t, int32_t>> at) {
        std::vector<std::unique_ptr<StoredLocation>> stored;
        std::vector<const Location*> listed;
        for (const auto& [latitude, longitude] : at) {
            auto location = std::make_unique<StoredLocation>(places);
            location->latitude = latitude;
            location->longitude = longitude;
            location->storedKind = 1;
            listed.push_back(location.get());
            stored.push_back(std::move(location));
        }
        answer(to, NavigationHandler::kAnswerObjects, bytesOf([&](ByteStream& out) {
                   return RouteAnswers::writeLocations(out, 1, 0, 0, listed);
               }));
    }

    // The drawing calls that start with prefix, without their colour and clip notes.
    static std::vector<std::string> drawn(const RecordingGraphics& graphics,
                                          const std::string& prefix) {
        std::vector<std::string> ops;
        for (const std::string& op : graphics.ops()) {
            if (op.rfind(prefix, 0) == 0) {
                ops.push_back(op.substr(0, op.find(" c=")));
            }
        }
        return ops;
    }
    std::string lastCall() const { return handler.calls.empty() ? "" : handler.calls.back(); }

    FakeCore core;
    testing::QueueRig queue;
    RecordingSender sender;
    PlainPlaces places;
    NoStoredPosition noStored;
    NavSession session{core.services, places, noStored};
    FakeNavigationSettings settings;
    testing::TableConfigReader netConfig;
    RecordingHandler handler{NavigationHandler::Parts{core, session, settings, netConfig, places}};
    KeyRepeatTimer timer{core.scheduler()};
    TestMapScreen screen{core, handler};
};

TEST_F(MapBrowseScreenTest, StartsWithSevenHiddenObjectsTheWaitingTextAndFollowingOff) {
    // The follow flag is the session's: a new map screen clears it.
    session.followPosition = true;
    TestMapScreen fresh(core, handler);
    EXPECT_FALSE(session.followPosition);
    for (int32_t kind = 0; kind < MapBrowseScreen::kFixedObjects; ++kind) {
        EXPECT_EQ(fresh.fixedObject(kind).kind, kind);
        EXPECT_EQ(fresh.fixedObject(kind).visible, 0);
    }
    EXPECT_EQ(str(fresh.statusText()), "Loading map");
    EXPECT_EQ(fresh.backgroundStyle, 3);
    EXPECT_FALSE(fresh.following());
    EXPECT_TRUE(fresh.skipNext());
    EXPECT_EQ(fresh.lastRecentre(), 0u);
}

TEST_F(MapBrowseScreenTest, MoveCursorStepsByTheScaleAndTellsTheEdge) {
    struct Case {
        int32_t scale;
        int32_t x, y, dx, dy;
        int32_t toX, toY;
        int32_t result;
    };
    const Case cases[] = {
        {100, 120, 100, 1, 0, 121, 100, 0},  {400, 120, 100, 1, 0, 124, 100, 0},
        {100, 120, 100, 0, -1, 120, 99, 0},  {400, 120, 100, -1, 0, 116, 100, 0},
        {100, 10, 100, -1, 0, 9, 100, 1},    {100, 230, 100, 1, 0, 231, 100, 1},
        {100, 229, 100, 1, 0, 230, 100, 0},  {100, 120, 195, 0, -1, 120, 194, 0},
        {100, 120, 190, 0, 1, 120, 191, 1},  {100, 1, 100, -1, 0, 0, 100, -1},
        {100, 239, 100, 1, 0, 240, 100, -1}, {100, 120, 1, 0, -1, 120, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.scale) + " " + std::to_string(c.x) + "," +
                     std::to_string(c.y));
        core.config.scale = c.scale;
        screen.setFollowing(true);
        screen.setCursor(c.x, c.y);
        EXPECT_EQ(screen.moveCursor(c.dx, c.dy), c.result);
        EXPECT_EQ(screen.cursorX(), c.toX);
        EXPECT_EQ(screen.cursorY(), c.toY);
        EXPECT_FALSE(screen.following());
    }
}

TEST_F(MapBrowseScreenTest, MoveCursorDropsAFarSelectionPicksANewOneAndRepaintsOnlyTheCursor) {
    // h = 5 at scale 100.
    MapObject& far = addObject(screen.places(), 8, 130, 100, 2, 2);
    MapObject& near = addObject(screen.places(), 8, 112, 100, 2, 2);
    screen.select(&far);
    screen.setCursor(113, 100);
    EXPECT_EQ(screen.moveCursor(-1, 0), 0);
    EXPECT_EQ(screen.selected(), &near);
    EXPECT_EQ(screen.fullRepaints, 1);
    EXPECT_TRUE(screen.areas.empty());

    // Within h the selection stays and only the cursor's box (mark 9 + 3 + 3 each side) is
    // repainted.
    EXPECT_EQ(screen.moveCursor(1, 0), 0);
    EXPECT_EQ(screen.selected(), &near);
    EXPECT_EQ(screen.fullRepaints, 1);
    ASSERT_EQ(screen.areas.size(), 1u);
    EXPECT_EQ(screen.areas[0], (std::array<int32_t, 4>{97, 85, 31, 30}));

    // Off the view the selection goes and nothing is picked.
    screen.setCursor(1, 100);
    addObject(screen.places(), 8, 0, 100, 4, 4);
    EXPECT_EQ(screen.moveCursor(-1, 0), -1);
    EXPECT_EQ(screen.selected(), nullptr);
}

TEST_F(MapBrowseScreenTest, SetCursorModeKeepsTheCursorUnlessToldToReset) {
    struct Case {
        bool reset;
        int32_t x, y;
    };
    for (const Case& c : {Case{false, 30, 40}, Case{true, 120, 100}}) {
        SCOPED_TRACE(c.reset);
        screen.setCursor(30, 40);
        screen.setCursorMode(1, c.reset);
        EXPECT_EQ(screen.cursorMode(), 1);
        EXPECT_EQ(screen.cursorX(), c.x);
        EXPECT_EQ(screen.cursorY(), c.y);
    }
}

TEST_F(MapBrowseScreenTest, ArrowKeysMoveTheCursorOrTheChooserAndStartTheirRepeats) {
    struct Case {
        const char* name;
        bool chooser;
        int32_t key;
        bool release;
        int32_t startY;
        int32_t toX, toY;
        int32_t repeatKey;  // 0: stopped
        int32_t firstMs, repeatMs;
        int32_t level;  // the chooser's selection after it
        const char* call;
    };
    const Case cases[] = {
        {"up", false, SysCanvas::kKeyUp, false, 100, 120, 99, -1, 200, -1, -1, ""},
        {"down", false, SysCanvas::kKeyDown, false, 100, 120, 101, -2, 200, -1, -1, ""},
        {"left", false, SysCanvas::kKeyLeft, false, 100, 119, 100, -3, 200, -1, -1, ""},
        {"right", false, SysCanvas::kKeyRight, false, 100, 121, 100, -4, 200, -1, -1, ""},
        {"up off the view pans", false, SysCanvas::kKeyUp, false, 1, 120, 0, 0, 0, 0, -1,
         "moveMap(8,0,100)"},
        {"up release", false, SysCanvas::kKeyUp, true, 100, 120, 100, 0, 0, 0, -1, ""},
        {"chooser up", true, SysCanvas::kKeyUp, false, 100, 120, 100, -1, 150, 150, 4, ""},
        {"chooser down", true, SysCanvas::kKeyDown, false, 100, 120, 100, -2, 150, 150, 6, ""},
        {"chooser up release", true, SysCanvas::kKeyUp, true, 100, 120, 100, -5, 800, 800, 5, ""},
        {"chooser left", true, SysCanvas::kKeyLeft, false, 100, 120, 100, 0, 0, 0, 5, ""},
        {"chooser right", true, SysCanvas::kKeyRight, false, 100, 120, 100, 0, 0, 0, 5, ""},
    };
    handler.level = 5;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        handler.calls.clear();
        screen.closePopup();
        screen.setCursor(120, c.startY);
        if (c.chooser) {
            screen.openZoomChooser('#');
        }
        if (c.release) {
            screen.keyReleased(c.key);
        } else {
            screen.keyPressed(c.key);
        }
        EXPECT_EQ(screen.cursorX(), c.toX);
        EXPECT_EQ(screen.cursorY(), c.toY);
        EXPECT_EQ(timer.key(), c.repeatKey);
        if (c.repeatKey != 0) {
            EXPECT_EQ(timer.firstDelayMs(), c.firstMs);
            EXPECT_EQ(timer.repeatDelayMs(), c.repeatMs);
        }
        if (c.level >= 0) {
            EXPECT_EQ(screen.chooser().selectedLevel(), c.level);
        }
        EXPECT_EQ(lastCall(), c.call);
    }
}

TEST_F(MapBrowseScreenTest, HeldArrowSpeedsUpNearTheEdgeAndPansOffTheView) {
    handler.answer = NavigationHandler::kStateFailed;
    screen.setCursor(12, 100);
    screen.keyPressed(SysCanvas::kKeyLeft);
    EXPECT_EQ(screen.cursorX(), 11);
    // The first repeat comes after 200 ms with steps of t = 2 and finds the edge near.
    runFor(199);
    EXPECT_EQ(screen.cursorX(), 11);
    runFor(1);
    EXPECT_EQ(screen.cursorX(), 9);
    EXPECT_EQ(timer.mode(), 1);
    EXPECT_EQ(timer.intervalMs(), 50);
    for (const int32_t x : {7, 5, 3, 1}) {
        runFor(50);
        EXPECT_EQ(screen.cursorX(), x);
    }
    EXPECT_TRUE(handler.calls.empty());
    // Off the view: the map pans the other way and the repeat stops. The handler failed, so
    // the cursor is back at its anchor and the handler's message is shown.
    runFor(50);
    EXPECT_EQ(handler.calls, std::vector<std::string>{"moveMap(8,121,0)"});
    EXPECT_FALSE(timer.isArmed());
    EXPECT_EQ(screen.cursorX(), 120);
    EXPECT_TRUE(called("showMessage(\"Nothing to say\""));
    runFor(500);
    EXPECT_EQ(handler.calls.size(), 1u);
}

TEST_F(MapBrowseScreenTest, PanAndZoomToTheCursorNeedAnOffsetOfSixPixels) {
    struct Case {
        const char* name;
        bool zoom;  // zoomToCursorBox; else panToCursor
        int32_t dx, dy;
        bool mirrored;
        int32_t answer;
        int32_t result;
        const char* call;
        bool cursorBack;
    };
    const Case cases[] = {
        {"pan below d", false, 5, -5, true, 2, 0, "", true},
        {"pan mirrored", false, 6, 0, true, 2, 2, "moveMap(8,-6,0)", false},
        {"pan dragged", false, 0, -7, false, 2, 2, "moveMap(8,0,-7)", false},
        {"pan failed", false, 6, 0, true, -1, -1, "moveMap(8,-6,0)", true},
        {"box below d in y", true, 6, 5, false, 2, 0, "", false},
        {"box", true, 6, 6, false, 2, 2, "zoomToBox(120,100,126,106)", false},
        {"box failed", true, -6, 7, false, -1, -1, "zoomToBox(120,100,114,107)", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        handler.calls.clear();
        core.calls.clear();
        handler.answer = c.answer;
        screen.setFollowing(true);
        screen.setCursorMode(0);
        screen.setCursor(120 + c.dx, 100 + c.dy);
        const int32_t result = c.zoom ? screen.zoomToCursorBox() : screen.panToCursor(c.mirrored);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(lastCall(), c.call);
        EXPECT_EQ(screen.cursorX() == 120 && screen.cursorY() == 100, c.cursorBack);
        EXPECT_EQ(called("showMessage("), c.answer == -1 && c.result == -1);
        EXPECT_EQ(screen.cursorMode(), !c.zoom && c.result == 2 ? 1 : 0);
        EXPECT_FALSE(screen.following());
    }
    // A handled request refreshes the title line: no record yet, so text 199.
    EXPECT_EQ(str(screen.titleText()), "No place");
}

TEST_F(MapBrowseScreenTest, ZoomChooserOpensMovesAppliesAndClosesItself) {
    // At level 0 "#" opens without a repeat: there is nothing closer.
    screen.onKey(0, '#');
    EXPECT_TRUE(screen.isPopupOpen());
    EXPECT_EQ(timer.kind(), KeyRepeatTimer::kStopped);
    screen.goBack();
    EXPECT_FALSE(screen.isPopupOpen());
    EXPECT_FALSE(called("goBack"));

    handler.level = 5;
    screen.onKey(0, '#');
    EXPECT_EQ(timer.key(), -1);
    EXPECT_EQ(timer.firstDelayMs(), 400);
    EXPECT_EQ(timer.mode(), 1);
    // Held, "#" walks toward level 0 every 150 ms.
    runFor(400);
    EXPECT_EQ(screen.chooser().selectedLevel(), 4);
    screen.onKey(1, '#');
    EXPECT_EQ(timer.key(), -5);
    EXPECT_EQ(timer.firstDelayMs(), 800);
    screen.onKey(0, '*');
    screen.onKey(1, '*');
    screen.onKey(0, '*');
    screen.onKey(1, '*');
    EXPECT_EQ(screen.chooser().selectedLevel(), 6);
    // Select takes the level: another one recentres at the view centre.
    screen.keyReleased(SysCanvas::kKeySelect);
    EXPECT_FALSE(screen.isPopupOpen());
    EXPECT_EQ(handler.calls, std::vector<std::string>{"zoomMap(6,0,0)"});

    // The same level closes without a request.
    handler.calls.clear();
    screen.onKey(0, '*');
    screen.keyReleased(SysCanvas::kKeySelect);
    EXPECT_FALSE(screen.isPopupOpen());
    EXPECT_TRUE(handler.calls.empty());

    // Command 0 opens it for 4000 ms.
    screen.handleCommand(0);
    runFor(3999);
    EXPECT_TRUE(screen.isPopupOpen());
    runFor(1);
    EXPECT_FALSE(screen.isPopupOpen());
    EXPECT_TRUE(handler.calls.empty());

    // 800 ms after the last release it takes the level then selected.
    screen.handleCommand(0);
    screen.keyPressed(SysCanvas::kKeyDown);
    screen.keyReleased(SysCanvas::kKeyDown);
    runFor(799);
    EXPECT_TRUE(screen.isPopupOpen());
    runFor(1);
    EXPECT_FALSE(screen.isPopupOpen());
    EXPECT_EQ(handler.calls, std::vector<std::string>{"zoomMap(6,0,0)"});
}

TEST_F(MapBrowseScreenTest, ChooserRepeatStopsAtTheLastLevel) {
    handler.level = 11;
    screen.onKey(0, '*');
    runFor(400);
    EXPECT_EQ(screen.chooser().selectedLevel(), 12);
    EXPECT_TRUE(timer.isArmed());
    runFor(150);
    EXPECT_EQ(screen.chooser().selectedLevel(), 12);
    EXPECT_FALSE(timer.isArmed());
}

TEST_F(MapBrowseScreenTest, ZoomOutLevelsDoubleTheTimeSinceTheLastRecentringUpToTheCap) {
    struct Case {
        int64_t t;
        int32_t levels;
    };
    const Case cases[] = {{2000, 3}, {9100, 0}, {9090, 1}, {5000, 1}, {1, 12}, {0, 12}, {-40, 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        EXPECT_EQ(MapBrowseScreen::zoomOutLevels(c.t), c.levels);
    }
}

TEST_F(MapBrowseScreenTest, FollowingRecentresAPositionNearTheEdgeAndZoomsOutByTheTime) {
    struct Case {
        const char* name;
        int32_t x, y;
        uint32_t sinceSelect;
        int32_t level;
        const char* call;
    };
    // Margins 48 and 40 of the 240 x 200 view.
    const Case cases[] = {
        {"inside the margin", 60, 100, 2000, 2, ""},
        {"10 % from the left, 2000 ms", 24, 100, 2000, 2, "zoomMap(5,96,0)"},
        {"9100 ms", 24, 100, 9100, 2, "zoomMap(2,96,0)"},
        {"never past 12", 120, 170, 2000, 11, "zoomMap(12,0,-70)"},
        {"right after a selection", 24, 100, 0, 2, "zoomMap(12,96,0)"},
        {"10 s or more: a new view", 24, 100, 10000, 2, "viewFromPosition"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        handler.calls.clear();
        handler.level = c.level;
        screen.selectAtCursor();
        screen.setFollowing(true);
        // The first tick after a selection is skipped.
        handler.fixResult = 1;
        handler.fixX = c.x;
        handler.fixY = c.y;
        screen.onForwardedEvent(0, 0);
        EXPECT_FALSE(screen.skipNext());
        EXPECT_TRUE(handler.calls.empty());
        core.services.advance(c.sinceSelect);
        screen.onForwardedEvent(0, 0);
        EXPECT_EQ(lastCall(), c.call);
        EXPECT_EQ(screen.busy(), std::string(c.call).size() > 0);
        // Busy until the next selection: no second recentring.
        handler.calls.clear();
        screen.onForwardedEvent(0, 0);
        EXPECT_TRUE(handler.calls.empty());
        EXPECT_TRUE(screen.following());
    }
}

TEST_F(MapBrowseScreenTest, FollowingStopsWithoutAFix) {
    GpsFix fix;
    fix.latitude = 47000000;
    fix.longitude = 8000000;
    fix.status = GpsFix::kStatusValid;
    struct Case {
        const char* name;
        int32_t result;
        int32_t fixAgeMs;  // -1: no fix at all
        bool following;
    };
    const Case cases[] = {
        {"no new fix, last one 30000 ms old", 0, 30000, true},
        {"no new fix for more than 30000 ms", 0, 30001, false},
        {"never a fix", 0, -1, false},
        {"no valid fix", -1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        session.lastFix.reset();
        if (c.fixAgeMs >= 0) {
            fix.stamp = static_cast<int32_t>(core.services.GetUptimeMillis()) - c.fixAgeMs;
            session.lastFix = fix;
        }
        screen.setFollowing(true);
        handler.fixResult = c.result;
        screen.onForwardedEvent(0, 0);
        EXPECT_EQ(screen.following(), c.following);
    }
}

TEST_F(MapBrowseScreenTest, FollowingStartsWithANewViewFromThePosition) {
    core.currentFix = true;
    screen.handleCommand(3);
    EXPECT_TRUE(screen.following());
    EXPECT_TRUE(session.followPosition);
    EXPECT_EQ(handler.calls, std::vector<std::string>{"viewFromPosition"});
    EXPECT_EQ(str(screen.titleText()), "No place");
    // Without a fix the flag goes back and the handler still looks for the position.
    core.currentFix = false;
    screen.setFollowPosition(true);
    EXPECT_FALSE(screen.following());
    EXPECT_EQ(handler.calls.size(), 2u);
    // Any other key ends following.
    screen.setFollowing(true);
    screen.onKey(1, '5');
    EXPECT_FALSE(screen.following());
}

TEST_F(MapBrowseScreenTest, ObjectAtLooksInTheListsFirstAndPlacesPinsBesideTheirPoint) {
    // Kind 2 is a pin: its box is left 98, top 92, 10 x 11; a centred box is 95..104, 95..105.
    struct Case {
        int8_t kind;
        int32_t x, y;
        bool hit;
    };
    const Case cases[] = {
        {2, 105, 93, true},  {2, 96, 100, false},  {1, 96, 100, true},   {1, 105, 93, false},
        {3, 107, 101, true}, {4, 100, 100, false}, {5, 100, 100, false}, {6, 100, 100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " " + std::to_string(c.x) + "," +
                     std::to_string(c.y));
        screen.refresh();
        MapObject& object = placeFixed(c.kind, 100, 100, 10, 11);
        EXPECT_EQ(screen.objectAt(c.x, c.y, 0), c.hit ? &object : nullptr);
    }
    // With the margin the box grows on each side.
    screen.refresh();
    MapObject& pin = placeFixed(2, 100, 100, 10, 11);
    EXPECT_EQ(screen.objectAt(96, 100, 2), &pin);
    EXPECT_EQ(screen.objectAt(95, 100, 2), nullptr);

    MapObject& fixed = placeFixed(1, 50, 50, 6, 6);
    MapObject& second = addObject(screen.picked(), 10, 50, 50, 6, 6);
    MapObject& first = addObject(screen.places(), 8, 50, 50, 6, 6);
    EXPECT_EQ(screen.objectAt(50, 50, 0), &first);
    first.visible = 0;
    EXPECT_EQ(screen.objectAt(50, 50, 0), &second);
    second.visible = 0;
    EXPECT_EQ(screen.objectAt(50, 50, 0), &fixed);
}

TEST_F(MapBrowseScreenTest, StatusLineShowsAListObjectForFiveSeconds) {
    MapObject& harbour = addObject(screen.places(), 8, 50, 50, 6, 6);
    harbour.location = place("Harbour", 13);
    screen.setStatusMessage(&harbour, true);
    EXPECT_EQ(str(screen.statusText()), "Harbour");
    runFor(4999);
    EXPECT_EQ(str(screen.statusText()), "Harbour");
    runFor(1);
    EXPECT_EQ(str(screen.statusText()), "");

    // A place of another kind has no description; a fixed object clears the line at once.
    MapObject& point = addObject(screen.places(), 8, 80, 50, 6, 6);
    point.location = place("Corner");
    screen.setStatusMessage(&point, true);
    EXPECT_EQ(str(screen.statusText()), "");
    screen.setStatusMessage(&harbour, true);
    screen.setStatusMessage(&placeFixed(2, 10, 10, 4, 4), true);
    EXPECT_EQ(str(screen.statusText()), "");
    runFor(5000);
    EXPECT_EQ(str(screen.statusText()), "");

    screen.setStatusMessage(nullptr, false);
    EXPECT_EQ(str(screen.titleText()), "No place");
}

TEST_F(MapBrowseScreenTest, StatusAndTitleWrapToTwoLinesOfTheWidthBesideTheTitleLabels) {
    std::vector<std::string> barLog;
    RecordingBar bar(barLog);
    bar.labelWidths[0] = 30;
    bar.labelWidths[1] = 50;
    screen.setSoftKeyBar(&bar, nullptr);
    screen.setSize(240, 320);
    MapObject& harbour = addObject(screen.places(), 8, 50, 50, 6, 6);
    harbour.location = place(
        "Harbour of the old town by the north pier, with the ferries to the islands and "
        "the fish market",
        13);
    // The pads are 2 pixels each side at scale 100; labels in the title take the wider one.
    struct Case {
        bool labelsInTitle;
        int32_t width;
    };
    for (const Case& c : {Case{false, 236}, Case{true, 186}}) {
        SCOPED_TRACE(c.width);
        core.config.labelsInTitle = c.labelsInTitle;
        EXPECT_EQ(screen.statusWidth(), c.width);
        screen.setStatusMessage(&harbour, true);
        WrappedText& lines = screen.statusLines();
        ASSERT_EQ(lines.lineCount(), 2);
        ASSERT_TRUE(lines.rewind());
        for (int32_t i = 0; i < 2; ++i) {
            const int32_t length = lines.nextLineText().length();
            EXPECT_LE(length * 6, c.width);
            EXPECT_GT(length * 6, c.width - 6 * 12);
        }
    }
    // Both lines stand on the view's bottom edge, the first one line higher.
    RecordingGraphics graphics(240, 320);
    screen.paintBody(graphics);
    const std::string h = std::to_string(198 - screen.font()->getHeight());
    EXPECT_EQ(
        drawn(graphics, "drawChars("),
        (std::vector<std::string>{"drawChars(\"Harbour of the old town by the\",2," + h + ",36)",
                                  "drawChars(\"north pier, with the ferries...\",2,198,36)"}));

    // The title line: the record's name or text 199; cleared status lines draw nothing.
    screen.setStatusMessage(nullptr, false);
    EXPECT_EQ(screen.titleLines().lineCount(), 1);
    screen.setStatusMessage(nullptr, true);
    EXPECT_EQ(screen.statusLines().lineCount(), 0);
    screen.setSoftKeyBar(nullptr, nullptr);
}

TEST_F(MapBrowseScreenTest, EdgeLabelsAreDrawnAtTheirAnchorsOnceSet) {
    struct Case {
        std::array<const char*, 4> labels;  // top, left, right, bottom
        std::vector<std::string> drawn;
    };
    const Case cases[] = {
        {{"", "", "", ""}, {}},
        {{"North", "", "", "South"},
         {"drawString(\"North\",120,0,17)", "drawString(\"South\",120,200,33)"}},
        {{"", "West", "East", ""},
         {"drawString(\"West\",0,100,6)", "drawString(\"East\",240,100,10)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.drawn.size());
        for (int32_t i = 0; i < 4; ++i) {
            screen.setEdgeLabel(i, String(c.labels[static_cast<size_t>(i)]));
        }
        screen.setEdgeLabel(4, String("Nowhere"));  // no such label
        RecordingGraphics graphics(240, 320);
        screen.paintBody(graphics);
        EXPECT_EQ(drawn(graphics, "drawString("), c.drawn);
    }
}

TEST_F(MapBrowseScreenTest, CommandsAndSelectGoToTheHandler) {
    struct Case {
        const char* name;
        int32_t command;  // -1: select released
        bool selection;
        bool named;
        std::vector<std::string> calls;
        const char* coreCall;
    };
    const Case cases[] = {
        {"show", 2, true, true, {"showPlace(Map point)"}, ""},
        {"show without a place", 2, false, false, {}, "showMessage(\"No place here\""},
        {"sms", 4, true, true, {"sendLocationSms(Harbour,Harbour)"}, ""},
        {"sms unnamed", 4, true, false, {"sendLocationSms(Harbour,Map point)"}, ""},
        {"address book", 5, true, true, {"addToAddressBook(Harbour)"}, ""},
        {"traffic list", 7, false, false, {"showUpdateScreen"}, ""},
        {"traffic update", 8, false, false, {"requestRouteUpdate"}, ""},
        {"select", -1, true, true, {}, "showScreenConfirmed(300)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        handler.calls.clear();
        core.calls.clear();
        session.startLocation.reset();
        screen.refresh();
        if (c.selection) {
            MapObject& object = addObject(screen.places(), 8, 120, 100, 6, 6);
            object.location = place("Harbour");
            object.name = c.named ? String("Harbour") : String();
            screen.select(&object);
        }
        if (c.command >= 0) {
            screen.handleCommand(c.command);
        } else {
            screen.keyReleased(SysCanvas::kKeySelect);
            EXPECT_EQ(str(session.startLocation->titleText(true)), "Harbour");
        }
        EXPECT_EQ(handler.calls, c.calls);
        if (*c.coreCall != 0) {
            EXPECT_TRUE(called(c.coreCall)) << core.callText();
        }
    }
    addObject(screen.places(), 8, 10, 10, 6, 6);
    screen.handleCommand(6);
    EXPECT_TRUE(screen.places().empty());
}

TEST_F(MapBrowseScreenTest, ShowingTheSelectionAddsItToTheRecentPlacesFirst) {
    AddressSearchHandler search(core, AddressSearchHandler::kHandlerId);
    search.init();
    core.handlers[AddressSearchHandler::kHandlerId] = &search;
    // A picked object: its place is the handler's own and keeps its name.
    const SharedRef<Location> harbour = place("Harbour", 1);
    MapObject& object = addObject(screen.picked(), 10, 120, 100, 6, 6);
    object.location = harbour;
    screen.select(&object);
    screen.handleCommand(2);
    ASSERT_EQ(search.recentLocations().count(), 1);
    EXPECT_EQ(str(search.recentLocations().entryAt(0)->titleText(true)), "Harbour");
    EXPECT_EQ(handler.calls, std::vector<std::string>{"showPlace(Map point)"});
    EXPECT_EQ(str(harbour->titleText(true)), "Harbour");

    // Without a selection nothing joins the recent places.
    handler.calls.clear();
    screen.select(nullptr);
    screen.handleCommand(2);
    EXPECT_EQ(search.recentLocations().count(), 1);
    EXPECT_TRUE(handler.calls.empty());
}

TEST_F(MapBrowseScreenTest, BackKeyClosesTheChooserOrLeavesByTheNavigationState) {
    struct Case {
        bool chooserOpen;
        int32_t state;
        std::vector<std::string> calls;
    };
    const Case cases[] = {{true, 2, {}},
                          {false, 0, {"goBack(1)"}},
                          {false, 5, {"goBack(1)"}},
                          {false, 2, {"showScreenConfirmed(100)"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.chooserOpen << " " << c.state);
        if (c.chooserOpen) {
            screen.onKey(0, '*');
            screen.onKey(1, '*');
            ASSERT_TRUE(screen.isPopupOpen());
        }
        core.calls.clear();
        session.mainLoopState = c.state;
        // The phone's key, as the canvas hands it on: the press, then the release that acts.
        screen.keyPressed(SysCanvas::kKeyBack);
        EXPECT_TRUE(core.calls.empty());
        screen.keyReleased(SysCanvas::kKeyBack);
        EXPECT_FALSE(screen.isPopupOpen());
        EXPECT_EQ(core.calls, c.calls);
        EXPECT_TRUE(handler.calls.empty());
    }
}

TEST_F(MapBrowseScreenTest, ViewEventsOnShow) {
    struct Case {
        int32_t code;
        bool emptied;
        const char* call;
        bool following;
    };
    const Case cases[] = {
        {0, false, "", false},
        {1, true, "", false},
        {3, false, "zoomMap(4,0,0)", false},
        {4, true, "", true},
    };
    handler.level = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        handler.calls.clear();
        screen.refresh();
        placeFixed(1, 10, 10, 4, 4);
        addObject(screen.places(), 8, 10, 10, 6, 6);
        handler.setPendingEvent(c.code, 1);
        screen.onShow();
        EXPECT_EQ(screen.places().empty(), c.emptied);
        EXPECT_EQ(screen.fixedObject(1).visible == 0, c.emptied);
        EXPECT_EQ(lastCall(), c.call);
        EXPECT_EQ(screen.following(), c.following);
        EXPECT_TRUE(screen.skipNext());
        EXPECT_EQ(handler.takePendingEvent(), 0);
    }
}

TEST_F(MapBrowseScreenTest, PaintsObjectsLastToFirstTheSelectionFramedAndTheCursor) {
    core.config.scale = 96;
    screen.setViewRect(0, 0, 240, 300);
    addObject(screen.places(), 8, 40, 60, 8, 8);   // blue
    addObject(screen.places(), 8, 400, 60, 8, 8);  // outside the view: not drawn
    MapObject& red = addObject(screen.places(), 11, 100, 100, 8, 8);
    addObject(screen.picked(), 10, 150, 60, 8, 8);  // green
    placeFixed(0, 60, 150, 6, 6);                   // the cross
    placeFixed(4, 120, 200, 10, 10, 2);             // last known position: "?"
    screen.select(&red);
    screen.setCursor(120, 250);
    RecordingGraphics graphics(240, 320);
    screen.paintBody(graphics);
    // The drawing calls without their colour and clip notes.
    std::vector<std::string> ops;
    for (const std::string& op : graphics.ops()) {
        ops.push_back(op.substr(0, op.find(" c=")));
    }
    const std::vector<std::string> expected = {
        // The second list, then the first from its last entry (the outside one is skipped).
        "setColor(0x00fa00)",
        "fillRect(146,56,8,8)",
        "setColor(0x0000fa)",
        "fillRect(36,56,8,8)",
        // The fixed objects from the last: the position with its "?", then kind 0's cross.
        "setColor(0x0000fa)",
        "fillRect(115,195,10,10)",
        "setColor(0x000000)",
        "drawChar(\"?\",120,200,33)",
        "setColor(0x4444aa)",
        "drawLine(56,146,63,153)",
        "drawLine(56,153,63,146)",
        "drawLine(57,146,64,153)",
        "drawLine(57,153,64,146)",
        "drawLine(55,146,62,153)",
        "drawLine(55,153,62,146)",
        // The selection last, framed twice.
        "setColor(0xfa0000)",
        "fillRect(96,96,8,8)",
        "setColor(0x000000)",
        "drawRect(95,95,9,9)",
        "drawRect(94,94,11,11)",
        // The cursor's heads (size 9, 7 from the point): right, left, below, above.
        "setColor(0x000000)",
        "fillTriangle(123,250,131,246,131,254)",
        "setColor(0xffffff)",
        "drawLine(123,250,131,246)",
        "drawLine(131,246,131,254)",
        "drawLine(131,254,123,250)",
        "setColor(0x000000)",
        "fillTriangle(117,250,109,246,109,254)",
        "setColor(0xffffff)",
        "drawLine(117,250,109,246)",
        "drawLine(109,246,109,254)",
        "drawLine(109,254,117,250)",
        "setColor(0x000000)",
        "fillTriangle(120,253,116,261,124,261)",
        "setColor(0xffffff)",
        "drawLine(120,253,116,261)",
        "drawLine(116,261,124,261)",
        "drawLine(124,261,120,253)",
        "setColor(0x000000)",
        "fillTriangle(120,247,116,239,124,239)",
        "setColor(0xffffff)",
        "drawLine(120,247,116,239)",
        "drawLine(116,239,124,239)",
        "drawLine(124,239,120,247)",
    };
    EXPECT_EQ(ops, expected);
}

// The map of a view answer, a record's places and the destination, browsed on the screen: the
// picture, the three objects (the one under the cursor framed), the cursor and the open chooser.
TEST_F(MapBrowseScreenTest, PictureOfAViewWithItsObjectsTheCursorAndTheChooser) {
    constexpr uint32_t kLand = 0xF2EFE9;
    constexpr uint32_t kRoad = 0xC8C8C8;
    constexpr uint32_t kWater = 0xAAD3DF;
    connectServer();
    core.services.decodedWidth = 240;
    core.services.decodedHeight = 320;
    handler.init();
    screen.setSize(240, 320);
    screen.setViewRect(0, 0, 240, 320);
    // A view 500 m wide around its centre, then the record's two places.
    handler.navigateTo(place("Centre"), false);
    answerView(handler, 47000000, 8000000, 5000, 6667);
    ASSERT_TRUE(handler.picture());
    answerPlaces(handler, {{47000500, 8000700}, {46999200, 7999300}});
    session.destination = place("Mill Lane");
    session.destination->latitude = 47000900;
    session.destination->longitude = 7999500;

    // The picture: land with a road across and a river down the left.
    auto* picture = dynamic_cast<FakeImage*>(const_cast<Image*>(handler.picture().get()));
    ASSERT_NE(picture, nullptr);
    for (int32_t y = 0; y < 320; ++y) {
        for (int32_t x = 0; x < 240; ++x) {
            const uint32_t colour = (y >= 150 && y < 158)                 ? kRoad
                                    : (x >= 20 + y / 8 && x < 34 + y / 8) ? kWater
                                                                          : kLand;
            picture->pixels()[static_cast<size_t>(y * 240 + x)] = 0xFF000000u | colour;
        }
    }

    screen.selectAtCursor();
    ASSERT_EQ(screen.places().size(), 2u);
    ASSERT_EQ(screen.fixedObject(2).visible, 1);
    const MapObject& first = *screen.places()[0];
    const MapObject& second = *screen.places()[1];
    const MapObject& destination = screen.fixedObject(2);
    // North up: the first place lies up and right of the centre, the second down and left.
    EXPECT_GT(first.centreX, 120);
    EXPECT_LT(first.centreY, 160);
    EXPECT_LT(second.centreX, 120);
    EXPECT_GT(second.centreY, 160);
    // The cursor walks to the first place, which becomes the selection.
    screen.setCursor(first.centreX - 3, first.centreY);
    for (int32_t i = 0; i < 3 && screen.selected() == nullptr; ++i) {
        (void)screen.moveCursor(1, 0);
    }
    ASSERT_EQ(screen.selected(), &first);
    screen.handleCommand(0);
    ASSERT_TRUE(screen.isPopupOpen());

    RecordingGraphics graphics(240, 320);
    screen.paint(graphics);
    EXPECT_TRUE(graphics.writePngIfAsked("map_browse_screen"));
    auto shade = [](uint32_t rgb) {
        return RecordingGraphics::toRgb888(RecordingGraphics::toRgb565(static_cast<int32_t>(rgb)));
    };
    EXPECT_EQ(graphics.rgbAt(200, 300), shade(kLand));
    EXPECT_EQ(graphics.rgbAt(200, 154), shade(kRoad));
    EXPECT_EQ(graphics.rgbAt(60, 250), shade(kWater));
    // The places in blue, the destination's pin in green, the selection's frame black.
    EXPECT_EQ(graphics.rgbAt(first.centreX, first.centreY), shade(0x0000fa));
    EXPECT_EQ(graphics.rgbAt(second.centreX, second.centreY), shade(0x0000fa));
    EXPECT_EQ(graphics.rgbAt(destination.centreX, destination.centreY), shade(0x00fa00));
    EXPECT_EQ(graphics.rgbAt(first.centreX - (first.width >> 1) - 1,
                             first.centreY - (first.height >> 1) - 1),
              0);
    // The cursor's head right of the point, and the chooser's dark top at the left edge.
    EXPECT_EQ(graphics.rgbAt(screen.cursorX() + 8, screen.cursorY()), 0);
    EXPECT_EQ(graphics.rgbAt(PopupListPainter::kLeft + 2, screen.chooser().listTop() + 1), 0);
}

// The screen over a handler that really asks for its views: zoomed by the chooser, panned by a
// cursor pushed past the edge, and following the position to a recentring that zooms out.
TEST_F(MapBrowseScreenTest, ARealViewIsZoomedPannedAndFollowed) {
    connectServer();
    NavigationHandler real{NavigationHandler::Parts{core, session, settings, netConfig, places}};
    real.init();
    KeyRepeatTimer keys{core.scheduler()};
    TestMapScreen map(core, real);
    map.attachKeyRepeatTimer(&keys);
    map.setViewRect(0, 0, kWidth, kHeight);
    real.navigateTo(place("Centre"), false);
    answerView(real, 47000000, 8000000, 5000, 5000);
    const int32_t level = real.zoomLevelForTarget();
    auto near = [](const SharedRef<Location>& at, int32_t latitude, int32_t longitude) {
        return at && std::abs(at->latitude - latitude) <= 30 &&
               std::abs(at->longitude - longitude) <= 30;
    };

    // "*" opens the chooser, a second one moves it a level out; select asks for that level
    // around the same centre.
    for (int32_t i = 0; i < 2; ++i) {
        map.onKey(0, '*');
        map.onKey(1, '*');
    }
    map.keyReleased(SysCanvas::kKeySelect);
    ASSERT_EQ(real.requestState(), NavigationHandler::kStateSent);
    const int32_t span = MapViewProjection::requestSpan(level + 1);
    EXPECT_EQ(real.message().spanX(), span);
    EXPECT_TRUE(near(real.message().location(), 47000000, 8000000));
    answerView(real, 47000000, 8000000, span, span);
    EXPECT_EQ(real.zoomLevelForTarget(), level + 1);

    // The cursor pushed past the top edge: the view to the north, at the same level.
    map.setCursor(kWidth / 2, 1);
    map.keyPressed(SysCanvas::kKeyUp);
    ASSERT_EQ(real.requestState(), NavigationHandler::kStateSent);
    const SharedRef<Location> north = real.message().location();
    ASSERT_TRUE(north);
    EXPECT_GT(north->latitude, 47000000);
    EXPECT_NEAR(north->longitude, 8000000, 30);
    answerView(real, north->latitude, north->longitude, span, span);

    // "0": following starts with a view around the fix.
    GpsFix fix;
    fix.status = GpsFix::kStatusValid;
    fix.latitude = north->latitude;
    fix.longitude = north->longitude;
    fix.stamp = static_cast<int32_t>(core.services.GetUptimeMillis());
    session.lastFix = fix;
    session.fixCount = 1;
    core.currentFix = true;
    map.onKey(1, '0');
    EXPECT_TRUE(map.following());
    ASSERT_EQ(real.requestState(), NavigationHandler::kStateSent);
    EXPECT_TRUE(near(real.message().location(), fix.latitude, fix.longitude));
    answerView(real, fix.latitude, fix.longitude, span, span);
    map.selectAtCursor();

    // The first fix after the new view is skipped; 2000 ms on, one 10 % from the left edge
    // recentres there three levels further out.
    map.onForwardedEvent(0, 0);
    EXPECT_EQ(real.requestState(), NavigationHandler::kStateDone);
    const SharedRef<Location> west = real.locationAt(kWidth / 10, kHeight / 2);
    ASSERT_TRUE(west);
    core.services.advance(2000);
    fix.latitude = west->latitude;
    fix.longitude = west->longitude;
    fix.stamp = static_cast<int32_t>(core.services.GetUptimeMillis());
    session.lastFix = fix;
    map.onForwardedEvent(0, 0);
    ASSERT_EQ(real.requestState(), NavigationHandler::kStateSent);
    EXPECT_EQ(real.message().spanX(), MapViewProjection::requestSpan(level + 1 + 3));
    EXPECT_TRUE(near(real.message().location(), west->latitude, west->longitude));
    EXPECT_TRUE(map.following());
    EXPECT_TRUE(map.busy());
}

// Each view a request brings shows the map screen again (the back stack shows its top): the
// views that following asks for keep it on, and a view of a place or a pan ends it with the
// objects placed on the new view.
TEST_F(MapBrowseScreenTest, FollowingGoesOnThroughTheViewsItAsksFor) {
    connectServer();
    NavigationHandler real{NavigationHandler::Parts{core, session, settings, netConfig, places}};
    real.init();
    KeyRepeatTimer keys{core.scheduler()};
    TestMapScreen map(core, real);
    map.attachKeyRepeatTimer(&keys);
    map.setViewRect(0, 0, kWidth, kHeight);
    session.destination = place("Destination");  // at the view's centre
    real.navigateTo(place("Centre"), false);
    answerView(real, 47000000, 8000000, 5000, 5000);
    map.onShow();
    EXPECT_FALSE(map.following());
    EXPECT_EQ(map.fixedObject(2).visible, 1);  // the destination's pin placed on the view

    GpsFix fix;
    fix.status = GpsFix::kStatusValid;
    fix.latitude = 47000100;
    fix.longitude = 8000100;
    fix.stamp = static_cast<int32_t>(core.services.GetUptimeMillis());
    session.lastFix = fix;
    session.fixCount = 1;
    core.currentFix = true;
    map.onKey(1, '0');
    ASSERT_EQ(real.requestState(), NavigationHandler::kStateSent);
    answerView(real, fix.latitude, fix.longitude, 5000, 5000);
    map.onShow();
    EXPECT_TRUE(map.following());

    // A fix near the edge 2000 ms on: the recentring's view keeps following.
    map.onForwardedEvent(0, 0);  // the first after a new view is skipped
    const SharedRef<Location> west = real.locationAt(kWidth / 10, kHeight / 2);
    ASSERT_TRUE(west);
    core.services.advance(2000);
    fix.latitude = west->latitude;
    fix.longitude = west->longitude;
    fix.stamp = static_cast<int32_t>(core.services.GetUptimeMillis());
    session.lastFix = fix;
    map.onForwardedEvent(0, 0);
    ASSERT_EQ(real.requestState(), NavigationHandler::kStateSent);
    answerView(real, fix.latitude, fix.longitude, 40000, 40000);
    map.onShow();
    EXPECT_TRUE(map.following());
    EXPECT_FALSE(map.busy());

    // The cursor pushed past the top edge pans: following ends and stays off.
    map.setCursor(kWidth / 2, 1);
    map.keyPressed(SysCanvas::kKeyUp);
    ASSERT_EQ(real.requestState(), NavigationHandler::kStateSent);
    answerView(real, fix.latitude + 1000, fix.longitude, 40000, 40000);
    map.onShow();
    EXPECT_FALSE(map.following());
}

}  // namespace
}  // namespace kelvor::test
