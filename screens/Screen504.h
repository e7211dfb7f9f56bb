// Screen 504, the steps of the chosen route alternative: one row per step with its picture (a
// branded logo when the step carries one, else the maneuver's sign), its text and its value,
// under a header strip. Choosing a step shows it on the route step map; the menu also starts
// navigation, opens the summary, asks to confirm the plan or ends the program. When the plan
// is walked on the map (mode 1) only Back is offered.
//
// How it meets the list and the planning handler:
// - it is pushed: refresh (the back stack runs it on every push); popped: onPopped;
// - a row chosen: ListScreen::onItemActivated; a row's id is the step's index in
//   RoutePlanHandler::selected()->steps, what goToStep takes;
// - a step (RouteStep): branded-image flag `flag`, image number or maneuver kind `id`, text
//   `name`; its `value` marks a step with a detailed view (-1 none) and is not shown;
// - the current step: selected()->currentStep.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "foundation/SharedString.h"
#include "ui/ListScreen.h"

namespace kelvor {

class BrandedPoiImages;
class Command;
class RoutePlanHandler;

class Screen504 final : public ListScreen {
public:
    static constexpr int32_t kScreenId = 504;
    static constexpr int32_t kListStyle = 1;
    static constexpr int32_t kMenuStyle = 15;
    static constexpr int32_t kTextTitle = 169;
    static constexpr int32_t kTextHeader = 315;
    static constexpr int32_t kTextNoSteps = 36;
    static constexpr int32_t kCommandType = 2;
    static constexpr int32_t kCommandPriority = -1;
    // The commands, in the order they are added.
    enum CommandSlot : int32_t { kSelect = 0, kNavigate, kSummary, kConfirm, kExit, kSlots };
    static constexpr std::array<int32_t, kSlots> kCommandTexts = {458, 506, 431, 437, 410};
    static constexpr int32_t kExitPlacement = 1;
    static constexpr int32_t kKeyNavigate = '1';
    static constexpr int32_t kKeySummary = '2';
    static constexpr int32_t kMessageMs = 4000;

    // handler must outlive the screen; logos may be null (no branded pictures).
    Screen504(NavigatorCore& core, RoutePlanHandler& handler, BrandedPoiImages* logos);
    ~Screen504() override;
    Screen504(const Screen504&) = delete;
    Screen504& operator=(const Screen504&) = delete;

    void init() override;
    // Pushed: the commands for the mode, then the rows or the notice.
    void refresh() override;
    void onPopped() override;
    void onKey(int32_t phase, int32_t code) override;
    void paintHeaderStrip(Graphics& graphics) override;
    void onCommand(Command* command) override;
    void onShow() override;
    void onItemActivated(CdeckItem* item, int32_t xOffset) override;

    // The step of row chosen (none: nothing).
    void onItemSelected(CdeckItem* row);
    Command* command(int32_t slot) const { return commands_[static_cast<size_t>(slot)].get(); }
    const SharedString& headerText() const { return header_; }
    // Pixels above and below the header text: 2(f + 25) / 100.
    int32_t margin() const;

private:
    void buildRows();
    // Runs the command of slot when the screen offers it.
    bool runIfOffered(int32_t slot);

    RoutePlanHandler& handler_;
    BrandedPoiImages* logos_;
    std::array<std::unique_ptr<Command>, kSlots> commands_;
    SharedString header_;
};

}  // namespace kelvor
