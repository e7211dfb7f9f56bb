// The map browse screen on a recording navigation handler over the screens' canvas: the
// command set by configuration and navigation state, the pen's gestures at two display scales,
// the traffic keys, the view refresh and the pick at the view centre.
#include "screens/Screen499.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/api/RequestSender.h"
#include "foundation/AppLocation.h"
#include "foundation/ByteStream.h"
#include "foundation/LocationContext.h"
#include "foundation/StoredLocation.h"
#include "guidance/NavSession.h"
#include "guidance/NavSessionSettings.h"
#include "navigation/session/NavigationHandler.h"
#include "net/codec/RouteAnswers.h"
#include "tests/screens/ScreenFixture.h"
#include "tests/support/NetFakes.h"
#include "tests/support/QueueFakes.h"
#include "ui/Command.h"
#include "ui/KeyRepeatTimer.h"
#include "ui/SysCanvas.h"

namespace kelvor::screentest {
namespace {

class NoPlaces final : public LocationContext {
public:
    int32_t contextValue() const override { return 0; }
    const TextSource* textSource() const override { return nullptr; }
    const CoordinateFormatter* coordinateFormatter() const override { return nullptr; }
    void getImage(SharedRef<Image>& out, int32_t, int32_t) override { out.reset(); }
};

class NoStoredPosition final : public NavSessionSettings {
public:
    bool alternativeRoutesEnabled() const override { return false; }
    GpsFix lastKnownPosition() const override { return GpsFix(); }
};

// Records the map operations the screen asks for; each answers `answer`.
class RecordingHandler final : public NavigationHandler {
public:
    using NavigationHandler::NavigationHandler;

    int32_t moveMap(int32_t code, int32_t dx, int32_t dy) override {
        return log("moveMap(" + join({code, dx, dy}) + ")");
    }
    int32_t zoomMap(int32_t zoom, int32_t dx, int32_t dy) override {
        return log("zoomMap(" + join({zoom, dx, dy}) + ")");
    }
    int32_t zoomToBox(int32_t x1, int32_t y1, int32_t x2, int32_t y2) override {
        return log("zoomToBox(" + join({x1, y1, x2, y2}) + ")");
    }
    int32_t pickPoint(int32_t x, int32_t y) override {
        return log("pickPoint(" + join({x, y}) + ")");
    }
    void showUpdateScreen() override { (void)log("showUpdateScreen"); }
    void requestRouteUpdate() override { (void)log("requestRouteUpdate"); }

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
};

// The navigation mode is the route session's; the test sets it.
class TestScreen final : public Screen499 {
public:
    TestScreen(NavigatorCore& core, NavigationHandler& handler)
        : Screen499(core, kScreenId, handler) {}
    int32_t navigationMode() const override { return mode; }

    int32_t mode = 0;
};

struct MapScreenFixture : ScreenFixture {
    MapScreenFixture() {
        EXPECT_TRUE(core.setTexts(
            "8\tNothing here\n85\tNo message\n139\tLoading map\n199\tNo place\n"
            "249\tMap point\n368\tSend\n369\tSave\n374\tOK\n375\tCancel\n377\tBack\n398\tZoom\n"
            "402\tFollow\n421\tClear\n422\tUpdate\n424\tTraffic\n470\tOpen\n505\tPick\n"));
    }

    // A fresh screen for the settings and scale as they are now, shown on the canvas.
    TestScreen& makeScreen(int32_t mode = 0) {
        screen = std::make_unique<TestScreen>(core, handler);
        screen->mode = mode;
        screen->init();
        screen->show();
        handler.calls.clear();
        core.calls.clear();
        return *screen;
    }

    SharedRef<Location> place(const char* title) {
        auto location = std::make_unique<AppLocation>(places, Location::kKindCoordinates);
        location->latitude = 47000000;
        location->longitude = 8000000;
        location->title = String(title);
        return SharedRef<Location>(std::move(location));
    }
    // An object of the first list centred at a view point.
    MapObject& addPlace(int32_t x, int32_t y) {
        auto object = std::make_unique<MapObject>();
        object->kind = MapBrowseScreen::kKindPlace;
        object->visible = 1;
        object->centreX = static_cast<int16_t>(x);
        object->centreY = static_cast<int16_t>(y);
        object->width = 10;
        object->height = 10;
        object->location = place("Cafe");
        screen->places().push_back(std::move(object));
        return *screen->places().back();
    }
    // The pen at a point of the view.
    void press(int32_t x, int32_t y) { screen->pointerPressed(x + screen->viewX(), y + screen->viewY()); }
    void drag(int32_t x, int32_t y) { (void)screen->pointerDragged(x + screen->viewX(), y + screen->viewY()); }
    void release(int32_t x, int32_t y) {
        screen->pointerReleased(x + screen->viewX(), y + screen->viewY());
    }
    bool called(const std::string& prefix) const {
        return std::any_of(core.calls.begin(), core.calls.end(),
                           [&](const std::string& line) { return line.rfind(prefix, 0) == 0; });
    }
    int32_t handlerCalls(const std::string& prefix) const {
        return static_cast<int32_t>(
            std::count_if(handler.calls.begin(), handler.calls.end(),
                          [&](const std::string& line) { return line.rfind(prefix, 0) == 0; }));
    }

    NoPlaces places;
    NoStoredPosition noStored;
    NavSession session{core.services, places, noStored};
    testing::TableConfigReader netConfig;
    RecordingHandler handler{NavigationHandler::Parts{core, session, settings, netConfig, places}};
    std::unique_ptr<TestScreen> screen;
};

class Screen499Test : public ::testing::Test, public MapScreenFixture {};

// Each command as '.' not made, 'h' hidden, 's' shown, 'D' shown and the default command.
std::string commandSet(const Screen499& screen) {
    std::string set;
    for (int32_t i = 0; i < Screen499::kCommandCount; ++i) {
        const Command* command = screen.command(i);
        if (command == nullptr) {
            set += '.';
        } else if (!command->isShown()) {
            set += 'h';
        } else {
            set += command->placement() == Screen499::kDefaultPlacement ? 'D' : 's';
        }
    }
    return set;
}

TEST_F(Screen499Test, TheCommandsByConfigurationTrafficAndNavigationState) {
    struct Case {
        bool sms;
        bool online;
        bool traffic;
        bool switchOffAllowed;
        bool trafficOff;
        int32_t mode;
        bool trafficOnRoute;
        bool objects;
        const char* expected;
    };
    const Case cases[] = {
        {true, false, false, true, false, 0, false, false, "sssssDh.."},
        {false, false, false, true, false, 0, false, false, "ssss.Dh.."},
        {true, false, true, true, false, 0, false, true, "ssssssD.."},
        // Online with the traffic option off: both traffic commands made, hidden.
        {true, true, false, true, false, 0, true, false, "sssssDhhh"},
        // Not navigating: the traffic list alone.
        {true, true, true, true, false, 0, false, false, "sssssDhsh"},
        // Navigating: both, but only with traffic on the route.
        {true, true, true, true, false, 3, false, false, "sssssDhhh"},
        {true, true, true, true, false, 3, true, false, "sssssDhss"},
        // The switch-off takes both of its flags.
        {true, true, true, true, true, 3, true, false, "sssssDhhh"},
        {true, true, true, false, true, 3, true, false, "sssssDhss"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        settings.sendBySms = c.sms;
        settings.online = c.online;
        settings.traffic = c.traffic;
        settings.switchOffAllowed = c.switchOffAllowed;
        settings.trafficOff = c.trafficOff;
        session.trafficOnRoute = c.trafficOnRoute;
        TestScreen& map = makeScreen(c.mode);
        if (c.objects) {
            (void)addPlace(50, 50);
        }
        map.rebuildCommands();
        EXPECT_EQ(commandSet(map), c.expected);
        // The canvas' back command on the right soft key, every command made in the menu,
        // hidden ones included.
        EXPECT_EQ(map.negativeCommand(), canvas.command(SysCanvas::kBack));
        const auto made = std::count_if(c.expected, c.expected + 9, [](char k) { return k != '.'; });
        EXPECT_EQ(map.commandCount(), made);
        EXPECT_EQ(map.menuValue(), Screen499::kStyleMap);
    }
}

// The thresholds at two display scales: hit radius 5 and 10, drag threshold 2 and 5 when
// panning (5 and 10 in box mode), move threshold 10 and 19.
struct Scale {
    int32_t f;
    int32_t panDrag;
    int32_t boxDrag;
    int32_t move;
};
constexpr Scale kScales[] = {{96, 2, 5, 10}, {192, 5, 10, 19}};

TEST_F(Screen499Test, ThePenIsIgnoredOnAndBeyondTheViewsEdges) {
    for (const Scale& scale : kScales) {
        SCOPED_TRACE(scale.f);
        core.config.scale = scale.f;
        TestScreen& map = makeScreen();
        const int32_t w = map.viewWidth();
        const int32_t h = map.viewHeight();
        const struct {
            int32_t x;
            int32_t y;
            int32_t state;
        } presses[] = {{w, 5, -1}, {5, h, -1}, {-1, 5, -1}, {5, -1, -1}, {w - 1, h - 1, 0}};
        for (const auto& p : presses) {
            SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
            press(p.x, p.y);
            EXPECT_EQ(map.pointerState(), p.state);
            map.pointerCancelled();
        }
    }
}

TEST_F(Screen499Test, ADragOfTheThresholdStartsTheGestureOfTheMode) {
    for (const Scale& scale : kScales) {
        for (const int32_t mode : {Screen499::kGesturePan, Screen499::kGestureBox}) {
            SCOPED_TRACE(std::to_string(scale.f) + " mode " + std::to_string(mode));
            core.config.scale = scale.f;
            TestScreen& map = makeScreen();
            map.setGestureMode(mode);
            const int32_t t = mode == Screen499::kGesturePan ? scale.panDrag : scale.boxDrag;
            EXPECT_EQ(map.dragThreshold(), t);
            press(50, 50);
            drag(50, 50 + t - 1);
            EXPECT_EQ(map.gesture(), Screen499::kGestureNone);
            drag(50 + t, 50);
            EXPECT_EQ(map.gesture(), mode);
            release(50 + t, 50);
            EXPECT_EQ(map.pointerState(), Screen499::kPointerUp);
        }
    }
}

TEST_F(Screen499Test, AReleasePansZoomsToTheBoxOrTapsByTheMoveThreshold) {
    struct Case {
        int32_t mode;
        int32_t dx;  // in units of the move threshold m: 0 none, 1 m, 2 m + 1
        int32_t dy;
        const char* expected;  // the handler's call, or "tap"
    };
    const Case cases[] = {
        {Screen499::kGesturePan, 1, 0, "tap"},
        {Screen499::kGesturePan, 0, 1, "tap"},
        {Screen499::kGesturePan, 2, 0, "moveMap"},
        {Screen499::kGesturePan, 0, 2, "moveMap"},
        {Screen499::kGestureBox, 2, 2, "zoomToBox"},
        // A mostly horizontal (or vertical) release in box mode is a tap.
        {Screen499::kGestureBox, 2, 0, "tap"},
        {Screen499::kGestureBox, 1, 2, "tap"},
    };
    for (const Scale& scale : kScales) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(scale.f) + " mode " + std::to_string(c.mode) + " " +
                         std::to_string(c.dx) + "," + std::to_string(c.dy));
            core.config.scale = scale.f;
            TestScreen& map = makeScreen();
            map.setGestureMode(c.mode);
            EXPECT_EQ(map.moveThreshold(), scale.move);
            (void)addPlace(50, 50);
            session.startLocation.reset();
            auto offset = [&](int32_t units) { return units == 0 ? 0 : scale.move + units - 1; };
            const int32_t x = 50 + offset(c.dx);
            const int32_t y = 50 + offset(c.dy);
            press(50, 50);
            drag(x, y);
            release(x, y);
            const std::string expected = c.expected;
            if (expected == "tap") {
                // A tap routes to what it hit, and the cursor stays on it.
                EXPECT_TRUE(handler.calls.empty()) << handler.calls.front();
                EXPECT_TRUE(called("showScreenConfirmed(300)"));
                ASSERT_TRUE(session.startLocation);
                EXPECT_TRUE(session.startLocation->title.equals("Cafe"));
                EXPECT_EQ(map.cursorMode(), 0);
                EXPECT_EQ(map.cursorX(), x);
            } else if (expected == "moveMap") {
                ASSERT_EQ(handler.calls.size(), 1u);
                EXPECT_EQ(handler.calls[0], "moveMap(8," + std::to_string(x - 50) + "," +
                                                std::to_string(y - 50) + ")");
            } else {
                ASSERT_EQ(handler.calls.size(), 1u);
                EXPECT_EQ(handler.calls[0], "zoomToBox(50,50," + std::to_string(x) + "," +
                                                std::to_string(y) + ")");
            }
            EXPECT_EQ(map.pointerState(), Screen499::kPointerUp);
        }
    }
}

TEST_F(Screen499Test, APenThatGoesAwayEndsItsGestureOnTheLastPoint) {
    TestScreen& map = makeScreen();
    // Dragged far enough: the map pans to the last point.
    press(50, 50);
    drag(80, 50);
    map.pointerCancelled();
    EXPECT_EQ(handler.calls, std::vector<std::string>{"moveMap(8,30,0)"});
    EXPECT_EQ(map.pointerState(), Screen499::kPointerUp);
    // A tap: the object there is shown and the cursor goes back to the centre, no route.
    handler.calls.clear();
    MapObject& cafe = addPlace(70, 60);
    press(70, 60);
    drag(72, 60);
    map.pointerCancelled();
    EXPECT_TRUE(handler.calls.empty());
    EXPECT_EQ(map.selected(), &cafe);
    EXPECT_EQ(map.cursorX(), map.viewWidth() / 2);
    EXPECT_EQ(map.cursorY(), map.viewHeight() / 2);
    EXPECT_FALSE(called("showScreenConfirmed"));
}

TEST_F(Screen499Test, WithTheChooserOpenThePenPicksLevelsAndTheCommandsCloseIt) {
    TestScreen& map = makeScreen();
    map.onCommand(map.command(Screen499::kPopup));
    ASSERT_TRUE(map.isPopupOpen());
    // Only the chooser's cancel command, in the chooser's style.
    EXPECT_EQ(map.commandCount(), 0);
    EXPECT_EQ(map.negativeCommand(), canvas.command(SysCanvas::kCancel));
    EXPECT_EQ(map.menuValue(), Screen499::kStylePopup);
    ASSERT_NE(map.keyRepeatTimer(), nullptr);
    EXPECT_EQ(map.keyRepeatTimer()->firstDelayMs(), MapBrowseScreen::kChooserOpenMs);

    const PopupListPainter& chooser = map.chooser();
    auto rowY = [&](int32_t level) {
        return chooser.listTop() + chooser.scrollAreaHeight() + level * chooser.rowHeight() +
               chooser.rowHeight() / 2 - map.viewY();
    };
    const int32_t x = chooser.x() + PopupListPainter::kLeft + 2 - map.viewX();
    press(x, rowY(4));
    EXPECT_EQ(chooser.selectedLevel(), 4);
    EXPECT_EQ(map.pointerState(), Screen499::kPointerUp);
    drag(x, rowY(6));
    EXPECT_EQ(chooser.selectedLevel(), 6);
    // A hit restarts the chooser's timer at its short delay.
    EXPECT_EQ(map.keyRepeatTimer()->firstDelayMs(), MapBrowseScreen::kChooserIdleMs);

    // The select command applies the level; the map commands come back.
    map.onCommand(canvas.command(SysCanvas::kOk));
    EXPECT_FALSE(map.isPopupOpen());
    ASSERT_EQ(handler.calls.size(), 1u);
    EXPECT_EQ(handler.calls[0].rfind("zoomMap(6,", 0), 0u) << handler.calls[0];
    EXPECT_EQ(map.menuValue(), Screen499::kStyleMap);
    EXPECT_EQ(map.negativeCommand(), canvas.command(SysCanvas::kBack));
    // The cancel command closes it without a new view.
    handler.calls.clear();
    map.onCommand(map.command(Screen499::kPopup));
    ASSERT_TRUE(map.isPopupOpen());
    map.onCommand(canvas.command(SysCanvas::kCancel));
    EXPECT_FALSE(map.isPopupOpen());
    EXPECT_TRUE(handler.calls.empty());
}

TEST_F(Screen499Test, AZoomKeyOpensTheChooserWithItsCancelAloneUntilItCloses) {
    for (const int32_t key : {'#', '*'}) {
        SCOPED_TRACE(std::string(1, static_cast<char>(key)));
        TestScreen& map = makeScreen();
        const int32_t mapCommands = map.commandCount();
        map.keyPressed(key);
        map.keyReleased(key);
        ASSERT_TRUE(map.isPopupOpen());
        EXPECT_EQ(map.commandCount(), 0);
        EXPECT_EQ(map.negativeCommand(), canvas.command(SysCanvas::kCancel));
        EXPECT_EQ(map.menuValue(), Screen499::kStylePopup);
        // Back closes the chooser: the map's commands come back.
        map.goBack();
        EXPECT_FALSE(map.isPopupOpen());
        EXPECT_EQ(map.commandCount(), mapCommands);
        EXPECT_EQ(map.negativeCommand(), canvas.command(SysCanvas::kBack));
        EXPECT_EQ(map.menuValue(), Screen499::kStyleMap);
    }
}

TEST_F(Screen499Test, TheTrafficKeysActOncePerPressThenTheMapKeysFollow) {
    struct Case {
        bool online;
        bool traffic;
        int32_t key;
        int32_t lists;
        int32_t updates;
    };
    const Case cases[] = {
        {true, true, '7', 1, 0},
        {true, true, '9', 0, 1},
        {false, true, '7', 0, 0},
        {true, false, '9', 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, static_cast<char>(c.key)) + (c.online ? " online" : "") +
                     (c.traffic ? " traffic" : ""));
        settings.online = c.online;
        settings.traffic = c.traffic;
        TestScreen& map = makeScreen();
        map.setDigitCapture(true);
        map.keyPressed(c.key);
        map.keyReleased(c.key);
        EXPECT_EQ(handlerCalls("showUpdateScreen"), c.lists);
        EXPECT_EQ(handlerCalls("requestRouteUpdate"), c.updates);
        // The base's key handling saw the press: the hidden key sequence holds the digit.
        EXPECT_TRUE(map.keyBuffer().equals(std::string(1, static_cast<char>(c.key)).c_str()));
    }
}

TEST_F(Screen499Test, TheCentreCommandPicksTheViewCentreAndRebuildsTheSoftKeysOnASuccess) {
    for (const int32_t answer : {1, 0}) {
        SCOPED_TRACE(answer);
        TestScreen& map = makeScreen();
        handler.answer = answer;
        (void)addPlace(map.viewWidth() / 2, map.viewHeight() / 2);
        map.command(Screen499::kClearObjects)->setShown(false);
        map.onCommand(map.command(Screen499::kPickCentre));
        EXPECT_EQ(handler.calls, std::vector<std::string>{"pickPoint(" +
                                                          std::to_string(map.viewWidth() / 2) +
                                                          "," +
                                                          std::to_string(map.viewHeight() / 2) +
                                                          ")"});
        // The rebuild finds the object and shows the clear command.
        EXPECT_EQ(map.command(Screen499::kClearObjects)->isShown(), answer != 0);
    }
}

class NoSender final : public RequestSender {
public:
    void send(SharedRef<ServerMessage>, RequestListener*) override {}
    void reportError(int32_t, const String&, int32_t) override {}
};

// The handler shows a view of 500 x 500 m around a centre with one place at its centre (or
// none), as the server would answer.
// Where the one place of the view's answer lies: none listed, at the view's centre, or inside
// the view away from the centre.
enum class PlaceAt { kNone, kCentre, kAside };

void showView(MapScreenFixture& f, PlaceAt at) {
    testing::QueueRig queue;
    NoSender sender;
    f.core.manager = &queue.manager;
    f.core.sender = &sender;
    auto answer = [&](int32_t type, ByteStream& out) {
        ByteStream in(out.readPointer(), out.available());
        f.handler.onAnswer(SharedRef<ServerMessage>(), type, in, in.available());
    };
    f.handler.navigateTo(f.place("Centre"), false);
    RouteAnswers::Package view;
    const int32_t header[6] = {47000000, 8000000, 8000000, 5000, 5000, 0};
    std::copy(std::begin(header), std::end(header), view.header);
    ByteStream out(4096);
    EXPECT_EQ(RouteAnswers::writeRoute(out, 1, 4, 0xffff, view), ByteStream::kOk);
    answer(NavigationHandler::kAnswerView, out);
    StoredLocation centre(f.places);
    centre.latitude = 47000000;
    centre.longitude = 8000000;
    centre.storedKind = 1;
    std::vector<const Location*> listed;
    if (at == PlaceAt::kAside) {
        centre.latitude += 1500;
    }
    if (at != PlaceAt::kNone) {
        listed.push_back(&centre);
    }
    ByteStream places(4096);
    EXPECT_EQ(RouteAnswers::writeLocations(places, 1, 0, 0, listed), ByteStream::kOk);
    answer(NavigationHandler::kAnswerObjects, places);
    while (queue.manager.pendingCount() > 0) {
        queue.manager.cancelRequests(queue.manager.pendingAt(0)->message());
    }
    f.core.manager = nullptr;
    f.core.sender = nullptr;
}

TEST_F(Screen499Test, ARefreshSelectsWhatLiesAtTheCentreOrKeepsTheFixedSelection) {
    TestScreen& map = makeScreen();
    // The view the handler was asked for is the screen's view.
    EXPECT_EQ(handler.viewWidth(), map.viewWidth());
    EXPECT_EQ(handler.viewHeight(), map.viewHeight());
    showView(*this, PlaceAt::kCentre);
    core.calls.clear();
    map.refreshView(false);
    ASSERT_NE(map.selected(), nullptr);
    EXPECT_EQ(map.selected()->kind, MapBrowseScreen::kKindPlace);
    EXPECT_FALSE(called("showMessage"));
    EXPECT_TRUE(map.command(Screen499::kClearObjects)->isShown());

    // Nothing at the centre: the handler's message 8, and a fixed object selected before
    // stays selected.
    showView(*this, PlaceAt::kNone);
    core.calls.clear();
    map.select(&map.fixedObject(1));
    map.refreshView(false);
    EXPECT_TRUE(called("showMessage(\"Nothing here\""));
    EXPECT_EQ(map.selected(), &map.fixedObject(1));
    // An object of the lists is gone with the rebuilt lists: it is not kept.
    MapObject& gone = addPlace(10, 10);
    map.select(&gone);
    map.refreshView(false);
    EXPECT_EQ(map.selected(), nullptr);

    // The view lists a place, away from the centre: nothing is selected, and no message says
    // that the view is empty.
    showView(*this, PlaceAt::kAside);
    core.calls.clear();
    map.refreshView(false);
    ASSERT_EQ(map.places().size(), 1u);
    EXPECT_EQ(map.selected(), nullptr);
    EXPECT_FALSE(called("showMessage")) << core.callText();
    EXPECT_TRUE(map.command(Screen499::kClearObjects)->isShown());
}

TEST_F(Screen499Test, ClearingTheObjectsHidesItsCommandAndKeepsThemCleared) {
    TestScreen& map = makeScreen();
    // The handler's view lists a place: the screen's list holds it.
    showView(*this, PlaceAt::kCentre);
    map.refreshView(false);
    ASSERT_EQ(map.places().size(), 1u);
    ASSERT_TRUE(map.command(Screen499::kClearObjects)->isShown());
    map.onCommand(map.command(Screen499::kClearObjects));
    EXPECT_TRUE(map.places().empty());
    EXPECT_FALSE(map.command(Screen499::kClearObjects)->isShown());
    EXPECT_EQ(map.command(Screen499::kSave)->placement(), Screen499::kDefaultPlacement);
}

}  // namespace
}  // namespace kelvor::screentest
