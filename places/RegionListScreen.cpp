/*
 * Shows the entry screen's country list as rows and turns a pick into either another list or a
 * chosen country. A row's id is its index in entry_.countryNames(), and
 * handler_.firstCountryIndex() splits those indices into group names below it and countries from
 * it on. Picking a group makes the handler switch, after which the entry screen copies the new
 * lists and the rows are rebuilt; picking a country passes its index to the entry screen and goes
 * back. init() has to run before show(), which adds the command made there.
 */
#include "places/RegionListScreen.h"

#include "core/api/NavigatorCore.h"
#include "foundation/StringList.h"
#include "foundation/TextTable.h"
#include "places/AddressEntryScreen.h"
#include "places/AddressSearchHandler.h"
#include "ui/CdeckItem.h"
#include "ui/Command.h"
#include "ui/ListItem.h"
#include "ui/SysCanvas.h"

#include <memory>
#include <utility>
#include <vector>

namespace kelvor {

RegionListScreen::RegionListScreen(NavigatorCore& owner, AddressEntryScreen& entry,
                                   AddressSearchHandler& handler)
    : ListScreen(owner, kScreenId, kStyle), entry_(entry), handler_(handler) {}

RegionListScreen::~RegionListScreen() = default;

void RegionListScreen::init() {
    select_ = std::make_unique<Command>(owner_.textTable().getText(kSelectText), kSelectType, -1);
}

void RegionListScreen::show() {
    removeAllCommands();
    addCommand(select_.get());
    // The screen's own canvas goes first, then the owner's; with neither, the screen opens without
    // the cancel command.
    SysCanvas* canvas = canvas_ != nullptr ? canvas_ : owner_.getCanvas();
    if (canvas != nullptr) {
        addCommand(canvas->command(SysCanvas::kCancel));
    }
    setTitle(owner_.textTable().getText(kTitleText), titleAlignment());
    setNoticeTextById(kNoticeText);
    fill();
    ListScreen::show();
}

void RegionListScreen::fill() {
    clearItems(true);
    const StringList& names = entry_.countryNames();
    const std::vector<SharedRef<Image>>& images = entry_.countryImages();
    const int32_t first = handler_.firstCountryIndex();
    for (int32_t i = 0; i < names.size(); ++i) {
        const String& name = names[i];
        // Tested before the index, because a null name below first would otherwise become a group
        // row.
        if (name.isNull()) {
            auto separator = std::make_unique<ListItem>(*this, i);
            separator->flags |= CdeckItem::kDisabled;
            (void)appendItem(std::move(separator));
        } else if (i < first) {
            auto group = std::make_unique<ListItem>(*this, i);
            group->setLabel(owner_.textTable().getTextWithTag(kGroupText, "<region>", name));
            (void)appendItem(std::move(group));
        } else {
            // The image list may be shorter than the names; a country beyond its end still gets a
            // row, with an empty image.
            SharedRef<Image> image = static_cast<size_t>(i) < images.size()
                                         ? images[static_cast<size_t>(i)]
                                         : SharedRef<Image>();
            (void)appendItem(std::make_unique<ListItem>(*this, i, image, -1, 1));
            // The row was handed over to the list above, so it is looked up again by its id.
            findItemById(i)->setLabel(name);
        }
    }
    const int32_t selected = entry_.selectedCountryIndex();
    // With first 4 and ten names, a selected index of 6 keeps the focus, while -1 or 2 falls back
    // to row 4.
    const bool valid = selected >= first && selected < names.size() && !names[selected].isNull();
    (void)focusItemById(valid ? selected : first, false);
    relayoutItems(false, shown_);
}

void RegionListScreen::onItemActivated(CdeckItem* item, int32_t xOffset) {
    (void)xOffset;
    const StringList& names = entry_.countryNames();
    if (item == nullptr || item->itemId < 0 || item->itemId >= names.size()) {
        return;
    }
    const String name = names[item->itemId];
    if (name.isNull()) {
        return;
    }
    if (item->itemId < handler_.firstCountryIndex()) {
        // On false the rows stay as they are. On true the lists are copied before fill(), which
        // reads the entry screen's copies; item is not used after that, since fill() clears the
        // rows.
        if (handler_.selectCountryGroup(name)) {
            entry_.copyCountryLists();
            fill();
        }
        return;
    }
    entry_.selectCountry(item->itemId);
    goBack();
}

void RegionListScreen::onCommand(Command* command) {
    if (command != nullptr && command == select_.get()) {
        onItemActivated(focusedItem(), 0);
        return;
    }
    ListScreen::onCommand(command);
}

void RegionListScreen::onKey(int32_t phase, int32_t code) {
    if (phase == 1 || phase == 2) {
        goBack();
        return;
    }
    ListScreen::onKey(phase, code);
}

}  // namespace kelvor
