// Screen 900: the texts the user typed into one entry field before, newest first. Choosing one
// hands it back to the field through the text history handler and returns to the field.
#pragma once

#include <cstdint>
#include <memory>

#include "ui/ListScreen.h"

namespace kelvor {

class Command;
class TextHistory;

class TextHistoryScreen final : public ListScreen {
public:
    static constexpr int32_t kScreenId = 900;
    static constexpr int32_t kStyle = 0;
    static constexpr int32_t kSoftKeyFlags = 15;
    static constexpr int32_t kTextTitle = 182;
    static constexpr int32_t kTextEmpty = 301;
    static constexpr int32_t kTextSelect = 376;

    // history must outlive the screen.
    TextHistoryScreen(NavigatorCore& core, TextHistory& history);
    ~TextHistoryScreen() override;

    // Title, notice, the select and back commands.
    void init() override;
    // On every push: one row per entry of the handler's current list, id = its index.
    void refresh() override;
    // The rows go and the handler's open history ends.
    void onPopped() override;
    void onCommand(Command* command) override;
    // The entry's text goes to the field, then the screen goes.
    void onItemActivated(CdeckItem* item, int32_t xOffset) override;

    // The command that chooses the focused entry.
    Command* entryCommand() const { return select_.get(); }

private:
    TextHistory& history_;
    std::unique_ptr<Command> select_;
};

}  // namespace kelvor
