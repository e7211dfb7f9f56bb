/*
 * Shows the rows of a place search form and copies values between them and the search handler.
 * init builds the commands and rows and must come first, since updateRows, refresh and
 * updateCommands use those pointers unchecked. On show and update, updateRows overwrites the rows,
 * name box included, with the handler's state. The typed name travels the other way: onCommand,
 * goBack and onItemActivated store it in the handler before they act, so that the next updateRows
 * brings it back instead of an older one.
 */
#include "screens/Screen610.h"

#include <utility>

#include "core/api/NavigatorCore.h"
#include "foundation/TextTable.h"
#include "places/PoiSearch.h"
#include "platform/Image.h"
#include "screens/ScreenFonts.h"
#include "ui/Command.h"
#include "ui/ListItem.h"
#include "ui/SysCanvas.h"
#include "ui/TextBoxItem.h"

namespace kelvor {

namespace {

constexpr int32_t kTextAny = 0;
constexpr int32_t kOneLine = 1;

// A name made of spaces alone still counts as text.
bool hasText(const String& text) { return !text.isNull() && text.length() > 0; }

}  // namespace

// The handler is kept by reference and must outlive the screen.
Screen610::Screen610(NavigatorCore& owner, PoiSearch& search)
    : ListScreen(owner, kScreenId, kListStyle), handler_(search) {}

// Defined here because the header only forward-declares Command, and unique_ptr needs the complete
// type to delete it.
Screen610::~Screen610() = default;

String Screen610::text(int32_t id) const { return owner_.textTable().getText(id); }

ListItem* Screen610::row(int32_t id) const { return dynamic_cast<ListItem*>(findItemById(id)); }

// Empty until init has made the name box.
String Screen610::nameText() const { return name_ != nullptr ? name_->getText() : String(u""); }

void Screen610::init() {
    setMenuValue(kMenuStyle);
    setTitle(text(kTitleText), titleAlignment());
    layoutList();
    // The screen owns these two commands; addCommand gets plain pointers to them.
    search_ = std::make_unique<Command>(text(kSearchText), kSearchType, kCommandPriority);
    history_ = std::make_unique<Command>(text(kHistoryText), kHistoryType, kCommandPriority);
    addCommand(search_.get());
    addCommand(history_.get());
    SysCanvas* canvas = canvas_ != nullptr ? canvas_ : owner_.getCanvas();
    if (canvas != nullptr) {
        addCommand(canvas->command(SysCanvas::kBack));
    }

    SharedRef<Image> icon;
    owner_.getImageDefault(icon, kNoCentreImage);
    auto category = std::make_unique<ListItem>(*this, kCategoryRow, icon, -1, kOneLine);
    category->setCaption(text(kCategoryText), 0);
    // Ownership moves into the list; the member is a plain pointer for later updates and is valid
    // only while the list keeps the row.
    category_ = static_cast<ListItem*>(appendItem(std::move(category)));

    owner_.getImageDefault(icon, kNoCentreImage);
    auto centre = std::make_unique<ListItem>(*this, kCentreRow, icon, -1, kOneLine);
    centre->setCaption(text(kCentreText), 0);
    // One line, taller than the others by the extra height, half of it above the text and
    // half below.
    centre->resetLayout(kOneLine, 0, centreExtraHeight() / 2, 0);
    centre_ = static_cast<ListItem*>(appendItem(std::move(centre)));

    auto name = std::make_unique<TextBoxItem>(*this, kNameRow, kTextAny, 0, 0, kMaxNameLength,
                                              kNameHistory);
    name->setCaption(text(kNameText), 0);
    name->minLines = 1;
    name_ = static_cast<TextBoxItem*>(appendItem(std::move(name)));

    owner_.getImageDefault(icon, kButtonImage);
    auto button = std::make_unique<ListItem>(*this, kButtonRow, icon, kSearchText, kOneLine);
    // Half the extra height above the label, half below.
    button->resetLayout(kOneLine, 0, kButtonExtraHeight / 2, 0);
    button->setLabelFromTextId(kSearchText, kOneLine, kAlignCentre);
    button_ = static_cast<ListItem*>(appendItem(std::move(button)));
    setButtonWidth();
}

// The division truncates before the multiplication, so the result is a multiple of 3: f = 96 gives
// 2 * 121 / 100 = 2, hence 6 pixels, and init passes 3 as the half.
int32_t Screen610::centreExtraHeight() const {
    const int32_t f = ScreenFonts::baseSizeUnit(owner_.uiConfig());
    return 3 * (2 * (f + 25) / 100);
}

void Screen610::setButtonWidth() {
    // setSize may run before init has made the button.
    if (button_ == nullptr) {
        return;
    }
    // A quarter of the screen's width, half of it on a wide screen, centred.
    const int32_t buttonWidth = width_ > 2 * height_ ? width_ / 2 : width_ / 4;
    // The inset is the part of the row the button does not use. A 320 x 240 screen is not wide
    // (320 <= 480), so the button gets 80 pixels, and a list width of 320 leaves an inset of 240.
    button_->setBoxInset(listWidth(false) - buttonWidth, kAlignCentre);
}

void Screen610::setSize(int32_t width, int32_t height) {
    // The base class goes first because setButtonWidth reads the stored width and height.
    ListScreen::setSize(width, height);
    setButtonWidth();
    if (button_ != nullptr) {
        button_->setLabelFromTextId(kSearchText, kOneLine, kAlignCentre);
    }
}

// Leaves the layout to the caller: updateRows and onForwardedEvent both call relayoutItems
// afterwards.
void Screen610::setCentreRow() {
    centre_->setImage(handler_.centreIcon(), true, false);
    centre_->setLabelWithLayout(handler_.searchCentreLabel(), kOneLine, 0);
}

void Screen610::updateRows() {
    const PoiCategoryNode* chosen = handler_.chosenCategory();
    category_->setImage(handler_.categoryIconRef(chosen), true, false);
    category_->setLabel(handler_.categoryTitle(chosen));
    button_->setLabelFromTextId(kSearchText, kOneLine, kAlignCentre);
    setCentreRow();
    // The handler's name replaces whatever the box holds; a null name becomes an empty label.
    const String& name = handler_.chosenCategoryName();
    name_->setLabel(name.isNull() ? String(u"") : name);
    relayoutItems(false, shown_);
}

void Screen610::refresh() {
    name_->setLabel(String(u""));
    // The cast gives both branches of the conditional the same base pointer type.
    focusItem(handler_.centreIsPosition() ? static_cast<CdeckItem*>(name_) : centre_, false);
}

void Screen610::onShow() {
    updateRows();
    updateCommands();
}

void Screen610::onUpdate() {
    updateRows();
    updateCommands();
}

void Screen610::onForwardedEvent(int32_t a, int32_t b) {
    (void)a;
    (void)b;
    if (!handler_.centreIsCurrentPosition()) {
        return;
    }
    // Renews the centre row alone rather than calling updateRows, so a name being typed is not
    // replaced when the position changes.
    setCentreRow();
    relayoutItems(false, shown_);
}

// Offers the history command while the focused row is a text box whose history number is a valid
// slot. Runs on item events through itemEventHook, so the soft keys are rebuilt only when the
// visibility really changes.
void Screen610::updateCommands() {
    const auto* box = dynamic_cast<const TextBoxItem*>(focusedItem());
    const bool shown = box != nullptr && box->historyField < TextBoxItem::kHistorySlots;
    if (history_->isShown() != shown) {
        history_->setShown(shown);
        refreshSoftKeys();
    }
}

void Screen610::onCommand(Command* command) {
    // Stored before the command is looked at, so the name is kept whichever branch follows, even
    // for a null command.
    handler_.setChosenCategoryName(nameText());
    if (command == nullptr) {
        return;
    }
    if (command == search_.get()) {
        storeTextHistory();
        handler_.startSearch();
        return;
    }
    if (command == history_.get()) {
        auto* box = dynamic_cast<TextBoxItem*>(focusedItem());
        // The focus is tested again here rather than relying on the command having been hidden.
        if (box != nullptr && box->historyField < TextBoxItem::kHistorySlots) {
            owner_.showTextHistory(box->historyField, box->itemId, box->getText(), this);
        }
        return;
    }
    ListScreen::onCommand(command);
}

// Keeps the typed name in the handler but drops the results found with it.
void Screen610::goBack() {
    handler_.setChosenCategoryName(nameText());
    handler_.discardResults();
}

void Screen610::onItemActivated(CdeckItem* item, int32_t xOffset) {
    (void)xOffset;
    handler_.setChosenCategoryName(nameText());
    if (item == nullptr) {
        return;
    }
    switch (item->itemId) {
        case kCategoryRow:
            handler_.openCategoryRoot();
            break;
        case kCentreRow:
            handler_.startSearchKind6();
            break;
        case kButtonRow:
            storeTextHistory();
            handler_.startSearch();
            break;
        // The name row needs no action on select; its text has already been stored above.
        default:
            break;
    }
}

void Screen610::onItemTapped(CdeckItem* item, int32_t xOffset) {
    if (item != nullptr && item->itemId != kButtonRow) {
        onItemActivated(item, xOffset);
    }
}

void Screen610::storeTextHistory() {
    // Reads the box, not the handler, and leaves the history untouched when the name is null or
    // empty.
    const String name = nameText();
    if (!hasText(name)) {
        return;
    }
    owner_.storeTextHistory(kNameHistory, name);
    owner_.saveTextHistory(0, 0);
}

void Screen610::onHistoryChosen(int32_t value, const String& text) {
    ListScreen::onHistoryChosen(value, text);
    if (value == kNameRow) {
        // Without this the handler would still hold the older name, and the next updateRows would
        // put that back in the box.
        handler_.setChosenCategoryName(text);
    }
}

}  // namespace kelvor
