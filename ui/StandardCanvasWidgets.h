// Makes the canvas' real soft-key bar, command menu and popup box, for the core to hand to the
// SysCanvas it builds.
#pragma once

#include <memory>

#include "ui/CanvasWidgets.h"

namespace kelvor {

class StandardCanvasWidgets final : public CanvasWidgets {
public:
    std::unique_ptr<CanvasBar> makeBar() override;
    std::unique_ptr<CanvasMenu> makeMenu() override;
    std::unique_ptr<CanvasPopup> makePopup() override;
};

}  // namespace kelvor
