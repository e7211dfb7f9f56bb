/*
 * Fills a list with the steps of the handler's selected route alternative and turns row choices,
 * menu commands and two digit keys into calls on that handler. A refresh first sets up the
 * commands for the handler's mode, then empties the list and refills it or shows a notice instead.
 * Row ids are indexes into the selected plan's steps, so rows fit only the plan they were built
 * from. The screen owns its commands and gives the base raw pointers, so they must be removed
 * there before they are destroyed.
 */
#include "screens/Screen504.h"

#include <utility>

#include "core/api/NavigatorCore.h"
#include "foundation/TextTable.h"
#include "navigation/messages/RouteAlternative.h"
#include "navigation/session/RoutePlanHandler.h"
#include "platform/Font.h"
#include "platform/Graphics.h"
#include "platform/Image.h"
#include "screens/ScreenFonts.h"
#include "ui/CdeckIconItem.h"
#include "ui/Command.h"
#include "ui/SysCanvas.h"
#include "ui/images/BrandedPoiImages.h"
#include "ui/text/TextFormatter.h"
#include "ui/text/UiConfig.h"

namespace kelvor {

namespace {

constexpr const char* kAppNameTag = "<app_name>";

}  // namespace

Screen504::Screen504(NavigatorCore& core, RoutePlanHandler& handler, BrandedPoiImages* logos)
    : ListScreen(core, kScreenId, kListStyle), handler_(handler), logos_(logos) {}

Screen504::~Screen504() {
    // The members are destroyed before the base class, so the list and the command pointers are
    // emptied while commands_ still exists.
    clearItems(true);
    removeAllCommands();
}

int32_t Screen504::margin() const {
    // The division drops the remainder: a base unit of 100 gives 250 / 100 = 2, and 130 gives 310
    // / 100 = 3.
    return 2 * (ScreenFonts::baseSizeUnit(owner_.uiConfig()) + 25) / 100;
}

void Screen504::init() {
    setMenuValue(kMenuStyle);
    setTitle(owner_.textTable().getText(kTextTitle), kAlignCentre);
    const Font* plain = ScreenFonts::standard(owner_.uiConfig());
    // The extra pixel is the line painted at y 0: a font 20 high with a margin of 2 gives a strip
    // of 25, with the text starting at y 3.
    addHeaderStrip((plain != nullptr ? plain->getHeight() : 0) + 2 * margin() + 1);
    layoutList();
    header_ = owner_.textFormatter().textById(kTextHeader);
}

void Screen504::refresh() {
    // The assignments below destroy the previous Command objects, so the base has to let go of
    // their pointers first.
    removeAllCommands();
    if (handler_.mode() != RoutePlanHandler::kModeMap) {
        const TextTable& texts = owner_.textTable();
        for (int32_t slot = 0; slot < kSlots; ++slot) {
            auto& command = commands_[static_cast<size_t>(slot)];
            command =
                std::make_unique<Command>(texts.getText(kCommandTexts[static_cast<size_t>(slot)]),
                                          kCommandType, kCommandPriority);
            if (slot == kExit) {
                command->setPlacement(kExitPlacement);
            }
            addCommand(command.get());
        }
    } else {
        // Empty slots make runIfOffered refuse the digit keys in map mode and leave onCommand
        // nothing of this screen's to match.
        for (auto& command : commands_) {
            command.reset();
        }
        SysCanvas* canvas = canvas_ != nullptr ? canvas_ : owner_.getCanvas();
        if (canvas != nullptr) {
            addCommand(canvas->command(SysCanvas::kBack));
        }
    }
    clearItems(true);
    const RouteAlternative* plan = handler_.selected();
    // This test is also what lets buildRows dereference the selection unchecked.
    if (plan == nullptr || plan->steps.empty()) {
        setNoticeText(TextTable::replaceTagInString(owner_.textTable().getText(kTextNoSteps),
                                                    kAppNameTag,
                                                    owner_.uiConfig().applicationName()));
    } else {
        // Clears the notice that an earlier refresh without steps may have left.
        setNoticeText(String(u""));
        buildRows();
    }
    relayoutItems(false, true);
}

void Screen504::buildRows() {
    const RouteAlternative& plan = *handler_.selected();
    const int32_t width = listWidth(true);
    for (size_t i = 0; i < plan.steps.size(); ++i) {
        const RouteStep& step = *plan.steps[i];
        SharedRef<Image> icon;
        if (step.flag) {
            if (logos_ != nullptr) {
                icon = logos_->getImage(step.id, false);
            }
        } else {
            owner_.getManeuverImage(icon, step.id, true);
        }
        // The step's value only marks whether the server has a detailed view of it (its
        // number among them); it is no reading for the driver, so the side text stays empty.
        const SharedString value = String(u"").toSharedString();
        // The index becomes the row's itemId, which onShow looks up by currentStep and
        // onItemSelected hands to goToStep.
        auto row = std::make_unique<CdeckIconItem>(
            *this, width, icon, value, step.name.toSharedString(), static_cast<int32_t>(i));
        row->setHighlighted(false);
        appendItem(std::move(row));
    }
}

void Screen504::onPopped() { clearItems(true); }

void Screen504::paintHeaderStrip(Graphics& graphics) {
    graphics.setColor(backgroundColour);
    graphics.fillRect(0, 0, width_, headerStripHeight());
    graphics.setColor(textColour);
    graphics.drawLine(0, 0, width_ - 1, 0);
    if (!header_.isNull() && header_.length() > 0) {
        graphics.setFont(ScreenFonts::bold(owner_.uiConfig()));
        graphics.drawString(header_, width_ / 2, margin() + 1, Graphics::kHCenter | Graphics::kTop);
    }
}

void Screen504::onShow() {
    const RouteAlternative* plan = handler_.selected();
    if (plan != nullptr) {
        (void)focusItemById(plan->currentStep, false);
    }
}

void Screen504::onItemActivated(CdeckItem* item, int32_t xOffset) {
    (void)xOffset;
    onItemSelected(item);
}

// The mode decides what the result of goToStep leads to. In map mode -1 keeps this screen and
// shows a message for 4000 ms, while other results go back. In itinerary mode 0 leads to
// showResult, and other results do nothing more here.
void Screen504::onItemSelected(CdeckItem* row) {
    if (row == nullptr) {
        return;
    }
    const int32_t result = handler_.goToStep(row->itemId, true);
    if (handler_.mode() == RoutePlanHandler::kModeMap) {
        if (result == -1) {
            handler_.showMessage(-1, kMessageMs);
        } else {
            goBack();
        }
    } else if (handler_.mode() == RoutePlanHandler::kModeItinerary && result == 0) {
        handler_.showResult(1);
    }
}

void Screen504::onCommand(Command* command) {
    // In map mode the slots hold null, so a null command would otherwise match kSelect and act on
    // the focused row.
    if (command == nullptr) {
        return;
    }
    if (command == commands_[kSelect].get()) {
        onItemSelected(focusedItem());
    } else if (command == commands_[kNavigate].get()) {
        handler_.startWithTarget(1, -1);
    } else if (command == commands_[kSummary].get()) {
        handler_.openDetails();
    } else if (command == commands_[kConfirm].get()) {
        handler_.askConfirm();
    } else if (command == commands_[kExit].get()) {
        owner_.exitApplication(true);
    } else {
        ListScreen::onCommand(command);
    }
}

// The command must exist, report itself shown and be among those now on the screen; it then takes
// the same path as a menu choice. On false, onKey passes the key on to the list.
bool Screen504::runIfOffered(int32_t slot) {
    Command* wanted = commands_[static_cast<size_t>(slot)].get();
    if (wanted == nullptr || !wanted->isShown()) {
        return false;
    }
    for (int32_t i = 0; i < commandCount(); ++i) {
        if (commandAt(i) == wanted) {
            onCommand(wanted);
            return true;
        }
    }
    return false;
}

void Screen504::onKey(int32_t phase, int32_t code) {
    if (phase == 0 && code == kKeyNavigate && runIfOffered(kNavigate)) {
        return;
    }
    if (phase == 0 && code == kKeySummary && runIfOffered(kSummary)) {
        return;
    }
    ListScreen::onKey(phase, code);
}

}  // namespace kelvor
