// Screen 601: the user picks the country and types city, street, second street, postal code
// and house number of an address, then searches for it through handler 601. The text rows
// remember what was typed in the text history (handler 900), and the country comes from the
// region list that this screen builds and owns.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/SharedRef.h"
#include "foundation/String.h"
#include "foundation/StringList.h"
#include "platform/Image.h"
#include "ui/ListScreen.h"
#include "ui/text/WrappedText.h"

namespace kelvor {

class AddressSearchHandler;
class CdeckItem;
class Command;
class ListItem;
class RegionListScreen;
class TextBoxItem;

class AddressEntryScreen final : public ListScreen {
public:
    static constexpr int32_t kScreenId = 601;
    static constexpr int32_t kStyle = 0;
    // Item ids, which are also their order in the list.
    static constexpr int32_t kCountry = 0;
    static constexpr int32_t kCity = 1;
    static constexpr int32_t kStreet = 2;
    static constexpr int32_t kSecondStreet = 3;
    static constexpr int32_t kPostalCode = 4;
    static constexpr int32_t kHouseNumber = 5;
    static constexpr int32_t kSearch = 6;
    static constexpr int32_t kItemCount = 7;
    // Commands in the order they are added.
    static constexpr int32_t kCmdSearch = 0;
    static constexpr int32_t kCmdHistory = 1;
    static constexpr int32_t kCmdCountry = 2;
    static constexpr int32_t kCmdStreetMode = 3;
    static constexpr int32_t kCmdPlaceMode = 4;
    static constexpr int32_t kCmdClear = 5;
    static constexpr int32_t kCommandCount = 6;
    static constexpr std::array<int32_t, kCommandCount> kCommandTexts = {382, 418, 462,
                                                                         413, 414, 461};
    static constexpr int32_t kCommandType = 2;
    static constexpr int32_t kCommandPriority = -1;
    static constexpr int32_t kNoticeText = 314;
    static constexpr int32_t kSearchText = 382;
    static constexpr const char* kSingleCountryLabel = "** Israel **";

    AddressEntryScreen(NavigatorCore& owner, int32_t screenId, AddressSearchHandler& handler);
    ~AddressEntryScreen() override;

    // The notice strip, the seven items, the six commands and the region list.
    void init() override;
    // The list's own, then the captions' font fitted to the new list height.
    void setSize(int32_t width, int32_t height) override;
    // Title, texts, country lists, country, enabling and mode commands; see the .cpp.
    void show() override;
    void onCommand(Command* command) override;
    void onItemActivated(CdeckItem* item, int32_t xOffset) override;
    // Leaving (a screen shown over this one, or a pop) stores the typed texts.
    void onHide() override;
    // City and street always, the second street only in entry mode 1, the postal code when
    // its row exists; nothing in other modes. Then the histories are written.
    void storeTextHistory() override;
    void paintHeaderStrip(Graphics& graphics) override;
    // The history's enabling follows the focused row.
    void onUp(int32_t phase, int32_t key) override;
    void onDown(int32_t phase, int32_t key) override;

    // Reads items 1 to 5 (an absent or disabled row gives an empty text) and searches.
    void startSearch();
    // The selected country on the country row (or the fixed label in single-country mode),
    // and the postal code row's digits-only mode.
    void showCountry();
    // Enables the rows by city-only entry and entry mode.
    void refreshItems();
    // Shows the mode command that switches away from the handler's entry mode.
    void setModeCommands();
    // Enables the history command when the focused row's history holds texts.
    void updateHistoryCommand();

    // What the region list reads and calls.
    void copyCountryLists();
    void selectCountry(int32_t index);
    const StringList& countryNames() const { return names_; }
    const std::vector<SharedRef<Image>>& countryImages() const { return images_; }
    int32_t selectedCountryIndex() const { return selectedIndex_; }

    CdeckItem* item(int32_t id) const { return items_[static_cast<size_t>(id)]; }
    TextBoxItem* textItem(int32_t id) const;
    Command* command(int32_t index) const { return commands_[static_cast<size_t>(index)].get(); }
    RegionListScreen* regionList() const { return regionList_.get(); }
    const WrappedText& notice() const { return notice_; }

private:
    String text(int32_t id) const;
    // A row's text: empty when the row is absent or disabled.
    String entryText(int32_t id);
    void setText(int32_t id, const String& value);
    void showRegionList();
    // A command is hidden by taking it off the screen's commands; shown by putting it back
    // in its place among them.
    void showCommand(int32_t index, bool shown);
    void addCommandsInOrder();
    bool historyHasTexts(int32_t field) const;
    // The text rows' caption font: the list's own caption font, or the next smaller ones until
    // three text rows (caption, box and the gap between) fit the list's height.
    void fitCaptions();

    const String empty_ = String(u"");
    AddressSearchHandler& handler_;
    std::array<CdeckItem*, kItemCount> items_{};
    std::array<std::unique_ptr<Command>, kCommandCount> commands_;
    std::array<bool, kCommandCount> hidden_{};
    StringList names_;
    std::vector<SharedRef<Image>> images_;
    std::unique_ptr<RegionListScreen> regionList_;
    int32_t selectedIndex_ = -1;
    int32_t shownMode_ = 0;
    bool focusFirst_ = false;
    bool refreshCountry_ = false;
    // The texts stay when the screen comes back from a screen it opened itself (the region
    // list, the history) or shows itself again for a new entry mode.
    bool keepTexts_ = false;
    WrappedText notice_;
    int32_t noticePad_ = 0;
};

}  // namespace kelvor
