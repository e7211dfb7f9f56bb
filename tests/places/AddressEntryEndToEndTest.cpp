// The address typed by keys: the real core against the stand-in server on loopback, with the
// real address entry and results screens on its canvas. The city, the first word of a street
// and a house number go in through the canvas' text box and key events, the search runs to
// the server and back, the place picked on the results screen reaches the requester, and a
// route asked of the server to that place ends beside it.
#include "core/ComponentFactories.h"
#include "core/NavigatorCoreImpl.h"
#include "core/Settings.h"
#include "foundation/AppLocation.h"
#include "foundation/Scheduler.h"
#include "guidance/Polyline.h"
#include "guidance/ProjectionHelper.h"
#include "guidance/RouteData.h"
#include "guidance/SegmentShape.h"
#include "navigation/messages/GuidanceRouteRequest.h"
#include "net/NetworManager.h"
#include "places/AddressEntryScreen.h"
#include "places/AddressResultsScreen.h"
#include "places/TextHistory.h"
#include "tests/places/AddressSearchFixture.h"
#include "tests/support/FakeDeviceServices.h"
#include "tests/support/FakeSysServices.h"
#include "tests/support/RecordingGraphics.h"
#include "tests/support/curl/CurlHttpRequest.h"
#include "tests/support/curl/LoopbackClient.h"
#include "tools/navserver/CityWorld.h"
#include "tools/navserver/NavServer.h"
#include "ui/CdeckItem.h"
#include "ui/SysCanvas.h"
#include "ui/UiComponent.h"

#include <array>
#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>

namespace kelvor::placestest {
namespace {

class StubHandler : public HandlerBase {
public:
    StubHandler(NavigatorCore& core, int32_t id) : HandlerBase(core, id) {}
};

// Port 0 leaves the choice of a free port to the system, so the real number is known only from
// what start() returns.
ServerOptions serverOptions() {
    ServerOptions options;
    options.port = 0;
    options.resFolder = std::string(KELVOR_RUNTIME_ROOT) + "/res";
    return options;
}

// A file that cannot be opened gives an empty vector and no error here, because the stream
// iterator is then at its end at once.
std::vector<uint8_t> runtimePack(const std::string& name) {
    std::ifstream in(std::string(KELVOR_RUNTIME_ROOT) + "/res/" + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Without a space find() gives npos and substr() returns the whole text, so a one-word street
// comes back unchanged.
std::string firstWord(const std::string& text) { return text.substr(0, text.find(' ')); }

// How far a position lies from where the route ends: the end segment's point at the end
// offset, in the route's own projection. Far off when the route has no such point.
double metresToRouteEnd(const RouteData& route, int32_t latitude, int32_t longitude) {
    // Far above the 30 m the test allows, so a route without a usable end fails the distance check
    // instead of reading an unset point.
    constexpr double kNowhere = 1e9;
    const int32_t id = route.endIds()[0];
    SegmentShape shape;
    Polyline::Point end;
    ProjectionHelper projection;
    projection.setRoute(&route);
    std::array<int32_t, 2> here{};
    // The order matters, as || stops at the first failure: the shape is filled before a point is
    // taken on it, and the projection has its origin before it converts the position. The sign of
    // the id goes along as pointAtDistance's flag.
    if (id == 0 || route.fillShape(id, shape) != RouteData::kFound ||
        Polyline::pointAtDistance(end, &shape, id > 0, route.endOffsets()[0]) == nullptr ||
        !projection.setOriginFromRoute() || !projection.toMetres(latitude, longitude, here)) {
        return kNowhere;
    }
    // Both points are in metres of the same projection, so offsets of 18 and 24 give a distance of
    // 30.
    return std::hypot(here[0] - end.x, here[1] - end.y);
}

class AddressEntryEndToEnd : public ::testing::Test {
protected:
    AddressEntryEndToEnd() : server(serverOptions()), world(serverOptions().worldSeed) {
        // The server has to be listening first, as its port goes into the server address stored in
        // the settings further down.
        port = server.start();
        for (const char* name : {"text_en.bin", "customization.bin", "countries.bin"}) {
            // The packs are in the fake file store before the core is made, so they are there for
            // whatever its start-up reads.
            services.files().put(String(("res/" + std::string(name)).c_str()), runtimePack(name));
        }
        ComponentFactories table = ComponentFactories::program();
        for (ComponentFactories::HandlerRow& row : table.handlers) {
            // Rows that already have a maker keep it; replacing those too would make the casts to
            // the real search and history handlers fail.
            if (!row.make) {
                row.make = [](NavigatorCore& c, int32_t id) -> std::unique_ptr<HandlerBase> {
                    return std::make_unique<StubHandler>(c, id);
                };
            }
        }
        // Every screen but address entry and the results is a plain one.
        auto screen = [](NavigatorCore& c, int32_t id, HandlerBase*) {
            return std::make_unique<UiComponent>(c, id);
        };
        for (ComponentFactories::ScreenRow& row : table.screens) {
            if (row.id != AddressEntryScreen::kScreenId &&
                row.id != AddressResultsScreen::kScreenId) {
                row.make = screen;
            }
        }
        table.confirmDialog = screen;
        table.progressScreen = screen;
        table.navigationMenu = screen;
        // The table is moved into the core, so changes to its rows have to come before this line.
        core = std::make_unique<NavigatorCoreImpl>(device, std::move(table));
        core->init(services, 240, 320);
        // The transfers run on the core's own scheduler and can therefore be made only once the
        // core exists.
        transfers = std::make_unique<CurlTransfers>(core->scheduler());
        services.httpFactory = [this](HttpListener& listener, const String& url,
                                      ByteStream& response) {
            return transfers->create(listener, url, response);
        };
        core->settings().setText(Settings::kTagServerUrl,
                                 String(("http://127.0.0.1:" + std::to_string(port)).c_str()));
        // Comes after the HTTP factory and the server address are set, so the manager finds both
        // in place from its first request on.
        core->createNetworkManager();
    }
    ~AddressEntryEndToEnd() override {
        // The core goes while the factory and the transfers it may still use exist; the factory,
        // which captures this fixture, is dropped next, and the server stops last.
        core.reset();
        services.httpFactory = nullptr;
        transfers.reset();
        server.stop();
    }

    template <typename Done>
    void runUntil(Done done) {
        // The limit is 30000 ms on the fake clock, and the unsigned difference stays right if the
        // clock wraps. Running out of time is not reported here, so callers check the awaited
        // state afterwards.
        const uint32_t start = services.GetUptimeMillis();
        while (!done() && services.GetUptimeMillis() - start < 30000) {
            // After a pass that returns 0 the next one follows at once; any other result moves the
            // clock 10 ms on, which lets timed work fall due.
            if (core->scheduler().runPass() != 0) {
                services.advance(10);
            }
        }
    }
    void settle() {
        // Unlike runUntil() this leaves the clock alone, and the cap of 50 passes keeps work that
        // posts itself again from looping for ever.
        for (int i = 0; i < 50 && core->scheduler().runPass() == 0; ++i) {
        }
    }
    void key(int32_t code) {
        // Press and release go to the same canvas even if the screen changes between them. The
        // press is settled first because it moves the focus, and the release then opens the text
        // box of the newly focused row.
        SysCanvas* canvas = core->getCanvas();
        (void)canvas->keyPressed(code);
        settle();
        (void)canvas->keyReleased(code);
        settle();
    }
    // What the phone's edit control delivers: the text box holds the typed text.
    void typeText(const std::string& text) {
        // A failed ASSERT returns from this helper only; the test body goes on to its own next
        // check.
        ASSERT_FALSE(services.textBoxes.empty());
        // The newest box belongs to the row focused last, and the reference makes the text land in
        // the shared state, not in a copy.
        RecordingTextBox::State& box = *services.textBoxes.back();
        ASSERT_TRUE(box.visible);
        box.text = String(text.c_str());
    }
    UiComponent* current() const { return core->getCanvas()->currentScreen(); }
    void picture(const std::string& name) {
        if (services.backBuffer) {
            current()->paint(*services.backBuffer);
            EXPECT_TRUE(services.backBuffer->writePngIfAsked(name));
        }
    }

    // Members are destroyed in reverse order, so the core, which works with the services and the
    // device, is declared after them.
    NavServer server;
    CityWorld world;
    int32_t port = -1;
    FakeSysServices services;
    FakeDeviceServices device;
    std::unique_ptr<NavigatorCoreImpl> core;
    std::unique_ptr<CurlTransfers> transfers;
};

TEST_F(AddressEntryEndToEnd, ATypedAddressIsPickedFromTheResults) {
    ASSERT_GT(port, 0);
    // The first address is the one searched for, the second supplies the rival street, and the
    // third is where the route starts.
    const std::vector<CityWorld::Address> listed = world.sampleAddresses(3);
    ASSERT_EQ(listed.size(), 3U);
    const CityWorld::Address& address = listed[0];
    const std::string street = world.streets().at(static_cast<size_t>(address.street)).name;
    const std::string other = world.streets().at(static_cast<size_t>(listed[1].street)).name;
    // Typing the shared first word must fit both streets, or there would be no choice to make on
    // the results screen.
    ASSERT_EQ(firstWord(street), firstWord(other));

    services.setBackBuffer(240, 320);
    core->start(0);
    // The search goes out under a session, so the registration exchange has to finish first.
    runUntil([&] { return core->settings().hasRegistration(); });
    ASSERT_FALSE(core->networManager()->sessionId().equals(NavServer::kNoSession));
    TestRequester requester(3);
    core->openAddressSearch(&requester);
    auto* search =
        dynamic_cast<AddressSearchHandler*>(core->createHandler(AddressSearchHandler::kHandlerId));
    ASSERT_NE(search, nullptr);
    search->chooseCurrentLevel();
    settle();
    auto* entry = dynamic_cast<AddressEntryScreen*>(current());
    ASSERT_NE(entry, nullptr);
    ASSERT_EQ(entry->focusedItem(), entry->item(AddressEntryScreen::kCity));

    typeText(world.cityName());
    key(SysCanvas::kKeyDown);
    ASSERT_EQ(entry->focusedItem(), entry->item(AddressEntryScreen::kStreet));
    typeText(firstWord(street));
    // Past the disabled second street and the empty postal code.
    for (int i = 0; i < 3 && entry->focusedItem() != entry->item(AddressEntryScreen::kHouseNumber);
         ++i) {
        // Street to house number is ids 2, 3, 4, 5, hence at most three presses.
        key(SysCanvas::kKeyDown);
    }
    ASSERT_EQ(entry->focusedItem(), entry->item(AddressEntryScreen::kHouseNumber));
    typeText(std::to_string(address.number));
    key(SysCanvas::kKeyDown);
    ASSERT_EQ(entry->focusedItem(), entry->item(AddressEntryScreen::kSearch));
    picture("AddressEntryEndToEnd_entry");
    key(SysCanvas::kKeySelect);

    runUntil([&] { return dynamic_cast<AddressResultsScreen*>(current()) != nullptr; });
    auto* results = dynamic_cast<AddressResultsScreen*>(current());
    ASSERT_NE(results, nullptr);
    ASSERT_EQ(search->resultCount(), 2);
    EXPECT_EQ(utf8(results->title()),
              utf8(core->textTable().getTextWithTag(163, "<ADDRS_FOUND>", String("2"))));
    picture("AddressEntryEndToEnd_results");
    for (int i = 0;
         i < 2 && utf8(search->resultAt(results->focusedItem()->itemId)->text3) != street; ++i) {
        // A row's itemId serves as its index into the results, so the street can be compared
        // whatever order the server answered in.
        key(SysCanvas::kKeyDown);
    }
    key(SysCanvas::kKeySelect);

    // The pick is delivered within the passes key() runs, so no further waiting is needed.
    ASSERT_EQ(requester.delivered.size(), 1U);
    const SharedRef<Location>& place = requester.delivered[0];
    EXPECT_EQ(place->kind, 1);
    EXPECT_EQ(utf8(place->text3), street);
    EXPECT_EQ(utf8(place->text4), std::to_string(address.number));
    int32_t latitude = 0;
    int32_t longitude = 0;
    ASSERT_TRUE(CityWorld::toDegrees(address.place.house, latitude, longitude));
    EXPECT_EQ(place->latitude, latitude);
    EXPECT_EQ(place->longitude, longitude);

    EXPECT_TRUE(services.files().contains(String("data/recent_locations")));
    auto* history = dynamic_cast<TextHistory*>(core->createHandler(TextHistory::kHandlerId));
    ASSERT_NE(history, nullptr);
    EXPECT_EQ(utf8(history->textAt(0, 0)), world.cityName());
    // The history keeps the word as typed, not the full street name of the picked place.
    EXPECT_EQ(utf8(history->textAt(1, 0)), firstWord(street));

    // The server heard one address search (type 2) and answered it with the places (4).
    std::vector<std::string> searches;
    for (const std::string& line : server.requestLog()) {
        // rfind() from position 0 tests the start of the line, and the space after the 2 keeps out
        // a type such as 20.
        if (line.rfind("type=2 ", 0) == 0) {
            searches.push_back(line);
        }
    }
    ASSERT_EQ(searches.size(), 1U);
    EXPECT_NE(searches[0].find("answers=4"), std::string::npos) << searches[0];
    // In the data set that the country table names for the configured region.
    CountryInfo country;
    ASSERT_TRUE(core->placesContext().countryByRegion(String("GB--"), country));
    // An empty name would let the log check below pass on an empty data field.
    ASSERT_FALSE(utf8(country.dataSet).empty());
    EXPECT_NE(searches[0].find(" data=\"" + utf8(country.dataSet) + "\" region=\"GB--\""),
              std::string::npos)
        << searches[0];

    // The place is a destination a route reaches: asked through the core's own request queue
    // from a house on another street, the route ends beside the place.
    auto origin =
        std::make_unique<AppLocation>(core->richLocationContext(), Location::kKindCoordinates);
    // The position is written before the origin is moved into the request, after which this
    // pointer is empty.
    ASSERT_TRUE(CityWorld::toDegrees(listed[2].place.house, origin->latitude, origin->longitude));
    auto request = std::make_unique<GuidanceRouteRequest>(core->netConfig(), 0);
    request->setKind(GuidanceRouteRequest::kKindNew);
    request->setOrigin(SharedRef<Location>(std::move(origin)));
    request->setDestination(place);
    const LoopbackClient::Heard heard =
        LoopbackClient::exchangeOn(*core->networManager(), core->scheduler(), services,
                                   SharedRef<ServerMessage>(std::move(request)));
    ASSERT_TRUE(heard.done) << "failed with " << heard.code;
    RouteData route(services);
    ASSERT_EQ(takeRouteAnswers(route, heard), RouteData::kTaken);
    // The end of the route is read next, which needs a loaded route.
    ASSERT_TRUE(route.isLoaded());
    EXPECT_LE(metresToRouteEnd(route, place->latitude, place->longitude), 30.0);
}

}  // namespace
}  // namespace kelvor::placestest
