// The server-driven pages as a user meets them, on the real core and the stand-in server on
// loopback: the session lays the server's pages into res/cdeck/, the user opens the main page
// as the destination menu does, moves to the "nearby" form, fills it, picks the place to search
// around through the address search, and sends it; the waiting dialog gives way to the places
// of the reply, and choosing one routes to it. The form keeps its values for the next visit.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cdeck/CdeckController.h"
#include "cdeck/CdeckScreen.h"
#include "core/NavigatorCoreImpl.h"
#include "core/ServerRequestHandler.h"
#include "core/api/DialogListener.h"
#include "foundation/AppLocation.h"
#include "guidance/NavSession.h"
#include "places/AddressSearchHandler.h"
#include "places/RecentLocations.h"
#include "tests/support/FakeImage.h"
#include "tests/support/app/LoopbackCoreTest.h"
#include "tests/support/ui/StubbedProgram.h"
#include "tools/navserver/CdeckContent.h"
#include "tools/navserver/CityWorld.h"
#include "ui/Command.h"
#include "ui/ScreenStack.h"
#include "ui/TextBoxItem.h"

namespace kelvor {
namespace {

std::string narrow(const StringRep& text) {
    if (text.isNull()) {
        return "(null)";
    }
    const std::unique_ptr<char[]> bytes = String(text).toMultiByte();
    return bytes ? std::string(bytes.get()) : std::string();
}

class CdeckEndToEndTest : public LoopbackCoreTest {
protected:
    CdeckEndToEndTest() { startOnLoopback(serverOptions(), StubbedProgram{}.table()); }

    CdeckController* controller() {
        return dynamic_cast<CdeckController*>(core->createHandler(CdeckController::kHandlerId));
    }
    AddressSearchHandler* search() {
        return dynamic_cast<AddressSearchHandler*>(core->createHandler(601));
    }
    CdeckScreen* current() const {
        return dynamic_cast<CdeckScreen*>(core->screenStack()->currentScreen());
    }
    // Runs until the page of that name is the current screen; the screen then.
    CdeckScreen* waitForPage(const char* name) {
        runUntil([&] { return current() != nullptr && current()->contentName().equals(name); });
        CdeckScreen* page = current();
        return page != nullptr && page->contentName().equals(name) ? page : nullptr;
    }
    static CdeckItem* item(const CdeckScreen& page, const char* id) {
        for (CdeckItem* row = page.headItem(); row != nullptr; row = row->next) {
            if (row->id.equals(id)) {
                return row;
            }
        }
        return nullptr;
    }
    static std::vector<std::string> labels(const CdeckScreen& page) {
        std::vector<std::string> out;
        for (CdeckItem* row = page.headItem(); row != nullptr; row = row->next) {
            out.push_back(narrow(row->getLabel()));
        }
        return out;
    }
    // The select key released on the row with that id.
    static void choose(CdeckScreen& page, const char* id) {
        CdeckItem* row = item(page, id);
        ASSERT_NE(row, nullptr) << id;
        page.focusItem(row, false);
        page.onSelect(1, 0);
    }
    // Sends the form with its search button and waits for the places.
    CdeckScreen* submit(CdeckScreen& form) {
        choose(form, "search");
        // The waiting dialog stands until the reply.
        EXPECT_EQ(core->currentScreenId(), NavigatorCoreImpl::kConfirmScreenId);
        return waitForPage(CdeckContent::kNearbyPage);
    }
    // The user accepts the session's choice; the server's pages then come down.
    void acceptTheSessionsChoice() {
        auto* session = dynamic_cast<ServerRequestHandler*>(
            core->createHandler(ServerRequestHandler::kHandlerId));
        ASSERT_NE(session, nullptr);
        static_cast<DialogListener*>(session)->onAnswer(1, 0);
    }
    // A house of the world, as an address search would hand it on.
    SharedRef<Location> house() {
        const CityWorld world(serverOptions().worldSeed);
        CityWorld::Place found;
        EXPECT_EQ(world.findAddress(world.streets()[3].name, 7, found), CityWorld::kOk);
        auto place = std::make_unique<AppLocation>(core->richLocationContext(), 1);
        EXPECT_TRUE(CityWorld::toDegrees(found.point, place->latitude, place->longitude));
        place->text3 = String(world.streets()[3].name.c_str());
        place->text4 = String("7");
        return SharedRef<Location>(std::move(place));
    }
};

TEST_F(CdeckEndToEndTest, AFormSentFromTheMenuListsPlacesToRouteTo) {
    ASSERT_GT(port, 0);
    ASSERT_TRUE(openSession());
    ASSERT_NO_FATAL_FAILURE(acceptTheSessionsChoice());
    runUntil([&] { return core->openCdeckStream(String("nearbyresults.xml")) != nullptr; });
    ASSERT_NE(core->openCdeckStream(String("nearby.xml")), nullptr) << "no pages after the session";

    PlaceRequester level;
    ASSERT_EQ(core->openCdeckContent(&level, String("main"), String("")), controller());
    CdeckScreen* main = waitForPage("main");
    ASSERT_NE(main, nullptr);
    // The fixture's phone speaks the configuration's built-in language, German: the server
    // hands it the German pages.
    EXPECT_EQ(labels(*main), (std::vector<std::string>{"Orte in der N\u00e4he", "Orte suchen",
                                                       "Angebote des Tages"}));
    EXPECT_EQ(narrow(main->title()), "Dienste");

    choose(*main, "nearby");
    CdeckScreen* form = waitForPage("nearby");
    ASSERT_NE(form, nullptr);
    auto* query = dynamic_cast<TextBoxItem*>(item(*form, "query"));
    ASSERT_NE(query, nullptr);
    query->setLabel(String("cafe"));
    choose(*form, "opennow");
    EXPECT_EQ(item(*form, "opennow")->toggled, 1);

    // The place to search around comes from the address search's recent places.
    choose(*form, "around");
    ASSERT_NE(search(), nullptr);
    EXPECT_EQ(search()->currentLevel(), controller());
    EXPECT_EQ(narrow(controller()->searchLevelTitle()), "Suchen um");
    const SharedRef<Location> around = house();
    search()->addRecentLocation(around);
    search()->showResults();
    search()->openSelectedResult(0);
    ASSERT_EQ(current(), form);
    ASSERT_NE(item(*form, "around"), nullptr);
    ASSERT_TRUE(item(*form, "around")->location());
    EXPECT_EQ(narrow(item(*form, "around")->getLabel()),
              narrow(item(*form, "around")->location()->titleText(false)));

    CdeckScreen* results = submit(*form);
    ASSERT_NE(results, nullptr);
    const CdeckContentStore::Places places =
        controller()->locationsForItem(String(CdeckContent::kPlaceItem));
    ASSERT_EQ(static_cast<int32_t>(places.size()), CdeckContent::kNearbyPlaces);
    std::vector<std::string> names;
    for (const SharedRef<Location>& place : places) {
        names.push_back(narrow(place->titleText(false)));
    }
    EXPECT_EQ(labels(*results), names);

    // Back to the form and on to the main page: the form keeps its values.
    results->goBack();
    ASSERT_EQ(current(), form);
    form->goBack();
    ASSERT_EQ(current(), main);
    choose(*main, "nearby");
    ASSERT_EQ(waitForPage("nearby"), form);
    EXPECT_EQ(item(*form, "opennow")->toggled, 1);
    EXPECT_EQ(narrow(dynamic_cast<TextBoxItem*>(item(*form, "query"))->getText()), "cafe");

    // Choosing a place routes to it.
    results = submit(*form);
    ASSERT_NE(results, nullptr);
    results->focusItem(results->headItem(), false);
    const SharedRef<Location> chosen = results->headItem()->location();
    ASSERT_TRUE(chosen);
    results->onSelect(1, 0);
    EXPECT_EQ(core->navSession()->destination.get(), chosen.get());
    // Route planning began: its screen is on the stack, and without a position it asks for the
    // start on the destination menu.
    bool planning = false;
    for (int32_t i = 0; i < core->screenStack()->count(); ++i) {
        planning = planning || core->screenStack()->screenAt(i)->screenId() ==
                                   NavigatorCoreImpl::kRouteScreenId;
    }
    EXPECT_TRUE(planning);
    std::vector<SharedRef<Location>> recent;
    ASSERT_GT(search()->recentLocations().copyAll(recent), 0);
    EXPECT_TRUE(recent.front()->equals(*chosen));
}

// The results page's Menu > Go chooses the focused place as its row does: the place's own
// action routes to it and takes the page away, and the command is done with nothing of it read
// after.
TEST_F(CdeckEndToEndTest, TheMenusGoOnAPlaceFoundRoutesToIt) {
    ASSERT_GT(port, 0);
    ASSERT_TRUE(openSession());
    ASSERT_NO_FATAL_FAILURE(acceptTheSessionsChoice());
    runUntil([&] { return core->openCdeckStream(String("nearbyresults.xml")) != nullptr; });
    PlaceRequester level;
    ASSERT_EQ(core->openCdeckContent(&level, String("main"), String("")), controller());
    CdeckScreen* main = waitForPage("main");
    ASSERT_NE(main, nullptr);
    choose(*main, "nearby");
    CdeckScreen* form = waitForPage("nearby");
    ASSERT_NE(form, nullptr);
    choose(*form, "around");
    ASSERT_NE(search(), nullptr);
    search()->addRecentLocation(house());
    search()->showResults();
    search()->openSelectedResult(0);
    ASSERT_EQ(current(), form);
    CdeckScreen* results = submit(*form);
    ASSERT_NE(results, nullptr);
    results->focusItem(results->headItem(), false);
    const SharedRef<Location> chosen = results->headItem()->location();
    ASSERT_TRUE(chosen);
    Command* go = results->menuCommand(0);
    ASSERT_NE(go, nullptr);
    ASSERT_EQ(narrow(go->label()), "Hinfahren");
    results->onCommand(go);
    EXPECT_EQ(core->navSession()->destination.get(), chosen.get());
}

// The offers page shows the picture that comes with the server's reply, while the main page's
// row keeps its own small icon.
TEST_F(CdeckEndToEndTest, TheOffersPageShowsThePictureOfTheReply) {
    ASSERT_GT(port, 0);
    ASSERT_TRUE(openSession());
    ASSERT_NO_FATAL_FAILURE(acceptTheSessionsChoice());
    runUntil([&] { return core->openCdeckStream(String("offers.xml")) != nullptr; });

    PlaceRequester level;
    ASSERT_EQ(core->openCdeckContent(&level, String("main"), String("")), controller());
    CdeckScreen* main = waitForPage("main");
    ASSERT_NE(main, nullptr);
    choose(*main, "offers");
    CdeckScreen* offers = waitForPage("offers");
    ASSERT_NE(offers, nullptr);
    std::vector<uint8_t> sent;
    ASSERT_TRUE(CdeckContent::offerPicture(sent));
    const auto* picture = dynamic_cast<const FakeImage*>(offers->subtitleImage().get());
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->sourceBytes(), sent);
    const CdeckItem* row = item(*main, "offers");
    ASSERT_NE(row, nullptr);
    const auto* icon = dynamic_cast<const FakeImage*>(row->image.get());
    ASSERT_NE(icon, nullptr);
    EXPECT_NE(icon->sourceBytes(), sent);
}

}  // namespace
}  // namespace kelvor
