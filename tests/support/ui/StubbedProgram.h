// The program's table of handlers and screens for tests that run the real core without the real
// screens: every screen id, the confirmation dialog, the progress screen and the navigation menu
// are plain components, and every handler id the program has no class for gets a bare handler.
//
//     NavigatorCoreImpl core(device, StubbedProgram{.routeSession = false}.table());
#pragma once

#include "core/ComponentFactories.h"

namespace kelvor {

struct StubbedProgram {
    // Keeps the program's route session; false leaves the table without one.
    bool routeSession = true;
    // Bare handlers also in place of the handlers the program builds.
    bool everyHandler = false;
    // Keeps the program's stored-data synchronisation (handler 652); false puts a bare handler
    // in its place, so that no stored-data exchange follows the session.
    bool storedData = true;

    ComponentFactories table() const;
};

}  // namespace kelvor
