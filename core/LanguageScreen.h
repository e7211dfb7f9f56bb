#pragma once
// Screen 216: the user picks the interface language from the configuration's language list,
// each shown by its own name. While no language is settled yet the screen cannot be left
// without a choice.

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/String.h"
#include "ui/ListScreen.h"

namespace kelvor {

class Command;
class LanguageChoiceListener;

class LanguageScreen final : public ListScreen {
public:
    static constexpr int32_t kScreenId = 216;
    static constexpr int32_t kTitleText = 133;
    static constexpr int32_t kCommandText = 376;
    static constexpr int32_t kCommandType = 9;
    static constexpr int32_t kCommandPriority = -1;
    static constexpr int32_t kStyle = 0;

    LanguageScreen(NavigatorCore& owner, int32_t screenId, LanguageChoiceListener& listener);
    ~LanguageScreen() override;

    // Builds the rows: a leading spacer, then one per language offered, and the command.
    void init() override;
    // Offers the back command only when a language is settled, and focuses the current one.
    void show() override;
    // Row i >= 1 chooses language i - 1 of the list.
    void onItemActivated(CdeckItem* item, int32_t xOffset) override;
    // The screen's command chooses the focused row.
    void onCommand(Command* command) override;
    void goBack() override;

    Command* ownCommand() const { return command_.get(); }
    const std::vector<String>& codes() const { return codes_; }

private:
    bool mayLeave() const;

    LanguageChoiceListener& listener_;
    std::unique_ptr<Command> command_;
    std::vector<String> codes_;
    std::vector<String> names_;
};

}  // namespace kelvor
