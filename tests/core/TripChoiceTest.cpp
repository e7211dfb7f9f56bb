// The trip chosen on the real core: screen 300, its controller, the address search and its
// destination menu; the route session records the guidance it is asked for.
#include <string>

#include <gtest/gtest.h>

#include "navigation/screens/RoutePlanScreen.h"
#include "navigation/session/RoutePlanController.h"
#include "places/AddressSearchHandler.h"
#include "screens/Screen600.h"
#include "tests/core/CoreDialogFixture.h"
#include "ui/ListItem.h"

namespace kelvor::dialogtest {
namespace {

class TripChoiceTest : public CoreDialogFixture {
protected:
    TripChoiceTest() {
        // The real controller, address search and their screens; the rest stays recorded.
        const ComponentFactories real = ComponentFactories::program();
        for (const int32_t id :
             {RoutePlanController::kHandlerId, AddressSearchHandler::kHandlerId}) {
            table.handlerRow(id)->make = real.handlerRow(id)->make;
        }
        for (const int32_t id : {RoutePlanScreen::kScreenId, Screen600::kScreenId}) {
            table.screenRow(id)->make = real.screenRow(id)->make;
        }
        TextPackBuilder builder;
        EXPECT_EQ(builder.addSource("104\tStart of the drive\n244\tFrom\n245\tTo\n263\tNowhere\n"
                                    "445\tStart elsewhere\n526\tMy position\n"),
                  TextPackBuilder::kOk);
        services.files().put(String("res/text_xx.bin"), builder.build());
        core.reset();
        core = std::make_unique<TestCore>(device, table, log);
        core->init(services, 240, 320);
        core->start(0);
        core->setLanguage(String("xx"));
        core->resetScreens(false, false);
        session().positionSource = std::make_unique<StubSource>();
        log.clear();
    }
};

TEST_F(TripChoiceTest, ATypedStartPointLeadsToGuidanceFromIt) {
    session().destination = place("High Street");
    auto* screen = dynamic_cast<RoutePlanScreen*>(core->getComponent(300, 0));
    ASSERT_NE(screen, nullptr);
    core->showScreen(screen);
    // No fix: the drive command asks for the start point on the destination menu.
    screen->dispatchCommand(screen->commandOf(RoutePlanScreen::kDrive));
    ASSERT_EQ(core->currentScreenId(), Screen600::kScreenId);
    auto* menu = dynamic_cast<Screen600*>(core->getComponent(600, 0));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(str(menu->title()), "From");
    EXPECT_EQ(str(String(menu->row(Screen600::kRowText)->getLabel())), "Start of the drive");
    // A place chosen on the search comes back to the controller, and the drive starts from it.
    auto* search = dynamic_cast<AddressSearchHandler*>(core->createHandler(601));
    ASSERT_NE(search, nullptr);
    const SharedRef<Location> start = place("Mill Lane");
    search->addRecentLocation(start);
    search->showResults();
    ASSERT_GE(search->resultCount(), 1);
    log.clear();
    search->openSelectedResult(0);
    const std::string guide =
        "guide " + str(start->fullText()) + " to " + str(session().destination->fullText()) + " 1";
    EXPECT_EQ(log, Log{guide});
    EXPECT_EQ(session().origin->fullText().equals(start->fullText()), true);
    // The search ran once: the menu is gone and no start point is asked for any more.
    for (int32_t i = 0; i < stack().count(); ++i) {
        EXPECT_NE(stack().screenAt(i)->screenId(), Screen600::kScreenId);
    }
    auto* controller = dynamic_cast<RoutePlanController*>(core->createHandler(300));
    ASSERT_NE(controller, nullptr);
    EXPECT_FALSE(controller->answerPending());
    EXPECT_EQ(search->depth(), 0);
}

}  // namespace
}  // namespace kelvor::dialogtest
