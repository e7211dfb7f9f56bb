// Screen 505, the route alternatives the server offered: one row each, with the picture of a
// route that avoids something (any of flag bits 2, 4 and 8) or the plain one. The driver
// previews one or starts navigation on it; leaving the list forgets the plan.
//
// How it meets the list and the planning handler:
// - it is pushed: refresh (the back stack runs it on every push) sets the title and refills;
// - a row chosen: ListScreen::onItemActivated; a row's id is the alternative's index;
// - the alternatives: RoutePlanHandler::alternatives(), label `name`, flag byte `secondByte`;
// - the plan-used flag: NavSession::routePlanActive, cleared through the handler.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "ui/ListScreen.h"

namespace kelvor {

class Command;
class RoutePlanHandler;

class Screen505 final : public ListScreen {
public:
    static constexpr int32_t kScreenId = 505;
    static constexpr int32_t kListStyle = 1;
    static constexpr int32_t kTextTitle = 197;
    static constexpr int32_t kTextPreview = 371;
    static constexpr int32_t kTextNavigate = 506;
    static constexpr int32_t kCommandType = 2;
    static constexpr int32_t kCommandPriority = -1;
    static constexpr int32_t kIconAvoiding = 81;
    static constexpr int32_t kIconPlain = 80;
    // Flag bits of an alternative that avoids something.
    static constexpr uint8_t kAvoidingBits = 0x2 | 0x4 | 0x8;
    static constexpr int32_t kRowLines = 3;

    // handler must outlive the screen.
    Screen505(NavigatorCore& core, RoutePlanHandler& handler);
    ~Screen505() override;
    Screen505(const Screen505&) = delete;
    Screen505& operator=(const Screen505&) = delete;

    void init() override;
    // Pushed: the title, then the rows.
    void refresh() override;
    void onPopped() override;
    void setSize(int32_t width, int32_t height) override;
    void onCommand(Command* command) override;
    void goBack() override;
    void onShow() override;
    void onItemActivated(CdeckItem* item, int32_t xOffset) override;

    Command* previewCommand() const { return preview_.get(); }
    Command* navigateCommand() const { return navigate_.get(); }

private:
    void rebuildRows();
    void dropRows();
    int32_t focusedId() const;

    RoutePlanHandler& handler_;
    std::unique_ptr<Command> preview_;
    std::unique_ptr<Command> navigate_;
    std::vector<std::unique_ptr<CdeckItem>> rows_;
};

}  // namespace kelvor
