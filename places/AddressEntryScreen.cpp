/*
 * Builds and runs the form in which an address is typed: a country row, text rows for its parts
 * and a search button, with a notice above. The rows are made once in init; each show then fills
 * them, refreshes the country and enables the rows and commands that suit the handler's entry
 * mode. keepTexts_ links one showing to the next: actions that leave the form for a moment set it,
 * and show uses it once to spare what was typed. Searching reads the enabled rows and hands their
 * texts to the handler, which holds the country and the mode. Hiding the form stores its texts in
 * the history.
 */
#include "places/AddressEntryScreen.h"

#include <utility>

#include "core/api/NavigatorCore.h"
#include "foundation/AddressFields.h"
#include "foundation/TextTable.h"
#include "places/AddressSearchHandler.h"
#include "places/PlacesContext.h"
#include "places/RegionListScreen.h"
#include "places/TextHistory.h"
#include "platform/Font.h"
#include "platform/Graphics.h"
#include "ui/CdeckItem.h"
#include "ui/Command.h"
#include "ui/ListItem.h"
#include "ui/SysCanvas.h"
#include "ui/TextBoxItem.h"
#include "ui/text/TextFormatter.h"
#include "ui/text/UiConfig.h"

namespace kelvor {

namespace {

constexpr int32_t kTextDigits = 1;
constexpr int32_t kTextAny = 0;
constexpr int32_t kMaxLength = 64;

// What init needs to build one text row. Rows with the same historyField share one history, as the
// two street rows do with field 1, so a street stored from either is offered in both.
struct TextRow {
    int32_t id;
    int32_t hint;
    int32_t historyField;
    bool numeric;
};

// The postal code's digits-only mode depends on the country and is set when it is shown.
constexpr TextRow kTextRows[] = {
    {AddressEntryScreen::kCity, 222, 0, false},
    {AddressEntryScreen::kStreet, 219, 1, false},
    {AddressEntryScreen::kSecondStreet, 221, 1, false},
    {AddressEntryScreen::kPostalCode, 217, 3, false},
    {AddressEntryScreen::kHouseNumber, 218, 5, true},
};

bool hasText(const String& text) { return !text.isNull() && text.length() > 0; }

}  // namespace

AddressEntryScreen::AddressEntryScreen(NavigatorCore& owner, int32_t screenId,
                                       AddressSearchHandler& handler)
    : ListScreen(owner, screenId, kStyle), handler_(handler) {}

AddressEntryScreen::~AddressEntryScreen() = default;

String AddressEntryScreen::text(int32_t id) const { return owner_.textTable().getText(id); }

// Null for a row that was not created or is not a text box; callers test for it.
TextBoxItem* AddressEntryScreen::textItem(int32_t id) const {
    return dynamic_cast<TextBoxItem*>(items_[static_cast<size_t>(id)]);
}

// Runs once before the first show. The strip's height has to be known before the rows are laid out
// below it, so the notice is wrapped first.
void AddressEntryScreen::init() {
    const int32_t h = font_ != nullptr ? font_->getHeight() : 0;
    // A rounded 2 percent of the font's height: a height of 20 gives 45 * 2 / 100 = 0, and one of
    // 25 gives 1. It is kept free on both sides of the notice.
    noticePad_ = (h + 25) * 2 / 100;
    notice_.setText(text(kNoticeText));
    const int32_t lines = owner_.textFormatter().wrapText(notice_, font_, kNoticeLines,
                                                          width_ - 2 * noticePad_, true);
    // Height of the wrapped lines, a small pad above and below, and one pixel more: two lines of a
    // 20-pixel font give 40 + 0 + 1 = 41. paintHeaderStrip starts from the same pad, so the two
    // formulas must change together.
    addHeaderStrip(lines * h + 2 * ((h + 50) / 100) + 1);

    SharedRef<Image> noImage;
    auto country = std::make_unique<ListItem>(*this, kCountry, noImage, -1, 1);
    country->resetLayout(1, 2, 2, 6);
    items_[kCountry] = appendItem(std::move(country));
    const bool withPostalCode =
        owner_.placesContext().postalCodeSetting() != PlacesContext::kPostalCodeNone;
    for (const TextRow& row : kTextRows) {
        // Without a postal code the row's slot in items_ gets no item, which is why code reaching
        // a row through items_ tests for null.
        if (row.id == kPostalCode && !withPostalCode) {
            continue;
        }
        auto entry =
            std::make_unique<TextBoxItem>(*this, row.id, row.numeric ? kTextDigits : kTextAny, 0, 0,
                                          kMaxLength, row.historyField);
        // A text row has no label of its own for the empty state (its label is the entered
        // text), so the hint goes into the caption above the box, where it stays visible
        // whatever the user typed.
        entry->setCaption(text(row.hint), 0);
        // One line high while empty, as once typed into: the text box placed over the row
        // has room for what the user types. A row is laid out when its text is set, and show
        // keeps the house number's text: an empty one is set here, or the row stays a sliver
        // until something is typed into it.
        entry->minLines = 1;
        entry->setLabel(empty_);
        items_[static_cast<size_t>(row.id)] = appendItem(std::move(entry));
    }
    fitCaptions();
    auto search = std::make_unique<ListItem>(*this, kSearch);
    search->setLabel(text(kSearchText));
    // A quarter of the screen's width, half of it on a wide screen, centred.
    const int32_t buttonWidth = width_ > 2 * height_ ? width_ / 2 : width_ / 4;
    search->setBoxInset(listWidth(false) - buttonWidth, -1);
    items_[kSearch] = appendItem(std::move(search));

    for (int32_t i = 0; i < kCommandCount; ++i) {
        commands_[static_cast<size_t>(i)] = std::make_unique<Command>(
            text(kCommandTexts[static_cast<size_t>(i)]), kCommandType, kCommandPriority);
    }
    addCommandsInOrder();
    // The region list is made once and reused by showRegionList.
    regionList_ = std::make_unique<RegionListScreen>(owner_, *this, handler_);
    regionList_->init();
}

// May run before init has made the rows, hence the test. A new height changes how many rows fit,
// so the captions are fitted again before the rows are laid out.
void AddressEntryScreen::setSize(int32_t width, int32_t height) {
    ListScreen::setSize(width, height);
    if (items_[kCity] != nullptr) {
        fitCaptions();
        relayoutItems(false, false);
    }
}

void AddressEntryScreen::fitCaptions() {
    // Each text row carries its caption on a line of its own above the box. On a short screen
    // (a wide one held across, 320 x 240) that leaves the list room for two rows only, and the
    // rows below the focused one are not shown until the focus comes to them: the screen shows
    // too little of the address to fill it in. Three rows at least must show, so the captions
    // step down to a smaller font where the caption font's line would not leave room for them.
    auto* city = dynamic_cast<ListItem*>(items_[kCity]);
    if (city == nullptr) {
        return;
    }
    // The city row's box height stands for all text rows.
    const int32_t box = city->height(false);
    const TextFormatter& formatter = owner_.textFormatter();
    // Starts from the normal caption font each time, not from the one in use, so the captions grow
    // back when the screen becomes taller.
    Font* font = owner_.uiConfig().font(ListItem::kCaptionFontIndex);
    // A row takes the caption's line, 2 pixels and the box. With a box of 30 and a list of 140, a
    // 16-pixel font needs 3 * 48 = 144 and is too tall, while a 14-pixel one needs 138 and fits.
    // The loop also ends when there is no smaller font, even if three rows still do not fit.
    while (font != nullptr && 3 * (font->getHeight() + 2 + box) > listHeight()) {
        Font* smaller = formatter.smallerFont(font);
        if (smaller == nullptr) {
            break;
        }
        font = smaller;
    }
    for (const TextRow& row : kTextRows) {
        auto* entry = dynamic_cast<ListItem*>(items_[static_cast<size_t>(row.id)]);
        if (entry != nullptr && entry->captionFont != font) {
            entry->captionFont = font;
            // The caption is set again so that it takes up the new font; rows that already have it
            // are left alone.
            entry->setCaption(text(row.hint), 0);
        }
    }
}

// Everything is removed and added again because a command is added after those already there: one
// that was hidden would otherwise return at the end, not at its place by index.
void AddressEntryScreen::addCommandsInOrder() {
    SysCanvas* canvas = canvas_ != nullptr ? canvas_ : owner_.getCanvas();
    Command* back = canvas != nullptr ? canvas->command(SysCanvas::kBack) : nullptr;
    removeCommand(back);
    for (const auto& command : commands_) {
        removeCommand(command.get());
    }
    addCommand(back);
    for (int32_t i = 0; i < kCommandCount; ++i) {
        if (!hidden_[static_cast<size_t>(i)]) {
            addCommand(commands_[static_cast<size_t>(i)].get());
        }
    }
}

void AddressEntryScreen::showCommand(int32_t index, bool shown) {
    // hidden_ holds the opposite of shown, so equality here means the command is already in the
    // wanted state and the menu need not be rebuilt.
    if (hidden_[static_cast<size_t>(index)] == !shown) {
        return;
    }
    hidden_[static_cast<size_t>(index)] = !shown;
    addCommandsInOrder();
}

// A null value becomes the empty text, and a row that was never created is skipped.
void AddressEntryScreen::setText(int32_t id, const String& value) {
    if (CdeckItem* row = items_[static_cast<size_t>(id)]; row != nullptr) {
        row->setLabel(value.isNull() ? empty_ : value);
    }
}

// The order matters: texts and country are settled in the handler first, then copied and shown,
// then rows and commands are set for the mode.
void AddressEntryScreen::show() {
    setTitle(handler_.entryTitle(), titleAlignment());
    const bool freeText = handler_.isFreeTextSearch();
    // A free text search starts from the handler's last address. Any other entry clears four rows
    // and leaves the house number as it was.
    if (!keepTexts_) {
        if (!freeText) {
            for (const int32_t id : {kCity, kStreet, kSecondStreet, kPostalCode}) {
                setText(id, empty_);
            }
        } else {
            const AddressFields& last = handler_.lastAddress();
            if (hasText(last.country)) {
                // Has to happen before copyCountryLists below, which takes over the handler's
                // selected index.
                handler_.selectCountry(last.country);
            }
            setText(kCity, last.city);
            setText(kPostalCode, last.zipCode);
            setText(kStreet, last.street);
            setText(kHouseNumber, last.houseNumber);
        }
    }
    copyCountryLists();
    focusFirst_ = true;
    if (!keepTexts_ && !freeText) {
        auto* history = dynamic_cast<TextHistory*>(owner_.createHandler(TextHistory::kHandlerId));
        // A fresh form is given the first city of the history, if there is one. This follows the
        // clearing above, which would otherwise wipe it.
        if (history != nullptr && history->textCount(0) > 0) {
            setText(kCity, history->textAt(0, 0));
        }
    }
    // The flag counts for one showing only; the next one starts afresh unless an action sets it
    // again.
    keepTexts_ = false;
    refreshCountry_ = false;
    showCountry();
    refreshItems();
    setModeCommands();
    if (focusFirst_) {
        focusFirst_ = false;
        (void)focusItemById(kCity, false);
    }
    ListScreen::show();
    // Depends on which row has the focus, so it comes after the focus has been placed and the base
    // class has shown the list.
    updateHistoryCommand();
}

// names_ is emptied first, as the names are appended and would otherwise double with each showing.
void AddressEntryScreen::copyCountryLists() {
    names_.clear();
    for (const String& name : handler_.countryNames()) {
        names_.append(name);
    }
    images_ = handler_.countryImages();
    selectedIndex_ = handler_.selectedCountryIndex();
}

// The index refers to the copied names, so it is only meaningful after copyCountryLists. An index
// outside them changes nothing. The handler is asked for its index afterwards, since it has the
// last word on what is selected.
void AddressEntryScreen::selectCountry(int32_t index) {
    if (index < 0 || index >= names_.size()) {
        return;
    }
    handler_.selectCountry(names_[index]);
    selectedIndex_ = handler_.selectedCountryIndex();
    refreshCountry_ = true;
}

// Also sets the postal code's input mode, which follows the country, so it has to run after each
// change of country.
void AddressEntryScreen::showCountry() {
    auto* country = static_cast<ListItem*>(items_[kCountry]);
    PlacesContext& places = owner_.placesContext();
    if (places.singleCountryMode() != 0) {
        country->setLabel(String(kSingleCountryLabel));
    } else {
        const CountryInfo& selected = handler_.selectedCountry();
        SharedRef<Image> image = selected.image;
        country->setImageAndLabel(
            image, (selected.name.isNull() ? empty_ : selected.name).toSharedString(), 1);
    }
    if (TextBoxItem* postal = textItem(kPostalCode); postal != nullptr) {
        const String& region = handler_.selectedRegionCode();
        // Digits only for the region codes DE-- and FR--, or for any country when the setting
        // demands it; a null region code counts as no match.
        const bool digits = (!region.isNull() &&
                             (region.equals(String("DE--")) || region.equals(String("FR--")))) ||
                            places.postalCodeSetting() == PlacesContext::kPostalCodeDigits;
        postal->inputMode = digits ? kTextDigits : kTextAny;
    }
}

// All rows are enabled first, so that nothing stays disabled from an earlier mode. Then mode 0
// takes out the second street, mode 1 the house number, and city-only entry every text row but the
// city, whatever the mode.
void AddressEntryScreen::refreshItems() {
    for (int32_t id = 0; id < kItemCount; ++id) {
        (void)setItemEnabled(id, true);
    }
    shownMode_ = handler_.entryMode();
    if (handler_.isCityOnlyEntry()) {
        for (const int32_t id : {kHouseNumber, kStreet, kSecondStreet, kPostalCode}) {
            (void)setItemEnabled(id, false);
        }
    } else if (shownMode_ == 0) {
        (void)setItemEnabled(kSecondStreet, false);
    } else if (shownMode_ == 1) {
        (void)setItemEnabled(kHouseNumber, false);
    }
}

// Only the command for the other mode is offered: mode 1 shows kCmdStreetMode, which leads to mode
// 0, and mode 0 shows kCmdPlaceMode. City-only entry has neither.
void AddressEntryScreen::setModeCommands() {
    const bool cityOnly = handler_.isCityOnlyEntry();
    const int32_t mode = handler_.entryMode();
    showCommand(kCmdStreetMode, !cityOnly && mode == 1);
    showCommand(kCmdPlaceMode, !cityOnly && mode == 0);
}

bool AddressEntryScreen::historyHasTexts(int32_t field) const {
    auto* history = dynamic_cast<TextHistory*>(owner_.createHandler(TextHistory::kHandlerId));
    return history != nullptr && history->textCount(field) > 0;
}

// The command is usable only while the focus is on a text row whose history holds something, so it
// is checked again after each move of the focus.
void AddressEntryScreen::updateHistoryCommand() {
    auto* entry = dynamic_cast<TextBoxItem*>(focusedItem());
    commands_[kCmdHistory]->setEnabled(entry != nullptr && entry->hasHistory() &&
                                       historyHasTexts(entry->historyField));
}

void AddressEntryScreen::onUp(int32_t phase, int32_t key) {
    // The base class moves the focus first; the command is then judged by the newly focused row.
    ListScreen::onUp(phase, key);
    updateHistoryCommand();
}

void AddressEntryScreen::onDown(int32_t phase, int32_t key) {
    ListScreen::onDown(phase, key);
    updateHistoryCommand();
}

// A disabled row counts as empty even if it still holds text, so a house number typed in mode 0
// does not enter a search made in mode 1. The result is never null.
String AddressEntryScreen::entryText(int32_t id) {
    TextBoxItem* entry = textItem(id);
    if (entry == nullptr || entry->isDisabled()) {
        return empty_;
    }
    const String typed = entry->getText();
    return typed.isNull() ? empty_ : typed;
}

void AddressEntryScreen::startSearch() {
    // Any editing in progress is ended before the texts are read.
    endItemInteraction();
    handler_.searchFromEntry(entryText(kCity), entryText(kStreet), entryText(kHouseNumber),
                             entryText(kSecondStreet), entryText(kPostalCode));
}

// The texts must survive the visit to the region list, since returning runs show again.
void AddressEntryScreen::showRegionList() {
    refreshCountry_ = true;
    keepTexts_ = true;
    owner_.showScreen(regionList_.get());
}

void AddressEntryScreen::onCommand(Command* command) {
    if (command == nullptr) {
        return;
    }
    if (command == commands_[kCmdSearch].get()) {
        startSearch();
    } else if (command == commands_[kCmdHistory].get()) {
        auto* entry = dynamic_cast<TextBoxItem*>(focusedItem());
        // Tested again here, independently of whether the command was enabled.
        if (entry == nullptr || !entry->hasHistory() || !historyHasTexts(entry->historyField)) {
            return;
        }
        keepTexts_ = true;
        owner_.showTextHistory(entry->historyField, entry->itemId, entry->getText(), this);
    } else if (command == commands_[kCmdCountry].get()) {
        showRegionList();
    } else if (command == commands_[kCmdStreetMode].get() ||
               command == commands_[kCmdPlaceMode].get()) {
        // The mode lives in the handler. Showing the screen again runs show, which applies it to
        // rows and commands, and keepTexts_ keeps the typed texts through that.
        handler_.setEntryMode(command == commands_[kCmdStreetMode].get() ? 0 : 1);
        keepTexts_ = true;
        owner_.showTopScreen();
    } else if (command == commands_[kCmdClear].get()) {
        // Unlike a fresh show, this empties the house number too.
        for (const int32_t id : {kCity, kStreet, kSecondStreet, kPostalCode, kHouseNumber}) {
            setText(id, empty_);
        }
        refreshItems();
        relayoutItems(false, shown_);
    } else {
        ListScreen::onCommand(command);
    }
}

void AddressEntryScreen::onItemActivated(CdeckItem* item, int32_t xOffset) {
    (void)xOffset;
    if (item == nullptr) {
        return;
    }
    if (item->itemId == kCountry) {
        showRegionList();
    } else if (item->itemId == kSearch) {
        startSearch();
    }
}

void AddressEntryScreen::onHide() {
    ListScreen::onHide();
    storeTextHistory();
}

// Runs each time the form is hidden, whether or not a search was made. A mode other than 0 or 1
// stores nothing.
void AddressEntryScreen::storeTextHistory() {
    endItemInteraction();
    const int32_t mode = handler_.entryMode();
    if (mode != 0 && mode != 1) {
        return;
    }
    const auto store = [this](int32_t id) {
        if (TextBoxItem* entry = textItem(id); entry != nullptr) {
            owner_.storeTextHistory(entry->historyField, entry->text);
        }
    };
    store(kCity);
    store(kStreet);
    // The second street is disabled outside mode 1, so its text is stored only there. The house
    // number is not stored in either mode.
    if (mode == 1) {
        store(kSecondStreet);
    }
    store(kPostalCode);
    // Saved once after all the rows have been handed over.
    owner_.saveTextHistory(0, 0);
}

void AddressEntryScreen::paintHeaderStrip(Graphics& graphics) {
    const int32_t h = font_ != nullptr ? font_->getHeight() : 0;
    if (font_ != nullptr) {
        graphics.setFont(font_);
    }
    // The strip lies on the screen's background under the title, drawn in the title's colour.
    graphics.setColor(titleTextColour);
    int32_t y = (h + 50) / 100;
    // The notice is drawn line by line from its own position, so each paint has to go back to the
    // first line; if that fails, nothing is drawn.
    if (!notice_.rewind()) {
        return;
    }
    for (int32_t i = 0; i < notice_.lineCount(); ++i) {
        // A negative result ends the drawing early; otherwise the next line goes one font height
        // lower.
        if (notice_.drawNextLine(graphics, width_ / 2, y, Graphics::kHCenter | Graphics::kTop) <
            0) {
            break;
        }
        y += h;
    }
}

}  // namespace kelvor
