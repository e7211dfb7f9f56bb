// Screen 951: the network destinations of the phone by name, the one the settings hold
// preselected; the chosen row goes to the connection choice handler. Without a valid
// configured destination the screen offers no way back, so the user has to choose.
#pragma once

#include <cstdint>
#include <memory>

#include "ui/ListScreen.h"

namespace kelvor {

class Command;
class ConnectionChoiceHandler;

class ConnectionListScreen final : public ListScreen {
public:
    static constexpr int32_t kScreenId = 951;
    static constexpr int32_t kStyle = 7;
    static constexpr int32_t kTitleText = 227;
    static constexpr int32_t kSelectText = 376;
    static constexpr int32_t kSelectType = 2;
    static constexpr int32_t kCommandPriority = -1;

    // handler must outlive the screen.
    ConnectionListScreen(NavigatorCore& core, ConnectionChoiceHandler& handler);
    ~ConnectionListScreen() override;

    void init() override;
    // Called by the back stack on every push: the commands and the rows anew from the
    // handler's lists, the stored destination's row focused.
    void refresh() override;
    // The select command chooses the focused row; the list's page commands page it.
    void onCommand(Command* command) override;
    void onItemActivated(CdeckItem* item, int32_t xOffset) override;
    // Back one screen, and the request queue connects again whether or not a row was chosen.
    void goBack() override;
    // Focuses the row of the stored destination; null when there is no such row.
    CdeckItem* focusSelected();

    int32_t selectedIndex() const { return selectedIndex_; }
    Command* ownSelectCommand() const { return select_.get(); }

private:
    void addCommands();
    void fillRows();

    ConnectionChoiceHandler& handler_;
    std::unique_ptr<Command> select_;
    // Kept in 32 bits: a phone may list more destinations than a byte counts.
    int32_t selectedIndex_ = 0;
};

}  // namespace kelvor
