// Makes the canvas' default soft-key bar, command menu and popup box.
#pragma once

#include <memory>

#include "ui/CanvasBar.h"
#include "ui/CanvasMenu.h"
#include "ui/CanvasPopup.h"

namespace kelvor {

class CanvasWidgets {
public:
    virtual ~CanvasWidgets() = default;

    virtual std::unique_ptr<CanvasBar> makeBar() = 0;
    virtual std::unique_ptr<CanvasMenu> makeMenu() = 0;
    virtual std::unique_ptr<CanvasPopup> makePopup() = 0;
};

}  // namespace kelvor
