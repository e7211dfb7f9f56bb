// The address search as the program's core reaches it: handler 601 from the program's table,
// slots 78 and 83, the country chosen at start-up from the real country pack, and an address
// that arrives from outside found for the navigation menu's handler.
#include "core/ComponentFactories.h"
#include "core/ComponentRegistry.h"
#include "core/HomeHandler.h"
#include "core/NavigatorCoreImpl.h"
#include "tests/places/AddressSearchFixture.h"
#include "tests/support/FakeDeviceServices.h"
#include "tests/support/FakeSysServices.h"
#include "ui/UiComponent.h"

#include <fstream>
#include <iterator>

namespace kelvor::placestest {
namespace {

// Reads the whole file as bytes; binary mode keeps line-end translation from altering them. A file
// that cannot be opened gives an empty vector and no error here, so the failure would only appear
// later in the test.
std::vector<uint8_t> runtimePack(const std::string& name) {
    std::ifstream in(std::string(KELVOR_RUNTIME_ROOT) + "/res/" + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Each test calls build() before search(), since core is null until then.
class AddressSearchCoreTest : public ::testing::Test {
protected:
    // The files go into the fake file system before any core exists and stay there when a core is
    // replaced, so a second build() finds them again.
    AddressSearchCoreTest() {
        for (const char* name : {"text_en.bin", "customization.bin", "countries.bin"}) {
            services.files().put(String(("res/" + std::string(name)).c_str()), runtimePack(name));
        }
    }

    // The program's table; withMenu gives screen 600 a plain screen, else it has no maker.
    void build(bool withMenu) {
        // Only the menu's row is changed in this copy; handler 601 and the rest stay as the
        // program has them.
        ComponentFactories table = ComponentFactories::program();
        table.screenRow(AddressSearchHandler::kMenuScreenId)->make = nullptr;
        if (withMenu) {
            table.screenRow(AddressSearchHandler::kMenuScreenId)->make =
                [](NavigatorCore& c, int32_t id, HandlerBase*) {
                    return std::make_unique<UiComponent>(c, id);
                };
        }
        // The new core is constructed before the assignment destroys the old one. A test that
        // imitates a restart therefore resets core first.
        core = std::make_unique<NavigatorCoreImpl>(device, std::move(table));
        core->init(services, 240, 320);
    }

    // The tests call this repeatedly and count on getting the same handler with its state. The
    // result is null if the handler is missing or of another type.
    AddressSearchHandler* search() {
        return dynamic_cast<AddressSearchHandler*>(
            core->createHandler(AddressSearchHandler::kHandlerId));
    }

    // Both must stay above core: members are destroyed in reverse order, so the core goes while
    // its services and device still exist.
    FakeSysServices services;
    FakeDeviceServices device;
    std::unique_ptr<NavigatorCoreImpl> core;
};

TEST_F(AddressSearchCoreTest, Slot78OpensTheMenuForTheRequesterOnceTheMenuExists) {
    build(false);
    TestRequester base(1);
    TestRequester pushed;
    ASSERT_NE(search(), nullptr);
    // A level left over from earlier use. Opening the search must drop it, so that depth() is 0
    // and base, not pushed, is the current level.
    search()->pushLevel(&pushed);
    const int32_t before = core->currentScreenId();
    core->openAddressSearch(&base);
    EXPECT_EQ(search()->depth(), 0);
    EXPECT_EQ(search()->currentLevel(), &base);
    EXPECT_EQ(core->currentScreenId(), before);

    // A new core with a new handler, so base has to be set again by the second call.
    build(true);
    core->openAddressSearch(&base);
    EXPECT_EQ(core->currentScreenId(), AddressSearchHandler::kMenuScreenId);
    EXPECT_EQ(search()->currentLevel(), &base);
}

TEST_F(AddressSearchCoreTest, Slot83SearchesForAWholeAddress) {
    build(false);
    AddressFields fields;
    fields.country = String("United Kingdom");
    fields.city = String("Kelby");
    core->openAddressSearchWith(fields, String("Home"));
    ASSERT_NE(search(), nullptr);
    ASSERT_FALSE(search()->pendingRequest().isEmpty());
    const auto& record = static_cast<const AddressRecord&>(*search()->pendingRequest());
    // This value marks the request as a whole-address search, as opposed to one made from the
    // entry form.
    EXPECT_EQ(record.freeText, 1);
    EXPECT_EQ(utf8(record.countryText), "United Kingdom");
    EXPECT_EQ(utf8(record.city), "Kelby");
    EXPECT_EQ(utf8(search()->entryTitle()), "Home");
}

TEST_F(AddressSearchCoreTest, StartUpChoosesTheCountryFromTheCountryPackByRegionCode) {
    build(false);
    core->start(0);
    ASSERT_NE(search(), nullptr);
    // Nothing used yet: the configured "GB--", stored for the next start.
    EXPECT_EQ(utf8(search()->selectedRegionCode()), "GB--");
    EXPECT_EQ(utf8(search()->selectedCountry().name), "United Kingdom");
    EXPECT_EQ(utf8(search()->selectedCountry().dataSet), "eu_gb");
    EXPECT_TRUE(search()->selectedCountry().available);
    // The recent list keeps a region code of its own, which must follow the chosen country.
    EXPECT_EQ(utf8(search()->recentLocations().regionCode()), "GB--");
    EXPECT_EQ(utf8(search()->countryNames()[search()->firstCountryIndex()]), "United Kingdom");

    // The next start takes the country last used.
    search()->selectCountry(String("France"));
    // Only services and device outlive the core, so France can reach the next start only through
    // what was stored there.
    core.reset();
    build(false);
    core->start(0);
    EXPECT_EQ(utf8(search()->selectedCountry().name), "France");
}

TEST_F(AddressSearchCoreTest, AnAddressFromOutsideIsFoundForTheMenusHandler) {
    build(false);
    // The start's message would hold the action back until it is closed.
    (void)core->dismissDialog(true);
    ASSERT_NE(core->currentScreenId(), NavigatorCoreImpl::kConfirmScreenId);
    // The address is passed in separate parts, and the street check below shows that they land in
    // the right fields of the request.
    core->navigateToAddress(String(), String("United Kingdom"), String("Kelby"),
                            String("Mill Lane"), String("7"), String(), String("From a contact"));
    AddressSearchHandler* handler = search();
    ASSERT_NE(handler, nullptr);
    auto* home = dynamic_cast<HomeHandler*>(core->registry()->homeHandler());
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(handler->depth(), 1);
    // The cast matters: a HomeHandler may hold its PlaceRequester part at another address, and the
    // level is that part.
    EXPECT_EQ(handler->currentLevel(), static_cast<PlaceRequester*>(home));
    ASSERT_FALSE(handler->pendingRequest().isEmpty());
    EXPECT_EQ(utf8(static_cast<const AddressRecord&>(*handler->pendingRequest()).street),
              "Mill Lane");

    // Nothing is sent in this test, so the answer is built here and handed over for the pending
    // request itself.
    const std::vector<uint8_t> bytes = answerOf({plainPlace(1)});
    ByteStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
    handler->onAnswer(handler->pendingRequest(), AddressRecord::kAnswerType, stream,
                      static_cast<int32_t>(bytes.size()));
    ASSERT_EQ(handler->resultCount(), 1);
    // Opening the result delivers it to the current level, the home handler, which makes it the
    // session's destination. This covers the way from an outside address to navigation.
    handler->openSelectedResult(0);
    EXPECT_EQ(core->navSession()->destination, handler->resultAt(0));
}

}  // namespace
}  // namespace kelvor::placestest
