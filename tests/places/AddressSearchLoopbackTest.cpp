// The address search of the real core against the stand-in server on loopback: a typed
// address of the server's world comes back as its house and goes to the requester and the
// recent list; a whole address that the world does not hold ends in the question to search
// again.
#include "core/ComponentFactories.h"
#include "core/NavigatorCoreImpl.h"
#include "core/Settings.h"
#include "foundation/Scheduler.h"
#include "net/NetRequest.h"
#include "net/NetworManager.h"
#include "tests/places/AddressSearchFixture.h"
#include "tests/support/FakeDeviceServices.h"
#include "tests/support/FakeSysServices.h"
#include "tests/support/curl/CurlHttpRequest.h"
#include "tools/navserver/CityWorld.h"
#include "tools/navserver/NavServer.h"
#include "ui/UiComponent.h"

#include <fstream>
#include <iterator>

namespace kelvor::placestest {
namespace {

class StubHandler : public HandlerBase {
public:
    StubHandler(NavigatorCore& core, int32_t id) : HandlerBase(core, id) {}
};

ServerOptions serverOptions() {
    ServerOptions options;
    options.port = 0;
    options.resFolder = std::string(KELVOR_RUNTIME_ROOT) + "/res";
    return options;
}

std::vector<uint8_t> runtimePack(const std::string& name) {
    std::ifstream in(std::string(KELVOR_RUNTIME_ROOT) + "/res/" + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The real core; the screens it shows by id and the questions it asks are noted.
class LoopbackCore : public NavigatorCoreImpl {
public:
    using NavigatorCoreImpl::NavigatorCoreImpl;

    void showComponent(int32_t id, HandlerBase* handler) override {
        shownIds.push_back(id);
        NavigatorCoreImpl::showComponent(id, handler);
    }
    void showChoice(const String& text, DialogListener* listener, int32_t count,
                    int32_t firstTextId, int32_t secondTextId, int32_t flag, Font* font) override {
        questions.push_back(utf8(text));
        NavigatorCoreImpl::showChoice(text, listener, count, firstTextId, secondTextId, flag, font);
    }

    std::vector<int32_t> shownIds;
    std::vector<std::string> questions;
};

class AddressSearchLoopback : public ::testing::Test {
protected:
    AddressSearchLoopback() : server(serverOptions()), world(serverOptions().worldSeed) {
        port = server.start();
        for (const char* name : {"text_en.bin", "customization.bin", "countries.bin"}) {
            services.files().put(String(("res/" + std::string(name)).c_str()), runtimePack(name));
        }
        ComponentFactories table = ComponentFactories::program();
        for (ComponentFactories::HandlerRow& row : table.handlers) {
            if (!row.make) {
                row.make = [](NavigatorCore& c, int32_t id) -> std::unique_ptr<HandlerBase> {
                    return std::make_unique<StubHandler>(c, id);
                };
            }
        }
        auto screen = [](NavigatorCore& c, int32_t id, HandlerBase*) {
            return std::make_unique<UiComponent>(c, id);
        };
        for (ComponentFactories::ScreenRow& row : table.screens) {
            row.make = screen;
        }
        table.confirmDialog = screen;
        table.progressScreen = screen;
        table.navigationMenu = screen;
        core = std::make_unique<LoopbackCore>(device, std::move(table));
        core->init(services, 240, 320);
        transfers = std::make_unique<CurlTransfers>(core->scheduler());
        services.httpFactory = [this](HttpListener& listener, const String& url,
                                      ByteStream& response) {
            return transfers->create(listener, url, response);
        };
        core->settings().setText(Settings::kTagServerUrl,
                                 String(("http://127.0.0.1:" + std::to_string(port)).c_str()));
        core->createNetworkManager();
    }
    ~AddressSearchLoopback() override {
        core.reset();
        services.httpFactory = nullptr;
        transfers.reset();
        server.stop();
    }

    template <typename Done>
    void runUntil(Done done) {
        const uint32_t start = services.GetUptimeMillis();
        while (!done() && services.GetUptimeMillis() - start < 30000) {
            if (core->scheduler().runPass() != 0) {
                services.advance(10);
            }
        }
    }

    // Opens the server session first, then hands over the address search for requester.
    AddressSearchHandler* openSearch(PlaceRequester& requester) {
        core->start(0);
        runUntil([&] { return core->settings().hasRegistration(); });
        EXPECT_FALSE(core->networManager()->sessionId().equals(NavServer::kNoSession));
        core->openAddressSearch(&requester);
        return dynamic_cast<AddressSearchHandler*>(
            core->createHandler(AddressSearchHandler::kHandlerId));
    }

    bool shown(int32_t id) const {
        return std::find(core->shownIds.begin(), core->shownIds.end(), id) != core->shownIds.end();
    }

    NavServer server;
    CityWorld world;
    int32_t port = -1;
    FakeSysServices services;
    FakeDeviceServices device;
    std::unique_ptr<LoopbackCore> core;
    std::unique_ptr<CurlTransfers> transfers;
};

TEST_F(AddressSearchLoopback, ATypedAddressIsFoundAndHandedToTheRequester) {
    ASSERT_GT(port, 0);
    TestRequester requester(5);
    AddressSearchHandler* search = openSearch(requester);
    ASSERT_NE(search, nullptr);
    ASSERT_EQ(utf8(search->selectedRegionCode()), world.regionCode());

    const CityWorld::Address address = world.sampleAddresses(1).at(0);
    const std::string street = world.streets().at(static_cast<size_t>(address.street)).name;
    search->searchFromEntry(String(world.cityName().c_str()), String(street.c_str()),
                            String(std::to_string(address.number).c_str()), String(), String());
    runUntil([&] { return shown(AddressSearchHandler::kResultsScreenId); });
    ASSERT_TRUE(shown(AddressSearchHandler::kResultsScreenId));
    ASSERT_EQ(search->resultCount(), 1);
    const SharedRef<Location> place = search->resultAt(0);
    EXPECT_EQ(place->kind, 1);
    int32_t latitude = 0;
    int32_t longitude = 0;
    ASSERT_TRUE(CityWorld::toDegrees(address.place.house, latitude, longitude));
    EXPECT_EQ(place->latitude, latitude);
    EXPECT_EQ(place->longitude, longitude);
    EXPECT_EQ(utf8(place->text3), street);

    search->openSelectedResult(0);
    ASSERT_EQ(requester.delivered.size(), 1u);
    EXPECT_EQ(requester.delivered[0], place);
    RecentLocations stored(services, core->richLocationContext());
    ASSERT_EQ(stored.load(), RecentLocations::kOk);
    ASSERT_EQ(stored.count(), 1);
    EXPECT_EQ(stored.entryAt(0)->latitude, latitude);
    EXPECT_EQ(utf8(stored.entryAt(0)->text3), street);
}

TEST_F(AddressSearchLoopback, AWholeAddressThatTheWorldLacksAsksToSearchAgain) {
    ASSERT_GT(port, 0);
    TestRequester requester(5);
    AddressSearchHandler* search = openSearch(requester);
    ASSERT_NE(search, nullptr);
    AddressFields fields;
    fields.city = String(world.cityName().c_str());
    fields.street = String("Nowhere Street");
    fields.houseNumber = String("3");
    search->searchForAddress(fields, String("Nowhere"));
    // The session may have asked its own questions before.
    const size_t asked = core->questions.size();
    runUntil([&] { return core->questions.size() > asked; });
    ASSERT_EQ(core->questions.size(), asked + 1);
    EXPECT_EQ(core->questions.back(), utf8(core->textTable().getText(321)));
    EXPECT_EQ(search->resultCount(), 0);
    EXPECT_FALSE(shown(AddressSearchHandler::kResultsScreenId));
}

}  // namespace
}  // namespace kelvor::placestest
