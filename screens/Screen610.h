// Screen 610, the point-of-interest search form: the chosen category, the centre of the search,
// a name the places must carry and the search button. It only shows what the search handler
// holds and hands every choice to it.
#pragma once

#include <cstdint>
#include <memory>

#include "ui/ListScreen.h"

namespace kelvor {

class Command;
class ListItem;
class PoiSearch;
class TextBoxItem;

class Screen610 final : public ListScreen {
public:
    static constexpr int32_t kScreenId = 610;
    static constexpr int32_t kListStyle = 2;
    static constexpr int32_t kMenuStyle = 5;
    static constexpr int32_t kTitleText = 170;
    // Rows by id.
    static constexpr int32_t kCategoryRow = 0;
    static constexpr int32_t kCentreRow = 1;
    static constexpr int32_t kNameRow = 2;
    static constexpr int32_t kButtonRow = 3;
    static constexpr int32_t kCategoryText = 210;
    static constexpr int32_t kCentreText = 211;
    static constexpr int32_t kNameText = 212;
    static constexpr int32_t kSearchText = 382;
    static constexpr int32_t kHistoryText = 418;
    static constexpr int32_t kSearchType = 9;
    static constexpr int32_t kHistoryType = 2;
    static constexpr int32_t kCommandPriority = -1;
    static constexpr int32_t kNoCentreImage = 51;
    static constexpr int32_t kButtonImage = 68;
    // The search button's row is taller than its label and picture by this many pixels.
    static constexpr int32_t kButtonExtraHeight = 6;
    // The name box keeps its entries in this input history.
    static constexpr int32_t kNameHistory = 2;
    static constexpr int32_t kMaxNameLength = 64;

    Screen610(NavigatorCore& owner, PoiSearch& search);
    ~Screen610() override;
    Screen610(const Screen610&) = delete;
    Screen610& operator=(const Screen610&) = delete;

    void init() override;
    // Pushed on the back stack: a new search starts with an empty name, focused on the name
    // when the centre is the position, else on the centre.
    void refresh() override;
    void onShow() override;
    void onUpdate() override;
    // The position changed: the centre row shows it again when it is the current position.
    void onForwardedEvent(int32_t a, int32_t b) override;
    void setSize(int32_t width, int32_t height) override;
    void onCommand(Command* command) override;
    void goBack() override;
    // The select key on a row.
    void onItemActivated(CdeckItem* item, int32_t xOffset) override;
    // A tap on a row: as select, but the button row searches only by the select key or the
    // search command.
    void onItemTapped(CdeckItem* item, int32_t xOffset) override;
    void itemEventHook() override { updateCommands(); }
    void storeTextHistory() override;
    void onHistoryChosen(int32_t value, const String& text) override;

    void updateRows();
    void updateCommands();

    ListItem* row(int32_t id) const;
    TextBoxItem* nameBox() const { return name_; }
    Command* searchCommand() const { return search_.get(); }
    Command* historyCommand() const { return history_.get(); }

private:
    String text(int32_t id) const;
    String nameText() const;
    void setButtonWidth();
    // The centre row's extra height: 3 x (2(f + 25) / 100) pixels of the base size unit f.
    int32_t centreExtraHeight() const;
    void setCentreRow();

    PoiSearch& handler_;
    ListItem* category_ = nullptr;
    ListItem* centre_ = nullptr;
    TextBoxItem* name_ = nullptr;
    ListItem* button_ = nullptr;
    std::unique_ptr<Command> search_;
    std::unique_ptr<Command> history_;
};

}  // namespace kelvor
