/*
 * Runs a deferred screen change by passing the stored id to showScreenById.
 */
#include "core/ShowScreenAction.h"

#include "core/api/NavigatorCore.h"

namespace kelvor {

void ShowScreenAction::run(int32_t first, int32_t second) {
    (void)first;
    (void)second;
    core_.showScreenById(screenId_);
}

}  // namespace kelvor
