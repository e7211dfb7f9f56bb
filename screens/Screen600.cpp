#include "screens/Screen600.h"

#include <utility>

#include "core/api/CommonScreenHandler.h"
#include "core/api/NavigatorCore.h"
#include "foundation/TextTable.h"
#include "places/AddressSearchHandler.h"
#include "places/PlacesContext.h"
#include "platform/Image.h"
#include "ui/Command.h"
#include "ui/ListItem.h"
#include "ui/SysCanvas.h"
#include "ui/text/UiConfig.h"

namespace kelvor {

namespace {

// Row 0 is a text row, not a source: hidden until a level gives it a text, of fixed height,
// without a frame, in the second font.
constexpr int32_t kPropertyHidden = 4;
constexpr int32_t kTextRowProperties[] = {kPropertyHidden, 8, 14, 15};
constexpr int32_t kLabelLines = 1;
// The dialog model, which places calls.
constexpr int32_t kCommonHandlerId = -1;

}  // namespace

Screen600::Screen600(NavigatorCore& owner, AddressSearchHandler& handler)
    : ListScreen(owner, kScreenId, kListStyle), handler_(handler) {}

Screen600::~Screen600() {
    // The list links the rows but does not own them.
    clearItems(false);
}

void Screen600::init() {
    layoutList();
    setMenuValue(kMenuStyle);
    rows_[kRowText] = std::make_unique<ListItem>(*this, kRowText);
    for (const int32_t property : kTextRowProperties) {
        rows_[kRowText]->setProperty(property, true);
    }
    for (int32_t id = 1; id < kRowCount; ++id) {
        SharedRef<Image> icon;
        owner_.getImageDefault(icon, kIcons[static_cast<size_t>(id - 1)]);
        rows_[static_cast<size_t>(id)] = std::make_unique<ListItem>(
            *this, id, icon, kLabels[static_cast<size_t>(id - 1)], kLabelLines);
    }
    // Row 4 stands in one of three places, or none; a row already linked stays where it is.
    PlacesContext& places = owner_.placesContext();
    const bool addressSms = places.addressSmsEnabled();
    if (places.hasServerParam(AddressSearchHandler::kParamServiceNumber)) {
        appendItem(rows_[kRowService].get());
    }
    for (const int32_t id : {kRowText, kRowPosition, kRowAddress, kRowContent}) {
        appendItem(rows_[static_cast<size_t>(id)].get());
    }
    if (addressSms && places.hasServerParam(AddressSearchHandler::kParamSender)) {
        appendItem(rows_[kRowService].get());
    }
    for (const int32_t id : {kRowRecent, kRowAddressBook, kRowInbox, kRowContact}) {
        appendItem(rows_[static_cast<size_t>(id)].get());
    }
    if (addressSms) {
        appendItem(rows_[kRowService].get());
    }
    select_ = std::make_unique<Command>(owner_.textTable().getText(kSelectText), kSelectType,
                                        kCommandPriority);
    addCommand(select_.get());
    SysCanvas* canvas = canvas_ != nullptr ? canvas_ : owner_.getCanvas();
    if (canvas != nullptr) {
        addCommand(canvas->command(SysCanvas::kBack));
    }
}

void Screen600::onShow() {
    // A level without a title of its own (the menu's "Plan route") names the program, as the
    // menu it came from does: an empty title would leave the title bar blank.
    String title = handler_.currentLevelTitle(0, 0);
    if (title.isNull() || title.length() == 0) {
        title = owner_.uiConfig().applicationName();
    }
    setTitle(title, kAlignCentre);
    rows_[kRowPosition]->setLabelFromTextId(handler_.menuItem1Text(), kLabelLines, 0);
    (void)setItemEnabled(kRowAddress, handler_.isMenuItem2Enabled());
    (void)setItemEnabled(kRowContent, handler_.isMenuItem3Enabled());
    (void)setItemEnabled(kRowPosition, handler_.isMenuItem1Enabled());
    (void)setItemEnabled(kRowAddressBook, handler_.isMenuItem6Enabled());
    (void)setItemEnabled(kRowRecent, handler_.isMenuItem5Enabled());
    (void)setItemEnabled(kRowInbox, handler_.isMenuItem7Enabled());
    (void)setItemEnabled(kRowContact, handler_.isMenuItem8Enabled());
    (void)setItemEnabled(kRowService, owner_.placesContext().addressSmsEnabled()
                                          ? handler_.isMenuItem4EnabledWithFlag()
                                          : handler_.isMenuItem4Enabled());
    const String text = handler_.currentLevelText();
    ListItem& textRow = *rows_[kRowText];
    if (!text.isNull() && text.length() > 0) {
        textRow.setLabel(text);
        textRow.setProperty(kPropertyHidden, false);
        // A level before may have left it disabled.
        (void)setItemEnabled(kRowText, true);
    } else {
        // Without a text of its own the level shows none: not the one an earlier level left.
        textRow.setLabel(String(u""));
        textRow.setProperty(kPropertyHidden, true);
        (void)setItemEnabled(kRowText, false);
    }
    if (refocus_) {
        refocus_ = false;
        focusItem(&textRow, false);
        focusItem(nextEnabledItem(&textRow), false);
    }
    relayoutItems(false, true);
}

void Screen600::refresh() {
    ListScreen::refresh();
    refocus_ = true;
}

void Screen600::onPopped() { handler_.popLevel(); }

void Screen600::onCommand(Command* command) {
    // The list's page commands are not this menu's.
    if (command != nullptr && command == select_.get()) {
        onItemSelected(focusedItem());
    }
}

void Screen600::onItemActivated(CdeckItem* item, int32_t xOffset) {
    (void)xOffset;
    onItemSelected(item);
}

void Screen600::onItemSelected(CdeckItem* row) {
    if (row == nullptr) {
        return;
    }
    handler_.setResultsFromMenu(false);
    switch (row->itemId) {
        case kRowPosition:
            handler_.useCurrentPosition();
            break;
        case kRowAddress:
            handler_.chooseCurrentLevel();
            break;
        case kRowContent:
            handler_.openContentForCurrent();
            break;
        case kRowService: {
            PlacesContext& places = owner_.placesContext();
            if (places.addressSmsEnabled()) {
                handler_.showChoiceDialog();
            } else if (places.hasServerParam(AddressSearchHandler::kParamServiceNumber)) {
                auto* model =
                    dynamic_cast<CommonScreenHandler*>(owner_.createHandler(kCommonHandlerId));
                if (model != nullptr) {
                    model->callNumber(
                        places.serverParam(AddressSearchHandler::kParamServiceNumber));
                }
            }
            break;
        }
        case kRowRecent:
            handler_.setResultsFromMenu(true);
            handler_.showResults();
            break;
        case kRowAddressBook:
            handler_.openAddressBookForCurrent();
            break;
        case kRowInbox:
            handler_.openInboxWithCurrent();
            break;
        case kRowContact:
            handler_.pickContactAddress();
            break;
        default:
            break;
    }
}

void Screen600::goBack() {
    handler_.forwardToCurrentLevel(0, 0);
    ListScreen::goBack();
}

}  // namespace kelvor
