// Every screen the program's table makes, as the phone shows it at each of its four screen
// sizes in each of its languages: the program started as the phone starts it, walked as a user
// walks it (choosing commands and waiting for texts in the phone's language), with the places,
// routes and messages of the stand-in server's world; each screen painted whole and checked for
// texts cut, over each other, under a picture or off the screen, for English texts on a phone of
// another language, and for rows hidden without a scroll mark. With KELVOR_TEST_PNG_DIR set,
// every picture and one contact sheet per size and language are written there.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include "apps/screencheck/ScreenProbe.h"
#include "cdeck/CdeckController.h"
#include "cdeck/CdeckScreen.h"
#include "core/ComponentFactories.h"
#include "core/HomeHandler.h"
#include "core/NavigatorCoreImpl.h"
#include "core/api/TextHistoryListener.h"
#include "foundation/AddressFields.h"
#include "foundation/ConnectionId.h"
#include "foundation/ContactEntry.h"
#include "foundation/TextTable.h"
#include "guidance/NavSession.h"
#include "navigation/screens/TrafficRoutesScreen.h"
#include "places/ContactAddressHandler.h"
#include "places/PoiSearch.h"
#include "platform/winapi/src/DrawnTextLog.h"
#include "tests/apps/screens/ScreenTour.h"
#include "tools/navserver/CityWorld.h"
#include "ui/CanvasMenu.h"
#include "ui/CdeckItem.h"
#include "ui/Command.h"
#include "ui/ScreenStack.h"
#include "ui/SysCanvas.h"
#include "ui/UiComponent.h"

namespace kelvor {
namespace {

// Only guards against a hang: every wait ends as soon as its screen comes.
constexpr uint32_t kScreenLimitMs = 90000;
constexpr int32_t kStartScreen = -3;
constexpr int32_t kMenu = 100;
// A message stays this long unless dismissed.
constexpr int32_t kMessageMs = 60000;
// The texts the tour waits for and chooses, by id: it reads them in the phone's language.
constexpr int32_t kTextStartQuestion = 355;
constexpr int32_t kTextPlanRoute = 485;
constexpr int32_t kTextMapPreview = 460;
constexpr int32_t kTextShowOnMap = 388;
constexpr int32_t kTextDetails = 371;
constexpr int32_t kTextSendSms = 368;
constexpr int32_t kTextSave = 369;
constexpr int32_t kTextItinerary = 459;
constexpr int32_t kTextSummary = 431;
constexpr int32_t kTextNavigate = 506;
constexpr int32_t kTextDescription = 275;
constexpr int32_t kTextCoordinates = 274;
constexpr int32_t kTextFrom = 234;
constexpr int32_t kTextTo = 245;
constexpr int32_t kTextDistance = 298;
constexpr int32_t kTextTime = 299;
// A message and a wait of the program's own words.
constexpr int32_t kTextNoAnswer = 5;
constexpr int32_t kTextSending = 142;

ConnectionId connectionId(uint8_t first) {
    ConnectionId id;
    for (int32_t i = 0; i < ConnectionId::kSize; ++i)
        id.bytes()[i] = static_cast<uint8_t>(first + i);
    return id;
}

// The history kind of the city box.
constexpr int32_t kCityHistory = 0;

std::string utf8(const String& s) {
    const std::unique_ptr<char[]> bytes = s.toMultiByte();
    return bytes ? bytes.get() : std::string();
}

// A screen may break a name over two lines: its first word stands whole on one.
std::string firstWord(const std::string& name) { return name.substr(0, name.find(' ')); }

// Findings that are the screen's own rule: their screen's label (all its states), the finding,
// the texts it names (any of them, each the start of a text of the phone's language by its id;
// none: any text), and why. Each is printed with the run, not counted as a failure.
struct Intended {
    const char* screen;
    const char* finding;
    std::vector<int32_t> texts;
    const char* why;
};
const Intended kIntended[] = {
    {"600",
     "under a picture or fill drawn over it",
     {},
     "a disabled row (no position yet, an empty inbox) is greyed by a translucent band drawn over "
     "it"},
    {"601",
     "too faint",
     {221},
     "the second street is disabled while the entry takes a house number: a disabled row's "
     "caption is drawn half way to the background"},
    {"5",
     "too faint",
     {233, 189, 447, 449, 468},
     "the traffic rows are disabled while the server restricts traffic: their captions are drawn "
     "half way to the background"},
    {"110",
     "an English text",
     {},
     "the developer settings are the developers' own screen: its rows are named in English in "
     "every language"},
};

struct Size {
    int32_t width;
    int32_t height;
};

// A size and a language: one process of the tour.
struct Phone {
    Size size;
    const char* language;
};

// How a phone reads in the test's name and report.
void PrintTo(const Phone& phone, std::ostream* out) {
    *out << phone.size.width << "x" << phone.size.height << " " << phone.language;
}

std::string joined(const std::vector<int32_t>& ids) {
    std::string text;
    for (const int32_t id : ids) text += std::to_string(id) + " ";
    return text;
}

class EveryScreen : public testing::TestWithParam<Phone> {
protected:
    EveryScreen() : tour(GetParam().size.width, GetParam().size.height, GetParam().language) {}

    // The text of id as the phone shows it.
    std::string text(int32_t id) { return tour.text(id); }

    // The intended entry a finding matches, or null.
    const Intended* intended(const std::string& label, const std::string& finding) {
        const std::string screen = label.substr(0, label.find('-'));
        for (const Intended& known : kIntended) {
            if (screen != known.screen || finding.rfind(known.finding, 0) != 0) continue;
            if (known.texts.empty()) return &known;
            for (const int32_t id : known.texts) {
                if (finding.find("\"" + firstWord(text(id))) != std::string::npos) return &known;
            }
        }
        return nullptr;
    }

    NavigatorCoreImpl& core() { return tour.app().core(); }
    HomeHandler& home() {
        return *dynamic_cast<HomeHandler*>(core().createHandler(NavigatorCoreImpl::kMenuScreenId));
    }

    // Does action as the program's own code does, waits for screen id and takes its picture
    // under label (the id when empty).
    void visit(int32_t id, const std::string& state, const std::function<void()>& action,
               const ScreenTour::Expect& expect = {}) {
        if (action) tour.app().act(action);
        const std::string label = std::to_string(id) + (state.empty() ? "" : "-" + state);
        if (!tour.app().waitForScreen(id, kScreenLimitMs)) {
            ADD_FAILURE() << "screen " << label
                          << " did not come; screens met: " << joined(tour.app().screenIds());
            return;
        }
        EXPECT_TRUE(tour.capture(label, expect)) << label;
    }

    // Back to the main menu, as its Home command goes.
    void backHome() {
        tour.app().act([&] {
            (void)core().dismissProgress(false);
            (void)core().dismissDialog(false);
            core().showScreenById(kMenu);
        });
        EXPECT_TRUE(tour.app().waitForScreen(kMenu, kScreenLimitMs))
            << joined(tour.app().screenIds());
    }

    // Presses the select key and waits for screen id with a text holding part drawn after the
    // press (an earlier visit's texts do not count).
    void selectAndWaitFor(int32_t id, const std::string& part) {
        AppHarness& app = tour.app();
        const uint64_t mark = DrawnTextLog::newest();
        app.key(SysCanvas::kKeySelect);
        ASSERT_TRUE(app.waitUntil(
            [&] {
                if (core().currentScreenId() != id) return false;
                for (const DrawnText& t : DrawnTextLog::since(mark)) {
                    if (t.text.find(part) != std::string::npos) return true;
                }
                return false;
            },
            kScreenLimitMs))
            << id << " with " << part << ": " << joined(app.screenIds());
    }

    // Chooses the current screen's command of label as its menu does.
    void choose(const std::string& label) {
        bool found = false;
        tour.app().act([&] {
            UiComponent* screen = core().screenStack()->currentScreen();
            for (int32_t i = 0; screen != nullptr && i < screen->commandCount(); ++i) {
                Command* command = screen->commandAt(i);
                if (command != nullptr && utf8(command->label()) == label) {
                    found = true;
                    screen->dispatchCommand(command);
                    return;
                }
            }
        });
        ASSERT_TRUE(found) << "no command " << label << " on screen "
                           << tour.app().currentScreenId();
    }

    // Chooses the current screen's command of label, waits for the screen it opens (past any
    // wait) and takes its picture.
    void visitCommand(const std::string& label, const std::string& state,
                      const ScreenTour::Expect& expect = {}) {
        AppHarness& app = tour.app();
        const int32_t from = app.currentScreenId();
        ASSERT_NO_FATAL_FAILURE(choose(label));
        ASSERT_TRUE(app.waitUntil(
            [&] {
                const int32_t id = core().currentScreenId();
                return id != from && id != 2 && id != 3;
            },
            kScreenLimitMs))
            << label << ": " << joined(app.screenIds());
        const int32_t id = core().currentScreenId();
        EXPECT_TRUE(tour.capture(std::to_string(id) + (state.empty() ? "" : "-" + state), expect))
            << label;
    }

    // From the screen that asks where a drive starts, its row below the focus (a start point
    // typed) opened, the address typed and searched and the place found picked.
    void driveFrom(const std::string& city, const std::string& street, int32_t number) {
        AppHarness& app = tour.app();
        app.key(SysCanvas::kKeyDown);
        app.key(SysCanvas::kKeySelect);
        ASSERT_TRUE(app.waitForScreen(601, kScreenLimitMs)) << joined(app.screenIds());
        ASSERT_TRUE(app.enterAddress(city, street, number));
        selectAndWaitFor(602, firstWord(street));
        app.key(SysCanvas::kKeySelect);
    }

    ScreenTour tour;
};

TEST_P(EveryScreen, StandsWholeOnThePhone) {
    AppHarness& app = tour.app();
    ASSERT_TRUE(app.ready()) << app.setupError();
    ASSERT_TRUE(app.start());

    // Start-up: the start screen, the session's choice, the menu.
    ASSERT_TRUE(app.waitForScreen(kStartScreen, kScreenLimitMs)) << joined(app.screenIds());
    EXPECT_TRUE(tour.capture("start"));
    // The server's notice at the session, left for later.
    visit(205, "", nullptr);
    choose(tour.noticeLater());
    ASSERT_TRUE(app.waitForText(4, firstWord(text(kTextStartQuestion)), kScreenLimitMs))
        << joined(app.screenIds());
    visit(4, "session", nullptr);
    app.key(SysCanvas::kKeyLeftSoft);
    ASSERT_TRUE(app.waitForText(kMenu, text(kTextPlanRoute), kScreenLimitMs))
        << joined(app.screenIds());
    visit(kMenu, "", nullptr);

    // The menu's information, help, preferences and settings.
    visit(1, "", [&] { core().openScreen(1, 0); });
    backHome();
    visit(7, "", [&] { core().openScreen(7, 0); });
    backHome();
    visit(8, "", [&] { home().openScreen8(); });
    backHome();
    visit(5, "", [&] { core().openSettingsActionsDefault(0); });
    backHome();
    visit(110, "", [&] { core().openDeveloperSettings(); });
    backHome();
    visit(216, "", [&] { core().openScreen(216, 0); });
    backHome();
    visit(101, "", [&] { core().openPositionInfo(0); });
    backHome();
    app.services().destinations = {{connectionId(1), String("The Internet")},
                                   {connectionId(40), String("Work (office network)")}};
    visit(951, "", [&] { (void)core().chooseConnection(); });
    backHome();
    visit(2, "",
          [&] { core().showMessage(core().textTable().getText(kTextNoAnswer), 0, kMessageMs); });
    backHome();
    visit(3, "",
          [&] { core().showConfirmDefault(nullptr, core().textTable().getText(kTextSending)); });
    backHome();
    visit(4, "exit", [&] { core().exitApplication(true); });
    backHome();

    // A route as the main road plans it: the destination menu, the address typed and searched,
    // the place picked; the drive from a start point typed the same way; guidance.
    const CityWorld world(AppHarness::kWorldSeed);
    const std::vector<CityWorld::Address> two = world.sampleAddresses(2);
    ASSERT_EQ(two.size(), 2u);
    const std::string street1 = world.streets().at(static_cast<size_t>(two[0].street)).name;
    const std::string street2 = world.streets().at(static_cast<size_t>(two[1].street)).name;
    visit(600, "destination", [&] { home().searchAddress(); });
    app.key(SysCanvas::kKeySelect);
    visit(601, "", nullptr);
    ASSERT_TRUE(app.enterAddress(world.cityName(), street1, two[0].number));
    visit(601, "typed", nullptr);
    selectAndWaitFor(602, firstWord(street1));
    visit(602, "", nullptr);
    selectAndWaitFor(300, firstWord(street1));
    visit(300, "", nullptr);
    // The plan's commands, each back to the plan.
    // The place's details give its description and coordinates.
    const ScreenTour::Expect details{
        .dotsAllowed = false,
        .valued = {text(kTextDescription) + ":", text(kTextCoordinates) + ":"}};
    for (const int32_t id :
         {kTextMapPreview, kTextShowOnMap, kTextDetails, kTextSendSms, kTextSave}) {
        visitCommand(text(id), "plan", id == kTextDetails ? details : ScreenTour::Expect{});
        app.act([&] { (void)core().returnToScreen(300); });
        ASSERT_TRUE(app.waitForScreen(300, kScreenLimitMs)) << joined(app.screenIds());
    }
    ASSERT_TRUE(app.openMenu(kScreenLimitMs));
    visit(300, "menu", nullptr);
    app.key(SysCanvas::kKeyRightSoft);
    ASSERT_TRUE(app.waitForScreen(300, kScreenLimitMs)) << joined(app.screenIds());

    // The itinerary from a start point typed: the route's steps, its summary and map; then
    // guidance along it.
    visitCommand(text(kTextItinerary), "start");
    ASSERT_NO_FATAL_FAILURE(driveFrom(world.cityName(), street2, two[1].number));
    // The route's alternatives, one of them previewed, and its steps.
    visit(505, "", nullptr);
    visitCommand(text(kTextDetails), "");
    app.act([&] { (void)core().returnToScreen(505); });
    ASSERT_TRUE(app.waitForScreen(505, kScreenLimitMs)) << joined(app.screenIds());
    app.key(SysCanvas::kKeySelect);
    visit(504, "", nullptr);
    // The summary names both ends of the route and gives its length and time.
    visitCommand(text(kTextSummary), "",
                 {.valued = {text(kTextFrom), text(kTextTo) + ":", text(kTextDistance) + ":",
                             text(kTextTime) + ":"}});
    app.act([&] { (void)core().returnToScreen(504); });
    ASSERT_TRUE(app.waitForScreen(504, kScreenLimitMs)) << joined(app.screenIds());
    visitCommand(text(kTextNavigate), "");
    backHome();

    // Guidance as the main road starts it: the destination again, the drive from a start
    // point typed.
    app.act([&] { home().searchAddress(); });
    ASSERT_TRUE(app.waitForScreen(600, kScreenLimitMs)) << joined(app.screenIds());
    app.key(SysCanvas::kKeySelect);
    ASSERT_TRUE(app.waitForScreen(601, kScreenLimitMs)) << joined(app.screenIds());
    ASSERT_TRUE(app.enterAddress(world.cityName(), street1, two[0].number));
    selectAndWaitFor(602, firstWord(street1));
    selectAndWaitFor(300, firstWord(street1));
    ASSERT_TRUE(app.openMenu(kScreenLimitMs));
    app.key(SysCanvas::kKeyUp);
    app.key(SysCanvas::kKeyUp);
    app.key(SysCanvas::kKeySelect);
    // The route planned before is given up when the user agrees.
    ASSERT_TRUE(app.waitUntil(
        [&] { return core().currentScreenId() == 600 || core().currentScreenId() == 4; },
        kScreenLimitMs))
        << joined(app.screenIds());
    if (core().currentScreenId() == 4) {
        EXPECT_TRUE(tour.capture("4-replace"));
        app.key(SysCanvas::kKeyLeftSoft);
    }
    ASSERT_TRUE(app.waitForScreen(600, kScreenLimitMs)) << joined(app.screenIds());
    ASSERT_NO_FATAL_FAILURE(driveFrom(world.cityName(), street2, two[1].number));
    // The way meets a jam: the offer of the route through it and one around it, shot once the
    // selected route's picture came from the server (before it, the picture's place holds a
    // grey "waiting" line, which a loaded machine showed to the shot now and then).
    ASSERT_TRUE(app.waitForScreen(408, kScreenLimitMs)) << joined(app.screenIds());
    ASSERT_TRUE(app.waitUntil(
        [&] {
            const auto* offer =
                dynamic_cast<const TrafficRoutesScreen*>(core().screenStack()->currentScreen());
            return offer != nullptr && offer->hasPicture(offer->selected());
        },
        kScreenLimitMs))
        << "no route picture came";
    visit(408, "", nullptr);
    app.key(SysCanvas::kKeyLeftSoft);
    visit(400, "", nullptr);
    // The walk's probe reads the guidance Menu, a grid of picture buttons, cell by cell, each
    // named by its picture.
    {
        ASSERT_TRUE(app.openMenu(kScreenLimitMs));
        std::string report;
        const std::string folder =
            std::filesystem::temp_directory_path() / ("probe-grid-" + std::to_string(::getpid()));
        app.act([&] { report = ScreenProbe(core(), folder, nullptr).report(); });
        EXPECT_NE(report.find("menugrid 3\nmenusel "), std::string::npos) << report;
        EXPECT_NE(report.find("menurow picture "), std::string::npos) << report;
        EXPECT_NE(report.find("command 1 1 picture "), std::string::npos) << report;
        app.key(SysCanvas::kKeyRightSoft);
        ASSERT_TRUE(app.waitUntil(
            [&] {
                const CanvasMenu* menu = core().getCanvas()->menuInUse();
                return menu == nullptr || !menu->isOpen();
            },
            kScreenLimitMs));
    }
    // The guided route's summary names its destination and gives what is left of it.
    const ScreenTour::Expect summary{
        .valued = {text(kTextTo) + ":", text(kTextDistance), text(kTextTime)}};
    for (const int32_t id : {401, 404, 405, 499}) {
        visit(
            id, "", [&] { core().openScreen(id, 0); }, id == 404 ? summary : ScreenTour::Expect{});
        app.act([&] { (void)core().returnToScreen(400); });
        ASSERT_TRUE(app.waitForScreen(400, kScreenLimitMs)) << joined(app.screenIds());
    }
    // The traffic on the route and the time of its last update.
    for (const int32_t id : {800, 801}) {
        visit(id, "", [&] { core().showNavigationView(id == 800 ? 1 : 0, 0); });
        app.act([&] { (void)core().returnToScreen(400); });
        ASSERT_TRUE(app.waitForScreen(400, kScreenLimitMs)) << joined(app.screenIds());
    }
    backHome();

    // The places: the address book with the place saved, its entry, the inbox, the history of
    // the typed cities, the contact's addresses.
    visit(650, "", [&] { core().openAddressBook(nullptr); });
    backHome();
    visit(702, "", [&] { core().openInbox(nullptr); });
    backHome();
    visit(601, "search", [&] {
        home().searchAddress();
        app.key(SysCanvas::kKeySelect);
    });
    visit(900, "", [&] {
        auto* listener = dynamic_cast<TextHistoryListener*>(core().screenStack()->currentScreen());
        core().showTextHistory(kCityHistory, 0, String(""), listener);
    });
    backHome();
    // With its wait screen asked for, the phone's contact chooser runs while the wait stands
    // behind it.
    bool chooserRan = false;
    app.services().chooseContact = [&](ContactEntry& contact) {
        if (!chooserRan) {
            chooserRan = true;
            EXPECT_EQ(core().currentScreenId(), 952);
            EXPECT_TRUE(tour.checkShown("952"));
        }
        contact.firstName = String("Alex");
        contact.lastName = String("Morgan");
        for (const int32_t i : {0, 1}) {
            contact.addresses[static_cast<size_t>(i)] = std::make_unique<AddressFields>(
                AddressFields::fromParts(String(""), String("GB"), String("Tarnmouth"),
                                         String(i == 0 ? "Church Lane" : "Poplar Avenue"),
                                         String(i == 0 ? "13" : "2"), String("")));
        }
        return true;
    };
    visit(950, "", [&] {
        auto* contacts = dynamic_cast<ContactAddressHandler*>(
            core().createHandler(ContactAddressHandler::kHandlerId));
        ASSERT_NE(contacts, nullptr);
        contacts->setWaitScreenShown(true);
        core().navigateToContact(0);
    });
    EXPECT_TRUE(chooserRan);
    backHome();

    // The session's screens: the GPS question, the position report question, a phone number
    // being called.
    visit(204, "", [&] { core().showComponent(204, core().createHandler(212)); });
    backHome();
    visit(213, "", [&] { core().showComponent(213, core().createHandler(kMenu)); });
    backHome();
    visit(112, "", [&] { core().setStatusText(String("01632 960 123")); });
    backHome();

    // Places nearby: the search form, its results, a place's details and the address match.
    visit(610, "", [&] { (void)core().startSearch(nullptr, nullptr, 0); });
    visit(611, "", [&] {
        if (auto* search = dynamic_cast<PoiSearch*>(core().createHandler(610))) {
            search->openCategoryRoot();
        }
    });
    app.act([&] { (void)core().returnToScreen(610); });
    ASSERT_TRUE(app.waitForScreen(610, kScreenLimitMs)) << joined(app.screenIds());
    for (int i = 0; i < 3; ++i) app.key(SysCanvas::kKeyDown);
    app.key(SysCanvas::kKeySelect);
    ASSERT_TRUE(app.waitUntil(
        [&] {
            int32_t id = core().currentScreenId();
            return id != 610 && id != 2 && id != 3;
        },
        kScreenLimitMs))
        << joined(app.screenIds());
    // The address match shows each place whole, its distance and town included.
    const int32_t matchId = core().currentScreenId();
    EXPECT_TRUE(tour.capture(std::to_string(matchId)));
    backHome();

    // The server's pages: the main page, a detail, a message.
    app.act([&] { core().openCdeckMain(nullptr); });
    ASSERT_TRUE(app.waitUntil(
        [&] {
            return dynamic_cast<CdeckScreen*>(core().screenStack()->currentScreen()) != nullptr;
        },
        kScreenLimitMs))
        << joined(app.screenIds());
    EXPECT_TRUE(tour.capture("page-" + std::to_string(core().currentScreenId())));
    // A page item's details, as its details action shows them: its label and picture.
    visit(901, "", [&] {
        auto* page = dynamic_cast<CdeckScreen*>(core().screenStack()->currentScreen());
        auto* pages = dynamic_cast<CdeckController*>(core().createHandler(1000));
        const CdeckItem* item = page != nullptr ? page->focusedItem() : nullptr;
        ASSERT_TRUE(item != nullptr && pages != nullptr);
        pages->setDetail(String(item->getLabel()), item->image);
        core().openScreen(901, 0);
    });
    visit(1001, "", [&] {
        if (auto* pages = dynamic_cast<CdeckController*>(core().createHandler(1000))) {
            pages->showMessageScreen(
                String("Offer saved"),
                String("The offer is kept with your places until the end of the month."));
        }
    });
    backHome();

    // Every screen the program's table makes, at least once.
    const ComponentFactories table = ComponentFactories::program();
    std::set<int32_t> made = {2, 3, 4, kMenu, 400, 401};
    for (const ComponentFactories::ScreenRow& row : table.screens) {
        if (row.make) made.insert(row.id);
    }
    std::string missed;
    for (const int32_t id : made) {
        if (tour.capturedIds().count(id) == 0) missed += std::to_string(id) + " ";
    }
    EXPECT_EQ(missed, "") << "screens the tour did not paint";

    std::string found;
    std::string known;
    for (const auto& [label, lines] : tour.findings()) {
        for (const std::string& line : lines) {
            const Intended* why = intended(label, line);
            if (why != nullptr) {
                known += label + ": " + line + " (" + why->why + ")\n";
            } else {
                found += label + ": " + line + "\n";
            }
        }
    }
    EXPECT_EQ(found, "");
    if (!known.empty()) {
        std::printf("Findings by the screens' own rules at %dx%d in %s:\n%s", GetParam().size.width,
                    GetParam().size.height, GetParam().language, known.c_str());
    }
    EXPECT_TRUE(tour.writeSheet());
}

// Each size in each language the phone offers: one ctest process each, run side by side.
std::vector<Phone> phones() {
    std::vector<Phone> all;
    for (const char* language : {"en", "fr", "de", "es"}) {
        for (const Size size : {Size{240, 320}, Size{320, 240}, Size{480, 640}, Size{640, 480}}) {
            all.push_back({size, language});
        }
    }
    return all;
}

INSTANTIATE_TEST_SUITE_P(Phones, EveryScreen, testing::ValuesIn(phones()),
                         [](const testing::TestParamInfo<Phone>& info) {
                             return std::to_string(info.param.size.width) + "x" +
                                    std::to_string(info.param.size.height) + "_" +
                                    info.param.language;
                         });

}  // namespace
}  // namespace kelvor
