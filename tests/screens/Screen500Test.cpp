// The route step map over a real route planning handler whose plan the test answers: the
// command slots, the first and a last step, a step whose view has not come, the destination
// preview, the header's layout in both text directions and its drawing in its three states,
// the counter's room, the back key in both modes, the chooser under the header, and the header
// of a step without details as the phone shows it at its four sizes.
#include "screens/Screen500.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <memory>
#include <string>
#include <vector>

#include "core/api/RequestSender.h"
#include "foundation/AppLocation.h"
#include "foundation/ByteStream.h"
#include "foundation/LocationContext.h"
#include "guidance/NavSession.h"
#include "guidance/NavSessionSettings.h"
#include "navigation/messages/MapRequestMessage.h"
#include "navigation/messages/RouteAlternative.h"
#include "navigation/session/RoutePlanHandler.h"
#include "net/codec/RouteAnswers.h"
#include "net/codec/RoutePlanAnswers.h"
#include "tests/screens/ScreenFixture.h"
#include "tests/support/FakeImage.h"
#include "tests/support/NetFakes.h"
#include "tests/support/QueueFakes.h"
#include "tests/support/pack/PhoneFrame.h"
#include "ui/Command.h"
#include "ui/SysCanvas.h"
#include "ui/UiElement.h"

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

class NoSender final : public RequestSender {
public:
    void send(SharedRef<ServerMessage>, RequestListener*) override {}
    void reportError(int32_t, const String&, int32_t) override {}
};

std::string utf8(const String& text) {
    const auto bytes = text.toMultiByte();
    return bytes ? bytes.get() : "(null)";
}

// A route of count steps, each with a detail view unless not detailed; step i is named
// "Street i".
RoutePlanAnswers::Plan planOf(int32_t count, bool detailed) {
    RoutePlanAnswers::Alternative route;
    route.id = 1;
    route.name = "Route";
    for (int32_t i = 0; i < count; ++i) {
        RoutePlanAnswers::Step step;
        step.id = i;
        step.name = "Street " + std::to_string(i);
        step.value = detailed ? i : -1;
        step.latitude = 47000000 + 1000 * i;
        step.longitude = 8000000 + 1000 * i;
        route.steps.push_back(step);
    }
    RoutePlanAnswers::Plan plan;
    plan.alternatives = {route};
    return plan;
}

struct StepMapFixture : ScreenFixture {
    // Without prepare the header's texts and arrows are the suite's own; with it, the
    // preparation's (the phone's look).
    explicit StepMapFixture(int32_t width = 240, int32_t height = 320,
                            const Prepare& prepare = nullptr)
        : ScreenFixture(width, height, prepare) {
        core.manager = &queue.manager;
        core.sender = &sender;
        if (prepare) {
            return;
        }
        std::string texts =
            "85\tNo message\n88\tNo map\n89\tOn its way\n137\tCalculating\n139\tLoading map\n"
            "158\tCalculating the map\n164\tPreview of the destination\n"
            "202\tNo details for this step\n374\tOK\n375\tCancel\n377\tBack\n";
        for (const int32_t id : Screen500::kSlotTexts) {
            texts += std::to_string(id) + "\t#" + std::to_string(id) + "\n";
        }
        texts += "437\t#437\n";
        EXPECT_TRUE(core.setTexts(texts));
        for (const int32_t id : {Screen500::kPreviousImage, Screen500::kNextImage}) {
            core.images[id] = SharedRef<Image>(std::make_unique<FakeImage>(16, 16));
        }
    }

    // The screen over the handler, as the factory builds it, shown on the canvas.
    Screen500& build() {
        screen = std::make_unique<Screen500>(core, handler);
        core.components[Screen500::kScreenId] = screen.get();
        handler.init();
        screen->init();
        screen->show();
        return *screen;
    }
    // Plans in mode with a route of count steps; the views of the first `loaded` steps come.
    void plan(int32_t mode, int32_t count, int32_t loaded, bool detailed = true) {
        handler.requestRoute(mode, place(), place());
        ByteStream out(1 << 16);
        EXPECT_EQ(RoutePlanAnswers::write(out, planOf(count, detailed)), ByteStream::kOk);
        ByteStream in(out.readPointer(), out.available());
        handler.onAnswer(handler.routeRequest(), RoutePlanHandler::kAnswerAlternatives, in,
                         in.available());
        ASSERT_NE(handler.selected(), nullptr);
        for (int32_t step = 0; step < loaded; ++step) {
            answerStep(step);
        }
        screen->show();
        core.calls.clear();
    }
    // The view of step comes, for the request that named it.
    void answerStep(int32_t step) {
        RouteAnswers::Package view;
        const int32_t header[6] = {47000000 + 1000 * step, 8000000 + 1000 * step,
                                   8000000 + 1000 * step, 5000, 4000, 0};
        std::copy(std::begin(header), std::end(header), view.header);
        ByteStream record(512);
        EXPECT_EQ(RouteAnswers::writeRoute(record, 100 + step, 1, step, view), ByteStream::kOk);
        ByteStream stepIn(record.readPointer(), record.available());
        handler.onAnswer(requestFor(step), RoutePlanHandler::kAnswerView, stepIn,
                         stepIn.available());
    }
    // The step request that names step.
    SharedRef<ServerMessage> requestFor(int32_t step) const {
        for (const SharedRef<ServerMessage>& request : handler.stepRequests()) {
            const auto* map = dynamic_cast<const MapRequestMessage*>(request.get());
            const int32_t first = static_cast<int16_t>(map->viewId());
            if (step >= first && step < first + map->last()) {
                return request;
            }
        }
        return SharedRef<ServerMessage>();
    }
    SharedRef<Location> place() {
        auto location = std::make_unique<AppLocation>(places, Location::kKindCoordinates);
        location->latitude = 47000000;
        location->longitude = 8000000;
        return SharedRef<Location>(std::move(location));
    }
    bool called(const std::string& prefix) const {
        return std::any_of(core.calls.begin(), core.calls.end(),
                           [&](const std::string& line) { return line.rfind(prefix, 0) == 0; });
    }
    bool listed(const Command* command) const {
        for (int32_t i = 0; i < screen->commandCount(); ++i) {
            if (screen->commandAt(i) == command) {
                return true;
            }
        }
        return screen->negativeCommand() == command;
    }
    // The slots that are made and shown, as their indices.
    std::vector<int32_t> shownSlots() const {
        std::vector<int32_t> shown;
        for (int32_t i = 0; i < Screen500::kSlotCount; ++i) {
            if (const Command* slot = screen->slot(i); slot != nullptr && slot->isShown()) {
                shown.push_back(i);
            }
        }
        return shown;
    }
    void tap(const UiElement& button) {
        const int32_t x = button.left() + button.width() / 2;
        const int32_t y = button.top() + button.height() / 2;
        screen->pointerPressed(x, y);
        screen->pointerReleased(x, y);
    }

    testing::QueueRig queue;
    NoSender sender;
    NoPlaces places;
    NoStoredPosition noStored;
    NavSession session{core.services, places, noStored};
    testing::TableConfigReader netConfig;
    RoutePlanHandler handler{NavigationHandler::Parts{core, session, settings, netConfig, places,
                                                      RoutePlanHandler::kMapScreen}};
    std::unique_ptr<Screen500> screen;
};

class Screen500Test : public ::testing::Test, public StepMapFixture {};

TEST_F(Screen500Test, TheSlotsHoldTheirCommandsAndTheSmsSlotNeedsItsFlag) {
    for (const bool sms : {true, false}) {
        SCOPED_TRACE(sms);
        settings.sendBySms = sms;
        Screen500& map = build();
        for (int32_t i = 0; i < Screen500::kUsedSlots; ++i) {
            const Command* slot = map.slot(i);
            if (i == Screen500::kSlotSms && !sms) {
                EXPECT_EQ(slot, nullptr);
                continue;
            }
            ASSERT_NE(slot, nullptr) << i;
            EXPECT_EQ(utf8(slot->label()), "#" + std::to_string(Screen500::kSlotTexts[i]));
            EXPECT_EQ(slot->type(), Screen499::kCommandType);
            EXPECT_EQ(slot->priority(), -1);
        }
        EXPECT_EQ(map.slot(12), nullptr);
        EXPECT_EQ(utf8(map.confirmCommand()->label()), "#437");
        EXPECT_EQ(map.confirmCommand()->type(), Screen499::kCommandType);
        EXPECT_EQ(utf8(map.popupCloseCommand()->label()), "Cancel");
        EXPECT_EQ(map.popupCloseCommand()->type(), -1);
    }
}

TEST_F(Screen500Test, OnTheFirstStepOnlyTheNextStepButtonAndCommandWork) {
    Screen500& map = build();
    plan(RoutePlanHandler::kModeMap, 3, 3);
    ASSERT_EQ(handler.selected()->currentStep, 0);
    EXPECT_EQ(shownSlots(), (std::vector<int32_t>{0, 1, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_TRUE(map.previousButton()->isDisabled());
    EXPECT_FALSE(map.nextButton()->isDisabled());
    EXPECT_TRUE(listed(map.confirmCommand()));
    EXPECT_EQ(map.slot(Screen500::kSlotZoom)->placement(), 1);
    EXPECT_EQ(map.slot(Screen500::kSlotSave)->placement(), Screen499::kDefaultPlacement);
    EXPECT_EQ(utf8(String(map.stepNameText().getText(false))), "Street 0");

    // The disabled button takes the press (pressed -1) and its release does nothing.
    const UiElement& previous = *map.previousButton();
    map.pointerPressed(previous.left() + 1, previous.top() + 1);
    EXPECT_EQ(map.pressed(), Screen500::kNoneOfTheButtons);
    map.pointerReleased(previous.left() + 1, previous.top() + 1);
    EXPECT_EQ(handler.selected()->currentStep, 0);
    EXPECT_TRUE(core.calls.empty()) << core.callText();

    // The next-step button goes on; the step's name and point follow.
    const UiElement& next = *map.nextButton();
    map.pointerPressed(next.left() + 1, next.top() + 1);
    EXPECT_EQ(map.pressed(), Screen500::kNextPressed);
    EXPECT_TRUE(map.pointerDragged(next.left() + 2, next.top() + 2));
    map.pointerReleased(next.left() + 1, next.top() + 1);
    EXPECT_EQ(map.pressed(), Screen500::kNoneOfTheButtons);
    EXPECT_EQ(handler.selected()->currentStep, 1);
    EXPECT_EQ(utf8(String(map.stepNameText().getText(false))), "Street 1");
    ASSERT_TRUE(map.selectionPlace());
    EXPECT_EQ(map.selectionPlace()->latitude, 47001000);
    EXPECT_EQ(map.selectionPlace()->kind, Location::kKindCoordinates);
    EXPECT_FALSE(handler.stepChanged());
    EXPECT_FALSE(map.previousButton()->isDisabled());
    EXPECT_EQ(shownSlots(), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));

    // The keys: '9' goes back a step on its release.
    map.keyPressed('9');
    EXPECT_EQ(handler.selected()->currentStep, 1);
    map.keyReleased('9');
    EXPECT_EQ(handler.selected()->currentStep, 0);
}

TEST_F(Screen500Test, AStepWhoseViewHasNotComeShowsTheMessageAndStays) {
    Screen500& map = build();
    plan(RoutePlanHandler::kModeMap, 3, 1);
    map.keyReleased('3');
    EXPECT_EQ(handler.selected()->currentStep, 0);
    EXPECT_TRUE(called("showMessage(")) << core.callText();
    EXPECT_EQ(utf8(handler.statusText()), "On its way");
    // The command does the same.
    core.calls.clear();
    map.onCommand(map.slot(Screen500::kSlotNext));
    EXPECT_EQ(handler.selected()->currentStep, 0);
    EXPECT_TRUE(called("showMessage("));
}

// The itinerary fetches no step by itself: the step chosen there, and each one the next-step
// key walks to, is asked for and shown when its view comes.
TEST_F(Screen500Test, InTheItineraryEachStepWalkedToIsAskedForAndShownWhenItComes) {
    Screen500& map = build();
    plan(RoutePlanHandler::kModeItinerary, 3, 0);
    ASSERT_TRUE(handler.stepRequests().empty());
    EXPECT_EQ(handler.goToStep(0, true), 2);  // as the itinerary's select asks
    for (int32_t step = 0; step < 3; ++step) {
        SCOPED_TRACE(step);
        ASSERT_TRUE(requestFor(step)) << core.callText();
        EXPECT_TRUE(called("showConfirmDefault(")) << core.callText();
        core.calls.clear();
        answerStep(step);
        EXPECT_TRUE(called("showScreen(500)")) << core.callText();
        EXPECT_EQ(handler.selected()->currentStep, step);
        EXPECT_EQ(utf8(String(map.stepNameText().getText(false))),
                  "Street " + std::to_string(step));
        core.calls.clear();
        map.keyReleased('3');
    }
    EXPECT_EQ(handler.stepRequests().size(), 3u);
    EXPECT_FALSE(called("showMessage(")) << core.callText();
}

TEST_F(Screen500Test, OnTheLastStepTheNextKeyIsTakenAndRunsNothing) {
    Screen500& map = build();
    plan(RoutePlanHandler::kModeMap, 2, 2);
    map.keyReleased('3');
    ASSERT_EQ(handler.selected()->currentStep, 1);
    ASSERT_FALSE(map.slot(Screen500::kSlotNext)->isShown());
    // Left to the map's keys, a release would stop following the position.
    session.followPosition = true;
    core.calls.clear();
    map.keyReleased('3');
    EXPECT_EQ(handler.selected()->currentStep, 1);
    EXPECT_TRUE(session.followPosition);
    EXPECT_TRUE(core.calls.empty()) << core.callText();
}

TEST_F(Screen500Test, ADestinationPreviewHasNoStepsToWalkAndNoConfirm) {
    Screen500& map = build();
    plan(RoutePlanHandler::kModeMap, 0, 0);
    handler.showResult(1);
    ASSERT_TRUE(handler.destinationPreview());
    map.rebuildCommands();
    EXPECT_EQ(shownSlots(), (std::vector<int32_t>{5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(map.negativeCommand(), canvas.command(SysCanvas::kBack));
    EXPECT_FALSE(listed(map.confirmCommand()));
    EXPECT_EQ(map.slot(Screen500::kSlotZoom)->placement(), 0);
    // The buttons are not the pen's in a preview: a press there goes to the map.
    const UiElement& next = *map.nextButton();
    map.pointerPressed(next.left() + 1, next.top() + 1);
    EXPECT_EQ(map.pressed(), Screen500::kNoneOfTheButtons);
}

TEST_F(Screen500Test, TheBackKeyReturnsToTheStepListOrShowsTheTargetAgain) {
    Screen500& map = build();
    plan(RoutePlanHandler::kModeItinerary, 2, 0);
    map.keyPressed(SysCanvas::kKeyBack);
    map.keyReleased(SysCanvas::kKeyBack);
    EXPECT_TRUE(called("returnToScreen(504)")) << core.callText();

    // In map mode the back key shows the current target again and ends a preview.
    plan(RoutePlanHandler::kModeMap, 2, 1);
    core.calls.clear();
    handler.showResult(1);
    ASSERT_FALSE(handler.destinationPreview());
    plan(RoutePlanHandler::kModeMap, 0, 0);
    ASSERT_EQ(handler.showSelectedOnMap(), -1);
    handler.showResult(1);
    ASSERT_TRUE(handler.destinationPreview());
    core.calls.clear();
    map.goBack();
    EXPECT_FALSE(called("returnToScreen"));
    EXPECT_FALSE(handler.destinationPreview());
    EXPECT_TRUE(listed(map.confirmCommand()));
}

// The place saved from the step map is entered over it, and the entry's Save comes back to it:
// the plan's map is screen 500, and no navigation map (499) lies beneath it.
TEST_F(Screen500Test, APlaceSavedFromTheStepMapComesBackToIt) {
    Screen500& map = build();
    plan(RoutePlanHandler::kModeMap, 2, 2);
    map.onCommand(map.slot(Screen500::kSlotSave));
    EXPECT_TRUE(called("editAddressBookEntry(place,500)")) << core.callText();
}

// Navigate on the step map shows the step where the map is: each press leaves one map in front
// and none stacked beneath it. A map not in front is shown.
TEST_F(Screen500Test, NavigateShowsTheStepOnTheMapInFrontWithoutStackingIt) {
    Screen500& map = build();
    plan(RoutePlanHandler::kModeMap, 3, 3);
    core.showScreen(&map);
    core.calls.clear();
    const size_t depth = core.shown.size();
    map.keyReleased('3');
    for (int32_t press = 0; press < 3; ++press) {
        map.onCommand(map.slot(Screen500::kSlotShow));
    }
    map.keyReleased('1');
    EXPECT_FALSE(called("showScreen(500)")) << core.callText();
    EXPECT_EQ(core.shown.size(), depth);
    EXPECT_EQ(handler.selected()->currentStep, 1);
    EXPECT_EQ(handler.currentRecord(), 2);
    EXPECT_EQ(handler.record(2).value(), 1);

    core.shown.clear();
    map.onCommand(map.slot(Screen500::kSlotShow));
    EXPECT_TRUE(called("showScreen(500)")) << core.callText();
}

struct Geometry {
    int32_t nextLeft;
    int32_t previousLeft;
    int32_t textStart;
    int32_t textEnd;
    int32_t counterCentre;
};

Geometry geometryOf(const Screen500& map) {
    return {map.nextButton()->left(), map.previousButton()->left(), map.textStart(),
            map.textEnd(), map.counterCentre()};
}

bool operator==(const Geometry& a, const Geometry& b) {
    return a.nextLeft == b.nextLeft && a.previousLeft == b.previousLeft &&
           a.textStart == b.textStart && a.textEnd == b.textEnd &&
           a.counterCentre == b.counterCentre;
}

std::ostream& operator<<(std::ostream& out, const Geometry& g) {
    return out << "next " << g.nextLeft << " previous " << g.previousLeft << " text " << g.textStart
               << ".." << g.textEnd << " counter " << g.counterCentre;
}

// At a display scale of 96 the margins are 3 (m1) and 2 (m2); the arrows are 16 x 16 and the
// header font (bold medium) 12 high with characters 6 wide.
TEST_F(Screen500Test, TheHeaderIsLaidOutForBothTextDirections) {
    struct Case {
        bool leftToRight;
        Geometry expected;
    };
    const Case cases[] = {
        // The next-step button 2 from the right edge, the previous one beside it, the text
        // from 3 to 3 before the buttons.
        {true, {222, 206, 3, 203, 222}},
        // Mirrored: the next-step button 2 from the left edge, the text up to 3 before the end.
        {false, {2, 18, 37, 237, 18}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.leftToRight);
        core.config.leftToRight = c.leftToRight;
        Screen500& map = build();
        EXPECT_EQ(geometryOf(map), c.expected);
        EXPECT_EQ(map.nextButton()->top(), 2);
        EXPECT_EQ(map.nextButton()->id(), Screen500::kNextButtonId);
        EXPECT_EQ(map.previousButton()->id(), Screen500::kPreviousButtonId);
        // Two lines of text and a margin, or the buttons, a counter line and a margin.
        EXPECT_EQ(map.headerHeight(), 2 + 16 + 12 + 3);
        // The map is the rest down to the soft keys.
        EXPECT_EQ(map.viewY(), map.headerHeight());
        EXPECT_EQ(map.viewY() + map.viewHeight(), map.contentHeight());
        EXPECT_EQ(handler.viewHeight(), map.viewHeight());
    }
}

TEST_F(Screen500Test, TheCounterTakesTheRoomOfTheLaidOutStepCount) {
    Screen500& map = build();
    EXPECT_EQ(map.laidOutStepCount(), 88);
    EXPECT_EQ(map.counterWidth(), 6 * 5);  // "88/88" fits over the two buttons
    const Geometry before = geometryOf(map);
    plan(RoutePlanHandler::kModeMap, 100, 1);
    map.onUpdate();
    EXPECT_EQ(map.laidOutStepCount(), 100);
    EXPECT_EQ(map.counterWidth(), 6 * 7);  // "100/100", 10 wider than the buttons
    // Both buttons and the text's end move toward the text by 10 / 3 + 1.
    EXPECT_EQ(geometryOf(map), (Geometry{before.nextLeft - 4, before.previousLeft - 4,
                                         before.textStart, before.textEnd - 4,
                                         before.counterCentre - 4}));
}

TEST_F(Screen500Test, TheChooserOpensInTheMapUnderTheHeader) {
    Screen500& map = build();
    plan(RoutePlanHandler::kModeMap, 3, 3);
    map.onCommand(map.slot(Screen500::kSlotZoom));
    ASSERT_TRUE(map.isPopupOpen());
    EXPECT_EQ(map.commandCount(), 0);
    EXPECT_EQ(map.negativeCommand(), map.popupCloseCommand());
    EXPECT_EQ(map.menuValue(), Screen499::kStylePopup);
    const PopupListPainter& chooser = map.chooser();
    EXPECT_GE(chooser.listTop(), map.headerHeight());
    EXPECT_LE(chooser.listTop() + chooser.scaleHeight(), map.viewY() + map.viewHeight());
    map.onCommand(map.popupCloseCommand());
    EXPECT_FALSE(map.isPopupOpen());
    EXPECT_TRUE(listed(map.confirmCommand()));
}

// The header's drawing as text: fills, lines, pictures and texts in order.
std::vector<std::string> headerLog(Screen500& map, const std::string& shot) {
    RecordingGraphics g(map.width(), 320);
    map.paintBody(g);
    EXPECT_TRUE(g.writePngIfAsked(shot));
    RecordingGraphics header(map.width(), 320);
    map.paintTitle(header);
    std::vector<std::string> ops;
    for (const std::string& op : header.ops()) {
        for (const char* kind : {"fillRect(", "drawLine(", "drawImage(", "drawString(", "drawChars("}) {
            if (op.rfind(kind, 0) == 0) {
                ops.push_back(op.substr(0, op.find(" c=")));
            }
        }
    }
    return ops;
}

TEST_F(Screen500Test, TheHeaderShowsTheStepTheStatusOrThePreview) {
    Screen500& map = build();
    plan(RoutePlanHandler::kModeMap, 3, 2);
    map.keyReleased('3');
    ASSERT_EQ(handler.selected()->currentStep, 1);
    // The step: both arrows centred in their buttons, the column's edge, the counter under
    // the buttons and the step's name in the column, centred in the header's height.
    EXPECT_EQ(headerLog(map, "Screen500Step"),
              (std::vector<std::string>{"fillRect(0,0,240,33)", "drawLine(0,32,239,32)",
                                        "drawImage(16,16,214,10,3)", "drawImage(16,16,230,10,3)",
                                        "drawLine(203,0,203,32)", "drawString(\"2/3\",222,18,17)",
                                        "drawChars(\"Street 1\",3,10,20)"}));
    // The next step's view has not come: the handler's status text alone.
    map.keyReleased('3');
    ASSERT_EQ(utf8(handler.statusText()), "On its way");
    EXPECT_EQ(headerLog(map, "Screen500Status"),
              (std::vector<std::string>{"fillRect(0,0,240,33)", "drawLine(0,32,239,32)",
                                        "drawString(\"On its way\",120,10,17)"}));
    // A destination alone: the preview text.
    plan(RoutePlanHandler::kModeMap, 0, 0);
    handler.showResult(1);
    EXPECT_EQ(headerLog(map, "Screen500Preview"),
              (std::vector<std::string>{"fillRect(0,0,240,33)", "drawLine(0,32,239,32)",
                                        "drawChars(\"Preview of the destination\",120,10,17)"}));
}

// A step the server gave no details for, as the phone shows it at each of its sizes: the
// header's words stand whole in its two lines, none cut with "...".
TEST(Screen500PhoneTest, TheNoDetailsHeaderStandsWholeAtEverySize) {
    for (const phonetest::PhoneSize& size : phonetest::kPhoneSizes) {
        SCOPED_TRACE(size.frameName("Screen500NoDetails"));
        phonetest::PhoneLook look(size.width, size.height);
        StepMapFixture f(size.width, size.height, [&](FakeCore& core) {
            // A VGA phone has twice a QVGA phone's dots per inch.
            core.config.scale = ScreenFixture::kScale * std::min(size.width, size.height) / 240;
            look.apply(core);
        });
        Screen500& map = f.build();
        f.plan(RoutePlanHandler::kModeItinerary, 3, 0, false);
        const std::vector<DrawnText> drawn =
            phonetest::paintFrame(size.width, size.height, size.frameName("Screen500NoDetails"),
                                  [&](Graphics& g) { map.paintTitle(g); });
        std::string words;
        for (const DrawnText& t : drawn) {
            EXPECT_EQ(t.text.find("..."), std::string::npos) << phonetest::describe(t);
            EXPECT_LE(t.cell.bottom, map.headerHeight()) << phonetest::describe(t);
            words += (words.empty() ? "" : " ") + t.text;
        }
        EXPECT_EQ(words, "No details for this step.");
    }
}

}  // namespace
}  // namespace kelvor::screentest
