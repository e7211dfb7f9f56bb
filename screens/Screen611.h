// Screen 611, the point-of-interest category browser: one row per child of the search's current
// category, the child it came from focused. Choosing a row descends or chooses the category;
// back goes up a level, or closes the list at the top.
#pragma once

#include <cstdint>
#include <memory>

#include "ui/ListScreen.h"

namespace kelvor {

class Command;
class PoiSearch;

class Screen611 final : public ListScreen {
public:
    static constexpr int32_t kScreenId = 611;
    static constexpr int32_t kListStyle = 1;
    static constexpr int32_t kMenuStyle = 15;
    static constexpr int32_t kSelectText = 376;
    static constexpr int32_t kSelectType = 9;
    static constexpr int32_t kCommandPriority = -1;

    Screen611(NavigatorCore& owner, PoiSearch& search);
    ~Screen611() override;
    Screen611(const Screen611&) = delete;
    Screen611& operator=(const Screen611&) = delete;

    void init() override;
    // Pushed on the back stack: back and select are offered.
    void refresh() override;
    // Taken off the back stack: the rows and commands go.
    void onPopped() override;
    void onShow() override;
    void onUpdate() override;
    void onCommand(Command* command) override;
    void goBack() override;
    void onItemActivated(CdeckItem* item, int32_t xOffset) override;

    // Title and rows from the current category.
    void fill();
    Command* selectCommand() const { return select_.get(); }

private:
    PoiSearch& handler_;
    std::unique_ptr<Command> select_;
};

}  // namespace kelvor
