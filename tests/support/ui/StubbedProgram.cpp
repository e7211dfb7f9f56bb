/*
 * Builds a component table that starts as a copy of the program's own and swaps factories for
 * stubs. Screens, the confirm dialog, the progress screen and the navigation menu always become
 * bare UiComponents, while handlers and the route session depend on this object's switches.
 */
#include "tests/support/ui/StubbedProgram.h"

#include <memory>

#include "places/AddressBookSync.h"
#include "ui/HandlerBase.h"
#include "ui/UiComponent.h"

namespace kelvor {
namespace {

class StubHandler final : public HandlerBase {
public:
    StubHandler(NavigatorCore& core, int32_t id) : HandlerBase(core, id) {}
};

}  // namespace

ComponentFactories StubbedProgram::table() const {
    ComponentFactories table = ComponentFactories::program();
    for (ComponentFactories::HandlerRow& row : table.handlers) {
        // A row without a factory is stubbed even with everyHandler off; the address book handler
        // keeps its own factory only when storedData is on and everyHandler off.
        if (everyHandler || !row.make || (!storedData && row.id == AddressBookSync::kHandlerId)) {
            row.make = [](NavigatorCore& core, int32_t id) -> std::unique_ptr<HandlerBase> {
                return std::make_unique<StubHandler>(core, id);
            };
        }
    }
    auto screen = [](NavigatorCore& core, int32_t id,
                     HandlerBase*) -> std::unique_ptr<UiComponent> {
        return std::make_unique<UiComponent>(core, id);
    };
    for (ComponentFactories::ScreenRow& row : table.screens) {
        row.make = screen;
    }
    table.confirmDialog = screen;
    table.progressScreen = screen;
    table.navigationMenu = screen;
    if (!routeSession) {
        table.routeSession = nullptr;
    }
    return table;
}

}  // namespace kelvor
