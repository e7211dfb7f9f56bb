// The list of country groups and countries that the address entry screen opens: the other
// groups first (choosing one shows its countries), a separator, then the shown group's
// countries with their flags (choosing one selects it and closes the list).
#pragma once

#include <cstdint>
#include <memory>

#include "ui/ListScreen.h"

namespace kelvor {

class AddressEntryScreen;
class AddressSearchHandler;
class CdeckItem;
class Command;

class RegionListScreen final : public ListScreen {
public:
    static constexpr int32_t kScreenId = 2001;
    static constexpr int32_t kNoticeText = 301;
    static constexpr int32_t kTitleText = 224;
    static constexpr int32_t kGroupText = 240;
    static constexpr int32_t kSelectText = 376;
    static constexpr int32_t kSelectType = 9;
    static constexpr int32_t kStyle = 0;

    RegionListScreen(NavigatorCore& owner, AddressEntryScreen& entry,
                     AddressSearchHandler& handler);
    ~RegionListScreen() override;

    void init() override;
    // Commands, title and notice, then the rows of the entry screen's country list.
    void show() override;
    // One row per entry of the entry screen's country list (item id = its index): group names
    // as text 240, the null separator as a disabled empty row, then the countries with their
    // images. The focus goes to the selected country, else to the first country.
    void fill();
    void onItemActivated(CdeckItem* item, int32_t xOffset) override;
    void onCommand(Command* command) override;
    // The soft-key bar takes the command keys (codes 1 to 3) before any screen sees them, so
    // the key slot's "type" that closes the list cannot be a key code: it is the phase. A
    // release or a repeat that reaches this slot closes the list (the back key among them); a
    // press goes on to the list, which moves the focus and filters by letter.
    void onKey(int32_t phase, int32_t code) override;

    Command* chooseCommand() const { return select_.get(); }

private:
    AddressEntryScreen& entry_;
    AddressSearchHandler& handler_;
    std::unique_ptr<Command> select_;
};

}  // namespace kelvor
