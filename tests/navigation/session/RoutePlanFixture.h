#pragma once
// What the route planning suites share: the screens' fixture (FakeCore over a real canvas, the
// dialog model, a settings reader the test sets), a navigation session whose position source
// the test makes available or not, the route planning controller and screen 300 over them, and
// places of a chosen kind.

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/AppLocation.h"
#include "foundation/PositionSource.h"
#include "foundation/SharedRef.h"
#include "guidance/NavSession.h"
#include "guidance/NavSessionSettings.h"
#include "navigation/screens/RoutePlanScreen.h"
#include "navigation/session/RoutePlanController.h"
#include "tests/navigation/session/MainLoopFixture.h"
#include "tests/screens/ScreenFixture.h"

namespace kelvor::test {

// A text as UTF-8; "(null)" for a null text.
inline std::string utf8(const StringRep& text) {
    const auto bytes = String(text).toMultiByte();
    return bytes ? bytes.get() : "(null)";
}

class SettableSource final : public PositionSource {
public:
    void start() override {}
    void stop() override {}
    bool isAvailable() const override { return available; }
    uint32_t getFix(GpsFix&) override { return 0; }
    uint32_t fixCount() override { return 0; }
    int32_t sourceKind() const override { return kKindSerial; }

    bool available = true;
};

struct RoutePlanFixture : screentest::ScreenFixture {
    static constexpr const char* kTexts =
        "77\tChoose a destination first.\n82\tStart from where?\n104\tStart of the drive\n"
        "105\tStart of the route\n106\tStart without a position\n244\tFrom\n245\tTo\n"
        "263\tUnknown place\n368\tSend by SMS\n369\tSave\n371\tNearby\n376\tSelect\n"
        "388\tShow on map\n439\tDrive\n440\tNo preferences\n445\tStart elsewhere\n"
        "457\tPreferences set\n458\tMap\n459\tItinerary\n460\tPreview\n526\tMy position\n"
        "615\tDrive from\n";

    // prepare changes the core before the canvas is set up (fonts, texts, images); the texts
    // it sets take the place of the fixture's.
    explicit RoutePlanFixture(const Prepare& prepare = nullptr, int32_t width = 240,
                              int32_t height = 320)
        : ScreenFixture(width, height, prepare) {
        if (!prepare) {
            (void)core.setTexts(kTexts);
        }
        auto owned = std::make_unique<SettableSource>();
        source = owned.get();
        session.positionSource = std::move(owned);
        core.navigation = &session;
        core.handlers[RoutePlanController::kHandlerId] = &controller;
        core.calls.clear();
    }

    SharedRef<Location> place(int32_t kind, const char* title = "") {
        auto location = std::make_unique<AppLocation>(places, kind);
        location->title = String(title);
        return SharedRef<Location>(std::move(location));
    }

    PlainPlaces places;
    NoStoredPosition noStored;
    NavSession session{core.services, places, noStored};
    SettableSource* source = nullptr;
    RoutePlanController controller{core, session, settings};
};

}  // namespace kelvor::test
