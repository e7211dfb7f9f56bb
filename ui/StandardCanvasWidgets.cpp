/*
 * Picks the concrete widget class behind each factory call; a call builds a new object and hands
 * its sole ownership to the caller.
 */
#include "ui/StandardCanvasWidgets.h"

#include "ui/PopupBox.h"
#include "ui/SoftKeyBar.h"
#include "ui/TextView.h"

namespace kelvor {

std::unique_ptr<CanvasBar> StandardCanvasWidgets::makeBar() {
    return std::make_unique<SoftKeyBar>();
}

std::unique_ptr<CanvasMenu> StandardCanvasWidgets::makeMenu() {
    return std::make_unique<TextView>();
}

std::unique_ptr<CanvasPopup> StandardCanvasWidgets::makePopup() {
    return std::make_unique<PopupBox>();
}

}  // namespace kelvor
