/*
 * Shows a form of three text boxes for one saved place and hands the typed texts to its handler.
 * init builds the boxes and keeps raw pointers to them in items_, refresh fills them from the
 * handler's pending entry, and the first show shrinks the description until the form fits. The
 * save command and the back key both pass on all three texts, so a cancel also reports what was
 * typed. Methods that use items_ need init to have run.
 */
#include "places/AddressBookEntryScreen.h"

#include "core/api/NavigatorCore.h"
#include "foundation/TextTable.h"
#include "places/AddressBookHandler.h"
#include "places/SavedLocation.h"
#include "ui/CdeckItem.h"
#include "ui/Command.h"
#include "ui/SysCanvas.h"
#include "ui/TextBoxItem.h"
#include "ui/text/TextFormatter.h"

namespace kelvor {

namespace {

constexpr int32_t kMaxLength = 128;

struct Row {
    int32_t id;
    int32_t hint;
    int32_t inputMode;
};

// Boxes are appended in this order. Each id is also an index into items_, so a new row needs its
// own slot there, and itemsHeight() needs every slot filled.
constexpr Row kRows[] = {
    {AddressBookEntryScreen::kName, AddressBookEntryScreen::kNameHint, 0},
    {AddressBookEntryScreen::kDescription, AddressBookEntryScreen::kDescriptionHint, 0},
    {AddressBookEntryScreen::kPhone, AddressBookEntryScreen::kPhoneHint,
     AddressBookEntryScreen::kPhoneInputMode},
};

}  // namespace

AddressBookEntryScreen::AddressBookEntryScreen(NavigatorCore& owner, AddressBookHandler& handler)
    : ListScreen(owner, kScreenId, kStyle), handler_(handler) {}

AddressBookEntryScreen::~AddressBookEntryScreen() = default;

void AddressBookEntryScreen::init() {
    const TextTable& texts = owner_.textTable();
    setTitle(texts.getText(kTitleText), titleAlignment());
    for (const Row& row : kRows) {
        auto item = std::make_unique<TextBoxItem>(*this, row.id, row.inputMode, 0, 0, kMaxLength,
                                                  TextBoxItem::kNoHistory);
        item->setCaption(texts.getText(row.hint), 0);
        item->minLines = 1;
        // Taken before the move, which leaves item null; items_ does not own the box.
        items_[row.id] = item.get();
        (void)appendItem(std::move(item));
    }
    // Equal minimum and maximum fix the box's height. It starts at the largest size because
    // fitDescription() only takes rows away.
    items_[kDescription]->minLines = kMostDescriptionRows;
    items_[kDescription]->maxLines = kMostDescriptionRows;
    save_ = std::make_unique<Command>(texts.getText(kSaveText), kSaveType, -1);
    // Falls back to the owner's canvas while canvas_ is unset; with neither, the form gets no
    // cancel command.
    SysCanvas* canvas = canvas_ != nullptr ? canvas_ : owner_.getCanvas();
    if (canvas != nullptr) addCommand(canvas->command(SysCanvas::kCancel));
    addCommand(save_.get());
}

int32_t AddressBookEntryScreen::itemsHeight() const {
    int32_t total = 0;
    for (const TextBoxItem* item : items_) total += item->height(true);
    return total;
}

// Takes off one row at a time and lays out again, so that the next test sees the new heights. rows
// is the number now set, hence the rows - 1 in the body. At the fewest rows the loop stops even if
// the items are still too tall.
void AddressBookEntryScreen::fitDescription() {
    relayoutItems(false, false);
    for (int32_t rows = kMostDescriptionRows;
         rows > kFewestDescriptionRows && itemsHeight() > listHeight(); --rows) {
        items_[kDescription]->minLines = static_cast<int8_t>(rows - 1);
        items_[kDescription]->maxLines = static_cast<int8_t>(rows - 1);
        relayoutItems(false, false);
    }
}

int32_t AddressBookEntryScreen::descriptionRows() const { return items_[kDescription]->minLines; }

void AddressBookEntryScreen::refresh() {
    ListScreen::refresh();
    const SavedLocation& entry = handler_.pending();
    items_[kName]->setLabel(entry.name);
    items_[kDescription]->setLabel(entry.description);
    // The box gets the result of phoneDigits, not the stored text, so saving without an edit hands
    // that result back.
    items_[kPhone]->setLabel(String(TextFormatter::phoneDigits(entry.phone)));
    (void)focusItemById(kName, false);
}

void AddressBookEntryScreen::show() {
    // Fitted once; later shows keep the row count found here.
    if (!fitted_) {
        fitted_ = true;
        fitDescription();
    }
    ListScreen::show();
}

String AddressBookEntryScreen::typedText(int32_t id) { return items_[id]->getText(); }

void AddressBookEntryScreen::onCommand(Command* command) {
    // Before init save_ is empty, and without the null check a null command would match it.
    if (command != nullptr && command == save_.get()) {
        handler_.onEntryConfirmed(typedText(kName), typedText(kDescription), typedText(kPhone));
        return;
    }
    ListScreen::onCommand(command);
}

void AddressBookEntryScreen::onKey(int32_t phase, int32_t code) {
    // Handled here without reaching the base class; the other phases of the same key still go
    // there.
    if (phase == 1 && code == SysCanvas::kKeyBack) {
        goBack();
        return;
    }
    ListScreen::onKey(phase, code);
}

void AddressBookEntryScreen::goBack() {
    handler_.onEntryCancelled(typedText(kName), typedText(kDescription), typedText(kPhone));
}

}  // namespace kelvor
