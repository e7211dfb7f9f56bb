// Screen 8, the preferences menu: three rows that lead to the user settings, the help screen
// and the information screen. The navigation menu opens it with its actions as the handler.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "ui/ListScreen.h"

namespace kelvor {

class AppActions;
class Command;
class ListItem;

class PreferencesScreen final : public ListScreen {
public:
    static constexpr int32_t kScreenId = 8;
    static constexpr int32_t kStyle = 0;
    static constexpr int32_t kCommandStyle = 15;
    static constexpr int32_t kTitleText = 194;
    static constexpr int32_t kSelectText = 376;
    static constexpr int32_t kSelectType = 9;
    static constexpr int32_t kCommandPriority = -1;
    // Row ids; each row is kept in the slot of its id.
    static constexpr int32_t kRowSettings = 0;
    static constexpr int32_t kRowHelp = 2;
    static constexpr int32_t kRowAbout = 4;
    static constexpr int32_t kSlots = 5;
    static constexpr int32_t kHelpScreenId = 7;
    static constexpr int32_t kInfoScreenId = 1;

    // actions must outlive the screen.
    PreferencesScreen(NavigatorCore& core, AppActions& actions);
    ~PreferencesScreen() override;

    // The rows, the select command and the canvas' back command.
    void init() override;
    // The list, then the soft keys and a repaint; the hidden key sequence works here too.
    void show() override;
    // Repaints the whole canvas while shown.
    void refresh() override;
    void onItemActivated(CdeckItem* item, int32_t xOffset) override;
    // The select command chooses the focused row; the list's page commands page it.
    void onCommand(Command* command) override;

    Command* ownSelectCommand() const { return select_.get(); }

private:
    AppActions& actions_;
    std::array<std::unique_ptr<ListItem>, kSlots> rows_;
    std::unique_ptr<Command> select_;
};

}  // namespace kelvor
