// A server-driven form sent to the stand-in server on loopback: the "nearby" search comes back
// as data records of the world's places, which go to the listener when the pages were opened
// for an item around a place.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cdeck/CdeckController.h"
#include "cdeck/FormMessage.h"
#include "foundation/AppLocation.h"
#include "foundation/RichLocation.h"
#include "tests/support/app/LoopbackCoreTest.h"
#include "tests/support/ui/StubbedProgram.h"
#include "tools/navserver/CdeckContent.h"
#include "ui/CdeckAction.h"

namespace kelvor {
namespace {

class PickedPlaces final : public PlaceRequester {
public:
    void onObjectsPicked(const std::vector<SharedRef<Location>>& objects, int32_t count) override {
        picked.assign(objects.begin(), objects.begin() + count);
        ++calls;
    }

    std::vector<SharedRef<Location>> picked;
    int32_t calls = 0;
};

class CdeckLoopbackTest : public LoopbackCoreTest {
protected:
    CdeckLoopbackTest() {
        services.files().put(String("res/cdeck/nearbyresults.xml"), std::string("<screen/>"));
        startOnLoopback(serverOptions(), StubbedProgram{}.table());
    }

    CdeckController* controller() {
        return dynamic_cast<CdeckController*>(core->createHandler(CdeckController::kHandlerId));
    }

    // Sends a form to "nearby" through a type 4 action.
    void submitNearby() {
        XmlParser parser(*core, core->scheduler());
        StringMap attributes;
        (void)attributes.put(String("type"), String("4"));
        CdeckAction submit;
        (void)submit.begin(parser, String("action"), attributes);
        (void)submit.endTag(String("action"));
        auto form = std::make_unique<FormMessage>(*core);
        form->setTarget(String(CdeckContent::kNearbyTarget));
        controller()->dispatchAction(&submit, SharedRef<ServerMessage>(std::move(form)), {}, 1000,
                                     String("nearby"), {});
    }
};

TEST_F(CdeckLoopbackTest, ANearbyFormComesBackAsPlaces) {
    ASSERT_GT(port, 0);
    ASSERT_TRUE(openSession());
    ASSERT_NE(controller(), nullptr);
    submitNearby();
    const CdeckController* c = controller();
    runUntil([c] { return !c->locationsForItem(String(CdeckContent::kPlaceItem)).empty(); });
    const CdeckContentStore::Places places =
        controller()->locationsForItem(String(CdeckContent::kPlaceItem));
    ASSERT_EQ(static_cast<int32_t>(places.size()), CdeckContent::kNearbyPlaces);
    for (const SharedRef<Location>& place : places) {
        ASSERT_NE(place.get(), nullptr);
        EXPECT_EQ(place->kind, RichLocation::kKindRich);
    }
    EXPECT_EQ(controller()->contentStore().parameters().get(String("count"))->intValue(),
              CdeckContent::kNearbyPlaces);

    // Opened for an item around a place, the same form hands the places to the listener.
    PickedPlaces listener;
    auto origin = std::make_unique<AppLocation>(core->richLocationContext(), 11);
    origin->latitude = 1;
    origin->longitude = 1;
    // A local page for the item, so that no search of its own starts.
    controller()->setItemContent(SharedRef<Location>(std::move(origin)),
                                 String(CdeckContent::kNearbyPage));
    controller()->openItemContent(&listener);
    submitNearby();
    runUntil([&listener] { return listener.calls > 0; });
    EXPECT_EQ(listener.calls, 1);
    EXPECT_EQ(static_cast<int32_t>(listener.picked.size()), CdeckContent::kNearbyPlaces);
}

}  // namespace
}  // namespace kelvor
